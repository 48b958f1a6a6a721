// Editing in TUxDBGrid: the choice of editor, Boolean fields toggled in the
// cell, and controls of the form embedded over a cell.
#include <algorithm>

#include "dbgrids/UxDBGrid.h"
#include "platform/gui/GridsPickList.h"
#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSetScopes.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"

namespace dbgrids {

using namespace gui;
using O = TDBGridOption;

// --- TUxDBGridControl / TUxDBGridControls ------------------------------------

RTL_ENUM(TUxDBGridControlSize, "fcCellSize", "fcDesignSize", "fcBiggest")

RTL_PUBLISHED(TUxDBGridControl)
{
    // The published properties that are stored for each embedded control; LeaveOnEnterKey and
    // LeaveOnUpDownKey are declared with a default of false.
    c.Property("ControlName", &TUxDBGridControl::ControlName, &TUxDBGridControl::SetControlName);
    c.Property("FieldName", &TUxDBGridControl::FieldName, &TUxDBGridControl::SetFieldName);
    c.Property("FitCell", &TUxDBGridControl::FitCell, &TUxDBGridControl::SetFitCell);
    c.Property("LeaveOnEnterKey", &TUxDBGridControl::LeaveOnEnterKey, &TUxDBGridControl::SetLeaveOnEnterKey)
        .Default(false);
    c.Property("LeaveOnUpDownKey", &TUxDBGridControl::LeaveOnUpDownKey, &TUxDBGridControl::SetLeaveOnUpDownKey)
        .Default(false);
}

// Copies the five settings from another TUxDBGridControl. Any other source goes to the base
// TCollectionItem::Assign.
void TUxDBGridControl::Assign(const rtl::TPersistent* source)
{
    if (auto* item = dynamic_cast<const TUxDBGridControl*>(source)) {
        FControlName = item->FControlName;
        FFieldName = item->FFieldName;
        FFitCell = item->FFitCell;
        FLeaveOnEnterKey = item->FLeaveOnEnterKey;
        FLeaveOnUpDownKey = item->FLeaveOnUpDownKey;
        // Zeroing both design sizes makes the next fcBiggest placement in PlaceControl take the
        // control's current width and height as its design size again.
        FDesignWidth = FDesignHeight = 0;
        return;
    }
    rtl::TCollectionItem::Assign(source);
}

RTL_PUBLISHED(TUxDBGridControls) {}

TUxDBGridControls::TUxDBGridControls(TUxDBGrid* grid)
    : rtl::TOwnedCollection(grid, TUxDBGridControl::StaticClassInfo())
{
}

// Linear, case-insensitive search by FieldName. The first matching item wins, so a duplicate later
// in the collection is never returned. Returns nullptr when no item matches.
TUxDBGridControl* TUxDBGridControls::ControlByField(const std::string& fieldName) const
{
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiSameText(Items(i)->FieldName(), fieldName)) return Items(i);
    return nullptr;
}

// Same search as ControlByField, but on ControlName. PlaceControl and ControlWndProc use it to get
// back from a live control to its settings.
TUxDBGridControl* TUxDBGridControls::ControlByName(const std::string& controlName) const
{
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiSameText(Items(i)->ControlName(), controlName)) return Items(i);
    return nullptr;
}

// --- choosing the editor ---------------------------------------------------------

