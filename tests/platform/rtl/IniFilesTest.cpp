#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "TestPaths.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"
#include "HangGuard.h"

using namespace rtl;

namespace {

void Spit(const std::filesystem::path& p, const std::string& s)
{
    std::ofstream out(p, std::ios::binary);
    out << s;
}

} // namespace

TEST(IniFiles, ReadsTypedValuesWithDefaults)
{
    auto dir = tectest::ScratchDir("ini-read");
    auto file = dir / "settings.ini";
    Spit(file, "\xEF\xBB\xBF; leading comment\r\n"
               "[Print]\r\n"
               "  Copies = 3 \r\n"
               "Hex=$1F\r\n"
               "Hex2=0x10\r\n"
               "Bad=12a\r\n"
               "Flag=0\r\n"
               "Flag2=-1\r\n"
               "Scale=1.25\r\n"
               "Comma=1,25\r\n"
               "When=2024-03-05 06:00\r\n"
               "Copies=99\r\n"
               "[Empty]\r\n");
    TMemIniFile ini(file.string());
    struct IntCase {
        const char* ident;
        int32_t def, expected;
    };
    for (const IntCase& c : std::initializer_list<IntCase>{
             {"copies", 0, 3}, {"Hex", 0, 31}, {"Hex2", 0, 16}, {"Bad", 7, 7}, {"Missing", 5, 5}}) {
        EXPECT_EQ(ini.ReadInteger("PRINT", c.ident, c.def), c.expected) << c.ident;
    }
    EXPECT_FALSE(ini.ReadBool("Print", "Flag", true));
    EXPECT_TRUE(ini.ReadBool("Print", "Flag2", false));
    EXPECT_TRUE(ini.ReadBool("Print", "Bad", true));  // not a number: the default
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Print", "Scale", 0), 1.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Print", "Comma", -1), -1);

    // What WriteFloat writes, ReadFloat reads: a number that has no text it
    // reads is refused, and a negative zero keeps its sign.
    TMemIniFile floats("");
    for (const double bad : {INFINITY, -INFINITY, NAN})
        EXPECT_THROW(floats.WriteFloat("F", "v", bad), EIniFileException) << bad;
    EXPECT_FALSE(floats.ValueExists("F", "v"));
    for (const double v : {-0.0, 0.0, 0.1, -1e308, 5e-324}) {
        floats.WriteFloat("F", "v", v);
        const double back = floats.ReadFloat("F", "v", 42);
        EXPECT_EQ(back, v) << v;
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
    }
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("Print", "When", 0), EncodeDate(2024, 3, 5) + 0.25);
    EXPECT_DOUBLE_EQ(ini.ReadDate("Print", "Bad", 42), 42);
    EXPECT_EQ(ini.ReadString("Print", "Missing", "def"), "def");
    EXPECT_TRUE(ini.SectionExists("empty"));
    EXPECT_FALSE(ini.SectionExists("Nope"));
    EXPECT_TRUE(ini.ValueExists("print", "SCALE"));

    TStringList sections, names;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.CommaText(), "Print,Empty");
    ini.ReadSection("Print", names);
    EXPECT_EQ(names[0], "Copies");
    EXPECT_EQ(names.Count(), 10);  // a repeated name is kept
}

