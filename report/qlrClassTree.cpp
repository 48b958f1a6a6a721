// The report component tree: parent and children, bounds, fonts that follow
// the parent, names, copying through the serializer, AlignChildren and the
// Diff attribute texts.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrRes.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"
#include "platform/rtl/Destruction.h"

namespace qlr {

using rtl::TComponentStateItem;

long double RoundTo8Decimals(long double x)
{
    return std::nearbyint(x * 1e8L) / 1e8L;  // the default rounding mode: ties to even
}

bool FloatsDiffer(long double a, long double b)
{
    return std::fabs(a - b) > 0.0001L;
}

std::string qlrFloatToStr(long double x)
{
    return rtl::FloatToStr(x);
}

namespace {

thread_local bool gNextDesigning = false;
thread_local int gNextDesignFlags = 0;

rtl::TComponent* LibraryOwner(rtl::TComponent* owner)
{
    if (auto* c = dynamic_cast<TqlrComponent*>(owner)) return c->Report();
    return owner;
}

std::string Attr(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + value + "\"";
}

std::string BoolText(bool b)
{
    return b ? "1" : "0";
}

// The font values in which f differs from g; all of them without a g.
std::string FontAttrs(const gui::TFont& f, const gui::TFont* g)
{
    std::string s;
    if (!g || f.Name() != g->Name()) s += Attr("Font.Name", StrToXML(f.Name()));
    if (!g || f.Size() != g->Size()) s += Attr("Font.Size", std::to_string(f.Size()));
    if (!g || f.Color() != g->Color()) s += Attr("Font.Color", std::to_string(f.Color()));
    if (!g || f.Style() != g->Style()) s += Attr("Font.Style", std::to_string(f.Style().ToMask()));
    if (!g || f.Charset() != g->Charset()) s += Attr("Font.Charset", std::to_string(f.Charset()));
    return s;
}

} // namespace

void TqlrComponent::SetNextDesigning(bool designing, int flags)
{
    gNextDesigning = designing;
    gNextDesignFlags = flags;
}

TqlrComponent::TqlrComponent(rtl::TComponent* owner) : rtl::TComponent(LibraryOwner(owner))
{
    gui::DescribeGraphicsClasses();
    FIsDesigning = gNextDesigning;
    FDesignFlags = gNextDesignFlags;
    gNextDesigning = false;
    gNextDesignFlags = 0;
    FComponentStyle.Include(TqlrComponentStyleItem::csPreviewVisible);
    FFont = std::make_unique<gui::TFont>();
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetColor(gui::clBlack);
    FFont->SetCharset(gui::DEFAULT_CHARSET);
    FFont->OnChange = [this](rtl::TObject*) { FontChanged(); };
    if (auto* parent = dynamic_cast<TqlrComponent*>(owner)) SetParent(parent);
}

namespace {

// Takes child out of a list of children.  Searched from the end: children
// are freed last first (Clear), so each removal finds its child at once and
// freeing a parent of n children takes time in proportion to n.
void RemoveChild(std::vector<TqlrComponent*>& children, TqlrComponent* child)
{
    const auto it = std::find(children.rbegin(), children.rend(), child);
    if (it != children.rend()) children.erase(std::next(it).base());
}

} // namespace

TqlrComponent::~TqlrComponent()
{
    if (FParent) {
        if (TqlrReport* report = FParent->Report()) report->NoteNamesFreedUnder(this);
        RemoveChild(FParent->FObjects, this);
        FParent = nullptr;
    }
    rtl::CallOutWhileDestroying(this, [this] { Clear(); });
    FFont->OnChange = nullptr;
}

std::string TqlrComponent::BaseName() const
{
    if (!FBaseName.empty()) return FBaseName;
    std::string name = ClassName();
    auto cut = [&name](const char* part) {
        std::size_t at = name.find(part);
        if (at != std::string::npos) name.erase(at, std::char_traits<char>::length(part));
    };
    cut("Tqlr");
    cut(dynamic_cast<const TqlrDialogControl*>(this) ? "Control" : "View");
    return name;
}

const std::vector<TqlrComponent*>& TqlrComponent::AllObjects()
{
    FAllObjects.clear();
    std::function<void(const TqlrComponent*)> walk = [&](const TqlrComponent* c) {
        for (TqlrComponent* child : c->FObjects) {
            FAllObjects.push_back(child);
            walk(child);
        }
    };
    walk(this);
    return FAllObjects;
}

namespace {

// The levels of the tree under c, c included; without recursion.
int TreeHeight(const TqlrComponent* c)
{
    int height = 0;
    std::vector<std::pair<const TqlrComponent*, int>> pending{{c, 1}};
    while (!pending.empty()) {
        const auto [item, level] = pending.back();
        pending.pop_back();
        height = std::max(height, level);
        for (const TqlrComponent* child : item->Objects()) pending.emplace_back(child, level + 1);
    }
    return height;
}

} // namespace

// An object brought in from another report, or from none, with what it
// holds, takes no name the report holds (as SetName refuses one): the
// reader would find the second by its name and lose the first.
void TqlrComponent::CheckNamesFreeUnder(TqlrComponent* value)
{
    TqlrReport* target = value ? value->Report() : nullptr;
    if (!target || target == Report()) return;
    std::set<std::string> brought;
    auto take = [&](const TqlrComponent* c) {
        if (c->Name().empty()) return;
        if (!brought.insert(rtl::LowerCase(c->Name())).second || target->FindObject(c->Name()))
            throw rtl::EComponentError(GetResources().Get("prDupl"));
    };
    take(this);
    for (TqlrComponent* c : AllObjects()) take(c);
}

// The tree stays within kMaxObjectDepth levels: this object and what it
// holds under value, with value's parents above it.  Nothing changes when
// it would not.
void TqlrComponent::CheckDepthUnder(const TqlrComponent* value) const
{
    if (!value) return;
    int depth = 0;
    for (const TqlrComponent* p = value; p && depth <= kMaxObjectDepth; p = p->FParent) ++depth;
    if (depth + (FObjects.empty() ? 1 : TreeHeight(this)) > kMaxObjectDepth) throw rtl::ERangeError(kTooDeepMessage);
}

// Out of the parent's list; the names leaving a report may be given again.
void TqlrComponent::LeaveParent()
{
    if (TqlrReport* report = Report()) report->NoteNamesFreedUnder(this);
    RemoveChild(FParent->FObjects, this);
}

void TqlrComponent::SetParent(TqlrComponent* value)
{
    if (FParent != value) {
        CheckDepthUnder(value);
        CheckNamesFreeUnder(value);
        if (FParent) LeaveParent();
        if (value) value->FObjects.push_back(this);
    }
    FParent = value;
    if (value) NoteForeignObjects(value->Report());
    if (FParent) SetParentFont(FParentFont);
}

void TqlrComponent::SetSiblingIndex(int index)
{
    if (!FParent) return;
    std::vector<TqlrComponent*>& siblings = FParent->FObjects;
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    const auto to = siblings.begin() + index;
    if (*to == this) return;
    const auto at = std::find(siblings.begin(), siblings.end(), this);
    if (to < at) std::rotate(to, at, at + 1);
    else std::rotate(at, at + 1, to + 1);
}

// Tells the report when this object, or one below it, is owned elsewhere.
void TqlrComponent::NoteForeignObjects(TqlrReport* report)
{
    if (!report || report->HasForeignObjects()) return;
    if (Owner() != report) {
        report->NoteForeignObject();
        return;
    }
    for (TqlrComponent* c : FObjects) c->NoteForeignObjects(report);
}

TqlrPage* TqlrComponent::Page() const
{
    for (const TqlrComponent* c = this; c; c = c->FParent)
        if (auto* p = dynamic_cast<const TqlrPage*>(c)) return const_cast<TqlrPage*>(p);
    return nullptr;
}

TqlrReport* TqlrComponent::Report() const
{
    for (const TqlrComponent* c = this; c; c = c->FParent)
        if (auto* r = dynamic_cast<const TqlrReport*>(c)) return const_cast<TqlrReport*>(r);
    return nullptr;
}

void TqlrComponent::SetLeft(long double value)
{
    if (!(FIsDesigning && FRestrictions.Contains(TqlrRestriction::rfDontMove))) FLeft = value;
}

void TqlrComponent::SetTop(long double value)
{
    if (!(FIsDesigning && FRestrictions.Contains(TqlrRestriction::rfDontMove))) FTop = value;
}

void TqlrComponent::SetWidth(long double value)
{
    if (!(FIsDesigning && FRestrictions.Contains(TqlrRestriction::rfDontSize))) FWidth = value;
}

void TqlrComponent::SetHeight(long double value)
{
    if (!(FIsDesigning && FRestrictions.Contains(TqlrRestriction::rfDontSize))) FHeight = value;
}

void TqlrComponent::SetBounds(long double aLeft, long double aTop, long double aWidth, long double aHeight)
{
    SetLeft(aLeft);
    SetTop(aTop);
    SetWidth(aWidth);
    SetHeight(aHeight);
}

long double TqlrComponent::AbsLeft() const
{
    if (FParent && !dynamic_cast<const TqlrDialogPage*>(FParent)) return FLeft + FParent->AbsLeft();
    return FLeft;
}

long double TqlrComponent::AbsTop() const
{
    if (FParent && !dynamic_cast<const TqlrDialogPage*>(FParent)) return FTop + FParent->AbsTop();
    return FTop;
}

void TqlrComponent::SetFont(gui::TFont* value)
{
    FFont->Assign(value);
    FParentFont = false;
}

void TqlrComponent::SetParentFont(bool value)
{
    if (value && FParent) SetFont(FParent->Font());
    FParentFont = value;
}

void TqlrComponent::SetVisible(bool value)
{
    FVisible = value;
}

void TqlrComponent::FontChanged()
{
    FParentFont = false;
    for (TqlrComponent* child : FObjects)
        if (child->FParentFont) child->SetParentFont(true);
}

void TqlrComponent::ChangeFontQuietly(const std::function<void(gui::TFont*)>& change)
{
    auto handler = std::move(FFont->OnChange);
    FFont->OnChange = nullptr;
    change(FFont.get());
    FFont->OnChange = std::move(handler);
}

bool TqlrComponent::IsLoading() const
{
    return FIsLoading || ComponentState().Contains(TComponentStateItem::csLoading);
}

bool TqlrComponent::IsAncestor() const
{
    return FAncestor || ComponentState().Contains(TComponentStateItem::csAncestor);
}

void TqlrComponent::Clear()
{
    // Last first: each child and its owner's entry are found at the end.
    const std::vector<TqlrComponent*> children = FObjects;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TqlrComponent* c = *it;
        if (c->ComponentState().Contains(TComponentStateItem::csAncestor)) c->Clear();
        else delete c;
    }
}