namespace {

using FT = db::TFieldType;

// Binary, memo, counter and structured fields are not typed into.
bool HasNoEditor(FT type)
{
    // The types for which PrepareEditor refuses the in-place editor. The refusal is skipped when
    // the field has an embedded control or is treated as Boolean.
    switch (type) {
    case FT::ftUnknown: case FT::ftBytes: case FT::ftVarBytes: case FT::ftAutoInc: case FT::ftBlob:
    case FT::ftMemo: case FT::ftGraphic: case FT::ftFmtMemo: case FT::ftParadoxOle: case FT::ftDBaseOle:
    case FT::ftTypedBinary: case FT::ftCursor: case FT::ftADT: case FT::ftReference: case FT::ftDataSet:
    case FT::ftOraBlob: case FT::ftOraClob: case FT::ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Fields that keep a Boolean as the texts StringForTrue / StringForFalse.
bool KeepsBooleanAsText(FT type)
{
    // Used by ToggleBooleanCell. These types get FStringForTrue or FStringForFalse, ftBoolean gets
    // SetAsBoolean, and any other type gets 0 or 1 as a number.
    return type == FT::ftString || type == FT::ftBCD || type == FT::ftWideString || type == FT::ftFMTBcd ||
           type == FT::ftFixedWideChar;
}

} // namespace

// Const, yet it clears FBooleanFieldToEdit through a const_cast before PrepareEditor decides. The
// call therefore also re-marks the Boolean field for toggling. Returns true only when the plain
// in-place editor should show.
bool TUxDBGrid::CanEditShow() const
{
    auto* self = const_cast<TUxDBGrid*>(this);
    int index = SelectedIndex();
    if (TUxExDBGrid::CanEditShow() && SelectedField() && index >= 0 && index < Columns()->Count()) {
        self->FBooleanFieldToEdit = nullptr;
        return self->PrepareEditor();
    }
    return false;
}

// The cell counts as read-only if any of these holds: the grid is read-only, the selected column
// is read-only, there is no field, the field is read-only, the link is inactive, or the data set
// cannot modify. A selected index outside the columns does not make the column read-only.
bool TUxDBGrid::IsCellReadOnly()
{
    db::TField* field = SelectedField();
    int index = SelectedIndex();
    bool columnReadOnly = index >= 0 && index < Columns()->Count() && Columns()->Items(index)->ReadOnly();
    db::TDataSet* ds = DataLink()->Active() ? DataSource()->DataSet() : nullptr;
    return ReadOnly() || columnReadOnly || !field || field->ReadOnly() || !ds || !ds->CanModify();
}

// Three outcomes. An embedded control is placed (returns false), a Boolean field is marked for
// toggling (returns false), or the in-place editor may show (returns true). Every refusal goes
// through refuse, which closes any control and hides a visible editor.
bool TUxDBGrid::PrepareEditor()
{
    db::TField* field = SelectedField();
    if (!field) return false;
    TUxDBGridControl* item = FControls->ControlByField(field->FieldName());
    // A control configured for the field takes precedence, so the field is treated as Boolean only
    // when no control is set up for it.
    const bool isBoolean = !item && IsBooleanField(field);
    auto refuse = [this] {
        CloseControl();
        if (InplaceEditor() && InplaceEditor()->Visible()) HideEditor();
        return false;
    };
    // Field types with no editor are refused only when neither an embedded control nor Boolean
    // toggling applies.
    if (!item && !isBoolean && HasNoEditor(field->DataType())) return refuse();
    if (!CanEditCell(field)) return refuse();
    bool allow = true;
    // OnShowEditor is asked only while the in-place editor is not already visible. The handler can
    // veto by setting allow to false.
    if (const auto handler = InplaceEditor() && InplaceEditor()->Visible() ? nullptr : OnShowEditor) handler(this, field, allow);
    if (!allow) return refuse();
    if (item) {
        if (InplaceEditor() && InplaceEditor()->Visible()) HideEditor();
        // The control is looked up by name among the owner's components. A component that is not a
        // TWinControl counts as missing.
        auto* control = Owner() ? dynamic_cast<TWinControl*>(Owner()->FindComponent(item->ControlName())) : nullptr;
        // Clearing the item's FieldName stops ControlByField from finding it again, so the next
        // call for this cell goes on without the broken entry. Then the exception is raised.
        if (!control) {
            item->SetFieldName("");
            throw EUXLDbGridException("UxDBGrid.EditControls: property Control not assigned");
        }
        // A control that has a ReadOnly property is shown even on a read-only cell, with the
        // property set to match. A control without it is closed on such a cell.
        if (rtl::GetPropInfo(control, "ReadOnly")) {
            rtl::SetPropValue(control, "ReadOnly", rtl::Variant(IsCellReadOnly()));
            PlaceControl(control, Col(), Row());
        } else if (IsCellReadOnly()) {
            CloseControl();
        } else {
            PlaceControl(control, Col(), Row());
        }
        // False keeps the grid's own in-place editor from showing over the control.
        return false;
    }
    if (isBoolean) {
        CloseControl();
        if (InplaceEditor() && InplaceEditor()->Visible()) HideEditor();
        // FBooleanFieldToEdit is set only for a writable cell. ToggleBooleanCell consumes it, so a
        // read-only Boolean cell is never changed.
        if (!IsCellReadOnly()) FBooleanFieldToEdit = field;
        return false;
    }
    CloseControl();
    return true;
}

// --- Boolean fields ----------------------------------------------------------------

void TUxDBGrid::ToggleBooleanCell(TUxBooleanToggle mode)
{
    // The marked field is taken and cleared at once, so each marking allows one change only.
    // Nothing happens without FBooleanEditor or when the record cannot go into edit mode.
    db::TField* field = FBooleanFieldToEdit;
    FBooleanFieldToEdit = nullptr;
    if (!field || !FBooleanEditor) return;
    if (!DataLink()->Edit() || !DataLink()->Editing()) return;
    const bool setTrue = mode == TUxBooleanToggle::btSetTrue;
    const db::TFieldType type = field->DataType();
    const bool stringLike = KeepsBooleanAsText(type);
    // A null field, or an explicit btSetTrue or btSetFalse, is written outright rather than
    // inverted.
    if (field->IsNull() || mode != TUxBooleanToggle::btToggle) {
        if (stringLike) field->SetAsString(setTrue ? FStringForTrue : FStringForFalse);
        else if (type == db::TFieldType::ftBoolean) field->SetAsBoolean(setTrue);
        else field->SetAsInteger(mode == TUxBooleanToggle::btSetFalse ? 0 : 1);
    } else if (stringLike) {
        // Any text other than FStringForTrue (compared case-insensitively) becomes FStringForTrue.
        // For example, "maybe" toggles to the true text.
        field->SetAsString(rtl::AnsiSameText(field->AsString(), FStringForTrue) ? FStringForFalse
                                                                                  : FStringForTrue);
    } else if (type == db::TFieldType::ftBoolean) {
        field->SetAsBoolean(!field->AsBoolean());
    } else {
        // Numbers toggle as 1 - |v|: 0 gives 1, 1 gives 0, and -1 gives 0.
        int64_t v = field->AsLargeInt();
        field->SetAsLargeInt(1 - (v < 0 ? -v : v));
    }
    // The cell is repainted so the new value shows.
    InvalidateCell(Col(), Row());
}

void TUxDBGrid::KeyPress(char16_t& key)
{
    // With PostOnEnterKey, Enter first pushes text still pending in the editor into the field,
    // then CheckBrowseMode posts the record.
    if (key == 13 && FPostOnEnterKey && !ReadOnly() && DataLink()->Active()) {
        if (FEditorPending) UpdateText();  // raises when the typed text is still wrong
        DataSource()->DataSet()->CheckBrowseMode();
    }
    db::TField* field = DataLink()->Active() ? SelectedField() : nullptr;
    // The Boolean branch takes only Backspace and printable keys. It applies when no embedded
    // control is shown and the Boolean field has no control of its own.
    if (field && (key == 8 || key >= 32) && !FCurrentControl && IsBooleanField(field) &&
        !FControls->ControlByField(field->FieldName())) {
        // The owner's OnKeyPress sees the key first and may consume it.
        if (const auto handler = OnKeyPress) {
            handler(this, key);
            if (key == 0) return;
        }
        TUxBooleanToggle mode;
        bool known = true;
        // Backspace, '-' and '0' set false; space toggles; '+' and '1' set true. Any other
        // printable key is swallowed and changes nothing.
        switch (key) {
        case 8: case u'-': case u'0': mode = TUxBooleanToggle::btSetFalse; break;
        case u' ': mode = TUxBooleanToggle::btToggle; break;
        case u'+': case u'1': mode = TUxBooleanToggle::btSetTrue; break;
        default: known = false; mode = TUxBooleanToggle::btToggle; break;
        }
        // The key is cleared in every case, so the base grid never types it into the cell.
        key = 0;
        if (!known) return;
        // Asking for the editor makes the field the one under edit.
        FBooleanFieldToEdit = nullptr;
        // For a Boolean field PrepareEditor returns false, so ShowEditor is not called. The call's
        // side effect is what sets FBooleanFieldToEdit when the cell is writable.
        if (CanEditShow()) ShowEditor();
        ToggleBooleanCell(mode);
        return;
    }
    // The key is saved first because the base KeyPress may change or clear it.
    const char16_t typed = key;
    const rtl::TFreeWatch self(this);   // OnKeyPress may free the control
    TUxExDBGrid::KeyPress(key);
    if (self.Gone()) return;
    // Typing in a cell whose field has an embedded control starts in it.
    if (FCurrentControl && typed >= 32) FCurrentControl->Perform(WM_CHAR, typed);
}

// --- embedded controls -----------------------------------------------------------------

void TUxDBGrid::PlaceControl(TWinControl* control, int aCol, int aRow)
{
    // The control is closed instead of shown when the grid, the control or the data set cannot be
    // edited.
    db::TDataSet* ds = DataLink()->Active() ? DataSource()->DataSet() : nullptr;
    if (!control || ReadOnly() || !control->Enabled() || !ds || !ds->CanModify()) {
        CloseControl();
        return;
    }
    // On a new control, the previous one is closed, a free notification is registered, and
    // WindowProc is hooked while the old procedure is kept. The current value is then remembered
    // for Escape.
    if (control != FCurrentControl) {
        CloseControl();
        FCurrentControl = control;
        control->FreeNotification(this);
        FOldControlWndProc = control->WindowProc;
        // LeaveControl puts the saved procedure back. Notification drops it if the control is
        // freed while hooked.
        control->WindowProc = [this](TMessage& m) { ControlWndProc(m); };
        RememberControlOldValue();
    } else if (!ControlStandsOnRememberedCell()) {
        // The record (or the field) moved under the shown control.
        RememberControlOldValue();
    }
    // The control moves to the grid's parent, so the cell rectangle is converted into that
    // parent's coordinates.
    if (control->Parent() != Parent()) control->SetParent(Parent());
    TRect cell = CellRect(aCol, aRow);
    // An empty cell rectangle shrinks the control to nothing rather than placing it elsewhere.
    if (cell.IsEmpty()) {
        control->SetBounds(0, 0, 0, 0);
    } else {
        // Grid client to the control's parent.
        TPoint origin{Left(), Top()};
        // For example, a grid at Left 10, Top 20 with a cell (5,30,105,48) gives r =
        // (15,50,115,68).
        TRect r{cell.Left + origin.X, cell.Top + origin.Y, cell.Right + origin.X, cell.Bottom + origin.Y};
        TUxDBGridControl* item = FControls->ControlByName(control->Name());
        // A control with no settings entry is fitted to the cell size.
        TUxDBGridControlSize fit = item ? item->FitCell() : TUxDBGridControlSize::fcCellSize;
        if (fit == TUxDBGridControlSize::fcCellSize) {
            control->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        } else {
            int w = control->Width(), h = control->Height();
            if (fit == TUxDBGridControlSize::fcBiggest) {
                // fcBiggest records the design size on its first placement, or on the first
                // placement after Assign reset it.
                if (item->FDesignWidth == 0 && item->FDesignHeight == 0) {
                    item->FDesignWidth = w;
                    item->FDesignHeight = h;
                }
                // For example, with a cell 100 wide and a design width of 150, w becomes 150.
                w = std::max(r.Right - r.Left, item->FDesignWidth);
                h = std::max(r.Bottom - r.Top, item->FDesignHeight);
            }
            // Inside the grid where possible: aligned to the cell's right
            // (bottom) edge when it would stick out, never left of (above)
            // the grid's client area.
            int x = r.Left, y = r.Top;
            const int clientRight = origin.X + ClientWidth(), clientBottom = origin.Y + ClientHeight();
            // For example, with origin.X 10 and ClientWidth 300, clientRight is 310. A cell from
            // 250 to 300 with w 150 overflows (400 > 310), so x becomes max(150, 10) = 150.
            if (x + w > clientRight) x = std::max(r.Right - w, origin.X);
            if (y + h > clientBottom) y = std::max(r.Bottom - h, origin.Y);
            control->SetBounds(x, y, w, h);
        }
    }
    control->BringToFront();
    control->SetVisible(true);
    TCustomForm* form = gui::GetParentForm(this);
    // Focus moves only when the grid, the control, the parent and the form are all visible and the
    // control can take focus.
    if (Visible() && control->Visible() && Parent() && Parent()->Visible() && form && form->Visible() &&
        control->CanFocus()) {
        TDBGridOptions saved = Options();
        // dgCancelOnExit is left out while focus moves from the grid to the control. The saved
        // options come back afterwards, whether SetFocus returns or throws.
        SetOptions(saved - TDBGridOptions{O::dgCancelOnExit});
        try {
            control->SetFocus();
        } catch (...) {
            SetOptions(saved);
            throw;
        }
        SetOptions(saved);
    }
}

// Keeps the field, its value and the current record's bookmark. Escape restores this value, and
// ControlStandsOnRememberedCell compares against it.
void TUxDBGrid::RememberControlOldValue()
{
    db::TField* field = SelectedField();
    db::TDataSet* ds = DataLink()->Active() ? DataSource()->DataSet() : nullptr;
    FControlOldField = field;
    FControlOldValue = field ? field->Value() : db::TFieldValue{};
    FControlOldRecord = ds ? ds->GetBookmark() : db::TBookmark{};
}

// With an empty bookmark, ControlStandsOnRememberedCell is false until the state is remembered
// again.
void TUxDBGrid::ForgetControlOldValue()
{
    FControlOldField = nullptr;
    FControlOldValue = {};
    FControlOldRecord.clear();
}

bool TUxDBGrid::ControlStandsOnRememberedCell() const
{
    db::TDataSet* ds = DataLink()->Active() ? DataSource()->DataSet() : nullptr;
    // A bookmark names one record for as long as the data set holds it;
    // records read anew give other bookmarks.
    return ds && FControlOldField && SelectedField() == FControlOldField && !FControlOldRecord.empty() &&
           ds->GetBookmark() == FControlOldRecord;
}

void TUxDBGrid::LinkActive(bool value)
{
    // On deactivation, all control and Boolean state is dropped before the base grid reacts.
    if (!value) {
        FBooleanFieldToEdit = nullptr;
        ForgetControlOldValue();
        CloseControl();
        LeaveControl();
    }
    TUxExDBGrid::LinkActive(value);
}

void TUxDBGrid::DataChanged()
{
    TUxExDBGrid::DataChanged();
    if (!FCurrentControl) return;
    // Posted, cancelled or read anew: the control starts again from what
    // the record holds now.
    if (!DataLink()->Editing()) ForgetControlOldValue();
    // While FDisableCount is non-zero the control is not moved.
    if (FDisableCount == 0) FollowCellWithControl();
}

void TUxDBGrid::FollowCellWithControl()
{
    if (!FCurrentControl || !FCurrentControl->Visible()) return;
    // If the selected field still owns this control, the control is just repositioned over the
    // current cell.
    if (ControlBelongsToSelectedField()) {
        PlaceControl(FCurrentControl, Col(), Row());
        return;
    }
    // What was typed stays in the record, as on leaving any cell; Escape in
    // the grid cancels it.
    CloseControl();
    LeaveControl();
}

bool TUxDBGrid::ControlBelongsToSelectedField() const
{
    db::TField* field = SelectedField();
    TUxDBGridControl* item = field ? FControls->ControlByField(field->FieldName()) : nullptr;
    // Compares names case-insensitively. Callers guarantee FCurrentControl is non-null.
    return item && rtl::AnsiSameText(item->ControlName(), FCurrentControl->Name());
}

void TUxDBGrid::LeaveControl()
{
    TWinControl* control = FCurrentControl;
    if (!control) return;
    // FCurrentControl is cleared before any message is sent, so a reentrant CloseControl or
    // CM_EXIT during WM_KILLFOCUS finds no control.
    FCurrentControl = nullptr;
    control->WindowProc = FOldControlWndProc;
    FOldControlWndProc = nullptr;
    if (control->HandleAllocated()) control->Perform(WM_KILLFOCUS);
    control->SetVisible(false);
    control->RemoveFreeNotification(this);
}

void TUxDBGrid::CloseControl()
{
    if (!FCurrentControl) return;
    // Focus goes back to the grid first. If the control keeps focus, it stays open.
    if (Visible() && FCurrentControl->Focused() && CanFocus()) {
        SetFocus();
        // FCurrentControl is checked again because SetFocus can deliver CM_EXIT to the hook, which
        // may already have left the control.
        if (FCurrentControl && FCurrentControl->Focused()) return;  // the focus would not move
    }
    LeaveControl();
}

void TUxDBGrid::ControlWndProc(TMessage& message)
{
    TWinControl* control = FCurrentControl;
    TUxDBGridControl* item = control ? FControls->ControlByName(control->Name()) : nullptr;
    auto passOn = [&] {
        if (FOldControlWndProc) FOldControlWndProc(message);
    };
    if (message.Msg == WM_KEYDOWN) {
        uint16_t key = static_cast<uint16_t>(message.WParam);
        // Up or Down with no shift key, on a control set to LeaveOnUpDownKey: the control is left,
        // the record posted, and the key replayed to the grid so the row moves.
        if ((key == VK_UP || key == VK_DOWN) && item && item->LeaveOnUpDownKey() &&
            GetShiftState().Empty()) {
            CloseControl();
            LeaveControl();
            if (DataLink()->Active()) DataSource()->DataSet()->CheckBrowseMode();
            uint16_t k = key;
            KeyDown(k, {});
            return;
        }
        passOn();
        return;
    }
    if (message.Msg == WM_CHAR) {
        char16_t ch = static_cast<char16_t>(message.WParam);
        // The grid's OnKeyPress sees the control's characters first, with the grid as sender, and
        // can consume them by zeroing the key.
        if (const auto handler = OnKeyPress) {
            handler(this, ch);
            if (ch == 0) return;
        }
        // Enter leaves with PostOnEnterKey or the item's LeaveOnEnterKey, but it posts only with
        // PostOnEnterKey.
        if (ch == 13 && (FPostOnEnterKey || (item && item->LeaveOnEnterKey()))) {
            CloseControl();
            LeaveControl();
            if (FPostOnEnterKey && DataLink()->Active()) DataSource()->DataSet()->CheckBrowseMode();
            return;
        }
        // Tab always leaves the control. It is replayed with the current shift state, so Shift+Tab
        // moves backwards in the grid.
        if (ch == 9) {
            CloseControl();
            LeaveControl();
            uint16_t k = VK_TAB;
            KeyDown(k, GetShiftState());
            return;
        }
        passOn();
        // Escape first reaches the control through passOn. Then the remembered value is written
        // back, but only when it differs and belongs to this record and field.
        if (ch == 27) {
            db::TField* field = SelectedField();
            // The old value and the cell check are taken before closing, while the remembered
            // state still describes the control.
            const db::TFieldValue old = FControlOldValue;
            // A value remembered from another record or field is never written here.
            const bool own = ControlStandsOnRememberedCell();
            CloseControl();
            LeaveControl();
            if (own && field && field->Value() != old && DataLink()->Edit()) field->SetValue(old);
        }
        return;
    }
    passOn();
    // Adding arrows and Tab to the dialog code makes Windows deliver these keys to the control
    // instead of using them for dialog navigation.
    if (message.Msg == WM_GETDLGCODE && item && item->LeaveOnUpDownKey())
        message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB;
    // CM_EXIT leaves the control only if it is still the current one; earlier steps may already
    // have left it.
    if (message.Msg == CM_EXIT && FCurrentControl == control) LeaveControl();
}

void TUxDBGrid::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TUxExDBGrid::Notification(component, operation);
    // A freed control is only forgotten; its WindowProc is not touched.
    if (operation == rtl::TOperation::opRemove && component == FCurrentControl) {
        FCurrentControl = nullptr;
        FOldControlWndProc = nullptr;
    }
}

} // namespace dbgrids

