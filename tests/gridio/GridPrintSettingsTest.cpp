// The grid's print settings: defaults, Assign, and the INI file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "TestPaths.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridPrintSettings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/TypInfo.h"

using namespace gridio;

namespace {

// Each test gets its own form, a grid made with that form as its owner, and a scratch folder named
// "print" for the INI files.
struct PrintSettingsFixture : testing::Test {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G;
    std::filesystem::path Dir = tectest::ScratchDir("print");
    PrintSettingsFixture()
    {
        // The hooks are installed before the grid is constructed, because the first test expects
        // PrintSettingsOf to return settings for a grid made afterwards.
        InstallGridIOHooks();
        G = new grid::TExStringGrid(&Form);
    }
    // Dereferences without a check, so it relies on the hooks having given G its settings, which
    // the first test asserts.
    gridio::TPrintSettings& PS() { return *PrintSettingsOf(*G); }
    // Every call overwrites the same p.ini. The temporary ofstream is closed at the end of its
    // statement, so the whole body is on disk before the path is returned.
    std::string Ini(const std::string& body)
    {
        const std::string f = (Dir / "p.ini").string();
        std::ofstream(f) << body;
        return f;
    }
};

} // namespace

TEST_F(PrintSettingsFixture, EveryGridOwnsTheFullSettingsWithTheirDefaults)
{
    ASSERT_NE(PrintSettingsOf(*G), nullptr);
    const gridio::TPrintSettings& p = PS();
    EXPECT_EQ(p.PageNumSep, "/");
    EXPECT_EQ(p.DateFormat, "dd/mm/yyyy");
    EXPECT_EQ(p.Borders, TPrintBorders::pbSingle);
    EXPECT_TRUE(p.Centered);
    EXPECT_TRUE(p.UseDisplayFont());
    for (TPrintPosition pos : {p.Time, p.Date, p.PageNr, p.Title}) EXPECT_EQ(pos, TPrintPosition::ppNone);
    EXPECT_EQ(p.FitToPage, TFitToPage::fpNever);
    EXPECT_EQ(p.BorderColor, 0u);
    EXPECT_FALSE(p.FixedCellsAlways);
    EXPECT_EQ(p.TitleLines()->Count(), 0);
}

TEST_F(PrintSettingsFixture, AssignCopiesContentsButNotFixedCellsAlways)
{
    gridio::TPrintSettings src(G);
    src.Font()->SetSize(14);
    src.HeaderFont()->SetName("Courier New");
    src.TitleLines()->Add("first");
    src.PageNr = TPrintPosition::ppBottomCenter;
    src.FitToPage = TFitToPage::fpShrink;
    src.JobName = "job";
    src.FixedCellsAlways = true;
    // dst is the grid's own settings. Its font and title list pointers are kept so the checks
    // below can show that Assign copies into the owned objects rather than replacing them.
    gridio::TPrintSettings& dst = PS();
    gui::TFont* font = dst.Font();
    rtl::TStringList* lines = dst.TitleLines();
    // dst is false while src is true, so the later check proves the flag was not copied.
    dst.FixedCellsAlways = false;
    dst.Assign(&src);
    EXPECT_EQ(dst.Font(), font);  // the owned objects stay
    EXPECT_EQ(dst.TitleLines(), lines);
    EXPECT_EQ(dst.Font()->Size(), 14);
    EXPECT_EQ(dst.HeaderFont()->Name(), "Courier New");
    EXPECT_EQ(dst.TitleLines()->Strings(0), "first");
    EXPECT_EQ(dst.PageNr, TPrintPosition::ppBottomCenter);
    EXPECT_EQ(dst.JobName, "job");
    EXPECT_FALSE(dst.FixedCellsAlways);
    // Changing src after the Assign must not show in dst, which proves the list and font were
    // copied rather than shared.
    src.TitleLines()->Add("later");
    src.Font()->SetSize(20);
    EXPECT_EQ(dst.TitleLines()->Count(), 1);  // copied, not shared
    EXPECT_EQ(dst.Font()->Size(), 14);

    // The source is the plain grid::TPrintSettings type. Assign refuses it, and dst keeps both the
    // Date set just before and the size 14 from the first Assign, so nothing is partly copied.
    grid::TPrintSettings plain(G);
    dst.Date = TPrintPosition::ppTopLeft;
    EXPECT_THROW(dst.Assign(&plain), rtl::Exception);
    EXPECT_EQ(dst.Date, TPrintPosition::ppTopLeft);
    EXPECT_EQ(dst.Font()->Size(), 14);
}

