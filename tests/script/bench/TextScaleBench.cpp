// Script text routines and XML attribute texts at sizes in 10x steps: the
// seconds per run and the growth factor from the size before (about 10 for
// linear work, about 100 for quadratic).  Figures only; it never fails.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "script/qs_iclassesrtti.h"
#include "script/qs_iinterpreter.h"
#include "script/qs_xml.h"
#include "tests/common/BenchMode.h"

namespace text_scale_bench {

// Seconds per run, repeated until the runs take a twentieth of a second,
// so that short figures are not noise.
double Time(const std::function<void()>& run)
{
    // Always calls run at least once and returns the mean over all runs. A 0.02 s run is repeated
    // 3 times: 0.06 / 3 = 0.02.
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    double seconds = 0;
    do {
        run();
        ++runs;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 0.05);
    return seconds / runs;
}

// Runs a PascalScript text in which N stands for the size.
void RunScript(std::string text, int n)
{
    // Replaces every %N, so one text can use the size several times.
    for (size_t at; (at = text.find("%N")) != std::string::npos;) text.replace(at, 2, std::to_string(n));
    auto s = std::make_unique<qs::TqsScript>(nullptr);
    s->AddRTTI();
    s->SetSyntaxType("PascalScript");
    s->SetText(text);
    if (!s->Compile()) std::printf("  compile error: %s\n", s->ErrorMsg().c_str());
    else s->Execute();
}

struct Case {
    const char* name;
    std::function<void(int)> run;
};

} // namespace text_scale_bench

int main(int, char**)
{
    using namespace text_scale_bench;
    qs::qsRegisterFileModules();
    // The text of n characters is built by doubling a 10-character text to
    // the first power of two not below n / 10 and cutting it to n.
    const std::string build = "s := 'abc,déf,g';  while Length(s) < %N do s := s + s;  s := Copy(s, 1, %N);\n";
    const std::vector<Case> cases = {
        {"s[i] read, Length in the loop", [&](int n) {
             // Length(s) is called again on every pass of the while test, as part of what this row
             // times.
             RunScript("var s: String; i, c: Integer; begin " + build +
                           " i := 1; c := 0; while i <= Length(s) do begin if s[i] = ',' then c := c + 1; i := i + 1 end; end.", n);
         }},
        {"s[i] := c over the text", [&](int n) {
             RunScript("var s: String; i: Integer; begin " + build + " for i := 1 to %N do s[i] := 'é'; end.", n);
         }},
        {"v[i] read (Variant)", [&](int n) {
             // Copies the text into a Variant, so indexing goes through Variant access rather than
             // String access.
             RunScript("var v: Variant; s: String; i, c: Integer; begin " + build +
                           " v := s; c := 0; for i := 1 to %N do if v[i] = ',' then c := c + 1; end.", n);
         }},
        {"Copy(s, i, 1) over the text", [&](int n) {
             RunScript("var s, t: String; i: Integer; begin " + build + " for i := 1 to %N do t := Copy(s, i, 1); end.", n);
         }},
        {"Pos(half + 'b', all 'a')", [&](int n) {
             // a holds only 'a', so b, which ends in 'b', never occurs in it.
             RunScript("var a, b: String; i: Integer; begin a := 'a'; while Length(a) < %N do a := a + a; a := Copy(a, 1, %N);"
                       " b := Copy(a, 1, Length(a) div 2) + 'b'; i := Pos(b, a); end.", n);
         }},
        {"X.Prop[name] update pass, n/10 names", [&](int n) {
             RunScript("var X: TqsXMLItem; j: Integer; begin X := TqsXMLItem.Create;"
                       " for j := 1 to %N div 10 do X.Prop['a' + IntToStr(j)] := 'v';"
                       " for j := 1 to %N div 10 do X.Prop['a' + IntToStr(j)] := 'wide value';"
                       " X.Free end.", n);
         }},
        {"X.Prop scattered pass + Text, n/10", [&](int n) {
             // 1 + (j * 7919) mod (n div 10) visits the names out of order, and j mod 11 gives
             // values 0 to 10 characters long. With n = 10,000 and j = 1 the update hits 'a920'.
             RunScript("var X: TqsXMLItem; j: Integer; s: String; begin X := TqsXMLItem.Create;"
                       " for j := 1 to %N div 10 do X.Prop['a' + IntToStr(j)] := 'v';"
                       " for j := 1 to %N div 10 do"
                       " X.Prop['a' + IntToStr(1 + (j * 7919) mod (%N div 10))] := Copy('wide value', 1, j mod 11);"
                       " s := X.Text; X.Free end.", n);
         }},
        {"X.Prop one name toggled n/10 times", [&](int n) {
             RunScript("var X: TqsXMLItem; j: Integer; begin X := TqsXMLItem.Create;"
                       " for j := 1 to %N div 10 do X.Prop['a' + IntToStr(j)] := 'v';"
                       " for j := 1 to %N div 10 do if j mod 2 = 1 then X.Prop['a1'] := 'vv' else X.Prop['a1'] := 'v';"
                       " X.Free end.", n);
         }},
        {"X.FindItem fill + Find, n/10 names", [&](int n) {
             RunScript("var X, C: TqsXMLItem; j, k: Integer; begin X := TqsXMLItem.Create;"
                       " for j := 1 to %N div 10 do begin C := X.FindItem('rec' + IntToStr(j)); C.Prop['v'] := 'x' end;"
                       " for j := 1 to %N div 10 do k := X.Find('REC' + IntToStr(j));"
                       " X.Free end.", n);
         }},
        {"X.Add, Name, Find per child, n/10", [&](int n) {
             // For j = 1 the lookup is 'REC0', a name never added.
             RunScript("var X, C: TqsXMLItem; j, k: Integer; begin X := TqsXMLItem.Create;"
                       " for j := 1 to %N div 10 do begin C := X.Add; C.Name := 'rec' + IntToStr(j);"
                       " k := X.Find('REC' + IntToStr(j div 2)) end;"
                       " X.Free end.", n);
         }},
        {"UnescapeAttribute of n/3 '&#1'", [&](int n) {
             // Calls the C++ routine directly with no script, on about n characters (three per
             // repeat).
             std::string v;
             for (int i = 0; i < n / 3; ++i) v += "&#1";
             (void)qs::UnescapeAttribute(v);
         }},
    };
    RunScript("var s: String; begin s := 'warm-up'; end.", 0);   // the grammar is read once
    std::printf("%-34s %12s %12s %12s   growth\n", "operation", "10,000", "100,000", "1,000,000");
    for (const Case& c : cases) {
        double prev = 0;
        std::string growth;
        std::printf("%-34s", c.name);
        for (int n : tectest::BenchSizes({10000, 100000, 1000000})) {
            const double t = Time([&] { c.run(n); });
            std::printf(" %11.4fs", t);
            if (prev > 0) {
                char buf[32];
                // No zero guard is needed: Time returns at least 0.05 s divided by its run count,
                // which is never zero.
                std::snprintf(buf, sizeof buf, " x%.1f", t / prev);
                growth += buf;
            }
            prev = t;
        }
        std::printf("  %s\n", growth.c_str());
        // Flushes each row as it completes, since a row at 1,000,000 can take long.
        std::fflush(stdout);
    }
    return 0;
}
