// TDBExGrid: editing and posting, check boxes, lookup lists, pictures from
// blob fields, sorting a query by its ORDER BY clause, column management
// and the column positions kept in an ini file.
#include <algorithm>
#include <cctype>

#include "gridio/DBExGrid.h"
#include "gridio/DBExGridShared.h"
#include "gridbase/ExUtil.h"
#include "grid/ExGridEditors.h"
#include "platform/db/DataSetScopes.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/JpegImage.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Destruction.h"

namespace gridio {

using db::TDataSetState;
using db::TFieldType;

namespace {

using dbexgrid::Upper;

bool IsEditing(const db::TDataSet* ds)
{
    return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

} // namespace

// ------------------------------------------------------------ blob sniffing

TBlobSniff SniffBlobPicture(const std::string& data)
{
    TBlobSniff r;
    if (data.size() <= 2) return r;
    const auto at = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    if (at(0) == 0x15 && at(1) == 0x1C) {
        // An embedded-object header: the picture follows somewhere within
        // the next 512 bytes, never past the end of the data.
        const size_t end = std::min(data.size(), size_t(2) + 512);
        for (size_t i = 2; i + 1 < end + 1 && i + 1 < data.size(); ++i) {
            const unsigned char a = at(i), b = at(i + 1);
            if (a == 0xFF && b == 0xD8) return {TBlobPictureKind::bpJPEG, i};
            if (a == 'G' && b == 'I') return {TBlobPictureKind::bpGIF, i};
            if (a == 'B' && b == 'M') return {TBlobPictureKind::bpBitmap, i};
        }
        return r;
    }
    if (at(0) == 'G' && at(1) == 'I') return {TBlobPictureKind::bpGIF, 0};
    if (at(0) == 0xFF && at(1) == 0xD8) return {TBlobPictureKind::bpJPEG, 0};
    if (at(0) == 'B' && at(1) == 'M') return {TBlobPictureKind::bpBitmap, 0};
    return {TBlobPictureKind::bpOther, 0};
}

void TDBExGrid::InvalidPictureFound(int aCol, int aRow)
{
    FPicture->Assign(FInvalidPicture.get());
    if (!OnInvalidPicture) return;
    if (!FHeldRaise) {
        if (const auto handler = OnInvalidPicture) handler(this, aCol, aRow);
        return;
    }
    try {
        if (const auto handler = OnInvalidPicture) handler(this, aCol, aRow);
    } catch (...) {
        if (!*FHeldRaise) *FHeldRaise = std::current_exception();
    }
}

bool TDBExGrid::LoadBlobPicture(db::TField* field, gui::TPoint& size, int aRow, int aCol)
{
    size = {0, 0};
    rtl::TMemoryStream ms;
    std::string data;
    // OnFieldToStream or a field's OnGetText may free the grid: no picture then.
    const rtl::TFreeWatch alive(this);
    try {
        if (const auto handler = OnFieldToStream) {
            handler(this, aCol, aRow, field, ms);
            data.assign(ms.View());
        } else {
            data = field->AsString();
        }
    } catch (const std::exception&) {
        if (!alive.Gone()) InvalidPictureFound(aCol, aRow);
        return false;
    }
    if (alive.Gone()) return false;
    if (data.empty()) return false;
    const TBlobSniff sniff = SniffBlobPicture(data);
    if (sniff.Kind == TBlobPictureKind::bpNone) {
        if (data.size() > 2) return false;  // a header without a picture
        InvalidPictureFound(aCol, aRow);
        return false;
    }
    try {
        rtl::TMemoryStream pic;
        pic.Write(data.data() + sniff.Offset, static_cast<int64_t>(data.size() - sniff.Offset));
        pic.SetPosition(0);
        gui::TPicture loaded;
        loaded.LoadFromStream(pic);
        if (loaded.Width() <= 0) throw std::runtime_error("empty picture");
        FPicture->Assign(&loaded);
        size = {loaded.Width(), loaded.Height()};
        return true;
    } catch (const std::exception&) {
        InvalidPictureFound(aCol, aRow);
        return false;
    }
}

// ------------------------------------------------------------- ORDER BY

std::string RewriteOrderBy(const std::string& sql, const std::string& fieldName, bool descending)
{
    std::string base = sql;
    const size_t pos = Upper(sql).find("ORDER BY");
    if (pos != std::string::npos) base = sql.substr(0, pos);
    while (!base.empty() && std::isspace(static_cast<unsigned char>(base.back()))) base.pop_back();
    std::string out = base + " ORDER BY " + fieldName;
    if (descending) out += " DESC";
    return out;
}

bool TDBExGrid::SortByQueryOrder(int aCol)
{
    if (!FPageMode || !IsDataSetActive() || !ItemAt(aCol)) return true;
    // Every handler here (the sort's, the query's events) may free the
    // grid and its sort settings: the sort stops there, the query open.
    const rtl::TFreeWatch alive(this);
    bool doSort = true;
    if (const auto handler = OnCanSortDB) handler(this, aCol, doSort);
    if (alive.Gone()) return false;
    auto* query = dynamic_cast<db::TSQLiteQuery*>(LinkedDataSet());
    if (!doSort || !query) return doSort;
    doSort = false;
    grid::TSortSettings* ss = SortSettings();
    // The direction the click asks for is the settings' while the order is
    // made (a handler reads it there); it stays only once the query runs
    // in it, so a refused or raising sort leaves the arrow as it was.
    const grid::TSortDirection oldDirection = ss->Direction();
    const auto giveDirectionBack = [&alive, ss, oldDirection] {
        if (!alive.Gone()) ss->SetDirection(oldDirection);
    };
    auto directionBack = rtl::OnScopeExit(giveDirectionBack);
    ss->SetDirection(oldDirection == grid::TSortDirection::sdAscending ? grid::TSortDirection::sdDescending
                                                                        : grid::TSortDirection::sdAscending);
    std::string field = ItemAt(aCol)->FieldName();
    if (field.empty() && aCol - 1 >= 0 && aCol - 1 < query->FieldCount()) field = query->Fields(aCol - 1)->FieldName();
    if (field.empty()) return false;
    if (field.find(' ') != std::string::npos && !OnSetQueryOrder) return false;
    std::string sql = RewriteOrderBy(query->SQL().Text(), field,
                                     ss->Direction() == grid::TSortDirection::sdDescending);
    // The handler, the close's and the open's handlers may free the query:
    // the sort stops there.
    const db::TDataSetWatch queryAlive(query);
    if (OnSetQueryOrder) {
        // A raising handler leaves the query and its sort mark as they were.
        auto keepDirection = rtl::OnScopeExit(giveDirectionBack);
        if (const auto handler = OnSetQueryOrder) handler(this, sql);
        keepDirection.Dismiss();
        if (alive.Gone() || queryAlive.Gone()) return false;
    }
    const std::string oldSql = query->SQL().Text();
    query->Close();
    if (queryAlive.Gone()) return false;
    // A grid freed by the close's handlers asked for no new order.
    query->SQL().SetText(alive.Gone() ? oldSql : sql);
    try {
        query->Open();
    } catch (const std::exception&) {
        // A statement the database refuses (a field it lacks): the query
        // runs as before and the caller learns why.
        if (queryAlive.Gone()) throw;
        query->SQL().SetText(oldSql);
        query->Open();
        throw;
    }
    if (alive.Gone()) return false;
    directionBack.Dismiss();
    ss->SetColumn(aCol);
    return false;
}

// --------------------------------------------------------------- editing

bool TDBExGrid::EditCurrentRecord()
{
    if (!FPageMode || !IsDataSetActive()) return false;
    const rtl::TFreeWatch alive(this);
    if (!EditThroughLink(alive)) return false;
    return IsEditing(LinkedDataSet());
}

// The link's edit, its checks included, without the link's own look at the
// state afterwards: the edit's handlers may free the grid and the link with
// it (false then).
bool TDBExGrid::EditThroughLink(const rtl::TFreeWatch& alive)
{
    db::TDataSet* ds = LinkedDataSet();
    if (FDataLink->ReadOnly() || !FDataLink->Active() || !ds || !ds->CanModify()) return false;
    if (!FDataLink->Editing()) ds->Edit();
    return !alive.Gone() && FDataLink->Editing();
}

bool TDBExGrid::CanShowInplaceEditor()
{
    db::TDataSet* ds = LinkedDataSet();
    if (ds && ds->Active() && !ds->CanModify()) return false;
    return TExStringGrid::CanShowInplaceEditor();
}

// Esc in the editor: the editor goes back to the cell's text and nothing
// typed is pending any more (the link no longer holds a value to write).
// In epCell mode the record the editor put into edit state leaves it; an
// appended record stays until its row is left (which drops it when nothing
// else changed it), and an empty value no longer posts it.  In epRow mode
// the row's edit stays.
void TDBExGrid::EditorKeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid::EditorKeyDown(key, shift);
    if (key != gui::VK_ESCAPE || !FPageMode || !IsDataSetActive()) return;
    FEditText.clear();
    FDataLink->ClearModified();
    if (FEditPostMode != TEditPostMode::epCell) return;
    db::TDataSet* ds = LinkedDataSet();
    if (ds->State() == TDataSetState::dsInsert) FShouldNotPostChanges = true;
    else if (ds->State() == TDataSetState::dsEdit) ds->Cancel();
}

bool TDBExGrid::CanEditModify()
{
    TDBGridColumnItem* item = ItemAt(RealColIndex(Col()));
    if (!FPageMode || !item || item->FieldName().empty()) return TExStringGrid::CanEditModify();
    bool can;
    if (FEditPostMode == TEditPostMode::epRow) {
        const rtl::TFreeWatch alive(this);
        if (IsDataSetActive()) EditThroughLink(alive);
        if (alive.Gone()) return false;
        can = FDataLink->Editing();
    } else {
        can = TExStringGrid::CanEditModify() && FDataLink->Editing();
    }
    if (can) FDataLink->Modified();
    return can;
}

void TDBExGrid::SetEditText(int aCol, int aRow, const std::string& value)
{
    const rtl::TFreeWatch alive(this);  // OnSetEditText may free the grid
    TExStringGrid::SetEditText(aCol, aRow, value);
    if (alive.Gone()) return;
    // One UTF-8 text serves as both the pending and the wide edit text.  A
    // text is pending only for a record being edited: the editor closing
    // after its record was posted leaves none behind.
    db::TDataSet* ds = LinkedDataSet();
    FEditText = !FPageMode || !ds || !ds->Active() || IsEditing(ds) ? value : std::string();
}

void TDBExGrid::CanEditBaseCell(int aCol, int aRow, bool& canEdit)
{
    const rtl::TFreeWatch alive(this);  // OnCanEditCell may free the grid
    TExStringGrid::CanEditBaseCell(aCol, aRow, canEdit);
    if (alive.Gone()) return;
    db::TDataSet* ds = LinkedDataSet();
    TDBGridColumnItem* item = ItemAt(aCol);
    if (FCancelEditReturn || (ds && ds->Active() && !ds->CanModify()) || !FPageMode || !item) {
        canEdit = false;
        return;
    }
    if (item->Editor() == grid::TEditorType::edNone || !item->HTMLTemplate().empty()) {
        canEdit = false;
        return;
    }
    if (!canEdit || !IsDataSetActive() || aRow < FixedRows() || aCol < FixedCols()) return;
    db::TField* f = ColumnField(aCol);
    if (f) canEdit = !f->ReadOnly() && f->DataType() != TFieldType::ftAutoInc && f->CanModify();
}

void TDBExGrid::ResolveEditorType(int aCol, int aRow, grid::TEditorType& editor)
{
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || !ds->Active()) return;
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item || !FPageMode || aCol < FixedCols() || aRow < FixedRows()) {
        TExStringGrid::ResolveEditorType(aCol, aRow, editor);
        return;
    }
    if (!ds->CanModify()) {
        editor = grid::TEditorType::edNone;
        return;
    }
    if (!FShowDefinedFields || !item->FieldName().empty()) {
        db::TField* f = ColumnField(aCol);
        grid::TEditorType def = grid::TEditorType::edNone;
        if (f) {
            switch (f->DataType()) {
            case TFieldType::ftString:
            case TFieldType::ftMemo:
            case TFieldType::ftWideString:
            case TFieldType::ftFixedWideChar: def = grid::TEditorType::edNormal; break;
            case TFieldType::ftDate: def = grid::TEditorType::edDateEdit; break;
            case TFieldType::ftTime: def = grid::TEditorType::edTimeEdit; break;
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftLargeint: def = grid::TEditorType::edNumeric; break;
            case TFieldType::ftFloat: def = grid::TEditorType::edFloat; break;
            default: def = grid::TEditorType::edNone; break;
            }
            // The column's EditLength (the field's size unless changed).
            SetMaxEditLength(f->DataType() == TFieldType::ftString
                                 ? (item->EditLength() > 0 ? item->EditLength() : f->Size())
                                 : 0);
            if (f->ReadOnly() || f->DataType() == TFieldType::ftAutoInc || item->ReadOnly()) {
                editor = grid::TEditorType::edNone;
                return;
            }
        }
        if (f && !ResolveEditedFieldEditor(aCol, def, editor)) return;
    } else {
        // A column of its own under defined fields: its editor settings.
        if (item->ReadOnly()) {
            editor = grid::TEditorType::edNone;
            return;
        }
        SetEditLink(item->EditLink());
        editor = item->Editor();
        EditCombo()->Items()->Assign(item->ComboItems());
        EditSpin()->SetMinValue(item->SpinMin());
        EditSpin()->SetMaxValue(item->SpinMax());
        EditSpin()->SetIncrement(item->SpinStep());
    }
    TExStringGrid::ResolveEditorType(aCol, aRow, editor);
}