TEST_F(PrintSettingsFixture, IniRoundTripAndReadingRules)
{
    gridio::TPrintSettings& p = PS();
    p.TitleLines()->Add("A");
    p.TitleLines()->Add("B");
    // The escaped bytes are compared to the stored original after reading back, not to a literal,
    // so any UTF-8 content works here.
    p.TitleLines()->Add("\xd0\x97\xd0\xb0\xd1\x82\xd0\xbc\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 \xe6\x97\xa5\xe9\xa3\x9f");  // non-Latin kept
    p.PagePrefix = "\xce\xa3\xce\xb5\xce\xbb.";
    p.Borders = TPrintBorders::pbAround;
    p.Date = TPrintPosition::ppBottomRight;
    p.HeaderFont()->SetStyle({gui::TFontStyle::fsItalic});
    p.LeftSize = 150;
    p.Orientation = gui::TPrinterOrientation::poLandscape;
    const std::string f = (Dir / "saved.ini").string();
    // Everything is written under the section "Grid", and that same section name is used for the
    // load below.
    SavePrintSettings(*G, f, "Grid");
    const std::string text = tectest::ReadText(f);
    // The title lines are stored as one value, with a literal backslash-n written after each line,
    // the last one included.
    EXPECT_NE(text.find("TitleLines=A\\nB\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Centered=Y"), std::string::npos);
    // The style set holding only fsItalic is written as the number 2.
    EXPECT_NE(text.find("HeaderFontStyle=2"), std::string::npos);

    // A fresh grid reads the file, so every value checked below comes from the file and not from
    // memory.
    auto* h = new grid::TExStringGrid(&Form);
    LoadPrintSettings(*h, f, "Grid");
    gridio::TPrintSettings& q = *PrintSettingsOf(*h);
    EXPECT_EQ(q.TitleLines()->Count(), 3);
    EXPECT_EQ(q.TitleLines()->Strings(1), "B");
    EXPECT_EQ(q.TitleLines()->Strings(2), p.TitleLines()->Strings(2));
    EXPECT_EQ(q.PagePrefix, p.PagePrefix);
    EXPECT_EQ(q.Borders, TPrintBorders::pbAround);
    EXPECT_EQ(q.Date, TPrintPosition::ppBottomRight);
    EXPECT_TRUE(q.HeaderFont()->Style().Contains(gui::TFontStyle::fsItalic));
    EXPECT_EQ(q.LeftSize, 150);
    EXPECT_EQ(q.Orientation, gui::TPrinterOrientation::poLandscape);

    // Missing keys take the reading defaults; out-of-range ordinals follow the table.
    struct Case {
        const char* body;
        std::function<void(const gridio::TPrintSettings&)> check;
    };
    const Case cases[] = {
        {"[S]\n", [](const gridio::TPrintSettings& s) {
             EXPECT_TRUE(s.Centered);
             // Missing keys are not skipped. The pbDouble set before the load becomes pbNoborder,
             // and the separator and display-font values below differ from the constructor's
             // defaults of "/" and true.
             EXPECT_EQ(s.Borders, TPrintBorders::pbNoborder);
             EXPECT_EQ(s.ColumnSpacing, 20);
             EXPECT_EQ(s.FooterSize, 100);
             EXPECT_EQ(s.Font()->Name(), "Arial");
             EXPECT_EQ(s.Font()->Size(), 10);
             EXPECT_EQ(s.PageNumSep, "");
             EXPECT_FALSE(s.UseDisplayFont());
         }},
        {"[S]\nBorders=9\nDate=7\nFitToPage=5\nOrientation=2\nBorderStyle=7\nCentered=y\n",
         [](const gridio::TPrintSettings& s) {
             // Each key handles an out-of-range number in its own way. Borders=9 keeps the earlier
             // value, while Date=7 resets to ppNone.
             EXPECT_EQ(s.Borders, TPrintBorders::pbDouble);  // kept
             EXPECT_EQ(s.Date, TPrintPosition::ppNone);
             EXPECT_EQ(s.FitToPage, TFitToPage::fpAlways);  // kept
             EXPECT_EQ(s.Orientation, gui::TPrinterOrientation::poLandscape);  // kept
             EXPECT_EQ(s.BorderStyle, gui::TPenStyle::psDot);  // kept
             // A lowercase "y" counts as no.
             EXPECT_FALSE(s.Centered);  // only "Y" is yes
         }},
        {"[S]\nFontStyle=0\n", [](const gridio::TPrintSettings& s) {
             // FontStyle=0 leaves the bold set before the load, so read styles are only added to
             // the ones already there.
             EXPECT_TRUE(s.Font()->Style().Contains(gui::TFontStyle::fsBold));  // styles only add
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Every case loads into the same grid. The values set here differ from the reading
        // defaults, so a reset and a kept value can be told apart.
        gridio::TPrintSettings& s = PS();
        s.Borders = TPrintBorders::pbDouble;
        s.FitToPage = TFitToPage::fpAlways;
        s.Orientation = gui::TPrinterOrientation::poLandscape;
        s.BorderStyle = gui::TPenStyle::psDot;
        s.Font()->SetStyle({gui::TFontStyle::fsBold});
        // Ini rewrites p.ini for each case, and the load reads the section "S".
        LoadPrintSettings(*G, Ini(c.body), "S");
        c.check(s);
    }
}

// Every text setting, the font names too, reads back exactly: blanks at
// its ends, backslashes that look like escapes, line breaks, tabs and
// quotes.  A file written before texts were escaped reads as it did.
TEST_F(PrintSettingsFixture, TextsReadBackExactly)
{
    const std::vector<std::string> texts = {"Page ", " of total", " / ", " ", "C:\\new\\table", "\\\\server\\n",
                                            "two\r\nlines", "lf\nonly", "\ttab\t", "\"quoted\"", "\"", "\\x41 stays",
                                            "ends with backslash\\", ""};
    const std::string f = (Dir / "texts.ini").string();
    // Each text is saved to the same file and read into a fresh grid. The added "x", "f", "h" and
    // "o" give every field a distinct value and keep the font names non-empty, even for "".
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        gridio::TPrintSettings& p = PS();
        p.PagePrefix = t;
        p.PageSuffix = t + "x";
        p.PageNumSep = t;
        p.DateFormat = t;
        p.TitleText = t;
        // p is the same settings object on every iteration, so the list is cleared before the new
        // lines are added.
        p.TitleLines()->Clear();
        p.TitleLines()->Add(t);
        p.TitleLines()->Add("next");
        p.Font()->SetName(t + "f");
        p.HeaderFont()->SetName(t + "h");
        p.FooterFont()->SetName(t + "o");
        SavePrintSettings(*G, f, "Grid");
        auto* h = new grid::TExStringGrid(&Form);
        LoadPrintSettings(*h, f, "Grid");
        const gridio::TPrintSettings& q = *PrintSettingsOf(*h);
        EXPECT_EQ(q.PagePrefix, t);
        EXPECT_EQ(q.PageSuffix, t + "x");
        EXPECT_EQ(q.PageNumSep, t);
        EXPECT_EQ(q.DateFormat, t);
        EXPECT_EQ(q.TitleText, t);
        EXPECT_EQ(q.Font()->Name(), t + "f");
        EXPECT_EQ(q.HeaderFont()->Name(), t + "h");
        EXPECT_EQ(q.FooterFont()->Name(), t + "o");
        // Texts holding CR or LF skip the title line check, and only the other fields are compared
        // for them.
        if (t.find_first_of("\r\n") == std::string::npos) {
            ASSERT_EQ(q.TitleLines()->Count(), 2);
            EXPECT_EQ(q.TitleLines()->Strings(0), t);
            EXPECT_EQ(q.TitleLines()->Strings(1), "next");
        }
        delete h;
    }
    // Written before: texts as they stand, "\n" a title line's end.
    LoadPrintSettings(*G, Ini("[S]\nPagePrefix=C:\\new\nTitleLines=A\\nB\\n\nFontName=\\x41\n"), "S");
    // Outside the title lines, a backslash-n in an older file stays as two characters.
    EXPECT_EQ(PS().PagePrefix, "C:\\new");
    EXPECT_EQ(PS().Font()->Name(), "\\x41");
    // The trailing backslash-n ends the last line without adding an empty third line.
    ASSERT_EQ(PS().TitleLines()->Count(), 2);
    EXPECT_EQ(PS().TitleLines()->Strings(1), "B");
}

namespace {

// A component publishing a grid's print settings, as a form stream holds them.
class TSettingsHolder : public rtl::TComponent {
    RTL_CLASS(TSettingsHolder, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    // This hands out the member's address, and the registration below publishes it as the
    // PrintSettings property that the form stream walks.
    gridio::TPrintSettings* PrintSettings() { return &FSettings; }

private:
    // The settings are built with a null grid, so they stand alone and are not tied to any grid.
    gridio::TPrintSettings FSettings{nullptr};
};

RTL_PUBLISHED(TSettingsHolder)
{
    c.Property("PrintSettings", &TSettingsHolder::PrintSettings);
}

} // namespace

// Every published setting, in the streaming order, travels through a form
// stream; values at their declared defaults stay out of it.
TEST(PrintSettingsStream, EverySettingRoundTripsInItsOrder)
{
    // The property names come from the class info in declaration order. The expected list fixes
    // that order as the streaming order.
    std::vector<std::string> names;
    for (const rtl::TPropInfo* p : gridio::TPrintSettings::StaticClassInfo().Properties()) names.push_back(p->Name());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "FooterSize", "HeaderSize", "Time", "Date", "DateFormat", "PageNr", "Title", "TitleText",
                         "TitleLines", "Font", "FixedFont", "HeaderFont", "FooterFont", "Borders", "BorderStyle",
                         "BorderColor", "Centered", "RepeatFixedRows", "RepeatFixedCols", "LeftSize", "RightSize",
                         "ColumnSpacing", "RowSpacing", "TitleSpacing", "Orientation", "PagePrefix", "PageSuffix",
                         "PageNumberOffset", "MaxPagesOffset", "FixedWidth", "FixedHeight", "UseFixedHeight",
                         "UseFixedWidth", "FitToPage", "JobName", "PageNumSep", "NoAutoSize", "NoAutoSizeRow",
                         "PrintGraphics", "UseDisplayFont", "UseDefaultOrientation"}));
    // The holder lives in an inner scope and is destroyed before the read, so every value checked
    // later must come from the stream.
    rtl::TMemoryStream stream;
    {
        TSettingsHolder holder(nullptr);
        holder.SetName("Holder");
        gridio::TPrintSettings& ps = *holder.PrintSettings();
        ps.FooterSize = 120;
        ps.PageNr = TPrintPosition::ppBottomCenter;
        ps.DateFormat = "yyyy-mm-dd";
        ps.TitleLines()->Add("<b>Contacts</b>");
        ps.HeaderFont()->SetSize(14);
        ps.Borders = TPrintBorders::pbAround;
        ps.BorderStyle = gui::TPenStyle::psDot;
        ps.Centered = false;
        ps.Orientation = gui::TPrinterOrientation::poLandscape;
        ps.FitToPage = TFitToPage::fpShrink;
        ps.JobName = "Eclipse \xC3\xBC";
        // The default is true, so false differs from the declared default and has to be written to
        // the stream.
        ps.SetUseDisplayFont(false);
        ps.UseDefaultOrientation = true;
        rtl::WriteComponentToStream(stream, &holder);
    }
    // The stream position is at the end after writing, so it is rewound before reading.
    stream.SetPosition(0);
    TSettingsHolder read(nullptr);
    rtl::ReadComponentFromStream(stream, &read);
    const gridio::TPrintSettings& ps = *read.PrintSettings();
    EXPECT_EQ(ps.FooterSize, 120);
    EXPECT_EQ(ps.PageNr, TPrintPosition::ppBottomCenter);
    EXPECT_EQ(ps.DateFormat, "yyyy-mm-dd");
    ASSERT_EQ(ps.TitleLines()->Count(), 1);
    EXPECT_EQ(ps.TitleLines()->Strings(0), "<b>Contacts</b>");
    EXPECT_EQ(ps.HeaderFont()->Size(), 14);
    EXPECT_EQ(ps.Borders, TPrintBorders::pbAround);
    EXPECT_EQ(ps.BorderStyle, gui::TPenStyle::psDot);
    EXPECT_FALSE(ps.Centered);
    EXPECT_EQ(ps.Orientation, gui::TPrinterOrientation::poLandscape);
    EXPECT_EQ(ps.FitToPage, TFitToPage::fpShrink);
    EXPECT_EQ(ps.JobName, "Eclipse \xC3\xBC");
    EXPECT_FALSE(ps.UseDisplayFont());
    EXPECT_TRUE(ps.UseDefaultOrientation);
    EXPECT_EQ(ps.PageNumSep, "/");  // a string is always written, here its default
}