// WriteDateTime stopped at the second: 45000.123456789 read back as
// 45000.1234490741.  Dates and times now come back to the millisecond (a
// value on a whole millisecond exactly), in a fresh object and under a
// day-first format with a two-digit year; texts of the usual forms still read.
TEST(IniFiles, DatesAndTimesRoundTripToTheMillisecond)
{
    const auto file = tectest::ScratchDir("ini-dates") / "dates.ini";
    const TDateTime ms = 1.0 / 86400000;
    const TDateTime values[] = {
        45000.123456789,
        EncodeDate(2024, 3, 5) + EncodeTime(6, 7, 8, 9),
        EncodeDate(1, 1, 1) + EncodeTime(0, 0, 0, 1),
        EncodeDate(1850, 7, 1) + EncodeTime(13, 0, 0, 500),   // before day 0: a negative value
        EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999),
        EncodeDate(1924, 2, 29),
    };
    TFormatSettings& fs = FormatSettings();
    const TFormatSettings saved = fs;
    for (const char* shortDate : {"yyyy-mm-dd", "d/m/yy"}) {
        fs.ShortDateFormat = shortDate;
        {
            TMemIniFile ini(file.string());
            for (std::size_t i = 0; i < std::size(values); ++i) {
                ini.WriteDateTime("D", "v" + std::to_string(i), values[i]);
                ini.WriteTime("T", "v" + std::to_string(i), values[i]);
            }
            ini.UpdateFile();
        }
        TMemIniFile back(file.string());
        for (std::size_t i = 0; i < std::size(values); ++i) {
            const std::string id = "v" + std::to_string(i);
            const TDateTime v = back.ReadDateTime("D", id, -1);
            const double time = std::fabs(values[i] - std::trunc(values[i]));
            EXPECT_NEAR(v, values[i], ms / 2 + 1e-12) << shortDate << " " << back.ReadString("D", id, "");
            EXPECT_NEAR(back.ReadTime("T", id, -1), time, ms / 2 + 1e-12) << shortDate << " " << back.ReadString("T", id, "");
            if (i > 0) {
                EXPECT_EQ(v, values[i]) << shortDate << " " << back.ReadString("D", id, "");
            }
        }
    }
    fs = saved;
    Spit(file, "[Old]\r\nA=2024-03-05 06:00:07\r\nB=2024-03-05\r\nC=06:00 PM\r\n");
    TMemIniFile old(file.string());
    EXPECT_EQ(old.ReadDateTime("Old", "A", 0), EncodeDate(2024, 3, 5) + EncodeTime(6, 0, 7, 0));
    EXPECT_EQ(old.ReadDateTime("Old", "B", 0), EncodeDate(2024, 3, 5));
    EXPECT_EQ(old.ReadTime("Old", "C", 0), EncodeTime(18, 0, 0, 0));
}

TEST(IniFiles, WritesKeepCommentsAndRoundTrip)
{
    auto dir = tectest::ScratchDir("ini-write");
    auto file = dir / "a.ini";
    Spit(file, "; keep me\n[Grid]\n; and me\nWidth=10\n");
    {
        TMemIniFile ini(file.string());
        ini.WriteInteger("grid", "width", 20);  // the existing spelling stays
        ini.WriteBool("Grid", "Show", true);
        ini.WriteFloat("Grid", "Ratio", 0.1);
        ini.WriteDate("Dates", "Start", EncodeDate(2024, 3, 5));
        ini.WriteString("Texts", "Name", "  padded  ");
        EXPECT_THROW(ini.WriteString("Texts", "a=b", "x"), EIniFileException);
        EXPECT_THROW(ini.WriteString("Texts", "Two", "line\nbreak"), EIniFileException);
        // Nothing reaches the file before UpdateFile.
        EXPECT_EQ(tectest::ReadText(file), "; keep me\n[Grid]\n; and me\nWidth=10\n");
        ini.UpdateFile();
    }
    // The file's lines stay as they were; a new section stands apart.
    EXPECT_EQ(tectest::ReadText(file),
              "; keep me\n[Grid]\n; and me\nWidth=20\nShow=1\nRatio=0.1\n\n[Dates]\nStart=2024-03-05\n\n"
              "[Texts]\nName=padded\n\n");
    TMemIniFile back(file.string());
    EXPECT_EQ(back.ReadInteger("Grid", "Width", 0), 20);
    EXPECT_TRUE(back.ReadBool("Grid", "Show", false));
    EXPECT_DOUBLE_EQ(back.ReadFloat("Grid", "Ratio", 0), 0.1);
    EXPECT_DOUBLE_EQ(back.ReadDate("Dates", "Start", 0), EncodeDate(2024, 3, 5));
    back.DeleteKey("Grid", "Show");
    back.EraseSection("Dates");
    EXPECT_FALSE(back.ValueExists("Grid", "Show"));
    EXPECT_FALSE(back.SectionExists("Dates"));
}

