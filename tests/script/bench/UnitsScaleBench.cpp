// A script using many units, each a file of one routine: seconds to
// compile at sizes ten times apart and the growth factor (about 10 when
// each unit costs the same, about 100 when each costs as much as all the
// units before it); then a chain of units, each using the next.  Figures
// only; it never fails.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "script/qs_iinterpreter.h"
#include "tests/common/BenchMode.h"

namespace units_scale_bench {

namespace fs = std::filesystem;

// Seconds to compile a program using units u0.pas … u<n-1>.pas of dir.
double CompileUsing(const fs::path& dir, int n)
{
    std::string uses;
    for (int i = 0; i < n; ++i) {
        const std::string name = "u" + std::to_string(i) + ".pas";
        if (!fs::exists(dir / name)) std::ofstream(dir / name) << "procedure P" << i << "; begin end; begin end.";
        uses += (i ? ", '" : "'") + name + "'";
    }
    auto s = std::make_unique<qs::TqsScript>(nullptr);
    s->SetSyntaxType("PascalScript");
    s->IncludePath().Add(dir.string());
    s->SetText("uses " + uses + ";\nbegin P0; P" + std::to_string(n - 1) + " end.");
    const auto start = std::chrono::steady_clock::now();
    if (!s->Compile()) {
        std::printf("  compile error: %s\n", s->ErrorMsg().c_str());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds to compile a program using u0, which uses u1, … up to u<n-1>
// (units served by the host).
double CompileChain(int n)
{
    auto s = std::make_unique<qs::TqsScript>(nullptr);
    s->SetSyntaxType("PascalScript");
    s->OnGetUnit = [n](qs::TqsScript*, const std::string& name, std::string& text) {
        const int k = std::stoi(name.substr(1));
        text = (k + 1 < n ? "uses 'u" + std::to_string(k + 1) + ".pas'; " : std::string()) + "procedure P" +
               std::to_string(k) + "; begin end; begin end.";
    };
    s->SetText("uses 'u0.pas'; begin P0 end.");
    const auto start = std::chrono::steady_clock::now();
    if (!s->Compile()) {
        std::printf("  compile error: %s\n", s->ErrorMsg().c_str());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace units_scale_bench

int main(int, char**)
{
    using namespace units_scale_bench;
    const fs::path dir = fs::temp_directory_path() / ("tec-units-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("%-24s %12s %12s %12s\n", "units used", "200", "2,000", "20,000");
    std::printf("%-24s", "compile");
    double prev = 0;
    for (int n : tectest::BenchSizes({200, 2000, 20000})) {
        const double t = CompileUsing(dir, n);
        std::printf(" %11.4fs", t);
        if (prev > 0) std::printf(" x%.1f", t / prev);
        prev = t;
        std::fflush(stdout);
    }
    std::printf("\n");
    fs::remove_all(dir);
    // A chain is as deep as the compiler nests (about 1,000 levels).
    std::printf("%-24s %12s %12s %12s\n", "chain of units", "10", "100", "1,000");
    std::printf("%-24s", "compile");
    prev = 0;
    for (int n : tectest::BenchSizes({10, 100, 1000})) {
        const double t = CompileChain(n);
        std::printf(" %11.4fs", t);
        if (prev > 0) std::printf(" x%.1f", t / prev);
        prev = t;
        std::fflush(stdout);
    }
    std::printf("\n");
    return 0;
}