namespace {

// Writes source for a copy: its objects as shown, an inherited one by its
// class too, so that the copy holds it as its own (the inherited form names
// an object of the writer's parent template, which the copy's report need
// not hold).  A whole report is written as the caller asks.
void WriteForCopy(TqlrComponent* source, rtl::TStream& stream, bool saveChildren, bool streaming)
{
    source->SaveToStream(stream, saveChildren, true, streaming || !dynamic_cast<TqlrReport*>(source));
    stream.SetPosition(0);
}

} // namespace

void TqlrComponent::Assign(const rtl::TPersistent* source)
{
    auto* src = dynamic_cast<const TqlrComponent*>(source);
    if (!src) return;
    rtl::TMemoryStream ms;
    WriteForCopy(const_cast<TqlrComponent*>(src), ms, false, false);
    LoadFromStream(ms);
}

void TqlrComponent::AssignAll(TqlrComponent* source, bool streaming)
{
    rtl::TMemoryStream ms;
    WriteForCopy(source, ms, true, streaming);
    LoadFromStream(ms);
}

void TqlrComponent::LoadFromStream(rtl::TStream& stream)
{
    Clear();
    TqlrReport* report = Report();
    TqlrXMLSerializer serializer(&stream);
    serializer.SetOwner(report);
    TqlrXMLSerializer* previous = report ? report->CurrentSerializer() : nullptr;
    if (report) report->SetCurrentSerializer(&serializer);
    // The errors collected before a failure reach the report too.
    auto handOver = [&] {
        if (!report) return;
        report->SetCurrentSerializer(previous);
        for (int i = 0; i < serializer.Errors().Count(); ++i) report->Errors()->Add(serializer.Errors().Strings(i));
    };
    try {
        serializer.ReadRootComponent(this, nullptr);
    } catch (...) {
        handOver();
        throw;
    }
    handOver();
}

