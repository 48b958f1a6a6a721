// The data set: opening and closing, the field list, moving through the
// records, bookmarks, the control lock and the data events; the memory data
// set's records and the data source.  Fields, Locate and the memory data
// set's order and filter have files of their own.
#include "platform/db/DataSet.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "platform/rtl/Strings.h"

namespace db {

// --- TDataSet ---------------------------------------------------------------

namespace {

uint64_t NextGeneration()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

} // namespace

TDataSet::TDataSet(rtl::TComponent* owner) : rtl::TComponent(owner), FGeneration(NextGeneration()) {}

void TDataSet::RecordsReplaced()
{
    FGeneration = NextGeneration();
    ++FDataStamp;
    Reshaped();
}

TDataSet::~TDataSet()
{
    *FLive = false;  // a phase running a handler that freed the data set stops
    // The sources stay; their links are told that the data are gone (the
    // rows of a derived data set are already freed, so no field is read).
    FState = TDataSetState::dsInactive;
    FCurrent = -1;
    std::vector<TDataSource*> sources = FDataSources;
    FDataSources.clear();
    for (TDataSource* source : sources) {
        source->FDataSet = nullptr;
        source->UpdateLinkStates();
    }
}

std::string TDataSet::DisplayName() const { return Name().empty() ? ClassName() : Name(); }

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(DisplayName() + ": Cannot perform this operation on a closed dataset");
}

void TDataSet::Open()
{
    RunPhase([this] { OpenSteps(); });
}

void TDataSet::OpenSteps()
{
    if (Active()) return;
    Fire(BeforeOpen);
    RecordsReplaced();
    ClearFields();
    // Persistent fields wait aside while InternalOpen makes the default ones.
    std::vector<std::unique_ptr<TField>> persistent = std::move(FFields);
    FFields.clear();
    try {
        InternalOpen();
        BindPersistentFields(persistent);
        AddExtraFields();
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        ClearFields();
        for (auto& p : persistent) FFields.push_back(std::move(p));
        for (int i = 0; i < FieldCount(); ++i) FFields[i]->FIndex = i;
        try { InternalClose(); } catch (...) {}
        throw;
    }
    FState = TDataSetState::dsBrowse;
    try {
        ApplyOpenFilter();
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        FState = TDataSetState::dsInactive;
        ClearFields();
        try { InternalClose(); } catch (...) {}
        throw;
    }
    SetCurrentIndex(0);
    FBof = true;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterOpen);
}

void TDataSet::Close()
{
    RunPhase([this] { CloseSteps(); });
}

void TDataSet::CloseSteps()
{
    if (!Active()) return;
    Fire(BeforeClose);
    Cancel();
    InternalClose();
    FState = TDataSetState::dsInactive;
    FCurrent = -1;
    FActiveOverride = -1;
    FBof = FEof = true;
    Reshaped();
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    // A source's handler opened the data set again: its open stands, with
    // the fields it made.
    if (Active()) return;
    ClearFields();
    Fire(AfterClose);
}

void TDataSet::SetActive(bool value)
{
    if (value) Open();
    else Close();
}

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(DisplayName() + ": Field index out of range (" +
                             rtl::IntToStr(index) + ")");
    return FFields[index].get();
}

namespace {

TField* FindChildField(const TField* parent, const std::string& fullName)
{
    for (int i = 0; i < parent->FieldCount(); ++i) {
        TField* child = parent->Fields(i);
        if (rtl::SameText(child->FullName(), fullName)) return child;
        if (TField* f = FindChildField(child, fullName)) return f;
    }
    return nullptr;
}

int CountFields(const TField* field)
{
    int n = 1;
    for (int i = 0; i < field->FieldCount(); ++i) n += CountFields(field->Fields(i));
    return n;
}

} // namespace

TField* TDataSet::FindField(const std::string& fieldName) const
{
    for (const auto& f : FFields)
        if (rtl::SameText(f->FieldName(), fieldName)) return f.get();
    for (const auto& f : FFields)
        if (TField* child = FindChildField(f.get(), fieldName)) return child;
    return nullptr;
}

int TDataSet::AllFieldCount() const
{
    int n = 0;
    for (const auto& f : FFields) n += CountFields(f.get());
    return n;
}