// --- typing in the in-place editor ----------------------------------------------

namespace dbgrids {

namespace {

// The grid's in-place editor: typed characters go to the grid first; the
// selected column's pick list drops down, and an item taken from it
// becomes the field's text.
class TInternalInplaceEdit : public gui::TInplaceEditList {
public:
    // The editor is created by TUxDBGrid::CreateEditor with the grid as owner.
    explicit TInternalInplaceEdit(rtl::TComponent* owner) : gui::TInplaceEditList(owner) {}
    void KeyPress(char16_t& key) override
    {
        // A read-only column shows its text but takes no typing.
        if (ReadOnlyColumn() && (key == 8 || key >= 32)) key = 0;
        // Enter typed in the cell is the grid's (PostOnEnterKey posts the record).
        // The grid's handlers may free the grid and this editor with it.
        const rtl::TFreeWatch self(this);
        if (auto* grid = dynamic_cast<TUxDBGrid*>(Grid()); grid && key == 13) grid->KeyPress(key);
        if (self.Gone()) return;
        // Remaining keys go to EditorKeyPress, which may complete them from a pick list or lookup
        // and set key to 0.
        if (auto* grid = dynamic_cast<TUxDBGrid*>(Grid()); grid && key != 0) grid->EditorKeyPress(key);
        if (!self.Gone() && key != 0) gui::TInplaceEditList::KeyPress(key);
    }
    void KeyDown(uint16_t& key, TShiftState shift) override
    {
        // Delete is dropped in a read-only column, just as typed characters are.
        if (ReadOnlyColumn() && key == VK_DELETE) key = 0;
        if (key != 0) gui::TInplaceEditList::KeyDown(key, shift);
    }
    // A wheel turn drops the record's pending edit or insert first.
    bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override
    {
        // The pending edit or insert is cancelled before the base class handles the wheel.
        CancelEdit();
        return gui::TInplaceEditList::DoMouseWheelDown(shift, mousePos);
    }
    bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override
    {
        CancelEdit();
        return gui::TInplaceEditList::DoMouseWheelUp(shift, mousePos);
    }
    // The cell's text in its column's font, with the column's pick list.
    void UpdateContents() override
    {
        // The base class loads the text first, then the column's font and pick list are applied.
        gui::TInplaceEditList::UpdateContents();
        if (TColumn* column = SelectedColumn(); column && column->Font()) SetFont(column->Font());
        TakeColumnList();
    }
    void DropDown() override
    {
        // The list is refreshed right before dropping down so it matches the column selected now.
        TakeColumnList();
        gui::TInplaceEditList::DropDown();
    }
    std::string ClassName() const override { return "TInternalInplaceEdit"; }

protected:
    // The base Change runs inside EditorTyping, so SetEditText tolerates conversion errors.
    // EditChanged follows only if the grid still stands.
    void Change() override
    {
        auto* grid = dynamic_cast<TUxDBGrid*>(Grid());
        const rtl::TFreeWatch self(grid);   // OnChange may free the editor with its grid
        if (grid) grid->EditorTyping([this] { gui::TInplaceEditList::Change(); });
        else gui::TInplaceEditList::Change();
        if (grid && !self.Gone()) grid->EditChanged();
    }
    // An item picked from the list is written to the field only when the cell can be modified and
    // the record goes into edit mode. The editor then shows the item fully selected.
    void PickItem(const std::string& item) override
    {
        auto* grid = dynamic_cast<TUxDBGrid*>(Grid());
        db::TField* field = grid && grid->DataLink()->Active() ? grid->SelectedField() : nullptr;
        if (!field || !field->CanModify() || grid->ReadOnly() || !grid->DataLink()->Edit()) return;
        if (field->Text() != item) field->SetAsString(item);
        SetEditText(item);
        SelectAll();
    }

private:
    // Returns nullptr when the selected index is outside the columns.
    TColumn* SelectedColumn() const
    {
        auto* grid = dynamic_cast<TUxDBGrid*>(Grid());
        if (!grid) return nullptr;
        const int index = grid->SelectedIndex();
        return index >= 0 && index < grid->Columns()->Count() ? grid->Columns()->Items(index) : nullptr;
    }
    bool ReadOnlyColumn() const
    {
        TColumn* column = SelectedColumn();
        return column && column->ReadOnly();
    }
    void CancelEdit()
    {
        auto* grid = dynamic_cast<TUxDBGrid*>(Grid());
        if (!grid || !grid->DataLink()->Active()) return;
        db::TDataSet* ds = grid->DataSource()->DataSet();
        if (ds->State() != db::TDataSetState::dsBrowse) ds->Cancel();
    }
    // The editor's list copies the column's pick list and DropDownRows. It is emptied when no
    // column is selected.
    void TakeColumnList()
    {
        auto* grid = dynamic_cast<TUxDBGrid*>(Grid());
        if (!grid) return;
        int index = grid->SelectedIndex();
        TColumn* column = index >= 0 && index < grid->Columns()->Count() ? grid->Columns()->Items(index) : nullptr;
        if (column) {
            PickList()->Assign(column->PickList());
            SetDropDownRows(column->DropDownRows());
        } else {
            PickList()->Clear();
        }
    }
};

// UTF-16 lengths are used for editor selection positions, while fields and pick lists hold UTF-8.
std::u16string U16(const std::string& s) { return rtl::UTF8ToUTF16(s); }
std::string U8(const std::u16string& s) { return rtl::UTF16ToUTF8(s); }

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // Compares the first prefix.size() bytes case-insensitively, and only when text is at least
    // that long and CharacterEndsAt accepts that position.
    return text.size() >= prefix.size() && db::CharacterEndsAt(text, prefix.size()) &&
           rtl::AnsiSameText(text.substr(0, prefix.size()), prefix);
}

} // namespace

