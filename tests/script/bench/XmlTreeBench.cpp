// Script XML trees built and moved at 2,000, 20,000 and 50,000 items:
// seconds per run and the growth of each step (about 10 and 2.5 for work
// linear in the size, 100 and 6 for quadratic).  Figures only; it never
// fails.
#include <cstdio>
#include <string>
#include <vector>

#include "script/qs_iclassesrtti.h"
#include "ScriptRun.h"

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
    const int sizes[] = {2000, 20000, 50000};
    std::printf("%-36s %10s %10s %10s   growth\n", "operation", "2,000", "20,000", "50,000");
    for (const Case& c : cases) {
        std::printf("%-36s", c.Name);
        std::fflush(stdout);
        std::vector<double> t;
        for (int n : sizes) {
            t.push_back(RunScript(c.Text, n));
            std::printf(" %9.4fs", t.back());
            std::fflush(stdout);
        }
        if (t[0] > 0 && t[1] > 0) std::printf("   x%.1f x%.1f", t[1] / t[0], t[2] / t[1]);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