void TDataSet::SetObjectView(bool value)
{
    if (value == FObjectView) return;
    if (Active())
        throw EDatabaseError(DisplayName() + ": Cannot perform this operation on an open dataset");
    FObjectView = value;
}

TField* TDataSet::FieldByName(const std::string& fieldName) const
{
    TField* f = FindField(fieldName);
    if (!f) throw EDatabaseError(DisplayName() + ": Field '" + fieldName + "' not found");
    return f;
}

std::vector<std::string> TDataSet::FieldNames() const
{
    std::vector<std::string> names;
    for (const auto& f : FFields) names.push_back(f->FieldName());
    return names;
}

void TDataSet::MoveField(TField* field, int newIndex)
{
    // A child moves within its parent's list.
    auto& list = field->FParentField ? field->FParentField->FChildFields : FFields;
    int n = static_cast<int>(list.size());
    newIndex = std::clamp(newIndex, 0, n - 1);
    int old = field->FIndex;
    if (old == newIndex) return;
    auto item = std::move(list[old]);
    list.erase(list.begin() + old);
    list.insert(list.begin() + newIndex, std::move(item));
    for (int i = 0; i < n; ++i) list[i]->FIndex = i;
    Reshaped();
    if (Active()) DataEvent(TDataEvent::deLayoutChange);
}

TField* TDataSet::AddField(const std::string& name, TFieldType type, int size)
{
    const int column = AllFieldCount();
    FFields.push_back(std::make_unique<TField>(this, name, type, size, FieldCount()));
    FFields.back()->FDataIndex = column;
    return FFields.back().get();
}

TField* TDataSet::AddChildField(TField* parent, const std::string& name, TFieldType type, int size)
{
    const int column = AllFieldCount();
    auto child = std::make_unique<TField>(this, name, type, size, parent->FieldCount());
    child->FDataIndex = column;
    child->FParentField = parent;
    parent->FChildFields.push_back(std::move(child));
    return parent->FChildFields.back().get();
}

void TDataSet::ClearFields()
{
    // Persistent fields outlive the open data set.
    std::erase_if(FFields, [](const std::unique_ptr<TField>& f) { return !f->FPersistent; });
    for (int i = 0; i < FieldCount(); ++i) FFields[i]->FIndex = i;
}

TField* TDataSet::CreatePersistentField(const std::string& name, TFieldType type, int size)
{
    if (Active())
        throw EDatabaseError(DisplayName() + ": Cannot define field '" + name + "' on an open dataset");
    if (FindField(name)) throw EDatabaseError(DisplayName() + ": Duplicate field name '" + name + "'");
    TField* f = AddField(name, type, size);
    f->FPersistent = true;
    FHasPersistentFields = true;
    return f;
}

void TDataSet::BindPersistentFields(std::vector<std::unique_ptr<TField>>& persistent)
{
    FDataColumnCount = AllFieldCount();
    if (persistent.empty()) return;
    // Checked first, moved after: a failure leaves the persistent fields whole.
    std::vector<int> dataIndex;
    for (const auto& p : persistent) {
        const TField* d = FindField(p->FieldName());
        if (!d) throw EDatabaseError(DisplayName() + ": Field '" + p->FieldName() + "' not found");
        if (d->DataType() != p->DataType())
            throw EDatabaseError(DisplayName() + ": Type mismatch for field '" + p->FieldName() + "'");
        dataIndex.push_back(d->FDataIndex);
    }
    FFields.clear();
    for (size_t i = 0; i < persistent.size(); ++i) {
        persistent[i]->FDataIndex = dataIndex[i];
        persistent[i]->FIndex = static_cast<int>(i);
        FFields.push_back(std::move(persistent[i]));
    }
    persistent.clear();
}

int TDataSet::RecordCount() const { return Active() ? InternalRecordCount() : 0; }

int TDataSet::RecNo() const
{
    // A data set without record numbers answers -1 (as the data-aware
    // controls expect of such a data set).
    if (Active() && !IsSequenced()) return -1;
    return Active() && FCurrent >= 0 ? FCurrent + 1 : 0;
}

void TDataSet::SetCurrentIndex(int index)
{
    FActiveOverride = -1;
    FLeftPlace = {};
    int n = Active() ? InternalRecordCount() : 0;
    if (n == 0) {
        FCurrent = -1;
        FBof = FEof = true;
        return;
    }
    FCurrent = std::clamp(index, 0, n - 1);
    FBof = FEof = false;
}

