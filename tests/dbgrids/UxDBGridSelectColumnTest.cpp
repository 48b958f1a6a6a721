// The column selection dialog, driven headless: its list, the field-name
// box, the last tick that cannot go, OK and Escape, its size and place.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "dbgrids/UxDBGridSelectColumnForm.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Monitors.h"

using namespace dbgrids;
using namespace gui;

namespace {

struct DialogFixture : ::testing::Test {
    // The fixture's form is the owner of the data set, the data source and the grid, so those raw
    // pointers are valid only while Form lives. The dialog is created without an owner and is held
    // here instead.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    db::TMemDataSet* Data = nullptr;
    TUxDBGrid* Grid = nullptr;
    std::unique_ptr<TfrmSelectColumn> Dialog;

    void SetUp() override
    {
        // The form has a fixed 500 by 400 size, so the grid's 400 by 300 bounds fit inside it.
        Form->SetBounds(0, 0, 500, 400);
        Data = new db::TMemDataSet(Form.get());
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("DT", db::TFieldType::ftString, 12);
        Data->AddFieldDef("Gamma", db::TFieldType::ftFloat);
        Data->AppendRecord({int64_t(1), std::string("2024 Apr 08"), 0.34L});
        Data->Open();
        auto* source = new db::TDataSource(Form.get());
        source->SetDataSet(Data);
        Grid = new TUxDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(10, 10, 400, 300);
        Grid->SetDataSource(source);
        // Columns are added in the order DT, CatNo, Gamma, which differs from the field order
        // CatNo, DT, Gamma. That lets the tests tell field-order listing apart from grid-order
        // listing, and it puts CatNo at column index 1.
        for (const char* name : {"DT", "CatNo", "Gamma"}) Grid->Columns()->Add()->SetFieldName(name);
        Grid->Columns()->Items(1)->Title()->SetCaption("Cat. no");
        // SetGrid and SetDataSource must both come before any FillList call, because the list is
        // built from the grid's columns and the data set's fields.
        Dialog = std::make_unique<TfrmSelectColumn>(nullptr);
        Dialog->SetGrid(Grid);
        Dialog->SetDataSource(source);
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        // Returns the check list's item texts in list order, for whole-list comparisons.
        for (int i = 0; i < Dialog->clbList->Count(); ++i) out.push_back(Dialog->clbList->Items()->Strings(i));
        return out;
    }
};

} // namespace

TEST_F(DialogFixture, ListsFieldsInFieldOrderWithTheirTicks)
{
    Data->FieldByName("Gamma")->SetVisible(false);
    Dialog->FillList();
    // Field order (CatNo, DT, Gamma), captions from the column titles.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Cat. no", "DT", "Gamma"}));
    // The first item (CatNo, in field order) maps back to grid column 1, because CatNo was the
    // second column added.
    EXPECT_EQ(Dialog->ColumnOfItem(0), 1);
    EXPECT_TRUE(Dialog->clbList->Checked(0));
    EXPECT_FALSE(Dialog->clbList->Checked(2));  // hidden field
    EXPECT_EQ(Dialog->clbList->ItemIndex(), 0);
    // The field-name check box stays hidden while its caption is empty, and FillList shows it once
    // a caption is set.
    EXPECT_FALSE(Dialog->cbWithFieldName->Visible());  // no text: never shown

    Dialog->cbWithFieldName->SetCaption("Field names");
    Dialog->FillList();
    EXPECT_TRUE(Dialog->cbWithFieldName->Visible());
    Dialog->cbWithFieldName->SetChecked(true);
    Dialog->FillList();
    // With field names on, " [FieldName]" is appended only where the caption differs from the
    // field name, so "DT" stays bare.
    EXPECT_EQ(Texts()[0], "Cat. no [CatNo]");
    EXPECT_EQ(Texts()[1], "DT");
    // Left for a person to look at.
    Dialog->Show();
    // The bitmap goes to a screenshots folder beside the runtime directory's parent, which is
    // created if it is absent.
    auto shots = std::filesystem::path(TEC_RUNTIME_DIR).parent_path() / "tests" / "screenshots";
    std::filesystem::create_directories(shots);
    Dialog->GetImage()->SaveToFile((shots / "dbgrids-select-columns.bmp").string());
    Dialog->Hide();

    // With grid order, the list follows the columns: DT, CatNo, Gamma.
    Dialog->SetSelectColumn(TSelectColumn::scGrid);  // grid order
    Dialog->FillList();
    EXPECT_EQ(Texts()[0], "DT");
}

