// A move by the mouse, over the shapes a drag can take: a block across a
// hidden column or a hidden row, a row block, rows selected apart from each
// other; inside one grid and to another; with the rows removed or cleared.
// Both grids are checked whole against a plain model afterwards: every cell
// that was not dragged keeps its text (hidden ones too), every dragged cell
// lands in the target and leaves the source exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GridDragScript.h"
#include "StoppedFixture.h"
#include "platform/gui/InputSim.h"

namespace GridDragMoveShapesTest {

using GridStoppedLoadTest::StoppedFixture;
using grid::TExStringGrid;

using GridDragScript::Centre;
using GridDragScript::TScript;

// Press on (c, row) of g, move past the drag's threshold, drop on (toC, toRow) of to.
void MouseDrag(TExStringGrid& g, TExStringGrid& to, int c, int row, int toC, int toRow)
{
    TScript script;
    const gui::TPoint at = to.ClientToScreen(Centre(to, toC, toRow));
    script.Steps = {{at, true}, {at, true}, {at, false}};
    g.SetOleDragInput(&script);
    const gui::TPoint p = Centre(g, c, row);
    gui::sim::MouseDown(&g, gui::TMouseButton::mbLeft, p.X, p.Y);
    gui::sim::MouseMove(&g, p.X + 6, p.Y, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseUp(&g, gui::TMouseButton::mbLeft, p.X + 6, p.Y);
    g.SetOleDragInput(nullptr);
}

// A grid the model follows: its rows in order (hidden ones in their
// places), each with a name and its cells by real column.
struct TModel {
    struct TRow {
        int Id;
        bool Hidden;
        std::vector<std::string> Cells;
    };
    std::vector<TRow> Rows;
    std::vector<bool> HiddenCols;
    std::set<std::pair<int, int>> Written;  // (row id, real column) the drop wrote

    std::vector<int> ShownCols() const
    {
        std::vector<int> v;
        for (int c = 0; c < static_cast<int>(HiddenCols.size()); ++c)
            if (!HiddenCols[c]) v.push_back(c);
        return v;
    }
    // The model's index of display row r.
    std::size_t AtDisplayRow(int r) const
    {
        for (std::size_t i = 0; i < Rows.size(); ++i)
            if (!Rows[i].Hidden && r-- == 0) return i;
        return Rows.size();
    }
    std::size_t Find(int id) const
    {
        for (std::size_t i = 0; i < Rows.size(); ++i)
            if (Rows[i].Id == id) return i;
        return Rows.size();
    }
};

TModel ModelOf(TExStringGrid& g, const char* prefix, int hiddenCol, int hiddenRow)
{
    TModel m;
    m.HiddenCols.assign(static_cast<std::size_t>(g.ColCount()), false);
    if (hiddenCol >= 0) m.HiddenCols[static_cast<std::size_t>(hiddenCol)] = true;
    for (int r = 0; r < g.RowCount(); ++r) {
        TModel::TRow row{r, r == hiddenRow, {}};
        for (int c = 0; c < g.ColCount(); ++c) row.Cells.push_back(prefix + std::to_string(c) + "." + std::to_string(r));
        m.Rows.push_back(row);
    }
    return m;
}

void Fill(TExStringGrid& g, const char* prefix)
{
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, r, prefix + std::to_string(c) + "." + std::to_string(r));
}

// The grid as the model sees it: the shown rows in order with every real
// column, then (everything shown again) each hidden row found by its name
// in column 0.
std::string Whole(TExStringGrid& g, const std::vector<int>& hiddenIds, const char* prefix)
{
    std::string s;
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.AllColCount(); ++c) s += "[" + g.GetRawCellText(c, r) + "]";
        s += "\n";
    }
    g.UnHideRowsAll();
    for (int id : hiddenIds) {
        s += "hidden " + std::to_string(id) + ":";
        const std::string name = prefix + std::string("0.") + std::to_string(id);
        for (int r = 0; r < g.RowCount(); ++r)
            if (g.GetRawCellText(0, r) == name)
                for (int c = 0; c < g.AllColCount(); ++c) s += "[" + g.GetRawCellText(c, r) + "]";
        s += "\n";
    }
    return s;
}

