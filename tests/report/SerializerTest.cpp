// The report XML serializer: attribute texts by property kind, defaults and
// ancestors, paths, errors, component texts and a template round trip
// against a golden file.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrDMPClass.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrVariables.h"
#include "report/qlrXMLSerializer.h"
#include "platform/gui/Forms.h"
#include "TestPaths.h"
#include "report/qlrXML.h"

using namespace qlr;

namespace {

std::string ReadFile(const std::string& name)
{
    // Binary mode keeps CR LF pairs byte for byte, so the golden comparison sees exactly what is
    // on disk. If the file cannot be opened, nothing is streamed in and the result is an empty
    // string, which then fails the comparison rather than crashing.
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Saves into a memory stream and copies the whole stream view, so tests compare the exact bytes
// the report writer produced, header and line breaks included.
std::string SaveToText(TqlrComponent* c)
{
    rtl::TMemoryStream ms;
    c->SaveToStream(ms);
    return std::string(ms.View());
}

// The template of the round-trip test: two pages, bands, memos with fonts,
// frames, highlights and formats, a picture placeholder and a band whose
// data set is a reference to a data set on the data page.
std::unique_ptr<TqlrReport> BuildTemplate()
{
    // The report options, the print copies and two variables are set so that report-level
    // attributes appear in the output. One variable has a leading space in its name and a null
    // value, and the other holds quotes and a semicolon; the round-trip test checks both of these
    // on reading.
    auto report = std::make_unique<TqlrReport>(nullptr);
    report->SetName("Report1");
    report->ReportOptions()->Name = "Solar eclipses";
    report->ReportOptions()->CreateDate = 46000.5;
    report->ReportOptions()->LastChange = 46001.25;
    report->PrintOptions()->Copies = 2;
    report->Variables()->SetVariable(" Eclipse", rtl::Variant::Null());
    report->Variables()->SetVariable("Title", rtl::Variant("'Solar eclipses';"));

    // The data set lives on the data page, while the band on the first page points at it. This
    // makes the band's DataSet a reference written by name and resolved only after the whole
    // template is read.
    auto* data = new TqlrDataPage(report.get());
    data->SetName("Data");
    auto* ds = new TqlrUserDataSet(data);
    ds->SetName("Eclipses");
    ds->SetUserName("Eclipse list");
    ds->SetBounds(100, 50, 28, 28);
    ds->Fields()->Add("Date");
    ds->Fields()->Add("Type");

    auto* page1 = new TqlrReportPage(report.get());
    page1->SetName("Page1");
    auto* title = new TqlrReportTitle(page1);
    title->SetName("ReportTitle1");
    // Fractional bounds exercise the writing of floats in the golden file; the writer must produce
    // the same digits on every run.
    title->SetBounds(0, 18.89765, 718.1107, 30);
    auto* head = new TqlrMemoView(title);
    head->SetName("Memo1");
    head->SetBounds(0, 0, 400, 22.67718);
    gui::TFont font;
    font.SetName("Arial");
    font.SetSize(14);
    font.SetStyle(gui::TFontStyles{gui::TFontStyle::fsBold});
    font.SetColor(gui::clBlack);
    head->SetFont(&font);
    // The text holds an ampersand, double quotes, angle brackets and a final CR LF, so every one
    // of them has to be escaped on writing and restored on reading (checked against the loaded
    // Memo1 later).
    head->SetText("Eclipses & \"shadows\"\r\n<second line>\r\n");
    // Left and top lines plus a width of 2 and a red bottom line give the frame several nested
    // attributes. The test reads back the left line's width and the bottom line's colour.
    head->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftTop});
    head->Frame()->SetWidth(2);
    head->Frame()->BottomLine()->SetColor(gui::clRed);

    auto* master = new TqlrMasterData(page1);
    master->SetName("MasterData1");
    master->SetBounds(0, 71.81107, 718.1107, 18.89765);
    master->SetRowCount(1);
    // The band keeps a pointer to ds. After loading, DataSet must be the loaded Eclipses object
    // again, and DataSetName must give the user name "Eclipse list".
    master->SetDataSet(ds);
    auto* value = new TqlrMemoView(master);
    value->SetName("Memo2");
    value->SetBounds(10, 0, 120.5, 18.89765);
    value->SetText("[Eclipse list.\"Date\"]");
    value->Highlight()->SetCondition("Value > 0");
    value->Highlight()->SetColor(gui::clYellow);
    // A numeric display format with a format string and a highlight condition give nested
    // DisplayFormat and Highlight attributes that are not at their defaults.
    value->DisplayFormat()->SetKind(TqlrFormatKind::fkNumeric);
    value->DisplayFormat()->SetFormatStr("%2.2f");
    value->SetColor(0x00FF00);
    value->SetAlign(TqlrAlign::baWidth);
    auto* picture = new TqlrPictureView(master);
    picture->SetName("Picture1");
    picture->SetBounds(600, 0, 18, 18);
    picture->SetCenter(true);

    // The second page is landscape and holds only the footer band. The reload check expects
    // exactly one object directly under Page2, the memo counting as the band's child rather than
    // the page's.
    auto* page2 = new TqlrReportPage(report.get());
    page2->SetName("Page2");
    page2->SetOrientation(gui::TPrinterOrientation::poLandscape);
    auto* footer = new TqlrPageFooter(page2);
    footer->SetName("PageFooter1");
    footer->SetBounds(0, 200, 1046, 18);
    auto* pages = new TqlrMemoView(footer);
    pages->SetName("Memo3");
    pages->SetBounds(0, 0, 100, 18);
    pages->SetText("[Page#] / [TotalPages#]");
    pages->SetHAlign(TqlrHAlign::haCenter);
    pages->SetGapX(3);
    return report;
}

} // namespace

