// The data-aware grids over a memory data set: options, row heights,
// alternate rows on the painted image, title sorting, column widths, the
// sorting grid's sort lists, index choice and search.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "GridOnForm.h"
#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSet.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Themes.h"

using namespace dbgrids;
using namespace gui;
using namespace dbgrids_test;
using O = TDBGridOption;

namespace grid_test {

// A memory data set with a shorthand for its index definitions.
class TIndexedMem : public db::TMemDataSet {
public:
    // The owner is passed straight to the memory data set, and the index definitions start empty
    // until AddDef or UpdateIndexDefs adds some.
    explicit TIndexedMem(rtl::TComponent* owner = nullptr) : db::TMemDataSet(owner) {}
    // Passes name, fields and desc unchanged to IndexDefs()->Add. The only option it can set is
    // ixDescending, and only when descending is true; otherwise the options stay empty.
    void AddDef(const std::string& name, const std::string& fields, const std::string& desc = "", bool descending = false)
    {
        db::TIndexOptions options;
        if (descending) options.Include(db::TIndexOption::ixDescending);
        IndexDefs()->Add(name, fields, desc, options);
    }
    // An index its source has made since opening: seen at the next update.
    std::string MadeSinceOpening;

protected:
    // Adds the named index over "Saros" only when a name is set and no definition of that name
    // exists yet, so repeated updates never add a duplicate. SortByIndexAndItsErrors relies on
    // Sort calling this before it searches the definitions.
    void UpdateIndexDefs() override
    {
        if (!MadeSinceOpening.empty() && !IndexDefs()->Find(MadeSinceOpening))
            IndexDefs()->Add(MadeSinceOpening, "Saros");
    }
};

// Makes the sorting grid's protected members public so the tests can call title clicks,
// sizing-state checks, index search and delete confirmation directly, without simulated mouse
// input.
class TTestGrid : public TUxDBSortGrid {
public:
    using TUxDBSortGrid::TUxDBSortGrid;
    using TUxDBSortGrid::CalcSizingState;
    using TUxDBSortGrid::ConfirmDelete;
    using TUxDBSortGrid::DoTitleClick;
    using TUxDBSortGrid::FindSortIndex;
};

} // namespace grid_test

using namespace grid_test;

namespace {

// Extend stands in for the extend key. The grid asks ExtendKeyHeld on each title click, so a test
// sets this flag before clicking instead of needing real keyboard state.
struct GridFixture : GridOnForm<TTestGrid, TIndexedMem> {
    bool Extend = false;

    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Saros", db::TFieldType::ftInteger);
        Data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        // Saros is 100 + (7·i mod 20). Because 7 and 20 share no factor, the 20 records take each
        // value from 100 to 119 exactly once, in an order unlike CatNo. For example, i = 1 gives
        // 107, i = 3 gives 101 and i = 20 gives 100.
        for (int i = 1; i <= 20; ++i)
            Data->AppendRecord({int64_t(i), int64_t(100 + (i * 7) % 20), std::string("row") + std::to_string(i)});
        // The 400-pixel width matters: ColumnWidths asserts a client width of exactly 400 once the
        // border and scroll bars are removed.
        LinkGrid(400, 300);
        // Captures this, so the hook always reads the fixture's current Extend value.
        Grid->ExtendKeyHeld = [this] { return Extend; };
    }
};

} // namespace

TEST_F(GridFixture, DefaultsAndMultiSelect)
{
    EXPECT_EQ(Grid->Options(), TUxDBGrid::DefaultOptions());
    // The default set is pinned at eleven options, so adding or dropping a default option fails
    // here as well as on the line above.
    EXPECT_EQ(TUxDBGrid::DefaultOptions().Count(), 11u);
    EXPECT_TRUE(Grid->AutoSort());
    EXPECT_TRUE(Grid->AutoSizeRows());
    EXPECT_EQ(Grid->AlternateRowColor(), clNone);
    EXPECT_EQ(Grid->ReadOnlyCellColor(), clDefault);
    EXPECT_TRUE(Grid->DefaultDrawing());
    Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgMultiSelect});
    EXPECT_TRUE(Grid->MultiSelect());
    EXPECT_TRUE(Grid->Options().Contains(O::dgMultiSelect));
    // The current record is the first one after SetUp. Selecting it, moving on and selecting again
    // gives two distinct selected records.
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    Data->Next();
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_EQ(Grid->SelCount(), 2);
    // Switching multi-select off must empty the selected-rows list as well as clearing the
    // MultiSelect flag.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgMultiSelect});
    EXPECT_FALSE(Grid->MultiSelect());
    EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
}

TEST_F(GridFixture, RowHeights)
{
    int def = Grid->DefaultRowHeight();
    // With AutoSizeRows on, the requested height is ignored and RowsHeight keeps the default.
    Grid->SetRowsHeight(17);
    EXPECT_EQ(Grid->RowsHeight(), def);  // AutoSizeRows on: not applied
    Grid->SetAutoSizeRows(false);
    // The title height is captured before the data rows change, to show that SetRowsHeight leaves
    // row 0 alone and only SetTitleRowHeight moves it.
    int title = Grid->RowHeights(0);
    Grid->SetRowsHeight(17);
    EXPECT_EQ(Grid->RowsHeight(), 17);
    EXPECT_EQ(Grid->RowHeights(1), 17);
    EXPECT_EQ(Grid->RowHeights(5), 17);
    EXPECT_EQ(Grid->RowHeights(0), title);
    Grid->SetTitleRowHeight(30);
    EXPECT_EQ(Grid->RowHeights(0), 30);
    EXPECT_EQ(Grid->RowHeights(1), 17);
}

TEST_F(GridFixture, LegacyPropertiesAndOptionsMigration)
{
    // Passing true sets the alternate-row colours to the values the legacy reader uses. Passing
    // false for AlternRowColor puts the colour back to clNone.
    Grid->ReadLegacyProperty("AlternRowColor", true);
    EXPECT_EQ(Grid->AlternateRowColor(), 0xCCCCCCu);
    Grid->ReadLegacyProperty("AlternRowFontColor", true);
    EXPECT_EQ(Grid->AlternateRowFontColor(), clBlack);
    Grid->ReadLegacyProperty("AlternRowColor", false);
    EXPECT_EQ(Grid->AlternateRowColor(), clNone);
    // The two title options are removed before Loaded to show that the first load puts them back
    // and marks the options as migrated.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgTitleClick} - TDBGridOptions{O::dgTitleHotTrack});
    Grid->Loaded();
    EXPECT_TRUE(Grid->Options().Contains(O::dgTitleClick));
    EXPECT_TRUE(Grid->Options().Contains(O::dgTitleHotTrack));
    EXPECT_TRUE(Grid->OptionsMigrated());
    // Once OptionsMigrated is set, a later Loaded must not add the options again, so options
    // stored after migration are kept as they are.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgTitleClick} - TDBGridOptions{O::dgTitleHotTrack});
    Grid->Loaded();  // already migrated: kept as stored
    EXPECT_FALSE(Grid->Options().Contains(O::dgTitleClick));
}

TEST_F(GridFixture, AlternateRowsBelongToScreenRows)
{
    // With the indicator removed, column 2 is the last data column (Name). Sampling near its right
    // edge, at mid height, keeps the text out of the pixel.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgIndicator});
    Grid->SetAlternateRowColor(0xE1E1E1);
    Form->Show();
    auto colourOfRow = [&](int row) {
        auto img = Grid->GetImage();
        TRect r = Grid->CellRect(2, row);
        return img->Canvas()->Pixels(r.Right - 3, (r.Top + r.Bottom) / 2);
    };
    // Screen row 1 shows the grid colour and row 2 the alternate colour. Odd and even rows
    // alternate this way from the first data row.
    TColor base = ColorToRGB(Grid->Color());
    EXPECT_EQ(colourOfRow(1), base);
    EXPECT_EQ(colourOfRow(2), 0xE1E1E1u);
    EXPECT_EQ(colourOfRow(3), base);
    EXPECT_EQ(colourOfRow(4), 0xE1E1E1u);
    // Scroll by one record past the bottom: rows show other records, the
    // colours stay with the screen rows.
    Data->MoveBy(Grid->VisibleRowCount());
    EXPECT_EQ(colourOfRow(1), base);
    EXPECT_EQ(colourOfRow(2), 0xE1E1E1u);
    // When the alternate colour equals the grid colour, even rows are painted in the plain base
    // colour.
    Grid->SetAlternateRowColor(Grid->Color());
    EXPECT_EQ(colourOfRow(2), base);
    Grid->SetReadOnlyCellColor(clYellow);
    // The read-only flag is set on the field, not through the grid, so the test invalidates to
    // repaint. The read-only colour then wins even on row 1, which has no alternate colour.
    F("Name")->SetReadOnly(true);
    Grid->Invalidate();
    EXPECT_EQ(colourOfRow(1), ColorToRGB(clYellow));
}

