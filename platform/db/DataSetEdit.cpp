// Editing of data sets: the edit buffer, Post / Cancel / Insert / Delete,
// writing fields, calculated and lookup fields, and the memory data set's
// side of it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/db/DataSet.h"
#include "platform/db/FieldValues.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace db {

using namespace values;

namespace {

// Types kept as a string: texts and bytes.
bool IsTextType(TFieldType t)
{
    switch (t) {
    case TFieldType::ftString: case TFieldType::ftMemo: case TFieldType::ftBlob: case TFieldType::ftUnknown:
    case TFieldType::ftWideString: case TFieldType::ftGraphic: case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: case TFieldType::ftTypedBinary: case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob: case TFieldType::ftFmtMemo: case TFieldType::ftWideMemo:
    case TFieldType::ftFixedWideChar: case TFieldType::ftParadoxOle: case TFieldType::ftDBaseOle:
    case TFieldType::ftCursor: case TFieldType::ftReference: case TFieldType::ftDataSet: case TFieldType::ftADT:
        return true;
    default:
        return false;
    }
}

bool IsWholeType(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc: case TFieldType::ftLargeint: case TFieldType::ftBoolean:
    case TFieldType::ftShortint: case TFieldType::ftLongWord:
        return true;
    default:
        return false;
    }
}

// The numbers of a date or time text, in order ("2026-12-11 10:05" gives
// 2026 12 11 10 5).
std::vector<int> NumbersIn(const std::string& text)
{
    std::vector<int> out;
    int cur = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            cur = (cur < 0 ? 0 : cur * 10) + (c - '0');
            if (cur > 100000) cur = 100000;
        } else if (cur >= 0) {
            out.push_back(cur);
            cur = -1;
        }
    }
    if (cur >= 0) out.push_back(cur);
    return out;
}

// A date, time or date-time text as days since 1899-12-30.  Dates are
// read year first when the first number has four digits (ISO), otherwise
// in the order the short date text uses; a text that is no valid date or
// time raises EConvertError.
long double ParseDateTime(const TField* field, const std::string& text)
{
    const std::vector<int> n = NumbersIn(text);
    const TFieldType t = field->DataType();
    auto fail = [&]() -> long double {
        throw rtl::EConvertError("'" + text + "' is not a valid " +
                                 (t == TFieldType::ftTime ? "time" : t == TFieldType::ftDate ? "date" : "date and time"));
    };
    size_t at = 0;
    rtl::TDateTime date = 0, time = 0;
    if (t != TFieldType::ftTime) {
        if (n.size() < 3) return fail();
        int y, m, d;
        if (text.find_first_of("0123456789") != std::string::npos && n[0] > 31) {
            y = n[0], m = n[1], d = n[2];
        } else {
            // The order of day, month and year in the short date text.
            const std::string probe = rtl::DateToStr(rtl::EncodeDate(2033, 11, 22));
            const size_t py = probe.find("33"), pm = probe.find("11"), pd = probe.find("22");
            std::vector<std::pair<size_t, char>> order = {{py, 'y'}, {pm, 'm'}, {pd, 'd'}};
            std::sort(order.begin(), order.end());
            int v[3] = {n[0], n[1], n[2]};
            y = m = d = 0;
            for (int i = 0; i < 3; ++i) (order[i].second == 'y' ? y : order[i].second == 'm' ? m : d) = v[i];
            if (y < 100) y += 2000;
        }
        if (!rtl::TryEncodeDate(y, m, d, date)) return fail();
        at = 3;
    }
    if (n.size() > at) {
        const int h = n[at], mi = n.size() > at + 1 ? n[at + 1] : 0, se = n.size() > at + 2 ? n[at + 2] : 0;
        if (!rtl::TryEncodeTime(h, mi, se, 0, time)) return fail();
    } else if (t == TFieldType::ftTime) {
        return fail();
    }
    return static_cast<long double>(date + time);
}