TEST_F(DialogFixture, TheLastTickStaysAndOkOrEscapeDecide)
{
    auto scripted = std::make_unique<TScriptedDialogService>();
    TScriptedDialogService* dialogs = scripted.get();
    // SetDialogService swaps in the scripted service, which records each message instead of
    // showing it. The previous service is handed back and restored at the end of the test.
    auto previous = SetDialogService(std::move(scripted));
    Dialog->FillList();
    // Unticking items 2 and 1 leaves item 0 as the only tick, and no warning is recorded yet.
    Dialog->clbList->ToggleByUser(2);
    Dialog->clbList->ToggleByUser(1);
    EXPECT_TRUE(dialogs->Calls.empty());
    Dialog->clbList->ToggleByUser(0);  // the last one
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(dialogs->Calls[0].Text, "At least one column must be visible!");
    // After the warning, the refused tick is put back, so at least one item always stays ticked.
    EXPECT_TRUE(Dialog->clbList->Checked(0));  // the selected item ticked again
    EXPECT_TRUE(Dialog->CanHide());

    // Escape: nothing changes.
    uint16_t esc = VK_ESCAPE;
    // Escape sets mrCancel and marks no column update, so closing leaves all three grid columns
    // visible.
    Dialog->KeyDown(esc, {});
    EXPECT_EQ(Dialog->ModalResult(), mrCancel);
    EXPECT_FALSE(Dialog->ColumnUpdate());
    Dialog->Close();
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(Grid->Columns()->Items(c)->Visible());

    // OK hides the unticked columns only.
    auto ok = std::make_unique<TfrmSelectColumn>(nullptr);
    ok->SetGrid(Grid);
    ok->SetDataSource(Grid->DataSource());
    ok->FillList();
    // Item 1 in field order is DT, which is grid column 0, so only Items(0) is expected to become
    // hidden.
    ok->clbList->ToggleByUser(1);  // DT
    ok->SetModalResult(mrOk);
    ok->Close();
    EXPECT_FALSE(Grid->Columns()->Items(0)->Visible());
    EXPECT_TRUE(Grid->Columns()->Items(1)->Visible());
    EXPECT_TRUE(Grid->Columns()->Items(2)->Visible());
    SetDialogService(std::move(previous));
}

// A column shown for a field hidden by default is listed unticked: OK with
// no tick changed (or one changed and changed back) leaves every column as it was.
TEST_F(DialogFixture, OkWithoutAChangeLeavesTheColumns)
{
    Data->FieldByName("Gamma")->SetVisible(false);
    Dialog->FillList();
    ASSERT_FALSE(Dialog->clbList->Checked(2));
    Dialog->clbList->ToggleByUser(1);
    Dialog->clbList->ToggleByUser(1);
    Dialog->SetModalResult(mrOk);
    Dialog->Close();
    // Gamma is listed unticked only because its field is hidden by default. Since its tick never
    // changed, OK does not hide its still-visible column, and DT, toggled twice, also ends where
    // it began.
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(Grid->Columns()->Items(c)->Visible()) << c;
}

TEST_F(DialogFixture, SizeFollowsTheItemsAndPlaceStaysInTheWorkArea)
{
    Grid->Columns()->Clear();
    // These columns name no field of the data set, and the dialog lists them anyway in grid order.
    for (int i = 0; i < 12; ++i) Grid->Columns()->Add()->SetFieldName("F" + std::to_string(i));
    Dialog->SetSelectColumn(TSelectColumn::scGrid);
    Dialog->FillList();
    EXPECT_EQ(Dialog->clbList->Count(), 12);
    EXPECT_GE(Dialog->clbList->ClientHeight(), 12 * TfrmSelectColumn::kItemHeight);  // 156
    for (int i = 12; i < 40; ++i) Grid->Columns()->Add()->SetFieldName("F" + std::to_string(i));
    Dialog->FillList();
    // With 40 items the dialog's client height stops at 400 rather than growing with the list.
    EXPECT_EQ(Dialog->ClientHeight(), 400);

    TRect cell = Grid->CellRect(0, 0);
    TPoint below = Grid->ClientToScreen({cell.Left, cell.Bottom + 1});
    TRect wide{0, 0, 2000, 2000};
    // In a roomy work area, the dialog goes just below the grid's first cell, in screen
    // coordinates.
    EXPECT_EQ(SelectColumnDialogPosition(Grid, 189, 217, wide), below);
    TRect tight{0, 0, below.X + 100, below.Y + 100};
    // In a tight area, the 189 by 217 dialog is pulled back so its right and bottom edges meet the
    // area's edges, but never past 0. For example, with Right equal to below.X plus 100, X becomes
    // below.X minus 89.
    TPoint p = SelectColumnDialogPosition(Grid, 189, 217, tight);
    EXPECT_EQ(p.X, std::max(0, tight.Right - 189));
    EXPECT_EQ(p.Y, std::max(0, tight.Bottom - 217));
}

