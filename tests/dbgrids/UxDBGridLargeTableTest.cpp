// The grid's whole-table selection calls on a table of thousands of
// records: selecting all, a Shift-click across the table, the selection
// kept in the data set's order after a re-sort, deleting the selected
// records as one batch, and a focused search reaching records off screen.
// The time limits are only hang guards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "GridOnForm.h"
#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBSortGrid.h"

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

// A selection spread over the table: exactly those records go, and the
// others keep their order.
TEST_F(LargeTable, DeletingASpreadSelection)
{
    Grid->SetOptions(Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
    Data->DisableControls();
    for (Data->First(); !Data->Eof(); Data->MoveBy(3)) Grid->SelectedRows()->SetCurrentRowSelected(true);
    Data->EnableControls();
    const int selected = Grid->SelCount();
    ASSERT_EQ(selected, (kRecords + 2) / 3);
    uint16_t del = VK_DELETE;
    Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(Data->RecordCount(), kRecords - selected);
    EXPECT_EQ(Data->Batches, 1);
    EXPECT_EQ(Data->InBatch, selected);
    int expected = 2, wrong = 0;
    for (Data->First(); !Data->Eof(); Data->Next()) {
        if (CatNo() != expected) ++wrong;
        expected += expected % 3 == 2 ? 1 : 2;  // 2, 3, 5, 6, 8, ...
    }
    EXPECT_EQ(wrong, 0);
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
