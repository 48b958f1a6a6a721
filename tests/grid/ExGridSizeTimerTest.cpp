// The grid's window state driven through its messages: columns following
// the grid's width and the stretch column after a count change, the grid
// timer (hovering, blinking text), the scroll hint window of a dragged
// thumb, Ctrl+wheel zoom, the flat bars' width and drag scrolling.
#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "grid/ExGridHints.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/WindowPixels.h"

using namespace grid;
using gui::TRect;

namespace ExGridSizeTimerTest {

// The grid timer's id in WM_TIMER.
constexpr gui::WPARAM GridTimer = 111;

struct SizeFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    SizeFixture()
    {
        Form.SetBounds(0, 0, 1000, 600);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 400, 300);
        G->SetScrollBars(gui::TScrollStyle::ssNone);
        G->SetColCount(4);
        G->SetRowCount(5);
        for (int c = 0; c < 4; ++c) G->SetColWidths(c, 100);
    }
    std::vector<int> Widths()
    {
        std::vector<int> w;
        for (int c = 0; c < G->ColCount(); ++c) w.push_back(G->ColWidths(c));
        return w;
    }
    void Resize(int width) { G->SetBounds(0, 0, width, 300); }
};

int Brightness(gui::TColor c) { return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3; }

// Pixels darker than mid grey in r.
int DarkPixels(gui::TBitmap& bmp, const TRect& r)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (Brightness(bmp.Canvas()->Pixels(x, y)) < 128) ++n;
    return n;
}

} // namespace ExGridSizeTimerTest

using namespace ExGridSizeTimerTest;

// --- following the grid's width -----------------------------------------------------------

TEST_F(SizeFixture, RecordedWidthsFollowTheGridsWidth)
{
    G->InitOrigColSizes();
    Resize(600);  // not synchronised: nothing moves
    EXPECT_EQ(Widths(), (std::vector<int>{100, 100, 100, 100}));
    Resize(400);

    G->ColumnSize()->SetSynchWithGrid(true);
    Resize(600);
    EXPECT_EQ(Widths(), (std::vector<int>{150, 150, 150, 150}));
    Resize(800);  // scaled from the recorded widths, not from the last ones
    EXPECT_EQ(Widths(), (std::vector<int>{200, 200, 200, 200}));
    Resize(500);  // 100 * 1.25, truncated below
    EXPECT_EQ(Widths(), (std::vector<int>{125, 125, 125, 125}));

    // Only the normal columns: the fixed column keeps its width.
    Resize(400);
    G->ColumnSize()->SetSynchNormalCellsOnly(true);
    G->SetColWidths(0, 100);
    Resize(800);
    EXPECT_EQ(Widths(), (std::vector<int>{100, 200, 200, 200}));
}

TEST_F(SizeFixture, StretchColumnFillsTheWidthAfterACountChange)
{
    Resize(500);
    G->SetColCount(5);
    for (int c = 0; c < 5; ++c) G->SetColWidths(c, 64);
    G->ColumnSize()->SetStretch(true);
    const auto covered = [&] {
        int sum = 0;
        for (int c = 0; c < G->ColCount(); ++c) sum += G->ColWidths(c);
        return sum;
    };
    EXPECT_EQ(covered(), G->ClientWidth() - 1);
    G->SetColCount(3);
    EXPECT_EQ(covered(), G->ClientWidth() - 1);
    // More columns than the width holds: the new last column gets the default width.
    G->SetColCount(6);
    EXPECT_EQ(G->ColWidths(5), G->DefaultColWidth());
    // A stretch column beyond the new count is left alone, without an error.
    G->ColumnSize()->SetStretchColumn(5);
    EXPECT_NO_THROW(G->SetColCount(4));
}

// --- the grid timer ---------------------------------------------------------------------------