namespace {

// Text with "|" for each line end, in the line end and the encoding given.
std::string FileOf(std::string text, const std::string& end, const std::string& form)
{
    std::string t;
    for (char c : text) t += c == '|' ? end : std::string(1, c);
    if (form == "utf16le") return EncodeTextFileBytes(t, TTextFileEncoding::tfeUTF16LE);
    if (form == "utf16be") {
        std::string b = EncodeTextFileBytes(t, TTextFileEncoding::tfeUTF16LE);
        for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
        return b;
    }
    if (form == "utf8mark") return "\xEF\xBB\xBF" + t;
    if (form == "1252") return UTF8ToCodePage(t, 1252);
    return t;
}

} // namespace

// A rewrite keeps what it did not change: the file's encoding and mark, its
// line ends, its blank and indented lines, a line without "=", the other
// sections; the changed and the new lines take the file's form, and what
// the file holds reads back.
TEST(IniFiles, RewriteKeepsTheFilesFormAndUntouchedLines)
{
    auto dir = tectest::ScratchDir("ini-form");
    const std::string before = "; lead||[Other]|  Name = Äx value |just a line||[P]|Size=1|  Keep = same  ||";
    const std::string after =
        "; lead||[Other]|  Name = Äx value |just a line||[P]|Size=2|  Keep = same  |New=ü||[Q]|k=é||";
    const struct {
        const char* form;
        const char* end;
    } cases[] = {{"utf16le", "\r\n"}, {"utf16be", "\n"}, {"utf8mark", "\r\n"}, {"plain", "\r"}, {"1252", "\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + (c.end[0] == '\r' ? " CR" : " LF"));
        const auto file = dir / (std::string(c.form) + ".ini");
        Spit(file, FileOf(before, c.end, c.form));
        {
            TMemIniFile ini(file.string());
            EXPECT_EQ(ini.ReadString("Other", "Name", ""), "Äx value");
            ini.WriteString("P", "Size", "2");
            ini.WriteString("P", "Keep", "same");  // unchanged: the line stays as it was
            ini.WriteString("P", "New", "ü");
            ini.WriteString("Q", "k", "é");
            ini.UpdateFile();
        }
        EXPECT_EQ(tectest::ReadText(file), FileOf(after, c.end, c.form));
        TMemIniFile back(file.string());
        EXPECT_EQ(back.ReadString("P", "New", ""), "ü");
        EXPECT_EQ(back.ReadString("Other", "just a line", "none"), "");
    }
    // A file without a last line end keeps it so; what follows gets the file's.
    const auto open = dir / "open.ini";
    Spit(open, "[A]\r\nx = 1");
    {
        TMemIniFile ini(open.string());
        ini.WriteString("A", "y", "2");
        ini.UpdateFile();
    }
    EXPECT_EQ(tectest::ReadText(open), "[A]\r\nx = 1\r\ny=2\r\n");
    // A Windows-1252 file cannot take a character beyond it: refused, the file as it was.
    const auto narrow = dir / "narrow.ini";
    Spit(narrow, "[A]\nv=\xE4\n");
    TMemIniFile ini(narrow.string());
    EXPECT_EQ(ini.ReadString("A", "v", ""), "ä");
    // "€" and a CJK character: refused by the write itself, nothing held.
    EXPECT_THROW(ini.WriteString("A", "w", "\xE2\x82\xAC\xE4\xB8\x80"), EIniFileException);
    EXPECT_FALSE(ini.ValueExists("A", "w"));
    ini.UpdateFile();
    EXPECT_EQ(tectest::ReadText(narrow), "[A]\nv=\xE4\n");

    // A Windows-1252 rewrite whose bytes are all UTF-8 (its last other byte
    // deleted or overwritten) would read back as UTF-8, one key's change
    // changing another's value: it is written as that UTF-8, and stays so.
    const std::string atilde = "\xC3\x83\xC2\xA9";  // "Ã©"
    for (const bool deleting : {true, false}) {
        SCOPED_TRACE(deleting ? "delete" : "overwrite");
        const auto w = dir / "w1252.ini";
        Spit(w, "[A]\r\nx=\xE9t\xE9\r\ny=keep\r\n");
        TIniFile ini(w.string());
        ini.WriteString("A", "y", atilde);
        if (deleting) ini.DeleteKey("A", "x");
        else ini.WriteString("A", "x", "e");
        EXPECT_EQ(TMemIniFile(w.string()).ReadString("A", "y", ""), atilde);
        EXPECT_EQ(TMemIniFile(w.string()).ReadString("A", "x", "none"), deleting ? "none" : "e");
        ini.WriteString("A", "z", "\xC3\xA4");
        TMemIniFile back(w.string());
        EXPECT_EQ(back.ReadString("A", "y", ""), atilde);
        EXPECT_EQ(back.ReadString("A", "z", ""), "\xC3\xA4");
    }
}

// Every name and value a write takes is read back from the file as it was
// written, or the write is refused with nothing written: a value name
// beginning with '#' read back as a comment, and one holding a line break
// as another name (or a section of its own).
TEST(IniFiles, NamesTheFileCannotHoldAreRefused)
{
    auto dir = tectest::ScratchDir("ini-names");
    auto file = dir / "names.ini";
    const struct {
        std::string Section, Name, Value;
        bool Refused;
    } cases[] = {
        {"s", "#tag", "v", true},
        {"s", " #tag", "v", true},
        {"s", ";c", "v", true},
        {"s", "[x", "v", true},
        {"s", "a=b", "v", true},
        {"s", "", "v", true},
        {"s", "  ", "v", true},
        {"s", "a\nb", "v", true},
        {"s", "a\rb", "v", true},
        {"s", "x\n[Evil]\ny", "v", true},
        {"a]b", "k", "v", true},
        {"a\nb", "k", "v", true},
        {"x\r", "k", "v", true},
        {"s", "k", "a\nb", true},
        {"s", "k", "a\rb", true},
        {"s", "]x", "v", false},
        {"s", "a#b;c]", "v", false},
        {"s", "\"q\"", "v", false},
        {"s", " padded ", " v ", false},
        {"s", "\xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x98\x80", false},
        {"[x", "k", "v", false},
        {";s", "k", "v", false},
        {"#s", "k", "v", false},
        {"a=b", "k", "v", false},
        {"", "k", "v", false},
        {"s", "k", "=#;[v]", false},
    };
    for (const auto& c : cases) {
        const std::string label = "[" + c.Section + "] " + c.Name + "=" + c.Value;
        Spit(file, "[keep]\nk=v\n");
        TIniFile ini(file.string());
        if (c.Refused) {
            EXPECT_THROW(ini.WriteString(c.Section, c.Name, c.Value), EIniFileException) << label;
            EXPECT_EQ(tectest::ReadText(file), "[keep]\nk=v\n") << label;
            continue;
        }
        ini.WriteString(c.Section, c.Name, c.Value);
        TMemIniFile back(file.string());
        EXPECT_EQ(back.ReadString(c.Section, c.Name, "<none>"), Trim(c.Value)) << label;
        TStringList sections, names;
        back.ReadSections(sections);
        back.ReadSection(c.Section, names);
        EXPECT_EQ(sections.CommaText(), (TStringList{"keep", Trim(c.Section)}.CommaText())) << label;
        EXPECT_EQ(names.CommaText(), (TStringList{Trim(c.Name)}.CommaText())) << label;
    }
}

TEST(IniFiles, IniFileWritesThroughAndReportsFailures)
{
    auto dir = tectest::ScratchDir("ini-through");
    auto file = dir / "b.ini";
    TIniFile ini(file.string());
    ini.WriteString("S", "K", "V");
    EXPECT_EQ(tectest::ReadText(file), "[S]\nK=V\n\n");
    TMemIniFile other(file.string());
    EXPECT_EQ(other.ReadString("s", "k", ""), "V");
    ini.EraseSection("S");
    EXPECT_EQ(tectest::ReadText(file), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "b.ini.tmp"));

    // A case-sensitive file tells names apart.
    TMemIniFile cs((dir / "c.ini").string());
    cs.SetCaseSensitive(true);
    cs.WriteString("S", "Key", "1");
    cs.WriteString("S", "KEY", "2");
    EXPECT_EQ(cs.ReadString("S", "Key", ""), "1");
    EXPECT_EQ(cs.ReadString("S", "key", "none"), "none");

    TIniFile bad((dir / "missing-folder" / "x.ini").string());
    EXPECT_THROW(bad.WriteString("S", "K", "V"), EFCreateError);
}