// The editor of a field's cell once its record is in edit: the lookup list,
// or the column's editor.  The edit's handlers (and the lookup list's) may
// free the grid, or free or reshape the data set: false once the grid is
// gone or the cell has no field to edit any more (no editor then).
bool TDBExGrid::ResolveEditedFieldEditor(int aCol, grid::TEditorType def, grid::TEditorType& editor)
{
    const rtl::TFreeWatch alive(this);
    const bool editing = EditCurrentRecord();
    if (alive.Gone()) return false;
    if (!editing) return true;
    // The column and its field as they are after the edit's handlers.
    TDBGridColumnItem* item = ItemAt(aCol);
    db::TField* f = item && IsDataSetActive() ? ColumnField(aCol) : nullptr;
    if (!f) {
        editor = grid::TEditorType::edNone;
        return false;
    }
    if (f->Lookup() && item->UseLookupEditor()) {
        rtl::TStringList list;
        if (!LoadLookupList(f, list)) return false;
        item = ItemAt(aCol);
        if (!item) {
            editor = grid::TEditorType::edNone;
            return false;
        }
        EditCombo()->Items()->Assign(&list);
        editor = grid::TEditorType::edComboList;
    } else {
        EditCombo()->Items()->Assign(item->ComboItems());
        editor = item->Editor();
        if (editor == grid::TEditorType::edNormal && def != grid::TEditorType::edNone) editor = def;
    }
    EditSpin()->SetMinValue(item->SpinMin());
    EditSpin()->SetMaxValue(item->SpinMax());
    EditSpin()->SetIncrement(item->SpinStep());
    SetEditLink(item->EditLink());
    return true;
}

