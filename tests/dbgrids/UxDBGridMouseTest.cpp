// The data-aware grid under the simulated mouse: title buttons beside
// column borders, the release after a title click, double clicks,
// automatic column sizing while a column is dragged wider; sorting by a
// memo field and leaving an embedded control with Enter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

#include "GridOnForm.h"

namespace ux_dbgrid_mouse_test {

using namespace dbgrids;
using namespace dbgrids_test;
using namespace gui;

namespace {

// Counts the automatic sizings that changed a column width.
class TMouseGrid : public TUxDBGrid {
public:
    using TUxDBGrid::TUxDBGrid;
    int Rescales = 0;

protected:
    void DoAutoSizeColumns() override
    {
        std::vector<int> before;
        for (int i = 0; i < Columns()->Count(); ++i) before.push_back(Columns()->Items(i)->Width());
        TUxDBGrid::DoAutoSizeColumns();
        for (int i = 0; i < Columns()->Count(); ++i)
            if (Columns()->Items(i)->Width() != before[static_cast<size_t>(i)]) {
                ++Rescales;
                return;
            }
    }
};

struct MouseFixture : GridOnForm<TMouseGrid> {
    int TitleClicks = 0, TitleDblClicks = 0;

    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Saros", db::TFieldType::ftInteger);
        Data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        for (int i = 1; i <= 30; ++i)
            Data->AppendRecord({int64_t(i), int64_t(100 + i % 7), std::string("row") + std::to_string(i)});
        LinkGrid(460, 300);
        Grid->SetUseXPThemes(false);
        Grid->OnTitleBtnClick = [this](rtl::TObject*, int, db::TField*) { ++TitleClicks; };
        Grid->OnTitleBtnDblClick = [this](rtl::TObject*, int, db::TField*) { ++TitleDblClicks; };
        Form->Show();
    }
    int Width(int column) { return Grid->Columns()->Items(column)->Width(); }
    std::string Order()
    {
        std::string s;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) s += Grid->Columns()->Items(i)->FieldName() + " ";
        return s;
    }
    // The middle of a cell, in grid (indicator included) coordinates.
    TPoint Middle(int col, int row)
    {
        const TRect r = Grid->CellRect(col, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

} // namespace

// A press beside a title's right edge sizes the column even with title
// buttons: no title click, no sort, and the grid is back to normal.
TEST_F(MouseFixture, TitleButtonBorderPressSizesTheColumn)
{
    Grid->SetTitleButtons(true);
    for (bool allowMove : {false, true}) {
        SCOPED_TRACE(allowMove ? "TitleButtonAllowMove" : "no move");
        Grid->SetTitleButtonAllowMove(allowMove);
        const int before = Width(1);
        const TRect t = Grid->CellRect(2, 0);
        const int y = (t.Top + t.Bottom) / 2;
        sim::MouseMove(Grid, t.Right - 2, y);
        sim::MouseDown(Grid, TMouseButton::mbLeft, t.Right - 2, y);
        sim::MoveTo(Grid, t.Right + 18, y);
        sim::MouseUp(Grid, TMouseButton::mbLeft, t.Right + 18, y);
        EXPECT_EQ(Width(1), before + 20);
        EXPECT_EQ(TitleClicks, 0);
        EXPECT_EQ(Grid->SortMarker(), TSortMarker::smNone);
        EXPECT_EQ(Grid->GridState(), TGridState::gsNormal);
        EXPECT_EQ(Order(), "CatNo Saros Name ");
    }
    // The middle of the title still clicks and sorts.
    const TPoint m = Middle(2, 0);
    sim::Click(Grid, m.X, m.Y);
    EXPECT_EQ(TitleClicks, 1);
    EXPECT_EQ(Grid->SortMarker(), TSortMarker::smUp);
}

// A fixed data column is sized at its title's edge like any other: the
// release gives it the dragged width, never below MinColumnWidth, and does
// not report it as a resized scrolling column.
TEST_F(MouseFixture, FixedColumnSizedByTheMouseKeepsTheMinimumWidth)
{
    Grid->SetFixedCols(1);
    Grid->SetMinColumnWidth(30);
    int reported = 0;
    Grid->OnColumnResized = [&](TUxDBGrid*, int, int) { ++reported; };
    const int before = Width(0);
    auto drag = [&](int by) {
        const TRect t = Grid->CellRect(1, 0);
        const int y = (t.Top + t.Bottom) / 2;
        sim::MouseMove(Grid, t.Right - 2, y);
        sim::MouseDown(Grid, TMouseButton::mbLeft, t.Right - 2, y);
        sim::MoveTo(Grid, t.Right - 2 + by, y);
        sim::MouseUp(Grid, TMouseButton::mbLeft, t.Right - 2 + by, y);
        EXPECT_EQ(Grid->GridState(), TGridState::gsNormal);
    };
    drag(15);
    EXPECT_EQ(Width(0), before + 15);
    drag(-(before + 15) + 10);  // to 10 pixels wide
    EXPECT_EQ(Width(0), 30);
    EXPECT_EQ(Grid->FixedCols(), 1);
    EXPECT_EQ(reported, 0);
}

// Every release reaches the platform: a title click with column moving
// allowed leaves no column move pending, and OnMouseUp fires.
TEST_F(MouseFixture, TitleClickEndsWithThePlatformRelease)
{
    Grid->SetTitleButtons(true);
    int ups = 0;
    Grid->OnMouseUp = [&](rtl::TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    for (bool allowMove : {false, true}) {
        SCOPED_TRACE(allowMove ? "TitleButtonAllowMove" : "no move");
        Grid->SetTitleButtonAllowMove(allowMove);
        TitleClicks = ups = 0;
        const TPoint title = Middle(1, 0);
        sim::Click(Grid, title.X, title.Y);
        EXPECT_EQ(TitleClicks, 1);
        EXPECT_EQ(ups, 1);
        EXPECT_EQ(Grid->GridState(), TGridState::gsNormal);
        // A later click two columns away moves to that cell, not the column.
        const TPoint cell = Middle(3, 2);
        sim::Click(Grid, cell.X, cell.Y);
        EXPECT_EQ(Order(), "CatNo Saros Name ");
        EXPECT_EQ(Grid->SelectedIndex(), 2);
        EXPECT_EQ(TitleClicks, 1);
        Grid->SetSelectedIndex(0);
    }
}

// The second press of a double click only double-clicks: it neither
// tracks the title again nor toggles a record again.
TEST_F(MouseFixture, DoubleClickPressDoesNotRepeatTheClick)
{
    Grid->SetTitleButtons(true);
    const TPoint title = Middle(1, 0);
    sim::DblClick(Grid, title.X, title.Y);
    EXPECT_EQ(TitleClicks, 1);
    EXPECT_EQ(TitleDblClicks, 1);
    EXPECT_EQ(Grid->SortMarker(), TSortMarker::smUp);

    Grid->SetMultiSelect(true);
    const TPoint cell = Middle(2, 4);
    const LPARAM at = MAKELPARAM(cell.X, cell.Y);
    Grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at);
    Grid->Perform(WM_LBUTTONUP, MK_CONTROL, at);
    ASSERT_EQ(Grid->SelCount(), 1);
    Grid->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, at);
    Grid->Perform(WM_LBUTTONUP, MK_CONTROL, at);
    EXPECT_EQ(Grid->SelCount(), 1);
    EXPECT_TRUE(Grid->SelectedRows()->CurrentRowSelected());
}

// Automatic sizing waits while a column border is dragged and rescales
// once at the release.
TEST_F(MouseFixture, AutoSizeWaitsForTheRelease)
{
    Grid->SetAutoSizeColumns(true);
    ASSERT_EQ(Grid->AutoSizeColumnIndex(), -1);
    const int w0 = Width(0), w1 = Width(1), w2 = Width(2);
    const int total = w0 + w1 + w2;
    Grid->Rescales = 0;
    const TRect t = Grid->CellRect(1, 0);
    const int y = (t.Top + t.Bottom) / 2;
    sim::MouseMove(Grid, t.Right - 1, y);
    sim::MouseDown(Grid, TMouseButton::mbLeft, t.Right - 1, y);
    sim::MoveTo(Grid, t.Right + 29, y, 6);
    EXPECT_EQ(Width(0), w0 + 30);
    EXPECT_EQ(Width(1), w1);
    EXPECT_EQ(Width(2), w2);
    EXPECT_EQ(Grid->Rescales, 0);
    sim::MouseUp(Grid, TMouseButton::mbLeft, t.Right + 29, y);
    EXPECT_EQ(Grid->Rescales, 1);
    EXPECT_EQ(Width(0) + Width(1) + Width(2), total);
    EXPECT_GT(Width(0), w0);
    EXPECT_LT(Width(1), w1);
    EXPECT_LT(Width(2), w2);
}

// A memo field cannot be sorted by: a beep and no sort with BeepOnError,
// else the error; the sort in force stays either way.
struct MemoSortFixture : GridOnForm<TUxDBSortGrid> {};

TEST_F(MemoSortFixture, MemoFieldIsRefused)
{
    Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
    Data->AddFieldDef("Notes", db::TFieldType::ftMemo);
    Data->AddFieldDef("Saros", db::TFieldType::ftInteger);
    Data->AppendRecord({int64_t(2), std::string("b"), int64_t(120)});
    Data->AppendRecord({int64_t(1), std::string("a"), int64_t(121)});
    LinkGrid(300, 200);
    Grid->SetSortWith(TSortWith::swFields);
    Grid->Sort({{"CatNo", true}});
    ASSERT_TRUE(Grid->SortOK());
    const std::string sorted = rtl::VarToStr(rtl::GetPropValue(Data, "IndexFieldNames"));
    int beeps = 0;
    SetMessageBeepHandler([&](uint32_t) { ++beeps; });

    Grid->SetBeepOnError(true);
    EXPECT_NO_THROW(Grid->Sort({{"Notes", true}}));
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(Grid->SortOK());

    Grid->SetBeepOnError(false);
    try {
        Grid->Sort({{"Notes", false}});
        ADD_FAILURE() << "no exception";
    } catch (const EUXLDbGridException& e) {
        EXPECT_STREQ(e.what(), "Cannot sort a binary or special field");
    }
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(Grid->SortOK());
    EXPECT_EQ(Grid->SortedFields(), (TSortFields{{"CatNo", true}}));
    EXPECT_EQ(rtl::VarToStr(rtl::GetPropValue(Data, "IndexFieldNames")), sorted);

    // Refused in the middle of a request: the entry is skipped entirely,
    // left out of the sort and of the sort in force, so its title shows
    // no sort mark.
    Grid->SetBeepOnError(true);
    Grid->Sort({{"CatNo", true}, {"Notes", false}, {"Saros", false}});
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(Grid->SortOK());
    EXPECT_EQ(Grid->SortedFields(), (TSortFields{{"CatNo", true}, {"Saros", false}}));
    EXPECT_EQ(rtl::VarToStr(rtl::GetPropValue(Data, "IndexFieldNames")), "[CatNo] ASC,[Saros] DESC");
    EXPECT_FALSE(Grid->IsSortedField("Notes"));
    EXPECT_TRUE(Grid->IsSortedField("Saros"));
    // On the painted titles: a mark over CatNo and Saros, none over Notes.
    Form->Show();
    Grid->SetTitleButtons(true);
    auto img = Grid->GetImage();
    auto markPixels = [&](int col) {
        const TRect title = Grid->CellRect(col, 0);
        int dark = 0;
        for (int y = title.Top; y < title.Bottom; ++y)
            for (int x = title.Right - 12; x < title.Right - 2; ++x)
                if (img->Canvas()->Pixels(x, y) == RGB(64, 64, 64)) ++dark;
        return dark;
    };
    EXPECT_EQ(markPixels(1), 16);
    EXPECT_EQ(markPixels(2), 0);
    EXPECT_EQ(markPixels(3), 16);
    // Each sorted column shows its own direction: the widest row of the
    // triangle at one end for CatNo ascending, at the other for Saros
    // descending.
    auto widestRowFromTop = [&](int col) {
        const TRect title = Grid->CellRect(col, 0);
        int best = -1, bestCount = 0, first = -1;
        for (int y = title.Top; y < title.Bottom; ++y) {
            int n = 0;
            for (int x = title.Right - 12; x < title.Right - 2; ++x)
                if (img->Canvas()->Pixels(x, y) == RGB(64, 64, 64)) ++n;
            if (n && first < 0) first = y;
            if (n > bestCount) bestCount = n, best = y;
        }
        return best - first;
    };
    EXPECT_EQ(widestRowFromTop(1) + widestRowFromTop(3), 3);  // 0 and 3: mirror images
    EXPECT_NE(widestRowFromTop(1), widestRowFromTop(3));
    SetMessageBeepHandler(nullptr);
}

// Enter in an embedded control that leaves on Enter hides it and gives
// the focus back to the grid.
TEST_F(MouseFixture, EnterInEmbeddedControlFocusesTheGrid)
{
    auto [edit, item] = EmbedNameEdit();
    item->SetLeaveOnEnterKey(true);
    Grid->SetSelectedIndex(2);
    Grid->SetFocus();
    sim::KeyPress(VK_F2);
    ASSERT_EQ(Grid->CurrentControl(), edit);
    ASSERT_TRUE(edit->Focused());
    sim::KeyPress(VK_RETURN);
    EXPECT_EQ(Grid->CurrentControl(), nullptr);
    EXPECT_FALSE(edit->Visible());
    EXPECT_TRUE(Grid->Focused());
}

// A press first gives the grid the focus; when the control losing it keeps
// it, the press does nothing. During the press the grid does not take the
// focus again, and OnMouseDown comes last with the press's own point.
TEST_F(MouseFixture, PressTakesTheFocusFirst)
{
    auto* edit = new TEdit(Form.get());
    edit->SetParent(Form.get());
    edit->SetBounds(470, 10, 20, 20);
    bool keep = true;
    edit->OnExit = [&](rtl::TObject*) {
        if (keep) edit->SetFocus();
    };
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());
    Data->First();
    const TPoint cell = Middle(2, 4);
    Grid->MouseDown(TMouseButton::mbLeft, {}, cell.X, cell.Y);
    Grid->MouseUp(TMouseButton::mbLeft, {}, cell.X, cell.Y);
    EXPECT_EQ(Data->RecNo(), 1);
    EXPECT_TRUE(edit->Focused());

