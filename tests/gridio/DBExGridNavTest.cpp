// The data-aware grid's rows in step with the data set: keys, wheel,
// scroll-bar messages, the non-sequenced window, export runs, deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "DBExGridTestFixture.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "gridio/GridFiles.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"

namespace dbex_grid_nav_test {

using namespace gridio;
using namespace dbexgrid_test;

namespace {

// Twenty records, so that the window of records is smaller than the data.
struct LongFixture : DBExFixture {
    void SetUp() override
    {
        DBExFixture::SetUp();
        for (int i = 6; i <= 40; ++i)
            Data->AppendRecord({int64_t(i), "Rec" + std::to_string(i), int64_t(0), std::string("N")});
        Data->First();
    }
};

// A 10,000-record SQLite table of eight text columns in a grid narrower
// than its columns, scrolled to the right.
struct SQLiteNavFixture : ::testing::Test {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    std::string File = ::testing::TempDir() + "/dbexgrid-nav-" + std::to_string(::getpid()) + ".db";
    db::TSQLiteTable* Table = nullptr;
    TTestDBGrid* Grid = nullptr;

    void SetUp() override
    {
        std::filesystem::remove(File);
        std::string sql = "CREATE TABLE T (A TEXT, B TEXT, C TEXT, D TEXT, E TEXT, F TEXT, G TEXT, H TEXT); BEGIN;";
        for (int i = 1; i <= 10000; ++i) {
            const std::string v = "'r" + std::to_string(i) + "'";
            sql += "INSERT INTO T VALUES (" + v + "," + v + "," + v + "," + v + "," + v + "," + v + "," + v + "," +
                   v + ");";
        }
        db::ExecuteSQLiteScript(File, sql + "COMMIT;");
        Form->SetBounds(0, 0, 320, 300);
        Table = new db::TSQLiteTable(Form.get());
        Table->SetDatabaseFile(File);
        Table->SetTableName("T");
        auto* source = new db::TDataSource(Form.get());
        source->SetDataSet(Table);
        Grid = new TTestDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 300, 280);
        Grid->SetDefaultColWidth(80);
        Grid->SetDataSource(source);
        Table->Open();
        Grid->Select(1, 1);
        Grid->SetLeftCol(5);
    }
    void TearDown() override
    {
        Form.reset();
        std::filesystem::remove(File);
    }
};

struct UnnumberedFixture : LongFixture {
    db::TMemDataSet* MakeData() override { return new TUnnumberedData(Form.get()); }
    // The current record by its key (the data set has no record numbers).
    int Id() { return Data->FieldByName("Id")->AsInteger(); }
};

} // namespace

TEST_F(LongFixture, KeysMoveTheRecordAndTheRow)
{
    EXPECT_EQ(Grid->RowCount(), 41);
    EXPECT_EQ(Grid->Row(), 1);
    Grid->Key(gui::VK_DOWN);
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->RecNo(), 3);
    EXPECT_EQ(Grid->Row(), 3);
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->RecNo(), 2);
    EXPECT_EQ(Grid->Row(), 2);
    Grid->Key(gui::VK_END, gui::TShiftState{gui::TShiftStateItem::ssCtrl});
    EXPECT_EQ(Data->RecNo(), 40);
    EXPECT_EQ(Grid->Row(), 40);
    // The visible rows show records that the link holds.
    const int top = Grid->TopRow();
    EXPECT_GT(top, 1);
    EXPECT_EQ(Grid->GetCellText(2, top), "Rec" + std::to_string(top));
    EXPECT_EQ(Grid->GetCellText(2, 40), "Rec40");
    Grid->Key(gui::VK_PRIOR);
    EXPECT_LT(Data->RecNo(), 40);
    EXPECT_EQ(Grid->Row(), Data->RecNo());
    EXPECT_EQ(Grid->GetCellText(1, Grid->Row()), std::to_string(Data->RecNo()));
    Grid->Key(gui::VK_HOME, gui::TShiftState{gui::TShiftStateItem::ssCtrl});
    EXPECT_EQ(Data->RecNo(), 1);
    EXPECT_EQ(Grid->TopRow(), 1);
}

