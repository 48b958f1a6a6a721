// The report object: contents, data-set lists and expression evaluation
// (name lookup, Calc, the script functions published by PrepareScript).
#include <algorithm>
#include <utility>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrCustomDesigner.h"
#include "report/qlrRes.h"
#include "report/qlrVariables.h"

namespace qlr {

namespace {
// Items the report adds to its script carry this mark, so that
// PrepareScript can remove them again.
const char kAddedByReport = 0;
} // namespace

// ------------------------------------------------------------ data-set items

RTL_PUBLISHED(TqlrDataSetItem)
{
    c.Property("DataSetName", &TqlrDataSetItem::DataSetName, &TqlrDataSetItem::SetDataSetName);
}
RTL_PUBLISHED(TqlrReportDataSets) {}

// Binding a data set also stores its user name, so DataSetName still answers with that name after
// the pointer is dropped. ReportHearsOfFree then records the binding with the item's list.
void TqlrDataSetItem::SetDataSet(TqlrDataSet* v)
{
    FDataSet = v;
    FDataSetName = v ? v->UserName() : std::string();
    ReportHearsOfFree();
}

// Whoever owns the data set (the report's owner, a data module, nobody),
// the report hears of its free and drops this item then.
void TqlrDataSetItem::ReportHearsOfFree() const
{
    // An item that is not yet in a list has no collection. It, like an unbound item, registers
    // nothing.
    auto* sets = static_cast<TqlrReportDataSets*>(Collection());
    if (!FDataSet || !sets) return;
    // Remembering the data set lets SetDataSetName find it again by name through HeldBefore after
    // the item loses its pointer.
    sets->Remember(FDataSet);
    // Through the free notification, the report's Notification runs with opRemove when the data
    // set goes, and that is where this item is deleted.
    if (sets->Report()) FDataSet->FreeNotification(sets->Report());
}

std::string TqlrDataSetItem::DataSetName() const
{
    // A bound item answers with the data set's current user name, so a rename shows at once. An
    // unbound item answers with the stored name.
    return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TqlrDataSetItem::SetDataSetName(const std::string& v)
{
    FDataSetName = v;
    auto* sets = static_cast<TqlrReportDataSets*>(Collection());
    // An empty name unbinds the item. The stored name becomes empty too.
    if (v.empty()) {
        FDataSet = nullptr;
    } else if (sets && sets->Report()) {
        FDataSet = sets->Report()->FindDataSet(FDataSet, v);
        // When the report finds no data set of that name, the list's remembered data sets are
        // tried, the latest bound first.
        if (!FDataSet) FDataSet = sets->HeldBefore(v);
    }
    ReportHearsOfFree();
}

void TqlrDataSetItem::Assign(const rtl::TPersistent* source)
{
    // Only another data-set item is copied here, pointer and name both, and the copy is registered
    // with this item's own list. Any other source goes to the base Assign.
    if (auto* src = dynamic_cast<const TqlrDataSetItem*>(source)) {
        FDataSet = src->FDataSet;
        FDataSetName = src->FDataSetName;
        ReportHearsOfFree();
        return;
    }
    rtl::TCollectionItem::Assign(source);
}

TqlrReportDataSets::TqlrReportDataSets(TqlrReport* report)
    : rtl::TCollection(TqlrDataSetItem::StaticClassInfo()), FReport(report)
{
}

// The reader binds a listed name to the first data set of that name: a
// second data set under a held name would read back as the first.
TqlrDataSetItem* TqlrReportDataSets::Add(TqlrDataSet* dataSet)
{
    // A data set already listed under that name (case ignored) may be added again as a second
    // item. A different data set under a held name throws. A null data set skips the check and
    // gives an unbound item.
    if (dataSet) RefuseNameOfAnother(dataSet->UserName(), dataSet);
    auto* item = static_cast<TqlrDataSetItem*>(rtl::TCollection::Add());
    item->SetDataSet(dataSet);
    return item;
}

void TqlrReportDataSets::RefuseNameOfAnother(const std::string& name, const TqlrDataSet* dataSet) const
{
    const TqlrDataSetItem* held = Find(name);
    if (held && held->DataSet() != dataSet) throw rtl::Exception(DuplicateDataSetMessage(name));
}

void TqlrReportDataSets::CheckNamesHeldOnce() const
{
    std::map<std::string, const TqlrDataSet*> held;
    for (int i = 0; i < Count(); ++i) {
        const std::string name = Item(i)->DataSetName();
        // Keys are lower-cased, so "Orders" and "ORDERS" bound to two data sets throw. Two unbound
        // items of one name both map to null and pass.
        const auto [at, added] = held.emplace(rtl::AnsiLowerCase(name), Item(i)->DataSet());
        if (!added && at->second != Item(i)->DataSet()) throw rtl::Exception(DuplicateDataSetMessage(name));
    }
}

TqlrDataSetItem* TqlrReportDataSets::Find(TqlrDataSet* dataSet) const
{
    // The first item bound to the pointer wins. Find(nullptr) returns the first unbound item.
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->DataSet() == dataSet) return Item(i);
    return nullptr;
}

TqlrDataSetItem* TqlrReportDataSets::Find(const std::string& name) const
{
    // The comparison ignores case and uses the item's DataSetName, so a bound item matches its
    // data set's current user name.
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiCompareText(Item(i)->DataSetName(), name) == 0) return Item(i);
    return nullptr;
}