    keep = false;
    std::vector<std::string> seen;
    Grid->OnMouseDown = [&](rtl::TObject*, TMouseButton, TShiftState, int x, int y) {
        seen.push_back(std::to_string(Data->RecNo()) + (Grid->AcquireFocus() ? " acquire " : " - ") +
                       std::to_string(x) + "," + std::to_string(y));
    };
    Grid->MouseDown(TMouseButton::mbLeft, {}, cell.X, cell.Y);
    Grid->MouseUp(TMouseButton::mbLeft, {}, cell.X, cell.Y);
    EXPECT_TRUE(Grid->Focused());
    EXPECT_EQ(Data->RecNo(), 4);
    EXPECT_EQ(seen, (std::vector<std::string>{"4 - " + std::to_string(cell.X) + "," + std::to_string(cell.Y)}));
    EXPECT_TRUE(Grid->AcquireFocus());

    // A grid that does not want the focus on presses leaves it where it is.
    edit->SetFocus();
    Grid->SetAcquireFocus(false);
    const TPoint other = Middle(2, 2);
    Grid->MouseDown(TMouseButton::mbLeft, {}, other.X, other.Y);
    Grid->MouseUp(TMouseButton::mbLeft, {}, other.X, other.Y);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(Data->RecNo(), 2);
    EXPECT_FALSE(Grid->AcquireFocus());
}

