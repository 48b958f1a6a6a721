// A value a parent passes down (its font, to an object made under it) while
// the object holds its own: set back to a new object's value, it must read
// back so, though the reader makes the object under a parent that holds
// another; through a template file, form data and an heir.  And a
// dot-matrix page keeps its character font through a reload.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gui/GraphicsTypInfo.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include "report/qlrClass.h"
#include "report/qlrDMPClass.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;
using rtl::TTypeKind;

namespace {

// The font values a file holds, by name.
std::vector<const rtl::TPropInfo*> StoredFontValues()
{
    gui::DescribeGraphicsClasses();
    gui::TFont probe;
    std::vector<const rtl::TPropInfo*> values;
    for (const rtl::TPropInfo* p : probe.ClassType()->Properties())
        if (p->IsWritable() && p->IsStored(&probe)) values.push_back(p);
    return values;
}

std::string FontValue(gui::TFont* f, const rtl::TPropInfo* p)
{
    if (p->Kind() == TTypeKind::tkString || p->Kind() == TTypeKind::tkUString ||
        p->Kind() == TTypeKind::tkLString || p->Kind() == TTypeKind::tkWString)
        return p->GetStr(f);
    return std::to_string(p->GetOrd(f));
}

std::map<std::string, std::string> FontValues(gui::TFont* f)
{
    std::map<std::string, std::string> all;
    for (const rtl::TPropInfo* p : StoredFontValues()) all[p->Name()] = FontValue(f, p);
    return all;
}

// Sets the value to another one the setter takes.
void ChangeFontValue(gui::TFont* f, const rtl::TPropInfo* p)
{
    switch (p->Kind()) {
    case TTypeKind::tkEnumeration: {
        const auto n = static_cast<int64_t>(p->PropType()->EnumNames.size());
        p->SetOrd(f, (p->GetOrd(f) + 1) % n);
        break;
    }
    case TTypeKind::tkSet: p->SetOrd(f, p->GetOrd(f) ^ 1); break;
    case TTypeKind::tkInteger: p->SetOrd(f, p->GetOrd(f) + 3); break;
    default: p->SetStr(f, p->GetStr(f) + "x"); break;
    }
}

// The object holds its own font, a new object's, while its parent holds
// another.
void OwnNewFont(TqlrComponent* c)
{
    TqlrMemoView fresh(nullptr);
    c->Font()->Assign(fresh.Font());
    c->SetParentFont(false);
}

// The objects that hold their own font: a memo on a band that follows its
// page, and a band on the page.
const std::vector<std::string> kOwnFont = {"Memo1", "Footer1"};

// Page1 (with MasterData1 holding Memo1, and Footer1), the page's font
// value changed, which MasterData1 follows; Memo1 and Footer1 with their
// own new font.
void BuildChanged(TqlrReport& r, const rtl::TPropInfo* value)
{
    r.SetName("Report1");
    BuildOwn(r);
    auto* page = dynamic_cast<TqlrReportPage*>(r.FindObject("Page1"));
    auto* foot = new TqlrPageFooter(page);
    foot->SetName("Footer1");
    foot->SetBounds(0, 400, 500, 40);
    ChangeFontValue(page->Font(), value);
    for (const std::string& name : kOwnFont) OwnNewFont(r.FindObject(name));
}

using Held = std::map<std::string, std::map<std::string, std::string>>;

Held OwnFonts(TqlrReport& r, const std::vector<std::string>& names)
{
    Held held;
    for (const std::string& name : names) {
        TqlrComponent* c = r.FindObject(name);
        if (!c) {
            held[name]["<none>"] = "";
            continue;
        }
        held[name] = FontValues(c->Font());
        held[name]["ParentFont"] = std::to_string(c->ParentFont());
    }
    return held;
}

void ReadFormData(TqlrReport& from, TqlrReport& to)
{
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &from);
    ms.SetPosition(0);
    rtl::ReadComponentFromStream(ms, &to);
}

} // namespace