void TqlrReportDataSets::Delete(const std::string& name)
{
    // Only the first item of that name is deleted. An absent name does nothing.
    if (TqlrDataSetItem* item = Find(name)) delete item;
}

TqlrDataSet* TqlrReportDataSets::HeldBefore(const std::string& name) const
{
    // The latest held first: a data set renamed since gives its name up.
    for (auto it = FHeldBefore.rbegin(); it != FHeldBefore.rend(); ++it)
        if (rtl::AnsiCompareText((*it)->UserName(), name) == 0) return *it;
    return nullptr;
}

void TqlrReportDataSets::Remember(TqlrDataSet* dataSet)
{
    // Only a list the report hears of frees through may keep one.
    if (!FReport) return;
    // Erasing before appending keeps each data set in the vector once, with the most recently
    // bound one last, which is the one HeldBefore tries first.
    std::erase(FHeldBefore, dataSet);
    FHeldBefore.push_back(dataSet);
}

void TqlrReportDataSets::Forget(const void* dataSet)
{
    // The argument is an untyped address because it comes from a component being destroyed.
    // Entries are matched by address after an upcast, with no dynamic_cast on the dying object.
    std::erase_if(FHeldBefore, [dataSet](const TqlrDataSet* held) {
        return static_cast<const rtl::TComponent*>(held) == dataSet;
    });
}

void TqlrReportDataSets::DeleteUnbound()
{
    // The loop walks backwards because deleting an item shifts the ones after it.
    for (int i = Count() - 1; i >= 0; --i)
        if (!Item(i)->DataSet()) delete Item(i);
}

// Names read from a stream bind here, once the named data sets exist. Loaded and
// InheritFromTemplate call it, and bound items are left as they are.
void TqlrReportDataSets::LinkByName()
{
    for (int i = 0; i < Count(); ++i) {
        TqlrDataSetItem* item = Item(i);
        if (!item->DataSet()) item->SetDataSetName(item->DataSetName());
    }
}

void TqlrReportDataSets::Initialize()
{
    // Each bound data set gets the report reference before its own Initialize. Unbound items are
    // skipped.
    for (int i = 0; i < Count(); ++i)
        if (TqlrDataSet* ds = Item(i)->DataSet()) {
            ds->SetReportRef(FReport);
            ds->Initialize();
        }
}

void TqlrReportDataSets::Finalize()
{
    for (int i = 0; i < Count(); ++i)
        if (TqlrDataSet* ds = Item(i)->DataSet()) ds->Finalize();
}

// ------------------------------------------------------------ contents

// The report starts cleared, and an object it holds off the tree (taken
// off its parent) keeps no name: the stream's object of that name is made
// new, with none of the values the held one had.
void TqlrReport::BeginReadAsRoot()
{
    // Held through the read (see TLoadHold); EndReadAsRoot ends the hold.
    if (!FHeldForFormRead) rtl::HoldThroughOwner(this);
    // The flag is set after the hold, so a repeated BeginReadAsRoot does not hold twice.
    // EndReadAsRoot ends exactly one hold.
    FHeldForFormRead = true;
    // The template kept here is what a failed read puts back in EndReadAsRoot.
    FKeptBeforeFormRead = std::make_unique<TKeptTemplate>(KeepTemplate());
    Clear();
    // Components the report owns that sit on no report tree lose their names. A stream object of
    // the same name is then created fresh instead of matched to them.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TqlrComponent*>(Components(i)); c && !c->Report()) c->SetName("");
}

