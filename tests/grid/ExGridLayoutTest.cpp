// Layout calls of the string grid, headless: the column order put back in
// one move per column (hidden columns too), SwapColumns keeping widths with
// their cells when columns are hidden, whole-grid sizing placing the cell
// controls once at the end, the wheel with extreme steps, update brackets
// that an event raising half-way leaves unlocked, the classic look of the
// level progress bar with its own colours, and the transparent editor
// after a raising validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/ExControlEdit.h"
#include "grid/ExGrid.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace grid;
using gui::TColor;
using gui::TRect;

namespace {

using V = std::vector<std::string>;

struct LayoutFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    std::string AppError;
    LayoutFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        // A handler that raises inside a message ends in the application's
        // error box; here it is only noted.
        gui::Application->OnException = [this](rtl::TObject*, const std::exception& e) { AppError = e.what(); };
    }
    ~LayoutFixture() override { gui::Application->OnException = nullptr; }
    // cols columns, a header row "H<c>" and rows data rows "<c>.<r>".
    void Fill(int rows, int cols)
    {
        G->SetColCount(cols);
        G->SetRowCount(rows + 1);
        for (int c = 0; c < cols; ++c) {
            G->SetCells(c, 0, "H" + std::to_string(c));
            for (int r = 1; r <= rows; ++r) G->SetCells(c, r, std::to_string(c) + "." + std::to_string(r));
        }
    }
    V Header()
    {
        V v;
        for (int c = 0; c < G->AllColCount(); ++c) v.push_back(G->Cells(c, 0));
        return v;
    }
};

} // namespace

// --- column order ---------------------------------------------------------------------------

// Every column goes straight to its recorded place: at most one move per
// column, whatever the disorder (a reversed order of 60 columns took
// hundreds of moves).
TEST_F(LayoutFixture, ColumnOrderComesBackInOneMovePerColumn)
{
    constexpr int n = 60;
    Fill(3, n);
    G->SetColumnOrder();
    for (int c = 0; c < n - 1; ++c) G->MoveColumn(n - 1, c);  // reversed
    ASSERT_EQ(G->Cells(0, 0), "H" + std::to_string(n - 1));
    int moves = 0;
    G->OnColumnMoved = [&](rtl::TObject*, int, int) { ++moves; };
    G->ResetColumnOrder();
    V want;
    for (int c = 0; c < n; ++c) want.push_back("H" + std::to_string(c));
    EXPECT_EQ(Header(), want);
    EXPECT_LE(moves, n - 1);
    for (int c = 0; c < n; ++c) EXPECT_EQ(G->ColumnPosition(c), c);
}

// Hidden columns: the order comes back over every column, and the hidden
// ones stay hidden wherever they land, with their widths.
TEST_F(LayoutFixture, ColumnOrderComesBackWithHiddenColumns)
{
    Fill(2, 6);
    G->SetColumnOrder();
    G->MoveColumn(0, 4);
    G->MoveColumn(5, 1);  // H1 H5 H2 H3 H4 H0
    G->SetColWidths(2, 33);  // H2's place on screen
    G->HideColumn(2);
    G->ResetColumnOrder();
    EXPECT_EQ(Header(), (V{"H0", "H1", "H2", "H3", "H4", "H5"}));
    EXPECT_TRUE(G->IsHiddenColumn(2));
    EXPECT_EQ(G->NumHiddenColumns(), 1);
    G->UnHideColumnsAll();
    EXPECT_EQ(G->ColWidths(2), 33);
}

// Swaps and moves mixed, a column added after the record: the recorded
// order comes back (a swap left the record as it was).
TEST_F(LayoutFixture, ColumnOrderComesBackAfterSwapsAndMoves)
{
    Fill(2, 5);
    G->SetColumnOrder();
    G->SwapColumns(4, 2);
    G->MoveColumn(0, 3);
    G->SwapColumns(1, 0);
    G->ResetColumnOrder();
    EXPECT_EQ(Header(), (V{"H0", "H1", "H2", "H3", "H4"}));
    G->SetColCount(6);
    G->SetCells(5, 0, "H5");
    G->SwapColumns(5, 1);
    G->ResetColumnOrder();
    EXPECT_EQ(Header(), (V{"H0", "H1", "H2", "H3", "H4", "H5"}));
}

// --- swapping with hidden columns -----------------------------------------------------------

