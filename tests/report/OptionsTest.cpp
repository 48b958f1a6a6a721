// Report options with their defaults and selective Assign, the password
// check through a scripted dialog, styles and style sheets.

#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "report/qlrClass.h"
#include "report/qlrXML.h"

using namespace qlr;

TEST(ReportOptions, DefaultsAndSelectiveAssign)
{
    TqlrEngineOptions e;
    EXPECT_FALSE(e.SilentMode());
    EXPECT_EQ(e.NewSilentMode, TqlrSilentMode::simMessageBoxes);
    e.SetSilentMode(true);
    EXPECT_EQ(e.NewSilentMode, TqlrSilentMode::simSilent);
    e.NewSilentMode = TqlrSilentMode::simReThrow;
    EXPECT_FALSE(e.SilentMode());
    e.SetSilentMode(false);
    EXPECT_EQ(e.NewSilentMode, TqlrSilentMode::simMessageBoxes);

    TqlrEngineOptions src;
    src.DestroyForms = false;
    src.EnableThreadSafe = true;
    src.UseGlobalDataSetList = false;
    src.DoublePass = true;
    src.MaxMemSize = 99;
    src.TempDir = "/x";
    TqlrEngineOptions dst;
    dst.Assign(&src);
    EXPECT_TRUE(dst.DestroyForms);
    EXPECT_FALSE(dst.EnableThreadSafe);
    EXPECT_TRUE(dst.UseGlobalDataSetList);
    EXPECT_TRUE(dst.DoublePass);
    EXPECT_EQ(dst.MaxMemSize, 99);
    EXPECT_EQ(dst.TempDir, "/x");

    TqlrPreviewOptions p;
    EXPECT_EQ(p.Buttons.ToMask(), 0x0FFFu);
    EXPECT_FALSE(p.Buttons.Contains(TqlrPreviewButton::pbNoClose));

    TqlrPrintOptions print;
    EXPECT_EQ(print.Printer, "Default");
    print.Duplex = TqlrDuplexMode::dmVertical;
    TqlrPrintOptions other;
    other.Copies = 3;
    other.SwapPageSize = true;
    other.PrnOutFileName = "out.prn";
    other.Duplex = TqlrDuplexMode::dmHorizontal;
    print.Assign(&other);
    EXPECT_EQ(print.Copies, 3);
    EXPECT_FALSE(print.SwapPageSize);
    EXPECT_EQ(print.PrnOutFileName, "");
    EXPECT_EQ(print.Duplex, TqlrDuplexMode::dmVertical);

    TqlrReportOptions r;
    r.Name = "Title";
    r.Description()->Add("line");
    r.PrevPassword = "secret";
    TqlrReportOptions r2;
    r2.Assign(&r);
    EXPECT_EQ(r2.Name, "Title");
    EXPECT_EQ(r2.Description()->Text(), "line\n");
    EXPECT_EQ(r2.PrevPassword, "");
}

TEST(ReportOptions, OptionsTravelWithTheTemplate)
{
    TqlrReport a(nullptr);
    a.EngineOptions()->DoublePass = true;
    a.PreviewOptions()->Zoom = 1.5;
    a.PreviewOptions()->OutlineVisible = true;
    a.PrintOptions()->Printer = "Office";
    a.ReportOptions()->Password = "pw";
    rtl::TMemoryStream ms;
    a.SaveToStream(ms);
    std::string xml(ms.View());
    EXPECT_NE(xml.find("ReportOptions.Password=\"fm\""), std::string::npos);  // each code less 10
    TqlrReport b(nullptr);
    ms.SetPosition(0);
    b.LoadFromStream(ms);
    EXPECT_TRUE(b.EngineOptions()->DoublePass);
    // The host's preview settings stay; the outline settings travel.
    EXPECT_EQ(b.PreviewOptions()->Zoom, 1.0L);
    EXPECT_TRUE(b.PreviewOptions()->OutlineVisible);
    EXPECT_EQ(b.PrintOptions()->Printer, "Office");
    EXPECT_EQ(b.ReportOptions()->Password, "pw");
}

TEST(ReportOptions, PasswordIsAskedAtMostOnce)
{
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    auto* dialogs = scripted.get();
    auto previous = gui::SetDialogService(std::move(scripted));
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    TqlrReportOptions& o = *report.ReportOptions();
    o.Password = "pw";
    dialogs->InputAnswers.push_back({true, "wrong"});
    EXPECT_FALSE(o.CheckPassword());
    EXPECT_EQ(report.Errors()->IndexOf("Invalid password"), 0);
    dialogs->InputAnswers.push_back({true, "pw"});
    EXPECT_TRUE(o.CheckPassword());
    EXPECT_TRUE(o.CheckPassword());  // not asked again
    EXPECT_EQ(dialogs->Calls.size(), 2u);
    o.Password.clear();
    EXPECT_TRUE(o.CheckPassword());
    gui::SetDialogService(std::move(previous));
}