TEST_F(GridFixture, AutoSortTogglesAndFollowsIndexes)
{
    struct TPlainGrid : TUxDBGrid {
        using TUxDBGrid::TUxDBGrid;
        using TUxDBGrid::DoTitleClick;
    };
    // A plain TUxDBGrid rather than the sorting grid, to show that title-click sorting and marker
    // toggling already exist in the base grid.
    TPlainGrid plain(Form.get());
    plain.SetDataSource(Source);
    // Without index definitions: smUp, smDown, smUp; another column smUp.
    auto click = [&](TPlainGrid& g, const char* field) {
        // Only the field matters here; the first argument is 0 in every call.
        g.DoTitleClick(0, F(field));
        return g.SortMarker();
    };
    EXPECT_EQ(click(plain, "CatNo"), TSortMarker::smUp);
    EXPECT_EQ(click(plain, "CatNo"), TSortMarker::smDown);
    EXPECT_EQ(click(plain, "CatNo"), TSortMarker::smUp);
    // Clicking a different column starts it at smUp and makes it the sorted field, whatever the
    // previous column's direction was.
    EXPECT_EQ(click(plain, "Saros"), TSortMarker::smUp);
    EXPECT_EQ(plain.SortedField(), "Saros");
    // With index definitions: the index holding the field is chosen.
    Data->AddDef("ByName", "Name");
    // The previous click left Saros at smUp, so the next click flips it to smDown and selects the
    // only index over Saros, BySaros, ignoring ByName.
    Data->AddDef("BySaros", "Saros");
    EXPECT_EQ(click(plain, "Saros"), TSortMarker::smDown);
    EXPECT_EQ(Data->IndexName(), "BySaros");
    // Once a descending index over Saros exists, the next click switches to it, and the marker is
    // expected back at smUp.
    Data->AddDef("BySarosDesc", "Saros", "", true);
    click(plain, "Saros");
    EXPECT_EQ(Data->IndexName(), "BySarosDesc");
    EXPECT_EQ(plain.SortMarker(), TSortMarker::smUp);
}

TEST_F(GridFixture, ColumnWidths)
{
    Grid->SetBorderStyle(TBorderStyle::bsNone);
    Grid->SetScrollBars(TScrollStyle::ssNone);
    // Border, scroll bars, indicator and column lines are all removed, so the three columns share
    // exactly the 400-pixel client width that the width arithmetic below depends on.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgIndicator} - TDBGridOptions{O::dgColLines});
    ASSERT_EQ(Grid->ClientWidth(), 400);
    auto widths = [&] {
        std::vector<int> w;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) w.push_back(Grid->Columns()->Items(i)->Width());
        return w;
    };
    // Sets only the first three columns, the ones the fixture's three fields create.
    auto set = [&](std::vector<int> w) {
        for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->SetWidth(w[static_cast<size_t>(i)]);
    };
    set({20, 50, 100});
    // Raising the minimum lifts the 20-pixel column to 30 and leaves the wider ones alone.
    Grid->SetMinColumnWidth(30);
    EXPECT_EQ(widths(), (std::vector<int>{30, 50, 100}));
    Grid->SetMinColumnWidth(0);
    set({50, 50, 100});
    // 50 + 50 + 100 = 200 pixels scaled up to 400 doubles each column: 100, 100, 200.
    Grid->SetAutoSizeColumns(true);  // index -1: all columns share the width
    EXPECT_EQ(widths(), (std::vector<int>{100, 100, 200}));
    Grid->SetAutoSizeColumns(false);
    // Switching auto-sizing off keeps the widths, so switching it on again finds 400 already
    // filled and changes nothing.
    Grid->SetAutoSizeColumns(true);  // already filling the width: unchanged
    EXPECT_EQ(widths(), (std::vector<int>{100, 100, 200}));
    Grid->SetAutoSizeColumns(false);
    set({50, 50, 100});
    // With index -2, only the last column grows, taking the rest: 400 − 50 − 50 = 300.
    Grid->SetAutoSizeColumnIndex(-2);
    Grid->SetAutoSizeColumns(true);
    EXPECT_EQ(widths(), (std::vector<int>{50, 50, 300}));
    Grid->SetAutoSizeColumns(false);
    set({20, 50, 100});
    Grid->SetMinColumnWidth(30);
    Grid->SetAutoSizeColumns(true);
    Grid->SetMinColumnWidth(31);  // no effect while sizing automatically
    Grid->SetAutoSizeColumns(false);
    Grid->SetMinColumnWidth(0);
    // The range {40, 80} becomes MinColumnWidth and MaxColumnWidth, and the columns are reported
    // as 40, 80 and 80.
    Grid->InitializeColumnsWidth(-1, -1, {40, 80}, false);
    EXPECT_EQ(Grid->MinColumnWidth(), 40);
    EXPECT_EQ(Grid->MaxColumnWidth(), 80);
    EXPECT_EQ(widths(), (std::vector<int>{40, 80, 80}));
}

TEST_F(GridFixture, SortClickSequence)
{
    // swFields sorts by field names through IndexFieldNames instead of searching index
    // definitions.
    Grid->SetSortWith(TSortWith::swFields);
    // Each step is one title click, with or without the extend key, followed by the sort list and
    // the IndexFieldNames string expected after it.
    struct Step {
        const char* field;
        bool extend;
        TSortFields want;
        const char* sortString;
    } steps[] = {
        {"CatNo", false, {{"CatNo", true}}, "[CatNo] ASC"},
        {"Saros", false, {{"Saros", true}}, "[Saros] ASC"},
        {"Saros", false, {{"Saros", false}}, "[Saros] DESC"},
        {"CatNo", true, {{"Saros", false}, {"CatNo", true}}, "[Saros] DESC,[CatNo] ASC"},
        {"Saros", true, {{"Saros", true}, {"CatNo", true}}, "[Saros] ASC,[CatNo] ASC"},
    };
    // A click without extend replaces the whole list, and a second click on the same sole field
    // flips its direction. With extend, a new field is appended and a field already in the list
    // flips in place, keeping its position (Saros stays first).
    for (const Step& s : steps) {
        Extend = s.extend;
        Grid->DoTitleClick(0, F(s.field));
        EXPECT_EQ(Grid->SortedFields(), s.want) << s.sortString;
        // The string format is "[Name] ASC" or "[Name] DESC", joined by a comma with no space, and
        // it is compared as written.
        EXPECT_EQ(Data->IndexFieldNames(), s.sortString);
        EXPECT_TRUE(Grid->SortOK());
    }
    // The data set sorted itself: Saros ascending, then CatNo.
    Data->First();
    // -1 lies below every Saros value (100 to 119), so the first record always passes the
    // non-decreasing check.
    int64_t prev = -1;
    for (; !Data->Eof(); Data->Next()) {
        int64_t saros = std::get<int64_t>(Data->GetFieldValue(F("Saros")));
        EXPECT_GE(saros, prev);
        prev = saros;
    }
    // The lower-case name still matches, so IsSortedField compares names without regard to case.
    // The marker shown is that of the first sort field, Saros ascending.
    EXPECT_TRUE(Grid->IsSortedField("saros"));
    EXPECT_EQ(Grid->SortMarker(), TSortMarker::smUp);
    EXPECT_FALSE(Grid->IsSortedField("Name"));
    // Turning multi-column sorting off trims the list to its first entry.
    Grid->SetMultiColSort(false);
    EXPECT_EQ(Grid->SortedFields(), (TSortFields{{"Saros", true}}));
}

