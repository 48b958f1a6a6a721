/*
 * Implements a data-aware lookup control and a scrolling list built on it: a key bound to a field
 * of one data set is looked up in a second list data set, whose key and display fields give the
 * shown text. Two link objects forward data-set notices to the control. TDataSourceLink reports
 * the bound field through DataLinkActiveChanged and DataLinkRecordChanged; TListSourceLink reports
 * the list through ListLinkActiveChanged and ListSourceChanged. FValue holds the key as text and
 * FDisplayValue the display field's text; edits go through StoreFieldValue into the field. When
 * the bound field is itself a lookup field, the list, key and result come from that field (lookup
 * mode). TUxDBLookupList draws a window of list records, optionally under an empty row, and moves
 * through them by keys, mouse, wheel and a drag timer.
 */
#include "dbgrids/UxDBLookup.h"

#include <algorithm>
#include <chrono>

#include "dbgrids/UxGraphics.h"
#include "platform/db/IndexDefs.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"

namespace dbgrids {

using namespace gui;

// Milliseconds from the steady clock, used by KeyPress to time the pause between typed search
// keys; being a std::function, it can be swapped for another clock.
std::function<int64_t()> LookupTickCount = [] {
    using namespace std::chrono;
    return static_cast<int64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
};

namespace {

// Because the tick is shared, a key typed in another lookup control within the pause also keeps
// this control's search text from being cleared.
int64_t gLastKeyTick = 0;  // one clock for all lookup controls

} // namespace

// Counts the %s or %S placeholders and raises on any other use of the sign; %% stands for a
// literal percent. For example, "%s - %s (100%%)" returns 2, and a format ending in a lone %
// raises.
int CheckLookupFormat(const std::string& format)
{
    int fields = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 >= format.size()) throw EUXLException("Invalid format: % not allowed");
        char next = format[i + 1];
        if (next == 's' || next == 'S') {
            ++fields;
        } else if (next != '%') {
            // The message quotes the whole character after the sign, in any script.
            std::size_t end = i + 1;
            rtl::NextUTF8(format, end);
            throw EUXLException("Invalid format: '" + format.substr(i, end - i) + "' not allowed");
        }
        // Skips the character after the sign, so "%%s" is a literal percent followed by 's' and
        // counts no field.
        ++i;
    }
    return fields;
}

// --- links ----------------------------------------------------------------------

class TUxLookupControl::TDataSourceLink : public TUxDataLink {
public:
    explicit TDataSourceLink(TUxLookupControl* control) : FControl(control) {}
    // Back pointer to the owning control; the control's destructor clears it, so a later notice
    // does nothing.
    TUxLookupControl* FControl;

protected:
    void ActiveChanged() override { if (FControl) FControl->DataLinkActiveChanged(); }
    // A layout change is handled like activation: the bound field is resolved again by name.
    void LayoutChanged() override { if (FControl) FControl->DataLinkActiveChanged(); }
    void RecordChanged(db::TField* field) override { if (FControl) FControl->DataLinkRecordChanged(field); }
    void FocusField(db::TField* field) override
    {
        // Takes the focus only when the field asked for is this control's bound field.
        if (FControl && field && field == FControl->FDataField && FControl->CanFocus()) FControl->SetFocus();
    }
};

// Carries the list data set's notices; data changes and scrolling both refresh the shown window
// through ListSourceChanged.
class TUxLookupControl::TListSourceLink : public db::TDataLink {
public:
    explicit TListSourceLink(TUxLookupControl* control) : FControl(control) {}
    TUxLookupControl* FControl;

protected:
    void ActiveChanged() override { if (FControl) FControl->ListLinkActiveChanged(); }
    void LayoutChanged() override { if (FControl) FControl->ListLinkActiveChanged(); }
    void DataSetChanged() override { if (FControl) FControl->ListSourceChanged(); }
    void DataSetScrolled(int) override { if (FControl) FControl->ListSourceChanged(); }
};

// --- TUxLookupControl -------------------------------------------------------------

TUxLookupControl::TUxLookupControl(rtl::TComponent* owner)
    : TUxExCustomControl(owner), FLookupSource(std::make_unique<db::TDataSource>(nullptr)),
      FDataLink(std::make_unique<TDataSourceLink>(this)), FLookupLink(std::make_unique<TListSourceLink>(this)),
      FLocate(CreateLocate(nullptr))
{
    // FLocate starts without a data set; it gets the list's data set once a list source or lookup
    // field is known.
    SetTabStop(true);
    SetColor(clWindow);
    // The control starts holding the empty value.
    FValue = FEmptyValue;
}

TUxLookupControl::~TUxLookupControl()
{
    // Back pointers are cleared before detaching, so any notice the detaching sends is dropped
    // rather than reaching a control being destroyed.
    FDataLink->FControl = nullptr;
    FLookupLink->FControl = nullptr;
    FDataLink->SetDataSource(nullptr);
    FLookupLink->SetDataSource(nullptr);
}

db::TDataLink* TUxLookupControl::ListLink() const { return FLookupLink.get(); }
db::TDataLink* TUxLookupControl::DataLink() const { return FDataLink.get(); }

db::TDataSource* TUxLookupControl::DataSource() const { return FDataLink->DataSource(); }

// Fields are resolved again even when the same source is set once more.
void TUxLookupControl::SetDataSource(db::TDataSource* value) { FDataLink->SetDataSource(value); DataLinkActiveChanged(); }

void TUxLookupControl::SetDataField(const std::string& value)
{
    if (value == FDataFieldName) return;
    FDataFieldName = value;
    DataLinkActiveChanged();
}

db::TDataSource* TUxLookupControl::LookupSource() const
{
    // In lookup mode the list runs on the internal FLookupSource, which is reported as no source.
    return FLookupMode ? nullptr : FLookupLink->DataSource();
}

