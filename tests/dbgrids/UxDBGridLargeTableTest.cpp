// The grid's whole-table selection calls on a table of thousands of
// records: selecting all, a Shift-click across the table, the selection
// kept in the data set's order after a re-sort, deleting the selected
// records as one batch, and a focused search reaching records off screen.
// The time limits are only hang guards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "GridOnForm.h"
#include "TestPaths.h"
#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBSortGrid.h"
#include "tests/platform/db/SQLiteReadLock.h"
#include "platform/db/SQLiteEditTable.h"

using namespace dbgrids;
using namespace gui;
using namespace dbgrids_test;

namespace {

constexpr int kRecords = 5000;

// A memory data set that records whether each deletion ran inside a batch.
class TBatchedMem : public db::TMemDataSet {
public:
    explicit TBatchedMem(rtl::TComponent* owner = nullptr) : db::TMemDataSet(owner)
    {
        BeforeDelete = [this](rtl::TObject*) { (Depth > 0 ? InBatch : Outside)++; };
    }
    void BeginBatch() override
    {
        ++Depth;
        ++Batches;
    }
    void EndBatch() override { --Depth; }
    // Records that shift down one place as a record before them goes.
    void InternalDelete(int index) override
    {
        Moves += InternalRecordCount() - 1 - index;
        db::TMemDataSet::InternalDelete(index);
    }
    // Records that move as the order is closed up once: those after the
    // first one deleted that stay.
    void InternalDeleteRecords(const std::vector<int>& indexes) override
    {
        Moves += InternalRecordCount() - indexes.front() - static_cast<long long>(indexes.size());
        db::TMemDataSet::InternalDeleteRecords(indexes);
    }
    int Depth = 0, Batches = 0, InBatch = 0, Outside = 0;
    long long Moves = 0;
};

struct LargeTable : GridOnForm<TUxDBGrid, TBatchedMem> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Saros", db::TFieldType::ftInteger);
        for (int i = 1; i <= kRecords; ++i) Data->AppendRecord({int64_t(i), int64_t((i * 7919) % 180)});
        LinkGrid(400, 300);
        Form->Show();
        Grid->SetMultiSelect(true);
    }
    int CatNo() { return static_cast<int>(F("CatNo")->AsInteger()); }
    void Click(int row, TShiftState shift = {})
    {
        const TRect r = Grid->CellRect(1, row);
        Grid->MouseDown(TMouseButton::mbLeft, shift, r.Left + 3, (r.Top + r.Bottom) / 2);
        Grid->MouseUp(TMouseButton::mbLeft, shift, r.Left + 3, (r.Top + r.Bottom) / 2);
    }
    static double Since(std::chrono::steady_clock::time_point t)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
};

} // namespace

TEST_F(LargeTable, SelectAllAndShiftClickAcrossTheTable)
{
    Data->SetRecNo(17);
    auto start = std::chrono::steady_clock::now();
    Grid->SelectAll();
    EXPECT_LT(Since(start), 10.0);
    EXPECT_EQ(Grid->SelCount(), kRecords);
    EXPECT_EQ(CatNo(), 17);
    // The bookmarks are in the data set's order.
    Grid->GotoSelection(0);
    EXPECT_EQ(CatNo(), 1);
    Grid->GotoSelection(kRecords - 1);
    EXPECT_EQ(CatNo(), kRecords);

    // A re-sort keeps every record selected; selecting again adds nothing.
    Data->SetSort("Saros");
    Data->First();
    EXPECT_TRUE(Grid->SelectedRows()->CurrentRowSelected());
    Grid->SelectAll();
    EXPECT_EQ(Grid->SelCount(), kRecords);
    Data->SetSort("");

    // A click on the first record, a Shift-click on the last.
    Data->First();
    Click(1);
    ASSERT_EQ(Grid->SelCount(), 1);
    Data->Last();
    start = std::chrono::steady_clock::now();
    Click(Grid->Row(), {TShiftStateItem::ssShift});
    EXPECT_LT(Since(start), 10.0);
    EXPECT_EQ(Grid->SelCount(), kRecords);
    EXPECT_EQ(CatNo(), kRecords);
    Grid->GotoSelection(1);
    EXPECT_EQ(CatNo(), 2);
}