TEST_F(GridFixture, SortByIndexAndItsErrors)
{
    // The definition is written in lower case yet is still chosen for "CatNo", and the
    // single-field ByCatNo wins over the two-field ByCatNoSaros.
    Data->AddDef("ByCatNo", "catno");
    Data->AddDef("ByCatNoSaros", "CatNo;Saros");
    TSortFields f{{"CatNo", true}};
    EXPECT_TRUE(Grid->FindSortIndex(f, "CatNo", ""));
    EXPECT_EQ(Data->IndexName(), "ByCatNo");
    Data->IndexDefs()->Clear();
    // For a descending sort, an index marked ixDescending over the field qualifies. The third
    // argument of FindSortIndex names the descending fields.
    Data->AddDef("Desc", "CatNo", "", true);
    TSortFields d{{"CatNo", false}};
    EXPECT_TRUE(Grid->FindSortIndex(d, "CatNo", "CatNo"));
    EXPECT_EQ(Data->IndexName(), "Desc");
    Data->IndexDefs()->Clear();
    // An index without the descending option still qualifies when its desc string names the field.
    Data->AddDef("DescFields", "CatNo", "CatNo");
    EXPECT_TRUE(Grid->FindSortIndex(d, "CatNo", "CatNo"));
    EXPECT_EQ(Data->IndexName(), "DescFields");
    // No fitting index: an error, and the sort in force stays.
    EXPECT_THROW(Grid->Sort({{"CatNo", true}}), EUXLDbGridException);
    EXPECT_FALSE(Grid->SortOK());
    bool retried = false;
    // The handler receives the field names ("CatNo" here). Setting retry to false makes Sort give
    // up quietly instead of throwing.
    Grid->OnIndexNotFound = [&](TUxDBSortGrid*, const TSortFields&, const std::string& names, const std::string&, bool& retry) {
        retried = names == "CatNo";
        retry = false;
    };
    Grid->Sort({{"CatNo", true}});  // the owner declined: no error
    EXPECT_TRUE(retried);
    EXPECT_FALSE(Grid->SortOK());
    Grid->OnIndexNotFound = nullptr;
    // The definitions are updated from the data set before the search.
    Data->MadeSinceOpening = "BySaros";
    Grid->Sort({{"Saros", true}});
    EXPECT_TRUE(Grid->SortOK());
    EXPECT_EQ(Data->IndexName(), "BySaros");
    Data->IndexDefs()->Clear();
    Data->MadeSinceOpening.clear();
    // The message text is checked word for word, so changing the wording breaks this test.
    try {
        Grid->Sort({{"Saros", true}});
        FAIL() << "no error";
    } catch (const EUXLDbGridException& e) {
        EXPECT_EQ(std::string(e.Message()), "Cannot sort. The corresponding index is missing");
    }
    // A field the owner refuses (a binary or memo field in the Part).
    Grid->SetSortWith(TSortWith::swFields);
    // The handler refuses the Name field. With BeepOnError off, the refusal throws. With it on,
    // Sort returns without throwing and leaves SortOK false.
    Grid->OnCheckIfValidSortField = [](TUxDBSortGrid*, db::TField* f) { return f->FieldName() != "Name"; };
    Grid->SetBeepOnError(false);
    EXPECT_THROW(Grid->Sort({{"Name", true}}), EUXLDbGridException);
    Grid->SetBeepOnError(true);
    Grid->Sort({{"Name", true}});
    EXPECT_FALSE(Grid->SortOK());
}

TEST_F(GridFixture, Search)
{
    int col = -1;
    db::TField* field = nullptr;
    // Starting on record 3 shows both which searches move the data set and which put it back.
    Data->SetRecNo(3);
    rtl::Variant v(std::string("row17"));
    // No search fields are listed yet, so even a value that exists is not found.
    EXPECT_FALSE(Grid->Search(v, col, field, false, true, false));  // no search fields
    Grid->SearchFields()->Add("Name");
    rtl::Variant null = rtl::Variant::Null();
    rtl::Variant empty{std::string()};
    // Null and empty-string values are rejected before any record is visited, and the current
    // record stays on 3.
    EXPECT_FALSE(Grid->Search(null, col, field, false, true, false));
    EXPECT_FALSE(Grid->Search(empty, col, field, false, true, false));
    EXPECT_EQ(Data->RecNo(), 3);
    EXPECT_TRUE(Grid->Search(v, col, field, false, true, false));
    EXPECT_EQ(field, F("Name"));
    // The column is reported in grid terms: the indicator is column 0, so CatNo, Saros and Name
    // are 1, 2 and 3.
    EXPECT_EQ(col, 3);  // the grid column, after the indicator
    EXPECT_EQ(Data->RecNo(), 3);  // back where it started
    rtl::Variant part(std::string("OW1"));
    // With the last two flags swapped, "OW1" matches part of "row1" regardless of case. Record 1
    // is the first such record, and the data set stays there.
    EXPECT_TRUE(Grid->Search(part, col, field, false, false, true));
    EXPECT_EQ(Data->RecNo(), 1);
    EXPECT_FALSE(Grid->Search(part, col, field, true, false, true));  // case matters: not found
}

namespace {
// Walks the grid's selection through GotoSelection and collects record numbers in the order it
// yields them, then returns to the saved bookmark so the caller's current record is unchanged.
std::vector<int> SelectedRecNos(TUxDBGrid* g, db::TDataSet* ds)
{
    std::vector<int> out;
    db::TBookmark here = ds->GetBookmark();
    for (int i = 0; i < g->SelCount(); ++i) {
        g->GotoSelection(i);
        out.push_back(ds->RecNo());
    }
    ds->GotoBookmark(here);
    return out;
}
} // namespace

TEST_F(GridFixture, ShiftArrowsSelectAndUnselect)
{
    Grid->SetMultiSelect(true);
    // Record 5 becomes the anchor: three Shift+Down presses select 5 through 8 with the cursor on
    // 8.
    Data->SetRecNo(5);
    for (int i = 0; i < 3; ++i) {
        uint16_t k = VK_DOWN;
        Grid->KeyDown(k, {TShiftStateItem::ssShift});
    }
    EXPECT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{5, 6, 7, 8}));
    uint16_t up = VK_UP;
    // Shift+Up toward the anchor unselects 8 rather than extending the selection, leaving 5 to 7
    // with the cursor on 7.
    Grid->KeyDown(up, {TShiftStateItem::ssShift});
    EXPECT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(Data->RecNo(), 7);
    uint16_t plain = VK_DOWN;
    Grid->KeyDown(plain, {});  // a plain move ends the selection
    EXPECT_EQ(Grid->SelCount(), 0);
    EXPECT_EQ(Data->RecNo(), 8);
}

// Rewriting the options (directly, through TitleButtons or RowResize)
// keeps the multi-selection, the fixed data columns and the current column;
// only switching multi-selection off drops the selection.
TEST_F(GridFixture, OptionsRewriteKeepsSelectionFixedColumnsAndCurrentColumn)
{
    // Two records selected, the first data column fixed, and column 3 current. Each rewrite below
    // must leave all three as they were.
    SelectRecords({2, 4});
    Grid->SetFixedCols(1);
    Grid->SetCol(3);
    const std::vector<std::function<void()>> rewrites = {
        [&] { Grid->SetOptions(Grid->Options()); },
        [&] { Grid->SetTitleButtons(!Grid->TitleButtons()); },
        [&] { Grid->SetRowResize(!Grid->RowResize()); },
        [&] { Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgIndicator}); },
    };
    for (size_t i = 0; i < rewrites.size(); ++i) {
        SCOPED_TRACE(i);
        // The selected index is read before each rewrite, so the check compares against the state
        // just before that rewrite.
        const int selectedIndex = Grid->SelectedIndex();
        rewrites[i]();
        EXPECT_EQ(Grid->SelCount(), 2);
        EXPECT_EQ(Grid->FixedCols(), 1);
        EXPECT_EQ(Grid->SelectedIndex(), selectedIndex);
        // The fixed data column, at the indicator offset, must stay out of the tab order after
        // every rewrite.
        EXPECT_FALSE(Grid->TabStops(Grid->IndicatorOffset()));
    }
    // Dropping dgMultiSelect is the one rewrite that clears the selection.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgMultiSelect});
    EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
}

