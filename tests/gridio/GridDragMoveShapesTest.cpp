// A move by the mouse, over the shapes a drag can take: a block across a
// hidden column or a hidden row, a row block, rows selected apart from each
// other; inside one grid and to another; with the rows removed or cleared;
// onto a target that refuses some or all of its cells; with a cell of
// several lines, and with a merge in the block or under the drop.  Both
// grids are checked whole against a plain model afterwards: every cell that
// was not dragged keeps its text (hidden ones too), every dragged cell the
// target wrote leaves the source exactly once, and one it refused stays.
// Inside one grid no text is lost: a dragged cell the drop wrote over while
// its own text did not land gets that text back, and the text written
// there stays in its own cell (in a chain along the move).  A merge takes
// the first field that reaches it; the others stay in the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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

using GridDragScript::MouseDrag;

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
    // (row id, real column) the drop wrote (a merge by its base): the
    // field that went there, and what the cell held before.
    struct TWrite {
        std::size_t Line, Field;
        std::string Was;
    };
    std::map<std::pair<int, int>, TWrite> Written;
    // (row id, real column) of merges' covered cells: a drag carries them
    // empty, and a move keeps their own texts.
    std::set<std::pair<int, int>> Covered;
    // Each covered cell's merge base, and the bases.
    std::map<std::pair<int, int>, std::pair<int, int>> BaseOf;
    std::set<std::pair<int, int>> Bases;
    int NextId = 1000;                      // the name of the next row a drop inserts

    void Merge(int id, int left, int right, std::vector<int> ids)
    {
        Bases.insert({id, left});
        for (int r : ids)
            for (int c = left; c <= right; ++c)
                if (r != id || c != left) {
                    Covered.insert({r, c});
                    BaseOf[{r, c}] = {id, left};
                }
    }
    std::string& Cell(std::pair<int, int> at) { return Rows[Find(at.first)].Cells[static_cast<std::size_t>(at.second)]; }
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
    bool NoGrow = false;      // the target grows no row or column for the drop
    bool EmptyLast = false;   // the block's last cell is empty
    int RefusedCol = -1;      // the target's column whose cells it refuses (kEveryCol: all)
    bool ByCanEdit = false;   // refused by the can-edit handler (else the before-paste one)
    bool MultiLine = false;   // the block's first cell holds two lines
    gui::TRect Merge{0, 0, -1, -1};  // a merge of the source, inside the block
    gui::TRect TargetMerge{0, 0, -1, -1};  // a merge of the target, under the drop
};

constexpr int kEveryCol = 100;

bool Refused(const TCase& k, int col) { return k.RefusedCol == kEveryCol || k.RefusedCol == col; }

