// What the grid paints from its look settings: the sort marks (numbered
// index marks on IndexColor, the four glyphs, the room left for marks of
// secondary sort columns), merged columns kept through a header-click sort,
// rotated text placed by the cell's alignment, the control look's setters
// that repaint, and cell controls following swapped columns.
#include <gtest/gtest.h>

#include <functional>

#include "grid/ExGrid.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/WindowPixels.h"

using namespace grid;
using gui::TColor;
using gui::TRect;

namespace {

// Counts Paint calls and then paints normally. Used to tell setters that cause a repaint apart
// from those that only store a value.
struct CountingGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    int Paints = 0;
    void Paint() override
    {
        ++Paints;
        TExStringGrid::Paint();
    }
};

// A 5x6 grid of 100x24 cells with no scroll bars, a flat standard look, a white background, fixed
// colour 0xC0C0C0 and a fixed font. This keeps pixel counts and ink boxes the same from run to
// run.
struct MarkFixture : testing::Test {
    gui::TForm Form{nullptr};
    // Created in the member initialiser, before the constructor body runs, with the form as owner;
    // the fixture never deletes it.
    CountingGrid* G = new CountingGrid(&Form);
    MarkFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetScrollBars(gui::TScrollStyle::ssNone);
        G->SetColCount(5);
        G->SetRowCount(6);
        G->SetDefaultColWidth(100);
        G->SetDefaultRowHeight(24);
        G->Font()->SetName("Liberation Sans");
        G->Font()->SetSize(10);
        G->Font()->SetColor(0);
        G->SetColor(gui::clWhite);
        G->SetFlat(true);
        G->SetLook(TGridLook::glStandard);
        G->SetFixedColor(0xC0C0C0);
    }
    // The qualified call uses TCustomGrid's CellRect directly, bypassing any override in the
    // derived grid classes.
    TRect Cell(int c, int r) const { return G->gui::TCustomGrid::CellRect(c, r); }
    // The cell without its grid lines.
    TRect Inner(int c, int r) const
    {
        const TRect a = Cell(c, r);
        // Trims 1 pixel at the left and top and 2 at the right and bottom. For example,
        // {100,0,200,24} becomes {101,1,198,22}.
        return {a.Left + 1, a.Top + 1, a.Right - 2, a.Bottom - 2};
    }
    // Pixels of exactly this colour in the cell.
    int Count(gui::TBitmap& bmp, const TRect& r, TColor colour)
    {
        // Scans every pixel of r; the right and bottom edges are exclusive.
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (bmp.Canvas()->Pixels(x, y) == colour) ++n;
        return n;
    }
    // The box of the pixels in r that differ from background (empty: Right < Left).
    static TRect Ink(gui::TBitmap& bmp, const TRect& r, TColor background)
    {
        // Starts from an inverted box, so a cell with no ink keeps Right = r.Left - 1. For
        // {101,1,198,22} that is 100. Found edges are inclusive, unlike r's right and bottom
        // edges.
        TRect b{r.Right, r.Bottom, r.Left - 1, r.Top - 1};
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (bmp.Canvas()->Pixels(x, y) != background) {
                    b.Left = std::min(b.Left, x);
                    b.Top = std::min(b.Top, y);
                    b.Right = std::max(b.Right, x);
                    b.Bottom = std::max(b.Bottom, y);
                }
        return b;
    }
    static std::unique_ptr<gui::TBitmap> Glyph(TColor colour)
    {
        // A solid 9x9 square whose bottom-left pixel is white. With white as the transparent
        // colour, 80 of the 81 pixels are drawn, the count the glyph test checks.
        auto b = std::make_unique<gui::TBitmap>();
        b->SetSize(9, 9);
        b->Canvas()->Brush()->SetColor(colour);
        b->Canvas()->FillRect({0, 0, 9, 9});
        b->Canvas()->SetPixels(0, 8, gui::clWhite);  // the transparent colour
        return b;
    }
};

} // namespace

// --- sort marks -------------------------------------------------------------------------------