TEST_F(LongFixture, WheelAndClicksMoveTheRecord)
{
    // The string grid's wheel step: WheelIncrement rows, else the system's lines.
    Grid->WheelDown();
    EXPECT_EQ(Data->RecNo(), 4) << "three lines a notch";
    Grid->WheelUp();
    EXPECT_EQ(Data->RecNo(), 1);
    Grid->MouseActions()->SetWheelIncrement(1);
    Grid->WheelDown();
    Grid->WheelDown();
    EXPECT_EQ(Data->RecNo(), 3);
    Grid->WheelUp();
    EXPECT_EQ(Data->RecNo(), 2);
    // Page mode keeps the wheel on the selection.
    Grid->MouseActions()->SetWheelAction(grid::TWheelAction::waScroll);
    EXPECT_EQ(Grid->MouseActions()->WheelAction(), grid::TWheelAction::waMoveSelection);
    // A click on row 5 makes record 5 current.
    const gui::TRect r = Grid->CellRect(2, 5);
    gui::sim::Click(Grid, r.Left + 5, r.Top + 5);
    EXPECT_EQ(Data->RecNo(), 5);
    EXPECT_EQ(Grid->Row(), 5);
    // Moving the data set moves the row.
    Data->SetRecNo(9);
    EXPECT_EQ(Grid->Row(), 9);
}

// Sorted by Name (Alpha Bravo Charlie Delta Echo on rows 1..5), a name
// edited so that the post moves its record: a click reaches the record its
// row showed; an arrow key moves on from where the posted record stands (as
// after a Post of its own).  The grid's row then shows the cursor's record.
TEST_F(DBExFixture, RowChosenWithAPendingEditUnderASortReachesItsRecord)
{
    struct TCase {
        const char* Name;
        int From;
        const char* NewName;
        int ClickRow;  // 0: the key instead
        uint16_t Key;
        const char* Want;
        int WantRow;
    };
    const TCase cases[] = {
        {"click below, edit sorts last", 1, "Zulu", 3, 0, "Charlie", 2},
        {"Down, edit sorts last", 1, "Zulu", 0, gui::VK_DOWN, "Zulu", 5},
        {"click below, edit sorts first", 3, "Aaa", 4, 0, "Delta", 4},
        {"Up, edit sorts first", 3, "Aaa", 0, gui::VK_UP, "Aaa", 1},
    };
    Data->SetIndexFieldNames("Name");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Data->SetRecNo(c.From);
        ASSERT_EQ(Grid->Row(), c.From);
        const std::string before = Data->FieldByName("Name")->AsString();
        Data->Edit();
        Data->FieldByName("Name")->SetAsString(c.NewName);
        if (c.ClickRow) {
            const gui::TRect r = Grid->CellRect(2, c.ClickRow);
            gui::sim::Click(Grid, r.Left + 5, r.Top + 5);
        } else {
            Grid->Key(c.Key);
        }
        EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
        EXPECT_EQ(Data->FieldByName("Name")->AsString(), c.Want);
        EXPECT_EQ(Grid->Row(), c.WantRow);
        EXPECT_EQ(Grid->GetCellText(2, Grid->Row()), c.Want);
        // Back to the starting names for the next case.
        ASSERT_TRUE(Data->Locate("Name", std::string(c.NewName)));
        Data->Edit();
        Data->FieldByName("Name")->SetAsString(before);
        Data->Post();
    }
}

TEST_F(LongFixture, ScrollMessagesMoveTheRecord)
{
    Grid->WMVScroll(gui::SB_BOTTOM, 0);
    EXPECT_EQ(Data->RecNo(), 40);
    EXPECT_EQ(Grid->Row(), 40);
    Grid->WMVScroll(gui::SB_TOP, 0);
    EXPECT_EQ(Data->RecNo(), 1);
    Grid->WMVScroll(gui::SB_LINEDOWN, 0);
    EXPECT_GT(Data->RecNo(), 1);
    EXPECT_EQ(Grid->Row(), Data->RecNo());
}

TEST_F(LongFixture, KeysIgnoredWhileControlsAreDisabled)
{
    Form->Show();
    Grid->SetIntelliPan(grid::TIntelliPan::ipBoth);
    Data->DisableControls();
    Grid->Key(gui::VK_DOWN);
    Grid->WheelDown();
    Grid->WMVScroll(gui::SB_BOTTOM, 0);
    gui::sim::MouseDown(Grid, gui::TMouseButton::mbMiddle, 100, 100);
    EXPECT_FALSE(Grid->Panning()) << "the middle button starts no panning of the rows";
    gui::sim::MouseUp(Grid, gui::TMouseButton::mbMiddle, 100, 100);
    EXPECT_EQ(Data->RecNo(), 1);
    Data->EnableControls();
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->RecNo(), 2);
    gui::sim::MouseDown(Grid, gui::TMouseButton::mbMiddle, 100, 100);
    EXPECT_TRUE(Grid->Panning());
    gui::sim::MouseDown(Grid, gui::TMouseButton::mbMiddle, 100, 100);
}

TEST_F(UnnumberedFixture, NonSequencedWheelMovesOneRecordAtTheWindowsEdge)
{
    Grid->MouseActions()->SetWheelIncrement(1);
    ASSERT_EQ(Grid->DataSetType(), TDataSetType::dtNonSequenced);
    const int first = Id();
    Grid->WheelDown();
    EXPECT_EQ(Id(), first + 1);
    // At the last row of the window the row cannot move on: the record does.
    for (int i = 0; i < 60; ++i) Grid->WheelDown();
    EXPECT_EQ(Id(), 40);
    Grid->WheelUp();
    EXPECT_EQ(Id(), 39);
}

