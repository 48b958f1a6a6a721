// Data sets: a cursor over rows of named, typed fields, as the eclipse
// objects, the catalogue dialog and the data-aware controls use them.
//
// TDataSet keeps the cursor (current record, Bof/Eof) and the fields; a
// concrete data set supplies the rows (TCustomMemDataSet keeps them in
// memory; the SQLite data sets of SQLiteDataSet.h fill such a store from
// the database).  Every change of the current row or of the data is
// reported to the data sources attached to the data set (DataEvent), which
// is where data-aware controls hook in: a control owns a TDataLink, joins
// it to a TDataSource and is told through the link's virtual notifications.
//
// A data link sees the records through a window of BufferCount records
// that always holds the current record (a grid sets it to its visible
// rows).  ActiveRecord is the current record's row inside that window;
// setting it makes the fields read another record of the window without
// moving the cursor, which is how a grid paints its rows.  Moving the
// cursor slides the window as little as possible and tells the link how
// far it slid (DataSetScrolled).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/db/IndexDefs.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

namespace db {

// Raised for every misuse of a data set and every database failure; the
// message names the data set, field or file concerned.
class EDatabaseError : public rtl::Exception {
public:
    using Exception::Exception;
};

enum class TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean,
    ftFloat, ftAutoInc, ftLargeint,
    ftMemo,     // text of any length, kept as a string
    ftBlob,     // bytes, kept as a string
    // Days since 1899-12-30 (the fraction is the time of day), kept as a
    // real number: ftDate shows the date, ftTime the time, ftDateTime both.
    ftDate, ftTime, ftDateTime,
    ftWideString,   // UTF-8 text of any script, kept as a string
    ftGraphic,      // picture bytes (BMP, JPEG, PNG, GIF), kept as a string
    // The further types a data-access library may report; kept as a string
    // (bytes and texts), a whole number or a real number by their kind.
    ftBytes, ftVarBytes, ftTypedBinary, ftOraBlob, ftOraClob,   // bytes
    ftFmtMemo, ftWideMemo, ftFixedWideChar,                     // texts
    ftParadoxOle, ftDBaseOle, ftCursor, ftReference, ftDataSet, ftADT,  // bytes
    ftShortint, ftLongWord,                                     // whole numbers
    ftBCD, ftFMTBcd, ftExtended                                 // real numbers
};

// One stored value: null, a whole number, a real number or a text.
using TFieldValue = std::variant<std::monostate, int64_t, long double, std::string>;

// dsEdit: the current record is being changed; dsInsert: a new record
// (already shown at the cursor) is being filled.  Post or Cancel end both.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// A position in a data set that survives a change of order; empty for
// none.  Only the data set that made it can read it, and only while it
// holds the records it was taken from: records read anew (a reopened data
// set, replaced records) are other records, whatever place they take.
using TBookmark = std::vector<uint8_t>;

enum class TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = rtl::Set<TLocateOption>;

// Whether a prefix of text that ends at byte at ends on a whole character:
// at the end, or where the next character neither continues a UTF-8
// sequence nor is a combining mark, variation selector or joiner that
// belongs to the character before it ("e" is no prefix of "e" + U+0301).
bool CharacterEndsAt(const std::string& text, std::size_t at);

// What a data set tells its data sources.
enum class TDataEvent {
    deFieldChange,      // a field's value changed
    deRecordChange,     // the current record's values changed
    deDataSetChange,    // the data changed as a whole (opened, re-queried, sorted)
    deDataSetScroll,    // the cursor moved to another record
    deLayoutChange,     // fields were added or removed
    deUpdateState       // the state changed (opened, closed)
};

class TDataSet;
class TDataSource;
class TDataLink;
class TField;

// Called for the text of a field: displayText is true for the shown text,
// false for the text an editor starts with.
using TFieldGetTextEvent = std::function<void(TField* sender, std::string& text, bool displayText)>;

// A column of a data set, reading the value of the data set's current
// record.  Reading a null value gives 0, 0.0, "" or false.
class TField : public rtl::TPersistent {
public:
    TField(TDataSet* dataSet, std::string fieldName, TFieldType dataType, int size, int index);

    TDataSet* DataSet() const { return FDataSet; }
    const std::string& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    // Declared text length for string fields, 0 otherwise.
    int Size() const { return FSize; }
    // Position among the data set's fields (0-based).  Moving a field
    // changes the order of Fields (and of a grid's default columns), not
    // the data it reads.
    int Index() const { return FIndex; }
    void SetIndex(int value);
    // The field's column in the data (1-based), whatever its Index.
    int FieldNo() const { return FDataIndex + 1; }
    // An object field (ftADT) owns child fields, its own field list, which
    // read their values as the data set's fields do; an object field with
    // children has a null value of its own, cannot be written, and its text
    // lists its children's texts ("(52.5, -13.4)").  A child's full name
    // joins the names from the top with "." ("Place.Lat"), the name
    // FindField takes.
    TField* ParentField() const { return FParentField; }
    int FieldCount() const { return static_cast<int>(FChildFields.size()); }
    // Index errors raise EDatabaseError.
    TField* Fields(int index) const;
    std::string FullName() const;
    // fkData reads the stored value; fkCalculated is set by the data set's
    // OnCalcFields; fkLookup reads LookupResultField of the record of
    // LookupDataSet whose LookupKeyFields equal this data set's KeyFields.
    TFieldKind FieldKind() const { return FFieldKind; }
    bool Lookup() const { return FFieldKind == TFieldKind::fkLookup; }
    const std::string& KeyFields() const { return FKeyFields; }
    TDataSet* LookupDataSet() const { return FLookupDataSet; }
    const std::string& LookupKeyFields() const { return FLookupKeyFields; }
    const std::string& LookupResultField() const { return FLookupResultField; }
    // Memo and blob fields.
    bool IsBlob() const
    {
        switch (FDataType) {
        case TFieldType::ftMemo: case TFieldType::ftBlob: case TFieldType::ftGraphic:
        case TFieldType::ftBytes: case TFieldType::ftVarBytes: case TFieldType::ftTypedBinary:
        case TFieldType::ftOraBlob: case TFieldType::ftOraClob: case TFieldType::ftFmtMemo:
        case TFieldType::ftWideMemo: case TFieldType::ftParadoxOle: case TFieldType::ftDBaseOle:
            return true;
        default:
            return false;
        }
    }
    bool IsDateTime() const
    {
        return FDataType == TFieldType::ftDate || FDataType == TFieldType::ftTime ||
               FDataType == TFieldType::ftDateTime;
    }
    bool IsNumeric() const;