void TqlrComponent::SaveToStream(rtl::TStream& stream, bool saveChildren, bool saveDefaultValues, bool streaming)
{
    TqlrXMLSerializer serializer(&stream);
    serializer.SetOwner(Report());
    serializer.SetSerializeDefaultValues(saveDefaultValues);
    serializer.WriteRootComponent(this, saveChildren, nullptr, streaming);
}

void TqlrComponent::SetName(const std::string& newName)
{
    if (rtl::SameText(newName, Name())) return;
    if (TqlrReport* report = Report()) {
        if (!newName.empty() && report->FindObject(newName)) throw rtl::EComponentError(GetResources().Get("prDupl"));
        // Clearing the name is a rename too: the heir's file finds the
        // object by the name the parent gave it.
        if (IsAncestor())
            throw rtl::EComponentError("Could not rename " + ObjectLabel(this) + ", it was introduced in the ancestor report");
    }
    const std::string oldName = Name();
    rtl::TComponent::SetName(newName);
    if (TqlrReport* report = Report(); report && !oldName.empty()) report->NoteNameFreed(oldName);
}

void TqlrComponent::CreateUniqueName()
{
    const std::string base = BaseName();
    if (TqlrReport* report = Report()) {
        SetName(base + std::to_string(report->FreeNameNumber(base)));
        return;
    }
    rtl::TStringList names;
    names.SetSorted(true);
    names.SetCaseSensitive(false);
    names.SetDuplicates(rtl::TDuplicates::dupAccept);
    if (FParent)
        for (TqlrComponent* c : FParent->AllObjects()) names.Add(c->Name());
    for (int n = 1;; ++n) {
        std::string candidate = base + std::to_string(n);
        int index = 0;
        if (!names.Find(candidate, index)) {
            SetName(candidate);
            return;
        }
    }
}