TEST_F(UnnumberedFixture, NonSequencedWindowAndThumbPositions)
{
    EXPECT_EQ(Data->RecNo(), -1);
    EXPECT_EQ(Grid->DataSetType(), TDataSetType::dtNonSequenced) << "switched by DatasetTypeAuto";
    EXPECT_EQ(Grid->ThumbPos(), 0);
    Grid->WMVScroll(gui::SB_THUMBPOSITION, 2);
    EXPECT_EQ(Id(), 1) << "position 2 moves nothing";
    Grid->WMVScroll(gui::SB_THUMBPOSITION, 4);
    EXPECT_TRUE(Data->Eof() || Id() == 40);
    EXPECT_EQ(Grid->ThumbPos(), 4);
    EXPECT_LE(Grid->TopRow(), Grid->FixedRows() + 1);
    Grid->WMVScroll(gui::SB_THUMBPOSITION, 1);
    EXPECT_EQ(Grid->ThumbPos(), 2);
    EXPECT_LE(Grid->TopRow(), Grid->FixedRows() + 1);
    // The rows show the records of the window.
    const int a = Grid->DataLink()->ActiveRecord();
    EXPECT_EQ(Grid->Row(), a + Grid->FixedRows());
    EXPECT_EQ(Grid->GetCellText(1, Grid->Row()), std::to_string(Id()));
    Grid->WMVScroll(gui::SB_THUMBPOSITION, 0);
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(Grid->ThumbPos(), 0);
    for (int i = 0; i < 30; ++i) {
        Grid->Key(gui::VK_DOWN);
        ASSERT_LE(Grid->TopRow(), Grid->FixedRows() + 1) << "after " << i + 1 << " Down keys";
    }
    EXPECT_EQ(Id(), 31);
}

TEST_F(LongFixture, ExportReturnsRecordBufferAndTopRow)
{
    Data->SetRecNo(17);
    const int row = Grid->Row(), top = Grid->TopRow(), ar = Grid->DataLink()->ActiveRecord();
    // A CSV save walks every row through the notifications.
    const std::string file = ::testing::TempDir() + "/dbexgrid-export.csv";
    gridio::TGridFiles(*Grid).SaveToCSV(file, false);
    EXPECT_EQ(Data->RecNo(), 17);
    EXPECT_EQ(Grid->Row(), row);
    EXPECT_EQ(Grid->TopRow(), top);
    EXPECT_EQ(Grid->DataLink()->ActiveRecord(), ar);
    EXPECT_FALSE(Data->ControlsDisabled());
    // What was written are the records, not the empty cells.
    rtl::TStringList lines;
    lines.LoadFromFile(file);
    ASSERT_EQ(lines.Count(), 41);
    EXPECT_NE(lines[30].find("Rec30"), std::string::npos);
    // A print run's counting pass, by hand.
    Grid->ExportNotification(grid::TGridExportState::esExportStart, -1);
    for (int r = 0; r < Grid->RowCount(); ++r) Grid->ExportNotification(grid::TGridExportState::esExportNewRow, r);
    EXPECT_TRUE(Data->ControlsDisabled());
    Grid->ExportNotification(grid::TGridExportState::esExportDone, -1);
    EXPECT_EQ(Data->RecNo(), 17);
    EXPECT_EQ(Grid->TopRow(), top);
    EXPECT_EQ(Grid->DataLink()->ActiveRecord(), ar);
    EXPECT_FALSE(Data->ControlsDisabled());
}

TEST_F(LongFixture, DownOnTheLastRecordAppendsOnce)
{
    Grid->Navigation()->SetAppendOnArrowDown(true);
    int autoAdds = 0, keyDowns = 0;
    Grid->OnAutoAddRow = [&](rtl::TObject*, int) { ++autoAdds; };
    Grid->OnKeyDown = [&](rtl::TObject*, uint16_t&, gui::TShiftState) { ++keyDowns; };
    Data->Last();
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Grid->RowCount(), 42);
    EXPECT_EQ(Grid->Row(), 41);
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert) << "a pending append does not move";
    EXPECT_EQ(autoAdds, 1);
    EXPECT_EQ(keyDowns, 2);
    // Leaving the untouched row drops the new record.
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->RecordCount(), 40);
    EXPECT_EQ(Grid->RowCount(), 41);
}