    // --- how controls show the field ------------------------------------
    // The column title: DisplayLabel when set, else the field name.
    std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& value);
    std::string DisplayName() const { return DisplayLabel(); }
    // Width in characters: the text size of string fields, a width by
    // type for the others, unless set.
    int DisplayWidth() const;
    void SetDisplayWidth(int value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Numbers are right-aligned, everything else left-aligned, unless set.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Picture of FormatFloat ("0.000", "#,##0") for numeric fields; empty
    // gives the general text.  Other fields ignore it.
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& value);
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& value) { FEditMask = value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // The shown text: OnGetText when assigned, else the value formatted by
    // DisplayFormat; Boolean fields read "True" / "False"; null gives "".
    std::string DisplayText() const { return GetText(true); }
    // The text an editor starts with (the value without DisplayFormat).
    std::string Text() const { return GetText(false); }

    TFieldGetTextEvent OnGetText;
    // Writes an edited text: OnSetText when assigned, else SetAsString.
    std::function<void(TField* sender, const std::string& text)> OnSetText;
    void SetText(const std::string& text);
    // The value's bytes (a blob's content, else its text) into stream.
    void SaveToStream(rtl::TStream& stream) const;

    bool IsNull() const;
    TFieldValue Value() const;
    // Whole numbers convert exactly, reals are rounded to the nearest
    // integer (ties to even), texts are parsed; an empty text or null
    // gives 0.  A text that is no number raises EConvertError.
    long double AsFloat() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    bool AsBoolean() const;
    // Numbers as their general text ("0.5", "-12"); null gives "".
    std::string AsString() const;

    // --- writing --------------------------------------------------------
    // Data fields are written while the data set edits or inserts (else
    // EDatabaseError "<data set>: Dataset not in edit or insert mode"), a
    // read-only field raises "Field '<name>' cannot be modified".  Values
    // are converted to the field's type: a text for a numeric field is
    // parsed (EConvertError when it is no number), an empty text is null;
    // Boolean fields keep 1 or 0.  Calculated fields are written only
    // inside OnCalcFields.
    void SetValue(const TFieldValue& value);
    void SetAsString(const std::string& value) { SetValue(value); }
    void SetAsInteger(int32_t value) { SetValue(int64_t(value)); }
    void SetAsLargeInt(int64_t value) { SetValue(value); }
    void SetAsFloat(long double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(int64_t(value ? 1 : 0)); }
    void Clear() { SetValue(TFieldValue{}); }
    // Whether the field may be written now (data set editable, field not
    // read-only, data field).
    bool CanModify() const;

    std::string ClassName() const override { return "TField"; }

private:
    friend class TDataSet;
    std::string GetText(bool displayText) const;
    std::string ChildTexts(bool displayText) const;
    void PropertyChanged(bool layoutAffected);

    TDataSet* FDataSet;
    std::string FFieldName;
    TFieldType FDataType;
    int FSize;
    int FIndex;
    int FDataIndex;
    bool FPersistent = false;
    // Slot among the calculated and lookup fields, -1 for data fields.
    int FCalcIndex = -1;
    TFieldKind FFieldKind = TFieldKind::fkData;
    TField* FParentField = nullptr;
    std::vector<std::unique_ptr<TField>> FChildFields;
    std::string FKeyFields, FLookupKeyFields, FLookupResultField;
    TDataSet* FLookupDataSet = nullptr;
    std::string FDisplayLabel;
    int FDisplayWidth = 0;
    bool FVisible = true;
    TAlignment FAlignment;
    std::string FDisplayFormat;
    std::string FEditMask;
    bool FReadOnly = false;
};