void TDataSet::Scrolled(int oldIndex)
{
    FActiveOverride = -1;
    if (FCurrent == oldIndex) return;
    DataEvent(TDataEvent::deDataSetScroll);
    Fire(AfterScroll);
}

void TDataSet::DoBeforeScroll()
{
    CheckBrowseMode();
    // Not fired again by a move the handler makes itself (it would recurse).
    if (!BeforeScroll || FInBeforeScroll) return;
    {
        const TFlagWhile inHandler(FInBeforeScroll, FAlive);
        Fire(BeforeScroll);
    }
    // The handler may have closed the data set or left an edit open: a move
    // never carries an edit to another record.
    CheckActive();
    CheckBrowseMode();
}

void TDataSet::First()
{
    RunPhase([&] {
        CheckActive();
        DoBeforeScroll();
        int old = FCurrent;
        SetCurrentIndex(0);
        FBof = true;
        Scrolled(old);
    });
}

void TDataSet::Last()
{
    RunPhase([&] {
        CheckActive();
        DoBeforeScroll();
        int old = FCurrent;
        SetCurrentIndex(InternalRecordCount() - 1);
        FEof = true;
        Scrolled(old);
    });
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance)
{
    int result = 0;
    RunPhase([&] { result = MoveBySteps(distance); });
    return result;
}

int TDataSet::MoveBySteps(int distance)
{
    CheckActive();
    // A new record nobody changed goes before the move (CheckBrowseMode);
    // the move still counts from the row it stood in, as its user saw the
    // rows: Prior from it reaches the record above it, Next the record
    // below it (which now stands where it stood).  Its drop notes that
    // place; a handler of the move (AfterCancel, BeforeScroll) that changes
    // the records or moves the cursor voids it.
    std::optional<TFlagWhile> notingDrop;
    if (FState == TDataSetState::dsInsert && !FModified) notingDrop.emplace(FMoveDropsNew, FAlive);
    // A pending edit is posted first, and the move counts from where its
    // record then stands, as after a Post of its own: under a sort, Next
    // reaches the record after the edited one in the new order; hidden by
    // the filter, from the place it left, as for the dropped new record.
    DoBeforeScroll();
    const int from = TakeLeftPlace();
    const int n = InternalRecordCount();
    const int old = FCurrent;
    if (n == 0) {
        FBof = FEof = true;
        return 0;
    }
    // Counted in 64 bits: a distance near either end of int moves to the
    // first or last record instead of wrapping round.  From a left place,
    // the record after it stands at the place itself.
    const int64_t start = from >= 0 ? int64_t(from) - (distance > 0 ? 1 : 0) : FCurrent;
    const int64_t target = start + distance;
    if (distance > 0) {
        FBof = false;
        FEof = target >= n;
    } else if (distance < 0) {
        FEof = false;
        FBof = target < 0;
    }
    FCurrent = static_cast<int>(std::clamp<int64_t>(distance != 0 ? target : FCurrent, 0, n - 1));
    Scrolled(old);
    // The distance as counted: from a left place, the record after it is
    // one step on even where the cursor stood on it already.
    return distance != 0 ? static_cast<int>(int64_t(FCurrent) - start) : 0;
}

void TDataSet::NoteLeftPlace(int index, int64_t postedKey)
{
    if (postedKey < 0 || InternalBookmarkIndex(postedKey) >= 0) return;
    FLeftPlace = {index, FCurrent, RecordsStamp()};
}

int TDataSet::TakeLeftPlace()
{
    const TLeftPlace place = std::exchange(FLeftPlace, {});
    const bool holds = place.Index >= 0 && FState == TDataSetState::dsBrowse && FCurrent == place.Cursor &&
                       RecordsStamp() == place.Stamp;
    return holds ? place.Index : -1;
}

void TDataSet::SetRecNo(int value)
{
    RunPhase([&] {
        CheckActive();
        if (value < 1 || value > InternalRecordCount()) return;
        // A record number is a place in the order as it stands after the
        // pending edit's post.
        DoBeforeScroll();
        int old = FCurrent;
        SetCurrentIndex(value - 1);
        Scrolled(old);
    });
}