void TUxLookupControl::SetLookupSource(db::TDataSource* value)
{
    // In lookup mode the list comes from the bound lookup field, so setting it here raises.
    CheckNotLookup();
    FLookupLink->SetDataSource(value);
    FLocate->SetDataSet(value ? value->DataSet() : nullptr);
    ListLinkActiveChanged();
    // Re-reads the key from the bound field, so the new list is positioned on it.
    if (FListActive) DataLinkRecordChanged(nullptr);
}

void TUxLookupControl::SetLookupField(const std::string& value)
{
    CheckNotLookup();
    if (value == FLookupFieldName) return;
    FLookupFieldName = value;
    ListLinkActiveChanged();
    if (FListActive) DataLinkRecordChanged(nullptr);
}

void TUxLookupControl::SetLookupDisplay(const std::string& value)
{
    if (value == FLookupDisplay) return;
    FLookupDisplay = value;
    ListLinkActiveChanged();
    if (FListActive) DataLinkRecordChanged(nullptr);
}

void TUxLookupControl::SetLookupDisplayIndex(int value)
{
    if (value == FDisplayIndex) return;
    FDisplayIndex = value;
    // Unlike the other list settings, the key is not re-read from the field here.
    ListLinkActiveChanged();
}

void TUxLookupControl::SetLookupFormat(const std::string& value)
{
    if (value == FLookupFormat) return;
    // Validation raises before anything is stored, so an invalid format leaves the old one in
    // place.
    CheckLookupFormat(value);
    FLookupFormat = value;
    ListLinkActiveChanged();
    if (FListActive) DataLinkRecordChanged(nullptr);
}

void TUxLookupControl::SetUseRecordCount(bool value)
{
    if (value == FUseRecordCount) return;
    FUseRecordCount = value;
    ListLinkActiveChanged();
    if (FListActive) DataLinkRecordChanged(nullptr);
}

void TUxLookupControl::SetListStyle(TLookupListStyle value)
{
    if (value == FListStyle) return;
    FListStyle = value;
    // The style only changes painting, so nothing is re-resolved.
    Invalidate();
}

void TUxLookupControl::SetFieldsDelimiter(char16_t value)
{
    if (value == FFieldsDelimiter) return;
    FFieldsDelimiter = value;
    // The delimiter is drawn only in delimited style, so other styles skip the repaint.
    if (FListStyle == TLookupListStyle::lsDelimited) Invalidate();
}

void TUxLookupControl::SetDisplayEmpty(const std::string& value)
{
    if (value == FDisplayEmpty) return;
    FDisplayEmpty = value;
    DisplayEmptyChanged(value);
    // While the control is being read from a stream, no repaint is requested.
    if (!ComponentState().Contains(rtl::TComponentStateItem::csReading)) Invalidate();
}

void TUxLookupControl::SetEmptyStrIsNull(bool value)
{
    if (value == FEmptyStrIsNull) return;
    FEmptyStrIsNull = value;
    // Stores the current value once more, so the field picks up the new null-or-empty rule.
    if (CanModify() && DataSource() && FDataLink->Edit()) StoreFieldValue(FMasterField ? FMasterField : FDataField, FValue);
}

void TUxLookupControl::SetEmptyValue(const std::string& value)
{
    if (value == FEmptyValue) return;
    // A control holding the old empty value moves to the new one and stays empty; with the empty
    // value going from "" to "0", an FValue of "" becomes "0".
    if (FValue == FEmptyValue) FValue = value;
    FEmptyValue = value;
}

bool TUxLookupControl::ReadOnly() const { return FDataLink->ReadOnly(); }
void TUxLookupControl::SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }

bool TUxLookupControl::CanModify() const
{
    // Needs an active list and a writable link; a bound control also needs a master field that
    // accepts changes, while an unbound one edits only its own value.
    return FListActive && !ReadOnly() && (!DataSource() || (FMasterField && FMasterField->CanModify()));
}

void TUxLookupControl::CheckNotCircular()
{
    // The check applies only while the data link is active: the two links may not share a data
    // source or a data set.
    db::TDataSet* data = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    db::TDataSet* list = FLookupLink->DataSet();
    if (FDataLink->Active() && ((DataSource() && DataSource() == FLookupLink->DataSource()) || (data && data == list)))
        RaiseDatabaseError("Zirkuläre Datenverbindungen sind nicht erlaubt");
}

void TUxLookupControl::CheckNotLookup()
{
    if (FLookupMode) RaiseDatabaseError("Eigenschaft bereits durch Lookup-Feld definiert");
}

void TUxLookupControl::StoreFieldValue(db::TField* field, const std::string& text)
{
    // Without a field nothing is stored and the shown value does not change.
    if (!field) return;
    // The field's notices reach a subclass's steps (DataLinkRecordChanged,
    // ValueChanged): one raising leaves the control showing what the field
    // holds, whether it took the text or not.
    auto follow = rtl::OnScopeExitCallingOut([this, field] { FollowField(field); });
    // The field is cleared to null only when the text is the empty value, that empty value is "",
    // and empty strings count as null; with an empty value of "0", "0" is stored as text.
    if (text == FEmptyValue && FEmptyValue.empty() && FEmptyStrIsNull) field->Clear();
    else field->SetAsString(text);
    // On success the guard is dismissed and the control's value is left to the data link's record
    // notice.
    follow.Dismiss();
}

void TUxLookupControl::FollowField(db::TField* field)
{
    // A closed data set gives the empty value; otherwise the list is moved to the key before the
    // display text is read from it.
    FValue = field->DataSet()->Active() ? field->AsString() : FEmptyValue;
    // The list's record of the key gives the shown text; Locate answers
    // false (and raises nothing) where it cannot go there.
    if (!IsEmptyValue()) Locate(FKeyField, FValue, true);
    UpdateDisplayValue();
    Invalidate();
}