// The cells are swapped by real column; the widths go with them, also when
// one of the two is hidden or a hidden column lies before them.
TEST_F(LayoutFixture, SwappedColumnsKeepTheirWidthsWhenColumnsAreHidden)
{
    Fill(2, 6);
    for (int c = 0; c < 6; ++c) G->SetColWidths(c, 40 + 10 * c);  // H<c> is 40 + 10c wide
    auto widthOf = [&](const std::string& h) {
        for (int c = 0; c < G->AllColCount(); ++c)
            if (G->Cells(c, 0) == h) return G->ColWidths(G->RealToDisplayCol(c));
        return -1;
    };
    G->HideColumn(1);
    G->SwapColumns(2, 3);  // behind a hidden column
    EXPECT_EQ(Header(), (V{"H0", "H1", "H3", "H2", "H4", "H5"}));
    EXPECT_EQ(widthOf("H2"), 60);
    EXPECT_EQ(widthOf("H3"), 70);
    G->SwapColumns(1, 4);  // a hidden one with a shown one
    EXPECT_EQ(Header(), (V{"H0", "H4", "H3", "H2", "H1", "H5"}));
    EXPECT_TRUE(G->IsHiddenColumn(1));
    G->UnHideColumnsAll();
    for (int c = 0; c < 6; ++c) EXPECT_EQ(widthOf("H" + std::to_string(c)), 40 + 10 * c) << c;
}

// --- whole-grid sizing and the cell controls ------------------------------------------------

// Auto sizing, zoom and sizes changed under an update lock (a sort
// exchanging rows of different heights) place the cell controls once, when
// they end: each control then lies over its cell (its row's new place after
// the sort) as sized.
TEST_F(LayoutFixture, WholeGridSizingLeavesControlsOnTheirCells)
{
    Form.Show();
    Fill(6, 4);
    G->SetCells(1, 2, "a much longer text than the column holds");
    G->SetCells(2, 3, "two\nlines");
    G->SetMultilinecells(true);
    G->SetWordWrap(false);
    auto* panel = new gui::TPanel(&Form);
    panel->SetParent(G);
    G->ControlItems().push_back({2, 3, panel});
    G->CellControlsUpdate();
    // The control's cell is where its item says (a sort takes it along with its row).
    auto onItsCell = [&] {
        const auto item = std::find_if(G->ControlItems().begin(), G->ControlItems().end(),
                                       [&](const auto& i) { return i.Control == panel; });
        if (item == G->ControlItems().end()) return false;
        const TRect rc = G->gui::TCustomGrid::CellRect(item->X, item->Y);
        return panel->Left() == rc.Left && panel->Top() == rc.Top && panel->Width() == rc.Width() - 1 &&
               panel->Height() == rc.Height() - 1;
    };
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"AutoSizeColumns", [&] { G->AutoSizeColumns(false, 4); }},
        {"AutoSizeRows", [&] { G->AutoSizeRows(false, 3); }},
        {"AutoSizeCells", [&] { G->AutoSizeCells(false, 6, 6); }},
        {"Zoom", [&] { G->Zoom(4); }},
        {"heights inside an update lock",
         [&] {
             TExStringGrid::TUpdateScope lock(*G);
             for (int r = 1; r < G->RowCount(); ++r) G->SetRowHeights(r, 20 + 3 * r);
         }},
        {"sort with rows of different heights",
         [&] {
             G->SortSettings()->SetColumn(0);
             G->SortSettings()->SetDirection(TSortDirection::sdDescending);
             G->QSort();
         }},
    };
    for (const auto& k : calls) {
        k.call();
        EXPECT_TRUE(onItsCell()) << k.name;
        EXPECT_EQ(G->UpdateCount(), 0) << k.name;
    }
}

// A column sized to its texts holds each on one line also for word wrap:
// sizing the columns and then the rows of a wrapping grid gives rows one
// line high (they came out two lines high, every text measured wrapped).
TEST_F(LayoutFixture, ColumnsSizedToTheirTextsKeepWrappedRowsOneLineHigh)
{
    Fill(4, 4);
    G->SetCells(1, 2, "a longer text of several words");
    G->SetCells(2, 3, "12,345.67");
    G->SetWordWrap(true);
    G->SetCells(3, 4, "x");
    G->AutoSizeRow(4, 0);
    const int oneLine = G->RowHeights(4);
    G->AutoSizeColumns(false, 0);
    G->AutoSizeRows(false, 0);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(G->RowHeights(r), oneLine) << r;
    // Sizing the columns again changes nothing.
    const int w1 = G->ColWidths(1);
    G->AutoSizeColumns(false, 0);
    EXPECT_EQ(G->ColWidths(1), w1);
}

// --- calculations over ranges beyond the grid ----------------------------------------------

