// An heir writes its values over its parent's objects: a value whose setter
// changes others (a frame's width sets its lines, a page's orientation turns
// its margins, its columns reset the column width) must not take away what
// the heir set of those others afterwards, nor may a custom paper read back
// as the parent's standard one.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"
#include "report/qlrClass.h"
#include "report/qlrDMPClass.h"
#include "report/qlrOutputServices.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;
using rtl::TTypeKind;

namespace {

// A published value reached from an object by a dotted path.
struct Leaf {
    std::string Path;
    rtl::TObject* Owner;
    const rtl::TPropInfo* Prop;
};

const std::set<std::string> kNotSwept = {"Name", "ParentReport", "DataSet", "DataSetName", "Parent", "Owner"};

void CollectLeaves(rtl::TObject* obj, const std::string& prefix, std::vector<Leaf>& out, int depth = 0)
{
    if (!obj || depth > 3) return;
    for (const rtl::TPropInfo* p : obj->ClassType()->Properties()) {
        if (kNotSwept.count(p->Name())) continue;
        if (p->Kind() == TTypeKind::tkClass) {
            rtl::TObject* part = p->GetObject(obj);
            if (part && !dynamic_cast<rtl::TComponent*>(part) && !dynamic_cast<rtl::TStrings*>(part))
                CollectLeaves(part, prefix + p->Name() + ".", out, depth + 1);
            continue;
        }
        switch (p->Kind()) {
        case TTypeKind::tkInteger: case TTypeKind::tkEnumeration: case TTypeKind::tkSet:
        case TTypeKind::tkFloat: case TTypeKind::tkString: case TTypeKind::tkLString:
        case TTypeKind::tkUString: case TTypeKind::tkWString:
            out.push_back({prefix + p->Name(), obj, p});
            break;
        default:
            break;
        }
    }
}

std::string ValueText(const Leaf& l)
{
    if (l.Prop->Kind() == TTypeKind::tkFloat) {
        char b[64];
        std::snprintf(b, sizeof b, "%.17Lg", l.Prop->GetFloat(l.Owner));
        return b;
    }
    if (l.Prop->Kind() == TTypeKind::tkInteger || l.Prop->Kind() == TTypeKind::tkEnumeration ||
        l.Prop->Kind() == TTypeKind::tkSet)
        return std::to_string(l.Prop->GetOrd(l.Owner));
    return l.Prop->GetStr(l.Owner);
}

std::map<std::string, std::string> Snapshot(rtl::TObject* obj)
{
    std::vector<Leaf> leaves;
    CollectLeaves(obj, "", leaves);
    std::map<std::string, std::string> values;
    for (const Leaf& l : leaves) values[l.Path] = ValueText(l);
    return values;
}

const Leaf* FindLeaf(const std::vector<Leaf>& leaves, const std::string& path)
{
    for (const Leaf& l : leaves)
        if (l.Path == path) return &l;
    return nullptr;
}

// Sets the value to another one the setter takes.
void Change(const Leaf& l)
{
    const rtl::TPropInfo* p = l.Prop;
    switch (p->Kind()) {
    case TTypeKind::tkEnumeration: {
        const auto n = static_cast<int64_t>(p->PropType()->EnumNames.size());
        p->SetOrd(l.Owner, n > 1 ? (p->GetOrd(l.Owner) + 1) % n : 0);
        break;
    }
    case TTypeKind::tkSet: p->SetOrd(l.Owner, p->GetOrd(l.Owner) ^ 1); break;
    case TTypeKind::tkInteger: p->SetOrd(l.Owner, p->GetOrd(l.Owner) + 3); break;
    case TTypeKind::tkFloat: p->SetFloat(l.Owner, p->GetFloat(l.Owner) + 7.5L); break;
    default: p->SetStr(l.Owner, p->GetStr(l.Owner) + "x"); break;
    }
}

void CopyValue(const Leaf& from, const Leaf& to)
{
    switch (to.Prop->Kind()) {
    case TTypeKind::tkFloat: to.Prop->SetFloat(to.Owner, from.Prop->GetFloat(from.Owner)); break;
    case TTypeKind::tkInteger: case TTypeKind::tkEnumeration: case TTypeKind::tkSet:
        to.Prop->SetOrd(to.Owner, from.Prop->GetOrd(from.Owner));
        break;
    default: to.Prop->SetStr(to.Owner, from.Prop->GetStr(from.Owner)); break;
    }
}

// The template every case starts from: Page1 with margins that differ from
// one another and two columns, MasterData1, and one object of the class
// swept (none for the page itself) called Obj1.
void BuildParent(TqlrReport& r, const rtl::TClassInfo* cls)
{
    auto* page = new TqlrReportPage(&r);
    page->SetName("Page1");
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    page->SetLeftMargin(1);
    page->SetRightMargin(2);
    page->SetTopMargin(3);
    page->SetBottomMargin(4);
    page->SetColumns(2);
    page->SetColumnWidth(50);
    auto* band = new TqlrMasterData(page);
    band->SetName("MasterData1");
    if (!cls) return;
    auto* c = dynamic_cast<TqlrComponent*>(cls->Create(band));
    c->SetName("Obj1");
}

rtl::TObject* Swept(TqlrReport& r, bool page) { return r.FindObject(page ? "Page1" : "Obj1"); }

// A value and one it drags along, for an object of a class.
struct Coupling {
    const rtl::TClassInfo* Cls;  // null: the page
    std::string Setter, Dragged;
};

// Every value whose setter changes another published value of the same
// object, found by setting each one in turn on a new template.
std::vector<Coupling> SweepCouplings()
{
    std::vector<const rtl::TClassInfo*> classes{nullptr};
    for (const rtl::TClassInfo* cls : rtl::RegisteredClasses())
        if (cls->CanCreate() && cls->InheritsFrom("TqlrView")) classes.push_back(cls);
    std::vector<Coupling> found;
    for (const rtl::TClassInfo* cls : classes) {
        std::vector<std::string> paths;
        {
            TqlrReport r(nullptr);
            BuildParent(r, cls);
            std::vector<Leaf> leaves;
            CollectLeaves(Swept(r, !cls), "", leaves);
            for (const Leaf& l : leaves)
                if (l.Prop->IsWritable()) paths.push_back(l.Path);
        }
        for (const std::string& path : paths) {
            TqlrReport r(nullptr);
            BuildParent(r, cls);
            rtl::TObject* obj = Swept(r, !cls);
            std::vector<Leaf> leaves;
            CollectLeaves(obj, "", leaves);
            const auto before = Snapshot(obj);
            try {
                Change(*FindLeaf(leaves, path));
            } catch (const std::exception&) {
                continue;
            }
            for (const auto& [other, value] : Snapshot(obj))
                if (other != path && before.at(other) != value) found.push_back({cls, path, other});
        }
    }
    return found;
}

std::string CaseName(const Coupling& c)
{
    return (c.Cls ? c.Cls->Name() : std::string("TqlrReportPage")) + " " + c.Setter + " -> " + c.Dragged;
}

// The heir of parentFile changes the setter's value, then puts the dragged
// one back to the parent's; false when the dragged value cannot be set.
bool MakeHeir(TqlrReport& heir, const Coupling& c, const std::string& parentFile)
{
    heir.SetParentReport(parentFile);
    rtl::TObject* obj = Swept(heir, !c.Cls);
    if (!obj) return false;
    std::vector<Leaf> leaves, parentLeaves;
    CollectLeaves(obj, "", leaves);
    CollectLeaves(Swept(*heir.ParentReportObject(), !c.Cls), "", parentLeaves);
    Change(*FindLeaf(leaves, c.Setter));
    try {
        CopyValue(*FindLeaf(parentLeaves, c.Dragged), *FindLeaf(leaves, c.Dragged));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::string Differences(const std::map<std::string, std::string>& held,
                        const std::map<std::string, std::string>& read)
{
    std::string s;
    for (const auto& [path, value] : held) {
        auto it = read.find(path);
        const std::string got = it == read.end() ? "<none>" : it->second;
        if (got != value) s += path + ": held " + value + ", read " + got + "\n";
    }
    return s;
}

// Whether the values the heir holds are kept by a template of its own at
// all (some are not stored in some states: a dot-matrix memo's font style
// while it takes its parent's font).
bool KeptWithoutParent(const Coupling& c, const TempFolder& dir)
{
    const std::string parentFile = dir.Path + "parent.qlr", ownFile = dir.Path + "own.qlr";
    TqlrReport own(nullptr);
    if (!MakeHeir(own, c, parentFile)) return false;
    own.SetParentReport("");
    const auto held = Snapshot(Swept(own, !c.Cls));
    own.SaveToFile(ownFile);
    TqlrReport back(nullptr);
    back.LoadFromFile(ownFile);
    return Swept(back, !c.Cls) && Snapshot(Swept(back, !c.Cls)) == held;
}

// Read into a fresh report and into the same one, the heir's object holds
// every value it held.
void ExpectHeirReadsBack(const Coupling& c, const TempFolder& dir)
{
    const std::string parentFile = dir.Path + "parent.qlr", heirFile = dir.Path + "heir.qlr";
    {
        TqlrReport parent(nullptr);
        BuildParent(parent, c.Cls);
        parent.SaveToFile(parentFile);
    }
    if (!KeptWithoutParent(c, dir)) return;
    TqlrReport heir(nullptr);
    ASSERT_TRUE(MakeHeir(heir, c, parentFile)) << heir.Errors()->Text();
    const auto held = Snapshot(Swept(heir, !c.Cls));
    heir.SaveToFile(heirFile);

    TqlrReport fresh(nullptr);
    fresh.LoadFromFile(heirFile);
    ASSERT_NE(Swept(fresh, !c.Cls), nullptr) << fresh.Errors()->Text();
    EXPECT_EQ(Differences(held, Snapshot(Swept(fresh, !c.Cls))), "") << "fresh report";
    heir.LoadFromFile(heirFile);
    EXPECT_EQ(Differences(held, Snapshot(Swept(heir, !c.Cls))), "") << "same report";
}

} // namespace

TEST(HeirCoupledValues, EveryDraggedValueSetBackReadsBack)
{
    RegisterReportClasses();
    const std::vector<Coupling> couplings = SweepCouplings();
    std::set<std::string> names;
    for (const Coupling& c : couplings) names.insert(CaseName(c));
    // The sweep sees the couplings known to lose values.
    for (const char* known : {"TqlrReportPage Orientation -> LeftMargin", "TqlrReportPage Columns -> ColumnWidth",
                              "TqlrMemoView Frame.Width -> Frame.LeftLine.Width",
                              "TqlrMemoView Frame.Style -> Frame.TopLine.Style",
                              "TqlrMemoView Frame.Color -> Frame.RightLine.Color"})
        EXPECT_TRUE(names.count(known)) << known;
    TempFolder dir;
    for (const Coupling& c : couplings) {
        SCOPED_TRACE(CaseName(c));
        ExpectHeirReadsBack(c, dir);
    }
}

// A custom paper with the same size as the parent's standard one stays
// custom; a standard paper over a custom parent stays standard.
TEST(HeirCoupledValues, PaperCodeReadsBackOverAParentOfTheSameSize)
{
    RegisterReportClasses();
    TempFolder dir;
    struct Case {
        int parentSize, heirSize;
    };
    const std::string parentFile = dir.Path + "parent.qlr", heirFile = dir.Path + "heir.qlr";
    auto page1 = [](TqlrReport& r) { return dynamic_cast<TqlrReportPage*>(r.FindObject("Page1")); };
    for (const Case& k : {Case{9, 256}, Case{256, 9}, Case{9, 9}}) {
        SCOPED_TRACE(std::to_string(k.parentSize) + " -> " + std::to_string(k.heirSize));
        {
            TqlrReport parent(nullptr);
            BuildParent(parent, nullptr);
            page1(parent)->SetSizeAndDimensions(k.parentSize, 210, 297);
            parent.SaveToFile(parentFile);
        }
        TqlrReport heir(nullptr), back(nullptr);
        heir.SetParentReport(parentFile);
        ASSERT_NE(page1(heir), nullptr) << heir.Errors()->Text();
        page1(heir)->SetSizeAndDimensions(k.heirSize, 210, 297);
        heir.SaveToFile(heirFile);
        back.LoadFromFile(heirFile);
        TqlrReportPage* read = page1(back);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->PaperSize(), k.heirSize);
        EXPECT_EQ(static_cast<double>(read->PaperWidth()), 210.0);
        EXPECT_EQ(static_cast<double>(read->PaperHeight()), 297.0);
    }
}

namespace {

// A template whose Obj1, of the class given, sits in MasterData1 on Page1
// (a dot-matrix page for a dot-matrix object), taking its band's font or
// holding its own.
void BuildLinked(TqlrReport& r, const rtl::TClassInfo* cls, bool takesFont)
{
    const bool dotMatrix = cls->Name().rfind("TqlrDMP", 0) == 0;
    r.SetDotMatrixReport(dotMatrix);
    TqlrReportPage* page = dotMatrix ? new TqlrDMPPage(&r) : new TqlrReportPage(&r);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("MasterData1");
    auto* c = dynamic_cast<TqlrComponent*>(cls->Create(band));
    c->SetName("Obj1");
    c->SetParentFont(takesFont);
}

// The values a parent passes down to the objects that take its font: each
// of the band's font; of the page's, which reach the object through the
// band, its colour and a dot-matrix page's font style.
std::vector<std::string> PassedDown(TqlrReport& r)
{
    std::vector<std::string> paths;
    std::vector<Leaf> leaves;
    CollectLeaves(r.FindObject("MasterData1"), "", leaves);
    for (const Leaf& l : leaves)
        if (l.Prop->IsWritable() && l.Path.rfind("Font.", 0) == 0) paths.push_back("MasterData1 " + l.Path);
    paths.push_back("Page1 Font.Color");
    if (dynamic_cast<TqlrDMPPage*>(r.FindObject("Page1"))) paths.push_back("Page1 FontStyle");
    return paths;
}

struct LinkCase {
    bool parentTakes, heirTakes;
    bool linkFirst;  // the object's link is set before the parent's value changes
};

// The heir sets Obj1's link and changes one value its band or page passes
// down, in the case's order.
void MakeLinkedHeir(TqlrReport& heir, const std::string& parentFile, const LinkCase& k, const std::string& passed)
{
    heir.SetParentReport(parentFile);
    const std::size_t blank = passed.find(' ');
    std::vector<Leaf> leaves;
    CollectLeaves(heir.FindObject(passed.substr(0, blank)), "", leaves);
    const Leaf* leaf = FindLeaf(leaves, passed.substr(blank + 1));
    TqlrComponent* obj = heir.FindObject("Obj1");
    if (k.linkFirst) obj->SetParentFont(k.heirTakes);
    Change(*leaf);
    if (!k.linkFirst) obj->SetParentFont(k.heirTakes);
}

std::map<std::string, std::string> TreeSnapshot(TqlrReport& r)
{
    std::map<std::string, std::string> all;
    for (const char* name : {"Obj1", "MasterData1", "Page1"}) {
        rtl::TObject* obj = r.FindObject(name);
        if (!obj) continue;
        for (const auto& [path, value] : Snapshot(obj)) all[std::string(name) + " " + path] = value;
    }
    return all;
}

} // namespace

// Each value a band or page passes down to an object that takes its font,
// changed in the heir while the object's link to it is kept, cut or made
// (in either order): the heir reads back holding what it held, into a new
// report and into the same one.  The case cut: the object took its band's
// font in the parent, its own font in the heir, and the band changes after.
TEST(HeirCoupledValues, ValuesPassedDownFromAParentReadBack)
{
    RegisterReportClasses();
    // A text object and a line of each kind: the dot-matrix ones also take
    // their page's font style.
    std::vector<const rtl::TClassInfo*> classes;
    for (const char* name : {"TqlrMemoView", "TqlrLineView", "TqlrDMPMemoView", "TqlrDMPLineView"}) {
        const rtl::TClassInfo* cls = &rtl::FindClass(name);
        if (cls->FindProperty("ParentFont")) classes.push_back(cls);
    }
    ASSERT_GE(classes.size(), 3u);
    const std::vector<LinkCase> cases{{true, false, true}, {true, false, false}, {false, true, true},
                                      {false, true, false}, {true, true, true}};
    TempFolder dir;
    const std::string parentFile = dir.Path + "parent.qlr", heirFile = dir.Path + "heir.qlr",
                      ownFile = dir.Path + "own.qlr";
    for (const rtl::TClassInfo* cls : classes) {
        for (const bool parentTakes : {true, false}) {
            std::vector<std::string> passedDown;
            {
                TqlrReport parent(nullptr);
                BuildLinked(parent, cls, parentTakes);
                parent.SaveToFile(parentFile);
                passedDown = PassedDown(parent);
            }
            for (const LinkCase& k : cases) {
                if (k.parentTakes != parentTakes) continue;
                for (const std::string& passed : passedDown) {
                    SCOPED_TRACE(cls->Name() + " parent takes " + std::to_string(k.parentTakes) + ", heir takes " +
                                 std::to_string(k.heirTakes) + (k.linkFirst ? ", link first, " : ", link last, ") +
                                 passed);
                    TqlrReport heir(nullptr);
                    MakeLinkedHeir(heir, parentFile, k, passed);
                    const auto held = TreeSnapshot(heir);
                    // Left out: what a template of its own does not keep either.
                    {
                        TqlrReport own(nullptr);
                        MakeLinkedHeir(own, parentFile, k, passed);
                        own.SetParentReport("");
                        own.SaveToFile(ownFile);
                        TqlrReport back(nullptr);
                        back.LoadFromFile(ownFile);
                        if (TreeSnapshot(back) != held) continue;
                    }
                    heir.SaveToFile(heirFile);
                    TqlrReport fresh(nullptr);
                    fresh.LoadFromFile(heirFile);
                    EXPECT_EQ(Differences(held, TreeSnapshot(fresh)), "") << "new report";
                    heir.LoadFromFile(heirFile);
                    EXPECT_EQ(Differences(held, TreeSnapshot(heir)), "") << "same report";
                }
            }
        }
    }
}