std::string Whole(const TModel& m)
{
    std::string s, hidden;
    for (const TModel::TRow& row : m.Rows) {
        std::string line;
        for (const std::string& cell : row.Cells) line += "[" + cell + "]";
        if (!row.Hidden) s += line + "\n";
        else hidden += "hidden " + std::to_string(row.Id) + ":" + line + "\n";
    }
    return s + hidden;
}

struct TCase {
    const char* Name;
    bool ToOther, RowSelect, Disjunct, RemoveRows, InsertRows;
    int HiddenCol, HiddenRow;  // real indexes, -1 for none
    gui::TGridRect Sel;        // display cells; rows apart: the selection's row
    std::vector<int> Flagged;  // display rows flagged under disjunct row selection
    int PressRow, DropCol, DropRow;
    bool SaveHidden = false;  // ClearRect then takes shown columns
};

// The text the drag carries, as rows of (the model's row, real column).
std::vector<std::vector<std::pair<int, int>>> Dragged(const TModel& m, const TCase& k, int colCount)
{
    std::vector<int> rows;
    if (k.Disjunct) {
        rows = k.Flagged;
    } else {
        for (int r = k.Sel.Top; r <= k.Sel.Bottom; ++r) rows.push_back(r);
    }
    const std::vector<int> shown = m.ShownCols();
    const int left = k.RowSelect ? 1 : k.Sel.Left, right = k.RowSelect ? colCount - 1 : k.Sel.Right;
    std::vector<std::vector<std::pair<int, int>>> cells;
    for (int r : rows) {
        std::vector<std::pair<int, int>> line;
        for (int c = left; c <= right; ++c) line.push_back({m.Rows[m.AtDisplayRow(r)].Id, shown[static_cast<std::size_t>(c)]});
        cells.push_back(line);
    }
    return cells;
}

// The drop writes the dragged texts from (col, row) of the target, into new
// rows with OleInsertRows.
void Drop(TModel& to, const TModel& from, const std::vector<std::vector<std::pair<int, int>>>& cells, const TCase& k)
{
    std::vector<std::vector<std::string>> text;
    for (const auto& line : cells) {
        text.emplace_back();
        for (auto [id, c] : line) text.back().push_back(from.Rows[from.Find(id)].Cells[static_cast<std::size_t>(c)]);
    }
    const int col = k.RowSelect ? 1 : k.DropCol;
    if (k.InsertRows) {
        const std::size_t at = to.AtDisplayRow(k.DropRow);
        for (std::size_t i = 0; i < text.size(); ++i)
            to.Rows.insert(to.Rows.begin() + static_cast<std::ptrdiff_t>(at),
                           TModel::TRow{1000 + static_cast<int>(i), false,
                                        std::vector<std::string>(to.HiddenCols.size(), "")});
    }
    const std::vector<int> shown = to.ShownCols();
    for (std::size_t i = 0; i < text.size(); ++i) {
        TModel::TRow& row = to.Rows[to.AtDisplayRow(k.DropRow + static_cast<int>(i))];
        for (std::size_t j = 0; j < text[i].size(); ++j) {
            const int c = shown[static_cast<std::size_t>(col) + j];
            row.Cells[static_cast<std::size_t>(c)] = text[i][j];
            to.Written.insert({row.Id, c});
        }
    }
}

