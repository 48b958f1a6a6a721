// Values a script makes and shows: text constants come out as written in
// every language, array cells are written in place, texts split into list
// lines are bounded and a refused split keeps the list, date texts refuse
// values beyond the calendar, stream bytes hold characters up to 255 only,
// and all texts and arrays alive together stay within one budget that the
// script's own try statement answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "GrowthFactor.h"
#include "FileModulesTestUtil.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iexpression.h"
#include "script/qs_xml.h"

namespace ValueBudgetsTest {

using qs::Variant;

std::unique_ptr<qs::TqsScript> Script(const std::string& lang) { return qstest::FileModulesScript(lang); }
std::string RunIn(const std::string& lang, const std::string& text) { return qstest::RunOut(lang, text); }
std::string Pascal(const std::string& text) { return RunIn("PascalScript", text); }
using TBudget = qstest::TValueBudget;

std::string TempFile(const std::string& name)
{
    return "/tmp/tec-value-budgets-" + std::to_string(::getpid()) + "-" + name;
}

} // namespace ValueBudgetsTest

using namespace ValueBudgetsTest;

// Constants went through the intermediate code's attribute texts, whose
// reader took "&quot;" and "&#N;" for references: "[&#65;]" came out as
// "[A]" and "&#0;" cut the text.
TEST(ScriptConstants, TextsComeOutAsTheyAreWritten)
{
    const std::string text = "[&quot;] [&#65;] [&#10;x] [&amp;] [&#0;] [&#38;] [&] [&#] [a&&quot;b]";
    const struct {
        const char* Lang;
        std::string Program;
    } cases[] = {
        {"PascalScript", "begin Out := '" + text + "' end."},
        {"C++Script", "{ Out = \"" + text + "\"; }"},
        {"JScript", "Out = \"" + text + "\";"},
        {"BasicScript", "Out = \"" + text + "\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunIn(c.Lang, c.Program), text) << c.Lang;
    for (const std::string& value : {text, std::string("&quot;&#34;&#x41;&"), std::string("<\"\r\n>")})
        EXPECT_EQ(qs::UnescapeAttribute(qs::EscapeAttribute(value)), value) << value;
}

// Each write of a cell copied the whole array, which the running value
// of the designator still shared: 100,000 writes took 40 s.
TEST(ScriptArrays, CellWritesGrowLinearly)
{
    const struct {
        const char* Lang;
        const char* Program;
    } cases[] = {
        {"PascalScript", "var a: Variant; i: Integer; begin a := VarArrayCreate([0, N - 1], 12);\n"
                         "for i := 0 to N - 1 do a[i] := i; Out := IntToStr(a[N - 1]) end."},
        {"JScript", "var a, i; a = VarArrayCreate([0, N - 1], 12); for (i = 0; i < N; i++) a[i] = i; Out = a[N - 1];"},
    };
    for (const auto& c : cases) {
        auto run = [&](int n) {
            auto s = Script(c.Lang);
            s->AddVariable("N", "Integer", Variant(n));
            s->SetText(c.Program);
            EXPECT_TRUE(s->Compile()) << c.Lang << ": " << s->ErrorMsg();
            const double seconds = tectest::CpuSeconds([&] { s->Execute(); });
            EXPECT_EQ(qstest::Str(*s, "Out"), std::to_string(n - 1)) << c.Lang;
            return seconds;
        };
        EXPECT_TRUE(tectest::GrowthUnder(run, 10000, 50)) << c.Lang;
    }
}

// A text split into the lines or items of a list cost one string and one
// item per line (64 MB of line feeds: 94 s, then out of memory), and the
// list was cleared before the new lines were built.  Now a split the
// budget cannot hold is refused up front, and the list keeps its lines.
TEST(ScriptLists, SplitsBeyondTheBudgetAreRefusedAndKeepTheList)
{
    const std::string file = TempFile("lines.txt");
    std::ofstream(file, std::ios::binary) << std::string(2000000, '\n');
    auto removeFile = rtl::OnScopeExit([&] { std::remove(file.c_str()); });
    TBudget budget(16 << 20);
    const char* splits[] = {
        "L.Text := s",
        "L.CommaText := StringOfCommas",
        "L.LoadFromFile(FileName)",
        "M := TMemoryStream.Create; M.LoadFromFile(FileName); L.LoadFromStream(M)",
    };
    for (const char* split : splits) {
        auto s = Script("PascalScript");
        s->AddVariable("FileName", "String", Variant(file));
        s->AddVariable("StringOfCommas", "String", Variant(std::string(2000000, ',')));
        auto r = qstest::CompileAndRun(*s, std::string("var L: TStringList; M: TMemoryStream; s: String; i: Integer;\n"
                                                       "begin\n"
                                                       "  s := #10; for i := 1 to 21 do s := s + s;\n"
                                                       "  L := TStringList.Create; L.Add('keep1'); L.Add('keep2'); L.Add('keep3');\n"
                                                       "  try ") +
                                               split + " except Out := ExceptionMessage end;\n"
                                                       "  Out := Out + ' ' + IntToStr(L.Count) + ' ' + L.CommaText;\n"
                                                       "end.");
        ASSERT_TRUE(r.Compiled) << split << ": " << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "") << split;
        EXPECT_EQ(qstest::Str(*s, "Out"), "Out of memory 3 keep1,keep2,keep3") << split;
    }
}

// Within the budget a split of a million lines is whole.
TEST(ScriptLists, AMillionLinesWithinTheBudget)
{
    EXPECT_EQ(Pascal("var L: TStringList; s: String; i: Integer;\n"
                     "begin s := 'a' + #13#10; for i := 1 to 20 do s := s + s;\n"
                     "  L := TStringList.Create; L.Text := s; Out := IntToStr(L.Count) + L[1048575] end."),
              "1048576a");
}

// Date texts of values beyond the years 1 to 9999 came out as
// "0000-00-00" (also in settings files, which then read back the
// default); a time that rounds into the year 10000 as well.  Each is the
// script's error now, and nothing is written.
TEST(ScriptDates, ValuesBeyondTheCalendarAreRefused)
{
    const char* cases[] = {
        "Out := DateToStr(1e308)",
        "Out := TimeToStr(-1e308)",
        "Out := DateTimeToStr(2958465.999999999)",
        "d := EncodeDate(9999, 12, 31) + 1; Out := VarToStr(d)",
        "d := EncodeDate(9999, 12, 31); d := d - 5000000; s := d; Out := s",
        "ini.WriteDate('d', 'a', 1e308)",
        "ini.WriteDateTime('d', 'a', 4000000.5)",
        "ini.WriteTime('d', 'a', 1e308)",
        "ini.WriteDate('d', 'a', -800000)",
    };
    for (const char* c : cases) {
        EXPECT_EQ(Pascal(std::string("var ini: TMemIniFile; d: Variant; s: String;\n"
                                     "begin ini := TMemIniFile.Create('');\n"
                                     "  try ") +
                         c + " except Out := ExceptionClassName end;\n"
                             "  if ini.ValueExists('d', 'a') then Out := Out + ' written'\n"
                             "end."),
                  "EConvertError")
            << c;
    }
    EXPECT_EQ(Pascal("begin Out := DateToStr(EncodeDate(9999, 12, 31)) + ' ' + DateToStr(EncodeDate(1, 1, 1)) end."),
              "9999-12-31 0001-01-01");
}

// A character beyond 255 was written as its low byte (the euro sign as
// 172) and read back as another character, with no error.  Characters up
// to 255 stay one byte each, as stored files hold them, and a list loads
// such bytes as those characters (it read "caf" and a stand-in).
TEST(ScriptStreams, CharactersBeyondAByteAreRefused)
{
    EXPECT_EQ(Pascal("var M: TMemoryStream; L: TStringList; t: String;\n"
                     "begin M := TMemoryStream.Create; L := TStringList.Create;\n"
                     "  try M.Write('a€ñ', 3) except Out := ExceptionClassName end;\n"
                     "  Out := Out + ' ' + IntToStr(M.Size);\n"
                     "  M.Write('café' + Chr(255), 5); M.Position := 0; M.Read(t, 5);\n"
                     "  if t = 'café' + Chr(255) then Out := Out + ' kept';\n"
                     "  M.Position := 0; L.LoadFromStream(M); if L[0] = t then Out := Out + ' listed';\n"
                     "  M.Clear; L.Text := 'ñandú ' + Chr(55357); L.SaveToStream(M); M.Position := 0; L.Clear; L.LoadFromStream(M);\n"
                     "  if L[0] = 'ñandú ' + Chr(55357) then Out := Out + ' utf8';\n"
                     "end."),
              "EConvertError 0 kept listed utf8");
}

// Each text and each array was bounded, but not all of them together:
// texts of 2 MB kept in the cells of an array took what the process had.
// The budget counts every text and array alive; freeing them gives their
// bytes back.
TEST(ScriptValueBudget, ValuesAliveTogetherStopAtTheBudget)
{
    TBudget budget(32 << 20);
    EXPECT_EQ(Pascal("var a: Variant; s: String; i, n: Integer;\n"
                     "begin\n"
                     "  s := 'x'; for i := 1 to 21 do s := s + s;\n"
                     "  a := VarArrayCreate([0, 99], 12); n := 0;\n"
                     "  try for i := 0 to 99 do begin a[i] := s + IntToStr(i); n := n + 1 end\n"
                     "  except Out := ExceptionMessage end;\n"
                     "  if (n > 8) and (n < 16) then Out := Out + ' within';\n"
                     "  a := 0;\n"
                     "  for i := 0 to 20 do s := s + IntToStr(i) + ' ';\n"
                     "  Out := Out + ' ' + IntToStr(Length(s) div 1000000);\n"
                     "  try a := VarArrayCreate([0, 2999999], 12) except Out := Out + ' ' + ExceptionMessage end;\n"
                     "end."),
              "Out of memory within 2 Out of memory");
}

// An array shared by another value is copied on its first change; the
// copy was made without asking the budget, so copies kept in a loop grew
// past it.  The refused change leaves both arrays as they were.
TEST(ScriptValueBudget, CopiesOfSharedArraysStopAtTheBudget)
{
    TBudget budget(16 << 20);
    EXPECT_EQ(Pascal("var a, c, t: Variant; i, n: Integer;\n"
                     "begin\n"
                     "  a := VarArrayCreate([0, 199999], 12); a[0] := 'first';\n"
                     "  c := VarArrayCreate([0, 39], 12); n := 0;\n"
                     "  try for i := 0 to 39 do begin t := a; t[0] := i; c[i] := t; n := i + 1 end\n"
                     "  except Out := ExceptionMessage end;\n"
                     "  if n < 40 then Out := Out + ' within';\n"
                     "  Out := Out + ' ' + t[0] + ' ' + a[0];\n"
                     "end."),
              "Out of memory within first first");
}

// Objects a script creates and the slots of its lists took memory outside
// the budget: millions of them ran until the process had none left.  Each
// counts now, and freeing gives it back.
TEST(ScriptValueBudget, CreatedObjectsAndListItemsStopAtTheBudget)
{
    const char* loops[] = {
        "for i := 1 to 1000000 do begin o := TStringList.Create; T.Add(o) end",
        "for i := 1 to 1000000 do begin o := TMemoryStream.Create; T.Add(o) end",
        "for i := 1 to 1000000 do begin o := TObject.Create; T.Insert(T.Count, o) end",
        "for i := 1 to 10000000 do L.Add(nil)",
    };
    TBudget budget(2 << 20);
    for (const char* loop : loops) {
        EXPECT_EQ(Pascal(std::string("var T, L: TList; o: TObject; i, n: Integer;\n"
                                     "begin\n  T := TList.Create; L := TList.Create; o := nil;\n"
                                     "  try ") + loop + " except Out := ExceptionMessage end;\n"
                         "  n := T.Count + L.Count; if (n > 1000) and (n < 1000000) then Out := Out + ' within';\n"
                         "  if (o <> nil) and (T.IndexOf(o) < 0) then o.Free;\n"
                         "  for i := 0 to T.Count - 1 do begin o := T[i]; o.Free end;\n"
                         "  T.Free; L.Free;\n"
                         "  try L := TList.Create; for i := 1 to 1000 do L.Add(TList.Create);\n"
                         "  for i := 0 to L.Count - 1 do begin o := L[i]; o.Free end; L.Free; Out := Out + ' again'\n"
                         "  except Out := Out + ' ' + IntToStr(i) + ExceptionMessage end;\n"
                         "end."),
                  "Out of memory within again")
            << loop;
    }
}

// A refusal leaves only the room the refused value did not fit in, and
// the except block's own values (the error's class and message, what it
// stores) took that and sometimes more: the script's next text after its
// try, however short, was refused where no try of its own answers it, for
// some sizes of budget and not others (about one in four).  Every room
// left over is tried: after an answered refusal the script goes on until
// it frees what it holds.  The margin it gets is the except block's, once,
// not a new one at each refusal, and an except block answering a refusal
// within the margin has room of its own.
TEST(ScriptValueBudget, TheCodeAfterAnAnsweredRefusalGoesOn)
{
    auto program = [](const std::string& more) {
        return "var T: TList; o: TObject; i, n: Integer;\n"
               "begin\n  T := TList.Create;\n"
               "  try for i := 1 to 1000000 do begin o := TObject.Create; T.Add(o) end except Out := ExceptionMessage end;\n"
               "  n := T.Count; Out := Out + ' after ' + ExceptionClassName;\n" +
               more +
               "  for i := 0 to T.Count - 1 do begin o := T[i]; o.Free end;\n"
               "  T.Free; T := TList.Create; T.Add(TObject.Create); o := T[0]; o.Free; T.Free; Out := Out + ', freed'\n"
               "end.";
    };
    for (int leftOver = 0; leftOver < 256; leftOver += 4) {
        TBudget budget((1 << 20) + leftOver);
        EXPECT_EQ(Pascal(program("")), "Out of memory after EOutOfMemory, freed") << leftOver;
    }
    const std::string again =
        "  try for i := 1 to 1000000 do begin o := TObject.Create; T.Add(o) end\n"
        "  except Out := Out + ', ' + ExceptionMessage + ' again';\n"
        "    if T.Count - n < 100000 then Out := Out + ' within the margin' end;\n";
    TBudget budget(1 << 20);
    EXPECT_EQ(Pascal(program(again)), "Out of memory after EOutOfMemory, Out of memory again within the margin, freed");
}

// XML items and their objects were held only against a cap of four
// million items a process: under a budget of 16 MB a script held a
// gigabyte of them.  They count in the budget with the other values:
// adding, finding and loading stop there, a load refused changes nothing,
// and what is freed may be built again.
TEST(ScriptValueBudget, XmlItemsCountInTheBudget)
{
    const std::string file = TempFile("wide.xml");
    {
        qs::TqsXMLDocument doc;
        doc.Root()->SetName("a");
        for (int i = 0; i < 200000; ++i) doc.Root()->Add()->SetName("b");
        doc.SaveToFile(file);
    }
    const auto removeFile = rtl::OnScopeExit([&] { std::remove(file.c_str()); });
    const char* loops[] = {
        "for i := 1 to 200000 do X.Add",
        "for i := 1 to 200000 do X.Add.FindItem('n')",
        "for i := 1 to 200000 do begin Y := TqsXMLItem.Create; X.AddItem(Y) end",
        "for i := 1 to 200000 do begin Y := X.Add; Y.Free; Y := X.Add end",
        "D.LoadFromFile(FileName)",
    };
    TBudget budget(4 << 20);
    for (const char* loop : loops) {
        auto s = Script("PascalScript");
        s->AddVariable("FileName", "String", Variant(file));
        auto r = qstest::CompileAndRun(
            *s, std::string("var X, Y: TqsXMLItem; D: TqsXMLDocument; i, n: Integer;\n"
                            "begin\n  X := TqsXMLItem.Create; D := TqsXMLDocument.Create;\n"
                            "  try ") + loop + " except Out := ExceptionMessage end;\n"
                "  n := X.Count; X.Free; n := n + D.Root.Count; D.Free; if n < 100000 then Out := Out + ' within';\n"
                "  X := TqsXMLItem.Create; for i := 1 to 1000 do X.Add.Add; X.Free; Out := Out + ' again';\n"
                "end.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "") << loop;
        EXPECT_EQ(qstest::Str(*s, "Out"), "Out of memory within again") << loop;
    }
}

// Texts written to published string properties (a component's Name) were
// outside the budget: a script held 6 GB in the names of 1,500 components.
// Each counts while the object holds it, a new text replaces the old one's
// share, and freeing the object gives it back.
TEST(ScriptValueBudget, PublishedPropertyTextsCountInTheBudget)
{
    TBudget budget(16 << 20);
    EXPECT_EQ(Pascal("var L: TList; C: TComponent; s: String; i, k: Integer;\n"
                     "begin\n"
                     "  SetLength(s, 1000000); for i := 1 to 1000000 do s[i] := 'a';\n"
                     "  C := TComponent.Create(nil);\n"
                     "  for k := 1 to 100 do C.Name := s;\n"
                     "  C.Free; L := TList.Create;\n"
                     "  try for k := 1 to 100 do begin C := TComponent.Create(nil); L.Add(C); C.Name := s end\n"
                     "  except Out := ExceptionMessage end;\n"
                     "  if (L.Count > 4) and (L.Count < 17) then Out := Out + ' within';\n"
                     "  for i := 0 to L.Count - 1 do TComponent(L[i]).Free; L.Clear;\n"
                     "  for k := 1 to 8 do begin C := TComponent.Create(nil); L.Add(C); C.Name := s end;\n"
                     "  Out := Out + ' again ' + IntToStr(Length(C.Name));\n"
                     "end."),
              "Out of memory within again 1000000");
}

// The index an item builds of a long attribute text (on the first read of
// one of its attributes) was outside the budget: 60-80 bytes an attribute
// for text counted at a few.  It counts with the item now, asked for
// before it is built: a read with no room for it raises the budget's
// error, which the script catches, and with room the held bytes grow by
// it.
TEST(ScriptValueBudget, AnItemsAttributeIndexCountsInTheBudget)
{
    // 20,000 attributes of about 12 bytes of text each.
    const char* build =
        "var X: TqsXMLItem; i: Integer; t: String;\n"
        "begin X := TqsXMLItem.Create; t := '';\n"
        "  for i := 1 to 20000 do t := t + ' a' + IntToStr(i) + '=\"v\"';\n"
        "  X.Text := t; t := '';\n";
    {
        TBudget budget(1 << 20);
        auto s = Script("PascalScript");
        auto r = qstest::CompileAndRun(
            *s, std::string(build) + "  try Out := X.Prop['a5'] except Out := ExceptionMessage end;\n"
                                     "  X.Text := ' a5=\"w\"'; Out := Out + ' ' + X.Prop['a5']; X.Free end.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "");
        EXPECT_EQ(qstest::Str(*s, "Out"), "Out of memory w");
    }
    qs::TqsXMLItem item;
    std::string text;
    for (int i = 1; i <= 20000; ++i) text += " a" + std::to_string(i) + "=\"v\"";
    item.SetText(text);
    const int64_t before = rtl::VariantHeldBytes();
    EXPECT_EQ(item.Prop("a20000") + item.Prop("A1"), "vv");
    EXPECT_GE(rtl::VariantHeldBytes() - before, 20000 * 64);
    item.SetText("");
    EXPECT_LT(rtl::VariantHeldBytes(), before);
}

// A built-in's arguments stayed in its parameters after the call, and a
// list's joined text was built before the budget was asked: values no
// variable held stayed counted, until even short texts were refused.
TEST(ScriptValueBudget, CallsKeepNoValueOnceOver)
{
    {
        auto s = Script("PascalScript");
        const int64_t before = rtl::VariantHeldBytes();
        auto r = qstest::CompileAndRun(*s, "var s, t: String; n: Integer;\nbegin\n"
                                           "  s := 'x'; while Length(s) < 16777216 do s := s + s;\n"
                                           "  t := Uppercase(s + 'a'); t := Copy(s + 'b', 1, 2); n := Pos('z', s + 'c');\n"
                                           "  t := ''; s := '';\nend.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "");
        EXPECT_LT(rtl::VariantHeldBytes() - before, int64_t{1} << 20);
    }
    TBudget budget(64 << 20);
    EXPECT_EQ(Pascal("var l: TStringList; s, t: String; mark: Integer;\nbegin\n"
                     "  s := '\"'; while Length(s) < 16777216 do s := s + s;\n"
                     "  l := TStringList.Create; l.Add(s); l.Add(s); s := '';\n"
                     "  try t := l.CommaText except Out := ExceptionMessage end;\n"
                     "  l.Free;\n"
                     "  s := 'x'; while Length(s) < 1048576 do s := s + s;\n"
                     "  s := s + s + s + s + s + s + s + s + s + s;\n"
                     "  Out := Out + ' ' + IntToStr(Length(s) div 1048576);\n"
                     "end."),
              "Out of memory 10");
}

// Built-ins that make a new value from their arguments or from an
// object's content did not ask the budget: 40 results of Uppercase of a
// 1 MB text were all kept under a 12 MB budget, the refusal came only at
// the next "+".  Each call of a host member is checked when it returns.
TEST(ScriptValueBudget, EveryBuiltInThatMakesAValueStopsAtTheBudget)
{
    const char* makers[] = {
        "a[k] := Uppercase(big)",
        "a[k] := Lowercase(big)",
        "a[k] := Trim(big)",
        "a[k] := NameCase(big)",
        "a[k] := Copy(big, 2, 2147483647)",
        "a[k] := FormatMaskText(big, 'x')",
        "a[k] := Format('%s', [big])",
        "a[k] := VarToStr(big)",
        "a[k] := ExtractFilePath(path)",
        "a[k] := sl[0]",
        "a[k] := sl.Values['k']",
        "a[k] := sl.Text",
        "a[k] := x.Prop['p']",
        "a[k] := x.Text",
        "ms.Position := 0; ms.Read(t, 2147483647); a[k] := t; t := ''",
    };
    TBudget budget(12 << 20);
    for (const char* maker : makers) {
        EXPECT_EQ(Pascal(std::string("var big, path, t: String; a: Variant; k, n: Integer;\n"
                                     "  sl: TStringList; ms: TMemoryStream; doc: TqsXMLDocument; x: TqsXMLItem;\n"
                                     "begin\n"
                                     "  big := 'abcdefgh'; while Length(big) < 1048576 do big := big + big;\n"
                                     "  path := big + '/x';\n"
                                     "  sl := TStringList.Create; sl.Add(big); sl.Add('k=' + big);\n"
                                     "  ms := TMemoryStream.Create; ms.Write(big, Length(big));\n"
                                     "  doc := TqsXMLDocument.Create; x := doc.Root.Add; x.Text := 'item'; x.Prop['p'] := big;\n"
                                     "  a := VarArrayCreate([0, 39], varVariant); n := 0;\n"
                                     "  try for k := 0 to 39 do begin ") +
                             maker +
                             "; n := n + 1 end; Out := 'all kept'\n"
                             "  except Out := ExceptionMessage end;\n"
                             "  if n < 12 then Out := Out + ' within';\n"
                             "  a := 0; sl.Free; ms.Free; doc.Free;\n"
                             "end."),
                  "Out of memory within")
            << maker;
    }
}

// A single read of a settings value past the budget is refused, but the
// reads that fill a list were not: GetStrings and the section reads copied
// the whole file into a list each time, until the process had no memory.
// They are refused now, and the list keeps its lines; a list of empty
// lines counts too.
TEST(ScriptValueBudget, SettingsListReadsStopAtTheBudget)
{
    rtl::TMemIniFile ini("");
    rtl::TStringList big;
    for (int i = 1; i <= 100000; ++i) {
        ini.WriteString("S", "k" + std::to_string(i), "v");
        ini.WriteString("T" + std::to_string(i), "k", "v");
        ini.WriteString("L", "Items" + std::to_string(i - 1), "x");
    }
    ini.WriteString("L", "Count", "100000");
    const char* reads[] = {
        "ini.GetStrings(l)",
        "ini.ReadSections(l)",
        "ini.ReadSection('S', l)",
        "ini.ReadSectionValues('S', l)",
        "ini.ReadSectionValuesEx('S', l)",
        "ini.ReadTStrings('L', l, False)",
        "for i := 1 to 1000000 do l.Add('')",
    };
    TBudget budget(2 << 20);
    for (const char* read : reads) {
        auto s = Script("PascalScript");
        s->AddVariable("ini", "TMemIniFile", Variant::FromObject(&ini));
        auto r = qstest::CompileAndRun(*s, std::string("var l: TStringList; i: Integer;\n"
                                                       "begin\n l := TStringList.Create; l.Add('keep');\n"
                                                       " try ") +
                                               read + "; Out := 'read' except Out := ExceptionMessage end;\n"
                                                      " if l.Count < 5 then Out := Out + ' ' + l.CommaText;\n"
                                                      " l.Clear; ini.ReadSection('T7', l); Out := Out + ' ' + l.CommaText;\n"
                                                      " l.Free;\nend.");
        ASSERT_TRUE(r.Compiled) << read << ": " << r.ErrorMsg;
        EXPECT_EQ(qstest::Str(*s, "Out"), read[0] == 'f' ? "Out of memory k" : "Out of memory keep k") << read;
    }
}

// A settings object counted its values but not its sections: sections of
// long names, one value each, grew past the budget.
TEST(ScriptValueBudget, SettingsSectionsCountInTheBudget)
{
    TBudget budget(4 << 20);
    EXPECT_EQ(Pascal("var ini: TMemIniFile; pad: String; i: Integer;\n"
                     "begin pad := 'x'; for i := 1 to 10 do pad := pad + pad; ini := TMemIniFile.Create('');\n"
                     "  try for i := 1 to 10000 do ini.WriteString(pad + IntToStr(i), 'k', 'v')\n"
                     "  except Out := ExceptionMessage end;\n"
                     "  ini.Free; if i < 4096 then Out := Out + ' within'\nend."),
              "Out of memory within");
}

// Declared arrays were made while the program compiled, without asking
// the budget: two names of 16 M cells held 2 GB under a budget of 1 GB,
// three routines' locals 3 GB.  Each declared array asks first, globals
// and routines' locals alike, in every language; the first one past the
// budget is a compile error naming it, and what is held never passes the
// budget.
TEST(ScriptValueBudget, DeclaredArraysAreMadeWithinTheBudget)
{
    const std::string high = std::to_string((16 << 20) / sizeof(Variant) - 1);
    const std::string cells = std::to_string((16 << 20) / sizeof(Variant));
    const std::string arr = ": array[0.." + high + "] of Variant";
    struct TCase { const char* Lang; std::string Text; const char* Refused; };
    const TCase cases[] = {
        {"PascalScript", "var a1, a2, a3" + arr + ";\nbegin Out := 'ran' end.", "a3"},
        {"PascalScript", "procedure P1; var x" + arr + "; begin end;\nprocedure P2; var y" + arr +
                             "; begin end;\nprocedure P3; var z" + arr + "; begin end;\nbegin Out := 'ran' end.", "z"},
        {"C++Script", "Variant c1[" + cells + "], c2[" + cells + "];\nVariant c3[" + cells + "];\n{ Out = \"ran\"; }", "c3"},
        {"PascalScript", "var a1, a2" + arr + ";\nprocedure P; var x: array[0..9] of Variant; begin end;\nbegin Out := 'ran' end.", ""},
    };
    for (const TCase& c : cases) {
        TBudget budget(40 << 20);
        auto s = Script(c.Lang);
        auto r = qstest::CompileAndRun(*s, c.Text);
        EXPECT_LE(rtl::VariantHeldBytes(), qs::qsValueBudget()) << c.Text;
        if (!*c.Refused) {
            EXPECT_TRUE(r.Compiled) << r.ErrorMsg;
            EXPECT_EQ(qstest::Str(*s, "Out"), "ran");
            continue;
        }
        EXPECT_FALSE(r.Compiled) << c.Text;
        EXPECT_EQ(r.ErrorMsg, std::string("Out of memory: the array '") + c.Refused +
                                  "' needs 16 MB, more than the script's values may still take");
        EXPECT_EQ(r.ErrorPos.substr(0, 2), c.Lang[0] == 'C' ? "2:" : c.Text.find("P3") != std::string::npos ? "3:" : "1:")
            << r.ErrorPos;
    }
}

// An array written out in the source ([1, 2, ...]) was made on each
// evaluation without asking the budget: kept in the cells of another
// array, copies of a long one grew past it.
TEST(ScriptValueBudget, ArraysWrittenInTheSourceStopAtTheBudget)
{
    std::string items = "0";
    for (int i = 1; i < 4000; ++i) items += ",0";
    TBudget budget(8 << 20);
    EXPECT_EQ(Pascal("var a: Variant; i, n: Integer;\n"
                     "begin a := VarArrayCreate([0, 99], 12); n := 0;\n"
                     "  try for i := 0 to 99 do begin a[i] := [" + items + "]; n := n + 1 end\n"
                     "  except Out := ExceptionMessage end;\n"
                     "  if (n > 8) and (n < 100) then Out := Out + ' within' else Out := Out + ' ' + IntToStr(n);\n"
                     "end."),
              "Out of memory within");
}

// Numbers at their limits: a text beyond a float's range was read as
// infinity, an array bounded at the smallest integer was refused (its
// bound less one overflowed), and a float in a settings file kept 15
// digits, so 0.1 + 0.2 read back as 0.3 and the largest float as infinity.
TEST(ScriptNumbers, LimitsAreKeptOrRefused)
{
    EXPECT_EQ(Pascal("begin try Out := FloatToStr(StrToFloat('1e309')) except Out := ExceptionClassName end;\n"
                     "  Out := Out + ' ' + BoolToStr(ValidFloat('-1e309')) + ' ' + BoolToStr(ValidFloat('1e308')) end."),
              "EConvertError 0 -1");
    EXPECT_EQ(Pascal("var a: Variant; begin a := VarArrayCreate([-2147483648, -2147483648], 12); a[-2147483648] := 7;\n"
                     "  Out := IntToStr(Length(a)) + ' ' + IntToStr(a[-2147483648]) end."),
              "1 7");
    EXPECT_EQ(Pascal("var ini: TMemIniFile; x, y: Double;\n"
                     "begin ini := TMemIniFile.Create(''); x := 0.1 + 0.2; y := 1.7976931348623157e308;\n"
                     "  ini.WriteFloat('f', 'x', x); ini.WriteFloat('f', 'y', y); ini.WriteFloat('f', 'z', 2.5);\n"
                     "  if ini.ReadFloat('f', 'x', 0) = x then Out := 'x';\n"
                     "  if ini.ReadFloat('f', 'y', 0) = y then Out := Out + ' y';\n"
                     "  Out := Out + ' ' + ini.ReadString('f', 'z', '') end."),
              "x y 2.5");
}

// A script just under the size limit compiled for half a minute and took
// about 2 GB, outside the value budget, and the host could not stop it.
// The program a compile builds counts against the budget before it is
// built, and the host's Terminate ends a compile.
TEST(ScriptCompile, BoundedByTheBudgetAndStoppedByTheHost)
{
    std::string dense = "var x: Integer; begin ";
    for (int i = 0; i < 20000; ++i) dense += "x:=1;";
    dense += " end.";
    {
        TBudget budget(int64_t{8} << 20);
        auto s = Script("PascalScript");
        s->SetText(dense);
        EXPECT_FALSE(s->Compile());
        EXPECT_EQ(s->ErrorMsg(), "Out of memory: the script is too large to compile within the value budget");
    }
    auto s = Script("PascalScript");
    s->SetText(dense);
    EXPECT_TRUE(s->Compile()) << s->ErrorMsg();

    // The stop comes while the compile reads a unit; what follows is not
    // compiled.  The next compile is not stopped.
    auto stopped = Script("PascalScript");
    stopped->OnGetUnit = [](qs::TqsScript* prog, const std::string&, std::string& text) {
        prog->Terminate();
        text = "procedure P; begin end; begin end.";
    };
    stopped->SetText("uses 'u.pas';\n" + dense);
    EXPECT_FALSE(stopped->Compile());
    EXPECT_EQ(stopped->ErrorMsg(), "Compile stopped");
    stopped->OnGetUnit = [](qs::TqsScript*, const std::string&, std::string& text) { text = "begin end."; };
    stopped->Clear();
    EXPECT_TRUE(stopped->Compile()) << stopped->ErrorMsg();
}
