/*
 * Lets the user pick which grid columns are visible, using a dialog built in code with a check
 * list of columns, a field-name option and an OK button. ShowColumnsDialog builds the form, places
 * it under the grid's first cell, passes in the grid, data source, mode and texts, then shows it
 * modally and frees it. Each activation runs FillList, which rebuilds the items and records the
 * ticks it set in FFilledTicks. ListClickCheck stops the last tick from being removed. On an OK
 * close, DoClose runs ApplyColumns, which changes only the columns whose tick differs from the
 * recorded one.
 */
#include "dbgrids/UxDBGridSelectColumnForm.h"

#include <algorithm>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Monitors.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"

namespace dbgrids {

using namespace gui;

TfrmSelectColumn::TfrmSelectColumn(rtl::TComponent* owner) : TUxForm(owner)
{
    SetCaption("Select columns");
    SetBorderIcons({});
    SetBorderStyle(TBorderStyle::bsSizeToolWin);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetKeyPreview(true);
    Constraints()->MinHeight = 140;
    Constraints()->MinWidth = 100;
    SetClientWidth(189);
    SetClientHeight(217);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(TAlign::alBottom);
    Panel1->SetHeight(50);
    Panel1->SetBevelOuter(TBevelCut::bvNone);
    Panel1->SetCaption("");

    cbWithFieldName = new TCheckBox(this);
    cbWithFieldName->SetName("cbWithFieldName");
    cbWithFieldName->SetParent(Panel1);
    cbWithFieldName->SetBounds(18, -2, 165, 25);
    cbWithFieldName->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akRight, TAnchorKind::akTop});
    cbWithFieldName->SetVisible(false);
    // Refills the list so the captions gain or lose the bracketed field names.
    cbWithFieldName->OnClick = [this](rtl::TObject*) { FillList(); };

    ButtonOK = new TButton(this);
    ButtonOK->SetName("ButtonOK");
    ButtonOK->SetParent(Panel1);
    ButtonOK->SetBounds(56, 19, 75, 25);
    ButtonOK->SetCaption("&OK");
    ButtonOK->SetDefault(true);
    ButtonOK->SetModalResult(mrOk);

    clbList = new TCheckListBox(this);
    clbList->SetName("clbList");
    clbList->SetParent(this);
    clbList->SetAlign(TAlign::alClient);
    clbList->SetItemHeight(kItemHeight);
    clbList->OnClickCheck = [this](rtl::TObject*) { ListClickCheck(); };
}

TfrmSelectColumn::~TfrmSelectColumn()
{
    if (clbList) {
        clbList->OnClickCheck = nullptr;
        clbList->Items()->Clear();
    }
}

void TfrmSelectColumn::Activate()
{
    TUxForm::Activate();
    // Refilling on each activation reads the grid's current columns and resets FFilledTicks, so
    // ApplyColumns compares against what this showing displayed.
    FillList();
}

int TfrmSelectColumn::ColumnOfItem(int item) const
{
    rtl::TObject* o = clbList->Items()->Objects(item);
    // Each item stores its column index as the pointer value rather than an object. For example,
    // an item added with 3 gives back column 3.
    return static_cast<int>(reinterpret_cast<intptr_t>(o));
}

void TfrmSelectColumn::FillList()
{
    if (!FUxDBGrid) return;
    clbList->Items()->Clear();
    cbWithFieldName->SetVisible(false);
    TDBGridColumns* columns = FUxDBGrid->Columns();
    struct Entry {
        int Column;
        bool Ticked;
    };
    std::vector<Entry> entries;
    db::TDataSet* ds = FDataSource ? FDataSource->DataSet() : nullptr;
    // In data-set order, each field is listed through the first column with the same field name,
    // and is ticked only if both the column and the field are visible. Fields with no column are
    // left out. In the other mode, or with no data set, every column is listed in grid order.
    if (FSelectColumn == TSelectColumn::scDataBase && ds) {
        for (int f = 0; f < ds->FieldCount(); ++f) {
            db::TField* field = ds->Fields(f);
            for (int c = 0; c < columns->Count(); ++c)
                if (columns->Items(c)->FieldName() == field->FieldName()) {
                    entries.push_back({c, columns->Items(c)->Visible() && field->Visible()});
                    break;
                }
        }
    } else {
        for (int c = 0; c < columns->Count(); ++c) entries.push_back({c, columns->Items(c)->Visible()});
    }
    // The name option needs a caption, which ShowColumnsDialog supplies, and at least one title
    // that differs from its field name regardless of case. For example, title "Customer" with
    // field "CUST_NAME" and the box checked gives "Customer [CUST_NAME]".
    const bool offerNames = !cbWithFieldName->Caption().empty();
    std::vector<std::string> texts;
    for (const Entry& e : entries) {
        TColumn* column = columns->Items(e.Column);
        std::string caption = column->Title()->Caption();
        if (!rtl::AnsiSameText(caption, column->FieldName()) && offerNames) {
            cbWithFieldName->SetVisible(true);
            if (cbWithFieldName->Checked()) caption += " [" + column->FieldName() + "]";
        }
        texts.push_back(caption);
    }
    clbList->Items()->BeginUpdate();
    auto updated = rtl::OnScopeExitCallingOut([this] { clbList->Items()->EndUpdate(); });
    for (std::size_t i = 0; i < entries.size(); ++i)
        clbList->Items()->AddObject(texts[i], reinterpret_cast<rtl::TObject*>(static_cast<intptr_t>(entries[i].Column)));
    // The guard ends the update if AddObject throws. Running it here closes the update before the
    // ticks are set.
    updated.Run();
    FFilledTicks.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        clbList->SetChecked(static_cast<int>(i), entries[i].Ticked);
        FFilledTicks.push_back(entries[i].Ticked);
    }
    if (!entries.empty()) clbList->SetItemIndex(0);
    // The form fits the items, up to a list of 400 pixels.
    const int wanted = static_cast<int>(entries.size()) * kItemHeight;
    // Each step grows the form by one item height until the list fits, with at most 100 steps. For
    // example, 10 items want 130 < 400, so the form grows in 13-pixel steps. 40 items want 520,
    // which sets the form's client height, panel included, to 400.
    if (wanted < kMaxListHeight) {
        for (int guard = 0; clbList->ClientHeight() < wanted && guard < 100; ++guard)
            SetHeight(Height() + kItemHeight);
    } else {
        SetClientHeight(kMaxListHeight);
    }
}