// The template is written, compared with the golden file, then the golden file is read back and
// written again. The second comparison shows that reading and writing together lose nothing and
// reorder nothing.
TEST(ReportSerializer, TemplateRoundTripMatchesTheGoldenFile)
{
    auto report = BuildTemplate();
    std::string written = SaveToText(report.get());
    std::string golden = ReadFile(TEST_DATA_DIR "/template.xml");
    EXPECT_EQ(written, golden);
    // EXPECT_EQ does not stop the test, so on a mismatch the written text is also saved in the
    // temp folder to be compared with the golden file by hand.
    if (written != golden) {
        std::ofstream out(GetTempFolder() + "template.actual.xml", std::ios::binary);
        out << written;
    }

    auto back = std::make_unique<TqlrReport>(nullptr);
    rtl::TMemoryStream in;
    // WriteString leaves the position at the end of the stream. Without the reset to 0,
    // LoadFromStream would start at the end and read nothing.
    in.WriteString(golden);
    in.SetPosition(0);
    back->LoadFromStream(in);
    // The error list's text is streamed into the failure message, so a failed load shows what went
    // wrong and not just a count.
    EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text();
    EXPECT_EQ(SaveToText(back.get()), golden);

    // The band's data set came back as a reference resolved after reading.
    auto* master = dynamic_cast<TqlrMasterData*>(back->FindObject("MasterData1"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->DataSet(), back->FindObject("Eclipses"));
    EXPECT_EQ(master->DataSetName(), "Eclipse list");
    auto* memo = dynamic_cast<TqlrMemoView*>(back->FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text(), "Eclipses & \"shadows\"\r\n<second line>\r\n");
    EXPECT_EQ(memo->Font()->Size(), 14);
    EXPECT_FALSE(memo->ParentFont());
    EXPECT_EQ(memo->Frame()->BottomLine()->Color(), gui::clRed);
    EXPECT_EQ(memo->Frame()->LeftLine()->Width(), 2);
    auto* memo2 = dynamic_cast<TqlrMemoView*>(back->FindObject("Memo2"));
    EXPECT_EQ(memo2->Highlight()->Condition(), "Value > 0");
    EXPECT_EQ(memo2->DisplayFormat()->Kind(), TqlrFormatKind::fkNumeric);
    // The variable was set as "Title" but is looked up as "title", so this expects variable lookup
    // to ignore case.
    EXPECT_EQ(back->Variables()->GetVariable("title").AsString(), "'Solar eclipses';");
    EXPECT_TRUE(back->Variables()->GetVariable(" Eclipse").IsNull());
    // Objects() counts only Page2's direct children, which here is just PageFooter1.
    EXPECT_EQ(back->FindObject("Page2")->Objects().size(), 1u);
}

TEST(ReportSerializer, ValuesByKindDefaultsAndAncestors)
{
    // With no owner, no reference resolution is involved; these checks cover attribute texts
    // alone.
    TqlrXMLSerializer s(nullptr);
    TqlrMemoView memo(nullptr);
    // Defaults omitted; floats always written without an ancestor.
    TqlrFrame frame;
    // A frame at its defaults writes nothing at all, not even a space.
    EXPECT_EQ(s.ObjToXML(&frame), "");
    frame.SetShadowWidth(4.5);
    // Each attribute is written as a leading space, the name, "=" and the quoted value, so texts
    // can be joined directly after a tag name.
    EXPECT_EQ(s.ObjToXML(&frame), " ShadowWidth=\"4.5\"");
    std::string plainText = s.ObjToXML(&memo);
    // rfind with start 0 is a prefix test. The four bounds come first even when all are zero, and
    // DisplayFormat follows them.
    EXPECT_EQ(plainText.rfind(" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" DisplayFormat.", 0), 0u) << plainText;
    // These members are still at their defaults, so none of them may appear, not even in a dotted
    // nested form such as " Font.".
    for (const char* absent : {"Align=", "Printable=", "Visible=", "ShiftMode=", "ParentFont=", " Font.", "Tag="})
        EXPECT_EQ(plainText.find(absent), std::string::npos) << absent;
    memo.SetLeft(1.5);
    memo.SetAlign(TqlrAlign::baWidth);
    memo.SetPrintable(false);
    memo.SetTagStr("a\"b&c\r\nd");
    memo.Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftBottom});
    std::string text = s.ObjToXML(&memo);
    EXPECT_NE(text.find(" Align=\"baWidth\""), std::string::npos);
    EXPECT_NE(text.find(" Printable=\"False\""), std::string::npos);
    EXPECT_NE(text.find(" Left=\"1.5\""), std::string::npos);
    // A set of frame lines is written as its mask: left and bottom together give 9.
    EXPECT_NE(text.find(" Frame.Typ=\"9\""), std::string::npos);
    // The quote, ampersand, CR and LF of the tag text are each written as a numeric character
    // reference, so the value stays on one line inside its quotes.
    EXPECT_NE(text.find(" TagStr=\"a&#34;b&#38;c&#13;&#10;d\""), std::string::npos);

    TqlrMemoView copy(nullptr);
    // XMLToObj applies the attributes to an object that already exists; only the members named in
    // the text change.
    s.XMLToObj(text, &copy);
    EXPECT_EQ(copy.TagStr(), "a\"b&c\r\nd");
    EXPECT_EQ(copy.Align(), TqlrAlign::baWidth);
    EXPECT_FALSE(copy.Printable());
    EXPECT_EQ(copy.Frame()->Typ().ToMask(), 9u);

    // With the ancestor only the differences, a float's however small.
    copy.SetTop(3);
    // copy was filled from memo's text, so against memo as ancestor only the changed Top is
    // written; Left, Align and the rest match.
    EXPECT_EQ(s.ObjToXML(&copy, "", &memo), " Top=\"3\"");
    // Left now differs from the ancestor by 1e-10 and is still written, with enough digits to show
    // it. Left comes before Top, following the property order rather than the order of the
    // changes.
    copy.SetLeft(1.5000000001L);
    EXPECT_EQ(s.ObjToXML(&copy, "", &memo), " Left=\"1.5000000001\" Top=\"3\"");

    // SerializeDefaultValues writes every value.
    s.SetSerializeDefaultValues(true);
    TqlrMemoView plain(nullptr);
    std::string all = s.ObjToXML(&plain);
    EXPECT_NE(all.find(" Printable=\"True\""), std::string::npos);
    EXPECT_NE(all.find(" Align=\"baNone\""), std::string::npos);
    EXPECT_NE(all.find(" Visible=\"True\""), std::string::npos);
}

TEST(ReportSerializer, ReadingAttributes)
{
    TqlrXMLSerializer s(nullptr);
    TqlrMemoView memo(nullptr);
    // Every case is applied in turn to the same memo, so state builds up. Each check looks only at
    // what its own text sets.
    struct Case {
        const char* text;
        std::function<bool()> check;
    } cases[] = {
        {" Align=\"4\"", [&] { return memo.Align() == TqlrAlign::baWidth; }},
        {" Align=\"baRight\"", [&] { return memo.Align() == TqlrAlign::baRight; }},
        {" Left=\"1,25\"", [&] { return memo.Left() == 1.25L; }},
        {" l=\"7\" t=\"8\" w=\"9\" h=\"10\"",
         [&] { return memo.Left() == 7 && memo.Top() == 8 && memo.Width() == 9 && memo.Height() == 10; }},
        {" x=\"one&#13;&#10;two\"", [&] { return memo.Text() == "one\r\ntwo"; }},
        {" Frame.LeftLine.Color=\"255\"", [&] { return memo.Frame()->LeftLine()->Color() == 255; }},
        {" Font.Name=\"Courier New\"", [&] { return memo.Font()->Name() == "Courier New" && !memo.ParentFont(); }},
        {" TagStr=\"&quot;q&quot;\"", [&] { return memo.TagStr() == "\"q\""; }},
        {" Unknown=\"1\" Frame.Nothing.Color=\"3\" Nothing.Left=\"5\" Width=\"33\"",
         [&] { return memo.Width() == 33; }},
    };
    for (const Case& c : cases) {
        s.XMLToObj(c.text, &memo);
        EXPECT_TRUE(c.check()) << c.text;
    }
    EXPECT_EQ(s.Errors().Count(), 0);
    // A bad value reports its error and the next attribute still applies.
    s.XMLToObj(" Align=\"baSideways\" Top=\"44\"", &memo);
    EXPECT_EQ(s.Errors().Count(), 1);
    EXPECT_EQ(memo.Top(), 44);
}

// Texts come back as written, final line breaks included: memo texts
// exactly, through the serializer and through a template file read into a
// fresh report; a memo's lines through a prepared page (its "u" text); the
// lines of a string list (the script).
TEST(ReportSerializer, TextsReadBackExactly)
{
    // The cases include a final line break, a lone LF, a lone CR at the end, mixed endings,
    // surrounding spaces, the empty text and characters beyond the Basic Multilingual Plane. None
    // of these may be trimmed or normalized.
    const std::vector<std::string> texts = {"line\r\n", "\n", "\r\n\r\n", "a\nb\n\n", "ends with CR\r",
                                            "a\r\nb", "  lead and trail  ", "",
                                            "Gr\u00FC\u00DFe \u65E5\u672C \U0001F600\r\n\r\n"};
    TqlrXMLSerializer s(nullptr);
    for (const std::string& t : texts) {
        TqlrMemoView memo(nullptr);
        memo.SetText(t);
        TqlrMemoView back(nullptr);
        // Writing and reading through the serializer with no ancestor must give back the text
        // unchanged.
        s.XMLToObj(s.ObjToXML(&memo), &back);
        EXPECT_EQ(back.Text(), t) << StrToXML(t);
        // Diff against an empty memo gives the prepared-page form. Reading it into another memo
        // must give the same lines, which are compared as a list and not as one text.
        TqlrMemoView empty(nullptr), shown(nullptr);
        s.XMLToObj(memo.Diff(&empty), &shown);
        EXPECT_EQ(shown.Lines(), memo.Lines()) << "prepared: " << StrToXML(t);
    }

    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* memo = new TqlrMemoView(page);
        memo->SetName("Memo" + std::to_string(i + 1));
        memo->SetText(texts[i]);
    }
    // The same memo texts are also saved to a real file and loaded into a new report, so the file
    // path is checked as well as the in-memory one.
    const std::string file = (tectest::ScratchDir("serializer") / "memo-texts.xml").string();
    report.SaveToFile(file);
    TqlrReport fresh(nullptr);
    // Silent mode keeps load errors from showing a dialog during the test.
    fresh.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    ASSERT_TRUE(fresh.LoadFromFile(file));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* memo = dynamic_cast<TqlrCustomMemoView*>(fresh.FindObject("Memo" + std::to_string(i + 1)));
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Text(), texts[i]) << "memo " << i + 1;
    }

    // Script cases: a final empty line, a single empty line, two empty lines and an empty line
    // between others. The joined text must survive the save and the load.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"begin", "end.", ""}, {""}, {"", ""}, {"begin", "", "end."}}) {
        report.ScriptText()->Clear();
        for (const std::string& line : lines) report.ScriptText()->Add(line);
        report.SaveToFile(file);
        TqlrReport script(nullptr);
        script.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(script.LoadFromFile(file));
        EXPECT_EQ(script.ScriptText()->Text(), report.ScriptText()->Text()) << StrToXML(report.ScriptText()->Text());
    }
}