TEST_F(LongFixture, DeleteLowersTheRowCount)
{
    Grid->Navigation()->SetAllowDeleteRow(true);
    Data->SetRecNo(40);
    Grid->Key(gui::VK_DELETE);
    EXPECT_EQ(Data->RecordCount(), 39);
    EXPECT_EQ(Grid->RowCount(), 40);
    EXPECT_LT(Grid->Row(), Grid->RowCount());
    Data->First();
    Data->Delete();
    EXPECT_EQ(Grid->RowCount(), 39);
}

TEST_F(LongFixture, KeysAndWheelThroughTheWindowSystem)
{
    Grid->MouseActions()->SetWheelIncrement(1);
    Form->Show();
    Grid->SetFocus();
    gui::sim::KeyDown(gui::VK_DOWN, {}, Grid);
    gui::sim::KeyDown(gui::VK_DOWN, {}, Grid);
    EXPECT_EQ(Data->RecNo(), 3);
    const gui::TRect r = Grid->CellRect(2, 2);
    gui::sim::Wheel(Grid, -120, r.Left + 4, r.Top + 4);
    EXPECT_EQ(Data->RecNo(), 4);
    gui::sim::Wheel(Grid, 120, r.Left + 4, r.Top + 4);
    EXPECT_EQ(Data->RecNo(), 3);
    // A click on the indicator column moves the record there.
    const gui::TRect ind = Grid->CellRect(0, 6);
    gui::sim::Click(Grid, ind.Left + 3, ind.Top + 3);
    EXPECT_EQ(Data->RecNo(), 6);
    EXPECT_EQ(Grid->Row(), 6);
}

TEST_F(LongFixture, RefreshOnDeleteKeepsTheRowInside)
{
    Grid->SetRefreshOnDelete(true);
    int changes = 0;
    Source->OnDataChange = [&](rtl::TObject*, db::TField* f) {
        if (!f) ++changes;
    };
    Data->Last();
    changes = 0;
    Data->Delete();
    EXPECT_EQ(Grid->RowCount(), 40);
    EXPECT_LT(Grid->Row(), Grid->RowCount());
    EXPECT_EQ(Grid->Row(), Data->RecNo());
    EXPECT_GE(changes, 2) << "the deletion and the refresh";
}

TEST_F(LongFixture, FilteringMakesTheGridAWindowAndBack)
{
    Data->OnFilterRecord = [](db::TDataSet* ds, bool& accept) {
        accept = ds->FieldByName("Id")->AsInteger() % 2 == 0;
    };
    Data->SetFiltered(true);
    EXPECT_EQ(Grid->DataSetType(), TDataSetType::dtNonSequenced);
    EXPECT_EQ(Grid->GetCellText(1, Grid->Row()), std::to_string(Data->FieldByName("Id")->AsInteger()));
    Data->SetFiltered(false);
    EXPECT_EQ(Grid->DataSetType(), TDataSetType::dtSequenced);
    EXPECT_EQ(Grid->RowCount(), 41);
}

TEST_F(LongFixture, AssignTakesTheDataSource)
{
    TTestDBGrid other(Form.get());
    other.SetParent(Form.get());
    other.SetBounds(0, 0, 300, 200);
    other.Assign(Grid);
    EXPECT_EQ(other.DataSource(), Source);
    EXPECT_EQ(other.RowCount(), 41);
}

TEST_F(LongFixture, ColumnPopupsByClickKind)
{
    Form->Show();
    auto* menu = new gui::TPopupMenu(Form.get());
    menu->Items()->Add(new gui::TMenuItem(menu));
    TDBGridColumnItem* name = Grid->Columns()->Items(2);
    name->SetColumnPopup(menu);
    std::vector<std::pair<int, int>> shown;
    Grid->OnColumnPopup = [&](rtl::TObject*, int c, int r, gui::TPopupMenu* m) {
        EXPECT_EQ(m, menu);
        shown.emplace_back(c, r);
    };
    const gui::TRect header = Grid->CellRect(2, 0), data = Grid->CellRect(2, 3);
    // Default kind: right clicks on fixed cells only.
    gui::sim::Click(Grid, data.Left + 4, data.Top + 4, gui::TMouseButton::mbRight);
    gui::sim::Click(Grid, header.Left + 4, header.Top + 4, gui::TMouseButton::mbLeft);
    EXPECT_TRUE(shown.empty());
    gui::sim::Click(Grid, header.Left + 4, header.Top + 4, gui::TMouseButton::mbRight);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::pair<int, int>{2, 0}));
    const gui::TPoint corner = Grid->ClientToScreen({header.Left, header.Bottom});
    EXPECT_EQ(menu->PopupPoint().X, corner.X);
    EXPECT_EQ(menu->PopupPoint().Y, corner.Y);
    menu->CloseMenu();
    name->SetColumnPopupType(TColumnPopupType::cpNormalCellsLClick);
    gui::sim::Click(Grid, data.Left + 4, data.Top + 4, gui::TMouseButton::mbLeft);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (std::pair<int, int>{2, 3}));
    menu->CloseMenu();
    delete menu;
    EXPECT_EQ(name->ColumnPopup(), nullptr) << "a freed menu leaves the column";
}