TEST(IniFiles, ManyValuesOfASectionInOnePass)
{
    auto dir = tectest::ScratchDir("ini-many");
    auto file = dir / "m.ini";
    Spit(file, "[S]\n; note\nb=old\nB=second\n[T]\nx=1\n");
    TIniFile ini(file.string());
    // An existing name (in any case) is updated in place, the first of two;
    // new names follow in order.
    ini.WriteStrings("S", {{"B", " new "}, {"c", "3"}, {"a", "1"}, {"C", "4"}});
    EXPECT_EQ(tectest::ReadText(file), "[S]\n; note\nb=new\nB=second\nc=4\na=1\n[T]\nx=1\n");
    // The first invalid value raises; the ones before it are written.
    EXPECT_THROW(ini.WriteStrings("U", {{"k1", "v"}, {"k2", "two\nlines"}, {"k3", "v"}}), EIniFileException);
    TMemIniFile back(file.string());
    EXPECT_EQ(back.ReadString("U", "k1", ""), "v");
    EXPECT_EQ(back.ReadString("U", "k3", "none"), "none");
    EXPECT_THROW(ini.WriteStrings("bad]", {{"k", "v"}}), EIniFileException);

    // Linear: 20,000 values of one section.
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < 20000; ++i) values.push_back({"key" + std::to_string(i), std::to_string(i)});
    TMemIniFile big((dir / "big.ini").string());
    const auto start = tectest::CpuClock::now();
    big.WriteStrings("Big", values);
    EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::seconds(10));   // hang guard
    EXPECT_EQ(big.ReadString("Big", "KEY19999", ""), "19999");
}