// The lookup data set's entries and their keys; false once a handler freed
// the grid (and the keys it fills).  The walk only reads: however it ends,
// the lookup data set is back on its record with its controls enabled.  A
// scroll handler freeing the lookup data set ends the list there; one
// reshaping it (closing and reopening, filtering) has the list read again.
bool TDBExGrid::LoadLookupList(db::TField* field, rtl::TStringList& list)
{
    db::TDataSet* lds = field->LookupDataSet();
    const std::string resultName = field->LookupResultField(), keyName = field->LookupKeyFields();
    const rtl::TFreeWatch alive(this);
    const rtl::TFreeWatch lookupAlive(lds);
    for (int pass = 1; pass <= dbexgrid::kWalkPasses; ++pass) {
        list.Clear();
        FLookupKeys.clear();
        // A closed lookup data set offers no entries.
        if (!lds || lookupAlive.Gone() || !lds->Active() || !LinkedDataSet()) return true;
        const bool reshaped = LookupPassReshaped(lds, resultName, keyName, list, alive);
        if (alive.Gone()) return false;
        if (!reshaped) return true;
    }
    dbexgrid::RaiseReshapedEveryPass();
}

// One walk through the lookup data set; true when a handler reshaped it.
bool TDBExGrid::LookupPassReshaped(db::TDataSet* lds, const std::string& resultName, const std::string& keyName,
                                   rtl::TStringList& list, const rtl::TFreeWatch& alive)
{
    const db::TDataSetWatch data(lds);
    const uint64_t stamp = lds->ShapeStamp();
    {
        dbexgrid::TDataSetWalkScope walk(lds);
        db::TField* result = lds->FindField(resultName);
        db::TField* key = lds->FindField(keyName);
        for (lds->First(); !alive.Gone() && walk.Going() && !lds->Eof(); lds->Next()) {
            list.Add(result ? result->AsString() : std::string());
            FLookupKeys.push_back(key ? key->AsString() : std::string());
        }
        if (alive.Gone() || walk.State() == dbexgrid::TDataSetWalkScope::TState::wsFreed) return false;
    }
    // The way back to the record calls out as well: looked at after it.
    // A lookup data set freed there leaves the list as read (the caller
    // finds it gone).
    if (alive.Gone() || !data.DataSet()) return false;
    return lds->ShapeStamp() != stamp || !lds->Active();
}