TEST_F(MarkFixture, IndexMarksAreNumberedOnTheIndexColour)
{
    TSortSettings* ss = G->SortSettings();
    ss->SetShow(true);
    G->SortIndexes()->AddIndex(1, true);
    G->SortIndexes()->AddIndex(3, false);
    ss->SetColumn(1);
    ss->SetIndexColor(0x00FFFF);
    auto shot = G->GetImage();
    // Without IndexShow only the primary column shows its (bevelled) mark.
    EXPECT_EQ(Count(*shot, Cell(1, 0), 0x00FFFF), 0);
    // Column 3's header holds no text, so an empty ink box means no mark is drawn there.
    EXPECT_EQ(Ink(*shot, Inner(3, 0), 0xC0C0C0).Right, Inner(3, 0).Left - 1);

    // With IndexShow, each entry's header shows a triangle of more than 30 pixels in IndexColor.
    // Column 2 is not in the index and shows none.
    ss->SetIndexShow(true);
    shot = G->GetImage();
    for (int c : {1, 3}) {
        SCOPED_TRACE(c);
        EXPECT_GT(Count(*shot, Cell(c, 0), 0x00FFFF), 30);  // the triangle
    }
    EXPECT_EQ(Count(*shot, Cell(2, 0), 0x00FFFF), 0);
    // A new IndexColor recolours the marks in the next image.
    ss->SetIndexColor(0xFF00FF);
    shot = G->GetImage();
    EXPECT_GT(Count(*shot, Cell(3, 0), 0xFF00FF), 30);
    // The entries' numbers differ: so do the marks' pictures.
    G->SortIndexes()->Clear();
    G->SortIndexes()->AddIndex(3, false);
    G->SortIndexes()->AddIndex(1, true);
    auto again = G->GetImage();
    EXPECT_NE(Count(*shot, Cell(1, 0), 0), Count(*again, Cell(1, 0), 0));
}

TEST_F(MarkFixture, SecondarySortColumnsLeaveRoomForTheirMark)
{
    G->SetEnhTextSize(true);
    G->SetWordWrap(false);
    // Both headers hold the same text, wider than the 100 pixel column, so each is cut where the
    // cell's text room ends.
    for (int c : {2, 3}) G->SetCells(c, 0, "A very long header text");
    TSortSettings* ss = G->SortSettings();
    ss->SetShow(true);
    ss->SetColumn(1);
    G->SortIndexes()->AddIndex(1, true);
    G->SortIndexes()->AddIndex(2, true);  // secondary
    auto shot = G->GetImage();
    const TRect sorted = Ink(*shot, Inner(2, 0), 0xC0C0C0), plain = Ink(*shot, Inner(3, 0), 0xC0C0C0);
    // Measured from each cell's left edge, the text in the secondary column must end at least 12
    // pixels sooner; that room is kept for its mark.
    EXPECT_GE((plain.Right - Cell(3, 0).Left) - (sorted.Right - Cell(2, 0).Left), 12);
}

TEST_F(MarkFixture, GlyphsReplaceTheDrawnMarks)
{
    TSortSettings* ss = G->SortSettings();
    ss->SetShow(true);
    ss->SetColumn(1);
    const auto up = Glyph(0xFF0000), down = Glyph(0x0000FF);
    ss->SetUpGlyph(up.get());
    auto shot = G->GetImage();
    EXPECT_EQ(Count(*shot, Cell(1, 0), 0xFF0000), 0);  // both are needed
    ss->SetDownGlyph(down.get());
    shot = G->GetImage();
    EXPECT_EQ(Count(*shot, Cell(1, 0), 0xFF0000), 80);  // 9 x 9 less the transparent pixel
    // The white corner pixel is not drawn, so no white appears in the header.
    EXPECT_EQ(Count(*shot, Cell(1, 0), 0xFFFFFF), 0);
    // Descending swaps in the down glyph: 80 blue pixels and no red.
    ss->SetDirection(TSortDirection::sdDescending);
    shot = G->GetImage();
    EXPECT_EQ(Count(*shot, Cell(1, 0), 0xFF0000), 0);
    EXPECT_EQ(Count(*shot, Cell(1, 0), 0x0000FF), 80);

    // The index glyphs: IndexUpGlyph for a descending entry, IndexDownGlyph for an ascending one.
    const auto iup = Glyph(0x00FF00), idown = Glyph(0x808000);
    ss->SetIndexShow(true);
    ss->SetIndexUpGlyph(iup.get());
    ss->SetIndexDownGlyph(idown.get());
    // Column 1 is a descending entry and column 2 an ascending one. The counts are over 60 rather
    // than 80 because the entry number covers part of the glyph.
    G->SortIndexes()->AddIndex(1, false);
    G->SortIndexes()->AddIndex(2, true);
    shot = G->GetImage();
    EXPECT_GT(Count(*shot, Cell(1, 0), 0x00FF00), 60);  // the number stands over it
    EXPECT_GT(Count(*shot, Cell(2, 0), 0x808000), 60);
    // Once IndexShow is on, column 1 no longer shows the plain down glyph.
    EXPECT_EQ(Count(*shot, Cell(1, 0), 0x0000FF), 0);
}