void TfrmSelectColumn::ListClickCheck()
{
    bool any = false;
    for (int i = 0; i < clbList->Count(); ++i) any = any || clbList->Checked(i);
    FCanHide = clbList->Count() == 0 || any;
    if (!any && clbList->Count() > 0) {
        // The warning dialog may free this form, so no member is touched once it has gone.
        const rtl::TFreeWatch self(this);
        MessageDlg(FNoSelectionWarning, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        if (self.Gone()) return;
        // This re-ticks the current item so that one column stays visible.
        if (clbList->ItemIndex() >= 0) clbList->SetChecked(clbList->ItemIndex(), true);
        FCanHide = true;
    }
}

void TfrmSelectColumn::ApplyColumns()
{
    if (!FUxDBGrid) return;
    FUxDBGrid->BeginUpdate();
    try {
        // A tick left as the list showed it changes nothing: a column shown
        // for a field hidden by default was listed unticked and stays shown.
        for (int i = 0; i < clbList->Count(); ++i) {
            const bool checked = clbList->Checked(i);
            // An unchanged tick is skipped. Items past the recorded ticks are always applied.
            if (static_cast<std::size_t>(i) < FFilledTicks.size() && FFilledTicks[static_cast<std::size_t>(i)] == checked)
                continue;
            int c = ColumnOfItem(i);
            // The index is checked because the grid's columns may have changed since the list was
            // filled.
            if (c >= 0 && c < FUxDBGrid->Columns()->Count()) FUxDBGrid->Columns()->Items(c)->SetVisible(checked);
        }
    } catch (...) {
        FUxDBGrid->EndUpdate();
        throw;
    }
    FUxDBGrid->EndUpdate();
}

void TfrmSelectColumn::KeyDown(uint16_t& key, TShiftState shift)
{
    if (key == VK_ESCAPE) {
        // DoClose reads this flag, so closing with Escape applies nothing.
        FColumnUpdate = false;
        SetModalResult(mrCancel);
        key = 0;
        return;
    }
    TUxForm::KeyDown(key, shift);
}

void TfrmSelectColumn::DoClose(TCloseAction& action)
{
    // Changes are applied only when the form closes with OK, was not cancelled with Escape, and
    // still has a tick.
    if (ModalResult() == mrOk && FColumnUpdate && FCanHide && FUxDBGrid) ApplyColumns();
    TUxForm::DoClose(action);
}

TPoint SelectColumnDialogPosition(TUxDBGrid* grid, int width, int height, const TRect& workArea)
{
    TRect cell = grid->CellRect(0, 0);
    // The point is one pixel below the cell's bottom-left corner, converted to screen coordinates.
    // OntoWorkArea then moves the rectangle into the work area.
    const TPoint p = grid->ClientToScreen({cell.Left, cell.Bottom + 1});
    return OntoWorkArea(Bounds(p.X, p.Y, width, height), workArea).TopLeft();
}

} // namespace dbgrids

namespace dbgrids {

void TUxDBGrid::ShowColumnsDialog()
{
    bool defaultDialog = true;
    // A handler can clear defaultDialog to replace the dialog. Invalidate still runs either way.
    if (const auto handler = OnSelectColumns) handler(this, defaultDialog);
    if (defaultDialog) {
        auto form = std::make_unique<TfrmSelectColumn>(gui::Application);
        gui::TRect cell = CellRect(0, 0);
        // An empty first cell leaves the form at its default position.
        if (!cell.IsEmpty()) {
            gui::TPoint p = SelectColumnDialogPosition(this, form->Width(), form->Height(), gui::WorkAreaNearest(this));
            form->SetBounds(p.X, p.Y, form->Width(), form->Height());
        }
        form->SetGrid(this);
        form->SetDataSource(DataSource());
        form->SetSelectColumn(SelectColumn());
        form->SetCaption(FSelectColumnsDialogStrings.Caption);
        form->cbWithFieldName->SetCaption(FSelectColumnsDialogStrings.RealNamesOption);
        form->ButtonOK->SetCaption(FSelectColumnsDialogStrings.OK);
        form->SetNoSelectionWarning(FSelectColumnsDialogStrings.NoSelectionWarning);
        // A handler inside the dialog may free the grid (or the dialog).
        const rtl::TFreeWatch self(this);
        const rtl::TFreeWatch dialog(form.get());
        form->ShowModal();
        // If the dialog freed itself while shown, the pointer is released so it is not deleted a
        // second time.
        if (dialog.Gone()) form.release();
        if (self.Gone()) return;
    }
    Invalidate();
}

} // namespace dbgrids