std::string TDBExGrid::LookupKeyOf(int tag) const
{
    return tag >= 1 && tag <= static_cast<int>(FLookupKeys.size()) ? FLookupKeys[tag - 1] : std::string();
}

std::string TDBExGrid::GetEditText(int aCol, int aRow)
{
    const rtl::TFreeWatch self(this);  // the edit text's handler may free the grid
    std::string text = TExStringGrid::GetEditText(aCol, aRow);
    if (self.Gone() || !IsDataSetActive()) return text;
    TDBGridColumnItem* item = ItemAt(aCol);
    if (FPageMode && item && !ShowsGraphic(aCol)) {
        if (db::TField* f = ColumnField(aCol)) text = f->IsBlob() ? f->AsString() : f->Text();
    }
    if (OnGetEditText) {
        // A handler raising while the editor opens leaves no editor: the
        // edit the opening began on the record ends with it, unless
        // something was changed there.
        auto editEnds = rtl::OnScopeExitCallingOut([this] {
            db::TDataSet* ds = LinkedDataSet();
            const bool opening = !InplaceEditor() || !InplaceEditor()->Visible();
            if (opening && ds && ds->State() == TDataSetState::dsEdit && !ds->Modified() && FEditText.empty())
                ds->Cancel();
        });
        if (const auto handler = OnGetEditText) handler(this, aCol, aRow, text);
        editEnds.Dismiss();
    }
    return text;
}

// Writes one value into the column's field of the current record.
void TDBExGrid::WriteFieldValue(int aCol, const std::string& value)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    db::TField* f = ColumnField(aCol);
    if (!item || !f) return;
    if (f->Lookup()) {
        // The lookup writes the key of the chosen entry into its key field.
        db::TField* keyField = LinkedDataSet()->FindField(f->KeyFields());
        const int idx = EditCombo()->Items()->IndexOf(value);
        if (keyField && idx >= 0) keyField->SetAsString(LookupKeyOf(idx + 1));
        return;
    }
    // A memo the grid does not show keeps its content: the cell only
    // showed "(MEMO)", and a picture is never written from text.
    if (f->IsBlob() && (!FShowMemoFields || f->DataType() == TFieldType::ftGraphic)) return;
    // A field named by the column takes the text through its set-text
    // handler; the k-th visible field takes it as its string value.
    if (item->FieldName().empty()) f->SetAsString(value);
    else f->SetText(value);
}

void TDBExGrid::PostRecord()
{
    db::TDataSet* ds = LinkedDataSet();
    if (!IsEditing(ds)) return;
    TScopedMark ending(*this, FCancelEditReturn, true);
    TRowMoveKeepsRecord keep(*this);
    const bool inserted = ds->State() == TDataSetState::dsInsert && FNewRecord;
    // The post's handlers may free the grid, and the data set.
    const rtl::TFreeWatch alive(this);
    const db::TDataSetWatch data(ds);
    try {
        ds->Post();
        // A record the grid inserted is read back as the data set stored it.
        if (inserted && FRefreshOnInsert && !alive.Gone() && data.DataSet() && ds->Active()) ds->Refresh();
    } catch (const std::exception&) {
        // A failing post drops the changes and keeps the grid usable.
        if (!alive.Gone()) FRecordChanged = false;
        if (db::TDataSet* d = data.DataSet()) d->Cancel();
    }
    if (!alive.Gone()) FEditText.clear();
}

// A validated value, step by step: decoded, shown to OnCellValidate, then
// written and posted at once (epCell) or handed to the data link, which
// writes it into the record until the row is left (epRow).  An editor left
// as it was filled writes nothing: the value the string grid validates for
// it is the cell's stored text, and page-mode cells hold no field values.
void TDBExGrid::ValidateEditedCell(int aCol, int aRow, std::string& value, bool& valid)
{
    if (!FPageMode || !IsDataSetActive() || !ItemAt(aCol)) {
        if (const auto handler = OnCellValidateDB) handler(this, aCol, aRow, value, valid);
        return;
    }
    if (ValidatingUnchangedEdit()) return;
    // A wide text in the "|\" form holds two characters per wide one.
    value = gridbase::DecodePrefixedWideText(value);
    if (const auto handler = OnCellValidateDB) handler(this, aCol, aRow, value, valid);
    const bool toPost = ValueIsToBePosted(aCol, value, valid);
    if (FEditPostMode == TEditPostMode::epCell) WriteAndPostCell(aCol, value, valid, toPost);
    else WriteThroughLink(aCol, value);
}

// A text value of a record being edited (or of any record in epRow mode);
// an appended record left with Esc is posted only with a value.  A value
// that differs from the field is not dropped because the record left its
// edit state meanwhile: it edits the record again.
bool TDBExGrid::ValueIsToBePosted(int aCol, const std::string& value, bool valid)
{
    db::TField* f = ColumnField(aCol);
    const bool changed = f && f->Text() != value;
    bool post = (IsEditing(LinkedDataSet()) || FEditPostMode == TEditPostMode::epRow || changed) &&
                !ShowsGraphic(aCol) && valid;
    if (post && FShouldNotPostChanges) post = !value.empty();
    FShouldNotPostChanges = false;
    return post;
}