TEST(ColorIdents, BothWays)
{
    // Known colours map to their names, and any other value maps to "$" followed by eight hex
    // digits. Each text must parse back to the same number.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x000000, "clBlack"}, {gui::clWindow, "clWindow"}, {gui::clNone, "clNone"}, {0x00123456, "$00123456"}};
    for (const auto& [c, t] : cases) {
        EXPECT_EQ(gui::ColorToIdent(c), t);
        // The start value 7 matches none of the cases, so a parse that wrote nothing would be
        // caught.
        uint32_t back = 7;
        EXPECT_TRUE(gui::IdentToColor(t, back));
        EXPECT_EQ(back, c);
    }
    uint32_t v = 7;
    // A plain decimal number such as "255" also parses.
    EXPECT_TRUE(gui::IdentToColor("255", v));
    EXPECT_EQ(v, 255u);
    for (const char* bad : {"", "$", "clNoSuch", "12x", "$GG"}) EXPECT_FALSE(gui::IdentToColor(bad, v)) << bad;
    // The failed parses left v as it was.
    EXPECT_EQ(v, 255u);
}

// Saving into a user's UTF-16 settings file keeps it one UTF-16 file: its
// mark, its CR LF ends and its other section stay, and both read back.
TEST_F(PrintSettingsFixture, SavingIntoAUTF16FileKeepsItsFormAndOtherSections)
{
    const std::string f = (Dir / "user16.ini").string();
    // The other section uses CR LF line ends and a non-ASCII UTF-8 value, and it is then written
    // as UTF-16LE bytes.
    const std::string other = "[Other]\r\n; the user's own\r\nK=\xC3\xA4\r\n\r\n";
    {
        std::ofstream out(f, std::ios::binary);
        out << rtl::EncodeTextFileBytes(other, rtl::TTextFileEncoding::tfeUTF16LE);
    }
    PS().LeftSize = 150;
    SavePrintSettings(*G, f, "P");
    const std::string bytes = tectest::ReadText(f);
    const std::string text = rtl::DecodeTextFileBytes(bytes);
    // Re-encoding the decoded text must give back exactly the saved bytes, so the file stays one
    // UTF-16LE text with no mixed parts.
    EXPECT_EQ(bytes, rtl::EncodeTextFileBytes(text, rtl::TTextFileEncoding::tfeUTF16LE));
    // The file still starts with the untouched other section, followed by [P] with ColumnSpacing
    // as its first key.
    EXPECT_EQ(text.rfind(other + "[P]\r\nColumnSpacing=", 0), 0u) << text;
    // The character just before the LF that ends the ColumnSpacing line is a CR, so the new
    // section uses CR LF like the rest of the file.
    EXPECT_EQ(text.find('\n', text.find("ColumnSpacing=")) - 1, text.find('\r', text.find("ColumnSpacing=")));
    // An ordinary INI reader finds both the user's key and the saved setting in the UTF-16 file.
    rtl::TMemIniFile back(f);
    EXPECT_EQ(back.ReadString("Other", "K", ""), "\xC3\xA4");
    EXPECT_EQ(back.ReadInteger("P", "LeftSize", 0), 150);
}