// A name no object may take is refused in the words the setter uses, the
// name shown as the file holds it, in either format of file; the object,
// left with no name, is named by where it stands.
TEST(ReportSerializer, AnInvalidNameIsShownAsWritten)
{
    const std::string file = (tectest::ScratchDir("serializer") / "invalid-name.xml").string();
    // Both header forms, with and without standalone, must give the same error. Each name is one
    // the name setter refuses, as the expected message shows.
    for (const char* header : {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"}) {
        for (const std::string name : {"\u041C\u0435\u043C\u043E", "\u00C4rger", "Memo 1"}) {
            SCOPED_TRACE(std::string(header) + " " + name);
            // The temporary ofstream is destroyed at the end of the statement, which flushes and
            // closes the file before LoadFromFile opens it.
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                << header << "\n<TqlrReport><TqlrReportPage Name=\"Page1\"><TqlrMemoView Name=\"" << name
                << "\" Text=\"\u00FC\"/></TqlrReportPage></TqlrReport>";
            TqlrReport report(nullptr);
            report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            report.LoadFromFile(file);
            // Only the name is wrong in this document, so exactly one error is expected; the
            // non-ASCII Text attribute adds none.
            ASSERT_EQ(report.Errors()->Count(), 1);
            // The message gives the class, "of no name" because the name was refused, the parent's
            // name, then ".Name: " and the setter's own words with the name quoted as the file
            // holds it.
            EXPECT_EQ(report.Errors()->Strings(0),
                      "TqlrMemoView of no name in Page1.Name: '" + name + "' is not a valid component name");
        }
    }
}

// A position reads back as the same double, also where 15 digits do not
// hold it; a number 15 digits hold keeps its short form.
TEST(ReportSerializer, NumbersReadBackAsTheSameDouble)
{
    TqlrXMLSerializer s(nullptr);
    // 0.1 + 0.2 is added in double, not long double. The other values cover a long fraction, both
    // ends of the exponent range, one third, a short value and negative zero.
    const long double values[] = {0.1L, 0.1 + 0.2, 123456789.123456789L, 1e308L, -1e-300L, 1.0L / 3, 2.5L, -0.0L};
    for (const long double v : values) {
        TqlrMemoView memo(nullptr), back(nullptr);
        memo.SetLeft(v);
        const std::string xml = s.ObjToXML(&memo);
        s.XMLToObj(xml, &back);
        // The comparison is done as double, so the written digits must give back the same double.
        // Any extra precision a long double may hold is not required to survive.
        EXPECT_EQ(static_cast<double>(back.Left()), static_cast<double>(v)) << xml;
    }
    TqlrMemoView memo(nullptr);
    memo.SetLeft(0.1L);
    // 0.1 still writes as "0.1": extra digits are used only when the short form would read back as
    // a different double.
    EXPECT_NE(s.ObjToXML(&memo).find("Left=\"0.1\""), std::string::npos) << s.ObjToXML(&memo);
}

TEST(ReportSerializer, UnregisteredClassGivesOneErrorAndItsChildrenAreSkipped)
{
    // The unknown class wraps a memo, and a known band with its own memo follows it in the same
    // page.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<TqlrReport>"
        "<TqlrReportPage Name=\"Page1\">"
        "<TqlrMysteryBand Name=\"X1\"><TqlrMemoView Name=\"Lost\"/></TqlrMysteryBand>"
        "<TqlrMasterData Name=\"MasterData1\" Height=\"20\"><TqlrMemoView Name=\"Kept\"/></TqlrMasterData>"
        "</TqlrReportPage></TqlrReport>";
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;  // no message box
    rtl::TMemoryStream in;
    in.WriteString(doc);
    in.SetPosition(0);
    report.LoadFromStream(in);
    ASSERT_EQ(report.Errors()->Count(), 1);
    // The message is the resource text for a class that cannot be found, a space, then the class
    // name from the tag.
    EXPECT_EQ(report.Errors()->Strings(0), GetResources().Get("xrCantFindClass") + " TqlrMysteryBand");
    // The memo inside the unknown element is skipped along with it, while the band that follows is
    // read in full, Height included.
    EXPECT_EQ(report.FindObject("Lost"), nullptr);
    EXPECT_NE(report.FindObject("Kept"), nullptr);
    EXPECT_EQ(report.FindObject("MasterData1")->Height(), 20);
}

TEST(ReportSerializer, ComponentTexts)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    TqlrXMLSerializer s(nullptr);
    // A text holding only a class name creates that object with all defaults, parented to the page
    // given.
    auto* bare = s.ReadComponentStr(page, "TqlrMemoView");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Parent(), page);
    auto* memo = dynamic_cast<TqlrMemoView*>(bare);
    EXPECT_TRUE(memo->Printable());
    EXPECT_EQ(memo->Align(), TqlrAlign::baNone);
    // A text of only spaces creates nothing and returns nullptr rather than throwing.
    EXPECT_EQ(s.ReadComponentStr(page, "   "), nullptr);
    // An unknown class name throws EClassNotFound, unlike the load, which turns an unknown class
    // into an error entry.
    EXPECT_THROW(s.ReadComponentStr(page, "TqlrNoSuchView Left=\"1\""), rtl::EClassNotFound);

    memo->SetBounds(1, 2, 3, 4);
    std::string text = s.WriteComponentStr(memo);
    // The component text is the class name, then its attributes in the same form ObjToXML writes.
    EXPECT_EQ(text.rfind("TqlrMemoView Left=\"1\" Top=\"2\"", 0), 0u) << text;
    auto* copy = dynamic_cast<TqlrMemoView*>(s.ReadComponentStr(page, text));
    EXPECT_EQ(copy->Height(), 4);

    // AllDiff: the serialized attributes, then the base Diff.
    EXPECT_EQ(memo->AllDiff(nullptr), text.substr(text.find(' ') + 1));
    copy->SetLeft(9);
    // substr(13) drops "TqlrMemoView" (12 characters) and its space. The base Diff then adds two
    // spaces and l="9", the short name for the changed Left.
    EXPECT_EQ(copy->AllDiff(memo), s.WriteComponentStr(copy).substr(13) + "  l=\"9\"");
}