void TUxLookupControl::SetValueSilently(const std::string& text)
{
    // An unchanged value does nothing, so ValueChanged is not repeated; OnChange is never fired
    // here.
    if (text == FValue) return;
    FValue = text;
    ValueChanged();
}

void TUxLookupControl::UpdateDisplayValue()
{
    // Reads the display field of the list's current record, so it is right only once the list sits
    // on the key.
    FDisplayValue = IsEmptyValue() || !FDisplayField ? std::string() : FDisplayField->AsString();
}

void TUxLookupControl::ChooseKeyValue(const std::string& text)
{
    // A bound control stores first; when it cannot modify or cannot enter edit, nothing changes
    // and Click is not fired.
    if (FMasterField) {
        if (!CanModify() || !FDataLink->Edit()) return;
        StoreFieldValue(FMasterField, text);
    }
    // For an unbound control this is the only place the value changes.
    SetValueSilently(text);
    UpdateDisplayValue();
    Invalidate();
    Click();
}

// Puts the control back to its empty state: the field gets the empty value only while editing, and
// FValue is set directly, so ValueChanged does not run.
void TUxLookupControl::ResetField()
{
    // A bound control that cannot enter edit keeps its value.
    if (DataSource() && FMasterField && !FDataLink->Edit()) return;
    if (FMasterField && FDataLink->Editing()) StoreFieldValue(FMasterField, FEmptyValue);
    FValue = FEmptyValue;
    FDisplayValue.clear();
    SetText(FDisplayEmpty);
    Invalidate();
    Click();
}

void TUxLookupControl::SetValue(const std::string& value)
{
    if (value == FValue) return;
    // Writes through the field when the control is bound and editable; otherwise only the
    // control's own value changes.
    if (CanModify() && DataSource() && FDataLink->Edit())
        StoreFieldValue(FMasterField ? FMasterField : FDataField, value);
    else
        SetValueSilently(value);
    // The handler is copied into a local first, and OnChange fires on both paths.
    if (const auto handler = OnChange) handler(this);
}

db::TFieldValue TUxLookupControl::KeyValue() const
{
    // The empty value maps to a null value when FValue is "" and empty strings count as null; for
    // example, with empty value "" and EmptyStrIsNull set, the result is the null alternative,
    // otherwise the empty value's text.
    if (IsEmptyValue()) {
        if (FValue.empty() && FEmptyStrIsNull) return {};
        return FEmptyValue;
    }
    return FValue;
}

void TUxLookupControl::SetKeyValue(const db::TFieldValue& value)
{
    // A null value gives the empty value; integers become decimal text and any other value goes
    // through FloatToStr as long double.
    if (std::holds_alternative<std::monostate>(value)) SetValue(FEmptyValue);
    else if (auto* s = std::get_if<std::string>(&value)) SetValue(*s);
    else if (auto* i = std::get_if<int64_t>(&value)) SetValue(rtl::IntToStr(*i));
    else SetValue(rtl::FloatToStr(std::get<long double>(value)));
}

void TUxLookupControl::SetDisplayValue(const std::string& value)
{
    // When the text is found in the list, Locate has already moved FValue to that record's key,
    // which is stored; the method then returns without firing OnChange, even if Edit fails.
    if (value != FDisplayValue && CanModify() && DataSource() && Locate(FDisplayField, value, true)) {
        if (FDataLink->Edit()) StoreFieldValue(FMasterField ? FMasterField : FDataField, FValue);
        return;
    }
    // Otherwise only the shown text changes, and DisplayValueChanged lets a subclass move the list
    // to it.
    if (value == FDisplayValue) return;
    FDisplayValue = value;
    DisplayValueChanged();
    if (const auto handler = OnChange) handler(this);
}

bool TUxLookupControl::Locate(db::TField* searchField, const std::string& value, bool exact)
{
    // The index switch is passed on before every search, so a change to it takes effect on the
    // next one.
    FLocate->SetIndexSwitch(FIndexSwitch);
    try {
        // The empty value is never searched for, and case is matched unless FIgnoreCase is set.
        if (value != FEmptyValue && searchField &&
            FLocate->Locate(searchField->FieldName(), value, exact, !FIgnoreCase, true, false)) {
            // A hit on the display field takes the key straight from the found record into FValue,
            // without ValueChanged.
            if (searchField == FDisplayField && FKeyField) FValue = FKeyField->AsString();
            UpdateDisplayValue();
            return true;
        }
    } catch (...) {
    }
    // Returns false for a missing field, for the empty value and for no match.
    return false;
}

void TUxLookupControl::SetLookupMode(bool value)
{
    if (value == FLookupMode) return;
    // Only entered with a bound field, which DataLinkActiveChanged ensures; the master field is
    // the data set's field named by the lookup field's key fields.
    if (value) {
        db::TDataSet* ds = FDataField->DataSet();
        FMasterField = ds->FindField(FDataField->KeyFields());
        FLookupSource->SetDataSet(FDataField->LookupDataSet());
        FLookupFieldName = FDataField->LookupKeyFields();
        // Lookup mode and the key name are set before the link is attached, so the link's
        // activation notice resolves the list in lookup mode.
        FLookupMode = true;
        FLookupLink->SetDataSource(FLookupSource.get());
        FLocate->SetDataSet(FDataField->LookupDataSet());
    } else {
        // The link is detached before the key name and data set are cleared; the bound field
        // becomes the master field again.
        FLookupLink->SetDataSource(nullptr);
        FLookupFieldName.clear();
        FLookupSource->SetDataSet(nullptr);
        FLookupMode = false;
        FMasterField = FDataField;
    }
    // Resolves the list fields once more, whichever way the mode went.
    ListLinkActiveChanged();
}

