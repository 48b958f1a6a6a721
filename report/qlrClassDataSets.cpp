// Report data sets: the cursor with its row-range rule, the user data set
// whose values come from event handlers, field aliases, and the global list
// of every data set of the process.

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"
#include "report/qlrClass.h"
#include "report/qlrRes.h"

namespace qlr {

namespace {

// Keeps a process-wide list of live data sets. Each data set's constructor appends it and its
// destructor removes it, so the list holds them in creation order. Lookups by user name and name
// listings walk that list and pass over sets marked set aside. The base data set moves through
// records with a record number and an end flag, calling the host's handlers, and a count range end
// caps that walk. The user data set takes values from two handlers in turn, and the database data
// set maps fields to aliases through "field=alias" lines.
std::vector<TqlrDataSet*>& GlobalList()
{
    // A function-local static is built on first use, so a data set constructed during static
    // initialization still finds the list.
    static std::vector<TqlrDataSet*> list;
    return list;
}

} // namespace

const std::vector<TqlrDataSet*>& GlobalDataSets()
{
    return GlobalList();
}

TqlrDataSet* FindGlobalDataSet(TqlrDataSet* dataSet, const std::string& name, rtl::TComponent* owner)
{
    // An empty name gives null even when a fallback is passed.
    if (name.empty()) return nullptr;
    // Without an owner the fallback comes back without any search.
    if (!owner) return dataSet;
    auto* ownerReport = dynamic_cast<TqlrReport*>(owner);
    for (TqlrDataSet* ds : GlobalList()) {
        // The first match in creation order wins, with case ignored.
        if (ds->SetAside() || rtl::AnsiCompareText(ds->UserName(), name) != 0) continue;
        // A set that belongs to another report is not this report's.
        if (ownerReport) {
            auto* dsReport = dynamic_cast<TqlrReport*>(ds->Owner());
            // A set with no report owner matches for any report, and so does every set when the
            // owner is not a report.
            if (dsReport && dsReport != ownerReport) continue;
        }
        return ds;
    }
    return dataSet;
}

void ListGlobalDataSets(rtl::TStringList& list)
{
    list.Clear();
    for (TqlrDataSet* ds : GlobalList())
        if (!ds->SetAside() && !ds->UserName().empty() && ds->Enabled()) list.AddObject(ds->UserName(), ds);
}

TqlrDataSet::TqlrDataSet(rtl::TComponent* owner) : TqlrDialogComponent(owner)
{
    GlobalList().push_back(this);
}

TqlrDataSet::~TqlrDataSet()
{
    auto& list = GlobalList();
    // Erase-remove drops every entry for this pointer, not only the first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TqlrDataSet::SetName(const std::string& newName)
{
    TqlrDialogComponent::SetName(newName);
    // An empty user name takes the component's name, and so does one equal to the new name; any
    // other user name is kept.
    if (!newName.empty() && (FUserName.empty() || FUserName == newName)) FUserName = Name();
}

void TqlrDataSet::SetUserName(const std::string& v)
{
    if (rtl::Trim(v).empty()) throw rtl::EPropertyError(GetResources().Get("prInvProp"));
    FUserName = v;
}

void TqlrDataSet::Open()
{
    if (const auto handler = OnOpen) handler(this);
}

void TqlrDataSet::Close()
{
    if (const auto handler = OnClose) handler(this);
}

void TqlrDataSet::First()
{
    // Both are reset before the handler runs, so the handler sees record 0 and no end.
    FRecNo = 0;
    FEof = false;
    if (const auto handler = OnFirst) handler(this);
}

void TqlrDataSet::Next()
{
    FEof = false;
    ++FRecNo;
    // With a count of 3, records go 0, 1, 2; the next call makes 3, is clamped back to 2, sets the
    // end and skips OnNext.
    if (FRangeEnd == TqlrRangeEnd::reCount && FRecNo >= FRangeEndCount) {
        FRecNo = FRangeEndCount - 1;
        FEof = true;
        return;
    }
    if (const auto handler = OnNext) handler(this);
}

void TqlrDataSet::Prior()
{
    --FRecNo;
    if (const auto handler = OnPrior) handler(this);
}

bool TqlrDataSet::Eof()
{
    // Only a count range ends by itself; otherwise the result stays false unless OnCheckEOF sets
    // it.
    bool result = FRangeEnd == TqlrRangeEnd::reCount && (FRecNo >= FRangeEndCount || FEof);
    if (const auto handler = OnCheckEOF) handler(this, result);
    return result;
}

int TqlrDataSet::RecordCount()
{
    // A count is known only for a range starting at the first record and ending at a count; any
    // other range gives 0.
    if (FRangeBegin == TqlrRangeBegin::rbFirst && FRangeEnd == TqlrRangeEnd::reCount) return FRangeEndCount;
    return 0;
}

bool TqlrDataSet::HasField(const std::string& fName)
{
    rtl::TStringList list;
    // The list comes from the virtual GetFieldList, so each subclass is asked for its own fields.
    GetFieldList(list);
    for (int i = 0; i < list.Count(); ++i)
        if (rtl::AnsiCompareText(list.Strings(i), fName) == 0) return true;
    return false;
}

TqlrUserDataSet::TqlrUserDataSet(rtl::TComponent* owner)
    : TqlrDataSet(owner), FFields(std::make_unique<rtl::TStringList>())
{
}

rtl::Variant TqlrUserDataSet::Value(const std::string& field)
{
    rtl::Variant v = rtl::Variant::Null();
    if (OnGetValue) {
        // The handler may delete the data set: the other one is then not asked.
        const rtl::TFreeWatch self(this);
        if (const auto handler = OnGetValue) handler(field, v);
        if (self.Gone()) return v;
    }
    if (const auto handler = OnNewGetValue) handler(this, field, v);
    return v;
}

std::string TqlrUserDataSet::DisplayText(const std::string& field)
{
    std::string result;
    if (OnGetValue) {
        rtl::Variant v = rtl::Variant::Null();
        const rtl::TFreeWatch self(this);
        if (const auto handler = OnGetValue) handler(field, v);
        // If the handler deleted the set, the first handler's text is returned.
        if (self.Gone()) return rtl::VarToStr(v);
        result = rtl::VarToStr(v);
    }
    if (OnNewGetValue) {
        rtl::Variant v = rtl::Variant::Null();
        if (const auto handler = OnNewGetValue) handler(this, field, v);
        // When both handlers are set, this one's text replaces the first one's.
        result = rtl::VarToStr(v);
    }
    return result;
}

void TqlrUserDataSet::GetFieldList(rtl::TStringList& list)
{
    list.Assign(FFields.get());
}

TqlrCustomDBDataSet::TqlrCustomDBDataSet(rtl::TComponent* owner)
    : TqlrDataSet(owner), FAliases(std::make_unique<rtl::TStringList>()),
      FFields(std::make_unique<rtl::TStringList>())
{
    // Sorted with duplicates ignored, so adding a field name twice keeps one entry.
    FFields->SetSorted(true);
    FFields->SetDuplicates(rtl::TDuplicates::dupIgnore);
}

std::string TqlrCustomDBDataSet::GetAlias(const std::string& fName) const
{
    for (int i = 0; i < FAliases->Count(); ++i) {
        const std::string& line = FAliases->Strings(i);
        std::size_t eq = line.find('=');
        // Lines without '=' are skipped, and the first matching line wins.
        if (eq == std::string::npos) continue;
        if (rtl::AnsiCompareText(line.substr(0, eq), fName) == 0) return line.substr(eq + 1);
    }
    return fName;
}

std::string TqlrCustomDBDataSet::ConvertAlias(const std::string& fName) const
{
    for (int i = 0; i < FAliases->Count(); ++i) {
        const std::string& line = FAliases->Strings(i);
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The same scan in reverse: the alias part is compared, and the field part is returned.
        if (rtl::AnsiCompareText(line.substr(eq + 1), fName) == 0) return line.substr(0, eq);
    }
    return fName;
}

int TqlrCustomDBDataSet::FieldsCount()
{
    rtl::TStringList list;
    // The count comes from GetFieldList, which the base class leaves empty, so it is 0 unless a
    // subclass overrides it.
    GetFieldList(list);
    return list.Count();
}

} // namespace qlr