// A text that is not UTF-8 (a title or a font name holding a stray byte)
// cannot be held exactly by a UTF-8 or UTF-16 settings file: the save is
// refused and the file, another program's section included, stays as it was.
TEST_F(PrintSettingsFixture, ATextThatIsNotUTF8IsRefusedAndTheFileKept)
{
    const std::string other = "[Other]\r\nCity=Z\xC3\xBCrich\r\n";
    const struct {
        const char* Form;
        std::string Bytes;
    } files[] = {
        {"utf8", other},
        {"utf8mark", "\xEF\xBB\xBF" + other},
        {"utf16le", rtl::EncodeTextFileBytes(other, rtl::TTextFileEncoding::tfeUTF16LE)},
    };
    const std::function<void(gridio::TPrintSettings&)> stray[] = {
        [](auto& p) { p.TitleText = "x\xFFy"; },
        [](auto& p) { p.Font()->SetName("x\xFFy"); },
    };
    // Every file form is tried with each stray text, giving 3 × 2 = 6 runs.
    for (const auto& file : files) {
        for (size_t i = 0; i < std::size(stray); ++i) {
            SCOPED_TRACE(std::string(file.Form) + " case " + std::to_string(i));
            const std::string f = (Dir / (std::string(file.Form) + ".ini")).string();
            // The file is rewritten and a fresh grid is made on every run, so no earlier run's
            // save or settings affect this one.
            std::ofstream(f, std::ios::binary) << file.Bytes;
            auto* g = new grid::TExStringGrid(&Form);
            stray[i](*PrintSettingsOf(*g));
            EXPECT_THROW(SavePrintSettings(*g, f, "P"), rtl::EIniFileException);
            // After the refused save, the file's bytes are unchanged, including any mark and the
            // other section.
            EXPECT_EQ(tectest::ReadText(f), file.Bytes);
            delete g;
        }
    }
}