void TUxLookupControl::DataLinkActiveChanged()
{
    // Both fields are cleared first, so an inactive link or an empty field name leaves the control
    // unbound.
    FDataField = nullptr;
    FMasterField = nullptr;
    if (FDataLink->Active() && !FDataFieldName.empty()) {
        CheckNotCircular();
        FDataField = FDataLink->DataSet()->FieldByName(FDataFieldName);
        FMasterField = FDataField;
    }
    // Lookup mode follows the bound field's kind and is left whenever there is no bound field.
    SetLookupMode(FDataField && FDataField->FieldKind() == db::TFieldKind::fkLookup);
    DataLinkRecordChanged(nullptr);
}

void TUxLookupControl::DataLinkRecordChanged(db::TField* field)
{
    // A notice for another field is ignored; a null field stands for the whole record.
    if (field && field != FMasterField) return;
    // A closed data set gives the empty value.
    if (FMasterField && FMasterField->DataSet()->Active()) SetValueSilently(FMasterField->AsString());
    else SetValueSilently(FEmptyValue);
}

void TUxLookupControl::ListLinkActiveChanged()
{
    // State is cleared first and FListActive is set only after every field is resolved, so a raise
    // on the way leaves the list inactive.
    FListActive = false;
    FKeyField = FDisplayField = nullptr;
    FListFields.clear();
    if (FLookupLink->Active() && !FLookupFieldName.empty()) {
        CheckNotCircular();
        db::TDataSet* ds = FLookupLink->DataSet();
        FKeyField = ds->FieldByName(FLookupFieldName);
        for (const std::string& name : db::SplitFieldNames(FLookupDisplay)) FListFields.push_back(ds->FieldByName(name));
        if (FLookupMode) {
            // In lookup mode the lookup's result field is the display field, and it is put first
            // among the list fields unless already listed.
            db::TField* result = ds->FieldByName(FDataField->LookupResultField());
            if (std::find(FListFields.begin(), FListFields.end(), result) == FListFields.end())
                FListFields.insert(FListFields.begin(), result);
            FDisplayField = result;
        } else {
            // With no display fields named, the key field is shown.
            if (FListFields.empty()) FListFields.push_back(FKeyField);
            // An out-of-range index falls back to the first field; with two fields and index 5,
            // index 0 is used.
            int index = FDisplayIndex >= 0 && FDisplayIndex < static_cast<int>(FListFields.size()) ? FDisplayIndex : 0;
            FDisplayField = FListFields[index];
        }
        // A format with more placeholders than list fields is dropped from the property itself;
        // "%s %s %s" over two fields is cleared.
        if (!FLookupFormat.empty() && CheckLookupFormat(FLookupFormat) > static_cast<int>(FListFields.size()))
            FLookupFormat.clear();
        FListActive = true;
        // Search then runs on the list's own data set.
        FLocate->SetDataSet(ds);
    }
}

namespace {

// The search text counts characters, not bytes: a backspace takes the last
// character off whole, and the found text is cut after as many characters
// as were typed.
std::string FirstChars(const std::string& text, int count)
{
    std::size_t at = 0;
    for (int n = 0; n < count && at < text.size(); ++n) rtl::NextUTF8(text, at);
    // For example, FirstChars("ÄBC", 2) returns "ÄB", which is three bytes.
    return text.substr(0, at);
}

std::string WithoutLastChar(const std::string& text)
{
    const int length = rtl::UTF8Length(text);
    // Empty text stays empty.
    return length > 0 ? FirstChars(text, length - 1) : std::string();
}

} // namespace

void TUxLookupControl::SearchDisplay(const std::string& text, std::string& found)
{
    // The found text is empty unless a record matched.
    found.clear();
    if (!text.empty()) {
        // A prefix search; on a hit the record's key is chosen, and the found text is the record's
        // display text cut to as many characters as were typed.
        if (Locate(FDisplayField, text, false)) {
            ChooseKeyValue(FKeyField->AsString());
            found = FirstChars(FDisplayField->AsString(), rtl::UTF8Length(text));
        }
    } else if (db::TDataSet* ds = FLookupLink->DataSet()) {
        // Empty search text goes to the first record and picks its key, or the empty value without
        // a key field.
        ds->First();
        ChooseKeyValue(FKeyField ? FKeyField->AsString() : FEmptyValue);
    }
}

// Turns one UTF-16 key into UTF-8 text and returns false while no whole character is ready; for
// example, U+1F600 arrives as 0xD83D, then 0xDE00.
bool TUxLookupControl::TakeTypedChar(char16_t key, std::string& typed)
{
    // A character beyond the 16-bit range comes as two halves; the first
    // waits for the second.
    if (key >= 0xD800 && key <= 0xDBFF) {
        FHighSurrogate = key;
        return false;
    }
    std::u16string units;
    if (key >= 0xDC00 && key <= 0xDFFF) {
        // A low half with no high half before it is dropped.
        if (!FHighSurrogate) return false;
        units = {FHighSurrogate, key};
    } else {
        units = {key};
    }
    // The pair is used up, so a stray low half after it is dropped too.
    FHighSurrogate = 0;
    typed = rtl::UTF16ToUTF8(units);
    return true;
}

void TUxLookupControl::KeyPress(char16_t& key)
{
    const rtl::TFreeWatch self(this);   // OnKeyPress may free the control
    TUxExCustomControl::KeyPress(key);
    if (self.Gone()) return;
    if (!FDisplayField) return;
    // Tab and Escape end the search and drop any waiting half character.
    if (key == 9 || key == 27) {
        FSearchText.clear();
        FHighSurrogate = 0;
        return;
    }
    // Every printable character searches, not only those of one 8-bit code
    // page: the list's texts are Unicode.
    if ((key == 8 || key >= 32) && CanModify()) {
        std::string typed;
        if (key != 8 && !TakeTypedChar(key, typed)) {
            // A high half or a stray low half is swallowed without searching.
            key = 0;
            return;
        }
        const int64_t now = LookupTickCount();
        // More than 2000 ms since the last key starts a new search, unless the pop-up is open.
        if (!FPopup && now - gLastKeyTick > 2000) FSearchText.clear();
        gLastKeyTick = now;
        std::string text;
        if (key == 8) text = WithoutLastChar(FSearchText);
        else if (rtl::UTF8Length(FSearchText) < 32) text = FSearchText + typed;
        std::string found;
        SearchDisplay(text, found);
        // A found text is kept as the record spells it.
        if (!found.empty() || text.empty()) FSearchText = found;
        // The key is consumed, so the base class does not handle it again.
        key = 0;
    }
}