void TqlrComponent::CreateUniqueName(const std::function<bool(const std::string&)>& held)
{
    TqlrReport* report = Report();
    if (!report) {
        CreateUniqueName();
        return;
    }
    const std::string base = BaseName();
    std::string candidate = base + std::to_string(report->FreeNameNumber(base));
    while (held(rtl::LowerCase(candidate))) candidate = base + std::to_string(report->FreeNameNumber(base));
    SetName(candidate);
}

int TqlrReport::FreeNameNumber(const std::string& base)
{
    TNameNumbers& numbers = FNameNumbers[rtl::LowerCase(base)];
    while (!numbers.freed.empty()) {
        const int n = *numbers.freed.begin();
        numbers.freed.erase(numbers.freed.begin());
        if (!FindObject(base + std::to_string(n))) return n;
    }
    while (FindObject(base + std::to_string(numbers.next))) ++numbers.next;
    return numbers.next++;
}

void TqlrReport::NoteNameFreed(const std::string& name)
{
    if (FNameNumbers.empty()) return;
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    const std::size_t significant = name.find_first_not_of('0', digits);
    if (digits == name.size() || significant == std::string::npos || name.size() - significant > 9) return;
    const auto it = FNameNumbers.find(rtl::LowerCase(name.substr(0, digits)));
    const int n = std::stoi(name.substr(significant));
    if (it != FNameNumbers.end() && n < it->second.next) it->second.freed.insert(n);
}

void TqlrReport::NoteNamesFreedUnder(const TqlrComponent* object)
{
    if (FNameNumbers.empty()) return;
    std::vector<const TqlrComponent*> pending{object};
    while (!pending.empty()) {
        const TqlrComponent* c = pending.back();
        pending.pop_back();
        NoteNameFreed(c->Name());
        pending.insert(pending.end(), c->Objects().begin(), c->Objects().end());
    }
}