TEST(ReportSerializer, DialogComponentPositionsTravelAsPropData)
{
    TqlrReport report(nullptr);
    auto* data = new TqlrDataPage(&report);
    auto* ds = new TqlrUserDataSet(data);
    ds->SetBounds(12.4, 30.6, 28, 28);
    TqlrXMLSerializer s(nullptr);
    s.SetOwner(&report);
    // The owner is set so the data set is written relative to the report. Its position appears in
    // PropData as well as in separate attributes.
    std::string text = s.ObjToXML(ds);
    EXPECT_NE(text.find(" PropData=\""), std::string::npos);
    auto* back = new TqlrUserDataSet(data);
    // The Left and Top attributes are not there to help: only PropData.
    std::size_t at = text.find(" PropData=");
    // Only the text from PropData on is read, so the position has to come from PropData itself.
    s.XMLToObj(text.substr(at), back);
    // The position is kept as whole numbers: 12.4 reads back as 12 and 30.6 as 31.
    EXPECT_EQ(back->Left(), 12);
    EXPECT_EQ(back->Top(), 31);
}

TEST(ReportSerializer, FullNamesOfReferences)
{
    TqlrReport report(nullptr);
    auto* data = new TqlrDataPage(&report);
    auto* ds = new TqlrUserDataSet(data);
    ds->SetName("DS1");
    TqlrXMLSerializer s(nullptr);
    s.SetOwner(&report);
    // With the report as owner, a data set on its data page is named by its own name alone.
    EXPECT_EQ(s.ComponentFullName(ds), "DS1");
    // A band pointing at nothing writes no DataSet; "nil" against an ancestor.
    auto* page = new TqlrReportPage(&report);
    auto* band = new TqlrMasterData(page);
    auto* other = new TqlrMasterData(page);
    other->SetDataSet(ds);
    // A band with no data set and no ancestor writes nothing. Against an ancestor that has one,
    // the difference is written as "nil".
    EXPECT_EQ(s.ObjToXML(band).find("DataSet="), std::string::npos);
    EXPECT_NE(s.ObjToXML(band, "", other).find(" DataSet=\"nil\""), std::string::npos);
    // A fix-up naming nothing leaves the link alone.
    s.XMLToObj(" DataSet=\"Nobody\"", other);
    s.FixupReferences();
    EXPECT_EQ(other->DataSet(), ds);
}