// --- TUxDBLookupList ------------------------------------------------------------------

TUxDBLookupList::TUxDBLookupList(rtl::TComponent* owner)
    : TUxLookupControl(owner), FTimer(std::make_unique<TTimer>(nullptr))
{
    // The timer runs only while a drag holds the pointer outside the rows.
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this](rtl::TObject*) { TimerScroll(); };
    SetWidth(121);
    // Sets the height for seven rows.
    SetRowCount(7);
}

int TUxDBLookupList::ItemHeight() const
{
    // The font's text height, measured on a scratch bitmap.
    TBitmap scratch(1, 1);
    scratch.Canvas()->SetFont(Font());
    // FItemHeight acts as a minimum: a 16-pixel font with FItemHeight 20 gives rows 20 pixels
    // high.
    return std::max(static_cast<int>(scratch.Canvas()->GetTextMetrics().tmHeight), FItemHeight);
}

void TUxDBLookupList::SetItemHeight(int value)
{
    FItemHeight = value;
    // While reading, the stored height wins and the rows follow; otherwise the height follows the
    // rows.
    if (Reading()) FitRowsToHeight(Height());
    else SetRowCount(FRowCount);
}

bool TUxDBLookupList::Reading() const
{
    return ComponentState().Contains(rtl::TComponentStateItem::csReading) ||
           ComponentState().Contains(rtl::TComponentStateItem::csLoading);
}

void TUxDBLookupList::FitRowsToHeight(int height)
{
    // Whole rows that fit, from 1 to 50; a 100-pixel height with 2-pixel borders and 16-pixel rows
    // gives (100 - 4) / 16 = 6.
    FRowCount = std::clamp((height - 2 * BorderSize()) / std::max(1, ItemHeight()), 1, 50);
    // The link buffers one record per row, less the empty row, and at least one.
    FLookupLink->SetBufferCount(std::max(1, FRowCount - EmptyRows()));
}

void TUxDBLookupList::SetRowCount(int value)
{
    FRowCount = std::clamp(value, 1, 50);
    // Seven rows of 16 pixels with 2-pixel borders give a height of 7 * 16 + 4 = 116.
    SetHeight(FRowCount * ItemHeight() + 2 * BorderSize());
}

int TUxDBLookupList::BorderSize() const
{
    // A pop-up or a borderless list has no border in its row layout.
    if (FPopup || FBorderStyle == TBorderStyle::bsNone) return 0;
    return Ctl3D() ? GetSystemMetrics(SM_CXEDGE) : GetSystemMetrics(SM_CXBORDER);
}

void TUxDBLookupList::SetBorderStyle(TBorderStyle value)
{
    // Any style other than none is treated as single.
    if (value != TBorderStyle::bsNone) value = TBorderStyle::bsSingle;
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    if (Reading()) FitRowsToHeight(Height());
    else SetRowCount(FRowCount);
    Invalidate();
}

TRect TUxDBLookupList::RowsRect() const
{
    const int b = BorderSize();
    // The bottom never lies above the top, even in a control shorter than its borders.
    return {b, b, b + ListWidth(), std::max(b, ClientHeight() - b)};
}

void TUxDBLookupList::SetBounds(int left, int top, int width, int height)
{
    // A nested call during sizing passes straight through, so the row fit runs only once.
    if (FSizing) {
        TUxLookupControl::SetBounds(left, top, width, height);
        return;
    }
    {
        rtl::TRestoreOnExit sizing(FSizing, true);
        FitRowsToHeight(height);
        // Snapped to whole rows, but for a height being read.
        if (!Reading()) height = 2 * BorderSize() + FRowCount * ItemHeight();
        TUxLookupControl::SetBounds(left, top, width, height);
    }
    // The window is re-read after the size change.
    ListSourceChanged();
}

// A height read that no row count gives (beyond 50 rows, or below one row:
// a damaged store) is laid out again from the rows once the list is loaded.
void TUxDBLookupList::Loaded()
{
    TUxLookupControl::Loaded();
    const int border = 2 * BorderSize(), item = std::max(1, ItemHeight());
    // The valid span runs from one row to fifty rows plus borders.
    if (Height() < border + item || Height() > border + 50 * item) SetRowCount(FRowCount);
}

// The empty row takes a row of its own: the link's buffer holds one record
// fewer with it and one more without it.
void TUxDBLookupList::DisplayEmptyChanged(const std::string& newValue)
{
    FLookupLink->SetBufferCount(std::max(1, FRowCount - (newValue.empty() ? 0 : 1)));
    ListSourceChanged();
}

void TUxDBLookupList::ListLinkActiveChanged()
{
    // Buffer size is set after the base resolves the fields, because the row count may have
    // changed the empty row.
    TUxLookupControl::ListLinkActiveChanged();
    FLookupLink->SetBufferCount(std::max(1, FRowCount - EmptyRows()));
    // An inactive or locked list only refreshes its window.
    if (!FListActive || FLockPosition) ListSourceChanged();
    else if (FMasterField) SetValueSilently(FMasterField->DataSet()->Active() ? FMasterField->AsString() : FEmptyValue), ValueChanged();
    else ValueChanged();
}