TEST_F(UnnumberedFixture, ImportRowsPositionTheRecord)
{
    Grid->ImportNotification(grid::TGridImportState::isImportStart, -1);
    Grid->ImportNotification(grid::TGridImportState::isImportNewRow, 5);
    EXPECT_EQ(Data->FieldByName("Id")->AsInteger(), 5) << "row 5 is the fifth record from the start";
    // Selected rows count from the row current at the start.
    Data->First();
    Grid->Key(gui::VK_DOWN);
    Grid->Key(gui::VK_DOWN);
    const int start = Data->FieldByName("Id")->AsInteger();
    Grid->ImportNotification(grid::TGridImportState::isImportStart, -1);
    Grid->ImportNotification(grid::TGridImportState::isImportSelRow, Grid->Row() + 2);
    EXPECT_EQ(Data->FieldByName("Id")->AsInteger(), start + 2);
    Grid->ImportNotification(grid::TGridImportState::isImportDone, -1);
    // A pending new record ends first (an untouched one goes).
    Data->Append();
    Grid->ImportNotification(grid::TGridImportState::isImportStart, -1);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_NO_THROW(Grid->ImportNotification(grid::TGridImportState::isImportSelRow, Grid->Row() + 1));
    Grid->ImportNotification(grid::TGridImportState::isImportDone, -1);
    EXPECT_EQ(Data->RecordCount(), 40);
}

TEST_F(LongFixture, FindKeepsTheFoundRecordAndTheGridWorksOn)
{
    Data->SetRecNo(3);
    const gui::TPoint at =
        Grid->FindFirst("Rec30", grid::TFindParams{grid::TFindParameters::fnMatchFull, grid::TFindParameters::fnAutoGoto});
    EXPECT_EQ(at.Y, 30);
    EXPECT_FALSE(Data->ControlsDisabled());
    EXPECT_EQ(Data->RecNo(), 30);
    EXPECT_EQ(Grid->Row(), 30);
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->RecNo(), 31) << "Down moves the record after a successful find";
    EXPECT_EQ(Grid->Row(), 31);
    // Nothing found: the record the run started from.
    const gui::TPoint none = Grid->FindFirst("absent", grid::TFindParams{grid::TFindParameters::fnAutoGoto});
    EXPECT_EQ(none.X, -1);
    EXPECT_EQ(Data->RecNo(), 31);
    EXPECT_FALSE(Data->ControlsDisabled());
}

// In the numbered mode the thumb moves the rows like the string grid's
// thumb and the record by as many rows (newTop - oldTop): down, the record
// lands on the last row of the page the thumb opened; up, on its first.
TEST_F(LongFixture, NumberedThumbMovesByTheRowsItScrolled)
{
    ASSERT_EQ(Grid->DataSetType(), TDataSetType::dtSequenced);
    // The string grid's thumb: top row = 1 + pos * (max top - 1) / 127.
    const int maxTop = Grid->MaxTop();
    auto thumbTop = [&](int pos) { return 1 + (pos * (maxTop - 1) + 63) / 127; };
    int rec = Data->RecNo(), r = Grid->DataLink()->RecordCount(), b = Grid->DataLink()->ActiveRecord();
    int a = thumbTop(10) - Grid->TopRow();
    ASSERT_GT(a, 1);
    Grid->WMVScroll(gui::SB_THUMBPOSITION, 10);
    EXPECT_EQ(Data->RecNo(), rec + r - b + a - 1) << "down: R - b + a - 1";
    EXPECT_EQ(Grid->Row(), Data->RecNo());
    EXPECT_EQ(Grid->Row(), Grid->TopRow() + Grid->VisibleRowCount() - 1);
    rec = Data->RecNo();
    b = Grid->DataLink()->ActiveRecord();
    a = thumbTop(5) - Grid->TopRow();
    ASSERT_LT(a, 0);
    Grid->WMVScroll(gui::SB_THUMBPOSITION, 5);
    EXPECT_EQ(Data->RecNo(), rec + a - b) << "up: a - b";
    EXPECT_EQ(Grid->Row(), Data->RecNo());
    EXPECT_EQ(Grid->Row(), Grid->TopRow());
}