// Every in-place editor of the grid is a TInternalInplaceEdit owned by the grid.
gui::TInplaceEdit* TUxDBGrid::CreateEditor() { return new TInternalInplaceEdit(this); }

void TUxDBGrid::EditorTyping(const std::function<void()>& change)
{
    const rtl::TFreeWatch self(this);  // the field's handlers may free the grid
    // FEditorTyping is held at true while change runs; the scope object is given the watch on the
    // grid.
    rtl::TRestoreWhileThere typing(self, FEditorTyping, true);
    change();
}

void TUxDBGrid::SetEditText(int aCol, int aRow, const std::string& value)
{
    // A read-only column's cell is not written from the editor.
    const int index = RawToDataColumn(aCol);
    if (index >= 0 && index < Columns()->Count() && Columns()->Items(index)->ReadOnly()) return;
    // Outside typing, pending text is cleared first and conversion errors reach the caller.
    if (!FEditorTyping) {
        FEditorPending = false;
        TUxExDBGrid::SetEditText(aCol, aRow, value);
        return;
    }
    // While typing, a text the field does not take yet is kept.
    const rtl::TFreeWatch self(this);  // the field's handlers may free the grid
    // A conversion error while typing keeps the editor's text and sets FEditorPending. Enter then
    // calls UpdateText, which raises it.
    try {
        TUxExDBGrid::SetEditText(aCol, aRow, value);
        if (!self.Gone()) FEditorPending = false;
    } catch (const rtl::EConvertError&) {
        if (!self.Gone()) FEditorPending = true;
    }
}