// The objects of other reports may have left with the cleared tree (only
// inherited objects stay): names are found through the report's index again
// when none is left.
void TqlrReport::ForgetLeftForeignObjects()
{
    // The flag is reset first, and each remaining object sets it again through NoteForeignObjects
    // if it still refers to another report.
    FHasForeignObjects = false;
    for (TqlrComponent* c : Objects()) c->NoteForeignObjects(this);
}

void TqlrReport::EndReadAsRoot(bool failed)
{
    // Moving the kept template out frees it on every path. A second EndReadAsRoot then finds none
    // to put back.
    std::unique_ptr<TKeptTemplate> kept = std::move(FKeptBeforeFormRead);
    if (failed && kept && !LetGoByOwner()) {
        // The read's own error is the one passed on.
        try {
            // A failure while restoring is logged, not thrown, so the caller passes on the read's
            // own error.
            PutBackTemplate(*kept);
        } catch (const rtl::Exception& e) {
            FErrors->Add(e.Message());
        }
    }
    // Deleted by a handler during the read: freed now, the last step.
    const bool held = std::exchange(FHeldForFormRead, false);
    // std::exchange clears the flag, so only the call that took the hold ends it. The delete must
    // be the last step, since no member may be touched afterwards.
    if (held && rtl::EndHoldThroughOwner(this)) delete this;
}

void TqlrReport::Loaded()
{
    TqlrComponent::Loaded();
    // Names are linked after the base Loaded, once every streamed data set exists.
    FDataSets->LinkByName();
}

void TqlrReport::Clear()
{
    const TTemplateChange change(this, "cleared");
    // A refused change leaves every part of the report as it was.
    if (change.Refused()) return;
    // CurObject is dropped before the objects are cleared, so it cannot point at a freed object.
    CurObject = nullptr;
    if (FObjectsAside) FObjectsAside->TakeAside();
    TqlrComponent::Clear();
    ForgetLeftForeignObjects();
    FNameNumbers.clear();
    // The tag is written with the template: a template that leaves it out
    // reads as 0, as into a new report.
    SetTag(0);
    FDataSets->Clear();
    FVariables->Clear();
    FStyles->Clear();
    FStyles->SetName("");
    FEngineOptions->Clear();
    FPreviewOptions->Clear();
    FPrintOptions->Clear();
    FReportOptions->Clear();
    FDataSet = nullptr;
    FDataSetName.clear();
    FDotMatrixReport = false;
    FParentReport.clear();
    FParentReportObject.reset();
    FAncestorFiles.clear();
    ForgetUnreadParent();
    // A cleared report gets the default language and a three-line empty Pascal program.
    FScriptLanguage = "PascalScript";
    FScriptText->Clear();
    FScriptText->Add("begin");
    FScriptText->Add("");
    FScriptText->Add("end.");
    OnRunDialogs.clear();
    OnStartReport.clear();
    OnStopReport.clear();
    FSysVariables->Clear();
    // The order is relied on: LookupValue maps positions 0 to 7 to Date through Line#, and every
    // later entry (CopyName#) goes to its default case.
    for (const char* name : {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#",
                             "CopyName#"})
        FSysVariables->Add(name);
}

std::string TqlrReport::GetDescription() const
{
    return GetResources().Get("obReport");
}

TqlrPage* TqlrReport::GetPages(int index) const
{
    // The index is not range-checked. A child that is not a page gives null.
    return dynamic_cast<TqlrPage*>(Objects()[static_cast<std::size_t>(index)]);
}

void TqlrReport::SetTerminated(bool v)
{
    FTerminated = v;
    // Only setting the flag stops the script. Clearing it does not restart anything.
    if (v) FScript->Terminate();
}