// A press on the indicator column starts disjunct row selection again at
// the pressed row; Down on the last record without append-on-Down steps
// back and forth once.
TEST_F(LongFixture, IndicatorClickAndDownAtTheEnd)
{
    Grid->MouseActions()->SetDisjunctRowSelect(true);
    Grid->SetRowSelect(3, true);
    Grid->SetRowSelect(5, true);
    const gui::TRect ind = Grid->CellRect(0, 7);
    gui::sim::Click(Grid, ind.Left + 3, ind.Top + 3);
    EXPECT_EQ(Data->RecNo(), 7);
    EXPECT_EQ(Grid->RowSelectCount(), 1);
    EXPECT_TRUE(Grid->GetRowSelect(7));
    EXPECT_FALSE(Grid->GetRowSelect(3));
    Grid->MouseActions()->SetDisjunctRowSelect(false);

    Grid->Navigation()->SetHomeEndKey(grid::THomeEndAction::heFirstLastRow);
    Grid->Key(gui::VK_END);
    EXPECT_EQ(Data->RecNo(), 40);

    Grid->Navigation()->SetAppendOnArrowDown(false);
    int scrolls = 0;
    Data->AfterScroll = [&](rtl::TObject*) { ++scrolls; };
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(scrolls, 2) << "back one record and forward again";
    EXPECT_EQ(Data->RecNo(), 40);
    EXPECT_EQ(Grid->Row(), 40);
    EXPECT_EQ(Data->RecordCount(), 40);
    Data->AfterScroll = nullptr;
}

// A floating footer shown on an open grid takes its own row below the
// records, and after End the last record's row stays clear of the footer.
TEST_F(LongFixture, EndKeepsTheLastRecordClearOfTheFloatingFooter)
{
    Grid->FloatingFooter()->SetVisible(true);
    Grid->Navigation()->SetHomeEndKey(grid::THomeEndAction::heFirstLastRow);
    Grid->Key(gui::VK_END);
    EXPECT_EQ(Grid->RowCount(), 42) << "the footer's own row below the records";
    EXPECT_EQ(Data->RecNo(), 40);
    EXPECT_EQ(Grid->Row(), 40);
    EXPECT_GT(Grid->CellRect(Grid->Col(), 40).Bottom, 0);
    EXPECT_LE(Grid->CellRect(Grid->Col(), 40).Bottom, Grid->ClientHeight() - Grid->FloatingFooter()->Height());
    Grid->FloatingFooter()->SetVisible(false);
    Grid->Key(gui::VK_HOME);
    EXPECT_EQ(Grid->RowCount(), 41);
}

// Keys and scroll messages that move the record leave the columns scrolled
// as they were with Navigation.KeepHorizScroll; without it the current cell
// is shown again.
TEST_F(SQLiteNavFixture, RecordMovesKeepTheHorizontalScroll)
{
    ASSERT_EQ(Grid->RowCount(), 10001);
    ASSERT_EQ(Grid->LeftCol(), 5);
    struct TCase {
        uint16_t Key;
        gui::TShiftState Shift;
        int RecNo;
    };
    const gui::TShiftState ctrl{gui::TShiftStateItem::ssCtrl};
    const TCase cases[] = {{gui::VK_DOWN, {}, 2},     {gui::VK_NEXT, {}, 0},  {gui::VK_UP, {}, 0},
                           {gui::VK_END, ctrl, 10000}, {gui::VK_PRIOR, {}, 0}, {gui::VK_HOME, ctrl, 1}};
    Grid->Navigation()->SetKeepHorizScroll(true);
    for (const TCase& c : cases) {
        const int before = Table->RecNo();
        Grid->Key(c.Key, c.Shift);
        if (c.RecNo > 0) EXPECT_EQ(Table->RecNo(), c.RecNo) << "key " << c.Key;
        else EXPECT_NE(Table->RecNo(), before) << "key " << c.Key;
        EXPECT_EQ(Grid->Row(), Table->RecNo()) << "key " << c.Key;
        EXPECT_EQ(Grid->LeftCol(), 5) << "key " << c.Key;
    }
    for (int code : {gui::SB_LINEDOWN, gui::SB_PAGEDOWN, gui::SB_BOTTOM, gui::SB_LINEUP, gui::SB_TOP}) {
        const int before = Table->RecNo();
        Grid->WMVScroll(code, 0);
        EXPECT_NE(Table->RecNo(), before) << "scroll code " << code;
        EXPECT_EQ(Grid->Row(), Table->RecNo()) << "scroll code " << code;
        EXPECT_EQ(Grid->LeftCol(), 5) << "scroll code " << code;
    }
    Grid->Navigation()->SetKeepHorizScroll(false);
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Table->RecNo(), 2);
    EXPECT_EQ(Grid->LeftCol(), 1) << "the current cell shown again";
}
// Without record numbers the scroll bar is a range of 0..4: its thumb is
// drawn at the start, the middle or the end of the track as the record
// stands, and a dragged thumb reports its place in that range.
TEST_F(UnnumberedFixture, NonSequencedThumbIsDrawnAndDraggedInItsRange)
{
    Form->Show();
    ASSERT_EQ(Grid->DataSetType(), TDataSetType::dtNonSequenced);
    EXPECT_EQ(Grid->ScrollBarPos(gui::SB_VERT), 0);
    for (int i = 0; i < 20; ++i) Grid->Key(gui::VK_DOWN);
    ASSERT_EQ(Grid->ThumbPos(), 2);
    EXPECT_EQ(Grid->ScrollBarPos(gui::SB_VERT), gui::GridScrollBarMax / 2 + 1) << "the middle of the track";
    Grid->Key(gui::VK_END, gui::TShiftState{gui::TShiftStateItem::ssCtrl});
    EXPECT_EQ(Grid->ScrollBarPos(gui::SB_VERT), gui::GridScrollBarMax);

    gui::TRect whole, up, down, thumb;
    auto drag = [&](int toY) {
        Grid->ScrollBarRects(gui::SB_VERT, whole, up, down, thumb);
        const int x = (thumb.Left + thumb.Right) / 2, y = (thumb.Top + thumb.Bottom) / 2;
        gui::sim::MouseDown(Grid, gui::TMouseButton::mbLeft, x, y);
        gui::sim::MouseMove(Grid, x, toY);
        gui::sim::MouseUp(Grid, gui::TMouseButton::mbLeft, x, toY);
    };
    drag(up.Bottom);
    EXPECT_EQ(Id(), 1) << "dragged to the top: the first record";
    EXPECT_EQ(Grid->ScrollBarPos(gui::SB_VERT), 0);
    drag(down.Top);
    EXPECT_EQ(Id(), 40) << "dragged to the bottom: the last record";
    EXPECT_EQ(Grid->ScrollBarPos(gui::SB_VERT), gui::GridScrollBarMax);
}