// Any number of fixed columns is taken: while the data set is open it stops
// at all columns but one, and the grid goes on working (columns added, the
// data set reopened, painting, a sane number set again).
TEST_F(GridFixture, TheLargestFixedColumnCountIsTakenAndTheGridGoesOn)
{
    Form->Show();
    // Adding explicit columns gives the grid a column list of its own, which later iterations
    // extend with one more Name column each.
    for (const char* name : {"CatNo", "Saros", "Name"}) Grid->Columns()->Add()->SetFieldName(name);
    // Values at the top of the int range are included, and each must be clamped without throwing.
    for (int count : {std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 1, 1000}) {
        SCOPED_TRACE(count);
        EXPECT_NO_THROW(Grid->SetFixedCols(count));
        // The clamp leaves one data column unfixed: ColCount minus the indicator and minus one.
        // The expectation is recomputed each time because every iteration adds a column.
        EXPECT_EQ(Grid->FixedCols(), Grid->ColCount() - 1 - Grid->IndicatorOffset());
        EXPECT_NO_THROW(Grid->Columns()->Add()->SetFieldName("Name"));
        EXPECT_NO_THROW({
            Data->Close();
            Data->Open();
        });
        EXPECT_NO_THROW(Grid->GetImage());
        // After the extreme value, an ordinary count must be taken exactly, so the earlier clamp
        // leaves no lasting state.
        EXPECT_NO_THROW(Grid->SetFixedCols(1));
        EXPECT_EQ(Grid->FixedCols(), 1);
    }
    // Set while the data set is closed, applied when it opens.
    Data->Close();
    // While the data set is closed, the value is accepted as given. The clamp is applied only when
    // the data set opens.
    EXPECT_NO_THROW(Grid->SetFixedCols(std::numeric_limits<int>::max()));
    EXPECT_NO_THROW(Data->Open());
    EXPECT_EQ(Grid->FixedCols(), Grid->ColCount() - 1 - Grid->IndicatorOffset());
    EXPECT_NO_THROW(Grid->GetImage());
}

// Every cell of a multi-selected record is drawn highlighted, wherever the
// current record is.
TEST_F(GridFixture, MultiSelectedRecordsAreHighlighted)
{
    Form->Show();
    SelectRecords({2, 4});
    Data->First();
    auto img = Grid->GetImage();
    auto cellColour = [&](int col, int row) {
        const TRect r = Grid->CellRect(col, row);
        // Sampling just inside the bottom-right corner avoids the cell text.
        return img->Canvas()->Pixels(r.Right - 2, r.Bottom - 2);
    };
    // With the first record at the top, record n sits in row title + n − 1, so rows title+1 and
    // title+3 hold records 2 and 4.
    const int title = Grid->TitleOffset();
    for (int col : {1, 2}) {
        EXPECT_EQ(cellColour(col, title + 1), ColorToRGB(clHighlight));  // record 2
        EXPECT_EQ(cellColour(col, title + 3), ColorToRGB(clHighlight));  // record 4
        EXPECT_NE(cellColour(col, title + 2), ColorToRGB(clHighlight));  // record 3
    }
}

TEST_F(GridFixture, ClicksToggleClearOrSelect)
{
    Grid->SetMultiSelect(true);
    Form->Show();
    // The click lands 3 pixels inside the left edge of column 2, at mid height, so it hits a data
    // cell and not a column border.
    auto clickRow = [&](int row, TShiftState shift) {
        TRect r = Grid->CellRect(2, row);
        Grid->MouseDown(TMouseButton::mbLeft, shift, r.Left + 3, (r.Top + r.Bottom) / 2);
        Grid->MouseUp(TMouseButton::mbLeft, shift, r.Left + 3, (r.Top + r.Bottom) / 2);
    };
    clickRow(2, {TShiftStateItem::ssCtrl});
    clickRow(4, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{2, 4}));
    // A second Ctrl click on a selected record unselects it.
    clickRow(4, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{2}));
    // Shift extends from the last selected record, 2, to the clicked one, 5, filling in 3 and 4.
    clickRow(5, {TShiftStateItem::ssShift});
    EXPECT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{2, 3, 4, 5}));
    clickRow(3, {});  // a plain click with ClearSelection: only that record
    EXPECT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{3}));
    // With ClearSelection off, a plain click empties the selection rather than selecting the
    // clicked record.
    Grid->SetClearSelection(false);
    clickRow(6, {});
    EXPECT_EQ(Grid->SelCount(), 0);
    Grid->SelectAll();
    EXPECT_EQ(Grid->SelCount(), 20);
    Grid->UnselectAll();
    EXPECT_EQ(Grid->SelCount(), 0);
}

TEST_F(GridFixture, TabWalksAcrossRecordsAndWheelAmounts)
{
    Data->SetRecNo(4);
    // Column index 2 is the last data column, so Tab has no column left in this record and moves
    // to column 0 of the next record.
    Grid->SetSelectedIndex(2);
    uint16_t tab = VK_TAB;
    Grid->KeyDown(tab, {});
    EXPECT_EQ(Data->RecNo(), 5);
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    tab = VK_TAB;
    Grid->KeyDown(tab, {TShiftStateItem::ssShift});
    EXPECT_EQ(Data->RecNo(), 4);
    EXPECT_EQ(Grid->SelectedIndex(), 2);
    Data->SetRecNo(10);
    // A plain wheel step moves two records, Shift moves one (12→13), and Ctrl+Shift moves one as
    // well (13→12).
    Grid->DoMouseWheelDown({}, {0, 0});
    EXPECT_EQ(Data->RecNo(), 12);
    Grid->DoMouseWheelDown({TShiftStateItem::ssShift}, {0, 0});
    EXPECT_EQ(Data->RecNo(), 13);
    Grid->DoMouseWheelUp({TShiftStateItem::ssCtrl, TShiftStateItem::ssShift}, {0, 0});
    EXPECT_EQ(Data->RecNo(), 12);
    Grid->DoMouseWheelUp({}, {0, 0});
    EXPECT_EQ(Data->RecNo(), 10);
    Data->SetRecNo(1);
    // Ctrl moves one page: VisibleRowCount − 1 records, but never fewer than 1.
    Grid->DoMouseWheelDown({TShiftStateItem::ssCtrl}, {0, 0});
    EXPECT_EQ(Data->RecNo(), 1 + std::max(1, Grid->VisibleRowCount() - 1));
    // A grid that cannot take the focus leaves the wheel to its parent.
    const int before = Data->RecNo();
    Grid->SetEnabled(false);
    // Disabled, the grid returns false so the wheel goes to its parent, and the record stays where
    // it was.
    EXPECT_FALSE(Grid->DoMouseWheelDown({}, {0, 0}));
    EXPECT_EQ(Data->RecNo(), before);
    Grid->SetEnabled(true);
    EXPECT_TRUE(Grid->DoMouseWheelDown({}, {0, 0}));
    EXPECT_EQ(Data->RecNo(), before + 2);
}