// The cursor over a data set's rows.  Rows are numbered 1..RecordCount
// (RecNo); an empty or closed data set has RecNo 0 and Bof = Eof = true.
// Navigation, Locate and field access on a closed data set raise
// EDatabaseError "<name>: Cannot perform this operation on a closed dataset".
class TDataSet : public rtl::TComponent {
public:
    explicit TDataSet(rtl::TComponent* owner = nullptr);
    ~TDataSet() override;

    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool value);
    TDataSetState State() const { return FState; }

    // --- fields ---------------------------------------------------------
    // The top-level fields; the children of object fields are in their
    // parents' field lists.
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField* Fields(int index) const;
    // The field of that name, or the child field of that full name (ASCII
    // case ignored), or nullptr.
    TField* FindField(const std::string& fieldName) const;
    // An object view shows object fields as a tree, their children nested
    // under them (a grid nests their columns under the object field's
    // column); otherwise controls show the children flat, in place of the
    // object field.  Set while closed, else EDatabaseError.
    bool ObjectView() const { return FObjectView; }
    void SetObjectView(bool value);
    // As FindField; a missing field raises EDatabaseError
    // "<name>: Field '<fieldName>' not found".
    TField* FieldByName(const std::string& fieldName) const;
    std::vector<std::string> FieldNames() const;

    // --- navigation -----------------------------------------------------
    virtual void First();
    virtual void Last();
    virtual void Next();
    virtual void Prior();
    // Moves by distance records (negative: backwards), stopping at either
    // end; returns the number of records actually moved (signed).
    virtual int MoveBy(int distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const;
    // Moves to record value (1-based); values outside 1..RecordCount are
    // ignored.
    virtual void SetRecNo(int value);

    // Moves to the first record (in the current order) whose key fields
    // (names separated by ";") equal the key values, one per field.  With
    // loPartialKey a text field matches when its text begins with the key;
    // with loCaseInsensitive texts are compared ignoring case.  A numeric
    // field matches a key of equal numeric value (a key text is parsed).
    // Returns true when found; otherwise the cursor stays where it was.
    virtual bool Locate(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                        TLocateOptions options = {});
    bool Locate(const std::string& keyField, const TFieldValue& keyValue,
                TLocateOptions options = {});

    // The value of a field of the active record (the current one, or the
    // record a data link made active); null for an empty set.
    TFieldValue GetFieldValue(const TField* field) const;

    // --- bookmarks ------------------------------------------------------
    // A bookmark of the active record (the current one, or the record a
    // data link made active; empty when there is none).
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    // Moves to the bookmarked record; an empty or foreign bookmark, or one
    // whose record is gone, raises EDatabaseError "<name>: Record not found".
    void GotoBookmark(const TBookmark& bookmark);
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Order of two bookmarks in the current order of the records (-1, 0,
    // 1); an empty bookmark comes first.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // --- controls -------------------------------------------------------
    // While disabled (counted), the data sources hear nothing; enabling
    // the last time tells them once that the data changed, if anything
    // happened meanwhile.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    // Counts the changes of which records a walk from the first visits and
    // in what order, and of which fields there are: open, close, refresh,
    // insert, append, delete, a filter or an order set, a field shown,
    // hidden or moved, a post that moves its record under the order or the
    // filter.  A walk that sees it unchanged may rely on its fields and on
    // the records it has not reached yet; the values of a record (a post
    // that leaves it where it was), a field's label or format, the state
    // and the cursor are not counted: the walk reads them as it goes.
    uint64_t ShapeStamp() const { return FShapeStamp; }
    // Counts the changes of the shape and of the stored values (a post,
    // also one that leaves its record where it was): a step that judges
    // the records while a handler runs sees by it that they changed under
    // it.
    uint64_t RecordsStamp() const { return FShapeStamp + FValuesStamp; }

    // What controls ask of a data set: whether records may be edited,
    // inserted and deleted (by default not), sequenced (RecNo is the
    // position) and two-way.
    virtual bool CanModify() const { return false; }
    virtual bool IsSequenced() const { return true; }
    virtual bool IsUniDirectional() const { return false; }
    // False once persistent fields exist (CreatePersistentField).
    bool DefaultFields() const { return !FHasPersistentFields; }
    // A persistent field, created while the data set is closed: it stays
    // across Close and Open (so it can be found by name while closed), and
    // once any exists, opening keeps only the persistent fields (plus
    // calculated and lookup ones), each reading the data's column of its
    // name.  Opening raises "<name>: Field 'X' not found" for a column the
    // data lacks and "<name>: Type mismatch for field 'X'" for another type.
    TField* CreatePersistentField(const std::string& name, TFieldType type, int size = 0);
    // With Filtered on, only records that OnFilterRecord accepts are shown
    // (the fields read the record being judged); turning it on or off, or
    // Refilter, applies it to an open data set.  The handler judges: an edit
    // or insert it begins and leaves open is dropped when it returns (nothing
    // of it stored), so that the step that called it never moves the cursor
    // away from an edit; what it posts stands, and the records are judged
    // by their new values.
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value);
    std::function<void(TDataSet* dataSet, bool& accept)> OnFilterRecord;
    void Refilter()
    {
        if (Active()) RunPhase([this] { FilterChanged(); });
    }
    // Ends a pending edit before the cursor moves: an inserted record that
    // nobody changed is dropped, anything else is posted.  Checks that the
    // data set is open.
    void CheckBrowseMode();

    // --- editing --------------------------------------------------------
    // Edit starts changing the current record (an empty data set gets a
    // new record instead); Insert adds a blank record at the cursor and
    // Append one at the end, both made current.  Post stores the changed
    // values (a sorted data set moves the record to its place and keeps the
    // cursor on it); Cancel drops them (and an inserted record).  Delete
    // removes the current record.  A data set that cannot be modified
    // raises EDatabaseError "<name>: Cannot modify a read-only dataset";
    // Edit, Post and Delete with no current record (while Open applies the
    // filter) raise "<name>: No current record".
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Deletes the records of the bookmarks as one change (a bookmark of no
    // present record is passed over, a repeated one counts once): first
    // BeforeDelete is fired for each of them, in the present order with the
    // cursor on that record, and one that raises stops the deletion before
    // any record goes, the cursor back where it was; then all go at once
    // (one pass over the order, however many there are), the sources are
    // told once, and AfterDelete is fired once for each.  A pending edit is
    // ended first, as before a move.  The cursor ends where the first of
    // them stood.  Returns how many were deleted.
    int DeleteRecords(const std::vector<TBookmark>& bookmarks);
    // Group the posts and deletions between them into one write where the
    // storage can (one transaction for a file-backed table); they nest,
    // and a caller pairs them on every path.  Nothing here by default.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
    // Whether a field was written since Edit / Insert.
    bool Modified() const { return FModified; }
    // A control that takes back its own change (Escape in a grid's editor)
    // gives the flag back the value it had before that change; only while
    // editing or inserting.
    void SetModified(bool value)
    {
        if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) FModified = value;
    }
    // Ends a pending edit (as CheckBrowseMode) and reads the records
    // anew, keeping the cursor on its record; the sources are told that
    // the data changed.
    void Refresh();

    // The value of resultField in the first record whose keyFields equal
    // keyValues (exact, case-sensitive), without moving the cursor; null
    // when there is none.
    TFieldValue Lookup(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                       const std::string& resultField) const;

    // --- calculated and lookup fields -----------------------------------
    // Declared while closed; the fields are created at Open after the
    // stored ones.  A lookup field reads resultField of the record of
    // lookupDataSet whose lookupKeyFields equal keyFields (names separated
    // by ";").
    void AddCalcField(const std::string& name, TFieldType type, int size = 0);
    void AddLookupField(const std::string& name, TFieldType type, int size,
                        const std::string& keyFields, TDataSet* lookupDataSet,
                        const std::string& lookupKeyFields, const std::string& lookupResultField);
    // Records are read at once; kept for callers that tell the data set
    // its position may have moved underneath.
    void CursorPosChanged() {}

    // Name used in messages: Name(), else a description of the source.
    virtual std::string DisplayName() const;

    // Events, called before and after the action.  An exception from a
    // Before event stops the action.
    rtl::TNotifyEvent BeforeOpen;
    rtl::TNotifyEvent AfterOpen;
    rtl::TNotifyEvent BeforeClose;
    rtl::TNotifyEvent AfterClose;
    rtl::TNotifyEvent BeforeScroll;
    rtl::TNotifyEvent AfterScroll;
    rtl::TNotifyEvent BeforeEdit, AfterEdit, BeforeInsert, AfterInsert;
    rtl::TNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    rtl::TNotifyEvent BeforeDelete, AfterDelete;
    // Fills a new record (after Insert / Append) with its first values.
    rtl::TNotifyEvent OnNewRecord;
    // Sets the calculated fields of the record being read; only they may
    // be written here.
    rtl::TNotifyEvent OnCalcFields;

    std::string ClassName() const override { return "TDataSet"; }

protected:
    // --- what a concrete data set provides ------------------------------
    // Loads the rows and declares the fields (AddField); raises on failure.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int InternalRecordCount() const = 0;
    // The value of field fieldIndex in record recordIndex (0-based each).
    virtual TFieldValue InternalGetValue(int recordIndex, int fieldIndex) const = 0;
    // A key of the record at recordIndex that survives a change of order,
    // and back (-1 when no record has the key).  By default the position.
    virtual int64_t InternalBookmarkKey(int recordIndex) const { return recordIndex; }
    virtual int InternalBookmarkIndex(int64_t key) const;
    // Editing, for data sets that CanModify: add a blank record at
    // position index (0-based) and return where it is; remove the record
    // at index; store values (one per data field) in the record at index
    // and return its position afterwards.  The defaults raise.
    virtual int InternalInsert(int index);
    virtual void InternalDelete(int index);
    virtual int InternalPost(int index, const std::vector<TFieldValue>& values);
    // Removes the records at the positions given (ascending, each once).
    // By default one InternalDelete each, from the last; the memory data
    // sets remove them in one pass over their order, and a file-backed one
    // removes all or, when the file refuses one, none.
    virtual void InternalDeleteRecords(const std::vector<int>& indexes);

    TField* AddField(const std::string& name, TFieldType type, int size = 0);
    // A child field at the end of an object field's list.  Every field
    // reads the data's next column, children included, in the order made.
    TField* AddChildField(TField* parent, const std::string& name, TFieldType type, int size = 0);
    void ClearFields();
    // The current record (0-based), -1 when there is none.
    int CurrentIndex() const { return FCurrent; }
    // Puts the cursor on record index (0-based, clamped) without events.
    void SetCurrentIndex(int index);
    // Re-reads the rows after a change of the data or of their order,
    // keeping the cursor on record index (clamped), and tells the sources.
    void DataChanged(int newCurrentIndex);
    void CheckActive() const;
    // Whether the record at recordIndex passes the filter (true without one).
    bool RecordAccepted(int recordIndex);
    // Ends an edit or insert without storing it and without events of its
    // own (the store behind refused the changes, or a handler refused the
    // action it began the edit in): the data set browses again.
    void AbandonEdit();
    // The same, the fields reading the stored values even of the record
    // being edited: while records are reordered the positions move under
    // the edited one, and the stored values are those that count.
    bool StoredRecordAccepted(int recordIndex);
    // The filter changed on an open data set; the memory data sets re-read
    // their order.
    virtual void FilterChanged() {}
    // Right after opening, with the data set active: applies the filter
    // (the memory data sets re-read their order).
    virtual void ApplyOpenFilter() {}
    // Tells every attached data source.
    void DataEvent(TDataEvent event, TField* field = nullptr);
    // The records were read anew or replaced: every bookmark taken before
    // names none of them (record keys start again from the beginning).
    void RecordsReplaced();
    // The records a walk visits, their order or the fields changed.
    void Reshaped() { ++FShapeStamp; }
    // The stored values of a record changed.
    void ValuesChanged() { ++FValuesStamp; }
    // The position the fields read while the filter judges a record that is
    // not in the order yet (the memory data sets read it by its stored place).
    static constexpr int kJudgedRecord = INT_MAX;
    // Turns the filter off without re-reading the order: a step whose filter
    // left no whole order shows every record instead.
    void DropFilter() { FFiltered = false; }
    // Runs step; when it raises, undo puts back what it changed before the
    // raise goes on (not when a handler freed the data set: nothing of it is
    // touched then).
    template <class Step, class Undo>
    void UndoOnRaise(Step&& step, Undo&& undo);

    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    friend class TDataSource;
    friend class TDataLink;
    friend class TField;
    void AttachSource(TDataSource* source);
    void DetachSource(TDataSource* source);
    void MoveField(TField* field, int newIndex);
    // Fields at every level, children included.
    int AllFieldCount() const;
    void DoBeforeScroll();
    void KeepEditOnItsRecord(int64_t edited);
    void Scrolled(int oldIndex);

protected:
    // A handler may free the data set (it closes the form that owns it).
    // The actions that fire handlers (editing, inserting, posting,
    // cancelling, deleting, moving, opening and closing) run as phases: each
    // handler is called through Fire or CallOut, which look after the call
    // at the flag the destructor clears, and a freed data set stops the
    // action with TFreedStop, which only the outermost phase catches.
    // Nothing of the data set is touched on the way out: a catch block that
    // would lets TFreedStop pass first, and the handler flags are put back
    // only while the data set lives.  (A data set whose owner is being
    // destroyed still lives: an action on it finishes.)
    struct TFreedStop {};
    class TPhase {
    public:
        explicit TPhase(TDataSet& dataSet) : FLive(dataSet.FLive), FDataSet(dataSet), FOuter(dataSet.FAlive)
        {
            dataSet.FAlive = FLive.get();
        }
        TPhase(const TPhase&) = delete;
        TPhase& operator=(const TPhase&) = delete;
        ~TPhase()
        {
            if (*FLive) FDataSet.FAlive = FOuter;
        }
        bool Outermost() const { return !FOuter; }

    private:
        std::shared_ptr<const bool> FLive;  // kept: the flag outlives the data set
        TDataSet& FDataSet;
        const bool* FOuter;
    };
    // Runs an action's steps as a phase; false when a handler freed the
    // data set (the caller touches nothing of it then).
    template <class F>
    bool RunPhase(F&& steps)
    {
        TPhase phase(*this);
        try {
            steps();
        } catch (const TFreedStop&) {
            if (!phase.Outermost()) throw;
            return false;
        }
        return true;
    }

private:
    // Runs a call that may reach a caller's handler; a data set freed by it
    // stops the phase (also when the handler raised after freeing it).
    template <class F>
    void CallOut(F&& call)
    {
        const bool* alive = FAlive;  // read now: the call may free the data set
        try {
            call();
        } catch (const TFreedStop&) {
            throw;
        } catch (...) {
            if (alive && !*alive) throw TFreedStop();
            throw;
        }
        if (alive && !*alive) throw TFreedStop();
    }
    // Fires an event (a copy of it: the handler may free the data set and
    // the event with it).
    void Fire(const rtl::TNotifyEvent& event)
    {
        if (!event) return;
        const rtl::TNotifyEvent handler = event;
        CallOut([&] { handler(this); });
    }
    // Sets a handler flag while the handler runs; put back unless the
    // handler freed the data set.
    class TFlagWhile {
    public:
        TFlagWhile(bool& flag, const bool* alive) : FFlag(flag), FSaved(flag), FAlive(alive) { flag = true; }
        TFlagWhile(const TFlagWhile&) = delete;
        TFlagWhile& operator=(const TFlagWhile&) = delete;
        ~TFlagWhile()
        {
            if (!FAlive || *FAlive) FFlag = FSaved;
        }

    private:
        bool& FFlag;
        bool FSaved;
        const bool* FAlive;
    };
    // True until the destruction runs; the outermost phase's copy of it
    // while a phase runs.
    std::shared_ptr<bool> FLive = std::make_shared<bool>(true);
    const bool* FAlive = nullptr;
    // The actions' steps, run as phases.
    void OpenSteps();
    void CloseSteps();
    int MoveBySteps(int distance);
    // Where the last posted record stood when the filter then hid it: the
    // record after it took that place, and a move by a distance counts from
    // the place (Next reaches the record now there), as long as the cursor
    // and the records stay as that post left them.
    struct TLeftPlace {
        int Index = -1;
        int Cursor = -1;
        uint64_t Stamp = 0;
    };
    TLeftPlace FLeftPlace;
    void NoteLeftPlace(int index, int64_t postedKey);
    // The place a hidden posted record or a new record dropped by a move
    // left, or -1 where the records or the cursor changed since; taken once.
    int TakeLeftPlace();
    // A move from a new record nobody changed is under way: the record's
    // drop notes the place it left.
    bool FMoveDropsNew = false;
    // Drops the new record being cancelled.
    void DropNewRecord();
    bool LocateSteps(const std::string& keyFields, const std::vector<TFieldValue>& keyValues, TLocateOptions options);
    // The index of the first record whose key fields match, or -1.
    int FirstMatch(const std::vector<TField*>& fields, const std::vector<TFieldValue>& keyValues,
                   TLocateOptions options) const;
    void EditSteps();
    void PostSteps();
    void CancelSteps();
    void DeleteSteps();
    // deleted: how many records went (counted before AfterDelete fires).
    void DeleteRecordsSteps(const std::vector<TBookmark>& bookmarks, int& deleted);
    // The present positions of the bookmarks' records, ascending, each
    // once; bookmarks of no present record are left out.
    std::vector<int> PositionsOf(const std::vector<TBookmark>& bookmarks) const;
    // Drops the edit of the current record without storing it (the record
    // is about to go).
    void DropEdit();
    // BeforeEdit for the record at the cursor; false when the handler
    // began that edit itself.  See Edit.
    bool AskBeforeEditing();
    // Raises when the records were read anew (a handler closed and opened
    // the data set) since generation: the bookmarks asked about are gone.
    void CheckSameRecords(uint64_t generation) const;
    // A bookmark of the record at index (not of a data link's active row).
    TBookmark RecordBookmark(int index) const;
    // Set while the Before... handler of that name runs: an action the
    // handler causes itself does not ask it again (no recursion), and a move
    // inside BeforeCancel drops the edit instead of storing it.
    bool FInBeforePost = false;
    bool FInBeforeCancel = false;
    bool FInBeforeScroll = false;
    bool FInBeforeInsert = false;
    bool FInBeforeEdit = false;
    // After a BeforeDelete handler: an edit or insert it left open is ended
    // as a move ends it (posted; an untouched insert cancelled), before the
    // cursor moves on.  An edit of the record going stays, to be dropped
    // with it.
    void EndHandlerEdit(const TBookmark& going);
    // A BeforeDelete refused: the handler's edit is ended as by a move and
    // the cursor goes back to the record start names (it stays where the
    // handler left it when that record is gone or the edit cannot end).
    void ReturnAfterRefusal(const TBookmark& start);
    // The present position of a bookmark's record, -1 for none.
    int PositionOf(const TBookmark& bookmark) const;
    // The bookmarks of present records in their shown order, each once.
    std::vector<TBookmark> InShownOrder(const std::vector<TBookmark>& bookmarks) const;
    // Fires BeforeDelete with the cursor on each record of marks, found
    // again by its bookmark before each call (a handler may delete, post
    // under a sort or append); one a handler deleted is not asked about.
    // An edit or insert a handler leaves open is posted (an untouched
    // insert cancelled) before the next record.  One that raises puts the
    // cursor back on the record it stood on and passes on.
    void AskBeforeDeleting(const std::vector<TBookmark>& marks);
    // The first record whose fields equal keys as Lookup compares them, -1
    // for none; found through an index of the records by those fields'
    // values, built at the first lookup after the data changed (a lookup
    // field read once per record of a large set stays linear).
    int IndexedLookup(const std::string& keyFields, const std::vector<TField*>& fields,
                      const std::vector<TFieldValue>& keys) const;
    mutable std::unordered_map<std::string, int> FLookupIndex;
    mutable std::string FLookupIndexFields;
    mutable uint64_t FLookupIndexStamp = ~uint64_t(0);
    // Counts the changes told to the sources (every change of the data or
    // of the cursor comes with one), so that the index knows it is stale.
    uint64_t FDataStamp = 0;
    uint64_t FShapeStamp = 0;
    uint64_t FValuesStamp = 0;
    // Counts the edits and inserts begun: one a filter handler began and
    // left open is told from the edit it was called in.
    uint64_t FEditsBegun = 0;
    // A filter handler judges: an edit or insert it began and left open is
    // dropped when it returns (nothing of it stored), before the step that
    // called it moves the cursor.  One it posted stands.
    void DropEditLeftByFilter(uint64_t editsBegun);
    // Raises "<name>: No current record" unless the cursor is on a record
    // (while Open applies the filter it is on none yet).
    void CheckCurrentRecord() const;
    // The value of field in record recordIndex: the edit buffer for the
    // record being edited, the calculation for calculated and lookup fields.
    TFieldValue ValueOf(int recordIndex, const TField* field) const;
    TFieldValue CalcValue(int recordIndex, const TField* field) const;
    void SetFieldValue(TField* field, const TFieldValue& value);
    void CheckCanModify() const;
    void StartInsert(bool atEnd);
    void AddExtraFields();
    // Opening: binds the persistent fields (moved out of the field list
    // meanwhile) to the default fields InternalOpen made, which they replace.
    void BindPersistentFields(std::vector<std::unique_ptr<TField>>& persistent);
    bool FHasPersistentFields = false;
    // Columns of the data as InternalOpen found them (the edit buffer's size).
    int FDataColumnCount = 0;
    bool RecordMatches(int recordIndex, const std::vector<TField*>& fields,
                       const std::vector<TFieldValue>& keys, TLocateOptions options) const;

    TDataSetState FState = TDataSetState::dsInactive;
    // Which records the bookmarks name: drawn from a counter of the whole
    // program, so that no two sets of records (also of data sets made
    // where a freed one was) share one.
    uint64_t FGeneration;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TDataSource*> FDataSources;
    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;
    // Record the fields read instead of the current one (a data link's
    // ActiveRecord), -1 for none.
    int FActiveOverride = -1;
    int FDisableCount = 0;
    TDataSetState FDisableState = TDataSetState::dsInactive;
    bool FEventsMissed = false;
    bool FLayoutMissed = false;
    bool FFiltered = false;
    bool FObjectView = false;

    struct TExtraFieldDef {
        std::string Name;
        TFieldType DataType;
        int Size;
        TFieldKind Kind;
        std::string KeyFields;
        TDataSet* LookupDataSet;
        std::string LookupKeyFields, LookupResultField;
    };
    std::vector<TExtraFieldDef> FExtraDefs;
    // Values of the data fields of the record being edited or inserted.
    std::vector<TFieldValue> FEditBuffer;
    bool FModified = false;
    // Set while the filter judges stored records: no record reads the edit
    // buffer.
    bool FReadingStored = false;
    // While OnCalcFields runs: the record calculated and its values.
    mutable bool FCalculating = false;
    mutable int FCalcRecord = -1;
    mutable std::vector<TFieldValue> FCalcBuffer;
};