namespace {

// UTF-16 file bytes of 16-bit units, lone halves included, behind the mark.
std::string UTF16File(const std::u16string& units, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

} // namespace

// A text written into a file must read back from it exactly, or the write
// is refused with nothing written.  Bytes that are not UTF-8 in a UTF-8
// file would turn it into one read as Windows-1252 (another section's
// "Zürich" read as "ZÃ¼rich"); a UTF-16 file would hold them as U+FFFD.  A
// surrogate half is held by UTF-16 only.
TEST(IniFiles, TextsTheFileCannotHoldExactlyAreRefused)
{
    auto dir = tectest::ScratchDir("ini-exact");
    const std::string earlier = "[Other]|City=Zürich|";
    const std::string notUTF8 = "x\xFFy", half = "a\xED\xA0\xBD" "b";
    const struct {
        const char* Form;
        std::string Value;
        bool Refused;
    } cases[] = {
        {"plain", notUTF8, true},    {"utf8mark", notUTF8, true},  {"utf16le", notUTF8, true},
        {"utf16be", notUTF8, true},  {"1252", notUTF8, true},      {"plain", half, true},
        {"utf8mark", half, true},    {"utf16le", half, false},     {"utf16be", half, false},
        {"plain", "Zürich 😀", false}, {"utf16be", "Zürich 😀", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Form) + " " + c.Value);
        const auto file = dir / (std::string(c.Form) + ".ini");
        const std::string bytes = FileOf(earlier, "\n", c.Form);
        Spit(file, bytes);
        TIniFile ini(file.string());
        if (c.Refused) {
            EXPECT_THROW(ini.WriteString("Print", "TitleText", c.Value), EIniFileException);
            EXPECT_EQ(tectest::ReadText(file), bytes);
            continue;
        }
        ini.WriteString("Print", "TitleText", c.Value);
        TMemIniFile back(file.string());
        EXPECT_EQ(back.ReadString("Print", "TitleText", ""), c.Value);
        EXPECT_EQ(back.ReadString("Other", "City", ""), "Zürich");
    }
    // A new file is UTF-8: the same holds.  The object in memory refuses
    // the write itself, holding nothing that would fail every later save.
    TMemIniFile fresh((dir / "new.ini").string());
    EXPECT_THROW(fresh.WriteString("S", "k", notUTF8), EIniFileException);
    EXPECT_THROW(fresh.WriteStrings("S", {{"good", "1"}, {notUTF8, "2"}}), EIniFileException);
    EXPECT_THROW(fresh.ReplaceStrings(notUTF8, {{"k", "v"}}, false), EIniFileException);
    EXPECT_FALSE(fresh.SectionExists(notUTF8));
    EXPECT_EQ(fresh.ReadString("S", "k", "none"), "none");
    fresh.WriteString("S", "ok", "1");
    fresh.UpdateFile();
    EXPECT_EQ(tectest::ReadText(dir / "new.ini"), "[S]\ngood=1\nok=1\n\n");