// A data set named "Data", as the report's data page is, owned by the
// report's owner or by none: the saved template binds the band to the data
// set again, with no error.
TEST(ReportSerializer, ADataSetNamedAsTheDataPageIsFoundAgain)
{
    // In the first pass, holder owns ds. In the second, ds has no owner and the unique_ptr deletes
    // it at the end of the pass; that happens after both reports have been deleted, so neither is
    // left pointing at a freed data set.
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned beside the report" : "no owner");
        rtl::TComponent holder(nullptr);
        auto* ds = new TqlrUserDataSet(owned ? &holder : nullptr);
        std::unique_ptr<TqlrUserDataSet> ownerless(owned ? nullptr : ds);
        ds->SetName("Data");
        auto* report = new TqlrReport(&holder);
        report->DataSets()->Add(ds);
        auto* band = new TqlrMasterData(new TqlrReportPage(report));
        band->SetName("MasterData1");
        band->SetDataSet(ds);
        // After CheckDataPage, the report has a data page, which clashes in name with the data set
        // called "Data"; the lookup only needs to find something by that name.
        report->CheckDataPage();
        ASSERT_NE(report->FindObject("Data"), nullptr);
        rtl::TMemoryStream ms;
        report->SaveToStream(ms);
        auto* back = new TqlrReport(&holder);
        back->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ms.SetPosition(0);
        back->LoadFromStream(ms);
        EXPECT_EQ(back->Errors()->Text(), "");
        auto* read = dynamic_cast<TqlrMasterData*>(back->FindObject("MasterData1"));
        ASSERT_NE(read, nullptr);
        // The band must be bound to the very data set held outside the template, found by name
        // despite the clash with the data page.
        EXPECT_EQ(read->DataSet(), ds);
        delete back;
        delete report;
    }
}