template <class Step, class Undo>
void TDataSet::UndoOnRaise(Step&& step, Undo&& undo)
{
    try {
        step();
    } catch (const TFreedStop&) {
        throw;
    } catch (...) {
        undo();
        throw;
    }
}

// Rows kept in memory: field definitions and records added by the owner of
// the data set, with an optional client sort.  TMemDataSet exposes this for
// tests and small tables; the SQLite data sets fill it from a query.
class TCustomMemDataSet : public TDataSet {
    RTL_CLASS(TCustomMemDataSet, TDataSet)
public:
    explicit TCustomMemDataSet(rtl::TComponent* owner = nullptr);

    // Published as "IndexFieldNames": the sort under the name the sorting
    // grids look for.
    const std::string& IndexFieldNames() const { return FSort; }
    void SetIndexFieldNames(const std::string& value) { SetSort(value); }
    // Published as "IndexDefs" and "IndexName": choosing a definition by
    // name orders the data set by its fields (setting Sort clears the
    // name); an unknown name raises EDatabaseError "<name>: Index '<x>'
    // not found" (on a closed data set: when it opens); "" returns to
    // stored order.
    TIndexDefs* IndexDefs() const { return FIndexDefs.get(); }
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& value);

    // One key of a sort text: the field name as written and the direction.
    struct TSortKey {
        std::string Name;
        bool Descending;
    };
    // The keys of a sort text (see Sort); no check against the fields.
    static std::vector<TSortKey> ParseSort(const std::string& sort);

    // Client sort: field names separated by "," or ";", each optionally
    // in brackets and followed by "ASC" or "DESC" ("CatNo", "Type,CatNo
    // DESC", "[CatNo] ASC,[Saros] DESC").  Nulls
    // come first; equal keys keep their stored order.  Setting it on an
    // open data set re-sorts and keeps the cursor on the same record.  An
    // unknown field raises EDatabaseError naming it.  "" gives stored order.
    const std::string& Sort() const { return FSort; }
    void SetSort(const std::string& sort);

    std::string ClassName() const override { return "TCustomMemDataSet"; }

