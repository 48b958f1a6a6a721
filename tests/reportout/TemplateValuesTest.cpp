// Every published value of every report object class (and of the report
// itself): set away from a new object's value in a parent template and put
// back in its heir, the heir read back into a new report and into itself;
// and changed on an object that a new one is then assigned over.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"
#include "report/qlrClass.h"
#include "reportout/qlrCross.h"
#include "tests/report/TemplateFixture.h"

namespace template_values_test {

using namespace qlr;
using rtl::TTypeKind;
using templatefixture::TempFolder;

// Links to other objects and names rather than values of the object itself.
const std::set<std::string> kNotValues = {"Name", "DataSetName", "ParentReport"};

bool IsValueObject(const rtl::TObject* o) { return o && !dynamic_cast<const rtl::TComponent*>(o); }

// The object a dotted path's last property belongs to, or null.
rtl::TObject* Holder(rtl::TObject* obj, const std::string& path, const rtl::TPropInfo*& prop)
{
    std::size_t start = 0;
    for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
        const rtl::TPropInfo* p = obj->ClassType()->FindProperty(path.substr(start, dot - start));
        obj = p && p->Kind() == TTypeKind::tkClass ? p->GetObject(obj) : nullptr;
        if (!obj) return nullptr;
        start = dot + 1;
    }
    prop = obj->ClassType()->FindProperty(path.substr(start));
    return prop ? obj : nullptr;
}

// Walks every plain published value, nested value objects included.
void EachValue(rtl::TObject* obj, const std::string& prefix,
               const std::function<void(const std::string&, const rtl::TPropInfo*, rtl::TObject*)>& visit,
               int depth = 0)
{
    for (const rtl::TPropInfo* p : obj->ClassType()->Properties()) {
        if (kNotValues.count(p->Name())) continue;
        const std::string name = prefix + p->Name();
        if (p->Kind() == TTypeKind::tkClass) {
            rtl::TObject* part = p->GetObject(obj);
            if (depth < 3 && IsValueObject(part)) EachValue(part, name + ".", visit, depth + 1);
        } else if (p->Kind() != TTypeKind::tkMethod) {
            visit(name, p, obj);
        }
    }
}

std::string ValueText(const rtl::TPropInfo* p, const rtl::TObject* o)
{
    switch (p->Kind()) {
    case TTypeKind::tkFloat: return std::to_string(static_cast<double>(p->GetFloat(o)));
    case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString: case TTypeKind::tkUString:
        return "'" + p->GetStr(o) + "'";
    case TTypeKind::tkVariant: return "'" + rtl::VarToStr(p->GetVariant(o)) + "'";
    case TTypeKind::tkInt64: return "";
    default: return std::to_string(p->GetOrd(o));
    }
}

// Every value of obj, one "path=value" a line.
std::string State(rtl::TObject* obj)
{
    std::string s;
    EachValue(obj, "", [&](const std::string& name, const rtl::TPropInfo* p, rtl::TObject* o) {
        s += name + "=" + ValueText(p, o) + "\n";
    });
    return s;
}

std::vector<std::string> WritablePaths(rtl::TObject* obj)
{
    std::vector<std::string> paths;
    EachValue(obj, "", [&](const std::string& name, const rtl::TPropInfo* p, rtl::TObject*) {
        if (p->IsWritable() && p->Kind() != TTypeKind::tkInt64) paths.push_back(name);
    });
    return paths;
}

// Sets the value at path to another than it holds.
void SetOther(rtl::TObject* obj, const std::string& path)
{
    const rtl::TPropInfo* p = nullptr;
    rtl::TObject* o = Holder(obj, path, p);
    switch (p->Kind()) {
    case TTypeKind::tkEnumeration: {
        const rtl::TTypeInfo* t = p->PropType();
        const int64_t lo = t->EnumMin, count = t->EnumMax - t->EnumMin + 1;
        p->SetOrd(o, lo + (p->GetOrd(o) - lo + 1) % std::max<int64_t>(count, 1));
        break;
    }
    case TTypeKind::tkSet: p->SetOrd(o, p->GetOrd(o) ^ 1); break;
    case TTypeKind::tkFloat: p->SetFloat(o, p->GetFloat(o) + 2.5L); break;
    case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString: case TTypeKind::tkUString:
        p->SetStr(o, p->GetStr(o).empty() ? "<q>" : "");
        break;
    case TTypeKind::tkVariant: p->SetVariant(o, rtl::Variant(std::string("<q>"))); break;
    default: p->SetOrd(o, p->GetOrd(o) + 3); break;
    }
}

// Copies the value at path from one object to another of its class.
void CopyValue(rtl::TObject* from, rtl::TObject* to, const std::string& path)
{
    const rtl::TPropInfo* p = nullptr;
    const rtl::TPropInfo* q = nullptr;
    rtl::TObject* src = Holder(from, path, p);
    rtl::TObject* dst = Holder(to, path, q);
    switch (p->Kind()) {
    case TTypeKind::tkFloat: q->SetFloat(dst, p->GetFloat(src)); break;
    case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString: case TTypeKind::tkUString:
        q->SetStr(dst, p->GetStr(src));
        break;
    case TTypeKind::tkVariant: q->SetVariant(dst, p->GetVariant(src)); break;
    default: q->SetOrd(dst, p->GetOrd(src)); break;
    }
}