TEST(ReportStyles, NamesAndApplying)
{
    TqlrReport report(nullptr);
    TqlrStyles* styles = report.Styles();
    TqlrStyleItem* s1 = styles->Add();
    s1->SetName("Style1");
    s1->SetColor(gui::clYellow);
    s1->Font()->SetSize(14);
    TqlrStyleItem* s3 = styles->Add();
    s3->SetName("Style3");
    TqlrStyleItem* s = styles->Add();
    EXPECT_THROW(s->SetName("STYLE1"), rtl::Exception);
    s->CreateUniqueName();
    EXPECT_EQ(s->Name(), "Style2");

    auto* page = new TqlrReportPage(&report);
    auto* memo = new TqlrMemoView(page);
    memo->SetStyle("style1");
    EXPECT_EQ(memo->Color(), gui::clYellow);
    EXPECT_EQ(memo->Font()->Size(), 14);
    EXPECT_FALSE(memo->ParentFont());
    auto* orphan = new TqlrMemoView(page);
    orphan->SetStyle("Gone");
    styles->Apply();
    EXPECT_EQ(orphan->Style(), "");
    EXPECT_EQ(memo->Style(), "style1");
}

TEST(ReportStyles, FilesAndSheets)
{
    TqlrStyles styles;
    styles.SetName("Plain");
    TqlrStyleItem* item = styles.Add();
    item->SetName("Heading");
    item->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftBottom});
    rtl::TMemoryStream ms;
    styles.SaveToStream(ms);
    std::string xml(ms.View());
    EXPECT_NE(xml.find("<style Name=\"Plain\">"), std::string::npos);
    EXPECT_NE(xml.find("<item Name=\"Heading\""), std::string::npos);
    TqlrStyles back;
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Name(), "Plain");
    EXPECT_EQ(back.Find("heading")->Frame()->Typ().ToMask(), 8u);

    TqlrStyleSheet sheet;
    sheet.Add()->SetName("A");
    sheet.Add()->SetName("B");
    sheet.Items(1)->Add()->SetName("X");
    rtl::TMemoryStream sheetStream;
    sheet.SaveToStream(sheetStream);
    TqlrStyleSheet sheetBack;
    sheetStream.SetPosition(0);
    sheetBack.LoadFromStream(sheetStream);
    ASSERT_EQ(sheetBack.Count(), 2);
    EXPECT_EQ(sheetBack.IndexOf("b"), 1);
    EXPECT_EQ(sheetBack.Find("B")->Count(), 1);

    // A document of another kind raises and keeps what was loaded before
    // (taken as empty, the next save would replace the user's file): a
    // style sheet read as one style collection, a style or a report read
    // as a style sheet.
    TqlrStyles wrong;
    wrong.Add()->SetName("Stale");
    sheetStream.SetPosition(0);
    try {
        wrong.LoadFromStream(sheetStream);
        ADD_FAILURE() << "a style sheet read as a style";
    } catch (const TqlrInvalidXMLException& e) {
        EXPECT_EQ(e.Message(), "Not a style: the document is \"stylesheet\"");
    }
    EXPECT_EQ(wrong.Count(), 1);
    for (const std::string& other : {xml, std::string("<?xml version=\"1.0\"?><report/>")}) {
        rtl::TStringStream in(other);
        EXPECT_THROW(sheetBack.LoadFromStream(in), TqlrInvalidXMLException) << other;
        EXPECT_EQ(sheetBack.Count(), 2);
    }

    // A damaged or cut-off file raises and keeps what was loaded before; so
    // does one naming two styles alike (case ignored), which would leave one
    // of them without a name, and one holding an unknown entity or a
    // reference to no character.
    const std::string sheetText(sheetStream.View());
    auto withItem = [](std::string text, const std::string& attributes) {
        return text.insert(text.rfind("</style>"), "<item " + attributes + "/>");
    };
    std::string badName = xml;
    badName.replace(badName.find("Plain"), 5, "&bogus;");
    for (const std::string& bad : {xml.substr(0, xml.rfind("</style>")), xml.substr(0, xml.size() / 2) + "<<",
                                   sheetText.substr(0, sheetText.rfind("</stylesheet>")),
                                   withItem(xml, "Name=\"HEADING\""), withItem(sheetText, "Name=\"x\""),
                                   withItem(xml, "Name=\"A&#55296;\""),
                                   withItem(sheetText, "Name=\"&nbsp;\""), badName}) {
        rtl::TStringStream in1(bad), in2(bad);
        EXPECT_THROW(back.LoadFromStream(in1), TqlrInvalidXMLException) << bad;
        EXPECT_EQ(back.Count(), 1);
        EXPECT_EQ(back.Name(), "Plain");
        EXPECT_THROW(sheetBack.LoadFromStream(in2), TqlrInvalidXMLException) << bad;
        EXPECT_EQ(sheetBack.Count(), 2);
    }
}