// Writing the current row moves the record by the rows moved: rows above
// the records are refused, OnRowChangingDB may refuse, OnRowUpdate reports
// the move once.
TEST_F(LongFixture, RowWritesMoveTheRecordAndReport)
{
    std::vector<std::pair<int, int>> updates;
    Grid->OnRowUpdate = [&](rtl::TObject*, int from, int to) { updates.emplace_back(from, to); };
    Grid->SetRow(5);
    EXPECT_EQ(Data->RecNo(), 5);
    EXPECT_EQ(updates, (std::vector<std::pair<int, int>>{{1, 5}}));
    Grid->SetRow(0);
    EXPECT_EQ(Grid->Row(), 5);
    EXPECT_EQ(Data->RecNo(), 5);
    bool allow = false;
    Grid->OnRowChangingDB = [&](rtl::TObject*, int, int, bool& a) { a = allow; };
    Grid->SetRow(8);
    EXPECT_EQ(Grid->Row(), 5);
    EXPECT_EQ(Data->RecNo(), 5);
    allow = true;
    Grid->SetRow(8);
    EXPECT_EQ(Data->RecNo(), 8);
    EXPECT_EQ(updates.size(), 2u);
}

// When the number of visible fields changes, each column takes its field's
// alignment, edit mask and edit length again.
TEST_F(LongFixture, FieldCountChangesTakeTheFieldsSettingsAgain)
{
    TDBGridColumnItem* name = Grid->Columns()->Items(2);
    ASSERT_EQ(name->Alignment(), grid::TAlignment::taLeftJustify);
    Data->FieldByName("Name")->SetAlignment(db::TAlignment::taCenter);
    Data->FieldByName("Name")->SetEditMask("LLL;0;_");
    EXPECT_EQ(name->Alignment(), grid::TAlignment::taLeftJustify) << "the count is unchanged";
    const int cols = Grid->ColCount();
    Data->FieldByName("Flag")->SetVisible(false);
    EXPECT_EQ(Grid->ColCount(), cols - 1);
    EXPECT_EQ(name->Alignment(), grid::TAlignment::taCenter);
    EXPECT_EQ(name->EditMask(), "LLL;0;_");
    EXPECT_EQ(name->EditLength(), 20);
    EXPECT_EQ(Grid->Columns()->Items(1)->Alignment(), grid::TAlignment::taRightJustify) << "Id keeps its own";
}

// A column's own setting stays through the first data changes after the
// data set opened (the count of visible fields is the one it opened with).
TEST_F(DBExFixture, ColumnSettingsStayThroughDataChanges)
{
    Grid->Columns()->Items(1)->SetAlignment(grid::TAlignment::taCenter);
    Data->Refresh();
    EXPECT_EQ(Grid->Columns()->Items(1)->Alignment(), grid::TAlignment::taCenter);
}