void TqlrReport::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TqlrComponent::Notification(component, operation);
    // Only removals are handled. Insertions just go to the base class.
    if (operation != rtl::TOperation::opRemove) return;
    // A component being destroyed is no longer a data set to dynamic_cast
    // (its data-set part is gone): compare addresses.
    bool removed = false;
    if (FDataSets) FDataSets->Forget(component);
    if (FDataSets)
        for (int i = FDataSets->Count() - 1; i >= 0; --i) {
            TqlrDataSetItem* item = FDataSets->Item(i);
            if (item->DataSet() && static_cast<rtl::TComponent*>(item->DataSet()) == component) {
                delete item;
                removed = true;
            }
        }
    if (FDataSet && static_cast<rtl::TComponent*>(FDataSet) == component) {
        FDataSet = nullptr;
        removed = true;
    }
    // The designer's data tree is refreshed only when something was dropped or the component is
    // itself a data set.
    if ((removed || dynamic_cast<TqlrDataSet*>(component)) && FDesigner) FDesigner->UpdateDataTree();
}

// ------------------------------------------------------------ data sets

void TqlrReport::SetDataSet(TqlrDataSet* v)
{
    FDataSet = v;
    // Unlike an item's binding, the report registers for the free directly, so Notification clears
    // FDataSet when the data set goes.
    if (v) v->FreeNotification(this);
    FDataSetName = v ? v->UserName() : std::string();
}