TFieldValue TDataSet::GetFieldValue(const TField* field) const
{
    CheckActive();
    int record = FActiveOverride >= 0 ? FActiveOverride : FCurrent;
    if (!field) return {};
    if (record != kJudgedRecord && (record < 0 || record >= InternalRecordCount())) return {};
    return ValueOf(record, field);
}

int TDataSet::InternalBookmarkIndex(int64_t key) const
{
    return key >= 0 && key < InternalRecordCount() ? static_cast<int>(key) : -1;
}

namespace {

// A bookmark is the owner's address (so that another data set's bookmark
// is refused), the generation of its records (so that one taken before
// they were read anew is refused) and the record key, each little-endian.
constexpr std::size_t kBookmarkParts = 3;

TBookmark MakeBookmark(const TDataSet* owner, uint64_t generation, int64_t key)
{
    const uint64_t parts[kBookmarkParts] = {reinterpret_cast<uintptr_t>(owner), generation, static_cast<uint64_t>(key)};
    TBookmark b(8 * kBookmarkParts);
    for (std::size_t p = 0; p < kBookmarkParts; ++p)
        for (int i = 0; i < 8; ++i) b[8 * p + i] = static_cast<uint8_t>(parts[p] >> (8 * i));
    return b;
}

bool ReadBookmark(const TDataSet* owner, uint64_t generation, const TBookmark& b, int64_t& key)
{
    if (b.size() != 8 * kBookmarkParts) return false;
    uint64_t parts[kBookmarkParts] = {};
    for (std::size_t p = 0; p < kBookmarkParts; ++p)
        for (int i = 0; i < 8; ++i) parts[p] |= uint64_t(b[8 * p + i]) << (8 * i);
    if (parts[0] != reinterpret_cast<uintptr_t>(owner) || parts[1] != generation) return false;
    key = static_cast<int64_t>(parts[2]);
    return true;
}

} // namespace

TBookmark TDataSet::GetBookmark() const
{
    return RecordBookmark(FActiveOverride >= 0 ? FActiveOverride : FCurrent);
}