TEST(ReportSerializer, CollectionsInBothStreamForms)
{
    TqlrReport report(nullptr);
    TqlrVariables vars;
    vars.SetVariable("Title", rtl::Variant("Caf\x01i"));
    // Not being written as a template: the stream's own collection form,
    // whose "\1c" escapes stand for c + 128 on reading.
    rtl::TMemoryStream plain;
    {
        rtl::TWriter w(plain);
        WriteCollectionXML(vars, w, &report);
    }
    TqlrVariables back;
    plain.SetPosition(0);
    {
        rtl::TReader r(plain);
        ReadCollectionXML(back, r, &report);
    }
    EXPECT_EQ(back.GetVariable("Title").AsString(), "Caf\xC3\xA9");  // 'i' + 128 = U+00E9

    // Being written: a list of attribute texts.
    report.SetIsWriting(true);
    rtl::TMemoryStream listed;
    {
        rtl::TWriter w(listed);
        WriteCollectionXML(vars, w, &report);
    }
    report.SetIsWriting(false);
    EXPECT_NE(std::string(listed.View()).find("Name=\"Title\""), std::string::npos);
    TqlrVariables again;
    listed.SetPosition(0);
    {
        rtl::TReader r(listed);
        ReadCollectionXML(again, r, &report);
    }
    EXPECT_EQ(again.Count(), 1);
    EXPECT_EQ(again.GetItem(0)->Name(), "Title");
}

TEST(ReportSerializer, StylesTravelWithTheTemplate)
{
    TqlrReport report(nullptr);
    TqlrStyleItem* s = report.Styles()->Add();
    s->SetName("Heading");
    s->SetColor(gui::clAqua);
    // The styles' name holds quotes and a UTF-8 character, so it has to be escaped and decoded on
    // the way through.
    report.Styles()->SetName("Office \"look\" \xC3\xA9");
    auto* memo = new TqlrMemoView(new TqlrReportPage(&report));
    memo->SetName("Memo1");
    memo->SetStyle("Heading");
    rtl::TMemoryStream ms;
    report.SaveToStream(ms);
    TqlrReport back(nullptr);
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    ASSERT_EQ(back.Styles()->Count(), 1);
    EXPECT_EQ(back.Styles()->Item(0)->Color(), gui::clAqua);
    EXPECT_EQ(back.Styles()->Name(), report.Styles()->Name());
    auto* m = dynamic_cast<TqlrMemoView*>(back.FindObject("Memo1"));
    EXPECT_EQ(m->Style(), "Heading");
    // The memo's colour is never set directly. After loading it matches the aqua of its style
    // "Heading".
    EXPECT_EQ(m->Color(), gui::clAqua);

    // A template whose styles have no name gives the report none.
    report.Styles()->SetName("");
    // The stream is emptied, written again and read into the same report whose styles were named.
    // The name must be cleared, not left from the earlier load.
    ms.Clear();
    report.SaveToStream(ms);
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    EXPECT_EQ(back.Styles()->Name(), "");
}

TEST(ReportSerializer, PathsAndErrorHandling)
{
    gui::TForm form(nullptr);
    form.SetName("MainForm");
    // Registering the form globally is what lets a path start with a form name such as "MainForm".
    // It is removed again after the reference checks.
    rtl::AddGlobalComponent(&form);
    auto* ds = new TqlrUserDataSet(&form);
    ds->SetName("FormData");
    TqlrReport report(&form);
    // The data set belongs to the report's own owner, so its name needs no form prefix. For a
    // report with no owner, the form's name is put in front.
    EXPECT_EQ(ComponentFullName(ds, &report), "FormData");  // the report's own owner
    TqlrReport other(nullptr);
    EXPECT_EQ(ComponentFullName(ds, &other), "MainForm.FormData");
    EXPECT_EQ(ComponentFullName(nullptr, &other), "");
    EXPECT_EQ(FindComponentByPath(&other, "MainForm.FormData"), ds);
    EXPECT_EQ(FindComponentByPath(&report, "FormData"), ds);
    // A path fails when either the form or the component in it is not found; both cases give
    // nullptr.
    EXPECT_EQ(FindComponentByPath(&other, "MainForm.Nothing"), nullptr);
    EXPECT_EQ(FindComponentByPath(&other, "NoForm.FormData"), nullptr);

    // A band of a report refers to the form's data set across the form.
    auto* band = new TqlrMasterData(new TqlrReportPage(&other));
    TqlrXMLSerializer s(nullptr);
    s.SetOwner(&other);
    s.XMLToObj(" DataSet=\"MainForm.FormData\"", band);
    s.FixupReferences();
    EXPECT_EQ(band->DataSet(), ds);
    rtl::RemoveGlobalComponent(&form);

    // In rethrow mode the error handler raises an rtl::Exception. In silent mode the same call
    // returns quietly.
    other.EngineOptions()->NewSilentMode = TqlrSilentMode::simReThrow;
    EXPECT_THROW(ReportErrorHandler(&other, "boom"), rtl::Exception);
    other.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    EXPECT_NO_THROW(ReportErrorHandler(&other, "quiet"));
}