// Selecting backwards, and selecting all around records already selected,
// keeps the list in the data set's order without a duplicate.
TEST_F(LargeTable, BackwardShiftClickAndSelectAllAroundASelection)
{
    Data->Last();
    Click(Grid->Row());
    Data->First();
    auto start = std::chrono::steady_clock::now();
    Click(Grid->Row(), {TShiftStateItem::ssShift});
    EXPECT_LT(Since(start), 10.0);
    EXPECT_EQ(Grid->SelCount(), kRecords);
    EXPECT_EQ(CatNo(), 1);
    for (int i : {0, 1, kRecords / 2, kRecords - 1}) {
        Grid->GotoSelection(i);
        EXPECT_EQ(CatNo(), i + 1);
    }

    Grid->UnselectAll();
    SelectRecords({kRecords - 1, 40});
    start = std::chrono::steady_clock::now();
    Grid->SelectAll();
    EXPECT_LT(Since(start), 10.0);
    EXPECT_EQ(Grid->SelCount(), kRecords);
    for (int i : {0, 39, 40, kRecords - 2, kRecords - 1}) {
        Grid->GotoSelection(i);
        EXPECT_EQ(CatNo(), i + 1);
    }
}

// A selection spread over the table (every k-th record): exactly those
// records go, the others keep their order, and each remaining record moves
// at most once (one deletion at a time moved those behind each deleted one,
// quadratic in the table).
TEST_F(LargeTable, DeletingASpreadSelection)
{
    Grid->SetOptions(Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
    for (int step : {3, 2, 10}) {
        SCOPED_TRACE(step);
        Data->DisableControls();
        Data->ClearRecords();
        for (int i = 1; i <= kRecords; ++i) Data->AppendRecord({int64_t(i), int64_t(0)});
        for (Data->First(); !Data->Eof(); Data->MoveBy(step)) Grid->SelectedRows()->SetCurrentRowSelected(true);
        Data->EnableControls();
        Data->Batches = Data->InBatch = 0;
        Data->Moves = 0;
        const int selected = Grid->SelCount();
        ASSERT_EQ(selected, (kRecords + step - 1) / step);
        uint16_t del = VK_DELETE;
        Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
        EXPECT_EQ(Data->RecordCount(), kRecords - selected);
        EXPECT_EQ(Data->Batches, 1);
        EXPECT_EQ(Data->InBatch, selected);
        EXPECT_LE(Data->Moves, kRecords);
        int expected = 2, wrong = 0;
        for (Data->First(); !Data->Eof(); Data->Next()) {
            if (CatNo() != expected) ++wrong;
            expected += expected % step == 0 ? 2 : 1;  // the numbers not 1 more than a multiple of step
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Grid->SelCount(), 0);
    }
}

// Records deselected one by one leave the selection at once: counted, read
// by index, selected again (once) and deleted, the selection holds exactly
// the records still selected, in the order shown.
TEST_F(LargeTable, DeselectingOneByOneLeavesExactlyTheRest)
{
    Grid->SetOptions(Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
    Grid->SelectAll();
    for (Data->First(); !Data->Eof(); Data->MoveBy(2)) Grid->SelectedRows()->SetCurrentRowSelected(false);
    EXPECT_EQ(Grid->SelCount(), kRecords / 2);
    Data->GotoBookmark(Grid->SelectedRows()->Items(0));
    EXPECT_EQ(CatNo(), 2);
    Data->SetRecNo(3);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    Data->SetRecNo(5);
    Grid->SelectedRows()->SetCurrentRowSelected(false);  // never selected again: nothing
    Data->SetRecNo(4);
    Grid->SelectedRows()->SetCurrentRowSelected(false);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_EQ(Grid->SelCount(), kRecords / 2 + 1);
    std::vector<int> firsts;
    for (int i = 0; i < 4; ++i) {
        Data->GotoBookmark(Grid->SelectedRows()->Items(i));
        firsts.push_back(CatNo());
    }
    EXPECT_EQ(firsts, (std::vector<int>{2, 3, 4, 6}));
    uint16_t del = VK_DELETE;
    Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(Data->RecordCount(), kRecords / 2 - 1);
    EXPECT_EQ(Grid->SelCount(), 0);
}

TEST_F(LargeTable, DeletingTheSelectedRecordsIsOneBatch)
{
    Grid->SetOptions(Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
    Grid->SelectAll();
    Data->SetRecNo(3);
    Grid->SelectedRows()->SetCurrentRowSelected(false);
    const auto start = std::chrono::steady_clock::now();
    uint16_t del = VK_DELETE;
    Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
    EXPECT_LT(Since(start), 10.0);
    EXPECT_EQ(Data->RecordCount(), 1);
    EXPECT_EQ(CatNo(), 3);
    EXPECT_EQ(Grid->SelCount(), 0);
    EXPECT_EQ(Data->Batches, 1);
    EXPECT_EQ(Data->Depth, 0);
    EXPECT_EQ(Data->InBatch, kRecords - 1);
    EXPECT_EQ(Data->Outside, 0);
}

// Selected, then shown in the other order: Ctrl+Delete goes from the last
// record shown to the first, so that no record is moved (it used to move
// every one left, once for each record deleted before it).
TEST_F(LargeTable, CtrlDeleteAfterAReSortMovesNoRecord)
{
    Grid->SetOptions(Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
    Grid->SelectAll();
    // The list keeps the order the records were selected in; the deletion
    // goes by the order shown.
    Data->SetSort("CatNo DESC");
    Data->First();
    uint16_t del = VK_DELETE;
    Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(Data->RecordCount(), 0);
    EXPECT_EQ(Data->InBatch, kRecords);
    EXPECT_EQ(Data->Moves, 0);
}

namespace {

// Ten records, all selected, whose BeforeDelete refuses the fourth record
// asked about; over memory and over a table of a file.
template <class DataType>
struct RefusedDeletion : GridOnForm<TUxDBGrid, DataType> {
    void Link()
    {
        this->LinkGrid(400, 300);
        this->Form->Show();
        this->Grid->SetMultiSelect(true);
        this->Grid->SetOptions(this->Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
        this->Grid->SelectAll();
        this->Data->SetRecNo(6);
        this->Data->BeforeDelete = [this](rtl::TObject*) {
            Asked += std::to_string(this->F("CatNo")->AsInteger()) + " ";
            if (++Calls == 4) throw db::EDatabaseError("refused");
        };
    }
    // Ctrl+Delete raises, every record stays (in the data set and, where
    // there is one, in the file), still selected, the cursor where it was,
    // and the grid goes on: a second try without the refusal deletes all.
    void CheckAllOrNothing(const std::function<int()>& rowsInFile)
    {
        uint16_t del = VK_DELETE;
        EXPECT_THROW(this->Grid->KeyDown(del, {TShiftStateItem::ssCtrl}), db::EDatabaseError);
        EXPECT_EQ(Asked, "1 2 3 4 ");
        EXPECT_EQ(this->Data->RecordCount(), 10);
        EXPECT_EQ(rowsInFile(), 10);
        EXPECT_EQ(this->Grid->SelCount(), 10);
        EXPECT_EQ(this->F("CatNo")->AsInteger(), 6);
        EXPECT_FALSE(this->Data->ControlsDisabled());
        Calls = -100;
        del = VK_DELETE;
        this->Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
        EXPECT_EQ(this->Data->RecordCount(), 0);
        EXPECT_EQ(rowsInFile(), 0);
    }
    int Calls = 0;
    std::string Asked;
};

using RefusedMemDeletion = RefusedDeletion<db::TMemDataSet>;
using RefusedFileDeletion = RefusedDeletion<db::TSQLiteEditTable>;

} // namespace

TEST_F(RefusedMemDeletion, ABeforeDeleteThatRefusesOneKeepsEveryRecord)
{
    Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
    for (int i = 1; i <= 10; ++i) Data->AppendRecord({int64_t(i)});
    Link();
    CheckAllOrNothing([this] { return Data->RecordCount(); });
}

TEST_F(RefusedFileDeletion, ABeforeDeleteThatRefusesOneKeepsEveryRecord)
{
    const std::string file = (tectest::ScratchDir("refused-deletion") / "t.db").string();
    db::ExecuteSQLiteScript(file, "CREATE TABLE T (CatNo INTEGER);"
                                  "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10) "
                                  "INSERT INTO T SELECT n FROM c;");
    Data->SetDatabaseFile(file);
    Data->SetTableName("T");
    Link();
    CheckAllOrNothing([file] {
        db::TSQLiteQuery q;
        q.SetDatabaseFile(file);
        q.SQL().Add("SELECT * FROM T");
        q.Open();
        return q.RecordCount();
    });
}

// Ctrl+Delete while another connection reads the file: the file refuses the
// commit at the end of the grid's batch ("database is locked").  The records
// stay in memory as in the file, still selected, and a second try once the
// reader is gone deletes them.
TEST_F(RefusedFileDeletion, ACommitTheFileRefusesKeepsTheRecordsAndTheSelection)
{
    const std::string file = (tectest::ScratchDir("refused-commit") / "t.db").string();
    db::ExecuteSQLiteScript(file, "CREATE TABLE T (CatNo INTEGER);"
                                  "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10) "
                                  "INSERT INTO T SELECT n FROM c;");
    Data->SetDatabaseFile(file);
    Data->SetTableName("T");
    Link();
    Data->BeforeDelete = nullptr;
    auto rowsInFile = [file] {
        db::TSQLiteQuery q;
        q.SetDatabaseFile(file);
        q.SQL().Add("SELECT * FROM T");
        q.Open();
        return q.RecordCount();
    };
    tectest::TSQLiteReadLock reader(file, "T");
    ASSERT_TRUE(reader.Held());
    uint16_t del = VK_DELETE;
    EXPECT_THROW(Grid->KeyDown(del, {TShiftStateItem::ssCtrl}), db::EDatabaseError);
    reader.Release();
    EXPECT_EQ(Data->RecordCount(), 10);
    EXPECT_EQ(rowsInFile(), 10);
    EXPECT_EQ(Grid->SelCount(), 10);
    EXPECT_EQ(F("CatNo")->AsInteger(), 6);
    Data->First();
    for (int i = 1; i <= 10; ++i, Data->Next()) EXPECT_EQ(F("CatNo")->AsInteger(), i);
    del = VK_DELETE;
    Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(Data->RecordCount(), 0);
    EXPECT_EQ(rowsInFile(), 0);
}

// A data set's handler that frees the grid during Ctrl+Delete (it closes
// the view holding the grid): the deletion ends without touching the freed
// grid, whether the handler refuses or not, with a selection or without.
TEST_F(RefusedMemDeletion, AHandlerThatFreesTheGridEndsTheDeletionCleanly)
{
    struct Case {
        const char* name;
        bool before;  // BeforeDelete frees the grid and refuses; else AfterDelete frees it
        bool selection;
        int left;
    };
    const Case cases[] = {
        {"AfterDelete, a selection", false, true, 7},
        {"BeforeDelete refusing, a selection", true, true, 10},
        {"AfterDelete, the current record", false, false, 9},
        {"BeforeDelete refusing, the current record", true, false, 10},
    };
    Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
    LinkGrid(400, 300);
    Form->Show();
    delete Grid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data->ClearRecords();
        for (int i = 1; i <= 10; ++i) Data->AppendRecord({int64_t(i)});
        Grid = new TUxDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 400, 300);
        Grid->SetDataSource(Source);
        Grid->SetOptions(Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
        if (c.selection) SelectRecords({2, 4, 6});
        Data->SetRecNo(3);
        auto freeGrid = [this] {
            delete Grid;
            Grid = nullptr;
        };
        Data->BeforeDelete = [&](rtl::TObject*) {
            if (!c.before) return;
            if (Grid) freeGrid();
            throw db::EDatabaseError("refused");
        };
        Data->AfterDelete = [&](rtl::TObject*) {
            if (!c.before && Grid) freeGrid();
        };
        TUxDBGrid* grid = Grid;
        uint16_t del = VK_DELETE;
        if (c.before) EXPECT_THROW(grid->KeyDown(del, {TShiftStateItem::ssCtrl}), db::EDatabaseError);
        else grid->KeyDown(del, {TShiftStateItem::ssCtrl});
        EXPECT_EQ(Grid, nullptr);
        EXPECT_EQ(Data->RecordCount(), c.left);
        EXPECT_FALSE(Data->ControlsDisabled());
        Data->BeforeDelete = nullptr;
        Data->AfterDelete = nullptr;
    }
}

namespace {

// Ten records shown from the highest number down.
struct ReSortedSelection : GridOnForm<TUxDBGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        for (int i = 1; i <= 10; ++i) Data->AppendRecord({int64_t(i)});
        LinkGrid(400, 300);
        Form->Show();
        Grid->SetMultiSelect(true);
    }
    void ClickRecord(int catNo, TShiftState shift = {})
    {
        ASSERT_TRUE(Data->Locate("CatNo", int64_t(catNo), {}));
        const TRect r = Grid->CellRect(1, Grid->Row());
        Grid->MouseDown(TMouseButton::mbLeft, shift, r.Left + 3, (r.Top + r.Bottom) / 2);
        Grid->MouseUp(TMouseButton::mbLeft, shift, r.Left + 3, (r.Top + r.Bottom) / 2);
    }
    std::string Selected()
    {
        std::string s;
        for (Data->First(); !Data->Eof(); Data->Next())
            if (Grid->SelectedRows()->CurrentRowSelected()) s += std::to_string(F("CatNo")->AsInteger()) + " ";
        return s;
    }
};

} // namespace

// A Shift-click selects from the last selected record as shown, whether the
// order was set before or after the others were selected.
TEST_F(ReSortedSelection, ShiftClickDependsOnTheShownOrderOnly)
{
    for (bool sortFirst : {true, false}) {
        SCOPED_TRACE(sortFirst ? "sorted, then selected" : "selected, then sorted");
        Grid->UnselectAll();
        Data->SetSort(sortFirst ? "CatNo DESC" : "");
        ClickRecord(3);
        ClickRecord(8, {TShiftStateItem::ssCtrl});
        Data->SetSort("CatNo DESC");
        ClickRecord(5, {TShiftStateItem::ssShift});
        EXPECT_EQ(Selected(), "8 5 4 3 ");
    }
}

namespace {

struct SelectionWalk : GridOnForm<TUxDBGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Val", db::TFieldType::ftInteger);
        for (int i = 1; i <= 10; ++i) Data->AppendRecord({int64_t(i), int64_t(i)});
        LinkGrid(400, 300);
        Form->Show();
        Grid->SetMultiSelect(true);
    }
};

} // namespace