protected:
    friend class TIndexDefs;
    // Reads the index definitions again where they come from (IndexDefs
    // Update); definitions added by the owner stay as they are.
    virtual void UpdateIndexDefs() {}

    // Definitions in the order made, one value column each (that of an
    // object field with children stays null); a child names its parent's
    // definition.
    struct TFieldDef {
        std::string Name;   // full name: "Place.Lat" for a child
        TFieldType DataType;
        int Size;
        int Parent = -1;
        std::string OwnName;
    };

    void DefineField(const std::string& name, TFieldType type, int size = 0);
    // A child of the object field (ftADT) of that full name, else
    // EDatabaseError.
    void DefineChildField(const std::string& parentName, const std::string& name, TFieldType type,
                          int size = 0);
    // Records are given one value per definition that holds values (all
    // but object fields with children), in the order of the definitions.
    int ValueFieldCount() const;
    std::vector<bool> ValueHolders() const;
    void AppendFieldDef(const TFieldDef& def);
    void ClearFieldDefs();
    void AddRecord(std::vector<TFieldValue> values);
    // AddRecord on an open data set, the record shown under the sort and the
    // filter.  A raise there (a filter handler's) stores nothing, unless a
    // handler changed the records first: its change stands, with the record.
    void AddRecordShown(std::vector<TFieldValue> values);
    void ClearRecords();
    const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }

    // A data set that orders its rows itself (a query re-run with an
    // ORDER BY) returns true: the client keeps the order it is given.
    virtual bool SortsOnServer() const { return false; }
    // Brings the rows into the order of Sort() on an open data set; by
    // default the client sort.
    virtual void Reorder();
    // Re-applies the current order after records were added.
    void Resort();
    // Shows the stored records in the order of rows, the same records read
    // anew in another order: each row is matched to a stored record of equal
    // values, so that bookmarks stay valid.  False (nothing changed) when
    // the rows are not exactly the stored records.
    bool OrderFromRows(const std::vector<std::vector<TFieldValue>>& rows);
    // At open: a chosen IndexName becomes the sort (its definition must
    // exist by then).
    void ResolveIndexName();

    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    TFieldValue InternalGetValue(int recordIndex, int fieldIndex) const override;
    // The stored record: its place survives a new sort.
    int64_t InternalBookmarkKey(int recordIndex) const override;
    int InternalBookmarkIndex(int64_t key) const override;
    int InternalInsert(int index) override;
    void InternalDelete(int index) override;
    void InternalDeleteRecords(const std::vector<int>& indexes) override;
    int InternalPost(int index, const std::vector<TFieldValue>& values) override;

    void ApplySort();
    // The values of a stored record (empty once it is deleted).
    const std::vector<TFieldValue>& StoredValues(int64_t key) const { return FRecords[static_cast<std::size_t>(key)]; }
    // Brings stored records back to the values given (deleted ones too, each
    // in its old place of the order; their bookmarks hold again) and removes
    // the dropped ones.
    void InternalRestoreRecords(const std::vector<std::pair<int64_t, std::vector<TFieldValue>>>& records,
                                const std::vector<int64_t>& dropped = {});
    void FilterChanged() override { Resort(); }
    void ApplyOpenFilter() override
    {
        if (!(Filtered() && OnFilterRecord)) return;
        // Sorted while closed, the records are not judged yet: a handler's
        // reshape meanwhile leaves no order that stands.
        FOrderMatches = false;
        ApplySort();
    }