TEST_F(SizeFixture, HoveringMakesTheCellUnderThePointerCurrent)
{
    G->SetRowCount(8);
    Form.Show();
    gui::Application->ProcessMessages();
    const auto pointAt = [&](int c, int r) {
        const TRect cr = G->gui::TCustomGrid::CellRect(c, r);
        gui::SetCursorPos(G->ClientToScreen({(cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2}));
    };
    pointAt(2, 3);
    G->Perform(gui::WM_TIMER, GridTimer, 0);
    EXPECT_EQ(G->Row(), 1);  // Hovering off: nothing moves

    G->SetHovering(true);
    G->Perform(gui::WM_TIMER, GridTimer, 0);
    EXPECT_EQ(G->Row(), 3);
    EXPECT_EQ(G->Col(), 2);
    EXPECT_TRUE(G->Focused());
    pointAt(3, 0);  // a fixed cell is never made current
    G->Perform(gui::WM_TIMER, GridTimer, 0);
    EXPECT_EQ(G->Row(), 3);
    EXPECT_EQ(G->Col(), 2);
    gui::SetCursorPos(Form.ClientToScreen({900, 500}));  // off the grid
    G->Perform(gui::WM_TIMER, GridTimer, 0);
    EXPECT_EQ(G->Row(), 3);
}

TEST_F(SizeFixture, BlinkingTextAppearsAndGoesWithTheTimer)
{
    G->SetColor(gui::clWhite);
    G->Font()->SetColor(gui::clBlack);
    G->SetColWidths(1, 120);
    G->SetCells(1, 2, "<BLINK>MMMMM</BLINK>");
    G->SetCells(2, 2, "<blink>MMMMM</blink>");
    Form.Show();
    gui::Application->ProcessMessages();
    gui::PaintPending(&Form);
    const auto inkShown = [&](int c) {
        gui::PaintPending(&Form);
        std::unique_ptr<gui::TBitmap> shot = gui::GrabShownImage(G);
        const TRect cr = G->gui::TCustomGrid::CellRect(c, 2);
        return DarkPixels(*shot, {cr.Left + 2, cr.Top + 2, cr.Right - 2, cr.Bottom - 2});
    };
    // Blink phase off: the text takes the cell's colour.
    EXPECT_EQ(inkShown(1), 0);
    G->Perform(gui::WM_TIMER, GridTimer, 0);
    EXPECT_EQ(inkShown(1), 0);  // EnableBlink off: no phase change

    G->SetEnableBlink(true);
    G->Perform(gui::WM_TIMER, GridTimer, 0);
    EXPECT_TRUE(G->GridBlink());
    EXPECT_GT(inkShown(1), 20);  // the cell was repainted in the new phase
    EXPECT_GT(inkShown(2), 20);  // the tag in any case
    G->Perform(gui::WM_TIMER, GridTimer, 0);
    EXPECT_EQ(inkShown(1), 0);
}

// --- scrolling --------------------------------------------------------------------------------

TEST_F(SizeFixture, DraggedThumbShowsTheScrollHintNextToThePointer)
{
    G->SetScrollBars(gui::TScrollStyle::ssBoth);
    G->SetRowCount(256);
    G->SetColCount(30);
    G->SetHintColor(0x80FFFF);
    Form.Show();
    gui::Application->ProcessMessages();
    const gui::TPoint pointer = G->ClientToScreen({200, 150});
    gui::SetCursorPos(pointer);
    G->Perform(gui::WM_VSCROLL, gui::MAKEWPARAM(gui::SB_THUMBTRACK, 64), 0);
    EXPECT_EQ(G->ScrollHint().Window(), nullptr);  // ScrollHints shNone

    G->SetScrollHints(TScrollHintType::shVertical);
    G->Perform(gui::WM_VSCROLL, gui::MAKEWPARAM(gui::SB_THUMBTRACK, 64), 0);
    THTMLHintWindow* w = G->ScrollHint().Window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Visible());
    const int expected = (64 * (256 - G->VisibleRowCount() - 1) + 63) / 127 + 1;
    EXPECT_EQ(w->Caption(), "Row : " + std::to_string(expected));
    EXPECT_EQ(w->BoundsRect().TopLeft(), (gui::TPoint{pointer.X + 10, pointer.Y}));
    std::unique_ptr<gui::TBitmap> shot = w->GetImage();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Canvas()->Pixels(w->Width() - 3, w->Height() / 2), 0x80FFFFu);
    G->Perform(gui::WM_VSCROLL, gui::MAKEWPARAM(gui::SB_ENDSCROLL, 0), 0);
    EXPECT_FALSE(w->Visible());

    // The horizontal hint only with shHorizontal or shBoth; OnScrollHint may reword it.
    G->Perform(gui::WM_HSCROLL, gui::MAKEWPARAM(gui::SB_THUMBTRACK, 0), 0);
    EXPECT_FALSE(w->Visible());
    G->SetScrollHints(TScrollHintType::shBoth);
    G->OnScrollHint = [](rtl::TObject*, int col, std::string& text) { text = "column " + std::to_string(col); };
    G->Perform(gui::WM_HSCROLL, gui::MAKEWPARAM(gui::SB_THUMBTRACK, 0), 0);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->Caption(), "column 1");
    G->Perform(gui::WM_HSCROLL, gui::MAKEWPARAM(gui::SB_ENDSCROLL, 0), 0);
    EXPECT_FALSE(w->Visible());
}