// A caller walking the selection by index and changing the value the data
// set is ordered by (each post moves the record) changes every selected
// record once: the list does not reorder under the walk.
TEST_F(SelectionWalk, AWalkByIndexThatMovesTheRecordsChangesEachOnce)
{
    const std::vector<std::pair<const char*, int>> walks = {{"Val", 100}, {"Val DESC", -100}};
    int shift = 0;
    for (const auto& [sort, step] : walks) {
        SCOPED_TRACE(sort);
        Data->SetSort(sort);
        Grid->SelectAll();
        ASSERT_EQ(Grid->SelCount(), 10);
        for (int i = 0; i < Grid->SelCount(); ++i) {
            Grid->GotoSelection(i);
            Data->Edit();
            F("Val")->SetAsInteger(F("Val")->AsInteger() + step);
            Data->Post();
        }
        shift += step;
        for (Data->First(); !Data->Eof(); Data->Next())
            EXPECT_EQ(F("Val")->AsInteger(), F("CatNo")->AsInteger() + shift) << "record " << F("CatNo")->AsInteger();
        Grid->UnselectAll();
    }
}

namespace {

struct LargeNamedTable : GridOnForm<TUxDBSortGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        for (int i = 1; i <= 3000; ++i) Data->AppendRecord({int64_t(i), "e " + std::to_string(i)});
        LinkGrid(400, 300);
        Form->Show();
        Grid->SearchFields()->Add("Name");
    }
};

} // namespace

