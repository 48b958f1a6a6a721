// Report options with their defaults and selective Assign, the password
// check through a scripted dialog, styles and style sheets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"
#include "report/qlrClass.h"
#include "report/qlrXML.h"
#include "tests/common/TestPaths.h"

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

namespace {

// One published value of a report or of one of its option objects.
struct Published {
    rtl::TObject* Owner;
    const rtl::TPropInfo* Prop;
    std::string Path;  // "PrintOptions.Duplex"
};

// Every published value of the report and of the objects it publishes that
// are neither components nor lists (its option objects); a list (script
// text, description) is one value.
std::vector<Published> PublishedValues(TqlrReport& report)
{
    std::vector<Published> values;
    auto add = [&values](rtl::TObject* owner, const std::string& prefix, auto& self) -> void {
        for (const rtl::TPropInfo* p : owner->ClassType()->Properties()) {
            rtl::TObject* sub = p->Kind() == rtl::TTypeKind::tkClass ? p->GetObject(owner) : nullptr;
            if (sub && !dynamic_cast<rtl::TStringList*>(sub))
                self(sub, prefix + p->Name() + ".", self);
            else
                values.push_back({owner, p, prefix + p->Name()});
        }
    };
    add(&report, "", add);
    return values;
}

Published Find(const std::vector<Published>& values, const std::string& path)
{
    for (const Published& v : values)
        if (v.Path == path) return v;
    ADD_FAILURE() << "no published value " << path;
    return values.front();
}

std::string ValueText(const Published& v)
{
    switch (v.Prop->Kind()) {
    case rtl::TTypeKind::tkClass:
        return static_cast<rtl::TStringList*>(v.Prop->GetObject(v.Owner))->Text();
    case rtl::TTypeKind::tkFloat: {
        char text[64];
        std::snprintf(text, sizeof text, "%.19Lg", v.Prop->GetFloat(v.Owner));
        return text;
    }
    default:
        return v.Prop->PropType()->IsString() ? v.Prop->GetStr(v.Owner) : std::to_string(v.Prop->GetOrd(v.Owner));
    }
}

// Moves a value of a new report away from its default, each step k to
// another value.  The parent report is a real template, so that the report
// becomes an heir.
void SetAway(const Published& v, int k, const std::string& parent)
{
    const rtl::TTypeInfo* t = v.Prop->PropType();
    const std::string text = "away " + std::to_string(k);
    if (v.Path == "ParentReport") {
        v.Prop->SetStr(v.Owner, parent);
    } else if (v.Path == "Name") {
        v.Prop->SetStr(v.Owner, "Away" + std::to_string(k));
    } else if (v.Prop->Kind() == rtl::TTypeKind::tkClass) {
        static_cast<rtl::TStringList*>(v.Prop->GetObject(v.Owner))->SetText(text + "\n");
    } else if (t->IsString()) {
        v.Prop->SetStr(v.Owner, text);
    } else if (v.Prop->Kind() == rtl::TTypeKind::tkFloat) {
        v.Prop->SetFloat(v.Owner, t->IsDateTime ? 40000.25L + k : v.Prop->GetFloat(v.Owner) + 0.25L * k);
    } else if (v.Prop->Kind() == rtl::TTypeKind::tkSet) {
        v.Prop->SetOrd(v.Owner, v.Prop->GetOrd(v.Owner) ^ (int64_t{1} << k));
    } else if (v.Prop->Kind() == rtl::TTypeKind::tkEnumeration) {
        const int64_t lo = t->EnumBase ? t->EnumMin : 0;
        const int64_t n = t->EnumBase ? t->EnumMax - lo + 1 : static_cast<int64_t>(t->EnumNames.size());
        const int64_t now = v.Prop->GetOrd(v.Owner) - lo;
        const int64_t away = (now + k) % n == now ? (now + 1) % n : (now + k) % n;
        v.Prop->SetOrd(v.Owner, lo + away);
    } else {
        v.Prop->SetOrd(v.Owner, v.Prop->GetOrd(v.Owner) + 6 * k);
    }
}

// The values a load leaves as the host set them: the report's name, the
// engine options but the three the template brings, the preview window's
// settings, and where the report keeps its design copy.  Every other value
// is the template's.
const std::set<std::string> kHostValues = {"Name",
    "EngineOptions.MaxMemSize", "EngineOptions.PrintIfEmpty", "EngineOptions.SilentMode",
    "EngineOptions.NewSilentMode", "EngineOptions.TempDir", "EngineOptions.UseFileCache",
    "PreviewOptions.AllowEdit", "PreviewOptions.Buttons", "PreviewOptions.DoubleBuffered",
    "PreviewOptions.Maximized", "PreviewOptions.MDIChild", "PreviewOptions.Modal",
    "PreviewOptions.ShowCaptions", "PreviewOptions.Zoom", "PreviewOptions.ZoomMode",
    "PreviewOptions.PictureCacheInFile", "PreviewOptions.RTLPreview", "StoreInDFM"};

} // namespace