void TUxDBLookupList::ListSourceChanged()
{
    if (FListActive) {
        // FRecordIndex is the current record's place inside the buffered window.
        FRecordIndex = FLookupLink->ActiveRecord();
        // The count comes from the whole data set when FUseRecordCount is set, otherwise from the
        // records in the link's buffer.
        FRecordCount = FUseRecordCount ? FLookupLink->DataSet()->RecordCount() : FLookupLink->RecordCount();
        // No key counts as selected only when the value is empty and the list sits at its start.
        FKeySelected = !(IsEmptyValue() && FLookupLink->DataSet()->Bof());
    } else {
        FRecordIndex = FRecordCount = 0;
        FKeySelected = false;
    }
    UpdateScrollBar();
    Invalidate();
}

void TUxDBLookupList::ValueChanged()
{
    // While locked, the list stays where the user moved it.
    if (!FListActive || FLockPosition) return;
    // A key not in the list puts the list on its first record.
    if (!Locate(FKeyField, FValue, true)) FLookupLink->DataSet()->First();
    UpdateDisplayValue();
    ListSourceChanged();
}

void TUxDBLookupList::DisplayValueChanged()
{
    if (!FListActive || FLockPosition) return;
    // A display text not found puts the list on its first record.
    if (!Locate(FDisplayField, FDisplayValue, true)) FLookupLink->DataSet()->First();
    ListSourceChanged();
}

void TUxDBLookupList::SelectCurrent()
{
    {
        // The lock keeps ChooseKeyValue's value change from moving the list back through
        // ValueChanged.
        rtl::TRestoreOnExit lockPosition(FLockPosition, true);
        if (FSelectEmpty) ResetField();
        else if (FKeyField) ChooseKeyValue(FKeyField->AsString());
    }
    ListSourceChanged();
}

void TUxDBLookupList::MoveAndSelect(int delta)
{
    db::TDataSet* ds = FLookupLink->DataSet();
    if (!ds) return;
    FSelectEmpty = false;
    // Moving up from the empty value with an empty row shown stays on the empty row.
    if (delta < 0 && IsEmptyValue() && EmptyRows()) {
        FSelectEmpty = true;
    } else {
        // The record of the current value, when it is in the window.
        int row = -1;
        if (!IsEmptyValue()) {
            int saved = FLookupLink->ActiveRecord();
            // Scans the buffered window for the key's record, then restores the link's active
            // record.
            for (int r = 0; r < FLookupLink->RecordCount(); ++r) {
                FLookupLink->SetActiveRecord(r);
                if (FKeyField->AsString() == FValue) row = r;
            }
            FLookupLink->SetActiveRecord(saved);
        }
        // When the key is outside the window, the list is first brought to it and no move happens
        // on this key.
        if (row < 0 && !IsEmptyValue()) {
            ValueChanged();
            return;
        }
        // The scroll notices reach a subclass's ListSourceChanged: one
        // raising mid-move leaves the list on the record it showed, nothing
        // picked.
        auto back = rtl::OnScopeExitCallingOut([ds, start = ds->GetBookmark()] { TryGotoBookmark(ds, start); });
        // The key's record is made current before the move.
        if (row >= 0) ds->MoveBy(row - FLookupLink->ActiveRecord());
        if (!(IsEmptyValue() && delta > 0 && row < 0)) ds->MoveBy(delta);
        else ds->MoveBy(delta - 1);
        back.Dismiss();
        // Moving up past the top of the list lands on the empty row.
        if (delta < 0 && ds->Bof() && EmptyRows()) FSelectEmpty = true;
    }
    SelectCurrent();
}

void TUxDBLookupList::KeyDown(uint16_t& key, TShiftState shift)
{
    const rtl::TFreeWatch self(this);   // OnKeyDown may free the control
    TUxLookupControl::KeyDown(key, shift);
    if (self.Gone()) return;
    if (!CanModify()) return;
    db::TDataSet* ds = FLookupLink->DataSet();
    const int e = EmptyRows();
    int delta = 0;
    switch (key) {
    // Paging moves by the record rows less one; with 7 rows and an empty row, PageUp moves -5 and
    // PageDown +5, and without an empty row ±6.
    case VK_PRIOR: delta = e - FRowCount + 1; break;
    case VK_NEXT: delta = FRowCount - e - 1; break;
    case VK_DOWN: case VK_RIGHT: delta = 1; break;
    case VK_UP: case VK_LEFT: delta = -1; break;
    case VK_HOME: case VK_END:
        FSearchText.clear();
        // Home moves up: from the empty value it stays on the empty row.
        FSelectEmpty = key == VK_HOME && e && IsEmptyValue();
        if (key == VK_HOME) ds->First();
        else ds->Last();
        SelectCurrent();
        key = 0;
        return;
    // Other keys fall through to the base class untouched.
    default: return;
    }
    FSearchText.clear();
    MoveAndSelect(delta);
    key = 0;
}

int TUxDBLookupList::CurrentRow() const
{
    // The empty row is row 0 while the value is empty; otherwise records sit below it.
    return EmptyRows() && IsEmptyValue() ? 0 : FRecordIndex + EmptyRows();
}

int TUxDBLookupList::RowAt(int y) const
{
    const TRect rows = RowsRect();
    // y is clamped into the rows; with the rows at top 2 and 16-pixel rows, y = 40 gives row (40 -
    // 2) / 16 = 2.
    return (std::clamp(y, rows.Top, std::max(rows.Top, rows.Bottom - 1)) - rows.Top) / ItemHeight();
}

void TUxDBLookupList::SelectItemAt(int y)
{
    const int row = RowAt(y);
    FSelectEmpty = false;
    if (row == 0 && EmptyRows()) {
        FSelectEmpty = true;
    } else if (db::TDataSet* ds = FLookupLink->DataSet()) {
        // Moves by the distance from the current record; row 3, FRecordIndex 1 and one empty row
        // give MoveBy(1).
        ds->MoveBy(row - FRecordIndex - EmptyRows());
    }
    SelectCurrent();
}