// A focused search lands on a match far below the visible rows, and on one
// far above them, with the matching column selected.
TEST_F(LargeNamedTable, FocusedSearchReachesRecordsOffScreen)
{
    for (int wanted : {2999, 2}) {
        SCOPED_TRACE(wanted);
        if (wanted == 2) Data->Last();
        rtl::Variant v(std::string("e ") + std::to_string(wanted));
        int col = -1;
        db::TField* field = nullptr;
        ASSERT_TRUE(Grid->Search(v, col, field, false, true, true));
        EXPECT_EQ(Data->RecNo(), wanted);
        EXPECT_EQ(field, F("Name"));
        EXPECT_EQ(Grid->Col(), col);
        EXPECT_EQ(Grid->SelectedField(), F("Name"));
        // The grid's current row shows the found record.
        EXPECT_EQ(Grid->Row() - Grid->FixedRows(), Grid->DataLink()->ActiveRecord());
    }
    // The next match from "e 2" is "e 20"; the caller's column starts unset.
    int col = -1;
    db::TField* field = nullptr;
    ASSERT_TRUE(Grid->SearchNext(col, field, false, false, true));
    EXPECT_EQ(F("Name")->AsString(), "e 20");
    EXPECT_EQ(Grid->Col(), col);
    EXPECT_EQ(Grid->SelectedField(), F("Name"));
}

