// Script XML trees built and moved at 2,000, 20,000 and 50,000 items:
// seconds per run and the growth of each step (about 10 and 2.5 for work
// linear in the size, 100 and 6 for quadratic); then an item with 10,000,
// 100,000 and 1,000,000 children.  Figures only; it never fails.
#include <cstdio>
#include <string>
#include <vector>

#include "script/qs_iclassesrtti.h"
#include "ScriptRun.h"
#include "tests/common/BenchMode.h"

namespace xml_tree_bench {

using qsbench::Case;
using qsbench::RunScript;

} // namespace xml_tree_bench

int main(int, char**)
{
    using namespace xml_tree_bench;
    qs::qsRegisterFileModules();
    const std::vector<Case> cases = {
        {"bottom-up, AddItem",
         "var it, prev: TqsXMLItem; i: Integer;\n"
         "begin prev := TqsXMLItem.Create;\n"
         "  for i := 1 to %N do begin it := TqsXMLItem.Create; it.AddItem(prev); prev := it end;\n"
         "  prev.Free; end."},
        {"bottom-up, InsertItem",
         "var it, prev: TqsXMLItem; i: Integer;\n"
         "begin prev := TqsXMLItem.Create;\n"
         "  for i := 1 to %N do begin it := TqsXMLItem.Create; it.Add; it.InsertItem(0, prev); prev := it end;\n"
         "  prev.Free; end."},
        {"top-down, small trees below",
         "var top, deep, c: TqsXMLItem; i: Integer;\n"
         "begin top := TqsXMLItem.Create; deep := top;\n"
         "  for i := 1 to %N do begin c := TqsXMLItem.Create; c.Add; deep.AddItem(c); deep := c.Items[0] end;\n"
         "  top.Free; end."},
        {"deep chain moved between documents",
         "var d, e: TqsXMLDocument; top, it: TqsXMLItem; i: Integer;\n"
         "begin d := TqsXMLDocument.Create; e := TqsXMLDocument.Create; top := d.Root.Add; it := top;\n"
         "  for i := 1 to %N do it := it.Add;\n"
         "  for i := 1 to %N do if i mod 2 = 1 then e.Root.AddItem(top) else d.Root.AddItem(top);\n"
         "  d.Free; e.Free; end."},
    };
    RunScript("var s: String; begin s := 'warm-up'; end.", 0);   // the grammar is read once
    std::printf("%-36s %10s %10s %10s   growth\n", "operation", "2,000", "20,000", "50,000");
    for (const Case& c : cases) {
        std::printf("%-36s", c.Name);
        std::fflush(stdout);
        std::vector<double> t;
        for (int n : tectest::BenchSizes({2000, 20000, 50000})) {
            t.push_back(RunScript(c.Text, n));
            std::printf(" %9.4fs", t.back());
            std::fflush(stdout);
        }
        if (t.size() == 3 && t[0] > 0 && t[1] > 0) std::printf("   x%.1f x%.1f", t[1] / t[0], t[2] / t[1]);
        std::printf("\n");
        std::fflush(stdout);
    }
    // A wide item: its children freed one by one (the first each time,
    // every other one as a filter loop reading by position does, at random,
    // and through the objects held, last first), children inserted at the
    // front, the first of two children of each name freed or renamed after
    // a Find, and the item moved between two parents 10,000 times; the
    // build is timed with them.
    const std::vector<Case> wide = {
        {"filter loop, every other child freed",
         "var x: TqsXMLItem; i: Integer;\n"
         "begin x := TqsXMLItem.Create; for i := 1 to %N do x.Add;\n"
         "  i := 0; while i < x.Count do begin x.Items[i].Free; i := i + 1 end; x.Free; end."},
        {"random children freed, half of them",
         "var x: TqsXMLItem; i: Integer;\n"
         "begin x := TqsXMLItem.Create; for i := 1 to %N do x.Add;\n"
         "  while x.Count > %N div 2 do x.Items[Trunc(Random * x.Count)].Free; x.Free; end."},
        {"InsertItem(0) of new items",
         "var x: TqsXMLItem; i: Integer;\n"
         "begin x := TqsXMLItem.Create;\n"
         "  for i := 1 to %N do x.InsertItem(0, TqsXMLItem.Create); x.Free; end."},
        {"children freed, the first each time",
         "var x: TqsXMLItem; i: Integer;\n"
         "begin x := TqsXMLItem.Create; for i := 1 to %N do x.Add;\n"
         "  while x.Count > 0 do x.Items[0].Free; x.Free; end."},
        {"children freed, last first",
         "var x, c: TqsXMLItem; a: Variant; i: Integer;\n"
         "begin x := TqsXMLItem.Create; a := VarArrayCreate([0, %N - 1], 12); for i := 0 to %N - 1 do a[i] := x.Add;\n"
         "  for i := %N - 1 downto 0 do begin c := a[i]; c.Free end; x.Free; end."},
        {"first of two namesakes freed, half",
         "var x, it: TqsXMLItem; i, k: Integer;\n"
         "begin x := TqsXMLItem.Create;\n"
         "  for k := 1 to 2 do for i := 1 to %N div 2 do begin it := x.Add; it.Name := 'r' + IntToStr(i) end;\n"
         "  i := x.Find('r5'); for i := 1 to %N div 2 do x.Items[0].Free; x.Free; end."},
        {"first of two namesakes renamed, half",
         "var x, it: TqsXMLItem; i, k: Integer;\n"
         "begin x := TqsXMLItem.Create;\n"
         "  for k := 1 to 2 do for i := 1 to %N div 2 do begin it := x.Add; it.Name := 'r' + IntToStr(i) end;\n"
         "  i := x.Find('r5'); for i := 0 to %N div 2 - 1 do x.Items[i].Name := 's'; x.Free; end."},
        {"wide item moved 10,000 times",
         "var a, b, x: TqsXMLItem; i: Integer;\n"
         "begin a := TqsXMLItem.Create; b := TqsXMLItem.Create; x := a.Add; for i := 1 to %N do x.Add;\n"
         "  for i := 1 to 10000 do if i mod 2 = 1 then b.AddItem(x) else a.AddItem(x);\n"
         "  a.Free; b.Free; end."},
    };
    std::printf("\n%-36s %10s %10s %10s   growth\n", "wide item", "10,000", "100,000", "1,000,000");
    for (const Case& c : wide) {
        std::printf("%-36s", c.Name);
        std::fflush(stdout);
        std::vector<double> t;
        for (int n : tectest::BenchSizes({10000, 100000, 1000000})) {
            t.push_back(RunScript(c.Text, n));
            std::printf(" %9.4fs", t.back());
            std::fflush(stdout);
        }
        if (t.size() == 3 && t[0] > 0 && t[1] > 0) std::printf("   x%.1f x%.1f", t[1] / t[0], t[2] / t[1]);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