TBookmark TDataSet::RecordBookmark(int record) const
{
    if (!Active() || record < 0 || record >= InternalRecordCount()) return {};
    return MakeBookmark(this, FGeneration, InternalBookmarkKey(record));
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    int64_t key;
    return Active() && ReadBookmark(this, FGeneration, bookmark, key) && InternalBookmarkIndex(key) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    RunPhase([&] {
        CheckActive();
        int64_t key;
        int index = ReadBookmark(this, FGeneration, bookmark, key) ? InternalBookmarkIndex(key) : -1;
        if (index < 0) throw EDatabaseError(DisplayName() + ": Record not found");
        DoBeforeScroll();
        // The move's post or a BeforeScroll handler may have re-sorted the
        // records: the record is found again by its key (gone, the move
        // stays at the place it stood).
        const int now = ReadBookmark(this, FGeneration, bookmark, key) ? InternalBookmarkIndex(key) : -1;
        int old = FCurrent;
        SetCurrentIndex(now >= 0 ? now : index);
        Scrolled(old);
    });
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    auto position = [this](const TBookmark& m) {
        int64_t key;
        if (m.empty() || !ReadBookmark(this, FGeneration, m, key)) return -1;
        return InternalBookmarkIndex(key);
    };
    int pa = position(a), pb = position(b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

int TDataSet::PositionOf(const TBookmark& bookmark) const
{
    int64_t key;
    return ReadBookmark(this, FGeneration, bookmark, key) ? InternalBookmarkIndex(key) : -1;
}

std::vector<TBookmark> TDataSet::InShownOrder(const std::vector<TBookmark>& bookmarks) const
{
    std::vector<std::pair<int, const TBookmark*>> at;
    at.reserve(bookmarks.size());
    for (const TBookmark& b : bookmarks) {
        const int index = PositionOf(b);
        if (index >= 0) at.emplace_back(index, &b);
    }
    std::sort(at.begin(), at.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    at.erase(std::unique(at.begin(), at.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
             at.end());
    std::vector<TBookmark> marks;
    marks.reserve(at.size());
    for (const auto& a : at) marks.push_back(*a.second);
    return marks;
}

std::vector<int> TDataSet::PositionsOf(const std::vector<TBookmark>& bookmarks) const
{
    std::vector<int> at;
    at.reserve(bookmarks.size());
    for (const TBookmark& b : bookmarks) {
        const int index = PositionOf(b);
        if (index >= 0) at.push_back(index);
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

void TDataSet::DisableControls()
{
    if (FDisableCount++ == 0) {
        FDisableState = FState;
        FEventsMissed = false;
        FLayoutMissed = false;
    }
}

void TDataSet::EnableControls()
{
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    if (FDisableState != FState) DataEvent(TDataEvent::deUpdateState);
    if (Active() && (FEventsMissed || FDisableState != FState))
        DataEvent(FLayoutMissed ? TDataEvent::deLayoutChange : TDataEvent::deDataSetChange);
}

void TDataSet::DataChanged(int newCurrentIndex)
{
    if (!Active()) return;
    SetCurrentIndex(newCurrentIndex);
    Reshaped();
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    ++FDataStamp;
    if (FDisableCount > 0) {
        // Only the fact is kept; EnableControls reports it once.
        if (event != TDataEvent::deUpdateState) FEventsMissed = true;
        if (event == TDataEvent::deLayoutChange) FLayoutMissed = true;
        return;
    }
    // A source may detach itself from its handler: walk a copy.
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
            CallOut([&] { source->DataEvent(event, field); });
}

void TDataSet::AttachSource(TDataSource* source)
{
    if (std::find(FDataSources.begin(), FDataSources.end(), source) == FDataSources.end())
        FDataSources.push_back(source);
}

void TDataSet::DetachSource(TDataSource* source)
{
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source),
                       FDataSources.end());
}

void TDataSet::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    // A lookup data set being freed: the lookup fields over it show nothing
    // from then on (as over a closed one).
    if (operation == rtl::TOperation::opRemove && component) {
        for (TExtraFieldDef& def : FExtraDefs)
            if (def.LookupDataSet == component) def.LookupDataSet = nullptr;
        for (const auto& f : FFields)
            if (f->FLookupDataSet == component) f->FLookupDataSet = nullptr;
    }
    rtl::TComponent::Notification(component, operation);
}

// --- TCustomMemDataSet ------------------------------------------------------

TCustomMemDataSet::TCustomMemDataSet(rtl::TComponent* owner)
    : TDataSet(owner), FIndexDefs(std::make_unique<TIndexDefs>(this))
{
}

void TCustomMemDataSet::DefineField(const std::string& name, TFieldType type, int size)
{
    AppendFieldDef({name, type, size, -1, name});
}

void TCustomMemDataSet::DefineChildField(const std::string& parentName, const std::string& name,
                                         TFieldType type, int size)
{
    int parent = -1;
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
        if (rtl::SameText(FFieldDefs[i].Name, parentName)) parent = static_cast<int>(i);
    if (parent < 0 || FFieldDefs[parent].DataType != TFieldType::ftADT)
        throw EDatabaseError(DisplayName() + ": Field '" + parentName + "' is no object field");
    AppendFieldDef({FFieldDefs[parent].Name + "." + name, type, size, parent, name});
}

void TCustomMemDataSet::AppendFieldDef(const TFieldDef& def)
{
    if (Active())
        throw EDatabaseError(DisplayName() + ": Cannot define field '" + def.Name +
                             "' on an open dataset");
    for (const auto& d : FFieldDefs)
        if (rtl::SameText(d.Name, def.Name))
            throw EDatabaseError(DisplayName() + ": Duplicate field name '" + def.Name + "'");
    FFieldDefs.push_back(def);
    // Records already kept get the new column, null.
    for (std::size_t r = 0; r < FRecords.size(); ++r)
        if (!FDeleted[r]) FRecords[r].emplace_back();
}

std::vector<bool> TCustomMemDataSet::ValueHolders() const
{
    // Object fields with children are read through them; one without any
    // keeps its bytes as other fields do.
    std::vector<bool> holds(FFieldDefs.size(), true);
    for (const TFieldDef& def : FFieldDefs)
        if (def.Parent >= 0) holds[def.Parent] = false;
    return holds;
}

int TCustomMemDataSet::ValueFieldCount() const
{
    const std::vector<bool> holds = ValueHolders();
    return static_cast<int>(std::count(holds.begin(), holds.end(), true));
}

void TCustomMemDataSet::ClearFieldDefs()
{
    if (Active()) throw EDatabaseError(DisplayName() + ": Cannot change the fields of an open dataset");
    RecordsReplaced();
    FFieldDefs.clear();
    FRecords.clear();
    FDeleted.clear();
    FNatural.clear();
    FOrder.clear();
    FPositionsStale = true;
}

void TCustomMemDataSet::AddRecord(std::vector<TFieldValue> values)
{
    const int wanted = ValueFieldCount();
    if (static_cast<int>(values.size()) != wanted)
        throw EDatabaseError(DisplayName() + ": A record needs " + rtl::IntToStr(wanted) +
                             " values, got " + rtl::IntToStr(static_cast<int64_t>(values.size())));
    if (wanted != static_cast<int>(FFieldDefs.size())) {
        // Object fields keep a null column of their own.
        const std::vector<bool> holds = ValueHolders();
        std::vector<TFieldValue> record;
        record.reserve(FFieldDefs.size());
        auto next = values.begin();
        for (bool h : holds) record.push_back(h ? std::move(*next++) : TFieldValue{});
        values = std::move(record);
    }
    FRecords.push_back(std::move(values));
    FDeleted.push_back(false);
    FNatural.push_back(static_cast<int>(FRecords.size()) - 1);
    FOrder.push_back(static_cast<int>(FRecords.size()) - 1);
    FOrderMatches = false;  // shown unjudged until the order is applied
    FPositionsStale = true;
    ValuesChanged();
}

void TCustomMemDataSet::AddRecordShown(std::vector<TFieldValue> values)
{
    // A pending edit is posted first: its refusal stores nothing, and its
    // undo cannot pass for a handler's change that keeps the added record.
    CheckBrowseMode();
    if (!Active()) {
        AddRecord(std::move(values));
        return;
    }
    const bool matched = FOrderMatches;
    AddRecord(std::move(values));
    const uint64_t stamp = RecordsStamp();
    UndoOnRaise([this] { Resort(); },
                [&] {
                    if (RecordsStamp() == stamp) DropAddedRecord(matched);
                });
}

void TCustomMemDataSet::DropAddedRecord(bool matched)
{
    const int stored = static_cast<int>(FRecords.size()) - 1;
    FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), stored), FOrder.end());
    FNatural.erase(std::remove(FNatural.begin(), FNatural.end(), stored), FNatural.end());
    FRecords.pop_back();
    FDeleted.pop_back();
    FOrderMatches = matched;
    FPositionsStale = true;
    ValuesChanged();
    SetCurrentIndex(CurrentIndex());
}