// The value converted to what a field of that type keeps.
TFieldValue Convert(const TField* field, const TFieldValue& value)
{
    if (IsNullValue(value)) return value;
    const TFieldType t = field->DataType();
    if (field->IsDateTime()) {
        if (auto s = std::get_if<std::string>(&value)) {
            std::string text = rtl::Trim(*s);
            if (text.empty()) return {};
            return ParseDateTime(field, text);
        }
        if (auto i = std::get_if<int64_t>(&value)) return static_cast<long double>(*i);
        return value;
    }
    if (IsTextType(t)) {
        if (auto s = std::get_if<std::string>(&value)) return *s;
        if (auto i = std::get_if<int64_t>(&value)) return rtl::IntToStr(*i);
        return rtl::FloatToStr(std::get<long double>(value));
    }
    if (t == TFieldType::ftBoolean) {
        if (auto s = std::get_if<std::string>(&value)) {
            std::string text = rtl::Trim(*s);
            if (text.empty()) return {};
            if (rtl::SameText(text, "True")) return int64_t(1);
            if (rtl::SameText(text, "False")) return int64_t(0);
            return int64_t(rtl::StrToFloat(text) != 0 ? 1 : 0);
        }
        if (auto i = std::get_if<int64_t>(&value)) return int64_t(*i != 0 ? 1 : 0);
        return int64_t(std::get<long double>(value) != 0 ? 1 : 0);
    }
    if (IsWholeType(t)) {
        if (auto s = std::get_if<std::string>(&value)) {
            std::string text = rtl::Trim(*s);
            if (text.empty()) return {};
            return rtl::StrToInt64(text);
        }
        if (auto f = std::get_if<long double>(&value)) {
            if (*f != *f || *f > 9.2e18L || *f < -9.2e18L)
                throw rtl::EConvertError("Field '" + field->FieldName() + "': " + rtl::FloatToStr(*f) +
                                         " is not a valid integer value");
            return static_cast<int64_t>(std::nearbyintl(*f));
        }
        return value;
    }
    // ftFloat
    if (auto s = std::get_if<std::string>(&value)) {
        std::string text = rtl::Trim(*s);
        if (text.empty()) return {};
        return rtl::StrToFloat(text);
    }
    if (auto i = std::get_if<int64_t>(&value)) return static_cast<long double>(*i);
    return value;
}

} // namespace

// --- TField -----------------------------------------------------------------

void TField::SetText(const std::string& text)
{
    if (const auto handler = OnSetText) handler(this, text);
    else SetAsString(text);
}