namespace {

std::string StylesText(TqlrStyles& styles)
{
    rtl::TMemoryStream ms;
    styles.SaveToStream(ms);
    return std::string(ms.View());
}

} // namespace

// Whatever naming accepts is written and read back, in a style file and in a
// style sheet; what naming refuses as the same name a file is refused for.
// Both sides compare names alike, also where upper-casing would merge two
// letters that lower-casing keeps apart.
TEST(ReportStyles, NamingAndReadingAgree)
{
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"", ""},                                     // items of no name, as Add gives them
        {"Heading", ""},
        {"Style1", "STYLE1"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},   // été / ÉTÉ
        {"\xC4\xB1", "I"},                            // dotless i / I
        {"\xC4\xB1", "i"},                            // dotless i / i
        {"stra\xC3\x9F" "e", "STRASSE"},
        {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92"},     // αβ / ΑΒ
        {"\xC3", "\xC3\x83"},                         // a stray byte / Ã
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a + " / " + b);
        TqlrStyles styles;
        styles.SetName("s");
        TqlrStyleItem* first = styles.Add();
        first->SetName(a);
        first->SetColor(gui::clRed);
        TqlrStyleItem* second = styles.Add();
        second->SetColor(gui::clBlue);
        bool named = true;
        try {
            second->SetName(b);
        } catch (const rtl::Exception&) {
            named = false;
        }
        if (named) {
            const std::string text = StylesText(styles);
            rtl::TStringStream in(text);
            TqlrStyles back;
            try {
                back.LoadFromStream(in);
            } catch (const rtl::Exception& e) {
                ADD_FAILURE() << "written, then refused: " << e.Message();
                continue;
            }
            ASSERT_EQ(back.Count(), 2) << text;
            EXPECT_EQ(back.Item(0)->Name(), a);
            EXPECT_EQ(back.Item(1)->Name(), b);
            EXPECT_EQ(back.Item(1)->Color(), gui::clBlue);

            TqlrStyleSheet sheet;
            sheet.Add()->Assign(&styles);
            rtl::TMemoryStream ms;
            sheet.SaveToStream(ms);
            ms.SetPosition(0);
            TqlrStyleSheet sheetBack;
            sheetBack.LoadFromStream(ms);
            ASSERT_EQ(sheetBack.Count(), 1);
            EXPECT_EQ(sheetBack.Items(0)->Count(), 2);
        } else {
            // A file naming both, refused whole.
            const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                                     "<style Name=\"s\"><item Name=\"" + StrToXML(a) + "\"/><item Name=\"" +
                                     StrToXML(b) + "\"/></style>";
            rtl::TStringStream in(text);
            TqlrStyles back;
            back.Add()->SetName("Kept");
            try {
                back.LoadFromStream(in);
                ADD_FAILURE() << "naming refused it, the file was read: " << text;
            } catch (const TqlrInvalidXMLException& e) {
                EXPECT_EQ(e.Message(), "Duplicate style name \"" + b + "\"");
            }
            EXPECT_EQ(back.Count(), 1);
        }
    }
}

// An attribute the item cannot take (a colour, frame width or font style
// that is no number, a property the item lacks) is skipped: the file is not
// refused for it, the property keeps what the item held, and the other
// items come whole.
TEST(ReportStyles, AnAttributeItCannotTakeIsSkipped)
{
    TqlrStyles styles;
    TqlrStyleItem* a = styles.Add();
    a->SetName("A");
    a->SetColor(gui::clRed);
    TqlrStyleItem* b = styles.Add();
    b->SetName("B");
    b->SetColor(gui::clBlue);
    b->Font()->SetSize(14);
    const std::string good = StylesText(styles);
    for (const char* attribute :
         {"Color=\"zzz\"", "Frame.Width=\"q\"", "Font.Style=\"x\"", "Font.Style=\"99999999999\"", "Font.Size=\"\"",
          "NoSuchProp=\"1\""}) {
        std::string bad = good;
        bad.insert(bad.find("/>", bad.find("Name=\"B\"")), std::string(" ") + attribute);
        rtl::TStringStream in(bad);
        TqlrStyles back;
        ASSERT_NO_THROW(back.LoadFromStream(in)) << bad;
        ASSERT_EQ(back.Count(), 2) << bad;
        EXPECT_EQ(back.Item(0)->Color(), gui::clRed) << bad;
        EXPECT_EQ(back.Item(1)->Name(), "B") << bad;
        EXPECT_EQ(back.Item(1)->Color(), gui::clBlue) << bad;
        EXPECT_EQ(back.Item(1)->Font()->Size(), 14) << bad;
    }
}