// Ctrl+Delete of a Shift-selection takes its anchor record with it: the next
// Shift+Up starts a new selection from the record it stands on.
TEST_F(GridFixture, ShiftSelectionStartsAfreshWhenItsAnchorWasDeleted)
{
    Grid->SetMultiSelect(true);
    // Confirmation is switched off so Ctrl+Delete deletes at once, without a dialog.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgConfirmDelete});
    Data->SetRecNo(5);
    for (int i = 0; i < 2; ++i) {
        uint16_t k = VK_DOWN;
        Grid->KeyDown(k, {TShiftStateItem::ssShift});
    }
    ASSERT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{5, 6, 7}));
    uint16_t del = VK_DELETE;
    // The three selected records 5 to 7 are deleted: 20 − 3 = 17 remain.
    Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
    ASSERT_EQ(Data->RecordCount(), 17);
    const int here = Data->RecNo();
    uint16_t up = VK_UP;
    Grid->KeyDown(up, {TShiftStateItem::ssShift});
    // The selection's anchor was among the deleted records, so Shift+Up starts a new selection
    // from the current record and takes in the one above it.
    EXPECT_EQ(Data->RecNo(), here - 1);
    EXPECT_EQ(SelectedRecNos(Grid, Data), (std::vector<int>{here - 1, here}));
}

// Tab with no other column able to take the selection changes nothing: no
// move to the next record, no record appended on the last one.
TEST_F(GridFixture, TabWithoutAnotherTabStopChangesNothing)
{
    Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgEditing});
    Grid->SetSelectedIndex(1);
    // Only column 1 stays visible, so it is the only column Tab could land on.
    Grid->Columns()->Items(0)->SetVisible(false);
    Grid->Columns()->Items(2)->SetVisible(false);
    // Record 4 tests the move to another record, and record 20 (the last) tests appending. Both
    // directions are tried on each.
    for (int recNo : {4, 20}) {
        for (bool back : {false, true}) {
            SCOPED_TRACE(recNo);
            Data->SetRecNo(recNo);
            uint16_t tab = VK_TAB;
            Grid->KeyDown(tab, back ? TShiftState{TShiftStateItem::ssShift} : TShiftState{});
            EXPECT_EQ(Data->RecNo(), recNo);
            EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
            EXPECT_EQ(Data->RecordCount(), 20);
            EXPECT_EQ(Grid->SelectedIndex(), 1);
        }
    }
}

TEST_F(GridFixture, DeleteIsGuardedAndConfirmedInGerman)
{
    // A raw pointer is kept to read the recorded calls after the service has been moved into
    // place. The previous service is restored at the end.
    auto scripted = std::make_unique<TScriptedDialogService>();
    TScriptedDialogService* dialogs = scripted.get();
    auto previous = SetDialogService(std::move(scripted));
    auto ctrlDelete = [&] {
        uint16_t del = VK_DELETE;
        Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
    };
    // Refused silently: read-only data set, read-only grid, CanDelete off.
    Data->SetReadOnly(true);
    ctrlDelete();
    Data->SetReadOnly(false);
    Grid->SetReadOnly(true);
    ctrlDelete();
    Grid->SetReadOnly(false);
    Grid->SetCanDelete(false);
    ctrlDelete();
    Grid->SetCanDelete(true);
    EXPECT_TRUE(dialogs->Calls.empty());
    EXPECT_EQ(Data->RecordCount(), 20);

    // One record: "No" keeps it, "Yes" deletes the current record.
    Data->SetRecNo(5);
    // Answers are used in order, one per question: the first Ctrl+Delete gets No, the second gets
    // Yes.
    dialogs->MessageAnswers = {mrNo, mrYes};
    ctrlDelete();
    EXPECT_EQ(dialogs->Calls.back().Text, "Datensatz löschen?");
    EXPECT_EQ(Data->RecordCount(), 20);
    ctrlDelete();
    EXPECT_EQ(Data->RecordCount(), 19);
    // Record 5 (CatNo 5) is deleted, so the current record becomes the one that was sixth.
    EXPECT_EQ(F("CatNo")->AsInteger(), 6);

    // Selected records: the other question, and only they go.
    Grid->SetMultiSelect(true);
    Data->SetRecNo(1);
    // Records 1 and 3 still hold CatNo 1 and 3, because only CatNo 5 is gone. After they are
    // deleted, 19 − 2 = 17 remain and the first two are CatNo 2 and 4.
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    Data->SetRecNo(3);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    dialogs->MessageAnswers = {mrYes};
    ctrlDelete();
    EXPECT_EQ(dialogs->Calls.back().Text, "Alle markierten Datensätze löschen?");
    EXPECT_EQ(Data->RecordCount(), 17);
    EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
    Data->First();
    EXPECT_EQ(F("CatNo")->AsInteger(), 2);
    Data->Next();
    EXPECT_EQ(F("CatNo")->AsInteger(), 4);

    // Without dgConfirmDelete nothing is asked.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgConfirmDelete});
    // The number of calls is taken beforehand, so the check shows that no new question is asked
    // while the current record is still deleted (17 → 16).
    std::size_t asked = dialogs->Calls.size();
    ctrlDelete();
    EXPECT_EQ(dialogs->Calls.size(), asked);
    EXPECT_EQ(Data->RecordCount(), 16);
    SetDialogService(std::move(previous));
}

TEST_F(GridFixture, DownOnTheLastRecordAppendsOnlyWhenEditable)
{
    auto down = [&] {
        uint16_t key = VK_DOWN;
        Grid->KeyDown(key, {});
    };
    Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgEditing});
    // On record 19, Down only moves to the last record and stays in browse state.
    Data->SetRecNo(19);
    down();
    EXPECT_EQ(Data->RecNo(), 20);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    // Down on the last record with dgEditing appends a record and enters insert state: 20 + 1 =
    // 21.
    down();
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Data->RecordCount(), 21);
    down();  // an appended record nobody changed stays, and no other is appended
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Data->RecordCount(), 21);
    down();
    F("Name")->SetAsString("new");
    // Once the appended record has a value, Down posts it and returns to browse, and no further
    // record is appended.
    down();  // a filled record is posted, nothing more appended
    EXPECT_EQ(Data->RecordCount(), 21);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    // The posted record is removed so each variant below starts again from 20 records.
    Data->Last();
    Data->Delete();
    // Each variant blocks appending in one way: a read-only data set, a read-only grid, or
    // AutoAppend off. The other two settings are left permissive.
    for (int variant = 0; variant < 3; ++variant) {
        Data->SetReadOnly(variant == 0);
        Grid->SetReadOnly(variant == 1);
        Grid->SetAutoAppend(variant != 2);
        Data->Last();
        down();
        EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse) << variant;
        EXPECT_EQ(Data->RecordCount(), 20) << variant;
    }
}

TEST_F(GridFixture, ColumnSizingWithinFivePixelsOfAnEdge)
{
    TRect r = Grid->CellRect(2, 0);
    auto zone = [&](int x) {
        TGridState state = TGridState::gsNormal;
        int index = -1, pos = 0, ofs = 0;
        // Returns the column index only when the state becomes gsColSizing, and -1 in every other
        // case.
        Grid->CalcSizingState(x, (r.Top + r.Bottom) / 2, state, index, pos, ofs);
        return state == TGridState::gsColSizing ? index : -1;
    };
    // Four pixels inside the right edge sizes this column. Four pixels inside the left edge sizes
    // the column to its left.
    EXPECT_EQ(zone(r.Right - 4), 2);
    EXPECT_EQ(zone(r.Left + 4), 1);  // near the left edge: the previous column
    EXPECT_EQ(zone((r.Left + r.Right) / 2), -1);
    TRect first = Grid->CellRect(1, 0);
    // Near the first data column's left edge, the column to the left would be the indicator, so no
    // sizing state results.
    EXPECT_EQ(zone(first.Left + 2), -1);  // the indicator column is never sized
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgColumnResize});
    EXPECT_EQ(zone(r.Right - 4), -1);
}