void TUxDBGrid::TypeToCell(char16_t key)
{
    std::string text = InplaceEditor() ? InplaceEditor()->EditText() : std::string();
    // FWord, the word typed so far, restarts when the editor text no longer begins with it.
    if (!StartsWithNoCase(text, FWord)) FWord.clear();
    // Backspace removes the last UTF-16 unit: "ab" becomes "a", and "a" becomes empty. Any other
    // key is appended.
    if (key == 8) {
        std::u16string w = U16(FWord);
        if (w.size() <= 1) FWord.clear();
        else FWord = U8(w.substr(0, w.size() - 1));
    } else {
        FWord += U8(std::u16string(1, key));
    }
}

// The typed word completed to the first lookup record whose text starts
// with it: the record's key goes into the key field, its text into the
// editor, the rest of it selected.  The search's scroll handlers may free
// the grid or the lookup data set, the edit's handlers the grid or the data
// set: each step runs only while what it uses stands.
void TUxDBGrid::CompleteFromLookup(db::TField* field, TInplaceEdit* editor, char16_t& key)
{
    TypeToCell(key);
    db::TDataSet* lookup = field->LookupDataSet();
    if (!lookup || !lookup->Active()) return;
    const rtl::TFreeWatch self(this);
    const db::TDataSetWatch lookupAlive(lookup);
    const db::TDataSetWatch dataAlive(field->DataSet());
    const std::string keyFields = field->KeyFields(), lookupKeys = field->LookupKeyFields(),
                      lookupResult = field->LookupResultField();
    bool found = false;
    {
        // Controls stay disabled during the search. Case-insensitive partial-key Locate finds the
        // first record whose result text starts with FWord.
        db::TControlsDisabledScope quiet(lookup);
        found = lookup->Locate(lookupResult, FWord,
                               {db::TLocateOption::loCaseInsensitive, db::TLocateOption::loPartialKey});
    }
    auto standing = [&] { return !self.Gone() && !lookupAlive.Gone() && !dataAlive.Gone(); };
    if (!found || !standing()) return;
    // Edit may run handlers, so everything is checked again afterwards.
    DataLink()->Edit();
    if (!standing()) return;
    db::TField* keyField = dataAlive.DataSet()->FindField(keyFields);
    // The key field is written only when the edited data set has it and it can be modified.
    if (keyField && keyField->CanModify()) keyField->SetValue(lookup->FieldByName(lookupKeys)->Value());
    if (!standing()) return;
    const std::string shown = lookup->FieldByName(lookupResult)->AsString();
    editor->SetEditText(shown);
    // For example, FWord "Sm" and shown "Smith" give SetSel(2, 3), which selects "ith".
    const int start = static_cast<int>(U16(FWord).size());
    editor->SetSel(start, static_cast<int>(U16(shown).size()) - start);
    // The key is consumed because the completed text already contains it.
    key = 0;
}

