// Speed of the interpreter on the report engine's road: a loop of simple
// assignments, and one compiled expression evaluated again and again (as
// the expression cache does), plus compiling an expression each time.
#include <benchmark/benchmark.h>

#include "script/qs_iinterpreter.h"
#include "tests/common/BenchMode.h"

namespace {

// The script is compiled once, outside the loop. Each iteration executes the ten-million-step loop
// again, which is why items are counted as iterations × 10,000,000.
void BM_TenMillionAssignments(benchmark::State& state)
{
    qs::TqsScript s(nullptr);
    s.AddRTTI();
    s.SetText("var i, x: Integer; begin for i := 1 to 10000000 do x := i; end.");
    // When this is called before the loop, the benchmark loop is not entered, so a failed compile
    // is reported instead of executed.
    if (!s.Compile()) state.SkipWithError(s.ErrorMsg().c_str());
    for (auto _ : state) s.Execute();
    state.SetItemsProcessed(state.iterations() * 10000000LL);
}
TEC_BENCHMARK(BM_TenMillionAssignments)->Unit(benchmark::kMillisecond);

void BM_ExpressionMillionTimes(benchmark::State& state)
{
    qs::TqsScript s(nullptr);
    s.AddRTTI();
    // With a = 7 and b = 2.5, F yields 7*2 + 2.5/3 - 1, about 13.83.
    s.AddVariable("a", "Variant", qs::Variant(7));
    s.AddVariable("b", "Variant", qs::Variant(2.5));
    s.SetText("function F: Variant; begin Result := a * 2 + b / 3 - 1 end; begin end.");
    if (!s.Compile()) state.SkipWithError(s.ErrorMsg().c_str());
    // F is looked up once and then called directly a million times per iteration, so no parse is
    // repeated.
    auto* f = dynamic_cast<qs::TqsProcVariable*>(s.FindLocal("F"));
    for (auto _ : state)
        for (int i = 0; i < 1000000; ++i) benchmark::DoNotOptimize(s.CallFunction2(f, qs::Variant()));
    state.SetItemsProcessed(state.iterations() * 1000000LL);
}
TEC_BENCHMARK(BM_ExpressionMillionTimes)->Unit(benchmark::kMillisecond);

void BM_EvaluateCompilesEachTime(benchmark::State& state)
{
    qs::TqsScript s(nullptr);
    s.AddRTTI();
    // Evaluate takes raw text each call, so every iteration pays for compiling as well as running,
    // in contrast to the case above.
    for (auto _ : state) benchmark::DoNotOptimize(s.Evaluate("7 * 2 + 2.5 / 3 - 1"));
}
TEC_BENCHMARK(BM_EvaluateCompilesEachTime)->Unit(benchmark::kMicrosecond);

// Growing one text variable: 20,000 appends of a 100-character text in
// each language (a 2 MB result), and a million one-character appends.
void AppendLoop(benchmark::State& state, const char* lang, const char* program, size_t expected)
{
    qs::TqsScript s(nullptr);
    s.AddRTTI();
    s.SetSyntaxType(lang);
    std::string text = program;
    // The million-append case inserts one 'x' and the others insert 100, e.g. 20,000 × 100 =
    // 2,000,000 characters.
    text.replace(text.find("%s"), 2, std::string(expected == 1000000 ? 1 : 100, 'x'));
    s.SetText(text);
    if (!s.Compile()) state.SkipWithError(s.ErrorMsg().c_str());
    for (auto _ : state) s.Execute();
    // Each run begins with s emptied, so after any number of iterations the length must equal one
    // run's total.
    if (rtl::VarToStr(s.Find("s")->GetValue()).size() != expected) state.SkipWithError("wrong text length");
}
// Each language's loop, and the million one-character appends.
[[maybe_unused]] const bool kAppendLoops = [] {
    const struct {
        const char* Name;
        const char* Lang;
        const char* Program;
        size_t Expected;
    } loops[] = {
        {"AppendLoop/Pascal20k", "PascalScript",
         "var s: String; i: Integer; begin s := ''; for i := 1 to 20000 do s := s + '%s' end.", 2000000},
        {"AppendLoop/Cpp20k", "C++Script", "String s; int i; { s = \"\"; for (i = 1; i <= 20000; i++) s += \"%s\"; }",
         2000000},
        {"AppendLoop/JScript20k", "JScript", "s = \"\"; for (i = 1; i <= 20000; i++) s = s + \"%s\";", 2000000},
        {"AppendLoop/Basic20k", "BasicScript", "s = \"\"\nFor i = 1 To 20000\n  s = s & \"%s\"\nNext\n", 2000000},
        {"AppendLoop/PascalMillionChars", "PascalScript",
         "var s: String; i: Integer; begin s := ''; for i := 1 to 1000000 do s := s + '%s' end.", 1000000},
    };
    for (const auto& loop : loops)
        tectest::BenchOnce(benchmark::RegisterBenchmark(loop.Name, AppendLoop, loop.Lang, loop.Program, loop.Expected))
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