TEST_F(GridFixture, CellHintsOnlyWhenTheTextDoesNotFit)
{
    Grid->SetShowCellHint(true);
    Form->Show();
    // Twenty pixels cannot hold "rowN", so the Name cells are cut off while the narrower CatNo
    // values still fit.
    Grid->Columns()->Items(2)->SetWidth(20);  // "Name": too narrow for "rowN"
    auto hint = [&](int col, int row) {
        THintInfo hi;
        hi.HideTimeout = 100;
        return CellHint(col, row, hi);
    };
    THintInfo cut = hint(3, 2);
    EXPECT_EQ(cut.HintStr, "row2");
    // The timeout set beforehand is replaced by one that depends on the text length: "row2" has 4
    // characters × 250 = 1000.
    EXPECT_EQ(cut.HideTimeout, 1000);  // 250 ms per character
    THintInfo fits = hint(1, 2);       // "2" fits in its column
    EXPECT_EQ(fits.HintStr, "");
    Grid->SetShowTitleHint(true);
    // Title hints show the column's caption, which is the field name here.
    EXPECT_EQ(hint(2, 0).HintStr, "Saros");
}

TEST(UxDBGridPaint, GlyphByTypeTable)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* data = new db::TMemDataSet(form.get());
    data->AddFieldDef("Flag", db::TFieldType::ftBoolean);
    data->AddFieldDef("Txt", db::TFieldType::ftString, 4);
    data->AddFieldDef("Num", db::TFieldType::ftInteger);
    data->AddFieldDef("Real", db::TFieldType::ftFloat);
    // The values are listed in field order: Flag, Txt, Num, Real. The third record is entirely
    // null except Real.
    data->AppendRecord({int64_t(1), std::string("Y"), int64_t(5), 1.5L});
    data->AppendRecord({int64_t(0), std::string("N"), int64_t(0), 2.5L});
    data->AppendRecord({std::monostate(), std::monostate(), std::monostate(), 3.5L});
    data->Open();
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(data);
    auto* grid = new TUxDBGrid(form.get());
    grid->SetDataSource(source);
    using B = TUxDBGridBitmap;
    auto glyphs = [&] {
        std::vector<B> out;
        for (const char* f : {"Flag", "Txt", "Num", "Real"}) out.push_back(grid->GetGlyphIndex(data->FieldByName(f)));
        return out;
    };
    // Without a handler, only the Boolean field gets a glyph.
    EXPECT_EQ(glyphs(), (std::vector<B>{B::gpChecked, B::gpNone, B::gpNone, B::gpNone}));
    // The handler accepts every field but gives yes/no strings only for Txt. "Y" and "N" then
    // become checked and unchecked, numbers follow zero versus non-zero (5 is checked, 0
    // unchecked), and the float field still gets no glyph.
    grid->OnCheckIfBooleanField = [](TUxDBGrid*, db::TField* f, std::string& yes, std::string& no) {
        if (f->FieldName() == "Txt") {
            yes = "Y";
            no = "N";
        }
        return true;
    };
    EXPECT_EQ(glyphs(), (std::vector<B>{B::gpChecked, B::gpChecked, B::gpChecked, B::gpNone}));
    data->Next();
    EXPECT_EQ(glyphs(), (std::vector<B>{B::gpUnChecked, B::gpUnChecked, B::gpUnChecked, B::gpNone}));
    data->Next();  // nulls: no glyph
    EXPECT_EQ(glyphs(), (std::vector<B>{B::gpNone, B::gpNone, B::gpNone, B::gpNone}));
    data->First();
    // Switching BooleanEditor off, or ShowGlyphs off, removes every glyph, even on the first
    // record with its checked values.
    grid->SetBooleanEditor(false);
    EXPECT_EQ(glyphs(), (std::vector<B>{B::gpNone, B::gpNone, B::gpNone, B::gpNone}));
    grid->SetBooleanEditor(true);
    grid->SetShowGlyphs(false);
    EXPECT_EQ(glyphs(), (std::vector<B>{B::gpNone, B::gpNone, B::gpNone, B::gpNone}));
    ASSERT_NE(GetDBGridBitmap(B::gpChecked), nullptr);
    // The shared checked bitmap is expected to exist and to be 13 pixels wide.
    EXPECT_EQ(GetDBGridBitmap(B::gpChecked)->Width(), 13);
}

// The binary, memo, picture, OLE and data-set types get their glyph whatever
// the value; memos only while ShowMemos is off; other types none.
TEST(UxDBGridPaint, GlyphOfBinaryAndSpecialTypes)
{
    using FT = db::TFieldType;
    using B = TUxDBGridBitmap;
    // Field i is named "F" + i and takes the type at position i, so entries 6 to 8 are the three
    // memo types checked with ShowMemos on.
    const std::vector<std::pair<FT, B>> table = {
        {FT::ftBytes, B::gpBlob},         {FT::ftVarBytes, B::gpBlob},     {FT::ftBlob, B::gpBlob},
        {FT::ftTypedBinary, B::gpBlob},   {FT::ftOraBlob, B::gpBlob},      {FT::ftOraClob, B::gpBlob},
        {FT::ftMemo, B::gpMemo},          {FT::ftFmtMemo, B::gpMemo},      {FT::ftWideMemo, B::gpMemo},
        {FT::ftGraphic, B::gpPicture},    {FT::ftParadoxOle, B::gpOle},    {FT::ftDBaseOle, B::gpOle},
        {FT::ftCursor, B::gpData},        {FT::ftReference, B::gpData},    {FT::ftDataSet, B::gpData},
        {FT::ftFloat, B::gpNone},         {FT::ftDateTime, B::gpNone},     {FT::ftADT, B::gpNone},
        {FT::ftFixedWideChar, B::gpNone}, {FT::ftExtended, B::gpNone}};
    auto form = std::make_unique<TForm>(nullptr);
    auto* data = new db::TMemDataSet(form.get());
    for (std::size_t i = 0; i < table.size(); ++i) data->AddFieldDef("F" + std::to_string(i), table[i].first);
    // A single all-null record: these glyphs depend only on the field type, not on the value.
    data->AppendRecord(std::vector<db::TFieldValue>(table.size(), std::monostate()));
    data->Open();
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(data);
    auto* grid = new TUxDBGrid(form.get());
    grid->SetDataSource(source);
    // Any text counts as Boolean for the owner: the byte types stay BLOB.
    grid->OnCheckIfBooleanField = [](TUxDBGrid*, db::TField*, std::string&, std::string&) { return true; };
    grid->SetShowMemos(false);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(grid->GetGlyphIndex(data->Fields(static_cast<int>(i))), table[i].second) << "field " << i;
    grid->SetShowMemos(true);
    // With ShowMemos on, only the three memo fields lose their glyph.
    for (int i : {6, 7, 8}) EXPECT_EQ(grid->GetGlyphIndex(data->Fields(i)), B::gpNone);
    grid->SetShowGlyphs(false);
    EXPECT_EQ(grid->GetGlyphIndex(data->Fields(0)), B::gpNone);
}

TEST_F(GridFixture, GlyphsAndSortMarkersOnTheImage)
{
    Form->Show();
    Grid->SetSortWith(TSortWith::swFields);
    // CatNo becomes sorted ascending before any painting, so the marker is the only difference
    // title buttons make.
    Grid->DoTitleClick(0, F("CatNo"));
    TRect title = Grid->CellRect(1, 0);
    auto markerPixels = [&] {
        auto img = Grid->GetImage();
        int dark = 0;
        // Counts dark pixels in a 10-pixel strip that ends 2 pixels inside the title's right edge,
        // where the marker is drawn.
        for (int y = title.Top; y < title.Bottom; ++y)
            for (int x = title.Right - 12; x < title.Right - 2; ++x)
                if (img->Canvas()->Pixels(x, y) == RGB(64, 64, 64)) ++dark;
        return dark;
    };
    EXPECT_EQ(markerPixels(), 0);  // title buttons off: no marker
    Grid->SetTitleButtons(true);
    // Triangle rows of 7, 5, 3 and 1 pixels give 7 + 5 + 3 + 1 = 16.
    EXPECT_EQ(markerPixels(), 16);  // the 7-5-3-1 triangle
    // Left for a person to look at: markers and alternate rows.
    Grid->SetAlternateRowColor(0xE1E1E1);
    // The image is written beside the runtime directory, under tests/screenshots. The directory is
    // created first so the save cannot fail for want of it.
    auto shots = std::filesystem::path(TEC_RUNTIME_DIR).parent_path() / "tests" / "screenshots";
    std::filesystem::create_directories(shots);
    Grid->GetImage()->SaveToFile((shots / "dbgrids-sortgrid.bmp").string());
    EXPECT_EQ(Grid->SortMarker(), TSortMarker::smUp);  // set by the painting of the sorted column
}