// A damaged template keeps what was read before the damage; the errors say
// what failed and where, and the load does not raise.
TEST(ReportSerializer, DamagedTemplateKeepsWhatWasReadAndSaysWhere)
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<TqlrReport><TqlrReportPage Name=\"Page1\">\r\n"
        "<TqlrMasterData Name=\"MasterData1\" Height=\"20\"><TqlrMemoView Name=\"Kept\" Font.Size=\"1x\"/>\r\n";
    const struct {
        const char* damage;
        const char* error;
    } cases[] = {
        {"<TqlrMemoView Na", "Invalid file format (line 4)"},                          // cut off in a tag
        {"\r\n<TqlrMemoView Name=\"A<B\"/>", "Invalid file format (line 5)"},          // "<" inside a tag
        {"</TqlrBand></TqlrReportPage></TqlrReport>", "Invalid file format (line 4)"},  // wrong closing tag
        {"<TqlrMemoView Name=\"Last\"/>", "Invalid file format: the file is cut off"},  // cut off between tags
    };
    for (const auto& c : cases) {
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        rtl::TMemoryStream in;
        in.WriteString(head + c.damage);
        in.SetPosition(0);
        EXPECT_NO_THROW(report.LoadFromStream(in)) << c.damage;
        // IndexOf must find the exact message among all the errors, since the bad attribute adds
        // another one.
        EXPECT_GE(report.Errors()->IndexOf(c.error), 0) << c.damage << "\n" << report.Errors()->Text();
        ASSERT_NE(report.FindObject("MasterData1"), nullptr) << c.damage;
        EXPECT_EQ(report.FindObject("MasterData1")->Height(), 20);
        EXPECT_NE(report.FindObject("Kept"), nullptr) << c.damage;
        // A bad attribute names its object and attribute.
        bool named = false;
        for (int i = 0; i < report.Errors()->Count(); ++i)
            named = named || report.Errors()->Strings(i).rfind("Kept.Font.Size: ", 0) == 0;
        EXPECT_TRUE(named) << report.Errors()->Text();
    }
}

// In documents of the old format, "u" values and memo texts hold UTF-8
// bytes: they are decoded; "x" is the single-byte text as it was.
TEST(ReportSerializer, OldFormatUTF8TextsAreDecoded)
{
    // The declaration has no encoding, which marks the old format. U and T hold the UTF-8 bytes
    // for "été", X holds the single-byte form, and Latin's u holds bytes that are not valid UTF-8.
    const std::string doc =
        "<?xml version=\"1.0\"?>\r\n"
        "<TqlrReport><TqlrReportPage Name=\"Page1\">"
        "<TqlrMemoView Name=\"U\" u=\"\xC3\xA9t\xC3\xA9\"/>"
        "<TqlrMemoView Name=\"T\" Text=\"\xC3\xA9t\xC3\xA9\"/>"
        "<TqlrMemoView Name=\"X\" x=\"\xE9t\xE9\"/>"
        "<TqlrMemoView Name=\"Latin\" u=\"\xE9t\xE9\"/>"
        "</TqlrReportPage></TqlrReport>";
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    rtl::TMemoryStream in;
    in.WriteString(doc);
    in.SetPosition(0);
    report.LoadFromStream(in);
    EXPECT_EQ(report.Errors()->Count(), 0) << report.Errors()->Text();
    for (const char* name : {"U", "T", "X", "Latin"}) {
        auto* memo = dynamic_cast<TqlrCustomMemoView*>(report.FindObject(name));
        ASSERT_NE(memo, nullptr) << name;
        // All four texts must come out the same, so a "u" value that is not valid UTF-8 is read as
        // single-byte text, like "x".
        EXPECT_EQ(memo->Text(), "été") << name;
    }
}

// A class that starts with values other than its declared defaults (a
// sub-report starts framed and silver) keeps a value the user set
// back to the declared default through a save and a load.
TEST(ReportSerializer, ValuesSetBackToTheDeclaredDefaultSurviveAReload)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("MasterData1");
    auto* sub = new TqlrSubreport(band);
    sub->SetName("Subreport1");
    // An empty frame set and clNone are the declared defaults but not the values a new sub-report
    // starts with. They must therefore be written, or a load would put back the frame and silver.
    sub->Frame()->SetTyp(TqlrFrameTypes{});
    sub->SetColor(gui::clNone);

    TqlrReport back(nullptr);
    rtl::TMemoryStream ms;
    report.SaveToStream(ms);
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    auto* read = dynamic_cast<TqlrSubreport*>(back.FindObject("Subreport1"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Frame()->Typ() == TqlrFrameTypes{}) << "the frame lines stay off";
    EXPECT_EQ(read->Color(), gui::clNone);
    // A new sub-report still reads back framed, without the values written.
    auto* plain = new TqlrSubreport(band);
    plain->SetName("Subreport2");
    rtl::TMemoryStream again;
    report.SaveToStream(again);
    again.SetPosition(0);
    back.LoadFromStream(again);
    auto* framed = dynamic_cast<TqlrSubreport*>(back.FindObject("Subreport2"));
    ASSERT_NE(framed, nullptr);
    EXPECT_TRUE(framed->Frame()->Typ() == plain->Frame()->Typ());
    // Without any frame or colour written, a new sub-report must still come back framed and
    // silver, as constructed.
    EXPECT_EQ(framed->Color(), gui::clSilver);
}

