// Changes through var parameters and by SetLength, Insert and Delete at
// sizes ten times apart: seconds per run and the growth factor (about 10
// for linear work, about 100 for quadratic).  Figures only; it never fails.
#include <cstdio>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "tests/common/BenchMode.h"

namespace in_place_bench {

using qsbench::Case;
using qsbench::RunScript;

} // namespace in_place_bench

// Times each case at each size and prints one row per case with its name, the seconds of each run
// and the ratio of each run to the one before; it returns 0 whatever the figures are.
int main(int, char**)
{
    using namespace in_place_bench;
    // Each case is a name and a script text that uses %N wherever the size goes; the quicksort
    // fills its array with (i * 7919) mod %N before sorting it.
    const std::vector<Case> cases = {
        {"cell through a var parameter",
         "var a: Variant; i: Integer;\n"
         "procedure SetCell(var x: Variant; i: Integer); begin x[i] := i; end;\n"
         "begin a := VarArrayCreate([0, %N - 1], varVariant); for i := 0 to %N - 1 do SetCell(a, i); end."},
        {"append through a var parameter",
         "var s: String; i: Integer;\n"
         "procedure App(var x: String); begin x := x + 'ab'; end;\n"
         "begin s := ''; for i := 1 to %N do App(s); end."},
        {"SetLength(a, i + 1)",
         "var a: Variant; i: Integer; begin a := VarArrayCreate([0, -1], varVariant);"
         " for i := 0 to %N - 1 do SetLength(a, i + 1); end."},
        {"SetLength(s, i)", "var s: String; i: Integer; begin s := ''; for i := 1 to %N do SetLength(s, i); end."},
        {"Insert at the end",
         "var s: String; i: Integer; begin s := ''; for i := 1 to %N do Insert('ab', s, Length(s) + 1); end."},
        {"recursive quicksort, var parameter",
         "var a: Variant; i: Integer;\n"
         "procedure QS(var x: Variant; lo, hi: Integer); var i, j: Integer; p, t: Variant;\n"
         "begin i := lo; j := hi; p := x[(lo + hi) div 2];\n"
         "  repeat while x[i] < p do i := i + 1; while x[j] > p do j := j - 1;\n"
         "    if i <= j then begin t := x[i]; x[i] := x[j]; x[j] := t; i := i + 1; j := j - 1; end;\n"
         "  until i > j;\n"
         "  if lo < j then QS(x, lo, j); if i < hi then QS(x, i, hi); end;\n"
         "begin a := VarArrayCreate([0, %N - 1], varVariant); for i := 0 to %N - 1 do a[i] := (i * 7919) mod %N;"
         " QS(a, 0, %N - 1); end."},
        {"Delete at the end",
         "var s: String; i: Integer; begin s := ''; SetLength(s, %N);"
         " for i := 1 to %N do Delete(s, Length(s), 1); end."},
    };
    // Runs before any timing so that the one-time read of the grammar falls outside every measured
    // case.
    RunScript("var s: String; begin s := 'warm-up'; end.", 0);   // the grammar is read once
    std::printf("%-34s %12s %12s   growth\n", "operation", "10,000", "100,000");
    for (const Case& c : cases) {
        std::printf("%-34s", c.Name);
        // Zero until the first size has run, so the first cell prints no ratio; after that, each
        // ratio compares a size with the one before it.
        double prev = 0;
        for (int n : tectest::BenchSizes({10000, 100000})) {
            const double t = RunScript(c.Text, n);
            std::printf(" %11.4fs", t);
            // With sizes ten times apart, 0.020 s then 0.200 s prints x10.0 (linear work), while
            // 0.020 s then 2.000 s prints x100.0 (quadratic).
            if (prev > 0) std::printf("   x%.1f", t / prev);
            prev = t;
        }
        std::printf("\n");
        // Flushing after each row shows every finished case while the slower ones still run.
        std::fflush(stdout);
    }
    // The figures are only read, never checked, so the result is 0 in every case.
    return 0;
}