TEST(UxDBSortGridSQLite, SortsTheCatalogueQueryByCheckedFieldNames)
{
    const std::string file = std::string(TEC_RUNTIME_DIR) + "/be.db";
    // The test is skipped, not failed, when the database file is absent.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no catalogue at " << file;
    auto form = std::make_unique<TForm>(nullptr);
    auto* query = new db::TSQLiteQuery(form.get());
    query->SetDatabaseFile(file);
    query->SQL().Add("select CatNo, Saros, Gamma from BE_SE where Saros = 139");
    query->Open();
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(query);
    auto* grid = new TUxDBSortGrid(form.get());
    grid->SetDataSource(source);
    grid->SetSortWith(TSortWith::swFields);
    // swFields sends the field name to the query, and the loop checks that Gamma never rises from
    // record to record.
    grid->Sort({{"Gamma", false}});
    EXPECT_TRUE(grid->SortOK());
    double previous = 2;
    for (query->First(); !query->Eof(); query->Next()) {
        double g = static_cast<double>(query->FieldByName("Gamma")->AsFloat());
        EXPECT_LE(g, previous);
        previous = g;
    }
    // A name that is no field never reaches SQL: the data set refuses it.
    EXPECT_ANY_THROW(grid->Sort({{"Gamma]; drop table BE_SE; --", true}}));
    EXPECT_FALSE(grid->SortOK());
    EXPECT_EQ(grid->SortedFields(), (TSortFields{{"Gamma", false}}));
}

TEST_F(GridFixture, TitleButtonsArePressedTrackedAndSortOnRelease)
{
    Form->Show();
    Grid->SetSortWith(TSortWith::swFields);
    int beeps = 0;
    // Beeps are counted instead of sounded, and the handler is cleared at the end of the test.
    SetMessageBeepHandler([&](uint32_t) { ++beeps; });
    TRect title = Grid->CellRect(1, 0), other = Grid->CellRect(2, 0), cell = Grid->CellRect(1, 2);
    auto mid = [](const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
    auto press = [&](TPoint p, TMouseButton b = TMouseButton::mbLeft) { Grid->MouseDown(b, {}, p.X, p.Y); };
    auto release = [&](TPoint p, TMouseButton b = TMouseButton::mbLeft) { Grid->MouseUp(b, {}, p.X, p.Y); };

    // Off: a press on a title never tracks nor sorts.
    press(mid(title));
    EXPECT_FALSE(Grid->TitlePressed());
    release(mid(title));
    EXPECT_TRUE(Grid->SortedFields().empty());

    Grid->SetTitleButtons(true);
    press(mid(title));
    EXPECT_TRUE(Grid->TitlePressed());
    // Moving off the pressed title shows it released, but the press is still tracked: moving back
    // at 846 shows it pressed again.
    Grid->MouseMove({}, mid(other).X, mid(other).Y);  // off the button: released look
    EXPECT_FALSE(Grid->TitlePressed());
    // The release happens over another title, so no sort results.
    release(mid(other));  // released elsewhere: no sort
    EXPECT_TRUE(Grid->SortedFields().empty());
    press(mid(title));
    Grid->MouseMove({}, mid(other).X, mid(other).Y);
    Grid->MouseMove({}, mid(title).X, mid(title).Y);
    EXPECT_TRUE(Grid->TitlePressed());
    release(mid(title));
    EXPECT_FALSE(Grid->TitlePressed());
    ASSERT_EQ(Grid->SortedFields().size(), 1u);
    EXPECT_EQ(Grid->SortedFields()[0].Name, "CatNo");
    // The sort happens on release over the pressed title, not on the press.
    EXPECT_EQ(Data->IndexFieldNames(), "[CatNo] ASC");
    // A refused button beeps and does not track.
    Grid->OnCheckButton = [](rtl::TObject*, int, db::TField* f, bool& enabled) { enabled = f->FieldName() != "Saros"; };
    press(mid(other));
    EXPECT_FALSE(Grid->TitlePressed());
    EXPECT_EQ(Grid->PressedColumn(), nullptr);
    EXPECT_EQ(beeps, 1);
    release(mid(other));
    EXPECT_EQ(Grid->SortedFields()[0].Name, "CatNo");
    // A data cell press is no title press.
    press(mid(cell));
    EXPECT_FALSE(Grid->TitlePressed());
    release(mid(cell));
    SetMessageBeepHandler(nullptr);
}

TEST_F(GridFixture, TitleArrowGlyphAndMenu)
{
    Form->Show();
    // The glyph changes the corner cell, whatever look its background has.
    TRect corner = Grid->CellRect(0, 0);
    auto plain = Grid->GetImage();
    Grid->SetTitleArrow(true);
    auto arrow = Grid->GetImage();
    int changed = 0;
    // A 2-pixel margin keeps the cell border out of the comparison, so any changed pixel belongs
    // to the glyph.
    for (int y = corner.Top + 2; y < corner.Bottom - 2; ++y)
        for (int x = corner.Left + 2; x < corner.Right - 2; ++x)
            if (arrow->Canvas()->Pixels(x, y) != plain->Canvas()->Pixels(x, y)) ++changed;
    EXPECT_GT(changed, 0);
    int menus = 0;
    Grid->OnTitleArrowMenuEvent = [&](rtl::TObject*) { ++menus; };
    TRect t = Grid->CellRect(2, 0);
    // A right press on a data title raises the menu event while TitleArrow is on. With TitleArrow
    // off, the same press raises nothing.
    Grid->MouseDown(TMouseButton::mbRight, {}, t.Left + 3, t.Top + 3);
    EXPECT_EQ(menus, 1);
    Grid->SetTitleArrow(false);
    Grid->MouseDown(TMouseButton::mbRight, {}, t.Left + 3, t.Top + 3);
    EXPECT_EQ(menus, 1);
}

// Title and indicator cells in the desktop's header theme: drawn as header
// items only with UseXPThemes and an active style, hot under the mouse,
// pressed while a sorting title button is held, and the current record's
// arrow in the indicator.
TEST_F(GridFixture, ThemedHeadersFollowTheStyleTheMouseAndThePress)
{
    Form->Show();
    auto cellPixels = [&](int col, int row) {
        auto img = Grid->GetImage();
        const TRect r = Grid->CellRect(col, row);
        std::vector<TColor> px;
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 1; x < r.Right - 1; ++x) px.push_back(img->Canvas()->Pixels(x, y));
        return px;
    };
    // The theme service is global. It is reset here and again at the end so other tests do not see
    // this test's settings.
    ResetThemeService();
    ASSERT_TRUE(Grid->ThemesInUse());
    const auto themed = cellPixels(2, 0);
    Grid->SetUseXPThemes(false);
    EXPECT_FALSE(Grid->ThemesInUse());
    const auto plain = cellPixels(2, 0);
    EXPECT_NE(themed, plain);
    Grid->SetUseXPThemes(true);
    // Either switch is enough to turn themes off: UseXPThemes on the grid, or the theme state for
    // the whole application. Both give the same unthemed cell.
    SetThemeActive(false);
    EXPECT_FALSE(Grid->ThemesInUse());
    EXPECT_EQ(cellPixels(2, 0), plain);
    SetThemeActive(true);
    EXPECT_EQ(cellPixels(2, 0), themed);

    // Themes switched off give the fixed cells their lines back.
    auto fixedLines = [&] {
        auto img = Grid->GetImage();
        const TRect r = Grid->CellRect(0, 3);
        return std::pair{img->Canvas()->Pixels(r.Right, (r.Top + r.Bottom) / 2),
                         img->Canvas()->Pixels((r.Left + r.Right) / 2, r.Bottom)};
    };
    const auto themedLines = fixedLines();
    for (bool byGrid : {true, false}) {
        if (byGrid) Grid->SetUseXPThemes(false);
        else SetThemeActive(false);
        const TColor line = ColorToRGB(clBtnShadow);
        EXPECT_EQ(fixedLines(), std::pair(line, line)) << byGrid;
        Grid->SetUseXPThemes(true);
        SetThemeActive(true);
        // Turning both switches back on restores the themed edges, for either way of switching
        // off.
        EXPECT_EQ(fixedLines(), themedLines) << byGrid;
    }

    // The column under the mouse is followed over titles only.
    const TRect title = Grid->CellRect(2, 0), data = Grid->CellRect(2, 3);
    Grid->MouseMove({}, title.Left + 5, title.Top + 3);
    EXPECT_EQ(Grid->MouseColumn(), 2);
    Grid->MouseMove({}, data.Left + 5, data.Top + 3);
    // Over a data cell, no column is followed. A mouse-leave message also clears the followed
    // column.
    EXPECT_EQ(Grid->MouseColumn(), -1);
    Grid->MouseMove({}, title.Left + 5, title.Top + 3);
    Grid->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Grid->MouseColumn(), -1);

    // A held sorting title button is drawn pressed.
    Grid->SetTitleButtons(true);
    const auto released = cellPixels(2, 0);
    // The press is made while the theme is active, so the pressed look differs from the released
    // themed cell.
    Grid->MouseDown(TMouseButton::mbLeft, {}, title.Left + 5, title.Top + 3);
    ASSERT_TRUE(Grid->TitlePressed());
    EXPECT_NE(cellPixels(2, 0), released);
    Grid->MouseUp(TMouseButton::mbLeft, {}, data.Left + 5, data.Top + 3);  // released away: no sort

    // The indicator shows the current record's arrow in black.
    TDBGridOptions withIndicator = Grid->Options();
    withIndicator.Include(O::dgIndicator);
    Grid->SetOptions(withIndicator);
    Data->First();
    auto img = Grid->GetImage();
    const TRect ind = Grid->CellRect(0, 1);
    int black = 0;
    // The current record is first, so its arrow sits in indicator row 1. More than five black
    // pixels in that 5 × 9 area are taken as the arrow.
    for (int y = ind.Top + 3; y < ind.Top + 12; ++y)
        for (int x = ind.Left + 3; x < ind.Left + 8; ++x)
            if (img->Canvas()->Pixels(x, y) == 0x000000) ++black;
    EXPECT_GT(black, 5);
    ResetThemeService();
}