TqlrComponent* TqlrComponent::FindObject(const std::string& aName)
{
    // A report that owns its whole tree finds a name at once: names are
    // unique among the components it owns, and the one found is the
    // report's when it lies in the report's tree.
    if (auto* report = dynamic_cast<TqlrReport*>(this); report && !aName.empty() && !report->HasForeignObjects()) {
        auto* c = dynamic_cast<TqlrComponent*>(report->FindComponent(aName));
        return c && c->Report() == report ? c : nullptr;
    }
    // The order of AllObjects, walked without building the list.
    for (TqlrComponent* c : FObjects) {
        if (rtl::SameText(c->Name(), aName)) return c;
        if (TqlrComponent* found = c->FindObject(aName)) return found;
    }
    return nullptr;
}

TqlrDataSet* TqlrComponent::FindDataSet(TqlrDataSet* dataSet, const std::string& dsName)
{
    TqlrReport* report = Report();
    if (!report || report->UseGlobalDataSetList()) return FindGlobalDataSet(dataSet, dsName, report);
    for (TqlrDataSet* ds : report->EnabledDataSets())
        if (rtl::AnsiCompareText(ds->UserName(), dsName) == 0) return ds;
    return nullptr;
}

void TqlrComponent::LinkDataSet(TqlrDataSet*& field, TqlrDataSet* v)
{
    if (field == v) return;
    if (field) field->RemoveFreeNotification(this);
    field = v;
    if (field) field->FreeNotification(this);
}

void TqlrComponent::GetChildren(const std::function<void(rtl::TComponent*)>& proc, rtl::TComponent*)
{
    if (auto* report = dynamic_cast<TqlrReport*>(this); report && !report->StoreInDFM()) return;
    for (TqlrComponent* c : FObjects) proc(c);
}

void TqlrComponent::ReadAsChild(rtl::TComponent* parent, int index)
{
    auto* under = dynamic_cast<TqlrComponent*>(parent);
    if (!under) return;
    for (const TqlrComponent* p = under; p; p = p->FParent)
        if (p == this) throw rtl::EReadError(ObjectLabel(this) + ": " + kInsideItselfMessage);
    SetParent(under);
    SetSiblingIndex(index);
}

std::optional<bool> TqlrComponent::StreamedAsInherited() const
{
    const TqlrReport* report = Report();
    if (!report || report == this || !report->ParentReportObject()) return std::nullopt;
    return IsAncestor();
}

bool TqlrComponent::StandsApartFrom(const std::string& className, bool markedOwn) const
{
    return IsAncestor() && (markedOwn || !rtl::SameText(ClassName(), className));
}

void TqlrComponent::TakeNameApart(const std::string& taken, const std::function<bool(const std::string&)>& held)
{
    CreateUniqueName(held);
    if (TqlrReport* report = Report()) report->Errors()->Add(taken + ": " + kNameTakenByParentMessage + " " + Name());
}

namespace {

std::string TextOf(const std::map<std::string, std::string>& texts, const std::string& name)
{
    const auto found = texts.find(name);
    return found == texts.end() ? std::string() : found->second;
}

} // namespace

// The inherited object of no name the heir holds at a place, under the
// holder the place names; one moved to another holder is looked for over
// the whole report.
TqlrComponent* TqlrComponent::HeldAtPlace(TqlrReport& report, const std::string& place)
{
    TqlrComponent* holder = HolderOfPlace(report, place);
    if (holder) {
        const std::vector<TqlrComponent*>& children = holder->FObjects;
        for (std::size_t n = 0; n < children.size(); ++n) {
            const std::size_t i = (holder->FPlaceCursor + n) % children.size();
            if (!NamelessInherited(children[i]) || children[i]->AncestorPlace() != place) continue;
            holder->FPlaceCursor = i + 1;
            return children[i];
        }
    }
    for (TqlrComponent* c : report.AllObjects())
        if (NamelessInherited(c) && c->AncestorPlace() == place) return c;
    return nullptr;
}