TEST_F(SizeFixture, AScrollClosesSpecialEditorsButNotTheTextEditor)
{
    G->SetScrollBars(gui::TScrollStyle::ssBoth);
    G->SetRowCount(60);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    TEditorType type = TEditorType::edComboList;
    G->OnGetEditorType = [&](rtl::TObject*, int, int, TEditorType& t) { t = type; };
    Form.Show();
    G->SetFocus();
    G->MoveColRow(1, 2, true, false);
    G->ShowInplaceEdit();
    ASSERT_TRUE(G->SpecialEditorOpen());
    G->SetTopRow(20);
    EXPECT_FALSE(G->SpecialEditorOpen());

    type = TEditorType::edNormal;
    G->MoveColRow(1, 22, true, false);
    G->ShowInplaceEdit();
    ASSERT_TRUE(G->EditorMode());
    G->SetTopRow(21);
    EXPECT_TRUE(G->EditorMode());
}

TEST_F(SizeFixture, XYOffsetAndDesignHelperRepaint)
{
    Form.Show();
    gui::Application->ProcessMessages();
    gui::PaintPending(&Form);
    int paints = 0;
    G->OnPainted = [&](rtl::TObject*) { ++paints; };
    G->UpdateXYOffset(4, 3);
    gui::PaintPending(&Form);
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(G->XYOffset(), (gui::TPoint{4, 3}));
    G->SetXYOffset({6, 2});
    gui::PaintPending(&Form);
    EXPECT_GT(paints, 0);

    // ShowDesignHelper repaints on a change only.
    paints = 0;
    G->SetShowDesignHelper(true);
    gui::PaintPending(&Form);
    EXPECT_EQ(paints, 0);
    G->SetShowDesignHelper(false);
    gui::PaintPending(&Form);
    EXPECT_GT(paints, 0);
}

TEST_F(SizeFixture, CtrlWheelZoomsWithIntelliZoom)
{
    ASSERT_GT(G->WheelScrollLines(), 0);
    const int step = G->WheelScrollLines();
    G->SetRowCount(20);
    Form.Show();
    gui::Application->ProcessMessages();
    const int width = G->ColWidths(1), height = G->RowHeights(2);
    gui::sim::Wheel(G, -120, 50, 50, {gui::TShiftStateItem::ssCtrl});  // towards the user
    EXPECT_EQ(G->ZoomFactor(), step);
    EXPECT_EQ(G->ColWidths(1), width + step);
    EXPECT_EQ(G->RowHeights(2), height + step);
    EXPECT_EQ(G->Row(), 1);  // zooming does not move the current row
    gui::sim::Wheel(G, 120, 50, 50, {gui::TShiftStateItem::ssCtrl});
    EXPECT_EQ(G->ZoomFactor(), 0);
    EXPECT_EQ(G->ColWidths(1), width);

    G->SetIntelliZoom(false);  // Ctrl + wheel is a plain wheel turn then
    gui::sim::Wheel(G, -120, 50, 50, {gui::TShiftStateItem::ssCtrl});
    EXPECT_EQ(G->ZoomFactor(), 0);
    EXPECT_GT(G->Row(), 1);
}