// In row-select mode a press on a data row moves to its record without
// making the clicked column current or scrolling sideways to it.
TEST_F(MouseFixture, RowSelectPressKeepsTheColumnInPlace)
{
    TDBGridOptions o = Grid->Options() + TDBGridOptions{TDBGridOption::dgRowSelect, TDBGridOption::dgIndicator};
    Grid->SetOptions(o);
    Grid->SetBounds(0, 0, 200, 120);
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Grid->Columns()->Items(i)->SetWidth(120);
    Data->First();
    Grid->SetLeftCol(2);
    const int col = Grid->Col();
    const TRect partly = Grid->CellRect(3, 2);
    ASSERT_GT(partly.Right, Grid->ClientWidth());
    Grid->MouseDown(TMouseButton::mbLeft, {}, partly.Left + 5, partly.Top + 3);
    Grid->MouseUp(TMouseButton::mbLeft, {}, partly.Left + 5, partly.Top + 3);
    EXPECT_EQ(Data->RecNo(), 2);
    EXPECT_EQ(Grid->LeftCol(), 2);
    EXPECT_EQ(Grid->Col(), col);
}

// The indicator's title is the grip of a dockable grid.
TEST_F(MouseFixture, IndicatorTitleDragsADockableGrid)
{
    Grid->SetOptions(Grid->Options() + TDBGridOptions{TDBGridOption::dgIndicator});
    const TPoint grip = Middle(0, 0);
    for (TDragKind kind : {TDragKind::dkDrag, TDragKind::dkDock}) {
        Grid->SetDragKind(kind);
        Grid->MouseDown(TMouseButton::mbLeft, {}, grip.X, grip.Y);
        EXPECT_EQ(Grid->Dragging(), kind == TDragKind::dkDock);
        if (Grid->Dragging()) Grid->EndDrag(false);
        Grid->MouseUp(TMouseButton::mbLeft, {}, grip.X, grip.Y);
    }
    // A press on a data row of a dockable grid is an ordinary press.
    const TPoint row = Middle(0, 3);
    Grid->MouseDown(TMouseButton::mbLeft, {}, row.X, row.Y);
    EXPECT_FALSE(Grid->Dragging());
    Grid->MouseUp(TMouseButton::mbLeft, {}, row.X, row.Y);
}

} // namespace ux_dbgrid_mouse_test