void TField::SaveToStream(rtl::TStream& stream) const
{
    const std::string bytes = AsString();
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool TField::CanModify() const
{
    return FDataSet && FDataSet->CanModify() && !FReadOnly && FFieldKind == TFieldKind::fkData &&
           FChildFields.empty();
}

void TField::SetValue(const TFieldValue& value)
{
    FDataSet->SetFieldValue(this, value);
}

// --- TDataSet: values -------------------------------------------------------

TFieldValue TDataSet::ValueOf(int recordIndex, const TField* field) const
{
    if (field->FCalcIndex >= 0) return CalcValue(recordIndex, field);
    if ((FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) && !FReadingStored &&
        recordIndex == FCurrent && field->FDataIndex < static_cast<int>(FEditBuffer.size()))
        return FEditBuffer[field->FDataIndex];
    return InternalGetValue(recordIndex, field->FDataIndex);
}

TFieldValue TDataSet::CalcValue(int recordIndex, const TField* field) const
{
    if (FCalculating && FCalcRecord == recordIndex) return FCalcBuffer[field->FCalcIndex];
    // Work out every calculated field of the record: lookups first, then
    // OnCalcFields with the fields reading that record.
    auto* self = const_cast<TDataSet*>(this);
    const bool oldCalculating = FCalculating;
    const int oldRecord = FCalcRecord;
    const int oldOverride = FActiveOverride;
    std::vector<TFieldValue> oldBuffer = std::move(FCalcBuffer);
    FCalcBuffer.assign(FExtraDefs.size(), TFieldValue{});
    FCalculating = true;
    FCalcRecord = recordIndex;
    self->FActiveOverride = recordIndex;
    TFieldValue result;
    try {
        for (const auto& f : FFields) {
            if (f->FFieldKind != TFieldKind::fkLookup || !f->FLookupDataSet ||
                !f->FLookupDataSet->Active())
                continue;
            std::vector<TFieldValue> keys;
            for (const std::string& name : SplitNames(f->FKeyFields, ";"))
                keys.push_back(ValueOf(recordIndex, FieldByName(name)));
            FCalcBuffer[f->FCalcIndex] =
                f->FLookupDataSet->Lookup(f->FLookupKeyFields, keys, f->FLookupResultField);
        }
        self->Fire(OnCalcFields);
        result = FCalcBuffer[field->FCalcIndex];
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        FCalculating = oldCalculating;
        FCalcRecord = oldRecord;
        FCalcBuffer = std::move(oldBuffer);
        self->FActiveOverride = oldOverride;
        throw;
    }
    FCalculating = oldCalculating;
    FCalcRecord = oldRecord;
    FCalcBuffer = std::move(oldBuffer);
    self->FActiveOverride = oldOverride;
    return result;
}

void TDataSet::SetFieldValue(TField* field, const TFieldValue& value)
{
    CheckActive();
    if (field->FCalcIndex >= 0) {
        if (!FCalculating)
            throw EDatabaseError("Field '" + field->FieldName() + "' cannot be modified");
        FCalcBuffer[field->FCalcIndex] = Convert(field, value);
        return;
    }
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        throw EDatabaseError(DisplayName() + ": Dataset not in edit or insert mode");
    // An object field is written through its children.
    if (field->ReadOnly() || field->FieldCount() > 0)
        throw EDatabaseError("Field '" + field->FullName() + "' cannot be modified");
    FEditBuffer[field->FDataIndex] = Convert(field, value);
    FModified = true;
    DataEvent(TDataEvent::deFieldChange, field);
}

TFieldValue TDataSet::Lookup(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                             const std::string& resultField) const
{
    CheckActive();
    std::vector<TField*> fields;
    for (const std::string& name : SplitNames(keyFields, ";")) fields.push_back(FieldByName(name));
    TField* result = FieldByName(resultField);
    if (fields.size() != keyValues.size()) return {};
    const int r = IndexedLookup(keyFields, fields, keyValues);
    return r >= 0 ? ValueOf(r, result) : TFieldValue{};
}

// --- TDataSet: filter ------------------------------------------------------------

void TDataSet::SetFiltered(bool value)
{
    if (value == FFiltered) return;
    // A phase: the filter handler may free the data set.
    RunPhase([this, value] {
        if (Active()) CheckBrowseMode();
        FFiltered = value;
        if (!Active()) return;
        // A raise turns the switch back, unless a handler reshaped the data
        // set or changed a record first: what it shows then goes with the
        // flag it left.
        const uint64_t stamp = RecordsStamp();
        UndoOnRaise([this] { FilterChanged(); },
                    [this, value, stamp] {
                        if (RecordsStamp() == stamp) FFiltered = !value;
                    });
    });
}

bool TDataSet::StoredRecordAccepted(int recordIndex)
{
    const TFlagWhile stored(FReadingStored, FAlive);
    return RecordAccepted(recordIndex);
}

bool TDataSet::RecordAccepted(int recordIndex)
{
    if (!FFiltered || !OnFilterRecord) return true;
    const int saved = FActiveOverride;
    const uint64_t editsBegun = FEditsBegun;
    FActiveOverride = recordIndex;
    bool accept = true;
    try {
        const std::function<void(TDataSet*, bool&)> handler = OnFilterRecord;
        CallOut([&] { handler(this, accept); });
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        FActiveOverride = saved;
        // The handler's raise goes on, also when its edit cannot be dropped
        // quietly (a source's handler raised meanwhile).
        try {
            DropEditLeftByFilter(editsBegun);
        } catch (const TFreedStop&) {
            throw;
        } catch (...) {
        }
        throw;
    }
    FActiveOverride = saved;
    DropEditLeftByFilter(editsBegun);
    return accept;
}

void TDataSet::DropEditLeftByFilter(uint64_t editsBegun)
{
    if (FEditsBegun == editsBegun || !Active()) return;
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) AbandonEdit();
}

// --- TDataSet: calculated and lookup fields ----------------------------------

void TDataSet::AddCalcField(const std::string& name, TFieldType type, int size)
{
    if (Active())
        throw EDatabaseError(DisplayName() + ": Cannot define field '" + name + "' on an open dataset");
    FExtraDefs.push_back({name, type, size, TFieldKind::fkCalculated, {}, nullptr, {}, {}});
}