// Each font value the page passes down, changed on the page; objects with
// their own font of a new object's values read back with them, not with
// the page's (the declared default pitch used to be left out).
TEST(PassedDownValues, OwnFontAtANewObjectsValuesReadsBackUnderAParentHoldingAnother)
{
    RegisterReportClasses();
    TempFolder dir;
    const std::string file = dir.Path + "own.qlr";
    for (const rtl::TPropInfo* value : StoredFontValues()) {
        SCOPED_TRACE(value->Name());
        TqlrReport written(nullptr);
        BuildChanged(written, value);
        const Held held = OwnFonts(written, kOwnFont);
        written.SaveToFile(file);
        {
            TqlrReport read(nullptr);
            read.LoadFromFile(file);
            EXPECT_EQ(OwnFonts(read, kOwnFont), held) << "template file";
        }
        {
            TqlrReport read(nullptr);
            ReadFormData(written, read);
            EXPECT_EQ(OwnFonts(read, kOwnFont), held) << "form data";
        }
    }
}

// The heir changes a font value of the page its parent template holds,
// gives the inherited Memo1 its own new font, and adds Memo2 and Footer1
// with theirs: read into a new report, and through form data.
TEST(PassedDownValues, HeirsOwnFontsAtANewObjectsValuesReadBack)
{
    RegisterReportClasses();
    TempFolder dir;
    const std::string parentFile = dir.Path + "parent.qlr", heirFile = dir.Path + "heir.qlr";
    {
        TqlrReport parent(nullptr);
        BuildOwn(parent);
        parent.SaveToFile(parentFile);
    }
    const std::vector<std::string> own = {"Memo1", "Memo2", "Footer1"};
    for (const rtl::TPropInfo* value : StoredFontValues()) {
        SCOPED_TRACE(value->Name());
        TqlrReport heir(nullptr);
        heir.SetName("Report1");
        heir.SetParentReport(parentFile);
        auto* page = dynamic_cast<TqlrReportPage*>(heir.FindObject("Page1"));
        auto* band = heir.FindObject("MasterData1");
        ASSERT_TRUE(page && band);
        AddMemo(band, "Memo2", "heir's");
        (new TqlrPageFooter(page))->SetName("Footer1");
        ChangeFontValue(page->Font(), value);
        for (const std::string& name : own) OwnNewFont(heir.FindObject(name));
        const Held held = OwnFonts(heir, own);
        heir.SaveToFile(heirFile);
        {
            TqlrReport read(nullptr);
            read.LoadFromFile(heirFile);
            EXPECT_EQ(OwnFonts(read, own), held) << "heir file";
        }
        {
            TqlrReport read(nullptr);
            ReadFormData(heir, read);
            EXPECT_EQ(OwnFonts(read, own), held) << "heir's form data";
        }
    }
}

namespace {

struct FontSeen {
    std::string Name;
    int Size;
    int Style;
    bool operator==(const FontSeen& o) const { return Name == o.Name && Size == o.Size && Style == o.Style; }
};

std::ostream& operator<<(std::ostream& os, const FontSeen& f)
{
    return os << f.Name << " " << f.Size << " style " << f.Style;
}

const std::vector<std::string> kOnDotMatrixPage = {"Page1", "MasterData1", "Footer1", "Memo1", "Text1"};

std::map<std::string, FontSeen> DotMatrixFonts(TqlrReport& r)
{
    std::map<std::string, FontSeen> seen;
    for (const std::string& name : kOnDotMatrixPage) {
        TqlrComponent* c = r.FindObject(name);
        if (c) seen[name] = {c->Font()->Name(), c->Font()->Size(), static_cast<int>(c->Font()->Style().ToMask())};
        else seen[name] = {"<none>", 0, 0};
    }
    return seen;
}

} // namespace