TEST_F(MarkFixture, AutoColumnMergeMergesAgainAfterAHeaderClick)
{
    // The form is shown so the simulated clicks reach the grid's window.
    Form.Show();
    G->SetRowCount(4);
    // Three data rows, with letters in column 1 and numbers in column 2. An ascending sort on the
    // numbers gives 1 x, 2 x, 3 y.
    const char* rows[3][2] = {{"x", "1"}, {"y", "3"}, {"x", "2"}};
    const auto fill = [&] {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c) G->SetCells(c + 1, r + 1, rows[r][c]);
        // Column -1 is set before each round so the next header click sorts ascending again, as
        // both rounds expect.
        G->SortSettings()->SetColumn(-1);
    };
    G->SortSettings()->SetShow(true);
    const TRect h = Cell(2, 0);
    int x = (h.Left + h.Right) / 2;
    // Each click lands one pixel to the right of the one before.
    const auto click = [&] { gui::sim::Click(G, x++ , (h.Top + h.Bottom) / 2); };
    fill();
    G->MergedColumns()->Add(1);
    click();  // sorted by the numbers: x, x, y
    // Without AutoColumnMerge the sort leaves column 1 unmerged, even though the two x now sit in
    // rows 1 and 2.
    EXPECT_FALSE(G->IsYMergedCell(1, 1));

    G->MergedColumns()->Clear();
    fill();
    G->MergedColumns()->Add(1);
    G->SortSettings()->SetAutoColumnMerge(true);
    click();
    EXPECT_EQ(G->Cells(2, 1), "1");
    // With AutoColumnMerge the merge is redone after the sort. A CellSpan.Y of 1 means one extra
    // row is joined to row 1.
    EXPECT_TRUE(G->IsYMergedCell(1, 1));  // the two x now meet
    EXPECT_EQ(G->CellSpan(1, 1).Y, 1);
    // A second click on the same header sorts 3,2,1, giving y, x, x. The merge then starts at row
    // 2 and row 1 stands alone.
    click();  // descending: y, x, x
    EXPECT_EQ(G->Cells(1, 1), "y");
    EXPECT_FALSE(G->IsMergedCell(1, 1));
    EXPECT_TRUE(G->IsYMergedCell(1, 2));
    EXPECT_EQ(G->Cells(1, 3), "x");
}

// --- rotated text -------------------------------------------------------------------------------

TEST_F(MarkFixture, RotatedTextFollowsTheCellsAlignment)
{
    // A 120 high row and an 80 wide column leave room for four M's turned a quarter turn.
    G->SetRowHeights(1, 120);
    G->SetColWidths(1, 80);
    G->AddRotated(1, 1, 90, "MMMM");
    TAlignment ha = TAlignment::taLeftJustify;
    TVAlignment va = TVAlignment::vtaTop;
    // The handler reads ha and va on every paint, so changing them before the next GetImage moves
    // the text.
    G->OnGetAlignment = [&](rtl::TObject*, int, int, TAlignment& h, TVAlignment& v) {
        h = ha;
        v = va;
    };
    const TRect cell = Cell(1, 1);
    const auto ink = [&] {
        auto shot = G->GetImage();
        // The same trim as Inner, compared against the white background.
        return Ink(*shot, {cell.Left + 1, cell.Top + 1, cell.Right - 2, cell.Bottom - 2}, gui::clWhite);
    };
    const TRect topLeft = ink();
    ASSERT_GT(topLeft.Right, topLeft.Left);
    // Top-left alignment keeps the ink within 8 pixels of the cell's top-left corner.
    EXPECT_LT(topLeft.Left - cell.Left, 8);
    EXPECT_LT(topLeft.Top - cell.Top, 8);
    ha = TAlignment::taRightJustify;
    va = TVAlignment::vtaBottom;
    const TRect bottomRight = ink();
    EXPECT_LT(cell.Right - bottomRight.Right, 10);
    EXPECT_LT(cell.Bottom - bottomRight.Bottom, 10);
    ha = TAlignment::taCenter;
    va = TVAlignment::vtaCenter;
    const TRect centred = ink();
    // Sums of two edges are compared, so the tolerance of 4 allows about 2 pixels of offset from
    // the centre.
    EXPECT_LE(std::abs((centred.Left + centred.Right) - (cell.Left + cell.Right)), 4);
    EXPECT_LE(std::abs((centred.Top + centred.Bottom) - (cell.Top + cell.Bottom)), 4);
    // The placement rule itself: a quarter turn, left and top, starts at the box's bottom-left.
    G->Canvas()->SetFont(G->Font());
    const gui::TPoint at = G->PlaceRotatedText({0, 0, 80, 120}, 90, TVAlignment::vtaTop, TAlignment::taLeftJustify, "MMMM");
    EXPECT_EQ(at.X, 0);
    // At 90 degrees the text runs upward, so a top-left placement starts at the bottom of its run.
    // In the 80x120 box that is x 0, y = TextWidth("MMMM").
    EXPECT_EQ(at.Y, G->Canvas()->TextWidth("MMMM"));
}