TEST_F(SizeFixture, ScrollWidthSizesTheFlatBars)
{
    G->SetScrollBars(gui::TScrollStyle::ssVertical);
    G->SetRowCount(100);
    G->SetScrollColor(0x00FF00);
    G->SetScrollWidth(30);
    EXPECT_EQ(G->ClientWidth(), G->Width() - 16);  // normal bars keep their width
    G->SetScrollType(TScrollType::ssFlat);
    EXPECT_EQ(G->ClientWidth(), G->Width() - 30);
    std::unique_ptr<gui::TBitmap> shot = G->GetImage();
    EXPECT_EQ(shot->Canvas()->Pixels(G->Width() - 28, G->Height() / 2), 0x00FF00u);
    G->SetScrollWidth(20);  // applied at once while flat
    EXPECT_EQ(G->ClientWidth(), G->Width() - 20);
    G->SetScrollType(TScrollType::ssNormal);
    EXPECT_EQ(G->ClientWidth(), G->Width() - 16);
}

// --- drag scrolling -------------------------------------------------------------------------

TEST_F(SizeFixture, DragNearTheEdgesScrollsEachWayAndAsksOnDragScroll)
{
    gui::TTimer::UseManualClock(true);
    G->SetScrollBars(gui::TScrollStyle::ssBoth);
    G->SetRowCount(60);
    G->SetColCount(30);
    G->SetTopRow(10);
    G->SetLeftCol(10);
    TDragScrollOptions* o = G->DragScrollOptions();
    o->SetActive(true);
    o->Delays()->SetInitialDelay(300);
    o->Delays()->SetRepeatDelay(100);
    const auto drag = [&](int x, int y, gui::TDragMessage kind = gui::dmDragMove) {
        gui::TDragRec rec;
        rec.Pos = {x, y};
        G->Perform(gui::CM_DRAG, static_cast<gui::WPARAM>(kind), reinterpret_cast<gui::LPARAM>(&rec));
    };
    using D = TDragScrollDirections;
    std::vector<TDragScrollDirection> asked;
    bool refuse = false;
    G->OnDragScroll = [&](rtl::TObject*, int, int, TDragScrollDirection& dir, bool& canScroll) {
        asked.push_back(dir);
        canScroll = !refuse;
    };

    // Bottom-right corner: down and right together, after the first delay.
    drag(G->Width() - 10, G->Height() - 10, gui::dmDragEnter);
    EXPECT_EQ(G->DragScroll().Direction(), (TDragScrollDirection{D::dsdDown, D::dsdRight}));
    gui::TTimer::AdvanceClock(299);
    EXPECT_EQ(G->TopRow(), 10);
    gui::TTimer::AdvanceClock(1);
    EXPECT_EQ(G->TopRow(), 11);
    EXPECT_EQ(G->LeftCol(), 11);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (TDragScrollDirection{D::dsdDown, D::dsdRight}));
    gui::TTimer::AdvanceClock(100);  // then the repeat delay
    EXPECT_EQ(G->TopRow(), 12);

    // Top-left corner: up and left; a refused step scrolls nothing.
    drag(5, 5);
    gui::TTimer::AdvanceClock(300);
    EXPECT_EQ(G->TopRow(), 11);
    EXPECT_EQ(G->LeftCol(), 11);
    refuse = true;
    gui::TTimer::AdvanceClock(100);
    EXPECT_EQ(G->TopRow(), 11);

    // The middle stops it, and so does leaving the grid.
    refuse = false;
    drag(G->Width() / 2, G->Height() / 2);
    gui::TTimer::AdvanceClock(1000);
    EXPECT_EQ(G->TopRow(), 11);
    drag(5, G->Height() / 2);
    drag(5, G->Height() / 2, gui::dmDragLeave);
    gui::TTimer::AdvanceClock(1000);
    EXPECT_EQ(G->LeftCol(), 11);

    // Without Active nothing scrolls.
    o->SetActive(false);
    drag(5, 5);
    gui::TTimer::AdvanceClock(1000);
    EXPECT_EQ(G->TopRow(), 11);
    gui::TTimer::UseManualClock(false);
}