void TDBExGrid::WriteAndPostCell(int aCol, const std::string& value, bool& valid, bool toPost)
{
    if (!toPost || !EditCurrentRecord()) return;
    try {
        WriteFieldValue(aCol, value);
    } catch (const std::exception&) {
        valid = false;
        return;
    }
    FEditText = value;
    const rtl::TFreeWatch alive(this);   // the post's handlers may free the grid
    PostRecord();
    if (!alive.Gone()) FKeyDownAppend = false;
}

// epRow: the editor's pending text is the value (a lookup takes the entry
// chosen); a value the field does not hold yet marks the link modified and
// the link's UpdateData writes it (LinkUpdateData).
void TDBExGrid::WriteThroughLink(int aCol, std::string& value)
{
    using E = grid::TEditorType;
    db::TField* f = ColumnField(aCol);
    TDBGridColumnItem* item = ItemAt(aCol);
    const E ed = item->Editor();
    const bool textEditor = ed == E::edNormal || ed == E::edComboEdit || ed == E::edComboList ||
                            ed == E::edEditBtn || ed == E::edDateEdit || ed == E::edTimeEdit ||
                            ed == E::edUniEdit || ed == E::edUniComboEdit || ed == E::edUniComboList ||
                            ed == E::edUniMemo;
    // The editor's text went through SetEditText when it was typed; a text
    // set without typing is the validated value itself.
    if (textEditor && f && !f->Lookup() && FDataLink->IsModified()) value = FEditText;
    FEditText = value;
    if (f && f->Text() != value && !FDataLink->IsModified() && IsEditing(LinkedDataSet())) FDataLink->Modified();
    FDataLink->UpdateRecord();
}

std::string TDBExGrid::GetCurrentCellText()
{
    db::TDataSet* ds = LinkedDataSet();
    if (!FPageMode || !IsDataSetActive()) return TExStringGrid::GetCurrentCellText();
    if (IsEditing(ds)) {
        std::string text = TExStringGrid::GetCurrentCellText();
        grid::TEditorType ed = grid::TEditorType::edNormal;
        GetCellEditorType(RealColIndex(Col()), Row(), ed);
        if (text.empty() && ds->State() == TDataSetState::dsEdit && ed == grid::TEditorType::edButton)
            text = GetCellText(RealColIndex(Col()), Row());
        return text;
    }
    return GetCellText(RealColIndex(Col()), Row());
}

bool TDBExGrid::ValidateCell(const std::string& newValue)
{
    // Writing the value posts it: the post's handlers may free the grid.
    const rtl::TFreeWatch alive(this);
    const bool ok = TExStringGrid::ValidateCell(newValue);
    if (alive.Gone()) return ok;
    db::TDataSet* ds = LinkedDataSet();
    if (FPageMode && IsDataSetActive() && ds->State() == TDataSetState::dsEdit &&
        FEditPostMode == TEditPostMode::epCell && !Navigation()->AdvanceOnEnter())
        PostRecord();
    return ok;
}

bool TDBExGrid::ToggleCellCheck(int aCol, int aRow, bool askEditable)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    db::TField* f = ColumnField(aCol);
    if (!FPageMode || !IsDataSetActive() || !item || !f || item->ReadOnly() ||
        !Options().Contains(gui::TGridOption::goEditing))
        return TExStringGrid::ToggleCellCheck(aCol, aRow, askEditable);
    // The move's, the edit's and the post's handlers may free the grid (and
    // the column): the toggle stops there.
    const rtl::TFreeWatch alive(this);
    const std::string checkTrue = item->CheckTrue(), checkFalse = item->CheckFalse();
    const bool checkBoxText = item->CheckBoxField() || item->Editor() == grid::TEditorType::edDataCheckBox;
    if (aRow != Row()) MoveColRow(Col(), aRow, true, true);
    if (alive.Gone()) return false;
    // A refused move leaves another record current: it is not toggled.
    if (aRow != Row() || !EditCurrentRecord()) return false;
    // The move's and the edit's handlers may have closed or reopened the
    // data set: its field is looked up again.
    f = ColumnField(aCol);
    if (alive.Gone() || !f) return false;
    const db::TDataSetWatch data(LinkedDataSet());
    {
        TRowMoveKeepsRecord keep(*this);
        try {
            if (f->DataType() == TFieldType::ftBoolean) f->SetAsBoolean(!f->AsBoolean());
            else if (checkBoxText) f->SetAsString(Upper(f->AsString()) != Upper(checkTrue) ? checkTrue : checkFalse);
        } catch (const std::exception&) {
            if (db::TDataSet* ds = data.DataSet()) ds->Cancel();
            return false;
        }
    }
    if (alive.Gone()) return true;
    if (FEditPostMode == TEditPostMode::epCell) PostRecord();
    if (!alive.Gone()) RepaintCell(aCol, aRow);
    return true;
}

void TDBExGrid::LinkEditingChanged()
{
    // Footer sums are not recalculated while a record is edited; the flag
    // comes back (and, in epRow mode, the sums) when editing ends.
    db::TDataSet* ds = LinkedDataSet();
    grid::TFloatingFooter* ff = FloatingFooter();
    if (IsEditing(ds)) {
        if (!IsEditingState(FEditingState)) {
            FEditingState = ds->State();
            FOldFooterEnableCalc = ff->EnableCalculation();
            ff->SetEnableCalculation(false);
        }
    } else {
        if (IsEditingState(FEditingState) && ff->EnableCalculation() != FOldFooterEnableCalc) {
            ff->SetEnableCalculation(FOldFooterEnableCalc);
            // The footer's handlers may free the grid.
            const rtl::TFreeWatch alive(this);
            if (ff->Visible() && FEditPostMode == TEditPostMode::epRow)
                for (int c = FixedCols(); !alive.Gone() && c < ColCount(); ++c) CalcFooter(c);
            if (alive.Gone()) return;
        }
        FEditingState = ds ? ds->State() : db::TDataSetState::dsInactive;
    }
    FNotDeletionUpdate = true;
    if (ColCount() > 0) RepaintCell(0, Row());
}