private:
    void ChangeOrder(const std::string& sort);
    void KeepOrderOnRaise(std::vector<int> previous, bool matched, uint64_t stamp);
    // Takes back the record AddRecord stored last (nothing changed since).
    void DropAddedRecord(bool matched);
    // The stored records present, in the order of Sort() (checked first: a
    // faulty sort raises before anything changes).
    std::vector<int> SortedRecords() const;
    // Shows the candidates the filter accepts; false when a handler changed
    // the records and left an order that does not match (they are judged
    // again).
    bool JudgeInOrder(const std::vector<int>& candidates, int pass, uint64_t entryStamp);
    // Whether the filter accepts the stored record.
    bool Judged(int stored);
    // Every record in the sort order, the filter off: the whole state left
    // when a filter raised after a handler left an order that does not match.
    void ShowEveryRecord();
    // A filter handler that reshapes the data set on every pass stops the step.
    static constexpr int kMaxJudgingPasses = 16;

    std::vector<TFieldDef> FFieldDefs;
    std::vector<std::vector<TFieldValue>> FRecords;
    // Deleted records stay stored (so that bookmarks keep their meaning)
    // but leave the order.
    std::vector<bool> FDeleted;
    // Stored records in their unsorted order (where they were inserted).
    std::vector<int> FNatural;
    std::vector<int> FOrder;      // display position -> stored record
    // stored record -> display position (-1: not shown), built on demand
    // so that finding a bookmark's record does not walk the order; set
    // stale wherever the order is rebuilt.
    mutable std::vector<int> FPositions;
    mutable bool FPositionsStale = true;
    // Whether the order is the one the sort and the filter make: false from
    // a change of either (or of the records) until the order is applied.
    bool FOrderMatches = true;
    // The stored record the fields read at kJudgedRecord.
    int FJudgedStored = -1;
    std::string FSort;
    std::string FIndexName;
    std::unique_ptr<TIndexDefs> FIndexDefs;
};