namespace {

struct PlainSelection : GridOnForm<TUxDBGrid> {
    void Fill(int n)
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        for (int i = 1; i <= n; ++i) Data->AppendRecord({int64_t(i)});
        LinkGrid(400, 300);
        Grid->SetMultiSelect(true);
    }
    TBookmarkList& Rows() { return *Grid->SelectedRows(); }
    int CatNoOf(int index)
    {
        Data->GotoBookmark(Rows().Items(index));
        return static_cast<int>(Data->FieldByName("CatNo")->AsInteger());
    }
};

} // namespace

// Random selections and deselections, by walks in either direction and by
// jumps (many inserted between the same two neighbours): the list reads, by
// index, count and IndexOf, exactly the selected records in the order shown.
TEST_F(PlainSelection, RandomSelectingAndDeselectingMatchesASetOfPositions)
{
    const int n = 400;
    Fill(n);
    std::mt19937 rng(7);
    std::set<int> model;
    for (int step = 0; step < 3000 && !HasFailure(); ++step) {
        const int op = static_cast<int>(rng() % 4);
        if (op == 0) Data->SetRecNo(1 + static_cast<int>(rng() % n));
        else if (op == 1) Data->MoveBy(-1);
        else if (op == 2) Data->MoveBy(1);
        const bool select = rng() % 3 != 0;
        Rows().SetCurrentRowSelected(select);
        if (select) model.insert(Data->RecNo());
        else model.erase(Data->RecNo());
        if (step % 97 != 0) continue;
        ASSERT_EQ(Rows().Count(), static_cast<int>(model.size()));
        int i = 0;
        for (int recNo : model) {
            ASSERT_EQ(CatNoOf(i), recNo) << "step " << step;
            ASSERT_EQ(Rows().IndexOf(Rows().Items(i)), i);
            ++i;
        }
    }
    EXPECT_THROW(Rows().Items(Rows().Count()), std::out_of_range);
}