void TDBExGrid::LinkRecordChanged(db::TField* field)
{
    FRecordChanged = true;
    (void)field;
    Invalidate();
}

void TDBExGrid::LinkUpdateData()
{
    db::TDataSet* ds = LinkedDataSet();
    if (!IsEditing(ds)) return;
    WriteFieldValue(Col(), FEditText);
}

// ------------------------------------------------------ column management

void TDBExGrid::AddAllFields()
{
    if (!DataSource()) {
        // pump: the call returns right after the box
        gui::ShowMessage("Cannot add fields. No datasource assigned");
        return;
    }
    db::TDataSet* ds = LinkedDataSet();
    if (!ds) {
        // pump: the call returns right after the box
        gui::ShowMessage("Cannot add fields. No dataset specified for datasource");
        return;
    }
    const std::vector<std::string> names = ds->FieldNames();
    const int k = IndicatorOffset();
    if (names.empty()) return;
    const int want = k + static_cast<int>(names.size());
    // The new columns' notices may free the grid.
    const rtl::TFreeWatch alive(this);
    SetColCount(std::max(want, FixedCols() + 1));
    if (alive.Gone()) return;
    for (size_t i = 0; i < names.size(); ++i) {
        TDBGridColumnItem* item = FColumnCollection->Items(static_cast<int>(i) + k);
        item->SetFieldName(names[i]);
        if (!FPageMode) item->SetHeader(names[i]);
    }
    FColumnCollection->SetOrganization();
    if (IsDataSetActive()) LinkActiveChanged(true);
}

void TDBExGrid::RemoveAllFields()
{
    if (Designing() && !FColumnCollection->HasFieldsDefined()) {
        const rtl::TFreeWatch self(this);
        gui::ShowMessage("No fields specified");
        if (self.Gone()) return;
    }
    for (int i = 0; i < FColumnCollection->Count(); ++i) {
        TDBGridColumnItem* item = FColumnCollection->Items(i);
        if (item->Header() == item->FieldName()) item->FHeader.clear();
        item->FFieldName.clear();
        item->FField = nullptr;
    }
    Invalidate();
}

void TDBExGrid::RemoveAllColumns()
{
    for (int i = 0; i < FColumnCollection->Count(); ++i) {
        FColumnCollection->Items(i)->FFieldName.clear();
        FColumnCollection->Items(i)->FHeader.clear();
        FColumnCollection->Items(i)->FField = nullptr;
    }
    const int keep = FixedColAlways() ? 1 : 2;
    TExStringGrid::SetColCount(std::max(keep, FixedCols() + (FixedColAlways() ? 0 : 1)));
    FColumnCollection->SetOrganization();
    Clear();
    TExStringGrid::SetRowCount(5);
}

void TDBExGrid::SaveColumnPositions(const std::string& key, const std::string& section)
{
    // One rewrite of the file for all the positions, whole or not at all.
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < FColumnCollection->Count(); ++i)
        values.emplace_back("CP" + std::to_string(i), std::to_string(FColumnCollection->Items(i)->DefIdx()));
    rtl::TIniFile ini(key);
    ini.ReplaceStrings(section, values, false);
}

void TDBExGrid::LoadColumnPositions(const std::string& key, const std::string& section)
{
    rtl::TIniFile ini(key);
    const int n = FColumnCollection->Count();
    std::vector<int> stored(n);
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; ++i) {
        const int v = ini.ReadInteger(section, "CP" + std::to_string(i), -1);
        // A missing, out-of-range or repeated position spoils the whole set.
        if (v < 0 || v >= n || seen[v]) return;
        seen[v] = true;
        stored[i] = v;
    }
    ResetColumnOrder();
    for (int j = 0; j < n; ++j) FColumnCollection->Items(stored[j])->SetDefIdx(j);
    FColumnCollection->ResetOrganization();
    for (int j = 0; j < n; ++j) FColumnCollection->Items(j)->SetDefIdx(stored[j]);
}

// ------------------------------------------------- design-time helper

namespace {

const char* const kDesignItems[] = {"Add all DB fields", "Remove all DB fields", "Remove all columns"};

void DesignFont(gui::TCanvas* c)
{
    c->Font()->SetName("Tahoma");
    c->Font()->SetSize(8);
}

} // namespace

int TDBExGrid::DesignChoiceAt(int x, int y)
{
    gui::TBitmap scratch;
    scratch.SetSize(1, 1);
    gui::TCanvas* c = scratch.Canvas();
    DesignFont(c);
    const int line = c->TextHeight("gh") + 2;
    const gui::TRect cr = ClientRect();
    const int left = cr.Right - 150, top = cr.Bottom - 70;
    for (int n = 1; n <= 3; ++n) {
        const int y0 = top + 4 + n * line;
        if (x > left && x < left + c->TextWidth(kDesignItems[n - 1]) && y >= y0 && y < y0 + line) return n - 1;
    }
    return -1;
}