// An in-memory data set for tests and small tables.  Field definitions are
// made while closed; records may be appended at any time (an open data set
// tells its sources).  A record with the wrong number of values raises
// EDatabaseError.  It can be edited unless ReadOnly.  An object field
// (ftADT) gets its children by AddChildFieldDef; a record then holds the
// children's values in place of the object field's (one without children
// holds its bytes):
//     ds.AddFieldDef("Name", ftString, 20);
//     ds.AddFieldDef("Place", ftADT);
//     ds.AddChildFieldDef("Place", "Lat", ftFloat);
//     ds.AddChildFieldDef("Place", "Lon", ftFloat);
//     ds.AppendRecord({"Berlin", 52.5L, -13.4L});
class TMemDataSet : public TCustomMemDataSet {
public:
    explicit TMemDataSet(rtl::TComponent* owner = nullptr) : TCustomMemDataSet(owner) {}

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool CanModify() const override { return Active() && !FReadOnly; }
    // Off: the data set stands for one without record numbers (RecNo -1),
    // as some server cursors are; controls must walk it.
    bool IsSequenced() const override { return FSequenced; }
    void SetSequenced(bool value) { FSequenced = value; }

    void AddFieldDef(const std::string& name, TFieldType type, int size = 0);
    void AddChildFieldDef(const std::string& parentName, const std::string& name, TFieldType type,
                          int size = 0);
    void AppendRecord(std::vector<TFieldValue> values);
    void ClearRecords();