// The dragged cells that landed, as (line, field) of the dragged text.
using TLanded = std::set<std::pair<std::size_t, std::size_t>>;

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
// rows with OleInsertRows; what lies past the target's last row or column
// does not land.  A merge takes the first field that reaches it; an empty
// field onto a covered cell leaves the merge alone and counts as landed.
TLanded Drop(TModel& to, const TModel& from, const std::vector<std::vector<std::pair<int, int>>>& cells,
             const TCase& k)
{
    TLanded landed;
    std::vector<std::vector<std::string>> text;
    for (const auto& line : cells) {
        text.emplace_back();
        for (auto [id, c] : line)
            text.back().push_back(from.Covered.count({id, c}) ? ""
                                                                : from.Rows[from.Find(id)].Cells[static_cast<std::size_t>(c)]);
    }
    const int col = k.RowSelect ? 1 : k.DropCol;
    if (k.InsertRows) {
        const std::size_t at = to.AtDisplayRow(k.DropRow);
        for (std::size_t i = 0; i < text.size(); ++i)
            to.Rows.insert(to.Rows.begin() + static_cast<std::ptrdiff_t>(at),
                           TModel::TRow{to.NextId++, false,
                                        std::vector<std::string>(to.HiddenCols.size(), "")});
    }
    const std::vector<int> shown = to.ShownCols();
    std::set<std::pair<int, int>> mergesTaken;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t at = to.AtDisplayRow(k.DropRow + static_cast<int>(i));
        if (at >= to.Rows.size()) break;
        const int id = to.Rows[at].Id;
        for (std::size_t j = 0; j < text[i].size() && static_cast<std::size_t>(col) + j < shown.size(); ++j) {
            const int c = shown[static_cast<std::size_t>(col) + j];
            if (k.ByCanEdit && Refused(k, c)) continue;
            const auto covered = to.BaseOf.find({id, c});
            if (covered != to.BaseOf.end() && text[i][j].empty()) {
                landed.insert({i, j});
                continue;
            }
            const std::pair<int, int> base = covered != to.BaseOf.end() ? covered->second : std::pair<int, int>{id, c};
            const bool merged = covered != to.BaseOf.end() || to.Bases.count(base);
            if ((merged && mergesTaken.count(base)) || Refused(k, c)) continue;
            if (merged) mergesTaken.insert(base);
            to.Written.emplace(base, TModel::TWrite{i, j, to.Cell(base)});
            to.Cell(base) = text[i][j];
            landed.insert({i, j});
        }
    }
    return landed;
}

// Inside one grid: a dragged cell the drop wrote over while its own field
// did not land gets back what it held; the field written there has then
// not landed, and its own cell, where written over too, is given back in
// turn.
void GiveBack(TModel& m, const std::vector<std::vector<std::pair<int, int>>>& cells, TLanded& landed)
{
    std::map<std::pair<std::size_t, std::size_t>, std::pair<int, int>> own;
    std::vector<std::pair<int, int>> pending;
    for (std::size_t l = 0; l < cells.size(); ++l)
        for (std::size_t f = 0; f < cells[l].size(); ++f) {
            own[{l, f}] = cells[l][f];
            if (m.Written.count(cells[l][f]) && !landed.count({l, f})) pending.push_back(cells[l][f]);
        }
    std::set<std::pair<int, int>> given;
    while (!pending.empty()) {
        const std::pair<int, int> cell = pending.back();
        pending.pop_back();
        const auto w = m.Written.find(cell);
        if (w == m.Written.end() || !given.insert(cell).second) continue;
        m.Cell(cell) = w->second.Was;
        landed.erase({w->second.Line, w->second.Field});
        const auto o = own.find({w->second.Line, w->second.Field});
        if (o != own.end() && m.Written.count(o->second)) pending.push_back(o->second);
    }
}