void TDBExGrid::PaintDesignHelper()
{
    if (!Designing() || !ShowDesignHelper()) return;
    gui::TCanvas* c = Canvas();
    const gui::TRect cr = ClientRect();
    DesignFont(c);
    const int line = c->TextHeight("gh") + 2;
    const gui::TRect panel{cr.Right - 150, cr.Bottom - 70, cr.Right, cr.Bottom};
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(gui::clInfoBk);
    c->Pen()->SetColor(0x808080);
    c->Pen()->SetWidth(1);
    c->Rectangle(panel.Left, panel.Top, panel.Right, panel.Bottom);
    c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    c->Font()->SetColor(0x800000);
    c->Font()->SetStyle({gui::TFontStyle::fsUnderline});
    c->TextOut(panel.Left + 4, panel.Top + 4, DesignHelperTitle());
    for (int n = 1; n <= 3; ++n) {
        c->Font()->SetStyle(FLastDBDesignChoice == n - 1 ? gui::TFontStyles{gui::TFontStyle::fsUnderline}
                                                          : gui::TFontStyles{});
        c->TextOut(panel.Left + 4, panel.Top + 4 + n * line, kDesignItems[n - 1]);
    }
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
}

void TDBExGrid::Dispatch(gui::TMessage& message)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    // While the data set's controls are disabled (an export walking the
    // records), the middle button starts no panning that would move them.
    const rtl::TComponentState cs = ComponentState();
    if (message.Msg == gui::WM_MBUTTONDOWN && FPageMode && IsDataSetActive() && LinkedDataSet()->ControlsDisabled() &&
        !cs.Contains(rtl::TComponentStateItem::csDesigning) && !cs.Contains(rtl::TComponentStateItem::csLoading) &&
        !cs.Contains(rtl::TComponentStateItem::csReading) && !cs.Contains(rtl::TComponentStateItem::csDestroying))
        return;
    if (message.Msg == gui::CM_GETDATALINK) {
        message.Result = reinterpret_cast<gui::LRESULT>(FDataLink.get());
        return;
    }
    TExStringGrid::Dispatch(message);
    if (self.Freed()) return;
    if (message.Msg != gui::CM_DESIGNHITTEST || !Designing() || !ShowDesignHelper()) return;
    const int x = static_cast<int16_t>(gui::LOWORD(static_cast<gui::WPARAM>(message.LParam)));
    const int y = static_cast<int16_t>(gui::HIWORD(static_cast<gui::WPARAM>(message.LParam)));
    const int item = DesignChoiceAt(x, y);
    if (item != FLastDBDesignChoice) Invalidate();
    FLastDBDesignChoice = item;
    message.Result = item >= 0 ? 1 : 0;
}

void TDBExGrid::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    if (Designing() && ShowDesignHelper() && button == gui::TMouseButton::mbLeft && DesignChoiceAt(x, y) >= 0) {
        DesignHelperClick(x, y);
        return;
    }
    if (ColumnPopupClick(button, x, y)) return;
    // A click on the indicator column makes that row's record current.
    if (FPageMode && IsDataSetActive() && button == gui::TMouseButton::mbLeft) {
        const gui::TGridCoord cell = MouseCoord(x, y);
        const bool disjunct = MouseActions()->DisjunctRowSelect();
        if (IsIndicatorCol(cell.X) && cell.Y >= FixedRows() && cell.Y < RowCount() && (cell.Y != Row() || disjunct)) {
            // The move's handlers may free the grid.
            const rtl::TFreeWatch self(this);
            if (cell.Y != Row()) MoveColRow(std::max(Col(), FixedCols()), cell.Y, true, true);
            if (self.Gone()) return;
            // Disjunct row selection starts again at the clicked row.
            if (disjunct && Row() == cell.Y) {
                ClearRowSelect();
                SetRowSelect(MouseActions()->RowSelectPersistent() ? DisplayToRealRow(cell.Y) : cell.Y, true);
                Invalidate();
            }
            return;
        }
    }
    TExStringGrid::MouseDown(button, shift, x, y);
}

bool TDBExGrid::ColumnPopupClick(gui::TMouseButton button, int x, int y)
{
    const gui::TGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0 || cell.Y < 0) return false;
    const int realCol = RealColIndex(cell.X);
    TDBGridColumnItem* item = ItemAt(realCol);
    if (!item || !item->ColumnPopup()) return false;
    using P = TColumnPopupType;
    const P t = item->ColumnPopupType();
    const bool left = t == P::cpFixedCellsLClick || t == P::cpNormalCellsLClick || t == P::cpAllCellsLClick;
    if ((button == gui::TMouseButton::mbLeft) != left ||
        (button != gui::TMouseButton::mbLeft && button != gui::TMouseButton::mbRight))
        return false;
    const bool fixedRow = cell.Y < FixedRows();
    const bool rowFits = t == P::cpAllCellsRClick || t == P::cpAllCellsLClick ||
                         (fixedRow ? (t == P::cpFixedCellsRClick || t == P::cpFixedCellsLClick)
                                   : (t == P::cpNormalCellsRClick || t == P::cpNormalCellsLClick));
    if (!rowFits) return false;
    if (const auto handler = OnColumnPopup) handler(this, realCol, cell.Y, item->ColumnPopup());
    const gui::TRect r = CellRect(cell.X, cell.Y);
    const gui::TPoint at = ClientToScreen({r.Left, r.Bottom});
    item->ColumnPopup()->Popup(at.X, at.Y);
    return true;
}

void TDBExGrid::WrapToFirstRow()
{
    db::TDataSet* ds = LinkedDataSet();
    if (!FPageMode || !IsDataSetActive() ||
        (!IsEditing(ds) && FDataSetType == TDataSetType::dtSequenced && !FKeyDownAppend)) {
        TExStringGrid::WrapToFirstRow();
        return;
    }
    if (FKeyDownAppend) return;
    // Moving on ends the record's edit (an untouched new record goes).  The
    // edit's end and the move's handlers may free the grid, or free or
    // close the data set.
    const rtl::TFreeWatch alive(this);
    EndRecordEdit();
    if (alive.Gone() || !IsDataSetActive()) return;
    int moved;
    {
        // Over a footer the record's move does not select rows of its own.
        const bool internal = FDataSetType == TDataSetType::dtNonSequenced && FooterBelowRows();
        TRecordMoveSelectsNoRow noSelect(*this, internal);
        moved = FDataLink->MoveBy(1);
    }
    if (alive.Gone() || !IsDataSetActive()) return;
    if (moved == 0 && !gui::GetShiftState().Contains(gui::TShiftStateItem::ssAlt) && LinkedDataSet()->CanModify())
        AppendByKey();
    if (!alive.Gone()) SyncRowWithRecord();
}