// The object that holds a place "<holder>#<k>": the report for none, an
// object of the name, or the one held at the holder's own place.
TqlrComponent* TqlrComponent::HolderOfPlace(TqlrReport& report, const std::string& place)
{
    const std::size_t mark = place.rfind('#');
    if (mark == std::string::npos || mark == 0) return &report;
    const std::string holder = place.substr(0, mark);
    if (holder.find('#') != std::string::npos) return HeldAtPlace(report, holder);
    return dynamic_cast<TqlrComponent*>(report.FindComponent(holder));
}

rtl::TComponent* TqlrComponent::PlaceUnderGone(const std::string& gone, const std::map<std::string, std::string>& texts)
{
    TqlrReport* report = Report();
    if (!report) return nullptr;
    // The template text of an inherited object holds what the heir changed.
    const std::string values = TextOf(texts, "TemplateValues");
    const std::string place = TextOf(texts, "TemplatePlace");
    if (place.empty()) return PlaceUnderGoneInherited(this, report, gone, !values.empty(), *report->Errors());
    const std::string cls = TextOf(texts, "TemplateClass");
    if (TqlrComponent* held = HeldAtPlace(*report, place); held && rtl::SameText(held->ClassName(), cls)) {
        ReadTemplateValues(*held, values);
        held->FGoneLabel.reset();
        return held;
    }
    // Gone: what it held is kept under the object that held it, as the
    // template file's reader keeps it.
    const std::string label = PlaceLabel(cls, place);
    TqlrComponent* holder = HolderOfPlace(*report, place);
    auto* kept = PlaceUnderGoneInherited(holder ? holder : this, report, label, !values.empty(), *report->Errors());
    if (kept) kept->FGoneLabel = label;
    return kept;
}

// An own object read under an object of no name found by its place stands
// where the heir put it: nothing to say.
void TqlrComponent::KeptUnderGone(rtl::TComponent* child, const std::string& gone)
{
    auto* kept = dynamic_cast<TqlrComponent*>(child);
    TqlrReport* report = Report();
    if (!kept || !report || (gone.empty() && !FGoneLabel)) return;
    report->Errors()->Add(KeptUnderMessage(kept, gone.empty() ? *FGoneLabel : gone, this));
}

// --- AlignChildren ---------------------------------------------------------

namespace {

// The text a view is sorted by: "1" and its Left with two decimals, or "0"
// and minus a negative Left; every digit of the number, however large.
std::string AlignKey(long double left)
{
    const char* format = left >= 0 ? "1%9.2Lf" : "0%9.2Lf";
    const long double shown = left >= 0 ? left : -left;
    const int length = std::snprintf(nullptr, 0, format, shown);
    std::string key(static_cast<std::size_t>(length), '\0');
    std::snprintf(key.data(), key.size() + 1, format, shown);
    return key;
}

} // namespace

void TqlrComponent::AlignChildren()
{
    struct Entry {
        std::string Key;
        TqlrView* View;
    };
    std::vector<Entry> list;
    for (TqlrComponent* c : FObjects) {
        auto* v = dynamic_cast<TqlrView*>(c);
        if (!v) continue;
        list.push_back({AlignKey(v->Left()), v});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return rtl::CompareText(a.Key, b.Key) < 0; });

    auto neighbour = [&](int index, int step) -> TqlrView* {
        TqlrView* v = list[index].View;
        for (int i = index + step; i >= 0 && i < static_cast<int>(list.size()); i += step) {
            TqlrView* p = list[i].View;
            if (p->AbsTop() >= v->AbsTop() + v->Height() - 0.0001L) continue;
            if (v->AbsTop() >= p->AbsTop() + p->Height() - 0.0001L) continue;
            if (v->Align() == TqlrAlign::baWidth) {
                if (step < 0 && p->Left() > v->Left()) continue;
                if (step > 0 && p->Left() + p->Width() < v->Left() + v->Width()) continue;
            }
            return p;
        }
        return nullptr;
    };

    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        TqlrView* v = list[i].View;
        if (v->Align() != TqlrAlign::baLeft && v->Align() != TqlrAlign::baWidth) continue;
        TqlrView* p = neighbour(i, -1);
        v->SetLeft(p ? p->Left() + p->Width() : 0);
    }
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        TqlrView* v = list[i].View;
        if (v->Align() != TqlrAlign::baRight && v->Align() != TqlrAlign::baWidth) continue;
        TqlrView* p = neighbour(i, 1);
        long double edge = p ? p->Left() : Width();
        if (v->Align() == TqlrAlign::baRight) v->SetLeft(edge - v->Width());
        else v->SetWidth(edge - v->Left());
    }
    for (TqlrComponent* c : FObjects) {
        auto* v = dynamic_cast<TqlrView*>(c);
        if (!v) continue;
        switch (v->Align()) {
        case TqlrAlign::baCenter: v->SetLeft((Width() - v->Width()) / 2); break;
        case TqlrAlign::baBottom: v->SetTop(Height() - v->Height()); break;
        case TqlrAlign::baClient: v->SetBounds(0, 0, Width(), Height()); break;
        default: break;
        }
    }
}

