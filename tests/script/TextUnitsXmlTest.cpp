// Script texts counted in UTF-16 units: halves of a character beyond U+FFFF
// survive being cut apart and join again; reading, changing and searching
// a long text stays linear.  The script XML tree: what its writer writes its
// reader reads back (or the write is refused first), a load stops at the
// script's bounds and a failed one leaves the tree as it was, and freeing an
// item object frees its item.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "HangGuard.h"
#include "ScriptTestUtil.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Variant.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iexpression.h"
#include "script/qs_xml.h"

namespace text_units_xml_test {

using namespace qstest;
using qs::Variant;

namespace {

// Runs a PascalScript body with Out declared; answers Out, or the error
// the host saw.
std::string RunText(const std::string& text)
{
    qs::qsRegisterFileModules();
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", Variant(std::string()));
    auto r = CompileAndRun(*s, text);
    if (!r.Compiled) return "compile error: " + r.ErrorMsg + " at " + r.ErrorPos;
    if (!r.RuntimeError.empty()) return "host error: " + r.RuntimeError;
    return Str(*s, "Out");
}

// The seconds a script takes (a hang guard only: linear work on these
// sizes takes well under a second).
double Seconds(const std::string& text, std::string& out)
{
    const auto start = std::chrono::steady_clock::now();
    out = RunText(text);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(ScriptTextUnits, HalvesOfACharacterSurviveBeingCutApartAndJoinAgain)
{
    EXPECT_EQ(RunText("var s, t: String; i: Integer;\n"
                  "begin\n"
                  "  s := 'a' + Chr(128512) + 'b';\n"
                  "  t := '';\n"
                  "  for i := 1 to Length(s) do t := t + s[i];\n"
                  "  Out := IntToStr(Length(s)) + ' ' + BoolToStr(t = s) + ' ' + IntToStr(Ord(s[2])) + ' ' + IntToStr(Ord(s[3]));\n"
                  "  t := Copy(s, 1, 2) + Copy(s, 3, 2);\n"
                  "  Out := Out + ' ' + BoolToStr(t = s) + ' ' + IntToStr(Ord(Copy(s, 3, 1)));\n"
                  "  t := s; Delete(t, 2, 1);\n"
                  "  Out := Out + ' ' + IntToStr(Length(t)) + ' ' + IntToStr(Ord(t[2]));\n"
                  "  Insert(Chr(55357), t, 2);\n"
                  "  Out := Out + ' ' + BoolToStr(t = s) + ' ' + BoolToStr(Chr(55357) + Chr(56832) = Chr(128512));\n"
                  "  t := 'xyz'; t[2] := s[2]; t[3] := s[3];\n"
                  "  Out := Out + ' ' + BoolToStr(t = 'x' + Chr(128512)) + ' ' + IntToStr(Pos(Chr(56832), s));\n"
                  "end."),
              "4 -1 55357 56832 -1 56832 3 56832 -1 -1 -1 3");
}

// Positions, copies and changes count units, also in texts with letters of
// more than one UTF-8 byte, and through a Variant as through a String.
TEST(ScriptTextUnits, PositionsCountUnitsInEveryText)
{
    EXPECT_EQ(RunText("var s: String; v: Variant;\n"
                  "begin\n"
                  "  s := 'ñandú, ñandú';\n"
                  "  Out := IntToStr(Pos('dú', s)) + ' ' + IntToStr(Pos('ú,', s)) + ' ' + IntToStr(Pos('x', s)) + ' ' + IntToStr(Pos('', s));\n"
                  "  Out := Out + ' ' + Copy(s, 4, 4) + ' ' + IntToStr(Length(s));\n"
                  "  s[5] := 'é'; s[1] := 'N';\n"
                  "  v := s; v[2] := 'A';\n"
                  "  Out := Out + ' ' + s + ' ' + v + ' ' + v[5];\n"
                  "  try s[13] := 'x' except Out := Out + ' caught' end;\n"
                  "end."),
              "4 5 0 0 dú,  12 Nandé, ñandú NAndé, ñandú é caught");
}

// Sizes the conversion of the whole text per call could not finish within
// the guard: a character loop over 98,304 characters (reads, writes and
// Length in the loop's condition) and Pos of half a text of 524,288
// characters.  Linear work takes a fraction of a second.
TEST(ScriptTextUnits, LongTextsAreReadChangedAndSearchedInLinearTime)
{
    std::string out;
    double seconds = Seconds("var s: String; i, c: Integer;\n"
                             "begin\n"
                             "  s := 'ab,';\n"
                             "  for i := 1 to 15 do s := s + s;\n"
                             "  i := 1; c := 0;\n"
                             "  while i <= Length(s) do begin if s[i] = ',' then begin c := c + 1; s[i] := ';' end; i := i + 1 end;\n"
                             "  Out := IntToStr(c) + ' ' + IntToStr(Pos(',', s)) + ' ' + Copy(s, 1, 6);\n"
                             "end.",
                             out);
    EXPECT_EQ(out, "32768 0 ab;ab;");
    EXPECT_LT(seconds, tectest::HangGuardSeconds(30));
    seconds = Seconds("var a, b: String; i: Integer;\n"
                      "begin\n"
                      "  a := 'a';\n"
                      "  for i := 1 to 19 do a := a + a;\n"
                      "  b := Copy(a, 1, Length(a) div 2) + 'b';\n"
                      "  Out := IntToStr(Pos(b, a)) + ' ' + IntToStr(Pos(b, a + b));\n"
                      "end.",
                      out);
    EXPECT_EQ(out, "0 524289");
    EXPECT_LT(seconds, tectest::HangGuardSeconds(30));
}

// Each append gave a new text whose UTF-16 units were built again from the
// whole text once its length or a character was read: building 20,000
// characters asked the budget for hundreds of megabytes of units (and took
// a minute at 100,000).  The units of the left operand are carried on.
TEST(ScriptTextUnits, AppendsCarryTheUnitsOfTheirLeftOperand)
{
    static uint64_t asked;
    rtl::SetVariantGrowthCheck([](uint64_t bytes) {
        asked += bytes;
        qs::qsCheckValueBudget(bytes);
    });
    const auto restore = rtl::OnScopeExit([] { rtl::SetVariantGrowthCheck(&qs::qsCheckValueBudget); });
    const struct {
        const char* Loop;
        const char* Out;
    } cases[] = {
        {"while Length(s) < 20000 do s := s + '\xC3\xA9'", "20000 233 233"},
        {"for i := 1 to 20000 do begin s := s + '\xC3\xA9'; if s[i] = 'x' then n := 0 end", "20000 233 233"},
        {"for i := 1 to 20000 do begin if i = 10000 then s := s + '\xC3\xA9' else s := s + 'x'; n := Length(s) end",
         "20000 120 120"},
        {"for i := 1 to 10000 do begin s := s + Chr(55357); n := Length(s); s := s + Chr(56832) end",
         "20000 55357 56832"},
    };
    for (const auto& c : cases) {
        asked = 0;
        EXPECT_EQ(RunText(std::string("var s: String; i, n: Integer;\nbegin\n s := '';\n ") + c.Loop +
                          ";\n Out := IntToStr(Length(s)) + ' ' + IntToStr(Ord(s[19999])) + ' ' + IntToStr(Ord(s[20000]));\nend."),
                  c.Out)
            << c.Loop;
        EXPECT_LT(asked, uint64_t{20000} * 64) << c.Loop;
    }
}

// Every "&#" of an attribute value looked for its ';' up to the end of the
// text: 3 MB of "&#1" took 40 s.  A reference still needs its ';' after at
// most seven digits.
TEST(ScriptXmlTexts, AttributeReferencesAreUnescapedInLinearTime)
{
    std::string value;
    for (int i = 0; i < 1 << 20; ++i) value += "&#1";
    const auto start = std::chrono::steady_clock::now();
    const std::string read = qs::UnescapeAttribute(value);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(read.size(), value.size());
    EXPECT_LT(seconds, tectest::HangGuardSeconds(30));
    EXPECT_EQ(qs::UnescapeAttribute("&#65;&#66 &#1234567;&#12345678;&#;"), "A&#66 \xEF\xBF\xBD&#12345678;&#;");
}

// A tree the reader would read back otherwise is refused before anything
// is written, naming the item; what it reads back is written.
TEST(ScriptXmlTexts, WhatTheWriterWritesTheReaderReadsBack)
{
    struct Case {
        const char* name;
        const char* text;
        bool withChild;
        const char* outcome;   // "" when written and read back
    };
    const Case cases[] = {
        {"", "", false, "The XML item number 1 of \"r\" cannot be written: its name is empty"},
        {"a b", "", false, "The XML item \"a b\" cannot be written: a name cannot hold a blank, \"<\" or \">\""},
        {"!--c", "", false, "The XML item \"!--c\" cannot be written: a name cannot begin with \"/\" or \"!--\""},
        {"/c", "", false, "The XML item \"/c\" cannot be written: a name cannot begin with \"/\" or \"!--\""},
        {"x/", "", true, "The XML item \"x/\" cannot be written: the name of an item with attributes or children cannot end in \"/\""},
        {"x/", "a=\"1\"", false, "The XML item \"x/\" cannot be written: the name of an item with attributes or children cannot end in \"/\""},
        {"ok", "a>b", false, "The XML item \"ok\" cannot be written: an attribute text cannot hold \"<\" or \">\""},
        {"ok", "a<b", false, "The XML item \"ok\" cannot be written: an attribute text cannot hold \"<\" or \">\""},
        {"ok", "v=\"1\" /", true, "The XML item \"ok\" cannot be written: the attribute text of an item with children cannot end in \"/\""},
        {"x/", "", false, ""},
        {"ok", "v=\"1\" /", false, ""},
        {"ñ.ü-1", "v=\"&#62;\"", true, ""},
        // A text beginning with a blank lost it: the blank was taken for
        // the one between name and text.
        {"ok", " lead", false, ""},
        {"ok", "  lead", true, ""},
        {"ok", "trail ", false, ""},
        {"ok", "trail ", true, "The XML item \"ok\" cannot be written: the attribute text of an item with children cannot end in a blank"},
    };
    for (const Case& c : cases) {
        qs::TqsXMLDocument d;
        d.Root()->SetName("r");
        qs::TqsXMLItem* it = d.Root()->Add();
        it->SetName(c.name);
        it->SetText(c.text);
        if (c.withChild) it->Add()->SetName("child");
        d.Root()->Add()->SetName("after");
        rtl::TStringStream out;
        std::string error;
        try {
            d.SaveToStream(out);
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.outcome) << c.name << " " << c.text;
        if (!error.empty()) {
            EXPECT_EQ(out.DataString(), "") << c.name;
            continue;
        }
        qs::TqsXMLDocument e;
        e.LoadFromString(out.DataString());
        ASSERT_EQ(e.Root()->Count(), 2) << c.name;
        EXPECT_EQ(e.Root()->Items(0)->Name(), c.name);
        EXPECT_EQ(e.Root()->Items(0)->Text(), c.text);
        EXPECT_EQ(e.Root()->Items(0)->Count(), c.withChild ? 1 : 0);
        EXPECT_EQ(e.Root()->Items(1)->Name(), "after");
    }
    // A new document's root has no name: written alone, it is read back.
    qs::TqsXMLDocument fresh;
    EXPECT_EQ(fresh.SaveToString(), "<?xml version=\"1.0\"?></>");
    // From a script, the refusal is the script's error and no file is made.
    const std::string file = testing::TempDir() + "/xml_refused.xml";
    std::remove(file.c_str());
    EXPECT_EQ(RunText("var d: TqsXMLDocument;\n"
                  "begin\n"
                  "  d := TqsXMLDocument.Create; d.Root.Name := 'report'; d.Root.Add; d.Root.Add.Name := 'second';\n"
                  "  try d.SaveToFile('" + file + "') except Out := ExceptionMessage end;\n"
                  "  d.Free;\n"
                  "end."),
              "The XML item number 1 of \"report\" cannot be written: its name is empty");
    EXPECT_FALSE(std::ifstream(file).good());
}

// Freeing an item object frees the item: it leaves its parent with its
// subtree, whose objects go too; a document's root stays with the document.
TEST(ScriptXmlTexts, FreeingAnItemObjectFreesItsItem)
{
    EXPECT_EQ(RunText("var d: TqsXMLDocument; r, it, below: TqsXMLItem;\n"
                  "begin\n"
                  "  r := TqsXMLItem.Create; it := r.Add; it.Name := 'child'; below := it.Add; r.Add.Name := 'next';\n"
                  "  it.Free;\n"
                  "  Out := IntToStr(r.Count) + ' ' + r.Items[0].Name;\n"
                  "  try Out := Out + ' ' + below.Name except Out := Out + ' freed' end;\n"
                  "  r.Free;\n"
                  "  d := TqsXMLDocument.Create; d.Root.Add.Name := 'kept';\n"
                  "  it := d.Root; it.Free;\n"
                  "  Out := Out + ' ' + IntToStr(d.Root.Count) + ' ' + d.Root.Items[0].Name;\n"
                  "  d.Free;\n"
                  "end."),
              "1 next freed 1 kept");
}

// A load that fails keeps the tree and the item objects a script holds.
TEST(ScriptXmlTexts, AFailedLoadLeavesTheTreeAndItsObjects)
{
    EXPECT_EQ(RunText("var d: TqsXMLDocument; it: TqsXMLItem; m: TMemoryStream;\n"
                  "begin\n"
                  "  d := TqsXMLDocument.Create; d.Root.Name := 'r'; it := d.Root.Add; it.Name := 'keep';\n"
                  "  m := TMemoryStream.Create; m.Write('not xml at all', 14); m.Position := 0;\n"
                  "  try d.LoadFromStream(m) except Out := ExceptionMessage end;\n"
                  "  it.Prop['a'] := '1';\n"
                  "  Out := Out + ' ' + it.Name + ' ' + IntToStr(d.Root.Count) + ' ' + d.Root.Items[0].Prop['a'];\n"
                  "  d.Free; m.Free;\n"
                  "end."),
              "Invalid file format keep 1 1");
}

// A load stops at the items a script may have (4M; a file of 4.2M empty
// items loaded whole before) and at the bytes it may load (64 MB: a larger
// file is not read), with an error the script catches; the tree stays.
TEST(ScriptXmlTexts, ALoadStopsAtTheScriptBounds)
{
    const std::string many = testing::TempDir() + "/xml_many_items.xml";
    {
        std::ofstream f(many, std::ios::binary);
        f << "<?xml version=\"1.0\"?><r>";
        for (int i = 0; i < 4200000; ++i) f << "<a/>";
        f << "</r>";
    }
    const std::string big = testing::TempDir() + "/xml_big.xml";
    {
        std::ofstream f(big, std::ios::binary);
        f << "<?xml version=\"1.0\"?><r/>";
    }
    ASSERT_EQ(::truncate(big.c_str(), (int64_t{64} << 20) + 1), 0);
    EXPECT_EQ(RunText("var d: TqsXMLDocument; it: TqsXMLItem;\n"
                  "begin\n"
                  "  d := TqsXMLDocument.Create; it := d.Root.Add; it.Name := 'keep';\n"
                  "  try d.LoadFromFile('" + many + "'); Out := 'loaded' except Out := ExceptionMessage end;\n"
                  "  try d.LoadFromFile('" + big + "'); Out := Out + ' loaded' except Out := Out + ' ' + ExceptionMessage end;\n"
                  "  Out := Out + ' ' + it.Name + ' ' + IntToStr(d.Root.Count);\n"
                  "  it := TqsXMLItem.Create; it.Free; d.Free;\n"
                  "end."),
              "Out of memory Out of memory keep 1");
    std::remove(many.c_str());
    std::remove(big.c_str());
}

} // namespace text_units_xml_test