void TDBExGrid::Assign(const rtl::TPersistent* source)
{
    TExStringGrid::Assign(source);
    if (auto* g = dynamic_cast<const TDBExGrid*>(source)) SetDataSource(g->DataSource());
}

void TDBExGrid::DesignHelperClick(int x, int y)
{
    switch (DesignChoiceAt(x, y)) {
    case 0: AddAllFields(); break;
    case 1: RemoveAllFields(); break;
    case 2: RemoveAllColumns(); break;
    default: break;
    }
}

void TDBExGrid::ColumnMoved(int fromIndex, int toIndex)
{
    const int top = TopRow();
    TExStringGrid::ColumnMoved(fromIndex, toIndex);
    if (fromIndex != toIndex && fromIndex < FColumnCollection->Count() && toIndex < FColumnCollection->Count())
        FColumnCollection->Items(fromIndex)->SetIndex(toIndex);
    if (TopRow() != top) SetTopRow(top);
}

} // namespace gridio

namespace gridio {

// ------------------------------------------------------ string grid hooks

void TDBExGrid::PasteCellText(int aCol, int aRow, const std::string& value)
{
    // Page-mode cells show the record: a pasted value goes into the field,
    // and is dropped where no field can take it.
    const int rc = DisplayToRealCol(aCol);
    TDBGridColumnItem* item = ItemAt(rc);
    if (!FPageMode || !item || ShowsGraphic(rc) || IsIndicatorCol(rc) ||
        (FShowDefinedFields && item->FieldName().empty()))
        return;
    // The move's, the edit's and the post's handlers may free the grid: the
    // paste stops there.
    const rtl::TFreeWatch alive(this);
    if (ColumnField(rc) && aRow >= FixedRows() && PasteMovesToRow(aRow, alive)) WritePastedText(rc, value, alive);
    if (!alive.Gone() && rc != aCol) RepaintCell(aCol, aRow);
}

// The record of row aRow made current for a paste: false where a refused
// move left another record current.
bool TDBExGrid::PasteMovesToRow(int aRow, const rtl::TFreeWatch& alive)
{
    if (FDataSetType != TDataSetType::dtSequenced || Row() == aRow) return true;
    SetRow(aRow);
    return !alive.Gone() && Row() == aRow;
}

// The pasted text written into the current record's field of column rc, and
// posted in epCell mode.  The move's and the edit's handlers may have freed,
// closed or reopened the data set: the field is looked up again after each.
void TDBExGrid::WritePastedText(int rc, const std::string& value, const rtl::TFreeWatch& alive)
{
    db::TField* f = ColumnField(rc);
    // A picture or a memo the grid does not show is never overwritten by
    // the text its cell showed.
    if (!f || (f->IsBlob() && (!FShowMemoFields || f->DataType() == TFieldType::ftGraphic))) return;
    if (!IsEditing(LinkedDataSet()) && !EditCurrentRecord()) return;
    f = ColumnField(rc);
    if (alive.Gone() || !f) return;
    const db::TDataSetWatch data(LinkedDataSet());
    try {
        f->SetAsString(value);
    } catch (const std::exception&) {
        if (db::TDataSet* ds = data.DataSet()) ds->Cancel();
        return;
    }
    if (alive.Gone() || !IsEditing(LinkedDataSet())) return;
    if (FEditPostMode == TEditPostMode::epCell) {
        TScopedMark ending(*this, FEditEnding, true);
        PostRecord();
    }
}

bool TDBExGrid::CanAddRow()
{
    const bool canAdd = TExStringGrid::CanAddRow();
    if (canAdd && FEditPostMode == TEditPostMode::epRow && IsEditing(LinkedDataSet())) PostRecord();
    return canAdd;
}

void TDBExGrid::UpdateColumnSize(int aCol, int& width)
{
    if (TDBGridColumnItem* item = ItemAt(RealColIndex(aCol))) {
        if (item->MinSize() > 0) width = std::max(width, item->MinSize());
        if (item->MaxSize() > 0) width = std::min(width, item->MaxSize());
    }
    TExStringGrid::UpdateColumnSize(aCol, width);
}

void TDBExGrid::PrepareKeySelectAll(gui::TGridRect& rect)
{
    if (FDataSetType == TDataSetType::dtNonSequenced) std::swap(rect.Top, rect.Bottom);
}

bool TDBExGrid::GetColumnFilter(int aCol)
{
    TDBGridColumnItem* item = ItemAt(aCol);
    if (!item || item->Filter()->Count() == 0) return TExStringGrid::GetColumnFilter(aCol);
    FilterList()->Assign(item->Filter());
    if (const auto handler = OnGetColumnFilter) handler(this, aCol, FilterList());
    return FilterList()->Count() > 0;
}

void TDBExGrid::UpdateAutoColumnSize(int aCol, int& width)
{
    if (TDBGridColumnItem* item = ItemAt(RealColIndex(aCol))) {
        if (item->AutoMinSize() > 0) width = std::max(width, item->AutoMinSize());
        if (item->AutoMaxSize() > 0) width = std::min(width, item->AutoMaxSize());
    }
    TExStringGrid::UpdateAutoColumnSize(aCol, width);
}

} // namespace gridio