// --- Diff ------------------------------------------------------------------------

std::string TqlrComponent::BaseDiff(TqlrComponent* c)
{
    std::string s;
    if (FloatsDiffer(FLeft, c->FLeft)) s += Attr("l", qlrFloatToStr(FLeft));
    if (dynamic_cast<TqlrBand*>(this) || FloatsDiffer(FTop, c->FTop)) s += Attr("t", qlrFloatToStr(FTop));
    auto* memo = dynamic_cast<TqlrCustomMemoView*>(this);
    if (!(memo && memo->AutoWidth()) && FloatsDiffer(FWidth, c->FWidth)) s += Attr("w", qlrFloatToStr(FWidth));
    if (FloatsDiffer(FHeight, c->FHeight)) s += Attr("h", qlrFloatToStr(FHeight));
    if (FVisible != c->FVisible) s += Attr("Visible", BoolText(FVisible));
    if (!FParentFont) s += FontAttrs(*FFont, c->FFont.get());
    if (FParentFont != c->FParentFont) s += Attr("ParentFont", BoolText(FParentFont));
    if (Tag() != c->Tag()) s += Attr("Tag", std::to_string(Tag()));
    return s;
}

std::string TqlrComponent::Diff(TqlrComponent* aComponent)
{
    return BaseDiff(aComponent);
}

// An own font of a class that does not publish it (a shape, a line): the
// serialized values leave it out, the prepared-page reader takes it in.
std::string TqlrComponent::UnpublishedFontAttrs() const
{
    if (FParentFont || ClassType()->FindProperty("Font")) return "";
    return FontAttrs(*FFont, nullptr) + Attr("ParentFont", BoolText(false));
}

std::string TqlrComponent::AllDiff(TqlrComponent* aComponent)
{
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetOwner(Report());
    std::string text = serializer.WriteComponentStr(this);
    std::string result;
    std::size_t blank = text.find(' ');
    if (blank != std::string::npos) result = text.substr(blank + 1);
    if (aComponent) result += " " + BaseDiff(aComponent);
    else result += UnpublishedFontAttrs();
    if (dynamic_cast<TqlrNullBand*>(this))
        result += Attr("l", qlrFloatToStr(FLeft)) + Attr("t", qlrFloatToStr(FTop));
    return result;
}

// --- TqlrReportComponent -----------------------------------------------------------

TqlrReportComponent::TqlrReportComponent(rtl::TComponent* owner) : TqlrComponent(owner) {}

void TqlrReportComponent::Draw(gui::TCanvas*, long double, long double, long double, long double)
{
    throw rtl::Exception("Abstract Error");
}

void TqlrReportComponent::BeforePrint()
{
    FOriginalRect = {Left(), Top(), Width(), Height()};
    FPrintPending = true;
}

void TqlrReportComponent::AfterPrint()
{
    SetBounds(FOriginalRect.Left, FOriginalRect.Top, FOriginalRect.Right, FOriginalRect.Bottom);
    FPrintPending = false;
}

TqlrRect TqlrReportComponent::GetRealBounds()
{
    return {AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height()};
}

} // namespace qlr
