// Costs of the string-list and settings calls a script makes over many
// lines, at sizes ten times apart, with the growth factor of each step
// (about 10 is linear; about 100 would be quadratic).  Reports the times
// and always succeeds.
//
//   build/tests/script_lists_ini_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Lists.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iinterpreter.h"
#include "tests/common/BenchMode.h"

namespace lists_ini_bench {

// Builds a path in the system temp directory whose name carries this process id, so two runs at
// once do not share files; the caller's name is appended as a suffix, e.g. ".ini".
std::string Temp(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("tec-lists-ini-bench-" + std::to_string(::getpid()) + name))
        .string();
}

// Wall time of one call of f, in seconds. It uses the steady clock, so clock adjustments during
// the run do not skew it.
double Seconds(const std::function<void()>& f)
{
    const auto t = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Compile time is inside whatever Seconds wraps around this call. A compile error or an
// rtl::Exception is printed and the row still gets a time, so a broken case shows up as a short
// figure, not a stop.
void RunScript(const std::string& text)
{
    qs::TqsScript s(nullptr);
    s.AddRTTI();
    s.SetSyntaxType("PascalScript");
    // Every script gets a String variable Out, empty at the start.
    s.AddVariable("Out", "String", qs::Variant(std::string()));
    s.SetText(text);
    if (!s.Compile()) {
        std::printf("  compile error: %s\n", s.ErrorMsg().c_str());
        return;
    }
    try {
        s.Execute();
    } catch (const rtl::Exception& e) {
        std::printf("  error: %s\n", e.Message().c_str());
    }
}

// Prints one table row: the name padded to 46 columns, then size and seconds per size, then the
// growth string. For times 0.01, 0.1 and 1.0 the tail reads " x10.0 x10.0".
void Row(const char* what, const std::vector<int>& sizes, const std::function<double(int)>& run)
{
    std::printf("%-46s", what);
    std::string growth;
    double previous = 0;
    for (int n : tectest::BenchSizes(sizes)) {
        const double t = run(n);
        std::printf(" | %8d %8.3f s", n, t);
        char factor[32];
        // The max only keeps the division finite. The first size gets no factor because previous
        // is still 0 at that point.
        std::snprintf(factor, sizeof factor, " x%.1f", t / std::max(previous, 1e-6));
        if (previous > 0) growth += factor;
        previous = t;
    }
    std::printf(" |%s\n", growth.c_str());
}

// Script text that fills a TStringList with line1…line<n>, writes it to section 's' of the file,
// clears it and reads it back. With n = 3, section 's' receives line1, line2 and line3.
std::string WriteReadScript(const std::string& cls, const std::string& file, int n)
{
    return "var ini: " + cls + "; sl: TStringList; i: Integer;\nbegin\n ini := " + cls + ".Create('" + file +
           "'); sl := TStringList.Create;\n for i := 1 to " + std::to_string(n) +
           " do sl.Add('line' + IntToStr(i));\n ini.WriteTStrings('s', sl, True); sl.Clear;"
           " ini.ReadTStrings('s', sl, True);\nend.";
}

} // namespace lists_ini_bench