void TUxDBLookupList::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    FSearchText.clear();
    if (button == TMouseButton::mbLeft && !FPopup) {
        // A list (not a pop-up, which leaves the focus with its host) acts
        // on a press only once it has the focus.
        if (CanFocus() && !Focused()) SetFocus();
        // A press that did not gain the focus is ignored.
        if (!Focused()) return;
    }
    // A press on the scroll bar is handled there and goes no further.
    if (button == TMouseButton::mbLeft && ScrollBarMouseDown(x, y)) return;
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TUxLookupControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft || !CanModify()) return;
    if (shift.Contains(TShiftStateItem::ssDouble)) {
        // A double click acts only on the current row inside the rows.
        if (RowsRect().Contains({x, y}) && RowAt(y) == CurrentRow()) TUxLookupControl::DblClick();
        return;
    }
    // Tracking with capture lets MouseMove keep selecting while the button is held.
    FTracking = true;
    SetMouseCapture(true);
    SelectItemAt(y);
}

void TUxDBLookupList::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TUxLookupControl::MouseMove(shift, x, y);
    if (self.Gone()) return;
    // While the thumb is dragged, only its shown position changes; the list moves on release.
    if (FThumbTracking) {
        // The thumb follows the pointer along the track between the arrows.
        const TRect rows = RowsRect();
        const int bw = ScrollBarWidth(), track = rows.Height() - 3 * bw;
        if (track > 0 && FScrollMax > FScrollMin)
            FThumbPos = std::clamp(FScrollMin + MulDivPos(y - rows.Top - bw - bw / 2, FScrollMax - FScrollMin, track),
                                   FScrollMin, FScrollMax);
        return;
    }
    if (!FTracking) return;
    const TRect rows = RowsRect();
    int beyond = 0;
    if (y < rows.Top) {
        beyond = rows.Top - y;
        FScrollDirection = -1;
    } else if (y >= rows.Bottom) {
        beyond = y - rows.Bottom + 1;
        FScrollDirection = 1;
    }
    if (beyond == 0) {
        FTimer->SetEnabled(false);
        SelectItemAt(y);
        return;
    }
    // The further past the rows, the faster the scroll: 4 pixels below gives 200 - 60 = 140 ms,
    // and from 14 pixels on it is 0.
    FTimer->SetInterval(static_cast<unsigned>(std::max(0, 200 - 15 * beyond)));
    FTimer->SetEnabled(true);
}

// Each tick moves one record in the drag's direction and picks it.
void TUxDBLookupList::TimerScroll()
{
    db::TDataSet* ds = FLookupLink->DataSet();
    if (!FTracking || !ds) return;
    FSelectEmpty = false;
    ds->MoveBy(FScrollDirection);
    SelectCurrent();
}

void TUxDBLookupList::StopTracking()
{
    FTimer->SetEnabled(false);
    // Capture is released only when tracking had taken it.
    if (FTracking) SetMouseCapture(false);
    FTracking = false;
}

void TUxDBLookupList::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FThumbTracking) {
        FThumbTracking = false;
        SetMouseCapture(false);
        // A thumb drag ends with one scroll to the thumb's last position.
        Scroll(SB_THUMBPOSITION, FThumbPos);
    }
    StopTracking();
    TUxLookupControl::MouseUp(button, shift, x, y);
}

bool TUxDBLookupList::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // OnMouseWheel may free the control
    if (TUxLookupControl::DoMouseWheelDown(shift, mousePos) || self.Gone()) return true;
    db::TDataSet* ds = FLookupLink->DataSet();
    if (!ds || !FListActive) return false;
    const int rows = FRowCount - EmptyRows();
    const bool line = shift.Contains(TShiftStateItem::ssShift) || shift.Contains(TShiftStateItem::ssCtrl);
    // With 7 record rows and the current record at index 2, Shift or Ctrl moves by 5; otherwise by
    // 7 + 3 - 2 - 1 = 7.
    ds->MoveBy(line ? rows - FRecordIndex : rows + rows / 2 - FRecordIndex - 1);
    return true;
}

bool TUxDBLookupList::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // OnMouseWheel may free the control
    if (TUxLookupControl::DoMouseWheelUp(shift, mousePos) || self.Gone()) return true;
    db::TDataSet* ds = FLookupLink->DataSet();
    if (!ds || !FListActive) return false;
    const int rows = FRowCount - EmptyRows();
    const bool line = shift.Contains(TShiftStateItem::ssShift) || shift.Contains(TShiftStateItem::ssCtrl);
    // With 7 record rows and the current record at index 2, Shift or Ctrl moves by -3; otherwise
    // by -2 - 3 = -5.
    ds->MoveBy(line ? -FRecordIndex - 1 : -FRecordIndex - rows / 2);
    return true;
}

std::string TUxDBLookupList::DelimitedText() const
{
    std::string text;
    if (FLookupFormat.empty()) {
        for (std::size_t i = 0; i < FListFields.size(); ++i)
            text += (i ? rtl::UTF16ToUTF8(std::u16string{FFieldsDelimiter, u' '}) : std::string()) +
                    FListFields[i]->DisplayText();
        return text;
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < FLookupFormat.size(); ++i) {
        // Each %s or %S takes the next field in order; placeholders beyond the fields add nothing,
        // and a trailing % is copied as it is.
        if (FLookupFormat[i] == '%' && i + 1 < FLookupFormat.size()) {
            const char c = FLookupFormat[++i];
            if (c == '%') text += '%';
            else if (next < FListFields.size()) text += FListFields[next++]->DisplayText();
        } else {
            text += FLookupFormat[i];
        }
    }
    return text;
}