void TCustomMemDataSet::ClearRecords()
{
    // Stored places are used again by the next records.
    RecordsReplaced();
    FRecords.clear();
    FDeleted.clear();
    FNatural.clear();
    FOrder.clear();
    FOrderMatches = true;
    FPositionsStale = true;
}

void TCustomMemDataSet::InternalOpen()
{
    // In the order of the definitions, so that each field reads its column.
    std::vector<TField*> made;
    for (const auto& def : FFieldDefs)
        made.push_back(def.Parent < 0 ? AddField(def.Name, def.DataType, def.Size)
                                      : AddChildField(made[def.Parent], def.OwnName, def.DataType, def.Size));
    ResolveIndexName();
    ApplySort();
}

void TCustomMemDataSet::InternalClose() {}

int TCustomMemDataSet::InternalRecordCount() const { return static_cast<int>(FOrder.size()); }

TFieldValue TCustomMemDataSet::InternalGetValue(int recordIndex, int fieldIndex) const
{
    if (recordIndex == kJudgedRecord) {
        // A record the filter judges (null when a handler removed it).
        const auto stored = static_cast<std::size_t>(FJudgedStored);
        if (FJudgedStored < 0 || stored >= FRecords.size() ||
            static_cast<std::size_t>(fieldIndex) >= FRecords[stored].size())
            return {};
        return FRecords[stored][static_cast<std::size_t>(fieldIndex)];
    }
    return FRecords[FOrder[recordIndex]][fieldIndex];
}

int64_t TCustomMemDataSet::InternalBookmarkKey(int recordIndex) const
{
    return FOrder[recordIndex];
}