    std::string ClassName() const override { return "TMemDataSet"; }

private:
    bool FReadOnly = false;
    bool FSequenced = true;
};

// Connects a data set to the controls that show it and reports changes of
// the current row and of the data (OnDataChange, with the field concerned
// or nullptr for the whole row) and of the state (OnStateChange).  A
// disabled source reports nothing.
class TDataSource : public rtl::TComponent {
public:
    explicit TDataSource(rtl::TComponent* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    TDataSetState State() const;

    std::function<void(rtl::TObject* sender, TField* field)> OnDataChange;
    rtl::TNotifyEvent OnStateChange;

    std::string ClassName() const override { return "TDataSource"; }

protected:
    // Called by the data set for every event; the base tells the data
    // links, then turns the event into OnDataChange / OnStateChange.
    virtual void DataEvent(TDataEvent event, TField* field);
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    // Tells every link that the data set, its state or Enabled changed.
    void UpdateLinkStates();

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink*> FDataLinks;
};

// The tie of one data-aware control to a data source.  The control
// derives its link from this class and overrides the notifications.  A
// link is active while its source is enabled and has an open data set.
class TDataLink : public rtl::TPersistent {
public:
    TDataLink();
    ~TDataLink() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return FActive; }
    // Whether the data set is being edited or a record inserted.
    bool Editing() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // Marks the link of a control on screen (a grid or an edit).  Nothing
    // here reads it: this data set tells every link alike.
    bool VisualControl() const { return FVisualControl; }
    void SetVisualControl(bool value) { FVisualControl = value; }

    // The window of records (see the top of this file).
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int value);
    int ActiveRecord() const;
    void SetActiveRecord(int value);
    // Records in the window (fewer than BufferCount near the end).
    int RecordCount() const;
    // Absolute position (0-based) of the window's first record.
    int FirstRecord() const { return FFirstRecord; }
    bool Eof() const;
    bool Bof() const;
    // Moves the data set's cursor; returns the distance moved.
    int MoveBy(int distance);
    // Puts the data set into editing (unless it already is); false when
    // the link or the data cannot be modified.
    bool Edit();
    // Asks the control to write its pending value (UpdateData).
    void UpdateRecord();

    std::string ClassName() const override { return "TDataLink"; }

protected:
    // --- notifications, for the control to override --------------------
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    // By default: RecordChanged(nullptr).
    virtual void DataSetChanged();
    // distance: how many records the window slid (positive: forward).
    // By default: DataSetChanged.
    virtual void DataSetScrolled(int distance);
    virtual void EditingChanged() {}
    virtual void FocusControl(TField** field) { (void)field; }
    // By default: DataSetChanged.
    virtual void LayoutChanged();
    virtual void RecordChanged(TField* field) { (void)field; }
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    friend class TDataSet;
    void DataEvent(TDataEvent event, TField* field);
    void UpdateState();
    void SlideWindow();

    TDataSource* FDataSource = nullptr;
    int FBufferCount = 1;
    int FFirstRecord = 0;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FVisualControl = false;
    bool FUpdating = false;
};

} // namespace db