// The move takes out the dragged cells that landed: a dragged row whole
// (with OleRemoveRows) when all of it landed and the drop wrote none of it,
// otherwise its landed cells but for those the drop wrote and a merge's
// covered cells.
void TakeOut(TModel& m, const std::vector<std::vector<std::pair<int, int>>>& cells, const TCase& k,
             const TLanded& landed)
{
    for (std::size_t l = 0; l < cells.size(); ++l) {
        const auto& line = cells[l];
        const std::size_t i = m.Find(line.front().first);
        bool whole = k.RowSelect && k.RemoveRows, written = false;
        for (std::size_t f = 0; f < line.size(); ++f) {
            whole = whole && landed.count({l, f});
            for (int c = 0; c < static_cast<int>(m.HiddenCols.size()); ++c) written = written || m.Written.count({line[f].first, c});
        }
        if (whole && !written) {
            m.Rows.erase(m.Rows.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        for (std::size_t f = 0; f < line.size(); ++f)
            if (landed.count({l, f}) && !m.Written.count(line[f]) && !m.Covered.count(line[f]))
                m.Rows[i].Cells[static_cast<std::size_t>(line[f].second)] = "";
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

// The target refuses the case's column through its can-edit handler (an
// editable grid then asks it) or its before-paste handler.
void Refuse(TExStringGrid& h, const TCase& k)
{
    if (k.RefusedCol < 0) return;
    if (k.ByCanEdit) {
        h.SetOptions(h.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        h.Navigation()->SetAllowClipboardAlways(false);
        h.OnCanEditCell = [k](rtl::TObject*, int, int col, bool& can) { can = !Refused(k, col); };
    } else {
        h.OnClipboardBeforePasteCell = [k](rtl::TObject*, int col, int, std::string&, bool& allow) {
            allow = !Refused(k, col);
        };
    }
}

// The case's two-line cell and merge, in the source and its model (no
// hidden row or column lies before them).
void Shape(TExStringGrid& g, TModel& m, const TCase& k)
{
    if (k.MultiLine) {
        g.SetCells(k.Sel.Left, k.Sel.Top, "line a\r\nline b");
        m.Rows[static_cast<std::size_t>(k.Sel.Top)].Cells[static_cast<std::size_t>(k.Sel.Left)] = "line a\r\nline b";
    }
    if (k.Merge.Right < k.Merge.Left) return;
    g.MergeCells(k.Merge.Left, k.Merge.Top, k.Merge.Right - k.Merge.Left + 1, k.Merge.Bottom - k.Merge.Top + 1);
    for (int r = k.Merge.Top; r <= k.Merge.Bottom; ++r)
        for (int c = k.Merge.Left; c <= k.Merge.Right; ++c)
            if (c != k.Merge.Left || r != k.Merge.Top) m.Covered.insert({r, c});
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
        // Dropped onto its own rows, nothing inserted: the rows the drop wrote stay.
        {"row block, removed, dropped onto its own second row", false, true, false, true, false, -1, -1, {1, 2, 3, 3}, {}, 2, 1, 3},
        {"row block, removed, dropped onto its own first row", false, true, false, true, false, -1, -1, {1, 2, 3, 3}, {}, 2, 1, 2},
        {"rows apart, removed, dropped onto the second", false, true, true, true, false, -1, -1, none, {2, 5}, 2, 1, 5},
        // Rows inserted inside the block: its rows are followed apart.
        {"row block, removed, inserted at its own last row", false, true, false, true, true, -1, -1, {1, 2, 3, 3}, {}, 2, 1, 3},
        {"block, cleared, inserted at its own last row", false, false, false, false, true, -1, -1, {1, 2, 2, 3}, {}, 2, 1, 3},
        {"row block, cleared, inserted at its own last row", false, true, false, false, true, -1, -1, {1, 2, 3, 3}, {}, 2, 1, 3},
        // Part of the block lies past the target's end: only what landed leaves.
        {"block past the other grid's last row", true, false, false, false, false, -1, -1, {1, 1, 2, 3}, {}, 1, 2, 7, false, true},
        {"block past the other grid's last column", true, false, false, false, false, -1, -1, {1, 1, 3, 2}, {}, 1, 3, 4, false, true},
        {"row block, removed, past the other grid's last row", true, true, false, true, false, -1, -1, {1, 2, 3, 4}, {}, 2, 1, 7, false, true},
        // An empty last cell arrives empty.
        {"block with an empty last cell, to another grid", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, true},
        {"column block with an empty last cell", true, false, false, false, false, -1, -1, {2, 1, 2, 3}, {}, 1, 1, 5, false, false, true},
        {"one empty cell", true, false, false, false, false, -1, -1, {3, 4, 3, 4}, {}, 4, 1, 5, false, false, true},
        // The target refuses cells: they stay in the source, and a row
        // leaves only when all its cells landed.
        {"block, a target column refused before the paste", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, 2},
        {"block, a target column not editable", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, 2, true},
        {"block, every target cell refused", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, kEveryCol},
        {"block, every target cell not editable", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, kEveryCol, true},
        {"block, a column refused inside one grid", false, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, 1},
        {"row block, removed, a target column refused", true, true, false, true, true, -1, -1, {1, 2, 3, 3}, {}, 2, 1, 5, false, false, false, 3},
        {"row block, removed, every target cell refused", true, true, false, true, true, -1, -1, {1, 2, 3, 3}, {}, 2, 1, 5, false, false, false, kEveryCol},
        {"rows apart, removed, a column refused inside one grid", false, true, true, true, true, -1, -1, none, {2, 5}, 2, 1, 7, false, false, false, 2},
        // Moved onto an overlapping place of its own grid: a refused cell
        // keeps its own text only when that text did not land elsewhere.
        {"block one column right onto itself, a column refused", false, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 2, 1, false, false, false, 2},
        {"block one column left onto itself, a column refused", false, false, false, false, false, -1, -1, {2, 1, 3, 2}, {}, 1, 1, 1, false, false, false, 2},
        {"block onto itself diagonally, a column refused", false, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 2, 2, false, false, false, 2},
        // ... and whose own text did not land: the cell the drop wrote over
        // gets its text back, the text written there stays where it was.
        {"block one column right onto itself, the far column refused", false, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 2, 1, false, false, false, 3},
        {"row of three one column right, the far column refused: a chain", false, false, false, false, false, -1, -1, {1, 1, 3, 1}, {}, 1, 2, 1, false, false, false, 4},
        {"column onto its own last row at the grid's end", false, false, false, false, false, -1, -1, {1, 6, 1, 8}, {}, 6, 1, 8, false, true},
        {"block one column left at the grid's end, the near column refused", false, false, false, false, false, -1, -1, {3, 7, 4, 8}, {}, 7, 2, 8, false, true, false, 2},
        {"row block, removed, onto its own last row at the grid's end", false, true, false, true, false, -1, -1, {1, 6, 4, 8}, {}, 6, 1, 8, false, true},
        // A cell of two lines travels as one field.
        {"block with a two-line cell, to another grid", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, -1, false, true},
        {"block with a two-line cell, no growth", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 8, false, true, false, -1, false, true},
        {"row block with a two-line cell, removed, inserted", true, true, false, true, true, -1, -1, {1, 2, 3, 3}, {}, 2, 1, 5, false, false, false, -1, false, true},
        // A merge's text travels once; its covered cells' own texts stay.
        {"merge filling a block, to another grid", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, -1, false, false, {1, 1, 2, 2}},
        {"merge in a block's corner, inside one grid", false, false, false, false, false, -1, -1, {1, 1, 3, 3}, {}, 1, 1, 5, false, false, false, -1, false, false, {2, 2, 3, 3}},
        {"merge whose first column the target refuses", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, 1, false, false, {1, 1, 2, 2}},
        {"merge holding two lines", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, -1, false, true, {1, 1, 2, 2}},
        // A merge under the drop takes one field, the first to reach it.
        {"block onto a merge of two rows, to another grid", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, -1, false, false, {0, 0, -1, -1}, {1, 5, 1, 6}},
        {"block onto a merge of two columns, to another grid", true, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, -1, false, false, {0, 0, -1, -1}, {1, 5, 2, 5}},
        {"block onto a merge of two rows, inside one grid", false, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 1, 5, false, false, false, -1, false, false, {0, 0, -1, -1}, {1, 5, 1, 6}},
        {"block reaching a merge at a covered cell, inside one grid", false, false, false, false, false, -1, -1, {1, 1, 2, 2}, {}, 1, 2, 5, false, false, false, -1, false, false, {0, 0, -1, -1}, {1, 6, 2, 6}},
        {"row block, removed, onto a merge of two rows", true, true, false, true, false, -1, -1, {1, 1, 3, 2}, {}, 1, 1, 5, false, false, false, -1, false, false, {0, 0, -1, -1}, {2, 5, 2, 6}},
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
        h->Navigation()->SetAllowClipboardRowGrow(!k.NoGrow);
        h->Navigation()->SetAllowClipboardColGrow(!k.NoGrow);
        if (k.EmptyLast) g->SetCells(k.Sel.Right, k.Sel.Bottom, "");
        TModel source = ModelOf(*g, "t", k.HiddenCol, k.HiddenRow);
        if (k.EmptyLast) source.Rows[static_cast<std::size_t>(k.Sel.Bottom)].Cells[static_cast<std::size_t>(k.Sel.Right)] = "";
        Shape(*g, source, k);
        Refuse(*h, k);
        TModel other = ModelOf(*h, "u", -1, -1);
        TModel& target = k.ToOther ? other : source;
        if (k.TargetMerge.Right >= k.TargetMerge.Left) {
            const gui::TRect& tm = k.TargetMerge;
            h->MergeCells(tm.Left, tm.Top, tm.Right - tm.Left + 1, tm.Bottom - tm.Top + 1);
            std::vector<int> ids;
            for (int r = tm.Top; r <= tm.Bottom; ++r) ids.push_back(r);
            target.Merge(tm.Top, tm.Left, tm.Right, ids);
        }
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
        TLanded landed = Drop(target, source, cells, k);
        const bool wrote = !landed.empty();  // the drop answers a move when it wrote
        if (!k.ToOther) GiveBack(source, cells, landed);
        std::vector<int> flagged;  // where the dragged rows stand after the drop
        for (const auto& line : cells) flagged.push_back(static_cast<int>(source.Find(line.front().first)));
        TakeOut(source, cells, k, landed);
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
        EXPECT_EQ(stopEffect, wrote ? gui::DROPEFFECT_MOVE : gui::DROPEFFECT_NONE);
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

// A move inside one grid that gives every text back (its own texts did not
// land) leaves the grid as it was, and so do Undo and Redo of all its
// steps: the give-backs are in the history after the paste's writes.
TEST_F(StoppedFixture, TextsGivenBackAfterAMoveStayThroughUndoAndRedo)
{
    Form.Show();
    const TCase cases[] = {
        {"column onto its own last row at the grid's end", false, false, false, false, false, -1, -1, {1, 6, 1, 8}, {}, 6, 1, 8, false, true},
        {"column one row down at the grid's end", false, false, false, false, false, -1, -1, {1, 6, 1, 8}, {}, 6, 1, 7, false, true},
        {"row of three one column right, the far column refused", false, false, false, false, false, -1, -1, {1, 1, 3, 1}, {}, 1, 2, 1, false, false, false, 4},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(5, 9);
        Prepare(*g, k, {0, 0, 290, 400});
        g->Navigation()->SetAllowClipboardRowGrow(!k.NoGrow);
        g->Navigation()->SetAllowClipboardColGrow(!k.NoGrow);
        Fill(*g, "t");
        Refuse(*g, k);
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        g->SetUndoRedo(undo);
        const std::string before = Whole(*g, {}, "t");
        g->SetSelection(k.Sel);
        MouseDrag(*g, *g, k.Sel.Left, k.PressRow, k.DropCol, k.DropRow);
        EXPECT_EQ(Whole(*g, {}, "t"), before);
        EXPECT_TRUE(undo->CanUndo());
        while (undo->CanUndo()) undo->Undo();
        EXPECT_EQ(Whole(*g, {}, "t"), before);
        while (undo->CanRedo()) undo->Redo();
        EXPECT_EQ(Whole(*g, {}, "t"), before);
        g->SetUndoRedo(nullptr);
        delete undo;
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

// Seeded random moves of every shape above (blocks, row blocks, rows apart;
// removed, cleared, inserted; past the target's end; onto themselves; onto
// a target column that refuses the paste; cells of two lines among them; a
// merge of two columns in each grid, dragged and dropped onto),
// inside one grid and between two, each grid compared whole with its model
// after every move.  Inside one grid every other drop lands next to the
// block, onto a refused column the block covers: seed 8 met a refused cell
// that kept a dragged text which had landed beside it.
TEST_F(StoppedFixture, RandomMovesKeepBothGridsEqualToTheModel)
{
    Form.Show();
    for (const unsigned first : {153u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(first));
        unsigned seed = first;
        const auto rnd = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
        };
        const TCase plain{"", false, false, false, false, false, -1, -1, {}, {}, 0, 0, 0};
        TExStringGrid* grids[2] = {NewGrid(5, 9), NewGrid(5, 9)};
        Fill(*grids[1], "u");
        TModel models[2] = {ModelOf(*grids[0], "t", -1, -1), ModelOf(*grids[1], "u", -1, -1)};
        for (int i = 0; i < 2; ++i) {
            Prepare(*grids[i], plain, {300 * i, 0, 300 * i + 290, 400});
            grids[i]->SetDefaultRowHeight(20);
            grids[i]->SetDefaultColWidth(50);
            grids[i]->SetCells(1 + i, 2, "");  // empty cells among the texts
            models[i].Rows[2].Cells[static_cast<std::size_t>(1 + i)] = "";
            grids[i]->SetCells(3 - i, 4, "two\r\nlines");
            models[i].Rows[4].Cells[static_cast<std::size_t>(3 - i)] = "two\r\nlines";
        }
        // A merge of two columns in each grid: (3..4, 6) and (2..3, 3).
        const int mergeId[2] = {6, 3}, mergeLeft[2] = {3, 2};
        for (int i = 0; i < 2; ++i) {
            grids[i]->MergeCells(mergeLeft[i], mergeId[i], 2, 1);
            models[i].Merge(mergeId[i], mergeLeft[i], mergeLeft[i] + 1, {mergeId[i]});
        }
        for (int step = 0; step < 300 && !HasFailure(); ++step) {
            const int s = rnd(2), t = rnd(3) == 0 ? s : 1 - s;
            TExStringGrid& g = *grids[s];
            TExStringGrid& h = *grids[t];
            const int rows = g.RowCount(), targetRows = h.RowCount();
            TCase k = plain;
            k.ToOther = s != t;
            k.RowSelect = rnd(2) == 0;
            k.Disjunct = k.RowSelect && rnd(3) == 0;
            k.RemoveRows = k.RowSelect && rnd(2) == 0;
            k.InsertRows = targetRows < 13 && rnd(3) == 0;
            k.NoGrow = rnd(2) == 0;
            k.RefusedCol = rnd(4) == 0 ? 1 + rnd(4) : -1;
            int w = k.RowSelect ? 4 : 1 + rnd(3);
            const int hgt = 1 + rnd(std::min(3, rows - 1));
            k.Sel.Left = k.RowSelect ? 1 : 1 + rnd(5 - w);
            k.Sel.Right = k.Sel.Left + w - 1;
            k.Sel.Top = 1 + rnd(rows - hgt);
            k.Sel.Bottom = k.Sel.Top + hgt - 1;
            // A block over part of the merge drags all of it.
            const std::size_t mergeRow = models[s].Find(mergeId[s]);
            if (!k.RowSelect && mergeRow < models[s].Rows.size() && k.Sel.Top <= static_cast<int>(mergeRow) &&
                static_cast<int>(mergeRow) <= k.Sel.Bottom && k.Sel.Left <= mergeLeft[s] + 1 && k.Sel.Right >= mergeLeft[s]) {
                k.Sel.Left = std::min(k.Sel.Left, mergeLeft[s]);
                k.Sel.Right = std::max(k.Sel.Right, mergeLeft[s] + 1);
                w = k.Sel.Right - k.Sel.Left + 1;
            }
            k.PressRow = k.Sel.Top;
            if (k.Disjunct) {
                for (int r = 1; r < rows; ++r)
                    if (rnd(3) == 0) k.Flagged.push_back(r);
                if (k.Flagged.empty()) k.Flagged.push_back(k.Sel.Top);
                k.PressRow = k.Flagged[static_cast<std::size_t>(rnd(static_cast<int>(k.Flagged.size())))];
            }
            const int lines = k.Disjunct ? static_cast<int>(k.Flagged.size()) : hgt;
            k.RemoveRows = k.RemoveRows && rows - lines >= 4;  // the grids keep a few rows
            // With growth the block fits (the model grows nothing); without, it may run past the end.
            k.DropCol = k.RowSelect ? 1 : 1 + rnd(k.NoGrow ? 4 : 5 - w);
            k.DropRow = 1 + rnd(k.NoGrow || k.InsertRows ? targetRows - 1 : std::max(1, targetRows - lines));
            // Inside one grid, every other drop lands next to the block's place: onto cells it overlaps.
            if (s == t && rnd(2) == 0) {
                k.DropCol = k.RowSelect ? 1 : std::clamp(k.Sel.Left + rnd(3) - 1, 1, 4);
                k.DropRow = std::clamp(k.Sel.Top + rnd(3) - 1, 1, targetRows - 1);
                if (k.RefusedCol >= 0) k.RefusedCol = k.Sel.Left + rnd(w);  // a column the block covers
            }
            if (!k.NoGrow && k.DropCol + w > 5) k.NoGrow = true;
            if (!k.NoGrow && !k.InsertRows && k.DropRow + lines > targetRows) k.NoGrow = true;
            const std::string shape = "step " + std::to_string(step) + ": " + std::to_string(s) + "->" + std::to_string(t) +
                                      (k.RowSelect ? " rows" : " block") + (k.Disjunct ? " apart" : "") +
                                      (k.RemoveRows ? " removed" : "") + (k.InsertRows ? " inserted" : "") +
                                      (k.NoGrow ? " no growth" : "") +
                                      (k.RefusedCol >= 0 ? " refusing " + std::to_string(k.RefusedCol) : "") + " sel " + std::to_string(k.Sel.Left) + "," +
                                      std::to_string(k.Sel.Top) + " " + std::to_string(w) + "x" + std::to_string(hgt) +
                                      " to " + std::to_string(k.DropCol) + "," + std::to_string(k.DropRow);
            SCOPED_TRACE(shape);
            for (TExStringGrid* x : grids) {
                Prepare(*x, k, {x == grids[0] ? 0 : 300, 0, x == grids[0] ? 290 : 590, 400});
                if (!k.RowSelect) x->SetOptions(x->Options() - gui::TGridOptions{gui::TGridOption::goRowSelect});
                x->Navigation()->SetAllowClipboardRowGrow(!k.NoGrow);
                x->Navigation()->SetAllowClipboardColGrow(!k.NoGrow);
                x->MouseActions()->SetDisjunctRowSelect(false);
                x->ClearRowSelect();
                x->OnClipboardBeforePasteCell = nullptr;
            }
            Refuse(h, k);
            if (k.Disjunct) {
                g.MouseActions()->SetDisjunctRowSelect(true);
                g.SetSelection({1, k.PressRow, g.ColCount() - 1, k.PressRow});
                for (int r : k.Flagged) g.SetRowSelect(r, true);
            } else {
                g.SetSelection(k.RowSelect ? gui::TGridRect{1, k.Sel.Top, g.ColCount() - 1, k.Sel.Bottom} : k.Sel);
            }
            TModel& from = models[s];
            TModel& to = models[t];
            from.Written.clear();
            to.Written.clear();
            const auto cells = Dragged(from, k, g.ColCount());
            TLanded landed = Drop(to, from, cells, k);
            if (s == t) GiveBack(from, cells, landed);
            TakeOut(from, cells, k, landed);
            MouseDrag(g, h, k.RowSelect ? 1 : k.Sel.Left, k.PressRow, k.DropCol, k.DropRow);
            EXPECT_EQ(Whole(*grids[0], {}, "t"), Whole(models[0]));
            EXPECT_EQ(Whole(*grids[1], {}, "u"), Whole(models[1]));
        }
        delete grids[1];
        delete grids[0];
    }
}

} // namespace GridDragMoveShapesTest