int TCustomMemDataSet::InternalBookmarkIndex(int64_t key) const
{
    if (key < 0 || key >= static_cast<int64_t>(FRecords.size())) return -1;
    const auto stored = static_cast<std::size_t>(key);
    if (!FPositionsStale && FPositions.size() == FRecords.size()) {
        const int at = FPositions[stored];
        // A position is trusted only while the order still holds the record
        // there; records inserted or deleted since shift the others.
        if (at < 0) return -1;
        if (at < static_cast<int>(FOrder.size()) && FOrder[static_cast<std::size_t>(at)] == key) return at;
    }
    FPositions.assign(FRecords.size(), -1);
    for (std::size_t i = 0; i < FOrder.size(); ++i) FPositions[static_cast<std::size_t>(FOrder[i])] = static_cast<int>(i);
    FPositionsStale = false;
    return FPositions[stored];
}

RTL_PUBLISHED(TCustomMemDataSet)
{
    c.Property("IndexFieldNames", &TCustomMemDataSet::IndexFieldNames, &TCustomMemDataSet::SetIndexFieldNames);
    c.Property("IndexDefs", &TCustomMemDataSet::IndexDefs);
    c.Property("IndexName", &TCustomMemDataSet::IndexName, &TCustomMemDataSet::SetIndexName);
}

// --- TMemDataSet ------------------------------------------------------------

void TMemDataSet::AddFieldDef(const std::string& name, TFieldType type, int size)
{
    DefineField(name, type, size);
}

void TMemDataSet::AddChildFieldDef(const std::string& parentName, const std::string& name,
                                   TFieldType type, int size)
{
    DefineChildField(parentName, name, type, size);
}

void TMemDataSet::AppendRecord(std::vector<TFieldValue> values)
{
    // Keeps the cursor on its record; a first record becomes current.
    if (Active()) AddRecordShown(std::move(values));
    else AddRecord(std::move(values));
}

void TMemDataSet::ClearRecords()
{
    // A phase: the handlers of the cancel and of the sources may free the
    // data set.
    RunPhase([this] {
        if (Active()) Cancel();
        TCustomMemDataSet::ClearRecords();
        DataChanged(0);
    });
}

// --- TDataSource ------------------------------------------------------------

TDataSource::TDataSource(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TDataSource::~TDataSource()
{
    // Quietly for the events: their handlers may belong to objects already
    // gone.  The links (whose controls are still there, or they would have
    // left) hear that they lost their data.
    if (FDataSet) FDataSet->DetachSource(this);
    FDataSet = nullptr;
    std::vector<TDataLink*> links = FDataLinks;
    FDataLinks.clear();
    for (TDataLink* link : links) {
        link->FDataSource = nullptr;
        link->UpdateState();
    }
}

void TDataSource::UpdateLinkStates()
{
    std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* link : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
            link->UpdateState();
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == FDataSet) return;
    if (FDataSet) {
        // The links lose the old data before they find the new.
        FDataSet->DetachSource(this);
        FDataSet = nullptr;
        UpdateLinkStates();
    }
    FDataSet = dataSet;
    if (FDataSet) FDataSet->AttachSource(this);
    UpdateLinkStates();
    if (FEnabled) {
        if (const auto handler = OnStateChange) handler(this);
        if (const auto handler = OnDataChange) handler(this, nullptr);
    }
}

void TDataSource::SetEnabled(bool value)
{
    if (value == FEnabled) return;
    FEnabled = value;
    UpdateLinkStates();
    if (FEnabled) {
        if (const auto handler = OnDataChange) handler(this, nullptr);
    }
}

TDataSetState TDataSource::State() const
{
    return FDataSet && FEnabled ? FDataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::DataEvent(TDataEvent event, TField* field)
{
    if (!FEnabled) return;
    std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* link : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
            link->DataEvent(event, field);
    switch (event) {
    case TDataEvent::deUpdateState:
        if (const auto handler = OnStateChange) handler(this);
        break;
    case TDataEvent::deFieldChange:
        if (const auto handler = OnDataChange) handler(this, field);
        break;
    default:
        if (const auto handler = OnDataChange) handler(this, nullptr);
        break;
    }
}

void TDataSource::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    rtl::TComponent::Notification(component, operation);
}

} // namespace db