// A range reaching past the grid's rows or columns (to INT_MAX, from a
// negative index) counts the cells there are, at once; the averages still
// divide by the whole range, without overflow.
TEST_F(LayoutFixture, CalculationsTakeRangesBeyondTheGrid)
{
    Fill(4, 4);
    const V column{"1", "2", "x", "4"};
    for (int r = 1; r <= 4; ++r) G->SetCells(1, r, column[static_cast<std::size_t>(r - 1)]);
    G->SetCells(1, 0, "Amount");
    G->SetCells(0, 2, "10");
    G->SetCells(2, 2, "-3");
    G->SetCells(3, 2, "");
    G->HideRow(3);  // "x"
    EXPECT_DOUBLE_EQ(G->ColumnSum(1, -5, INT_MAX), 7);
    EXPECT_DOUBLE_EQ(G->ColumnMax(1, INT_MIN, INT_MAX), 4);
    EXPECT_DOUBLE_EQ(G->ColumnMin(1, 1, INT_MAX), 1);
    EXPECT_GT(G->ColumnAvg(1, -1, INT_MAX), 0);
    EXPECT_DOUBLE_EQ(G->RowSum(2, -3, INT_MAX), 10 + 2 - 3);
    EXPECT_DOUBLE_EQ(G->RowMin(2, INT_MIN, INT_MAX), -3);
    EXPECT_DOUBLE_EQ(G->RowAvg(2, 0, INT_MAX), 9.0 / 2147483648.0);
}

// --- numbering with starts and offsets at the ends of their range ------------------------

// Numbering writes only the data rows (columns), whatever the start: one
// below 0 counts as 0, one beyond the rows numbers nothing; a large offset
// gives large numbers, not wrapped ones.
TEST_F(LayoutFixture, NumberingStaysInsideTheDataRows)
{
    struct Case {
        int start, offset;
        TSortDirection dir;
        V col, row;
    } cases[] = {
        {2, 0, TSortDirection::sdAscending, {"H1", "1.1", "1.2", "3", "4"}, {"0.2", "1.2", "2.2", "3"}},
        {-3, 0, TSortDirection::sdAscending, {"H1", "1", "2", "3", "4"}, {"0.2", "1", "2", "3"}},
        {INT_MIN, 0, TSortDirection::sdDescending, {"H1", "4", "3", "2", "1"}, {"0.2", "3", "2", "1"}},
        {INT_MAX, 0, TSortDirection::sdAscending, {"H1", "1.1", "1.2", "1.3", "1.4"}, {"0.2", "1.2", "2.2", "3.2"}},
        {0, INT_MAX, TSortDirection::sdAscending, {"H1", "2147483648", "2147483649", "2147483650", "2147483651"},
         {"0.2", "2147483648", "2147483649", "2147483650"}},
    };
    for (const Case& k : cases) {
        Fill(4, 4);
        G->SetAutoNumberStart(k.start);
        G->SetAutoNumberOffset(k.offset);
        G->SetAutoNumberDirection(k.dir);
        G->AutoNumberCol(1);
        V col;
        for (int r = 0; r < G->RowCount(); ++r) col.push_back(G->Cells(1, r));
        EXPECT_EQ(col, k.col) << k.start << " " << k.offset;
        Fill(4, 4);
        G->AutoNumberRow(2);
        V row;
        for (int c = 0; c < G->ColCount(); ++c) row.push_back(G->Cells(c, 2));
        EXPECT_EQ(row, k.row) << k.start << " " << k.offset;
    }
}

// --- the wheel and zoom at the edges of their ranges ----------------------------------------

// A step as large as WheelIncrement allows ends on the last (first) row or
// the last top row, raises nothing and leaves the grid unlocked; zoom
// steps beyond the range are refused, however large.
TEST_F(LayoutFixture, TheWheelAndZoomTakeExtremeSteps)
{
    Form.Show();
    Fill(40, 4);
    G->SetRow(5);
    G->MouseActions()->SetWheelIncrement(INT_MAX);
    gui::sim::Wheel(G, -120, 50, 50);  // towards the user
    EXPECT_EQ(AppError, "");
    EXPECT_EQ(G->Row(), 40);
    EXPECT_EQ(G->UpdateCount(), 0);
    gui::sim::Wheel(G, 120, 50, 50);
    EXPECT_EQ(G->Row(), 1);

    G->MouseActions()->SetWheelAction(TWheelAction::waScroll);
    gui::sim::Wheel(G, -120, 50, 50);
    EXPECT_EQ(AppError, "");
    EXPECT_EQ(G->TopRow(), G->RowCount() - G->VisibleRowCount());
    gui::sim::Wheel(G, 120, 50, 50);
    EXPECT_EQ(G->TopRow(), 1);

    const int w = G->ColWidths(1);
    G->Zoom(5);
    for (int x : {INT_MAX, INT_MIN, 6, -16}) G->Zoom(x);
    EXPECT_EQ(G->ZoomFactor(), 5);
    EXPECT_EQ(G->ColWidths(1), w + 5);
}