// A walk that reads the selection after each deselection, and a walk
// backwards that selects each record: each step costs O(log n), so neither
// grows with the square of the table (100,000 deselections with a read after
// each took about 50 minutes; 300,000 selected walking backwards over 90 s).
// The limits are only hang guards.
TEST_F(PlainSelection, ReadingTheSelectionWhileWalkingStaysLinear)
{
    const int n = 300000;
    Fill(n);
    Data->DisableControls();
    auto start = std::chrono::steady_clock::now();
    for (Data->Last(); ; Data->Prior()) {
        Rows().SetCurrentRowSelected(true);
        if (Data->Bof()) break;
    }
    EXPECT_LT(LargeTable::Since(start), 60.0);
    ASSERT_EQ(Rows().Count(), n);
    EXPECT_EQ(CatNoOf(0), 1);
    EXPECT_EQ(CatNoOf(n / 2), n / 2 + 1);
    EXPECT_EQ(CatNoOf(n - 1), n);
    start = std::chrono::steady_clock::now();
    int left = n, wrong = 0;
    for (Data->First(); !Data->Eof(); Data->Next()) {
        Rows().SetCurrentRowSelected(false);
        --left;
        if (Grid->SelCount() != left || (left > 0 && Rows().Items(0).empty())) ++wrong;
        if (LargeTable::Since(start) > 120.0) break;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Grid->SelCount(), 0);
    EXPECT_LT(LargeTable::Since(start), 60.0);
    Data->EnableControls();
}