// Entering the grid makes the themed title under the mouse hot and repaints
// it; moving the current column to another forgets the hot title.
TEST_F(GridFixture, HotTitleFollowsEnteringTheGridAndLeavingAColumn)
{
    Form->Show();
    ResetThemeService();
    ASSERT_TRUE(Grid->ThemesInUse());
    auto titlePixels = [&] {
        auto img = Grid->GetImage();
        const TRect r = Grid->CellRect(2, 0);
        std::vector<TColor> px;
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 1; x < r.Right - 1; ++x) px.push_back(img->Canvas()->Pixels(x, y));
        return px;
    };
    const TRect title = Grid->CellRect(2, 0);
    // The real cursor is placed over the title because CM_MOUSEENTER works out the hot column from
    // the cursor position, not from a message argument.
    SetCursorPos(Grid->ClientToScreen({title.Left + 5, title.Top + 3}));
    Application->ProcessMessages();
    // The test leaves first, so the pixels captured next show the title without hot tracking.
    Grid->Perform(CM_MOUSELEAVE, 0, 0);
    Application->ProcessMessages();
    ASSERT_EQ(Grid->MouseColumn(), -1);
    const auto normal = titlePixels();

    int titlesPainted = 0;
    // Counts title paints to show that entering the grid repaints the hot title, not only records
    // the column.
    Grid->OnDrawColumnTitle = [&](rtl::TObject*, TCanvas*, const TRect&, TColumn*, TBitmap*&, bool, int&, bool&,
                                  bool&) { ++titlesPainted; };
    Grid->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Grid->MouseColumn(), 2);
    Application->ProcessMessages();
    EXPECT_GT(titlesPainted, 0);
    EXPECT_NE(titlePixels(), normal);

    // Entering over a data cell leaves every title normal.
    Grid->Perform(CM_MOUSELEAVE, 0, 0);
    const TRect data = Grid->CellRect(2, 3);
    // The cursor now rests over a data cell, so entering finds no title to make hot.
    SetCursorPos(Grid->ClientToScreen({data.Left + 5, data.Top + 3}));
    Grid->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Grid->MouseColumn(), -1);

    // Column exit: the hot title goes back to normal.
    Grid->MouseMove({}, title.Left + 5, title.Top + 3);
    ASSERT_EQ(Grid->MouseColumn(), 2);
    // Moving to column 0 and then to 1 leaves the column whose title was hot, and that clears
    // MouseColumn.
    Grid->SetSelectedIndex(0);
    Grid->SetSelectedIndex(1);
    EXPECT_EQ(Grid->MouseColumn(), -1);
    EXPECT_EQ(titlePixels(), normal);
    Grid->OnDrawColumnTitle = nullptr;
    ResetThemeService();
}

// A hidden column takes its grid line with it: the title draws the
// separator right of the last fixed column and under a hidden title.
TEST_F(GridFixture, SeparatorsBesideHiddenColumns)
{
    Grid->SetTitleButtons(true);
    TDBGridOptions o = Grid->Options();
    o.Exclude(O::dgColLines);
    o.Exclude(O::dgIndicator);
    // With the indicator and column lines removed, only the title-button separator can paint the
    // right edge of fixed column 0.
    Grid->SetOptions(o);
    Grid->SetFixedCols(1);
    const TColor frame = ColorToRGB(clWindowFrame);
    auto rightEdge = [&] {
        auto img = Grid->GetImage();
        const TRect r = Grid->CellRect(0, 0);
        return img->Canvas()->Pixels(r.Right - 1, (r.Top + r.Bottom) / 2);
    };
    // Before the hiding, no separator colour appears at the fixed column's edge. Hiding the next
    // column makes the title draw it.
    EXPECT_NE(rightEdge(), frame);
    Grid->Columns()->Items(1)->SetVisible(false);
    EXPECT_EQ(rightEdge(), frame);
    // Without title buttons and column lines, no separator.
    Grid->SetTitleButtons(false);
    EXPECT_NE(rightEdge(), frame);
}


namespace {
struct SameTextFixture : GridOnForm<TUxDBGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("Number", db::TFieldType::ftInteger);
        Data->AddFieldDef("Text", db::TFieldType::ftString, 20);
        // The second record shows "2028" both as a number and as text, so the two cells hold the
        // same digits.
        Data->AppendRecord({int64_t(1), std::string("current")});
        Data->AppendRecord({int64_t(2028), std::string("2028")});
        LinkGrid(400, 200);
        Data->First();
        // With the indicator removed, column 0 is Number and column 1 is Text.
        Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgIndicator});
    }
};
} // namespace

// A text field (drawn by the grid) and a number (drawn by the default cell
// drawing) share one baseline: the same digits sit on the same pixel rows.
TEST_F(SameTextFixture, TextAndNumberCellsShareTheirPixelRows)
{
    Form->Show();
    auto img = Grid->GetImage();
    // Returns the first and last pixel rows in the second record's cell that contain a pixel whose
    // red channel is below 128. Each row stops at its first such pixel.
    auto inkRows = [&](int col) {
        const TRect r = Grid->CellRect(col, 2);
        std::pair<int, int> rows{-1, -1};
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 1; x < r.Right - 1; ++x)
                if (GetRValue(img->Canvas()->Pixels(x, y)) < 128) {
                    if (rows.first < 0) rows.first = y;
                    rows.second = y;
                    break;
                }
        return rows;
    };
    // Equal row pairs mean the number and the text are drawn on the same baseline.
    const auto number = inkRows(0), text = inkRows(1);
    ASSERT_GE(number.first, 0);
    EXPECT_EQ(number, text);
}