// --- update brackets and raising events -----------------------------------------------------

// An event handler that raises inside a step the grid brackets (a wheel
// step, a key with KeepHorizScroll, a header-click sort with
// KeepHorizScroll) reaches the application's error box, and the grid is
// unlocked: it paints again.
TEST_F(LayoutFixture, ARaisingEventLeavesTheGridUnlocked)
{
    Form.Show();
    Fill(20, 4);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    G->Navigation()->SetKeepHorizScroll(true);
    G->SortSettings()->SetShow(true);
    auto refuse = [](rtl::TObject*, int, int, bool&) { throw std::runtime_error("refused"); };
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"wheel", [&] { gui::sim::Wheel(G, -120, 50, 50); }},
        {"key", [&] { gui::sim::KeyDown(gui::VK_DOWN, {}, G); }},
        {"header sort",
         [&] {
             const TRect rc = G->gui::TCustomGrid::CellRect(1, 0);
             gui::sim::Click(G, (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
         }},
    };
    for (const auto& s : steps) {
        AppError.clear();
        G->SetRow(3);
        G->OnSelectCell = refuse;
        G->OnCustomCompare = [](rtl::TObject*, const std::string&, const std::string&, int&) {
            throw std::runtime_error("refused");
        };
        G->OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) {
            style = TSortStyle::ssCustom;
        };
        s.act();
        G->OnSelectCell = nullptr;
        G->OnCustomCompare = nullptr;
        EXPECT_EQ(AppError, "refused") << s.name;
        EXPECT_EQ(G->UpdateCount(), 0) << s.name;
    }
}

// Nested brackets: only the outermost EndUpdate unlocks; an extra
// EndUpdate never takes the count below 0 and a later bracket still locks.
TEST_F(LayoutFixture, UpdateBracketsNestAndOutlastAnExtraEnd)
{
    Form.Show();
    G->BeginUpdate();
    G->BeginUpdate();
    G->EndUpdate();
    EXPECT_TRUE(G->LockUpdate());
    G->EndUpdate();
    EXPECT_FALSE(G->LockUpdate());
    G->EndUpdate();
    EXPECT_EQ(G->UpdateCount(), 0);
    G->BeginUpdate();
    EXPECT_TRUE(G->LockUpdate());
    G->StartUpdate();
    G->ResetUpdate();
    EXPECT_EQ(G->UpdateCount(), 0);
    G->EndUpdate();
    EXPECT_EQ(G->UpdateCount(), 0);
}

// --- the level bar's classic look -----------------------------------------------------------

namespace {
bool Near(TColor p, TColor want)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 40) return false;
    }
    return true;
}
int Count(gui::TBitmap& bmp, const TRect& r, TColor want)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (Near(bmp.Canvas()->Pixels(x, y), want)) ++n;
    return n;
}
} // namespace

// With Style psClassic the bar is CompleteColor over the done part on
// UnCompleteColor, and its percentage reads in CompleteFontColor over the
// done part and UnCompleteFontColor over the rest.
TEST_F(LayoutFixture, ClassicLevelBarPaintsInItsOwnColours)
{
    constexpr TColor done = 0x0000FF, rest = 0xFFFFFF, doneText = 0xFFFF00, restText = 0x00C000;
    G->SetScrollBars(gui::TScrollStyle::ssNone);
    G->SetColCount(3);
    G->SetRowCount(3);
    G->SetColWidths(1, 200);
    G->SetRowHeights(1, 30);
    G->SetColor(gui::clWhite);
    G->Font()->SetSize(14);
    G->Font()->SetStyle({gui::TFontStyle::fsBold});
    G->AddExProgress(1, 1, 0, 100);
    G->SetCells(1, 1, "50");
    TGridProgressAppearance* pa = G->ProgressAppearance();
    pa->SetCompleteColor(done);
    pa->SetUnCompleteColor(rest);
    pa->SetCompleteFontColor(doneText);
    pa->SetUnCompleteFontColor(restText);
    pa->SetStyle(TProgressStyle::psClassic);
    auto img = G->GetImage();
    const TRect c = G->gui::TCustomGrid::CellRect(1, 1);
    const int mid = (c.Left + c.Right) / 2;
    const TRect left{c.Left, c.Top, mid - 1, c.Bottom}, right{mid + 1, c.Top, c.Right, c.Bottom};
    EXPECT_GT(Count(*img, left, done), 800);
    EXPECT_EQ(Count(*img, right, done), 0);
    EXPECT_GT(Count(*img, left, doneText), 5);
    EXPECT_GT(Count(*img, right, restText), 5);
    EXPECT_EQ(Count(*img, right, doneText), 0);
    EXPECT_EQ(Count(*img, left, restText), 0);

    // The level look (psXP) keeps its level colours.
    pa->SetStyle(TProgressStyle::psXP);
    img = G->GetImage();
    EXPECT_EQ(Count(*img, left, done), 0);
}