// A dot-matrix page takes its character font in its constructor; the load
// links it to the report once more, whose font it must not take.  Its
// bands and an ordinary memo following them keep the character font, with
// the page's style or without one.
TEST(PassedDownValues, DotMatrixPageKeepsItsCharacterFontThroughAReload)
{
    RegisterReportClasses();
    TempFolder dir;
    const std::string file = dir.Path + "dmp.qlr";
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold page" : "plain page");
        TqlrReport written(nullptr);
        written.SetName("Report1");
        written.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        written.SetDotMatrixReport(true);
        auto* page = new TqlrDMPPage(&written);
        page->SetName("Page1");
        auto* band = new TqlrMasterData(page);
        band->SetName("MasterData1");
        band->SetBounds(0, 40, 500, 40);
        auto* foot = new TqlrPageFooter(page);
        foot->SetName("Footer1");
        foot->SetBounds(0, 400, 500, 40);
        auto* memo = new TqlrDMPMemoView(band);
        memo->SetName("Memo1");
        AddMemo(band, "Text1", "ordinary");
        if (bold) {
            TqlrDMPFontStyles style;
            style.Include(TqlrDMPFontStyle::fsxBold);
            page->SetFontStyle(style);
        }
        const auto held = DotMatrixFonts(written);
        ASSERT_EQ(held.at("MasterData1").Name, "Courier New");
        written.SaveToFile(file);
        {
            TqlrReport read(nullptr);
            read.LoadFromFile(file);
            EXPECT_EQ(DotMatrixFonts(read), held) << "template file";
        }
        {
            TqlrReport read(nullptr);
            ReadFormData(written, read);
            EXPECT_EQ(DotMatrixFonts(read), held) << "form data";
        }
    }
}

// A dot-matrix line that takes its parent's font holds its dot-matrix
// page's style; on an ordinary page it keeps a style of its own, which
// must read back, through a template file and form data (into a new report
// and the report itself): a line given one and then ParentFont, and an
// heir's inherited line of another style given an empty one and ParentFont
// back.
TEST(PassedDownValues, DotMatrixLineUnderParentFontKeepsItsOwnStyleOffADotMatrixPage)
{
    RegisterReportClasses();
    TempFolder dir;
    const std::string parentFile = dir.Path + "parent.qlr", file = dir.Path + "line.qlr";
    // Page1 (with the style 3 when dot-matrix) > MasterData1 > Line1.
    auto build = [](TqlrReport& r, bool dotMatrixPage) {
        TqlrReportPage* page = dotMatrixPage ? new TqlrDMPPage(&r) : new TqlrReportPage(&r);
        page->SetName("Page1");
        if (dotMatrixPage) static_cast<TqlrDMPPage*>(page)->SetFontStyle(TqlrDMPFontStyles::FromMask(3));
        auto* band = new TqlrMasterData(page);
        band->SetName("MasterData1");
        auto* line = new TqlrDMPLineView(band);
        line->SetName("Line1");
        return line;
    };
    struct Case {
        const char* Name;
        bool DotMatrixPage, Heir;
        int Held;
    };
    for (const Case& k : {Case{"ordinary page", false, false, 408}, Case{"dot-matrix page", true, false, 3},
                          Case{"heir, ordinary page", false, true, 0}, Case{"heir, dot-matrix page", true, true, 3}}) {
        SCOPED_TRACE(k.Name);
        TqlrReport written(nullptr);
        TqlrDMPLineView* line = nullptr;
        if (k.Heir) {
            {
                TqlrReport parent(nullptr);
                build(parent, k.DotMatrixPage)->SetFontStyle(TqlrDMPFontStyles::FromMask(511));
                parent.SaveToFile(parentFile);
            }
            written.SetParentReport(parentFile);
            line = dynamic_cast<TqlrDMPLineView*>(written.FindObject("Line1"));
            ASSERT_NE(line, nullptr);
            line->SetFontStyle(TqlrDMPFontStyles{});
        } else {
            line = build(written, k.DotMatrixPage);
            line->SetFontStyle(TqlrDMPFontStyles::FromMask(408));
        }
        line->SetParentFont(true);
        ASSERT_EQ(static_cast<int>(line->FontStyle().ToMask()), k.Held);
        written.SaveToFile(file);
        TqlrReport fromFile(nullptr), fromForm(nullptr);
        fromFile.LoadFromFile(file);
        ReadFormData(written, fromForm);
        ReadFormData(written, written);
        for (TqlrReport* read : {&fromFile, &fromForm, &written}) {
            SCOPED_TRACE(read == &fromFile ? "template file" : read == &fromForm ? "form data" : "form data, itself");
            auto* l = dynamic_cast<TqlrDMPLineView*>(read->FindObject("Line1"));
            ASSERT_NE(l, nullptr);
            EXPECT_TRUE(l->ParentFont());
            EXPECT_EQ(static_cast<int>(l->FontStyle().ToMask()), k.Held);
            EXPECT_EQ(read->Errors()->Text(), "");
        }
    }
}