// Without record numbers the grid has a row per record, of which the
// window of records that fit is shown: opened on a grid that had one data
// row, the window still fills the grid, and an export writes every record.
TEST_F(UnnumberedFixture, WindowFillsTheGridAndExportsEveryRecord)
{
    Data->Close();
    ASSERT_EQ(Grid->RowCount(), 2);
    Data->Open();
    EXPECT_EQ(Grid->RowCount(), 41);
    const int v = Grid->VisibleRowCount();
    ASSERT_GT(v, 10);
    EXPECT_EQ(Grid->DataLink()->BufferCount(), v + 1);
    EXPECT_EQ(Grid->GetCellText(1, v), std::to_string(v)) << "the window's last row shows a record";
    for (int i = 0; i < 25; ++i) Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Id(), 26);
    EXPECT_EQ(Grid->GetCellText(1, Grid->Row()), "26");
    EXPECT_LE(Grid->TopRow(), 2);

    const int row = Grid->Row(), ar = Grid->DataLink()->ActiveRecord();
    const std::string file = ::testing::TempDir() + "/dbexgrid-window-" + std::to_string(::getpid()) + ".csv";
    gridio::TGridFiles(*Grid).SaveToCSV(file, false);
    rtl::TStringList lines;
    lines.LoadFromFile(file);
    std::filesystem::remove(file);
    ASSERT_EQ(lines.Count(), 41);
    EXPECT_NE(lines[1].find("Alpha"), std::string::npos) << lines[1];
    for (int r = 6; r <= 40; ++r) {
        const std::string n = std::to_string(r);
        EXPECT_EQ(lines[r], "\"\"," + n + ",Rec" + n + ",False,N");
    }
    EXPECT_EQ(Id(), 26) << "the export leaves the record where it was";
    EXPECT_EQ(Grid->Row(), row);
    EXPECT_EQ(Grid->DataLink()->ActiveRecord(), ar);
}

// The top row of the window stays at FixedRows + 1 unless a footer covers
// the bottom of the rows: with the search footer a top row further down is
// kept, and with the floating footer (a row of its own below the window)
// the current row stays clear of it.
TEST_F(UnnumberedFixture, FootersOverTheWindow)
{
    Grid->SearchFooter()->SetVisible(true);
    for (int i = 0; i < 20; ++i) Grid->Key(gui::VK_DOWN);
    Grid->SetTopRow(3);
    ASSERT_EQ(Grid->TopRow(), 3);
    Grid->Key(gui::VK_UP);
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Grid->TopRow(), 3) << "the search footer counts";
    EXPECT_EQ(Id(), 21);
    EXPECT_EQ(Grid->Row(), Grid->DataLink()->ActiveRecord() + Grid->FixedRows());
    EXPECT_EQ(Grid->GetCellText(1, Grid->Row()), "21");
    Grid->SearchFooter()->SetVisible(false);
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Grid->TopRow(), 2) << "without a footer the rule holds";

    const int rows = Grid->RowCount();
    Grid->FloatingFooter()->SetVisible(true);
    Grid->Key(gui::VK_UP);
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Grid->RowCount(), rows + 1) << "the footer's own row below the window";
    EXPECT_EQ(Id(), 22);
    EXPECT_LT(Grid->Row(), Grid->RowCount() - 1) << "the record is not on the footer's row";
    EXPECT_EQ(Grid->GetCellText(1, Grid->Row()), "22");
    const gui::TRect r = Grid->CellRect(1, Grid->Row());
    EXPECT_GT(r.Bottom, r.Top);
    EXPECT_LE(r.Bottom, Grid->ClientHeight() - Grid->FloatingFooter()->Height());
}

// The window of records stays at the top: the top row scrolled by code
// comes back to FixedRows + 1, and a mouse release puts the thumb back to
// where the record stands.
TEST_F(UnnumberedFixture, WindowTopRowAndThumbFollowTheRecord)
{
    ASSERT_EQ(Grid->DataSetType(), TDataSetType::dtNonSequenced);
    for (int i = 0; i < 3; ++i) Grid->Key(gui::VK_DOWN);
    ASSERT_EQ(Grid->ThumbPos(), 2);
    Grid->SetTopRow(5);
    EXPECT_EQ(Grid->TopRow(), Grid->FixedRows() + 1);
    EXPECT_EQ(Id(), 4);

    const int shown = Grid->GetScrollInfo(gui::SB_VERT).Pos;
    gui::TScrollInfo moved;
    moved.Max = 4;
    moved.Pos = 4;
    Grid->SetScrollInfo(gui::SB_VERT, moved);
    ASSERT_NE(Grid->GetScrollInfo(gui::SB_VERT).Pos, shown);
    static_cast<gui::TCustomGrid*>(Grid)->MouseUp(gui::TMouseButton::mbLeft, {}, 5, 5);
    EXPECT_EQ(Grid->GetScrollInfo(gui::SB_VERT).Pos, shown);
    EXPECT_EQ(Id(), 4);
}

} // namespace dbex_grid_nav_test