    // A list set whole is checked as writes are, before anything changes: a
    // line break would make a key nobody wrote, a text the file cannot hold
    // a file no save can write.
    const struct {
        const char* Line;
        bool Refused;
    } lines[] = {
        {"k=a\nevil=1", true}, {"k=a\revil=1", true}, {"[a\n[b]", true}, {"; note\nx=1", true},
        {"a\nb=1", true},      {"k=x\xFFy", true},    {"[x\xFFy]", true}, {"; x\xFFy", true},
        {"k=Zürich", false},    {"  ", false},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.Line);
        TMemIniFile held((dir / "held.ini").string());
        held.WriteString("S", "kept", "1");
        TStringList list{"[S]", l.Line};
        if (l.Refused) {
            EXPECT_THROW(held.SetStrings(list), EIniFileException);
            EXPECT_EQ(held.ReadString("S", "kept", ""), "1");
            EXPECT_FALSE(held.ValueExists("S", "k"));
        } else {
            held.SetStrings(list);
            EXPECT_FALSE(held.ValueExists("S", "kept"));
        }
        EXPECT_FALSE(held.ValueExists("S", "evil"));
        EXPECT_NO_THROW(held.UpdateFile());
    }
    // A plain file's first line beginning with U+FEFF would read back as
    // the file's mark: refused; further down such a name reads back.
    const auto marked = dir / "mark.ini";
    TMemIniFile held(marked.string());
    held.WriteString("S", "kept", "1");
    for (const char* first : {"\xEF\xBB\xBF[S]", "  \xEF\xBB\xBFk=1"}) {
        EXPECT_THROW(held.SetStrings(TStringList{"", first, "[T]"}), EIniFileException) << first;
        EXPECT_EQ(held.ReadString("S", "kept", ""), "1");
    }
    held.SetStrings(TStringList{"[S]", "\xEF\xBB\xBFk=1"});
    held.UpdateFile();
    EXPECT_EQ(TMemIniFile(marked.string()).ReadString("S", "\xEF\xBB\xBFk", ""), "1");
}

// A file another program deleted is written afresh as a new file, in none
// of the old file's form (its mark, its line ends, an odd last byte).
TEST(IniFiles, AFileThatVanishedIsWrittenAsANewOne)
{
    auto dir = tectest::ScratchDir("ini-vanished");
    const auto file = dir / "v.ini";
    Spit(file, UTF16File(u"[A]\r\nx=1\r\n", false) + "Z");
    TIniFile ini(file.string());
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    std::filesystem::remove(file);
    ini.WriteString("B", "y", "2");
    EXPECT_EQ(tectest::ReadText(file), "[B]\ny=2\n\n");
}

// A rewrite of a UTF-16 file keeps the bytes of the lines it did not
// change, a lone surrogate half among them, and an odd last byte.
TEST(IniFiles, UTF16RewriteKeepsTheBytesOfUntouchedLines)
{
    auto dir = tectest::ScratchDir("ini-utf16-bytes");
    const std::u16string head = u"; half \xD800 here\r\n[A]\r\nlow=\xDC01\r\nx=";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto file = dir / "f.ini";
        Spit(file, UTF16File(head + u"1\r\n", bigEndian) + "\x41");
        {
            TMemIniFile ini(file.string());
            ini.WriteString("A", "x", "2");
            ini.UpdateFile();
        }
        EXPECT_EQ(tectest::ReadText(file), UTF16File(head + u"2\r\n", bigEndian) + "\x41");
    }
}