void TUxDBLookupList::DrawFixedCells(TCanvas* canvas, const TRect& rect, int textTop, bool isEmpty)
{
    // One cell per list field, each as wide as the field's display width in
    // "M"s; the last takes the rest.  The empty row keeps the cells and
    // shows its text in the first one.
    const int mWidth = canvas->TextWidth("M");
    int left = rect.Left;
    for (std::size_t i = 0; i < FListFields.size() && left < rect.Right; ++i) {
        db::TField* f = FListFields[i];
        const bool last = i + 1 == FListFields.size();
        // In 64 bits: a field's display width may be any number.
        const int64_t wanted = left + std::max<int64_t>(0, int64_t(f->DisplayWidth()) * mWidth + 4);
        const int right = last ? rect.Right : static_cast<int>(std::min<int64_t>(rect.Right, wanted));
        const TRect cell{left, rect.Top, right, rect.Bottom};
        const std::string text = !isEmpty ? f->DisplayText() : i == 0 ? FDisplayEmpty : std::string();
        const int w = canvas->TextWidth(text);
        // Right-aligned text ends 3 pixels before the cell edge, centred text is centred in the
        // cell, and any other text starts 2 pixels in.
        const int x = f->Alignment() == db::TAlignment::taRightJustify ? right - w - 3
                      : f->Alignment() == db::TAlignment::taCenter     ? left + (cell.Width() - w) / 2
                                                                       : left + 2;
        canvas->TextRect(cell, x, textTop, text);
        if (!last) {
            canvas->MoveTo(right, rect.Top);
            canvas->LineTo(right, rect.Bottom);
        }
        // The next cell starts past the 1-pixel separator line.
        left = right + 1;
    }
}

void TUxDBLookupList::DrawItemText(TCanvas* canvas, const TRect& rect, bool selected, bool isEmpty)
{
    (void)selected;
    // Text is centred vertically by the height of "Wg".
    const int textTop = rect.Top + (rect.Height() - canvas->TextHeight("Wg")) / 2;
    // Fixed style with no list fields falls back to delimited text.
    if (FListStyle == TLookupListStyle::lsFixed && !FListFields.empty()) {
        DrawFixedCells(canvas, rect, textTop, isEmpty);
        return;
    }
    canvas->TextRect(rect, rect.Left + 2, textTop, isEmpty ? FDisplayEmpty : DelimitedText());
}

void TUxDBLookupList::Paint()
{
    TCanvas* c = Canvas();
    c->SetFont(Font());
    // The separator colour is chosen to differ from the background.
    const TColor separator = Color() == clBtnFace ? clBtnShadow : clBtnFace;
    const int item = ItemHeight();
    const int e = EmptyRows();
    const TRect rows = RowsRect();
    const bool focusFrame = FFocused || FPopup;
    // Draws a row's picture and text, through a row-sized bitmap when the
    // picture takes a margin.
    auto drawRow = [&](const TRect& r, bool selected, bool isEmpty, TColor back) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(back);
        c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
        c->Pen()->SetColor(separator);
        c->FillRect(r);
        int margin = 0;
        // A positive margin makes room on the left for the picture; otherwise the text is drawn
        // straight onto the control.
        TGraphic* picture = GetPicture(isEmpty, margin);
        if (margin < 1) {
            DrawItemText(c, r, selected, isEmpty);
            return;
        }
        TBitmap row(r.Width(), r.Height());
        TCanvas* rc = row.Canvas();
        rc->SetFont(c->Font());
        rc->Font()->SetColor(c->Font()->Color());
        rc->Pen()->SetColor(separator);
        rc->Brush()->SetColor(back);
        // The scratch bitmap is filled with the row's background before the picture and text go on
        // it.
        rc->FillRect({0, 0, r.Width(), r.Height()});
        if (picture && !picture->Empty()) {
            const int x = (margin - picture->Width()) / 2, y = (r.Height() - picture->Height()) / 2;
            // Bitmaps are drawn with their transparent colour masked out; other graphics are drawn
            // as they are.
            if (auto* bmp = dynamic_cast<TBitmap*>(picture)) DrawMaskedBitmap(rc, x, y, bmp, bmp->TransparentColor());
            else rc->Draw(x, y, picture);
        }
        rc->Brush()->SetColor(back);
        DrawItemText(rc, {margin, 0, r.Width(), r.Height()}, selected, isEmpty);
        c->Draw(r.Left, r.Top, &row);
    };
    // The rows are drawn through the link's active record; a raising
    // picture or text step must not leave the data set showing another
    // record as current.
    auto current = rtl::OnScopeExit([this] {
        if (FListActive) FLookupLink->SetActiveRecord(FRecordIndex);
    });
    // Rows past the records in the buffer, or all rows of an inactive list, are filled with the
    // background.
    for (int i = 0; i < FRowCount; ++i) {
        TRect r{rows.Left, rows.Top + i * item, rows.Right, rows.Top + (i + 1) * item};
        bool isEmpty = e && i == 0;
        bool selected = false;
        if (!isEmpty) {
            int record = i - e;
            if (!FListActive || record >= FLookupLink->RecordCount()) {
                c->Brush()->SetColor(Color());
                c->FillRect(r);
                continue;
            }
            FLookupLink->SetActiveRecord(record);
            // A record row is highlighted when its key equals the current value.
            selected = FKeyField && FKeyField->AsString() == FValue;
            drawRow(r, selected, false, selected ? clHighlight : Color());
        } else {
            // The empty row is highlighted while the value is empty.
            selected = IsEmptyValue();
            drawRow(r, selected, true, selected ? clHighlight : FEmptyItemColor);
        }
        // Without a selected key and without an empty row the first row
        // carries the focus frame.
        const bool framed = selected || (i == 0 && !FKeySelected && !e);
        if (framed && focusFrame) {
            c->Brush()->SetColor(selected ? clHighlight : Color());
            c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
            c->DrawFocusRect(r);
        }
    }
    // The scroll bar and border are drawn last, over the rows.
    PaintScrollBar(c);
    PaintBorder(c);
}

} // namespace dbgrids