// --- control look -------------------------------------------------------------------------------

TEST_F(MarkFixture, ControlLookSettersThatRepaintAndThoseThatStore)
{
    EXPECT_EQ(TControlLook().ControlStyle(), TControlStyle::csTheme);
    EXPECT_EQ(G->ControlLook()->ControlStyle(), TControlStyle::csTheme);
    Form.Show();
    // Processing messages and painting whatever is pending gives a start with no paint
    // outstanding. Each case also paints pending work before reading the count, so only the
    // setter's own repaint is counted.
    gui::Application->ProcessMessages();
    gui::PaintPending(&Form);
    TControlLook* cl = G->ControlLook();
    gui::TBitmap glyph;
    glyph.SetSize(8, 8);
    // The cases run in order and their changes add up. "CheckSize unchanged" sets 18 again after
    // the first case has already set it, so it is expected not to repaint.
    struct Case {
        const char* name;
        std::function<void()> set;
        bool repaints;
    } cases[] = {
        {"CheckSize", [&] { cl->SetCheckSize(18); }, true},
        {"RadioSize", [&] { cl->SetRadioSize(12); }, true},
        {"ControlStyle", [&] { cl->SetControlStyle(TControlStyle::csFlat); }, true},
        {"Color", [&] { cl->SetColor(0x0000FF); }, true},
        {"CommentColor", [&] { cl->SetCommentColor(0x00FF00); }, true},
        {"ProgressMarginX", [&] { cl->SetProgressMarginX(4); }, true},
        {"ProgressMarginY", [&] { cl->SetProgressMarginY(4); }, true},
        {"ProgressXP", [&] { cl->SetProgressXP(true); }, true},
        {"FlatButton", [&] { cl->SetFlatButton(true); }, true},
        {"DropDownAlwaysVisible", [&] { cl->SetDropDownAlwaysVisible(true); }, true},
        {"SpinButtonsAlwaysVisible", [&] { cl->SetSpinButtonsAlwaysVisible(true); }, true},
        {"NoDisabledCheckRadioLook", [&] { cl->SetNoDisabledCheckRadioLook(true); }, true},
        {"NoDisabledButtonLook", [&] { cl->SetNoDisabledButtonLook(true); }, true},
        {"CheckedGlyph", [&] { cl->SetCheckedGlyph(&glyph); }, true},
        {"RadioOffGlyph", [&] { cl->SetRadioOffGlyph(&glyph); }, true},
        {"CheckSize unchanged", [&] { cl->SetCheckSize(18); }, false},
        {"ProgressBorderColor", [&] { cl->SetProgressBorderColor(0x123456); }, false},
        {"CheckAlwaysActive", [&] { cl->SetCheckAlwaysActive(true); }, false},
        {"RadioAlwaysActive", [&] { cl->SetRadioAlwaysActive(true); }, false},
        {"FixedDropDownButton", [&] { cl->SetFixedDropDownButton(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui::PaintPending(&Form);
        const int before = G->Paints;
        c.set();
        gui::PaintPending(&Form);
        // A higher Paints count means the setter invalidated the grid.
        EXPECT_EQ(G->Paints > before, c.repaints);
    }
}

// --- swapping ------------------------------------------------------------------------------------

TEST_F(MarkFixture, SwappedColumnsTakeTheirCellControlsAlong)
{
    Form.Show();
    auto* box = new gui::TPanel(&Form);
    box->SetParent(G);
    // The panel is parented to the grid and listed as the control of column 1, row 2;
    // CellControlsUpdate places it there.
    G->ControlItems().push_back({1, 2, box});
    // Widening column 3 to 140 means a panel still 100 wide after the swap fails the width check.
    G->SetColWidths(3, 140);
    G->CellControlsUpdate();
    const auto over = [&](int c, int r) {
        const TRect rc = Cell(c, r);
        // The control must be visible, at the cell's top-left corner, and one pixel narrower than
        // the cell rectangle.
        return box->Visible() && box->Left() == rc.Left && box->Top() == rc.Top && box->Width() == rc.Width() - 1;
    };
    ASSERT_TRUE(over(1, 2));
    // SwapColumns moves the control to column 3 at that column's width, and SwapRows then moves it
    // to row 4.
    G->SwapColumns(1, 3);
    EXPECT_TRUE(over(3, 2));
    G->SwapRows(2, 4);
    EXPECT_TRUE(over(3, 4));
}