// The move takes out the dragged rows, or clears the dragged cells but for
// those the drop wrote.
void TakeOut(TModel& m, const std::vector<std::vector<std::pair<int, int>>>& cells, const TCase& k)
{
    for (const auto& line : cells) {
        const std::size_t i = m.Find(line.front().first);
        if (k.RowSelect && k.RemoveRows) {
            m.Rows.erase(m.Rows.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        for (auto [id, c] : line)
            if (!m.Written.count({id, c})) m.Rows[i].Cells[static_cast<std::size_t>(c)] = "";
    }
}

void Prepare(TExStringGrid& g, const TCase& k, gui::TRect bounds)
{
    g.SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    grid::TDragDropSettings* dd = g.DragDropSettings();
    dd->SetOleDropTarget(true);
    dd->SetOleDropSource(true);
    dd->SetShowCells(false);
    dd->SetOleRemoveRows(k.RemoveRows);
    dd->SetOleInsertRows(k.InsertRows);
    g.SetOptions(g.Options() - gui::TGridOptions{gui::TGridOption::goEditing});
    if (k.RowSelect) g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    g.Navigation()->SetAllowClipboardAlways(true);
}

TEST_F(StoppedFixture, AMoveTakesOutExactlyTheCellsItDragged)
{
    Form.Show();
    const gui::TGridRect none{0, 0, 0, 0};
    // ToOther, RowSelect, Disjunct, RemoveRows, InsertRows, HiddenCol, HiddenRow, Sel, Flagged, PressRow, DropCol, DropRow
    const TCase cases[] = {
        {"block over a hidden column, to another grid", true, false, false, false, false, 2, -1, {1, 1, 2, 2}, {}, 1, 1, 5},
        {"block over a hidden column, inside one grid", false, false, false, false, false, 2, -1, {1, 1, 2, 2}, {}, 1, 1, 5},
        {"block over a hidden column onto itself", false, false, false, false, false, 2, -1, {1, 1, 2, 2}, {}, 1, 2, 2},
        {"block beside a hidden column, hidden cells saved", true, false, false, false, false, 1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, true},
        {"block over a hidden row, to another grid", true, false, false, false, false, -1, 2, {1, 1, 2, 2}, {}, 1, 1, 5},
        {"block over a hidden row, inside one grid", false, false, false, false, false, -1, 2, {1, 1, 2, 2}, {}, 1, 2, 4},
        {"row block over hidden cells, removed, to another grid", true, true, false, true, true, 2, 2, {1, 1, 3, 2}, {}, 1, 1, 4},
        {"row block over hidden cells, removed, inside one grid", false, true, false, true, true, 2, 2, {1, 1, 3, 2}, {}, 1, 1, 5},
        {"row block over hidden cells, cleared, inside one grid", false, true, false, false, true, 2, 2, {1, 1, 3, 2}, {}, 1, 1, 5},
        {"rows apart, removed, pressed on the first, to another grid", true, true, true, true, true, -1, -1, none, {2, 5}, 2, 1, 6},
        {"rows apart, removed, pressed on the last, to another grid", true, true, true, true, true, -1, -1, none, {2, 5}, 5, 1, 6},
        {"rows apart, removed, dropped between them", false, true, true, true, true, -1, -1, none, {2, 5}, 5, 1, 4},
        {"rows apart over a hidden column, removed, inside one grid", false, true, true, true, true, 2, -1, none, {2, 5}, 2, 1, 6},
        {"rows apart, cleared, to another grid", true, true, true, false, false, -1, -1, none, {2, 5}, 2, 1, 3},
        {"rows apart, cleared, dropped between them", false, true, true, false, true, -1, -1, none, {2, 5}, 2, 1, 4},
        {"rows apart, cleared, dropped onto the second", false, true, true, false, false, 2, -1, none, {2, 5}, 2, 1, 5},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(5, 9);
        Prepare(*g, k, {0, 0, 290, 400});
        TExStringGrid* h = g;
        if (k.ToOther) {
            h = NewGrid(5, 9);
            Fill(*h, "u");
            Prepare(*h, k, {300, 0, 590, 400});
        }
        g->SetSaveHiddenCells(k.SaveHidden);
        TModel source = ModelOf(*g, "t", k.HiddenCol, k.HiddenRow);
        TModel other = ModelOf(*h, "u", -1, -1);
        TModel& target = k.ToOther ? other : source;
        if (k.HiddenCol >= 0) g->HideColumn(k.HiddenCol);
        if (k.HiddenRow >= 0) g->HideRow(k.HiddenRow);
        if (k.Disjunct) {
            g->MouseActions()->SetDisjunctRowSelect(true);
            g->SetSelection({1, k.PressRow, g->ColCount() - 1, k.PressRow});
            for (int r : k.Flagged) g->SetRowSelect(r, true);
        } else {
            g->SetSelection(k.RowSelect ? gui::TGridRect{1, k.Sel.Top, g->ColCount() - 1, k.Sel.Bottom} : k.Sel);
        }
        const auto cells = Dragged(source, k, g->ColCount());
        Drop(target, source, cells, k);
        std::vector<int> flagged;  // where the dragged rows stand after the drop
        for (const auto& line : cells) flagged.push_back(static_cast<int>(source.Find(line.front().first)));
        TakeOut(source, cells, k);
        int stopEffect = -1;
        g->OnOleDragStop = [&](rtl::TObject*, int effect) { stopEffect = effect; };
        // Rows a drop inserts among rows apart come in unselected; the dragged
        // rows keep their flags.
        std::vector<int> flagsAtDrop;
        h->OnOleDropped = [&](rtl::TObject*, const gui::TGridRect&) {
            if (k.Disjunct && h == g)
                for (int r = g->FixedRows(); r < g->RowCount(); ++r)
                    if (g->GetRowSelect(r)) flagsAtDrop.push_back(r);
        };
        MouseDrag(*g, *h, k.Sel.Left > 0 ? k.Sel.Left : 1, k.PressRow, k.DropCol, k.DropRow);
        EXPECT_EQ(stopEffect, gui::DROPEFFECT_MOVE);
        if (k.Disjunct && !k.ToOther) {
            EXPECT_EQ(flagsAtDrop, flagged);
        }
        if (k.ToOther) {
            EXPECT_EQ(Whole(*h, {}, "u"), Whole(other));
        }
        std::vector<int> hiddenIds;
        for (const TModel::TRow& row : source.Rows)
            if (row.Hidden) hiddenIds.push_back(row.Id);
        EXPECT_EQ(Whole(*g, hiddenIds, "t"), Whole(source));
        if (h != g) delete h;
        delete g;
    }
}

// Rows apart moved to another grid whose drop handler reshapes the source:
// the move removes the rows it dragged, by name, wherever they stand now.
TEST_F(StoppedFixture, RowsApartAreRemovedByNameAfterTheSourceWasReshaped)
{
    Form.Show();
    struct TReshape {
        const char* Name;
        std::function<void(TExStringGrid&)> Do;
        std::vector<std::string> Left;  // the source's rows afterwards, by column 0
    };
    const TReshape reshapes[] = {
        {"a row above removed", [](TExStringGrid& g) { g.RemoveRows(1, 1); },
         {"t0.0", "t0.3", "t0.4", "t0.6", "t0.7"}},
        {"a row inserted between", [](TExStringGrid& g) { g.InsertRows(4, 1); },
         {"t0.0", "t0.1", "t0.3", "", "t0.4", "t0.6", "t0.7"}},
        {"two rows exchanged", [](TExStringGrid& g) { g.ExchangeRowData(1, 5); },
         {"t0.0", "t0.3", "t0.4", "t0.1", "t0.6", "t0.7"}},
        // A dragged row hidden cannot be followed: nothing is taken out.
        {"a dragged row hidden", [](TExStringGrid& g) { g.HideRow(5); },
         {"t0.0", "t0.1", "t0.2", "t0.3", "t0.4", "t0.5", "t0.6", "t0.7"}},
    };
    for (const TReshape& k : reshapes) {
        SCOPED_TRACE(k.Name);
        const TCase shape{"", true, true, true, true, true, -1, -1, {}, {2, 5}, 5, 1, 3};
        TExStringGrid* g = NewGrid(5, 8);
        Prepare(*g, shape, {0, 0, 290, 400});
        TExStringGrid* h = NewGrid(5, 8);
        Prepare(*h, shape, {300, 0, 590, 400});
        g->MouseActions()->SetDisjunctRowSelect(true);
        g->SetSelection({1, 5, g->ColCount() - 1, 5});
        g->SetRowSelect(2, true);
        g->SetRowSelect(5, true);
        h->OnOleDrop = [&](rtl::TObject*, int, int, const std::string&, bool&) { k.Do(*g); };
        MouseDrag(*g, *h, 1, 5, 1, 3);
        g->UnHideRowsAll();
        std::vector<std::string> left;
        for (int r = 0; r < g->RowCount(); ++r) left.push_back(g->Cells(0, r));
        EXPECT_EQ(left, k.Left);
        EXPECT_EQ(h->Cells(1, 3), "t1.2");
        EXPECT_EQ(h->Cells(1, 4), "t1.5");
        delete h;
        delete g;
    }
}

} // namespace GridDragMoveShapesTest