// A dot-matrix memo starts with no gaps and single spacing; one given the
// declared defaults instead, with the page's font style or its own, keeps
// them through a save and a load.
TEST(ReportSerializer, DotMatrixMemoGapsAtTheDeclaredDefaultsSurviveAReload)
{
    for (const bool ownStyle : {false, true}) {
        SCOPED_TRACE(ownStyle ? "own font style" : "page's font style");
        TqlrReport report(nullptr);
        report.SetDotMatrixReport(true);
        auto* page = new TqlrDMPPage(&report);
        page->SetName("Page1");
        auto* band = new TqlrMasterData(page);
        band->SetName("MasterData1");
        auto* memo = new TqlrDMPMemoView(band);
        memo->SetName("Memo1");
        // In the second pass the memo has a bold style of its own; in the first it keeps the
        // page's.
        if (ownStyle) memo->SetFontStyle(TqlrDMPFontStyles{TqlrDMPFontStyle::fsxBold});
        // Gaps of 2 and 1 and line spacing 2 are the declared defaults but not the starting
        // values, so a writer that skips defaults would lose them.
        memo->SetGapX(2);
        memo->SetGapY(1);
        memo->SetLineSpacing(2);

        rtl::TMemoryStream ms;
        report.SaveToStream(ms);
        ms.SetPosition(0);
        TqlrReport back(nullptr);
        back.LoadFromStream(ms);
        auto* read = dynamic_cast<TqlrDMPMemoView*>(back.FindObject("Memo1"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GapX(), 2);
        EXPECT_EQ(read->GapY(), 1);
        EXPECT_EQ(read->LineSpacing(), 2);
        // The bold style comes back only when the memo had set it itself.
        EXPECT_EQ(read->FontStyle() == TqlrDMPFontStyles{TqlrDMPFontStyle::fsxBold}, ownStyle);
        EXPECT_TRUE(read->Font()->Style() == memo->Font()->Style());
    }
}

// Under a page with a font style, a dot-matrix memo that takes the page's
// font (from the start, or put back to it after a style of its own) keeps
// its gaps, spacing and style, and a line its style, read into a new report
// and into the one that saved them.
TEST(ReportSerializer, DotMatrixObjectsUnderAStyledPageKeepTheirValuesThroughAReload)
{
    using S = TqlrDMPFontStyle;
    // Three page styles are tried: none, one flag, and two flags together.
    const std::vector<TqlrDMPFontStyles> pageStyles{TqlrDMPFontStyles{}, TqlrDMPFontStyles{S::fsxBold},
                                                    TqlrDMPFontStyles{S::fsxItalic, S::fsxUnderline}};
    for (const TqlrDMPFontStyles& pageStyle : pageStyles) {
        for (const bool putBack : {false, true}) {
            SCOPED_TRACE("page style " + std::to_string(pageStyle.ToMask()) + (putBack ? ", put back" : ""));
            TqlrReport report(nullptr);
            report.SetDotMatrixReport(true);
            auto* page = new TqlrDMPPage(&report);
            page->SetName("Page1");
            page->SetFontStyle(pageStyle);
            auto* band = new TqlrMasterData(page);
            band->SetName("MasterData1");
            auto* memo = new TqlrDMPMemoView(band);
            memo->SetName("Memo1");
            // Giving the memo a style of its own and then setting ParentFont back makes it take
            // the page's style again, the same as a memo that never left it.
            if (putBack) {
                memo->SetFontStyle(TqlrDMPFontStyles{S::fsxCondensed});
                memo->SetParentFont(true);
            }
            memo->SetGapX(7);
            memo->SetGapY(3);
            memo->SetLineSpacing(5);
            memo->SetCharSpacing(2);
            auto* line = new TqlrDMPLineView(band);
            line->SetName("Line1");
            // Before saving, both the memo and the line show the page's style.
            EXPECT_TRUE(memo->FontStyle() == pageStyle);
            EXPECT_TRUE(line->FontStyle() == pageStyle);

            rtl::TMemoryStream ms;
            report.SaveToStream(ms);
            TqlrReport fresh(nullptr);
            // The stream is read once into a new report and once into the report that wrote it.
            // The position is reset before each load, since the first load leaves it at the end.
            for (TqlrReport* into : {&fresh, &report}) {
                SCOPED_TRACE(into == &fresh ? "new report" : "same report");
                ms.SetPosition(0);
                into->LoadFromStream(ms);
                auto* m = dynamic_cast<TqlrDMPMemoView*>(into->FindObject("Memo1"));
                auto* l = dynamic_cast<TqlrDMPLineView*>(into->FindObject("Line1"));
                ASSERT_NE(m, nullptr);
                ASSERT_NE(l, nullptr);
                EXPECT_TRUE(m->ParentFont());
                EXPECT_EQ(m->GapX(), 7);
                EXPECT_EQ(m->GapY(), 3);
                EXPECT_EQ(m->LineSpacing(), 5);
                EXPECT_EQ(m->CharSpacing(), 2);
                // The masks are compared so that a failure prints the numbers, not just a false
                // comparison.
                EXPECT_EQ(m->FontStyle().ToMask(), pageStyle.ToMask());
                EXPECT_EQ(l->FontStyle().ToMask(), pageStyle.ToMask());
            }
        }
    }
}