void TUxDBGrid::EditorKeyPress(char16_t& key)
{
    TInplaceEdit* editor = InplaceEditor();
    db::TField* field = DataLink()->Active() ? SelectedField() : nullptr;
    // Only Backspace and printable keys on a visible editor over a writable cell go further.
    if (!editor || !editor->Visible() || !field || (key != 8 && key < 32)) return;
    db::TDataSet* ds = DataSource()->DataSet();
    int index = SelectedIndex();
    TColumn* column = index >= 0 && index < Columns()->Count() ? Columns()->Items(index) : nullptr;
    if (!ds->CanModify() || ReadOnly() || !column || column->ReadOnly() || field->ReadOnly()) return;

    // FCharList marks which characters below 256 start completion. Characters from 256 up never
    // do.
    const bool listed = key < 256 && FCharList.test(key);
    if (field->FieldKind() == db::TFieldKind::fkLookup) {
        if (!listed) return;
        // Complete from the lookup data set; errors here are swallowed.
        try {
            CompleteFromLookup(field, editor, key);
        } catch (...) {
        }
        return;
    }
    if (field->FieldKind() != db::TFieldKind::fkData) return;
    // Real numbers take either mark as the decimal separator.
    const db::TFieldType type = field->DataType();
    // For ftFloat and ftExtended, either '.' or ',' becomes the locale's decimal separator.
    if ((type == db::TFieldType::ftFloat || type == db::TFieldType::ftExtended) && (key == '.' || key == ','))
        key = static_cast<char16_t>(rtl::FormatSettings().DecimalSeparator);
    // Completion needs a listed key and a non-empty pick list on the column.
    if (!listed || column->PickList()->Count() == 0) return;
    // The text as it would be after the key, then the first pick-list item
    // that starts with it.
    std::u16string text = U16(editor->EditText());
    // The selection kept within the text, whatever the editor reports.
    const int size = static_cast<int>(text.size());
    // For example, with text "abc", a reported SelStart of 5 becomes 3 and a SelLength of 4
    // becomes 0.
    const int selStart = std::clamp(editor->SelStart(), 0, size);
    const int selLength = std::clamp(editor->SelLength(), 0, size - selStart);
    int caret;
    // For example, text "Rex" with the caret at 3 and no selection gives "Re", caret 2. Backspace
    // with a selection deletes just the selection.
    if (key == 8) {
        if (selLength > 0) {
            text.erase(selStart, selLength);
            caret = selStart;
        } else if (selStart > 0) {
            text.erase(selStart - 1, 1);
            caret = selStart - 1;
        } else {
            caret = 0;
        }
    } else {
        // The key replaces the selection: "Ro" with selStart 1 and selLength 1, typing 'e', gives
        // "Re" with the caret at 2.
        text = text.substr(0, selStart) + key + text.substr(selStart + selLength);
        caret = selStart + 1;
    }
    // Only the text before the caret is matched. An empty prefix, such as Backspace at the start,
    // completes nothing.
    std::string typed = U8(text.substr(0, caret));
    if (typed.empty()) return;
    // The first matching item in list order wins. With "Re" and the item "Red", the editor shows
    // "Red" and SetSel(2, 1) selects "d".
    for (int i = 0; i < column->PickList()->Count(); ++i) {
        const std::string& item = column->PickList()->Strings(i);
        if (!StartsWithNoCase(item, typed)) continue;
        DataLink()->Edit();
        if (field->Text() != item) field->SetAsString(item);
        editor->SetEditText(item);
        editor->SetSel(caret, static_cast<int>(U16(item).size()) - caret);
        key = 0;
        return;
    }
}

} // namespace dbgrids