std::string TqlrReport::DataSetName() const
{
    return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TqlrReport::SetDataSetName(const std::string& v)
{
    FDataSetName = v;
    // An empty name unbinds. Otherwise FindDataSet is given the current binding and the name.
    FDataSet = v.empty() ? nullptr : FindDataSet(FDataSet, v);
}

std::string TqlrReport::GetAlias(TqlrDataSet* dataSet) const
{
    // A data set that is listed answers with its user name. One not listed answers with a resource
    // text, and null gives an empty string.
    if (!dataSet) return {};
    if (FDataSets->Find(dataSet)) return dataSet->UserName();
    return GetResources().Get("clDSNotIncl");
}

TqlrDataSet* TqlrReport::GetDataset(const std::string& alias) const
{
    for (int i = 0; i < FDataSets->Count(); ++i) {
        TqlrDataSet* ds = FDataSets->Item(i)->DataSet();
        // Only bound items are searched, by user name with case ignored. The first match wins.
        if (ds && rtl::AnsiCompareText(ds->UserName(), alias) == 0) return ds;
    }
    return nullptr;
}

void TqlrReport::GetDatasetAndField(const std::string& complexName, TqlrDataSet*& dataSet, std::string& field) const
{
    dataSet = nullptr;
    field.clear();
    // For example, Orders."Amount": the separator is found at 6, so the alias is Orders. The rest,
    // Amount", loses its closing quote, so the field is Amount. A name without ." leaves both
    // outputs empty.
    std::size_t pos = complexName.find(".\"");
    if (pos == std::string::npos) return;
    dataSet = GetDataset(complexName.substr(0, pos));
    std::string rest = complexName.substr(pos + 2);
    if (!rest.empty()) rest.pop_back();
    field = rest;
}

void TqlrReport::GetDataSetList(rtl::TStringList& list, bool onlyDB) const
{
    list.Clear();
    for (int i = 0; i < FDataSets->Count(); ++i) {
        TqlrDataSet* ds = FDataSets->Item(i)->DataSet();
        if (!ds) continue;
        // With onlyDB set, user data sets are left out.
        if (onlyDB && dynamic_cast<TqlrUserDataSet*>(ds)) continue;
        list.AddObject(ds->UserName(), ds);
    }
}

void TqlrReport::GetActiveDataSetList(rtl::TStringList& list) const
{
    list.Clear();
    // The global list leaves out data sets that are set aside, have no user name or are disabled.
    // The enabled list is taken as it stands.
    if (UseGlobalDataSetList()) {
        for (TqlrDataSet* ds : GlobalDataSets())
            if (!ds->SetAside() && !ds->UserName().empty() && ds->Enabled()) list.AddObject(ds->UserName(), ds);
    } else {
        for (TqlrDataSet* ds : FEnabledDataSets) list.AddObject(ds->UserName(), ds);
    }
}

void TqlrReport::CheckDataPage()
{
    // Only one data page is made. An existing one ends the check.
    for (TqlrComponent* c : Objects())
        if (dynamic_cast<TqlrDataPage*>(c)) return;
    auto* page = new TqlrDataPage(this);
    if (FindObject("Data"))
        page->CreateUniqueName();
    else
        page->SetName("Data");
    // Move it to the first position among the children.
    std::vector<TqlrComponent*> others;
    for (TqlrComponent* c : Objects())
        if (c != page) others.push_back(c);
    // Detaching every other child and attaching it again appends it after the new page, which
    // leaves the data page first.
    for (TqlrComponent* c : others) c->SetParent(nullptr);
    for (TqlrComponent* c : others) c->SetParent(this);
    long double left = 60;
    std::vector<TqlrComponent*> dialogs;
    for (TqlrComponent* c : AllObjects())
        if (dynamic_cast<TqlrDialogComponent*>(c) && c->Parent() != page &&
            !dynamic_cast<TqlrDialogPage*>(c->Parent()))
            dialogs.push_back(c);
    // Dialog components outside the data page and dialog pages are moved onto the data page in a
    // row at top 20, 64 apart: at left 60, 124, 188 and so on.
    for (TqlrComponent* c : dialogs) {
        c->SetParent(page);
        c->SetLeft(left);
        c->SetTop(20);
        left += 64;
    }
}

// ------------------------------------------------------------ evaluation

std::string TqlrReport::CurObjectName() const
{
    return CurObject ? CurObject->Name() : std::string();
}

// The compatibility hooks (asked first for a value,
// and when set, ending the lookup before the script's own items) are never
// set in this program, so their steps are left out.
bool TqlrReport::LookupValue(const std::string& name, rtl::Variant& value)
{
    // Lookup order is data-set field, system variable, handlers, report variable, global variable,
    // then script local. The first that answers ends the search.
    value = rtl::Variant::Null();
    TqlrDataSet* ds = nullptr;
    std::string field;
    GetDatasetAndField(name, ds, field);
    if (ds && !field.empty()) {
        value = ds->Value(field);
        // With ConvertNulls on, a null field reads as 0, empty text or false by its type. Any
        // other type stays null.
        if (FEngineOptions->ConvertNulls && value.IsNull()) {
            switch (ds->FieldType(field)) {
            case TqlrFieldType::fftNumeric: value = rtl::Variant(0); break;
            case TqlrFieldType::fftString: value = rtl::Variant(std::string()); break;
            case TqlrFieldType::fftBoolean: value = rtl::Variant(false); break;
            }
        }
        return true;
    }
    int sys = -1;
    for (int i = 0; i < FSysVariables->Count(); ++i)
        if (rtl::AnsiCompareText(FSysVariables->Strings(i), name) == 0) {
            sys = i;
            break;
        }
    if (sys >= 0) {
        TqlrCustomEngine* e = FEngine.get();
        TqlrCustomPreviewPages* p = FPreviewPages.get();
        switch (sys) {
        case 0: value = rtl::Variant::FromDate(e ? e->StartDate : 0); break;
        case 1: value = rtl::Variant::FromDate(e ? e->StartTime : 0); break;
        case 2: value = rtl::Variant(p ? p->GetLogicalPageNo() : 1); break;
        // Page# counts from the zero-based CurPage, so page index 0 shows 1. Without preview
        // pages, Page and Page# read 1 and the totals read 0.
        case 3: value = rtl::Variant(p ? p->CurPage + 1 : 1); break;
        case 4: value = rtl::Variant(p ? p->GetLogicalTotalPages() : 0); break;
        case 5: value = rtl::Variant(e ? e->TotalPages : 0); break;
        case 6: value = rtl::Variant(e ? e->CurLine : 0); break;
        case 7: value = rtl::Variant(e ? e->CurLineThrough : 0); break;
        // CopyName# reads the global variable CopyName0.
        default: value = GlobalVariables().GetVariable("CopyName0"); break;
        }
        return true;
    }
    // Empty is set before the handlers run, so a handler that sets nothing lets the lookup go on.
    // Both handlers run, and the second sees the first's value.
    value = rtl::Variant::Empty();
    if (const auto handler = OnGetValue) handler(name, value);
    if (const auto handler = OnNewGetValue) handler(this, name, value);
    if (!value.IsEmpty()) return true;
    if (FVariables->IndexOf(name) >= 0) {
        rtl::Variant v = FVariables->GetVariable(name);
        // A single-line text value is evaluated as an expression, so a variable holding 2+3 reads
        // as 5. Text containing a CRLF line break is returned as it is.
        if (v.IsString() && v.TextRef().find("\r\n") == std::string::npos)
            value = Calc(v.TextRef());
        else
            value = v;
        return true;
    }
    if (GlobalVariables().IndexOf(name) >= 0) {
        value = GlobalVariables().GetVariable(name);
        return true;
    }
    if (qs::TqsCustomVariable* item = FScript->FindLocal(name)) {
        // Procedures and method helpers found in the script are not values and are skipped.
        if (!dynamic_cast<qs::TqsProcVariable*>(item) && !dynamic_cast<qs::TqsMethodHelper*>(item)) {
            value = item->GetValue();
            return true;
        }
    }
    value = rtl::Variant::Null();
    return false;
}

rtl::Variant TqlrReport::Calc(const std::string& expr, qs::TqsScript* script, bool fromScript)
{
    // A set OnCalc answers every expression, ahead of lookup and the cache.
    if (OnCalc) return std::function(OnCalc)(expr);
    if (!script) script = FScript.get();
    rtl::Variant result;
    // Plain names are answered by lookup before the cache compiles anything.
    if (LookupValue(expr, result)) return result;
    std::string err;
    result = FExpressionCache->Calc(expr, err, script);
    if (err.empty()) return result;
    // The division error is matched by its exact text and gives Empty instead of an exception.
    if (FEngineOptions->IgnoreDevByZero && err == "Floating point division by zero") return rtl::Variant::Empty();
    std::string message;
    // Script callers get a prefixed message. Otherwise the current object's name prefixes the
    // error and the message is also logged, but only when there is a current object.
    if (fromScript) {
        message = "Error in Calc expression: " + err;
    } else {
        message = err;
        const std::string obj = CurObjectName();
        if (!obj.empty()) {
            message = obj + ": " + err;
            FErrors->Add(message);
        }
    }
    throw rtl::Exception(message);
}

rtl::Variant TqlrReport::DoGet(const std::string& name)
{
    rtl::Variant value;
    if (LookupValue(name, value)) return value;
    // A name that lookup misses but starts with an aggregate call, as in sum( x ), is trimmed,
    // upper-cased and evaluated as an expression.
    std::size_t paren = name.find('(');
    if (paren != std::string::npos) {
        std::string head = rtl::AnsiUpperCase(rtl::Trim(name.substr(0, paren)));
        if (head == "SUM" || head == "MIN" || head == "MAX" || head == "AVG" || head == "COUNT") return Calc(name);
    }
    // An unknown name is logged and read as null rather than thrown.
    FErrors->Add(GetResources().Get("clUnknownVar") + " " + name);
    return rtl::Variant::Null();
}

rtl::Variant TqlrReport::DoAggregate(const std::string& func, qs::TqsMethodHelper* caller)
{
    // COUNT takes (Band, Flags) while the others take (Expr, Band, Flags), so the band's position
    // shifts by one.
    const bool isCount = func == "COUNT";
    const int first = isCount ? 0 : 1;
    auto arg = [&](int i) {
        std::string text = rtl::Trim(rtl::VarToStr(caller->GetParam(i)));
        // An empty parameter counts as 0, which is the default band and flags.
        if (text.empty()) return rtl::Variant(0);
        return Calc(text, caller->Prog());
    };
    rtl::Variant band = arg(first);
    rtl::Variant flags = arg(first + 1);
    // The aggregated expression is handed to the engine as text, not evaluated here.
    std::string expr = isCount ? std::string() : rtl::VarToStr(caller->GetParam(0));
    if (!FEngine) return rtl::Variant::Null();
    // An integer 0 band means no band. Any other value is read as an object.
    rtl::TObject* bandObj = band.IsInteger() && band.AsInteger() == 0 ? nullptr : band.AsObject();
    return FEngine->GetAggregateValue(func, expr, bandObj, flags.AsInteger());
}

bool TqlrReport::PrepareScript()
{
    // The cache is cleared and told the language first, so expressions compiled under the old
    // script are not reused.
    FExpressionCache->Clear();
    FExpressionCache->SetScriptLanguage(FScriptLanguage);
    if (FEngine) FEngine->NotifyList.clear();
    // Items a previous run added under this mark are removed before the same names are added
    // again. Everything added until the mark is reset carries it.
    FScript->ClearItems(&kAddedByReport);
    FScript->SetAddedBy(&kAddedByReport);
    FScript->SetMainProg(true);
    // Each object leaves design mode, runs BeforeStartReport and has pictures marked as changed.
    // Only named objects become script objects.
    for (TqlrComponent* c : AllObjects()) {
        c->SetIsDesigning(false);
        c->BeforeStartReport();
        if (auto* pv = dynamic_cast<TqlrPictureView*>(c)) pv->SetPictureChanged(true);
        if (!c->Name().empty()) FScript->AddObject(c->Name(), c);
    }
    FScript->AddObject("Report", this);
    FScript->AddObject("EngineOptions", FEngineOptions.get());
    if (FEngine) FScript->AddObject("Engine", FEngine.get());
    if (PreviewPages() && PreviewPages()->Outline()) FScript->AddObject("Outline", PreviewPages()->Outline());
    FScript->AddVariable("Value", "Variant", rtl::Variant::Null());
    FScript->AddVariable("Self", "TqlrView", rtl::Variant::Null());

    using Caller = qs::TqsMethodHelper;
    // fn adapts a body that takes only the caller to the script's method signature, ignoring the
    // object, class and name.
    auto fn = [this](auto body) {
        return [this, body](rtl::TObject*, const rtl::TClassInfo*, const std::string&, Caller* c) {
            return body(c);
        };
    };
    FScript->AddMethod("function Get(Name: String): Variant",
                       fn([this](Caller* c) { return DoGet(rtl::VarToStr(c->GetParam(0))); }));
    FScript->AddMethod("procedure Set(Name: String; Value: Variant)", fn([this](Caller* c) {
                           FVariables->SetVariable(rtl::VarToStr(c->GetParam(0)), c->GetParam(1));
                           return rtl::Variant::Null();
                       }));
    FScript->AddMethod("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                       fn([this](Caller* c) {
                           qs::TqsScript* running = c->Prog();
                           rtl::Variant cond = Calc(rtl::VarToStr(c->GetParam(0)), running);
                           // Only an ordinal value that reads true picks TrueValue. Null, Empty or
                           // a non-ordinal picks FalseValue.
                           bool yes = !cond.IsNull() && !cond.IsEmpty() && cond.IsOrdinal() && cond.AsBoolean();
                           // Only the chosen branch is evaluated, in the running script.
                           return Calc(rtl::VarToStr(c->GetParam(yes ? 1 : 2)), running);
                       }));
    // Each of SUM, AVG, MIN and MAX gets its own method, which passes its name on to DoAggregate.
    for (const char* f : {"SUM", "AVG", "MIN", "MAX"})
        FScript->AddMethod(std::string("macrofunction ") + f +
                               "(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                           fn([this, f](Caller* c) { return DoAggregate(f, c); }));
    FScript->AddMethod("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant",
                       fn([this](Caller* c) { return DoAggregate("COUNT", c); }));
    // The Value and Self items are looked up once, after they are added, and kept for later use.
    FLocalValue = FScript->FindLocal("Value");
    FSelfValue = FScript->FindLocal("Self");
    // The script text is copied in only after every item is added, and the language is set after
    // the text.
    FScript->Lines().Assign(FScriptText.get());
    FScript->SetSyntaxType(FScriptLanguage);
    // Clearing the mark makes later additions unmarked.
    FScript->SetAddedBy(nullptr);
    return true;
}

void TqlrReport::AddFunction(const std::string& funcName, const std::string& category,
                             const std::string& description)
{
    FScript->AddMethod(
        funcName,
        [this](rtl::TObject*, const rtl::TClassInfo*, const std::string& name, qs::TqsMethodHelper* c) {
            // Without OnUserFunction a user function reads as null. Otherwise the handler gets the
            // called name and every parameter in order.
            if (!OnUserFunction) return rtl::Variant::Null();
            std::vector<rtl::Variant> args;
            for (int i = 0; i < c->Count(); ++i) args.push_back(c->GetParam(i));
            return std::function(OnUserFunction)(name, args);
        },
        category, description);
}

} // namespace qlr