// A template loaded into a report that held another reads as it reads into
// a new report: each published value of the report and its option objects
// is set away from its default first, one at a time and all at once.  The
// first template leaves every value at its default (a print to the printer,
// no swap, no duplex, tag 0); the second sets every value of its own.
TEST(ReportOptions, ALoadOverAnotherTemplateReadsAsIntoANewReport)
{
    const auto dir = tectest::ScratchDir("options-load-over");
    const std::string parent = (dir / "parent.qr3").string(), plain = (dir / "plain.qr3").string(),
                      full = (dir / "full.qr3").string();
    for (const std::string& file : {parent, plain}) {
        TqlrReport t(nullptr);
        (new TqlrReportPage(&t))->SetName(file == parent ? "ParentPage" : "Page1");
        t.SaveToFile(file);
    }
    {
        TqlrReport t(nullptr);
        (new TqlrReportPage(&t))->SetName("Page1");
        for (const Published& v : PublishedValues(t))
            if (v.Path != "ParentReport" && v.Prop->IsWritable()) SetAway(v, 2, parent);
        t.SaveToFile(full);
    }
    const std::vector<std::string> paths = [] {
        TqlrReport r(nullptr);
        std::vector<std::string> p;
        for (const Published& v : PublishedValues(r)) p.push_back(v.Path);
        return p;
    }();
    for (const std::string& host : kHostValues)
        EXPECT_NE(std::find(paths.begin(), paths.end(), host), paths.end()) << host;

    // Each value alone, then all of them.
    std::vector<std::vector<std::string>> awaySets;
    for (const std::string& path : paths) awaySets.push_back({path});
    awaySets.push_back(paths);
    for (const std::string& file : {plain, full}) {
        TqlrReport fresh(nullptr);
        ASSERT_TRUE(fresh.LoadFromFile(file));
        const std::vector<Published> want = PublishedValues(fresh);
        for (const std::vector<std::string>& away : awaySets) {
            SCOPED_TRACE(file + (away.size() == 1 ? ", away: " + away[0] : ", all away"));
            TqlrReport same(nullptr);
            (new TqlrReportPage(&same))->SetName("Held");
            std::vector<Published> values = PublishedValues(same);
            for (const std::string& path : away)
                if (Find(values, path).Prop->IsWritable()) SetAway(Find(values, path), 1, parent);
            std::vector<std::string> before;
            for (const Published& v : values) before.push_back(ValueText(v));
            ASSERT_TRUE(same.LoadFromFile(file));
            ASSERT_EQ(same.Errors()->Count(), 0) << same.Errors()->Text();
            values = PublishedValues(same);
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (kHostValues.count(values[i].Path))
                    EXPECT_EQ(ValueText(values[i]), before[i]) << values[i].Path << " is the host's";
                else
                    EXPECT_EQ(ValueText(values[i]), ValueText(want[i])) << values[i].Path;
            }
            EXPECT_EQ(same.FindObject("Held"), nullptr);
        }
    }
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

// Two styles of one name are what the reader refuses: copying a style's
// look over another keeps the other's name, and an item of another list
// holding a name of this one is refused as SetName refuses it, staying in
// its own list, so what is saved reads back.
TEST(ReportStyles, NoSaveHoldsTwoStylesOfOneName)
{
    TqlrStyles styles;
    TqlrStyleItem* heading = styles.Add();
    heading->SetName("Heading");
    heading->SetColor(gui::clRed);
    TqlrStyleItem* body = styles.Add();
    body->SetName("Body");
    body->Assign(heading);
    EXPECT_EQ(body->Name(), "Body");
    EXPECT_EQ(body->Color(), gui::clRed) << "the look is copied";
    TqlrStyles copy;
    copy.Assign(&styles);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Item(0)->Name(), "Heading");
    EXPECT_EQ(copy.Item(1)->Name(), "Body");
    TqlrStyleItem loose(nullptr);
    loose.Assign(heading);
    EXPECT_EQ(loose.Name(), "Heading") << "an item of no list takes the name";

    const std::string file = (tectest::ScratchDir("styles-one-name") / "styles.fs3").string();
    styles.SaveToFile(file);
    TqlrStyles other;
    other.Add()->SetName("HEADING");
    try {
        other.Item(0)->SetCollection(&styles);
        ADD_FAILURE() << "a second style named Heading joined the list";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Duplicate name");
    }
    EXPECT_EQ(other.Count(), 1) << "the refused style stays in its list";
    styles.SaveToFile(file);
    TqlrStyles back;
    back.LoadFromFile(file);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Item(0)->Name(), "Heading");
    EXPECT_EQ(back.Item(1)->Name(), "Body");
}