TEST_F(DialogFixture, TheOwnerMayHandleTheRequest)
{
    int asked = 0;
    // Setting defaultDialog to false tells ShowColumnsDialog that the owner has handled the
    // request. The handler is expected to run exactly once.
    Grid->OnSelectColumns = [&](TUxDBGrid*, bool& defaultDialog) {
        ++asked;
        defaultDialog = false;
    };
    Grid->ShowColumnsDialog();
    EXPECT_EQ(asked, 1);
}

TEST_F(DialogFixture, WorkAreaNearTheGridIsAScreensArea)
{
    TRect area = WorkAreaNearest(Grid);
    EXPECT_GT(area.Width(), 0);
    EXPECT_GT(area.Height(), 0);
    // With no grid given, the work area falls back to the screen's own work area.
    EXPECT_EQ(WorkAreaNearest(nullptr), Screen->WorkAreaRect());
}

// The whole request as the user meets it: the grid's texts on the dialog
// (in any script), the list shown below the grid's first cell, one column
// unticked and OK: that column hides, the dialog is freed.
TEST_F(DialogFixture, ShowColumnsDialogCarriesTheGridsTexts)
{
    Form->Show();
    // The form's own activation first: the dialog lists the columns anew
    // whenever it is activated, ticks undone.
    for (int i = 0; i < 20 && Screen->ActiveForm() != Form.get(); ++i) Application->ProcessMessages();
    // One more pass of the message loop lets the form's activation finish before the texts change.
    Application->ProcessMessages();
    Grid->Columns()->Items(0)->Title()->SetCaption("Дата");
    Grid->Columns()->Items(2)->Title()->SetCaption("GAMMA");  // the field name in other case
    // The grid's dialog strings are taken by reference, so the edits below reach the dialog that
    // ShowColumnsDialog creates.
    TUxSelectDialogColumnStrings& texts = Grid->SelectColumnsDialogStrings();
    texts.Caption = "Столбцы";
    texts.RealNamesOption = "Имена полей";
    texts.OK = "&Готово";
    texts.NoSelectionWarning = "Хотя бы один столбец!";
    // The form count is recorded so the test can check that the dialog was freed after closing.
    const int formsBefore = Screen->FormCount();
    struct Seen {
        std::string caption, option, ok, warning;
        std::vector<std::string> items;
        bool optionShown = false;
        TPoint topLeft;
    } seen;
    TTimer timer(nullptr);
    timer.SetInterval(1);
    // The timer fires from inside the modal loop. It waits until the dialog is active, since the
    // list is filled on activation. It then disables itself so it acts only once, reads the texts,
    // refills the list with field names, unticks DT and ends the dialog with OK.
    timer.OnTimer = [&](rtl::TObject*) {
        auto* dialog = dynamic_cast<TfrmSelectColumn*>(Screen->ActiveForm());
        if (!dialog || !dialog->Active()) return;  // filled on activation
        timer.SetEnabled(false);
        seen.caption = dialog->Caption();
        seen.option = dialog->cbWithFieldName->Caption();
        seen.ok = dialog->ButtonOK->Caption();
        seen.warning = dialog->NoSelectionWarning();
        seen.optionShown = dialog->cbWithFieldName->Visible();
        dialog->cbWithFieldName->SetChecked(true);
        dialog->FillList();
        for (int i = 0; i < dialog->clbList->Count(); ++i) seen.items.push_back(dialog->clbList->Items()->Strings(i));
        seen.topLeft = {dialog->Left(), dialog->Top()};
        dialog->clbList->ToggleByUser(1);  // Дата (DT)
        dialog->SetModalResult(mrOk);
    };
    timer.SetEnabled(true);
    Grid->ShowColumnsDialog();
    EXPECT_EQ(seen.caption, "Столбцы");
    EXPECT_EQ(seen.option, "Имена полей");
    EXPECT_EQ(seen.ok, "&Готово");
    EXPECT_EQ(seen.warning, "Хотя бы один столбец!");
    EXPECT_TRUE(seen.optionShown);
    // "GAMMA" gets no field-name suffix because it differs from "Gamma" only in letter case.
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Cat. no [CatNo]", "Дата [DT]", "GAMMA"}));
    const TRect cell = Grid->CellRect(0, 0);
    const TRect work = WorkAreaNearest(Grid);
    const TPoint below = Grid->ClientToScreen({cell.Left, cell.Bottom + 1});
    // The expected X is below.X clamped between the work area's left edge and its right edge minus
    // the dialog width.
    EXPECT_EQ(seen.topLeft.X, std::max(work.Left, std::min(below.X, work.Right - Dialog->Width())));
    EXPECT_FALSE(Grid->Columns()->Items(0)->Visible());
    EXPECT_TRUE(Grid->Columns()->Items(1)->Visible());
    EXPECT_TRUE(Grid->Columns()->Items(2)->Visible());
    // The form count is back to where it was, so the dialog no longer exists once
    // ShowColumnsDialog returns.
    EXPECT_EQ(Screen->FormCount(), formsBefore);
}
