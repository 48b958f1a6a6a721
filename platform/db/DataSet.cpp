#include "platform/db/DataSet.h"

#include <utility>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"

namespace db {

namespace {

bool IsNullValue(const TFieldValue& v) { return std::holds_alternative<std::monostate>(v); }

bool IsNumber(const TFieldValue& v)
{
    return std::holds_alternative<int64_t>(v) || std::holds_alternative<long double>(v);
}

long double NumberOf(const TFieldValue& v)
{
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<long double>(*i);
    if (auto f = std::get_if<long double>(&v)) return *f;
    return 0.0L;
}

std::string TextOf(const TFieldValue& v)
{
    if (auto i = std::get_if<int64_t>(&v)) return rtl::IntToStr(*i);
    if (auto f = std::get_if<long double>(&v)) return rtl::FloatToStr(*f);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// Ordering used by the client sort: null < numbers (NaN last) < texts.
int CompareValues(const TFieldValue& a, const TFieldValue& b)
{
    auto rank = [](const TFieldValue& v) { return IsNullValue(v) ? 0 : IsNumber(v) ? 1 : 2; };
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 1) {
        if (std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b)) {
            int64_t x = std::get<int64_t>(a), y = std::get<int64_t>(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        // NaN after every number (it would otherwise equal every value and
        // leave the sort without an order).
        long double x = NumberOf(a), y = NumberOf(b);
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return rtl::CompareStr(std::get<std::string>(a), std::get<std::string>(b));
}

std::vector<std::string> SplitNames(const std::string& list, const char* separators)
{
    std::vector<std::string> names;
    std::string cur;
    for (char c : list) {
        if (std::string_view(separators).find(c) != std::string_view::npos) {
            names.push_back(rtl::Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    names.push_back(rtl::Trim(cur));
    return names;
}

} // namespace

// --- TField -----------------------------------------------------------------

TField::TField(TDataSet* dataSet, std::string fieldName, TFieldType dataType, int size, int index)
    : FDataSet(dataSet), FFieldName(std::move(fieldName)), FDataType(dataType), FSize(size),
      FIndex(index), FDataIndex(index)
{
    FAlignment = IsNumeric() ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
}

bool TField::IsNumeric() const
{
    switch (FDataType) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftFloat: case TFieldType::ftAutoInc: case TFieldType::ftLargeint:
    case TFieldType::ftShortint: case TFieldType::ftLongWord: case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: case TFieldType::ftExtended:
        return true;
    default:
        return false;
    }
}

void TField::PropertyChanged(bool layoutAffected)
{
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(layoutAffected ? TDataEvent::deLayoutChange
                                           : TDataEvent::deDataSetChange);
}

TField* TField::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("Field '" + FullName() + "': Field index out of range (" +
                             rtl::IntToStr(index) + ")");
    return FChildFields[index].get();
}

std::string TField::FullName() const
{
    return FParentField ? FParentField->FullName() + "." + FFieldName : FFieldName;
}

void TField::SetIndex(int value)
{
    if (FDataSet) FDataSet->MoveField(this, value);
}

void TField::SetDisplayLabel(const std::string& value)
{
    if (value == FDisplayLabel) return;
    FDisplayLabel = value;
    PropertyChanged(true);
}

int TField::DisplayWidth() const
{
    if (FDisplayWidth > 0) return FDisplayWidth;
    switch (FDataType) {
    case TFieldType::ftString: return FSize > 0 ? FSize : 20;
    case TFieldType::ftSmallint: return 6;
    case TFieldType::ftWord: case TFieldType::ftBoolean: return 5;
    case TFieldType::ftInteger: case TFieldType::ftAutoInc: return 11;
    case TFieldType::ftLargeint: return 15;
    case TFieldType::ftFloat: return 10;
    default: return 10;
    }
}

void TField::SetDisplayWidth(int value)
{
    if (value == FDisplayWidth) return;
    FDisplayWidth = value;
    PropertyChanged(true);
}

void TField::SetVisible(bool value)
{
    if (value == FVisible) return;
    FVisible = value;
    if (FDataSet) FDataSet->Reshaped();
    PropertyChanged(true);
}

void TField::SetAlignment(TAlignment value)
{
    if (value == FAlignment) return;
    FAlignment = value;
    PropertyChanged(false);
}

void TField::SetDisplayFormat(const std::string& value)
{
    if (value == FDisplayFormat) return;
    FDisplayFormat = value;
    PropertyChanged(false);
}

std::string TField::GetText(bool displayText) const
{
    std::string text;
    if (OnGetText) {
        OnGetText(const_cast<TField*>(this), text, displayText);
        return text;
    }
    if (!FChildFields.empty()) return ChildTexts(displayText);
    TFieldValue v = Value();
    if (IsNullValue(v)) return text;
    if (FDataType == TFieldType::ftBoolean) return AsBoolean() ? "True" : "False";
    if (IsDateTime() && IsNumber(v)) {
        const rtl::TDateTime dt = static_cast<rtl::TDateTime>(NumberOf(v));
        if (FDataType == TFieldType::ftDate) return rtl::DateToStr(dt);
        if (FDataType == TFieldType::ftTime) return rtl::TimeToStr(dt);
        return rtl::DateTimeToStr(dt);
    }
    if (displayText && !FDisplayFormat.empty() && IsNumeric() && IsNumber(v))
        return rtl::FormatFloat(FDisplayFormat, NumberOf(v));
    return TextOf(v);
}

std::string TField::ChildTexts(bool displayText) const
{
    // "(52.5, 13.4)": what a collapsed object field shows of its children.
    std::string text = "(";
    for (std::size_t i = 0; i < FChildFields.size(); ++i) {
        if (i > 0) text += ", ";
        text += FChildFields[i]->GetText(displayText);
    }
    return text + ")";
}

TFieldValue TField::Value() const { return FDataSet->GetFieldValue(this); }

bool TField::IsNull() const { return IsNullValue(Value()); }

long double TField::AsFloat() const
{
    TFieldValue v = Value();
    if (IsNumber(v)) return NumberOf(v);
    if (auto s = std::get_if<std::string>(&v)) {
        std::string t = rtl::Trim(*s);
        return t.empty() ? 0.0L : rtl::StrToFloat(t);
    }
    return 0.0L;
}

int64_t TField::AsLargeInt() const
{
    TFieldValue v = Value();
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    if (auto f = std::get_if<long double>(&v)) {
        if (!std::isfinite(*f) || std::fabs(*f) > 9.2e18L)
            throw rtl::EConvertError("Field '" + FFieldName + "': " + rtl::FloatToStr(*f) +
                                     " is not a valid integer value");
        return static_cast<int64_t>(std::nearbyintl(*f));  // default rounding: ties to even
    }
    if (auto s = std::get_if<std::string>(&v)) {
        std::string t = rtl::Trim(*s);
        return t.empty() ? 0 : rtl::StrToInt64(t);
    }
    return 0;
}

int32_t TField::AsInteger() const
{
    int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX)
        throw rtl::EConvertError("Field '" + FFieldName + "': " + rtl::IntToStr(v) +
                                 " is not a valid integer value");
    return static_cast<int32_t>(v);
}

bool TField::AsBoolean() const
{
    TFieldValue v = Value();
    if (IsNumber(v)) return NumberOf(v) != 0;
    if (auto s = std::get_if<std::string>(&v)) {
        std::string t = rtl::Trim(*s);
        if (t.empty() || rtl::SameText(t, "False")) return false;
        if (rtl::SameText(t, "True")) return true;
        return rtl::StrToFloat(t) != 0;
    }
    return false;
}

std::string TField::AsString() const { return TextOf(Value()); }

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
    // below it (which now stands where it stood).
    const bool dropsNew = FState == TDataSetState::dsInsert && !FModified;
    const int newAt = FCurrent;
    DoBeforeScroll();
    // Counted in 64 bits: a distance near either end of int moves to the
    // first or last record instead of wrapping round.
    int64_t wanted = distance;
    if (dropsNew && FState == TDataSetState::dsBrowse && distance != 0)
        wanted = (distance > 0 ? int64_t(newAt) + distance - 1 : int64_t(newAt) + distance) - FCurrent;
    const int n = InternalRecordCount();
    const int old = FCurrent;
    if (n == 0) {
        FBof = FEof = true;
        return 0;
    }
    const int64_t target = int64_t(FCurrent) + wanted;
    if (wanted > 0) {
        FBof = false;
        FEof = target >= n;
    } else if (wanted < 0) {
        FEof = false;
        FBof = target < 0;
    }
    FCurrent = static_cast<int>(std::clamp<int64_t>(target, 0, n - 1));
    Scrolled(old);
    return FCurrent - old;
}

void TDataSet::SetRecNo(int value)
{
    RunPhase([&] {
        CheckActive();
        if (value < 1 || value > InternalRecordCount()) return;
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
        int old = FCurrent;
        SetCurrentIndex(index);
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

namespace {

// Whether text begins with key and the key ends where a character of the
// text ends (a key ending in half a character matches nothing).
bool StartsWithWholeCharacters(const std::string& text, const std::string& key)
{
    return text.compare(0, key.size(), key) == 0 && CharacterEndsAt(text, key.size());
}

// Marks that join the character before them: the combining blocks,
// variation selectors, the zero-width joiner and skin-tone modifiers.
bool JoinsPrevious(char32_t cp)
{
    static const std::pair<char32_t, char32_t> kRanges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
        {0x0900, 0x0903}, {0x093A, 0x094F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
        {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0100, 0xE01EF}};
    for (const auto& [lo, hi] : kRanges)
        if (cp >= lo && cp <= hi) return true;
    return false;
}

} // namespace

bool CharacterEndsAt(const std::string& text, std::size_t at)
{
    if (at >= text.size()) return true;
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) return false;
    return !JoinsPrevious(rtl::NextUTF8(text, at));
}

bool TDataSet::RecordMatches(int recordIndex, const std::vector<TField*>& fields,
                             const std::vector<TFieldValue>& keys, TLocateOptions options) const
{
    const bool partial = options.Contains(TLocateOption::loPartialKey);
    const bool noCase = options.Contains(TLocateOption::loCaseInsensitive);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TFieldValue v = ValueOf(recordIndex, fields[i]);
        const TFieldValue& key = keys[i];
        if (IsNullValue(key)) {
            if (!IsNullValue(v)) return false;
            continue;
        }
        if (IsNullValue(v)) return false;
        if (IsNumber(v)) {
            long double k;
            if (IsNumber(key)) k = NumberOf(key);
            else if (!rtl::TryStrToFloat(rtl::Trim(std::get<std::string>(key)), k)) return false;
            if (NumberOf(v) != k) return false;
            continue;
        }
        std::string text = std::get<std::string>(v);
        std::string keyText = TextOf(key);
        if (noCase) {
            text = rtl::AnsiLowerCase(text);
            keyText = rtl::AnsiLowerCase(keyText);
        }
        if (partial ? !StartsWithWholeCharacters(text, keyText) : text != keyText) return false;
    }
    return true;
}

namespace {

// A value as the lookup index files it: equal numbers of either kind share
// one text, texts and nulls have their own prefix.
std::string IndexText(const TFieldValue& v)
{
    if (IsNullValue(v)) return "N";
    if (!IsNumber(v)) return "T" + std::get<std::string>(v);
    long double n = NumberOf(v);
    if (n == 0) n = 0;  // -0 and 0 are one key
    char buf[64];
    std::snprintf(buf, sizeof buf, "#%La", n);
    return buf;
}

// One field's text within a record's index text, its length first.
std::string IndexPart(const std::string& text) { return std::to_string(text.size()) + ':' + text; }

// The index texts a key may match (RecordMatches: a number matches a text
// of its own text, a text a number it parses to).
std::vector<std::string> KeyTexts(const TFieldValue& key)
{
    if (IsNullValue(key)) return {"N"};
    std::vector<std::string> texts = {"T" + TextOf(key)};
    long double k;
    if (IsNumber(key)) texts.push_back(IndexText(key));
    else if (rtl::TryStrToFloat(rtl::Trim(std::get<std::string>(key)), k)) texts.push_back(IndexText(k));
    return texts;
}

} // namespace

int TDataSet::IndexedLookup(const std::string& keyFields, const std::vector<TField*>& fields,
                            const std::vector<TFieldValue>& keys) const
{
    const int n = InternalRecordCount();
    if (FLookupIndexStamp != FDataStamp || FLookupIndexFields != keyFields) {
        FLookupIndex.clear();
        FLookupIndex.reserve(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r) {
            std::string text;
            for (const TField* f : fields) text += IndexPart(IndexText(ValueOf(r, f)));
            FLookupIndex.emplace(std::move(text), r);
        }
        FLookupIndexStamp = FDataStamp;
        FLookupIndexFields = keyFields;
    }
    // Every combination of the texts the keys may match; the first record
    // of any of them that truly matches.
    std::vector<std::string> partial = {""};
    for (const TFieldValue& key : keys) {
        std::vector<std::string> next;
        for (const std::string& head : partial)
            for (const std::string& t : KeyTexts(key)) next.push_back(head + IndexPart(t));
        partial = std::move(next);
    }
    int best = -1;
    for (const std::string& text : partial) {
        auto it = FLookupIndex.find(text);
        if (it == FLookupIndex.end() || it->second >= n) continue;
        if ((best < 0 || it->second < best) && RecordMatches(it->second, fields, keys, {})) best = it->second;
    }
    return best;
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                      TLocateOptions options)
{
    bool result = false;
    RunPhase([&] { result = LocateSteps(keyFields, keyValues, options); });
    return result;
}

bool TDataSet::LocateSteps(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                           TLocateOptions options)
{
    CheckActive();
    std::vector<TField*> fields;
    for (const std::string& name : SplitNames(keyFields, ";")) fields.push_back(FieldByName(name));
    if (fields.size() != keyValues.size())
        throw EDatabaseError(DisplayName() + ": Locate on '" + keyFields + "' needs " +
                             rtl::IntToStr(static_cast<int64_t>(fields.size())) + " key values, got " +
                             rtl::IntToStr(static_cast<int64_t>(keyValues.size())));
    int n = InternalRecordCount();
    for (int r = 0; r < n; ++r) {
        if (RecordMatches(r, fields, keyValues, options)) {
            DoBeforeScroll();
            int old = FCurrent;
            SetCurrentIndex(r);
            Scrolled(old);
            return true;
        }
    }
    return false;
}

bool TDataSet::Locate(const std::string& keyField, const TFieldValue& keyValue,
                      TLocateOptions options)
{
    return Locate(keyField, std::vector<TFieldValue>{keyValue}, options);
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

// The order changes run as phases: the filter handler they call may free
// the data set, and then nothing of it is touched.
void TCustomMemDataSet::SetSort(const std::string& sort)
{
    RunPhase([&] {
        ChangeOrder(sort);
        FIndexName.clear();
    });
}

void TCustomMemDataSet::SetIndexName(const std::string& value)
{
    if (rtl::Trim(value).empty()) {
        SetSort("");
        return;
    }
    TIndexDef* def = FIndexDefs->Find(value);
    if (!def && !Active()) {
        // The definitions of a database data set are read when it opens.
        FIndexName = value;
        return;
    }
    if (!def) throw EDatabaseError(DisplayName() + ": Index '" + value + "' not found");
    const std::string name = def->Name();
    RunPhase([&] {
        ChangeOrder(def->SortText());
        FIndexName = name;
    });
}

void TCustomMemDataSet::ResolveIndexName()
{
    if (FIndexName.empty()) return;
    TIndexDef* def = FIndexDefs->Find(FIndexName);
    if (!def) throw EDatabaseError(DisplayName() + ": Index '" + FIndexName + "' not found");
    FSort = def->SortText();
}

void TCustomMemDataSet::Resort()
{
    RunPhase([this] { ChangeOrder(FSort); });
}

void TCustomMemDataSet::Reorder() { ApplySort(); }

namespace {

std::size_t HashRow(const std::vector<TFieldValue>& row)
{
    std::size_t h = row.size();
    for (const TFieldValue& v : row) h ^= std::hash<TFieldValue>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

} // namespace

bool TCustomMemDataSet::OrderFromRows(const std::vector<std::vector<TFieldValue>>& rows)
{
    // The stored records grouped by their values through a hash, without
    // copying them: a table of 100,000 rows is matched in one pass each way.
    struct TGroup {
        int First;             // a record with the group's values
        std::vector<int> Records;  // the equal records in stored order
        std::size_t Next = 0;  // the next one to give out
    };
    std::unordered_map<std::size_t, std::vector<TGroup>> groups;
    groups.reserve(FRecords.size());
    auto findGroup = [&](std::vector<TGroup>& bucket, const std::vector<TFieldValue>& row) {
        return std::find_if(bucket.begin(), bucket.end(), [&](const TGroup& g) { return FRecords[g.First] == row; });
    };
    std::size_t live = 0;
    for (std::size_t r = 0; r < FRecords.size(); ++r) {
        if (FDeleted[r]) continue;
        ++live;
        std::vector<TGroup>& bucket = groups[HashRow(FRecords[r])];
        auto group = findGroup(bucket, FRecords[r]);
        if (group == bucket.end()) bucket.push_back({static_cast<int>(r), {static_cast<int>(r)}});
        else group->Records.push_back(static_cast<int>(r));
    }
    if (live != rows.size()) return false;
    std::vector<int> order;
    order.reserve(rows.size());
    for (const auto& row : rows) {
        auto bucket = groups.find(HashRow(row));
        if (bucket == groups.end()) return false;
        auto group = findGroup(bucket->second, row);
        if (group == bucket->second.end() || group->Next == group->Records.size()) return false;
        order.push_back(group->Records[group->Next++]);  // equal rows keep their stored order
    }
    FOrder = std::move(order);
    FOrderMatches = true;
    FPositionsStale = true;
    return true;
}

void TCustomMemDataSet::KeepOrderOnRaise(std::vector<int> previous, uint64_t stamp)
{
    // A sort or filter that raised left the order half built: the records
    // shown go back to those of before.  A handler that reshaped the data set
    // meanwhile (the stamp moved) made its change stand instead.
    if (ShapeStamp() != stamp) return;
    FOrder = std::move(previous);
    FOrderMatches = true;
    FPositionsStale = true;
}

void TCustomMemDataSet::ChangeOrder(const std::string& sort)
{
    if (Active()) CheckBrowseMode();
    std::string old = FSort;
    FSort = sort;
    if (!Active()) return;
    FOrderMatches = false;
    // The cursor stays on its record: found by its place in the store, or
    // (when the rows were read anew) by its values.
    int stored = CurrentIndex() >= 0 ? FOrder[CurrentIndex()] : -1;
    std::vector<TFieldValue> values = stored >= 0 ? FRecords[stored] : std::vector<TFieldValue>{};
    std::vector<int> previous = FOrder;
    const uint64_t stamp = ShapeStamp();
    const std::size_t storedCount = FRecords.size();
    // A raise puts the old sort back, unless a handler reshaped the data set
    // first: its order stands, with the sort it was made under.
    UndoOnRaise([this] { Reorder(); },
                [&] {
                    if (ShapeStamp() == stamp) FSort = old;
                    KeepOrderOnRaise(std::move(previous), stamp);
                });
    // A filter handler closed the data set: nothing is left to show.
    if (!Active()) return;
    int pos = 0;
    if (stored >= 0) {
        int target = -1;
        if (FRecords.size() == storedCount && FRecords[stored] == values) {
            target = stored;
        } else {
            for (int r : FOrder)
                if (FRecords[r] == values) {
                    target = r;
                    break;
                }
        }
        auto it = std::find(FOrder.begin(), FOrder.end(), target);
        pos = it == FOrder.end() ? 0 : static_cast<int>(it - FOrder.begin());
    }
    DataChanged(pos);
}

std::vector<TCustomMemDataSet::TSortKey> TCustomMemDataSet::ParseSort(const std::string& sort)
{
    std::vector<TSortKey> keys;
    if (rtl::Trim(sort).empty()) return keys;
    for (const std::string& part : SplitNames(sort, ",;")) {
        if (part.empty()) continue;
        std::string name = part;
        bool desc = false;
        std::size_t blank = part.find_last_of(" \t");
        if (blank != std::string::npos) {
            std::string word = rtl::Trim(part.substr(blank + 1));
            if (rtl::SameText(word, "DESC") || rtl::SameText(word, "ASC")) {
                desc = rtl::SameText(word, "DESC");
                name = rtl::Trim(part.substr(0, blank));
            }
        }
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
            name = rtl::Trim(name.substr(1, name.size() - 2));
        keys.push_back({name, desc});
    }
    return keys;
}

std::vector<int> TCustomMemDataSet::SortedRecords() const
{
    struct Key {
        int Field;
        bool Descending;
    };
    std::vector<Key> keys;
    for (const TSortKey& key : ParseSort(FSort)) {
        int index = -1;
        for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
            if (rtl::SameText(FFieldDefs[i].Name, key.Name)) index = static_cast<int>(i);
        if (index < 0)
            throw EDatabaseError(DisplayName() + ": Field '" + key.Name + "' not found");
        keys.push_back({index, key.Descending});
    }
    std::vector<int> order = FNatural;
    order.erase(std::remove_if(order.begin(), order.end(), [this](int r) { return FDeleted[r]; }), order.end());
    if (!keys.empty() && !SortsOnServer())
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (const Key& k : keys) {
                int c = CompareValues(FRecords[a][k.Field], FRecords[b][k.Field]);
                if (c != 0) return k.Descending ? c > 0 : c < 0;
            }
            return false;
        });
    return order;
}

void TCustomMemDataSet::ApplySort()
{
    // The filter handler may reshape the data set while it judges.  The
    // records are judged outside the order, so that a step of the handler
    // (a post, a delete) finds the order and the cursor as they were.  A
    // whole step of its own (one that sorts anew: an append, a clear,
    // another sort or filter) stands; after any other change (a delete, a
    // refresh) the records are sorted and judged again.
    const uint64_t entryStamp = ShapeStamp();
    for (int pass = 0;; ++pass) {
        std::vector<int> order = SortedRecords();
        if (!(Filtered() && OnFilterRecord && Active())) {
            FOrder = std::move(order);
            FOrderMatches = true;
            FPositionsStale = true;
            return;
        }
        if (JudgeInOrder(order, pass, entryStamp)) return;
    }
}

bool TCustomMemDataSet::JudgeInOrder(const std::vector<int>& candidates, int pass, uint64_t entryStamp)
{
    const uint64_t stamp = ShapeStamp();
    std::vector<int> kept;
    try {
        for (int stored : candidates) {
            const bool accepted = Judged(stored);
            if (ShapeStamp() != stamp) {
                if (FOrderMatches) return true;
                if (pass + 1 >= kMaxJudgingPasses)
                    throw EDatabaseError(DisplayName() + ": The filter changed the records on every pass");
                return false;
            }
            if (accepted) kept.push_back(stored);
        }
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        // Untouched, the order is that of before (the caller puts its sort
        // or filter back); a handler's reshape whose order matches the sort
        // and the filter stands; otherwise every record is shown.
        if (ShapeStamp() != entryStamp && !FOrderMatches) ShowEveryRecord();
        throw;
    }
    FOrder = std::move(kept);
    FOrderMatches = true;
    FPositionsStale = true;
    return true;
}

bool TCustomMemDataSet::Judged(int stored)
{
    // The fields read the stored record at the judged position; a nested
    // judging (a handler's own re-sort) puts the outer record back.
    const int saved = std::exchange(FJudgedStored, stored);
    bool accepted = false;
    try {
        accepted = StoredRecordAccepted(kJudgedRecord);
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        FJudgedStored = saved;
        throw;
    }
    FJudgedStored = saved;
    return accepted;
}

void TCustomMemDataSet::ShowEveryRecord()
{
    DropFilter();
    FOrder = SortedRecords();
    FOrderMatches = true;
    FPositionsStale = true;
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
    AddRecord(std::move(values));
    if (Active()) {
        // Keep the cursor on its record; a first record becomes current.
        Resort();
    }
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
