// CI runs the benchmarks with TEC_BENCH_QUICK=1 only to show that they run:
// every benchmark source learns the quick mode through tests/common/BenchMode.h,
// or it runs every size there.  The check names a benchmark that ignores the
// mode in a small source tree and leaves the others alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

namespace quick_mode_check_test {

bool Reports(const std::string& output, const std::string& source) {
  return output.find(source + ": ") != std::string::npos;
}

} // namespace quick_mode_check_test

TEST(BenchQuickCheck, EveryBenchmarkHonoursTheQuickMode) {
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("bench-quick-mode.py", TEC_SOURCE_DIR);
  EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(BenchQuickCheck, TheCheckNamesEachBenchmarkThatIgnoresTheQuickMode) {
  using quick_mode_check_test::Reports;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("bench-quick-" + std::to_string(::getpid()));
  const auto write = [&](const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  // Benchmarks that use the mode, in each form a source may take (in a
  // helper that main calls, in a fixture's member).
  write("tests/grid/bench/Sizes.cpp", "for (int n : tectest::BenchSizes({10, 100})) Run(n);\n");
  write("tests/grid/bench/Typed.cpp", "for (auto n : tectest::BenchSizes<std::size_t>({10, 100})) Run(n);\n");
  write("tests/grid/GridKeysBench.cpp", "const int keys = tectest::BenchSteps(1000);\n");
  write("tests/xml/ParseBenchmark.cpp", "TEC_BENCHMARK(BM_Parse, 64, 4096)->Unit(benchmark::kMillisecond);\n");
  write("tests/app/map_bench_main.cpp", "if (tectest::QuickBench()) return 0;\n");
  write("tests/app/bench/Helper.cpp",
        "namespace {\nstd::vector<int> Sizes() { return tectest::BenchSizes({1, 2}); }\n}\n"
        "int main() { for (int n : Sizes()) Run(n); }\n");
  write("tests/app/bench/Fixture.cpp",
        "struct Rows : ::testing::Test {\n  void SetUp() override { n = tectest::BenchSteps(9); }\n  int n;\n};\n"
        "TEST_F(Rows, Add) { Run(n); }\n");
  // Benchmarks that ignore it: every size, the variable read by hand, the
  // mode named only in a comment or a text ...
  write("tests/grid/bench/EverySize.cpp", "for (int n : {10, 100}) Run(n);\n");
  write("tests/grid/bench/ByHand.cpp", "if (!std::getenv(\"TEC_BENCH_QUICK\")) Run(100);\n");
  write("tests/chart/DrawBench.cpp", "// tectest::BenchSizes is for later\n/* tectest::QuickBench() */ Run();\n");
  write("tests/report/bench/Printed.cpp", "std::printf(\"tectest::QuickBench() is off\\n\");\n");
  // ... or in code that never runs: left out by the preprocessor, or in a
  // function nothing calls.
  write("tests/report/bench/IfZero.cpp",
        "#if 0\nfor (int n : tectest::BenchSizes({1, 2})) {}\n#endif\nint main() { for (int n : {1, 2}) Run(n); }\n");
  write("tests/report/bench/Uncalled.cpp",
        "static void Unused() { (void)tectest::QuickBench(); }\nint main() { for (int n : {1, 2}) Run(n); }\n");
  // Not benchmarks: a test file, a helper header of a bench folder.
  write("tests/grid/GridTest.cpp", "for (int n : {10, 100}) Run(n);\n");
  write("tests/grid/bench/BenchRun.h", "inline void Run(int n);\n");
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("bench-quick-mode.py", root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  for (const char* s : {"tests/grid/bench/EverySize.cpp", "tests/grid/bench/ByHand.cpp", "tests/chart/DrawBench.cpp",
                        "tests/report/bench/Printed.cpp", "tests/report/bench/IfZero.cpp",
                        "tests/report/bench/Uncalled.cpp"})
    EXPECT_TRUE(Reports(run.Output, s)) << s << "\n" << run.Output;
  for (const char* s : {"tests/grid/bench/Sizes.cpp", "tests/grid/bench/Typed.cpp", "tests/grid/GridKeysBench.cpp",
                        "tests/xml/ParseBenchmark.cpp", "tests/app/map_bench_main.cpp", "tests/app/bench/Helper.cpp",
                        "tests/app/bench/Fixture.cpp", "tests/grid/GridTest.cpp", "tests/grid/bench/BenchRun.h"})
    EXPECT_FALSE(Reports(run.Output, s)) << s << "\n" << run.Output;
}

TEST(BenchQuickCheck, ATreeWithoutBenchmarksFailsTheCheck) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("bench-quick-none-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "tests" / "grid");
  std::ofstream(root / "tests" / "grid" / "GridTest.cpp") << "TEST(Grid, Rows) {}\n";
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("bench-quick-mode.py", root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 2) << run.Output;
}