int main(int, char**)
{
    using namespace lists_ini_bench;
    // Called once, before the first script is compiled.
    qs::qsRegisterFileModules();
    const std::string file = Temp(".ini");
    std::printf("%-46s | %-19s | %-19s | %-19s | growth\n", "call", "size, time", "size, time", "size, time");
    const std::vector<int> memSizes = {3000, 30000, 300000};
    Row("TMemIniFile WriteTStrings + ReadTStrings", memSizes, [&](int n) {
        // Removes the file left by the previous size, so each run starts without an existing file.
        std::filesystem::remove(file);
        return Seconds([&] { RunScript(WriteReadScript("TMemIniFile", file, n)); });
    });
    // TIniFile gets sizes ten times smaller than TMemIniFile.
    const std::vector<int> fileSizes = {300, 3000, 30000};
    Row("TIniFile WriteTStrings + ReadTStrings", fileSizes, [&](int n) {
        std::filesystem::remove(file);
        return Seconds([&] { RunScript(WriteReadScript("TIniFile", file, n)); });
    });
    Row("TMemIniFile WriteString + ReadString per key", memSizes, [&](int n) {
        return Seconds([&] {
            rtl::TMemIniFile ini("");
            // Writes n distinct keys into one section, then reads each one back.
            for (int i = 0; i < n; ++i) ini.WriteString("s", "Key" + std::to_string(i), "v");
            for (int i = 0; i < n; ++i) ini.ReadString("s", "Key" + std::to_string(i), "");
        });
    });
    Row("sorted TStringList LoadFromFile, descending", memSizes, [&](int n) {
        // The file is written and removed outside the timed part, so only the script's
        // LoadFromFile counts.
        const std::string lines = Temp(".txt");
        {
            std::ofstream out(lines, std::ios::binary);
            // The values run from 1000000000+n down to 1000000001. They all have ten digits, so
            // text order matches number order and each line sorts before every line already
            // loaded. For n = 3 the file holds 1000000003, 1000000002, 1000000001.
            for (int i = n; i >= 1; --i) out << 1000000000 + i << '\n';
        }
        const double t = Seconds([&] {
            RunScript("var sl: TStringList; begin sl := TStringList.Create; sl.Sorted := True; sl.LoadFromFile('" +
                      lines + "') end.");
        });
        std::filesystem::remove(lines);
        return t;
    });
    Row("sorted TStringList CommaText, descending", memSizes, [&](int n) {
        std::string text;
        // The same descending values, comma-joined, with no comma before the first. The text is
        // built before timing starts.
        for (int i = n; i >= 1; --i) text += (i == n ? "" : ",") + std::to_string(1000000000 + i);
        return Seconds([&] {
            rtl::TStringList l;
            l.SetSorted(true);
            l.SetCommaText(text);
        });
    });
    Row("script sorted TStringList Add one at a time", memSizes, [&](int n) {
        return Seconds([&] {
            // (i * 7919) mod 1000003 adds values out of order, e.g. 7919, 15838, 23757 for i = 1,
            // 2, 3.
            RunScript("var L: TStringList; i: Integer; begin L := TStringList.Create; L.Sorted := True;\n"
                      " for i := 1 to " + std::to_string(n) + " do L.Add(IntToStr((i * 7919) mod 1000003)) end.");
        });
    });
    Row("script L.Values[name] := fill, then update", memSizes, [&](int n) {
        return Seconds([&] {
            // The second pass uses the same names in capitals, 'KEY1' against 'key1'.
            RunScript("var L: TStringList; i: Integer; begin L := TStringList.Create;\n"
                      " for i := 1 to " + std::to_string(n) + " do L.Values['key' + IntToStr(i)] := 'v';\n"
                      " for i := 1 to " + std::to_string(n) + " do L.Values['KEY' + IntToStr(i)] := 'vv' end.");
        });
    });
    Row("TMemIniFile DeleteKey of every other key", memSizes, [&](int n) {
        // The n keys are written before timing starts; only the n/2 deletions of even-numbered
        // keys are timed.
        rtl::TMemIniFile ini("");
        for (int i = 0; i < n; ++i) ini.WriteString("s", "Key" + std::to_string(i), "v");
        return Seconds([&] {
            for (int i = 0; i < n; i += 2) ini.DeleteKey("s", "Key" + std::to_string(i));
        });
    });
    Row("TMemIniFile WriteString + ReadString per section", memSizes, [&](int n) {
        return Seconds([&] {
            rtl::TMemIniFile ini("");
            // One key in each of n sections, the opposite shape to the per-key row.
            for (int i = 0; i < n; ++i) ini.WriteString("s" + std::to_string(i), "k", "v");
            for (int i = 0; i < n; ++i) ini.ReadString("s" + std::to_string(i), "k", "");
        });
    });
    // Lists used as a queue or a stack at their front.
    const std::vector<int> queueSizes = {1000, 10000, 100000};
    // Each loop text uses N as the count, swapped for the size below.
    const struct {
        const char* Name;
        const char* Loop;
    } fronts[] = {
        {"script TList Add, then Delete(0) to empty", "L := TList.Create; for i := 1 to N do L.Add(nil); while L.Count > 0 do L.Delete(0)"},
        {"script TList Insert(0, nil)", "L := TList.Create; for i := 1 to N do L.Insert(0, nil)"},
        {"script TStringList Add, then Delete(0) to empty",
         "S := TStringList.Create; for i := 1 to N do S.Add('x'); while S.Count > 0 do S.Delete(0)"},
        {"script TStringList Insert(0, 'x')", "S := TStringList.Create; for i := 1 to N do S.Insert(0, 'x')"},
    };
    for (const auto& front : fronts)
        Row(front.Name, queueSizes, [&](int n) {
            std::string loop = front.Loop;
            // Only an N between spaces is replaced, so letters inside words are never touched. The
            // search goes on from at, and the inserted digits hold no " N ". With n = 1000, "to N
            // do" becomes "to 1000 do".
            for (std::size_t at = loop.find(" N "); at != std::string::npos; at = loop.find(" N ", at))
                loop.replace(at + 1, 1, std::to_string(n));
            // L and S are both declared, so any loop text compiles whichever of the two it uses.
            return Seconds([&] { RunScript("var L: TList; S: TStringList; i: Integer; begin " + loop + " end."); });
        });
    Row("script TStringList.Text of n line feeds", memSizes, [&](int n) {
        return Seconds([&] {
            // Building s by n appends is part of the timed script, along with the Text assignment.
            RunScript("var L: TStringList; s: String; i: Integer; begin s := ''; for i := 1 to " + std::to_string(n) +
                      " do s := s + #10; L := TStringList.Create; L.Text := s end.");
        });
    });
    Row("script array cell writes a[i] := i", memSizes, [&](int n) {
        return Seconds([&] {
            // The bounds 0 and n-1 give exactly n cells, one for each loop step.
            RunScript("var a: Variant; i: Integer; begin a := VarArrayCreate([0, " + std::to_string(n - 1) +
                      "], 12); for i := 0 to " + std::to_string(n - 1) + " do a[i] := i end.");
        });
    });
    // Removes the ini file written by the first two rows.
    std::filesystem::remove(file);
    return 0;
}