// --- the transparent editor -----------------------------------------------------------------

// A validation handler that raises once leaves the box able to end: the
// next leaving validates again and writes the text.
TEST_F(LayoutFixture, TransparentEditorEndsAfterARaisingValidation)
{
    Form.Show();
    Fill(3, 3);
    G->MouseActions()->SetFixedRowsEdit(TGridFixedCellEdit::fceLeftClick);
    const TRect rc = G->gui::TCustomGrid::CellRect(2, 0);
    gui::sim::Click(G, (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
    TGridTransEdit* box = G->EditTrans();
    ASSERT_TRUE(box->Visible());
    box->SetText("Renamed");
    bool raise = true;
    int asked = 0;
    G->OnCellValidate = [&](rtl::TObject*, int, int, std::string&, bool&) {
        ++asked;
        if (raise) throw std::runtime_error("refused");
    };
    EXPECT_THROW(box->StopEdit(), std::runtime_error);
    EXPECT_EQ(G->Cells(2, 0), "H2");
    raise = false;
    EXPECT_TRUE(box->StopEdit());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(G->Cells(2, 0), "Renamed");
    EXPECT_FALSE(box->Visible());
}

// --- change notifiers -----------------------------------------------------------------------

namespace {
struct Listener : TGridChangeNotifier {
    std::function<void()> OnHear;
    int Heard = 0;
    explicit Listener(rtl::TComponent* owner) : TGridChangeNotifier(owner) {}
    void CellsChanged(const gui::TRect&) override
    {
        ++Heard;
        if (OnHear) OnHear();
    }
};
} // namespace

// Each registered notifier hears a change once, in list order; one that an
// earlier notifier unregisters (or frees) on hearing it hears nothing more.
TEST_F(LayoutFixture, NotifiersHearAChangeOnceWhileRegistered)
{
    auto* a = new Listener(&Form);
    auto* b = new Listener(&Form);
    G->RegisterNotifier(a);
    G->RegisterNotifier(b);
    G->RegisterNotifier(a);
    G->CellsChanged({1, 1, 1, 1});
    EXPECT_EQ(a->Heard, 1);
    EXPECT_EQ(b->Heard, 1);
    a->OnHear = [&] { G->UnRegisterNotifier(b); };
    G->CellsChanged({1, 1, 1, 1});
    EXPECT_EQ(a->Heard, 2);
    EXPECT_EQ(b->Heard, 1);
    EXPECT_EQ(G->Notifiers().size(), 1u);
}

// --- Tab over hidden, fixed and read-only columns -------------------------------------------

// Tab and Shift+Tab step over a hidden column, a read-only one, the fixed
// column and the right fixed column, and wrap between rows; the cells they
// stop on are the same forwards and backwards.
TEST_F(LayoutFixture, TabStepsOverHiddenFixedAndReadOnlyColumns)
{
    Form.Show();
    Fill(2, 7);
    G->SetFixedCols(1);
    G->SetFixedRightCols(1);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goTabs});
    G->HideColumn(2);  // real columns 0 | 1 (2 hidden) 3 4 5 | 6
    G->OnCanEditCell = [](rtl::TObject*, int, int aCol, bool& can) { can = aCol != 4; };
    G->SetCol(G->RealToDisplayCol(1));
    G->SetRow(1);
    auto at = [&] { return std::to_string(G->RealColIndex(G->Col())) + "," + std::to_string(G->Row()); };
    V forward, backward;
    for (int i = 0; i < 6; ++i) {
        G->TabNavigate(false);
        forward.push_back(at());
    }
    EXPECT_EQ(forward, (V{"3,1", "5,1", "1,2", "3,2", "5,2", "1,1"}));
    for (int i = 0; i < 6; ++i) {
        G->TabNavigate(true);
        backward.push_back(at());
    }
    EXPECT_EQ(backward, (V{"5,2", "3,2", "1,2", "5,1", "3,1", "1,1"}));
}