void TDataSet::AddLookupField(const std::string& name, TFieldType type, int size,
                              const std::string& keyFields, TDataSet* lookupDataSet,
                              const std::string& lookupKeyFields, const std::string& lookupResultField)
{
    if (Active())
        throw EDatabaseError(DisplayName() + ": Cannot define field '" + name + "' on an open dataset");
    if (!lookupDataSet || lookupDataSet == this)
        throw EDatabaseError(DisplayName() + ": Lookup field '" + name + "' needs another dataset");
    FExtraDefs.push_back({name, type, size, TFieldKind::fkLookup, keyFields, lookupDataSet,
                          lookupKeyFields, lookupResultField});
    // A lookup data set freed first leaves its fields looking up nothing.
    lookupDataSet->FreeNotification(this);
}

void TDataSet::AddExtraFields()
{
    int slot = 0;
    for (const TExtraFieldDef& def : FExtraDefs) {
        if (FindField(def.Name))
            throw EDatabaseError(DisplayName() + ": Duplicate field name '" + def.Name + "'");
        if (def.Kind == TFieldKind::fkLookup)
            for (const std::string& key : SplitNames(def.KeyFields, ";")) FieldByName(key);
        TField* f = AddField(def.Name, def.DataType, def.Size);
        f->FDataIndex = -1;
        f->FCalcIndex = slot++;
        f->FFieldKind = def.Kind;
        f->FKeyFields = def.KeyFields;
        f->FLookupDataSet = def.LookupDataSet;
        f->FLookupKeyFields = def.LookupKeyFields;
        f->FLookupResultField = def.LookupResultField;
        f->FReadOnly = false;
    }
}

// --- TDataSet: editing --------------------------------------------------------

void TDataSet::CheckCanModify() const
{
    CheckActive();
    if (!CanModify()) throw EDatabaseError(DisplayName() + ": Cannot modify a read-only dataset");
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // A move inside a BeforeCancel handler drops the edit being cancelled.
    if (FInBeforeCancel || (FState == TDataSetState::dsInsert && !FModified)) Cancel();
    else if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) Post();
}

void TDataSet::Refresh()
{
    RunPhase([this] {
        CheckBrowseMode();
        DataChanged(FCurrent);
    });
}

void TDataSet::Edit()
{
    RunPhase([this] { EditSteps(); });
}

void TDataSet::EditSteps()
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) return;
    CheckCanModify();
    if (InternalRecordCount() == 0) {
        Append();
        return;
    }
    CheckCurrentRecord();
    if (BeforeEdit && !FInBeforeEdit && !AskBeforeEditing()) return;
    FActiveOverride = -1;
    // Every column of the record, also those no field shows (persistent
    // fields may cover only some), so posting writes them back unchanged.
    int dataFields = FDataColumnCount;
    for (const auto& f : FFields) dataFields = std::max(dataFields, f->FDataIndex + 1);
    FEditBuffer.assign(dataFields, TFieldValue{});
    for (int i = 0; i < dataFields; ++i) FEditBuffer[i] = InternalGetValue(FCurrent, i);
    FModified = false;
    FState = TDataSetState::dsEdit;
    ++FEditsBegun;
    DataEvent(TDataEvent::deUpdateState);
    Fire(AfterEdit);
}

void TDataSet::CheckCurrentRecord() const
{
    if (FCurrent < 0 || FCurrent >= InternalRecordCount())
        throw EDatabaseError(DisplayName() + ": No current record");
}

bool TDataSet::AskBeforeEditing()
{
    const TBookmark target = RecordBookmark(FCurrent);
    {
        const TFlagWhile inHandler(FInBeforeEdit, FAlive);
        Fire(BeforeEdit);
    }
    // The handler may have walked, edited, inserted or closed: whatever it
    // left open ends as a move ends it, and the edit begins on the record
    // Edit was called on, unless the handler began that edit itself.
    CheckActive();
    if (FState == TDataSetState::dsEdit && PositionOf(target) == FCurrent) return false;
    CheckBrowseMode();
    CheckCanModify();
    const int at = PositionOf(target);
    if (at < 0) throw EDatabaseError(DisplayName() + ": Record not found");
    const int old = FCurrent;
    SetCurrentIndex(at);
    Scrolled(old);
    return true;
}