// A report with Page1 / MasterData1, and on it Obj1 of the class (none for
// the report's own values).
struct Rig {
    TqlrReport Report{nullptr};
    TqlrMasterData* Band;
    explicit Rig(const rtl::TClassInfo* cls = nullptr)
    {
        Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        auto* page = new TqlrReportPage(&Report);
        page->SetName("Page1");
        Band = new TqlrMasterData(page);
        Band->SetName("MasterData1");
        if (cls) Add(cls, "Obj1");
    }
    TqlrComponent* Add(const rtl::TClassInfo* cls, const std::string& name)
    {
        auto* c = dynamic_cast<TqlrComponent*>(cls->Create(Band));
        c->SetParent(Band);
        c->SetName(name);
        return c;
    }
};

rtl::TObject* Target(TqlrReport& r, const rtl::TClassInfo* cls)
{
    return cls ? static_cast<rtl::TObject*>(r.FindObject("Obj1")) : &r;
}

// The object classes placed on a band (the dot-matrix ones need their own
// page), and null for the report itself.
std::vector<const rtl::TClassInfo*> Classes()
{
    RegisterCrossTab();
    std::vector<const rtl::TClassInfo*> classes{nullptr};
    for (const rtl::TClassInfo* c : rtl::RegisteredClasses()) {
        const std::string n = c->Name();
        if (!c->CanCreate() || n.rfind("Tqlr", 0) != 0 || n.rfind("TqlrDMP", 0) == 0) continue;
        std::unique_ptr<rtl::TObject> made;
        try {
            made.reset(c->Create(nullptr));
        } catch (const rtl::Exception&) {
            continue;  // a collection's item, made only by its collection
        }
        auto* comp = dynamic_cast<TqlrComponent*>(made.get());
        if (!comp || dynamic_cast<TqlrPage*>(comp) || dynamic_cast<TqlrBand*>(comp) ||
            dynamic_cast<TqlrReport*>(comp) || dynamic_cast<TqlrDataSet*>(comp))
            continue;
        classes.push_back(c);
    }
    return classes;
}

std::string ClassName(const rtl::TClassInfo* cls) { return cls ? cls->Name() : "TqlrReport"; }

} // namespace template_values_test

using namespace template_values_test;

// The parent holds another value than a new object's; the heir puts it back.
TEST(TemplateValues, AnHeirsValueBackAtTheDefaultReadsBack)
{
    TempFolder dir;
    std::vector<std::string> lost;
    for (const rtl::TClassInfo* cls : Classes()) {
        std::vector<std::string> paths;
        std::string fresh;
        {
            Rig plain(cls);
            paths = WritablePaths(Target(plain.Report, cls));
        }
        for (const std::string& path : paths) {
            const std::string where = ClassName(cls) + "." + path;
            Rig plain(cls);
            {
                Rig parent(cls);
                SetOther(Target(parent.Report, cls), path);
                parent.Report.SaveToFile(dir.Path + "parent.xml");
            }
            Rig child;
            child.Report.SetParentReport(dir.Path + "parent.xml");
            rtl::TObject* heir = Target(child.Report, cls);
            ASSERT_NE(heir, nullptr) << where;
            CopyValue(Target(plain.Report, cls), heir, path);
            const std::string want = State(heir);
            child.Report.SaveToFile(dir.Path + "child.xml");

            Rig back;
            back.Report.LoadFromFile(dir.Path + "child.xml");
            if (State(Target(back.Report, cls)) != want) lost.push_back(where + " (new report)");
            child.Report.LoadFromFile(dir.Path + "child.xml");
            if (State(Target(child.Report, cls)) != want) lost.push_back(where + " (same report)");
        }
    }
    EXPECT_EQ(lost, std::vector<std::string>{});
}

// Assign of a new object over one with a changed value gives the new value.
TEST(TemplateValues, AssignOverAChangedObjectCopiesEveryValue)
{
    std::vector<std::string> kept;
    for (const rtl::TClassInfo* cls : Classes()) {
        if (!cls) continue;
        Rig rig(cls);
        for (const std::string& path : WritablePaths(Target(rig.Report, cls))) {
            if (path == "ImageIndex") continue;  // kept in prepared pages only, never in a template
            TqlrComponent* source = rig.Add(cls, "Source");
            TqlrComponent* target = rig.Add(cls, "Target");
            SetOther(target, path);
            target->Assign(source);
            if (State(target) != State(source)) kept.push_back(ClassName(cls) + "." + path);
            delete source;
            delete target;
        }
    }
    EXPECT_EQ(kept, std::vector<std::string>{});
}