// Style sets of a sheet are found by name, case aside: a sheet naming one
// twice is refused by the writer in the reader's words.  A file naming one
// twice (as the writer once wrote) is read whole: the later set takes a
// name of its own, the load says so, and the sheet saves again.
TEST(ReportStyles, NoSheetHoldsTwoStyleSetsOfOneName)
{
    const std::string refusal = "Duplicate style set name \"same\" in the style sheet";
    TqlrStyleSheet sheet;
    sheet.Add()->SetName("Same");
    sheet.Add()->SetName("Other");
    sheet.Add()->SetName("same");
    sheet.Add()->SetName("");
    sheet.Add()->SetName("");
    rtl::TMemoryStream ms;
    try {
        sheet.SaveToStream(ms);
        ADD_FAILURE() << "a sheet of two sets named same was written";
    } catch (const TqlrInvalidXMLException& e) {
        EXPECT_EQ(e.Message(), refusal);
    }
    EXPECT_EQ(ms.Size(), 0);

    sheet.Delete(2);
    sheet.SaveToStream(ms);
    TqlrStyleSheet read;
    ms.SetPosition(0);
    read.LoadFromStream(ms);
    EXPECT_EQ(read.Count(), 4) << "sets of no name are no clash";
    EXPECT_TRUE(read.LoadNotes().empty());

    rtl::TStringStream file("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><stylesheet>"
                            "<style Name=\"Same\"><item Name=\"a\" Color=\"1\"/></style>"
                            "<style Name=\"same (2)\"/>"
                            "<style Name=\"same\"><item Name=\"a\" Color=\"2\"/></style></stylesheet>");
    read.LoadFromStream(file);
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Items(0)->Name(), "Same");
    EXPECT_EQ(read.Items(1)->Name(), "same (2)");
    EXPECT_EQ(read.Items(2)->Name(), "same (3)");
    EXPECT_EQ(read.Items(2)->Item(0)->Color(), 2) << "the later set keeps its own styles";
    EXPECT_EQ(read.LoadNotes(), std::vector<std::string>{"The style sheet holds two style sets named \"same\": the "
                                                         "later one is named \"same (3)\"."});
    rtl::TMemoryStream again;
    read.SaveToStream(again);
    EXPECT_GT(again.Size(), 0);

    // A repeat renamed takes no name a later set of the file holds: every
    // set the file names once keeps its own name.
    rtl::TStringStream later("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><stylesheet>"
                             "<style Name=\"A\"/><style Name=\"a\"/><style Name=\"A (2)\"/><style Name=\"a\"/>"
                             "</stylesheet>");
    read.LoadFromStream(later);
    std::vector<std::string> names;
    for (int i = 0; i < read.Count(); ++i) names.push_back(read.Items(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a (3)", "A (2)", "a (4)"}));
    EXPECT_EQ(read.LoadNotes(),
              (std::vector<std::string>{
                  "The style sheet holds two style sets named \"a\": the later one is named \"a (3)\".",
                  "The style sheet holds two style sets named \"a\": the later one is named \"a (4)\"."}));
}

// A file in the old single-byte form holds names as UTF-8 bytes: the style
// set's name is decoded as its items' names are, and two items (or sets)
// whose decoded names are one name are found so.
TEST(ReportStyles, OldFormNamesAreDecodedAlike)
{
    const std::string upper = "\xC3\x84", lower = "\xC3\xA4";  // Ä, ä
    for (const std::string& head : {std::string("<?xml version=\"1.0\"?>"),
                                    std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"),
                                    std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?>"),
                                    std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>")}) {
        SCOPED_TRACE(head);
        rtl::TStringStream one(head + "<style Name=\"" + upper + "\"><item Name=\"" + lower + "\"/></style>");
        TqlrStyles styles;
        styles.LoadFromStream(one);
        EXPECT_EQ(styles.Name(), upper);
        ASSERT_EQ(styles.Count(), 1);
        EXPECT_EQ(styles.Item(0)->Name(), lower);

        rtl::TStringStream twice(head + "<style Name=\"s\"><item Name=\"" + lower + "\"/><item Name=\"" + upper +
                                 "\"/></style>");
        try {
            styles.LoadFromStream(twice);
            ADD_FAILURE() << "two items of one name were read";
        } catch (const TqlrInvalidXMLException& e) {
            EXPECT_EQ(e.Message(), "Duplicate style name \"" + upper + "\"");
        }
        EXPECT_EQ(styles.Item(0)->Name(), lower) << "the styles in hand are kept";

        rtl::TStringStream sheetFile(head + "<stylesheet><style Name=\"" + upper + "\"/><style Name=\"" + lower +
                                     "\"/></stylesheet>");
        TqlrStyleSheet sheet;
        sheet.LoadFromStream(sheetFile);
        ASSERT_EQ(sheet.Count(), 2);
        EXPECT_EQ(sheet.Items(0)->Name(), upper);
        EXPECT_EQ(sheet.Items(1)->Name(), lower + " (2)");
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