void TDataSet::StartInsert(bool atEnd)
{
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeInsert && !FInBeforeInsert) {
        {
            const TFlagWhile inHandler(FInBeforeInsert, FAlive);
            Fire(BeforeInsert);
        }
        // An edit or insert the handler left open ends before the new record.
        CheckActive();
        CheckBrowseMode();
        CheckCanModify();
    }
    DoBeforeScroll();
    int at = atEnd || FCurrent < 0 ? InternalRecordCount() : FCurrent;
    int index = InternalInsert(at);
    int dataFields = FDataColumnCount;
    for (const auto& f : FFields) dataFields = std::max(dataFields, f->FDataIndex + 1);
    FEditBuffer.assign(dataFields, TFieldValue{});
    FState = TDataSetState::dsInsert;
    ++FEditsBegun;
    FModified = false;
    SetCurrentIndex(index);
    if (atEnd) FEof = true;
    Reshaped();
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(OnNewRecord);
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::Insert()
{
    RunPhase([this] { StartInsert(false); });
}

void TDataSet::Append()
{
    RunPhase([this] { StartInsert(true); });
}

void TDataSet::Post()
{
    RunPhase([this] { PostSteps(); });
}

void TDataSet::PostSteps()
{
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
    // A Post the handler causes (a Locate to look for a duplicate ends the
    // edit on its way) stores the edit without asking again; the outer Post
    // then finds nothing left to store.
    if (BeforePost && !FInBeforePost) {
        {
            const TFlagWhile inHandler(FInBeforePost, FAlive);
            Fire(BeforePost);
        }
        CheckActive();
        if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
    }
    CheckCurrentRecord();
    // A failing store leaves the data set editing, values kept.
    const int before = FCurrent, count = InternalRecordCount();
    const int64_t posted = InternalBookmarkKey(FCurrent);
    const int64_t edited = FState == TDataSetState::dsEdit ? posted : -1;
    int index;
    try {
        index = InternalPost(FCurrent, FEditBuffer);
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        KeepEditOnItsRecord(edited);
        throw;
    }
    // A filter handler that ended the edit or closed the data set while the
    // record was stored left it as it wanted.
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
    FState = TDataSetState::dsBrowse;
    FEditBuffer.clear();
    FModified = false;
    // Kept at its place under the order and the filter, the record changed
    // in place; moved or filtered out, the walks see other records ahead.
    if (index != before || InternalRecordCount() != count) Reshaped();
    SetCurrentIndex(index);
    // Hidden by the filter, the record left its place to the one after it.
    if (index == before) NoteLeftPlace(before, posted);
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterPost);
}

void TDataSet::KeepEditOnItsRecord(int64_t edited)
{
    // A refused post whose handlers re-sorted or showed other records leaves
    // the edit open: the cursor goes back to the edited record, found by its
    // key; a record no longer shown ends the edit, which never reaches
    // another record.
    if (edited < 0 || !Active() || FState != TDataSetState::dsEdit) return;
    const int at = InternalBookmarkIndex(edited);
    if (at >= 0) {
        FCurrent = at;
        return;
    }
    FState = TDataSetState::dsBrowse;
    FEditBuffer.clear();
    FModified = false;
    SetCurrentIndex(FCurrent);
    DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::Cancel()
{
    RunPhase([this] { CancelSteps(); });
}

void TDataSet::CancelSteps()
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
    // A move inside the handler drops the edit (CheckBrowseMode cancels
    // while the handler runs): Cancel never stores it.
    if (BeforeCancel && !FInBeforeCancel) {
        {
            const TFlagWhile inHandler(FInBeforeCancel, FAlive);
            Fire(BeforeCancel);
        }
        if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
    }
    const bool inserted = FState == TDataSetState::dsInsert;
    FState = TDataSetState::dsBrowse;
    FEditBuffer.clear();
    FModified = false;
    if (inserted) DropNewRecord();
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterCancel);
}

void TDataSet::DropNewRecord()
{
    const int at = FCurrent;
    InternalDelete(at);
    SetCurrentIndex(at);
    Reshaped();
    // Dropped by a move: the record after it took its place, and the move
    // counts from there (as from the place a hidden post left).
    if (std::exchange(FMoveDropsNew, false)) FLeftPlace = {at, FCurrent, RecordsStamp()};
}

void TDataSet::Delete()
{
    RunPhase([this] { DeleteSteps(); });
}

void TDataSet::DeleteSteps()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    CheckCanModify();
    if (InternalRecordCount() == 0)
        throw EDatabaseError(DisplayName() + ": Cannot perform this operation on an empty dataset");
    CheckCurrentRecord();
    // The current record (not a row a grid is reading), found again after
    // the handler (which may walk, edit, insert or delete).
    const TBookmark target = RecordBookmark(FCurrent);
    if (BeforeDelete) {
        const bool wasBrowsing = FState == TDataSetState::dsBrowse;
        const uint64_t generation = FGeneration;
        try {
            Fire(BeforeDelete);
        } catch (const TFreedStop&) {
            throw;
        } catch (...) {
            // Refused: an edit the handler began is not stored.
            if (wasBrowsing) AbandonEdit();
            throw;
        }
        CheckActive();
        CheckSameRecords(generation);
        EndHandlerEdit(target);
    }
    const int index = PositionOf(target);
    DropEdit();
    if (index < 0) return;  // the handler deleted it
    SetCurrentIndex(index);
    InternalDelete(index);
    SetCurrentIndex(index);
    Reshaped();
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterDelete);
}

void TDataSet::DropEdit()
{
    if (FState != TDataSetState::dsEdit) return;
    FState = TDataSetState::dsBrowse;
    FEditBuffer.clear();
    FModified = false;
    DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::EndHandlerEdit(const TBookmark& going)
{
    if (FState == TDataSetState::dsEdit && !going.empty() && PositionOf(going) == FCurrent) return;
    CheckBrowseMode();
}

int TDataSet::DeleteRecords(const std::vector<TBookmark>& bookmarks)
{
    int deleted = 0;
    // A handler that frees the data set stops the deletion: the records gone
    // by then are counted.
    RunPhase([&] { DeleteRecordsSteps(bookmarks, deleted); });
    return deleted;
}

void TDataSet::DeleteRecordsSteps(const std::vector<TBookmark>& bookmarks, int& deleted)
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    const std::vector<TBookmark> marks = InShownOrder(bookmarks);
    if (marks.empty()) return;
    const uint64_t generation = FGeneration;
    AskBeforeDeleting(marks);
    // A handler may have changed the data (or closed the data set): the
    // positions are read now, after the last handler.
    CheckActive();
    CheckSameRecords(generation);
    const std::vector<int> at = PositionsOf(marks);
    if (at.empty()) return;
    InternalDeleteRecords(at);
    SetCurrentIndex(at.front());
    Reshaped();
    DataEvent(TDataEvent::deDataSetChange);
    deleted = static_cast<int>(at.size());
    for (std::size_t i = 0; i < at.size(); ++i) Fire(AfterDelete);
}

void TDataSet::AskBeforeDeleting(const std::vector<TBookmark>& marks)
{
    if (!BeforeDelete) return;
    const TBookmark start = GetBookmark();
    try {
        for (const TBookmark& mark : marks) {
            CheckActive();
            const int index = PositionOf(mark);
            if (index < 0) continue;  // deleted by an earlier handler
            SetCurrentIndex(index);
            Fire(BeforeDelete);
            // Another record may be refused later: the handler's edit is
            // kept, as leaving the record keeps it.
            CheckActive();
            CheckBrowseMode();
        }
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        // The refusing handler's own edit is not stored.
        AbandonEdit();
        ReturnAfterRefusal(start);
        throw;
    }
}

void TDataSet::CheckSameRecords(uint64_t generation) const
{
    if (FGeneration != generation)
        throw EDatabaseError(DisplayName() + ": the records were read anew while deleting; nothing was deleted");
}

void TDataSet::AbandonEdit()
{
    if (!Active()) return;
    if (FState == TDataSetState::dsEdit) {
        DropEdit();
    } else if (FState == TDataSetState::dsInsert) {
        FState = TDataSetState::dsBrowse;
        FEditBuffer.clear();
        FModified = false;
        InternalDelete(FCurrent);
        SetCurrentIndex(FCurrent);
        Reshaped();
        DataEvent(TDataEvent::deUpdateState);
        DataEvent(TDataEvent::deDataSetChange);
    }
}

void TDataSet::ReturnAfterRefusal(const TBookmark& start)
{
    // Only in browse mode may the cursor leave the record an edit belongs
    // to; an edit that cannot be ended stays open where it is.
    try {
        if (!Active()) return;
        CheckBrowseMode();
        const int back = PositionOf(start);
        if (back >= 0) SetCurrentIndex(back);
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
    }
}

int TDataSet::InternalInsert(int)
{
    throw EDatabaseError(DisplayName() + ": Cannot modify a read-only dataset");
}

void TDataSet::InternalDelete(int)
{
    throw EDatabaseError(DisplayName() + ": Cannot modify a read-only dataset");
}

void TDataSet::InternalDeleteRecords(const std::vector<int>& indexes)
{
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) InternalDelete(*it);
}

int TDataSet::InternalPost(int, const std::vector<TFieldValue>&)
{
    throw EDatabaseError(DisplayName() + ": Cannot modify a read-only dataset");
}

// --- TCustomMemDataSet --------------------------------------------------------

int TCustomMemDataSet::InternalInsert(int index)
{
    index = std::clamp(index, 0, static_cast<int>(FOrder.size()));
    const int stored = static_cast<int>(FRecords.size());
    // In the unsorted order the record goes before the one it displaces.
    auto natural = index < static_cast<int>(FOrder.size())
                       ? std::find(FNatural.begin(), FNatural.end(), FOrder[index])
                       : FNatural.end();
    FNatural.insert(natural, stored);
    FRecords.emplace_back(FFieldDefs.size());
    FDeleted.push_back(false);
    FOrder.insert(FOrder.begin() + index, stored);
    FPositionsStale = true;
    return index;
}

void TCustomMemDataSet::InternalDelete(int index)
{
    int stored = FOrder[index];
    FDeleted[stored] = true;
    FRecords[stored].clear();
    FRecords[stored].shrink_to_fit();
    FOrder.erase(FOrder.begin() + index);
    // The positions before the deleted one still hold (a lookup checks the
    // position it finds), so deleting from the last record backwards never
    // makes the positions be counted again.
    if (static_cast<std::size_t>(stored) < FPositions.size()) FPositions[static_cast<std::size_t>(stored)] = -1;
}

void TCustomMemDataSet::InternalDeleteRecords(const std::vector<int>& indexes)
{
    for (int index : indexes) {
        const int stored = FOrder[static_cast<std::size_t>(index)];
        FDeleted[static_cast<std::size_t>(stored)] = true;
        FRecords[static_cast<std::size_t>(stored)].clear();
        FRecords[static_cast<std::size_t>(stored)].shrink_to_fit();
    }
    // One pass: each remaining record moves at most once.
    FOrder.erase(std::remove_if(FOrder.begin() + indexes.front(), FOrder.end(),
                                [this](int stored) { return FDeleted[static_cast<std::size_t>(stored)]; }),
                 FOrder.end());
    FPositionsStale = true;
}

void TCustomMemDataSet::InternalRestoreRecords(const std::vector<std::pair<int64_t, std::vector<TFieldValue>>>& records,
                                               const std::vector<int64_t>& dropped)
{
    for (const auto& [key, values] : records) {
        FDeleted[static_cast<std::size_t>(key)] = false;
        FRecords[static_cast<std::size_t>(key)] = values;
    }
    for (int64_t key : dropped) {
        FDeleted[static_cast<std::size_t>(key)] = true;
        FRecords[static_cast<std::size_t>(key)].clear();
    }
    ValuesChanged();
    ApplySort();
}

int TCustomMemDataSet::InternalPost(int index, const std::vector<TFieldValue>& values)
{
    int stored = FOrder[index];
    std::vector<TFieldValue> record = values;
    record.resize(FFieldDefs.size());
    std::vector<TFieldValue> old = std::exchange(FRecords[stored], std::move(record));
    ValuesChanged();
    // The order and the filter judge the record by its new values.
    if (rtl::Trim(FSort).empty() && !(Filtered() && OnFilterRecord)) return index;
    std::vector<int> previous = FOrder;
    const uint64_t stamp = RecordsStamp();
    const bool matched = std::exchange(FOrderMatches, false);
    // A raise refuses the post whole: the record keeps its old values, the
    // order its old records, the edit stays open.  A handler's change made
    // meanwhile stands with the new values.
    UndoOnRaise([this] { ApplySort(); },
                [&] {
                    if (RecordsStamp() != stamp) return;
                    KeepOrderOnRaise(std::move(previous), matched, stamp);
                    FRecords[stored] = std::move(old);
                    ValuesChanged();
                });
    // A filter that reads outside values may show other records after the
    // post, with the same count and the record at its place.
    if (FOrder != previous) Reshaped();
    const auto at = std::find(FOrder.begin(), FOrder.end(), stored);
    // Filtered out: the record after it takes its place.
    if (at == FOrder.end()) return index;
    return static_cast<int>(at - FOrder.begin());
}

} // namespace db
