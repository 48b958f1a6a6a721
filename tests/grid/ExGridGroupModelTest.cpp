// A grouped grid under the grid's other public calls: seeded random column,
// row, node, filter, sort, hide and edit calls between Group and UnGroup
// (sub-groups made and taken back among them), then the filters and hidings
// taken back.  Every data row must come back with its own cells (the rows
// compared as a multiset, each cell named by its column's caption, the key
// column identifying the row) and no header or summary row may come back as
// data.  Rows put into a group come back with the value of the nearest
// header of the same column above them that no summary row closed (and an
// empty one without it); no row moved leaves every group or sub-group, and
// a header goes only with its whole group.  After every call
// each key shown passes through the display-text event.
//
// GRID_GROUP_MODEL_SEED=s runs seed s only; GRID_GROUP_MODEL_TRACE=1 prints
// every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "grid/ExGridHiddenRows.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"

namespace groupmodel {

using namespace grid;

using TRow = std::map<std::string, std::string>;  // caption -> cell

constexpr int kRows = 14;
const char* const kKey = "key";

struct GroupModelFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    std::vector<TRow> Rows;  // the model: every data row
    std::vector<std::string> Trail;
    std::mt19937 Rng{1};
    int NewCaptions = 0;
    bool Filtered = false;
    int NarrowColumn = -2;
    std::string GroupCaption;  // the caption of the column grouped
    int NextKey = kRows;
    bool ColumnsMoved = false;  // a column call this trip: the header text may be elsewhere
    bool Renamed = false;       // a header renamed this trip: its node keeps the old value
    // Keys of rows added after the last group without summary rows: they
    // belong to no group (no header's rename or removal reaches them).
    std::unordered_set<std::string> Outside;
    // Keys of the rows HiddenRowStep hid.
    std::unordered_set<std::string> HiddenByStep;

    ~GroupModelFixture() override { delete G; }

    int Pick(int lo, int hi) { return hi <= lo ? lo : lo + static_cast<int>(Rng() % static_cast<unsigned>(hi - lo + 1)); }
    std::string Word() { return std::string(1, "xyzPQR"[Rng() % 6]) + std::to_string(Rng() % 3); }

    void Start(unsigned seed)
    {
        delete G;
        Rng.seed(seed);
        Trail.clear();
        Rows.clear();
        NewCaptions = 0;
        Filtered = false;
        NarrowColumn = -2;
        NextKey = kRows;
        HiddenByStep.clear();
        G = new TExStringGrid(&Form);
        // Keys show with a mark: every row shown must pass through the event.
        G->OnGetDisplText = [](rtl::TObject*, int, int, std::string& value) {
            if (IsKey(value)) value += "!";
        };
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(6);
        G->SetRowCount(kRows + 1);
        G->SetFixedCols(1);
        G->SetFixedRows(1);
        const char* caps[] = {"a", "b", "c", "d", kKey};
        for (int c = 1; c <= 5; ++c) G->SetCells(c, 0, caps[c - 1]);
        for (int r = 1; r <= kRows; ++r) {
            TRow row;
            row["a"] = std::string(1, "ABC"[Rng() % 3]);
            row["b"] = std::string(1, "PQ"[Rng() % 2]);
            row["c"] = std::to_string(Rng() % 6);
            row["d"] = Word();
            row[kKey] = "k" + std::to_string(r);
            for (int c = 1; c <= 5; ++c) G->SetCells(c, r, row[caps[c - 1]]);
            Rows.push_back(row);
        }
        if (!Form.Visible()) Form.Show();
    }

    static bool IsKey(const std::string& s) { return s.size() > 1 && s[0] == 'k' && std::isdigit(static_cast<unsigned char>(s[1])); }

    int RealColOf(const std::string& caption) const
    {
        for (int c = 0; c < G->AllColCount(); ++c)
            if (G->Cells(c, 0) == caption) return c;
        return -1;
    }
    std::vector<int> DataRows() const
    {
        std::vector<int> rows;
        // Row 0 holds the captions; a grid whose rows are all hidden shows
        // an empty placeholder row.
        const int key = RealColOf(kKey);
        for (int r = 1; r < G->RowCount() - G->FixedFooters(); ++r)
            if (!G->IsNode(r) && !G->IsSummary(r) && !G->Cells(key, r).empty()) rows.push_back(r);
        return rows;
    }
    // The model's row of a key a data row of the grid shows (a failure when
    // the grid shows a key the model does not know).
    TRow* ModelRow(const std::string& key)
    {
        for (TRow& row : Rows)
            if (row[kKey] == key) return &row;
        ADD_FAILURE() << "a data row shows key '" << key << "', which no row has\n" << TrailText();
        return nullptr;
    }
    void DropModelRow(const std::string& key)
    {
        if (TRow* row = ModelRow(key)) Rows.erase(Rows.begin() + (row - Rows.data()));
    }
    void Note(const std::string& s)
    {
        Trail.push_back(s);
        if (!std::getenv("GRID_GROUP_MODEL_TRACE")) return;
        std::printf("(fixed %d, rows %d) then %s\n", G->FixedRows(), G->RowCount(), s.c_str());
        for (int r = 0; r < G->RowCount(); ++r) {
            std::printf("   %2d%s%s", r, G->IsNode(r) ? "N" : " ", G->IsSummary(r) ? "S" : " ");
            for (int c = 0; c < G->AllColCount(); ++c) std::printf(" %-4s", G->Cells(c, r).c_str());
            std::printf("\n");
        }
    }

    // One random call on the grouped grid; the model follows where the call
    // changes what the rows hold.
    void Step()
    {
        TExStringGrid& g = *G;
        const int all = g.AllColCount(), shown = g.ColCount();
        switch (Rng() % 40) {
        case 0:
        case 1: {
            if (all >= 9) return;
            const int at = Pick(1, all), n = Pick(1, 2);
            ColumnsMoved = true;
            Note("InsertCols(" + std::to_string(at) + "," + std::to_string(n) + ")");
            g.InsertCols(at, n);
            for (int k = 0; k < n; ++k) {
                const std::string cap = "n" + std::to_string(++NewCaptions);
                g.SetCells(at + k, 0, cap);
                for (TRow& row : Rows) row[cap] = "";
            }
            break;
        }
        case 2:
        case 3: {
            if (all <= 4) return;
            const int at = Pick(1, all - 1), n = std::min(Pick(1, 2), all - at);
            const int key = RealColOf(kKey);
            if (key >= at && key < at + n) return;
            std::vector<std::string> caps;
            for (int c = at; c < at + n; ++c) caps.push_back(g.Cells(c, 0));
            ColumnsMoved = true;
            Note("RemoveCols(" + std::to_string(at) + "," + std::to_string(n) + ")");
            g.RemoveCols(at, n);
            for (TRow& row : Rows)
                for (const std::string& cap : caps) row.erase(cap);
            break;
        }
        case 4: {
            const int a = Pick(1, shown - 1), b = Pick(1, shown - 1);
            ColumnsMoved = true;
            Note("MoveColumn(" + std::to_string(a) + "," + std::to_string(b) + ")");
            g.MoveColumn(a, b);
            break;
        }
        case 5: {
            const int a = Pick(1, all - 1), b = Pick(1, all - 1);
            ColumnsMoved = true;
            Note("SwapColumns(" + std::to_string(a) + "," + std::to_string(b) + ")");
            g.SwapColumns(a, b);
            break;
        }
        case 6: {
            if (shown <= 3) return;
            const int c = Pick(1, shown - 1);
            ColumnsMoved = true;
            Note("HideColumn(" + std::to_string(c) + ")");
            g.HideColumn(c);
            break;
        }
        case 7: {
            // Row 0 (the captions) stays: a grid with every normal row
            // hidden may show it as its only, non-fixed row.
            const int r = Pick(1, g.RowCount() - 1), n = Pick(0, 2);
            Note("HideRows(" + std::to_string(r) + "," + std::to_string(r + n) + ")");
            g.HideRows(g.DisplayToRealRow(r), g.DisplayToRealRow(std::min(r + n, g.RowCount() - 1)));
            break;
        }
        case 8: {
            const int c = Pick(1, all - 1);
            const char* conds[] = {"<3", "A*", "!P", "x*", ">1"};
            const std::string cond = conds[Rng() % 5];
            Note("filter column " + std::to_string(c) + " '" + cond + "'");
            g.Filter()->Clear();
            TFilterData* f = g.Filter()->Add();
            f->SetColumn(static_cast<int16_t>(c));
            f->SetData(TFilterCells::fcNormal);
            f->SetCondition(cond);
            g.SetFilterActive(true);
            Filtered = true;
            break;
        }
        case 9: {
            const int c = Pick(1, shown - 1);
            const std::string text = Rng() % 2 ? "k1" : std::string(1, "ABxP"[Rng() % 4]);
            Note("NarrowDown('" + text + "'," + std::to_string(c) + ")");
            if (NarrowColumn != -2 && NarrowColumn != c) g.NarrowDown("", NarrowColumn);
            g.NarrowDown(text, c);
            NarrowColumn = c;
            break;
        }
        case 10: {
            const int c = Pick(1, all - 1);
            Note("Sort(" + std::to_string(c) + ")");
            g.Sort(c, Rng() % 2 ? TSortDirection::sdAscending : TSortDirection::sdDescending);
            break;
        }
        case 11: {
            const int c = Pick(1, all - 1);
            Note("SortSettings column " + std::to_string(c) + ", QSort");
            g.SortSettings()->SetColumn(c);
            g.QSort();
            break;
        }
        case 12: {
            const int c = Pick(1, all - 1);
            Note("QSortIndexed(" + std::to_string(c) + ", key)");
            g.SortIndexes()->Clear();
            g.SortIndexes()->AddIndex(c, Rng() % 2 == 0);
            g.SortIndexes()->AddIndex(RealColOf(kKey), true);
            g.QSortIndexed();
            break;
        }
        case 13: {
            Note("QSort on the sort column as it stands (" + std::to_string(g.SortSettings()->Column()) + ")");
            g.QSort();
            break;
        }
        case 14: {
            // The data rows shown, top down: a value seen above goes.
            const int c = Pick(1, shown - 1), real = g.RealColIndex(c);
            Note("RemoveDuplicates(" + std::to_string(c) + ")");
            std::unordered_set<std::string> seen;
            std::vector<std::string> gone;
            for (int r : DataRows())
                if (!seen.insert(rtl::AnsiUpperCase(g.Cells(real, r))).second) gone.push_back(g.Cells(RealColOf(kKey), r));
            g.RemoveDuplicates(c, false);
            for (const std::string& k : gone) DropModelRow(k);
            break;
        }
        case 15:
        case 16: {
            const std::vector<int> data = DataRows();
            if (data.empty()) return;
            const int r = data[static_cast<std::size_t>(Pick(0, static_cast<int>(data.size()) - 1))];
            const int c = Pick(1, all - 1);
            const std::string cap = g.Cells(c, 0);
            if (cap == kKey) return;
            const std::string v = Word();
            Note("SetCells(" + std::to_string(c) + "," + std::to_string(r) + ",'" + v + "')");
            TRow* row = ModelRow(g.Cells(RealColOf(kKey), r));
            if (!row) return;
            (*row)[cap] = v;
            g.SetCells(c, r, v);
            break;
        }
        case 17: {
            const std::vector<int> data = DataRows();
            if (data.empty()) return;
            const int r = data[static_cast<std::size_t>(Pick(0, static_cast<int>(data.size()) - 1))];
            const std::string key = g.Cells(RealColOf(kKey), r);
            Note("RemoveRows(" + std::to_string(r) + ",1) " + key);
            g.RemoveRows(r, 1);
            DropModelRow(key);
            break;
        }
        case 18: {
            const int c = Pick(1, all - 1);
            Note("GroupSum(" + std::to_string(c) + ")");
            g.GroupSum(c);
            break;
        }
        case 19: {
            const int c = Pick(1, all - 2);
            if (c == RealColOf(kKey)) return;
            Note("SubGroup(" + std::to_string(c) + ")");
            g.SubGroup(c);
            break;
        }
        case 20: {
            const int c = Pick(1, all - 1);
            Note("SubUnGroup(" + std::to_string(c) + ")");
            g.SubUnGroup(c);
            break;
        }
        case 21:
            HeaderCallStep(Rng() % 6);
            break;
        case 22:
        case 23:
            NodeCallStep(Rng() % 6);
            break;
        case 24:
        case 25:
        case 26:
            RowInsertStep(Rng() % 4);
            break;
        case 37:
        case 38:
        case 39:
            HiddenRowStep(Rng() % 3);
            break;
        case 30:
        case 31:
        case 32:
            GuardedCallStep(Rng() % 16);
            break;
        case 33:
            ColumnWriterStep(Rng() % 3);
            break;
        case 27:
            RowCountStep();
            break;
        case 34:
        case 35:
        case 36:
            RowOrderStep(Rng() % 6);
            break;
        default: {
            std::vector<int> nodes;
            for (int r = g.FixedRows(); r < g.RowCount(); ++r)
                if (g.IsNode(r)) nodes.push_back(r);
            if (nodes.empty()) return;
            const int n = nodes[static_cast<std::size_t>(Pick(0, static_cast<int>(nodes.size()) - 1))];
            Note("ContractNode(" + std::to_string(n) + ")");
            g.ContractNode(g.DisplayToRealRow(n));
            break;
        }
        }
    }

    // The node rows shown (display rows).
    std::vector<int> NodeRows() const
    {
        std::vector<int> nodes;
        for (int r = G->FixedRows(); r < G->RowCount(); ++r)
            if (G->IsNode(r)) nodes.push_back(r);
        return nodes;
    }
    int PickOf(const std::vector<int>& rows) { return rows[static_cast<std::size_t>(Pick(0, static_cast<int>(rows.size()) - 1))]; }
    // The column a header or summary row keeps (0: a group's), -2 for a data row.
    int ColumnOfRow(int r) const
    {
        const TCellGraphic* g = G->GetCellGraphic(0, r);
        if (!g || (g->CellType() != TCellType::ctNode && g->CellType() != TCellType::ctSummary)) return -2;
        return static_cast<int>(g->CellValue());
    }
    // The sub-grouped columns (by their headers shown).
    std::vector<int> SubColumns() const
    {
        std::vector<int> cols;
        for (int r : NodeRows())
            if (const int c = ColumnOfRow(r); c != 0 && std::find(cols.begin(), cols.end(), c) == cols.end()) cols.push_back(c);
        return cols;
    }
    // Where the model can tell where a row belongs: every row shown, one
    // sub-grouped column at most, and that one still in the grid.
    bool StructureReadable(bool dataRowsHidden = false) const
    {
        const std::vector<int> subs = SubColumns();
        const bool shown = G->NumHiddenRows() == 0 || (dataRowsHidden && OnlyDataRowsHidden());
        return shown && subs.size() <= 1 && (subs.empty() || subs[0] > 0);
    }
    // Every hidden row is a data row (its key kept) hidden directly, none a
    // header or summary row, none a contracted group's (a row move expands
    // it): the rows shown still tell where each row belongs.
    bool OnlyDataRowsHidden() const
    {
        const int key = RealColOf(kKey);
        for (int i = 0; i < G->NumHiddenRows(); ++i) {
            if (G->GridItems()->Items(i)->Level() != 0) return false;
            const rtl::TStringList* cells = G->GridItems()->Items(i)->Items();
            const auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
            if (props && props->GraphicObject()) return false;
            if (key < 0 || key >= cells->Count() || !IsKey(cells->Strings(key))) return false;
        }
        return true;
    }
    // A data row hidden (by its real index; half the time one at the edge
    // of its group or sub-group, then a shown data row moved or swapped to
    // another's place) or one hidden shown again.  A hidden row keeps its
    // cells and its group, whatever moves past it.
    void HiddenRowStep(unsigned kind)
    {
        TExStringGrid& g = *G;
        if (kind < 2) {
            const std::vector<int> data = DataRows();
            if (data.size() < 3) return;
            std::vector<int> edges;
            for (int r : data)
                if (g.IsNode(r - 1) || g.IsSummary(r + 1) || g.IsNode(r + 1)) edges.push_back(r);
            const int r = kind == 0 && !edges.empty() ? PickOf(edges) : PickOf(data);
            Note("HideRow(" + std::to_string(g.DisplayToRealRow(r)) + ") " + g.Cells(RealColOf(kKey), r));
            HiddenByStep.insert(g.Cells(RealColOf(kKey), r));
            g.HideRow(g.DisplayToRealRow(r));
            if (kind == 1) return;
            const std::vector<int> shown = DataRows();
            if (shown.size() >= 2) RowOrderStep(Rng() % 2, PickOf(shown), PickOf(shown));
        } else {
            // (A row hidden before the grouping keeps its own value of the
            // grouped column, which the model does not follow once shown.)
            std::vector<int> reals;
            const int key = RealColOf(kKey);
            for (int i = 0; i < g.NumHiddenRows(); ++i) {
                const TGridItem* item = g.GridItems()->Items(i);
                const rtl::TStringList* cells = item->Items();
                if (key < cells->Count() && HiddenByStep.count(cells->Strings(key))) reals.push_back(item->Idx());
            }
            if (reals.empty()) return;
            const int real = PickOf(reals);
            Note("UnHideRow(" + std::to_string(real) + ")");
            g.UnHideRow(real);
        }
    }
    // The header whose value UnGroup gives column col (0: the grouped
    // column) of a row at display row r: the nearest header of that column
    // above it, unless a summary row closes it first (or, for a sub-group,
    // a group header); -1 for none.
    int HeaderAbove(int r, int col) const
    {
        for (int x = r - 1; x >= G->FixedRows(); --x) {
            const int c = ColumnOfRow(x);
            if (c == -2) continue;
            if (G->IsNode(x) && c == col) return x;
            if (c == col || c == 0) return -1;
        }
        return -1;
    }
    std::string ValueFromAbove(int r, int col) const
    {
        const int h = HeaderAbove(r, col);
        return h < 0 ? "" : G->GetCellGraphic(0, h)->CellVar().AsString();
    }
    // The model's row for a new empty row at display row r: a new key, and
    // the group's and sub-group's values it stands in.
    void ModelNewRow(int r, int rowsBefore)
    {
        if (G->RowCount() != rowsBefore + 1) return;  // a place past the rows: refused
        const std::string key = "k" + std::to_string(++NextKey);
        TRow row;
        for (int c = 1; c < G->AllColCount(); ++c) row[G->Cells(c, 0)] = "";
        row[kKey] = key;
        row[GroupCaption] = ValueFromAbove(r, 0);
        for (int c : SubColumns()) row[G->Cells(c, 0)] = ValueFromAbove(r, c);
        G->SetCells(RealColOf(kKey), r, key);
        Rows.push_back(row);
    }
    // A node call: a data row removed as a child or by the Delete key, a
    // header row removed, a node or every node removed (refused while
    // grouped).
    void NodeCallStep(unsigned kind)
    {
        TExStringGrid& g = *G;
        const std::vector<int> data = DataRows(), nodes = NodeRows();
        if (kind <= 1 && !data.empty()) {
            const int r = PickOf(data);
            const std::string key = g.Cells(RealColOf(kKey), r);
            Note(std::string(kind == 0 ? "RemoveChildRow(" : "AutoDeleteRow(") + std::to_string(r) + ") " + key);
            if (kind == 0) g.RemoveChildRow(g.DisplayToRealRow(r));
            else g.AutoDeleteRow(r);
            DropModelRow(key);
        } else if (kind <= 3 && !nodes.empty()) {
            // A header goes only with its whole group: alone, it stays (a
            // group whose rows all went is its header alone).
            const int h = PickOf(nodes);
            Note("RemoveRows(" + std::to_string(h) + ",1) header of column " + std::to_string(ColumnOfRow(h)));
            g.RemoveRows(h, 1);
        } else if (kind == 4 && !nodes.empty()) {
            const int h = PickOf(nodes);
            Note("RemoveNode(" + std::to_string(h) + ")");
            g.RemoveNode(g.DisplayToRealRow(h));
        } else if (kind == 5) {
            Note("RemoveAllNodes");
            g.RemoveAllNodes();
        }
    }

    // A call over a header or the nodes of grouping: a caller's node,
    // summary mark, check box or button over any row (refused: grouping's
    // nodes are its own), a clear over a header (its value stays), the
    // header renamed in its cell (its rows take the new name), every data
    // row cut, a row added after the last group.
    void HeaderCallStep(unsigned kind)
    {
        TExStringGrid& g = *G;
        const std::vector<int> nodes = NodeRows();
        const int r = Pick(g.FixedRows(), g.RowCount() - 1 - g.FixedFooters());
        switch (kind) {
        case 0:
            Note("AddNode(" + std::to_string(r) + ",2)");
            g.AddNode(g.DisplayToRealRow(r), 2);
            break;
        case 1:
            Note("MarkSummaryRow(" + std::to_string(r) + ")");
            g.MarkSummaryRow(g.DisplayToRealRow(r));
            break;
        case 2:
            if (nodes.empty()) return;
            if (Rng() % 2) {
                const int h = PickOf(nodes);
                Note("AddCheckBox(0," + std::to_string(h) + ")");
                g.AddCheckBox(0, h, false, false);
            } else {
                Note("AddCheckBoxColumn(0)");
                g.AddCheckBoxColumn(0);
            }
            break;
        case 3: {
            if (nodes.empty()) return;
            const int h = PickOf(nodes);
            if (Rng() % 2) {
                Note("ClearRows(" + std::to_string(h) + ",1)");
                g.ClearRows(h, 1);
            } else {
                Note("ClearRect(0," + std::to_string(h) + ",1," + std::to_string(h) + ")");
                g.ClearRect(0, h, 1, h);
            }
            break;
        }
        case 4:
            RenameStep();
            break;
        default:
            if (Rng() % 4 == 0) CutEveryRow();
            else AddRowAfterTheLastGroup();
            break;
        }
    }
    // A group header renamed in its text cell: where the model can tell
    // (the text column where grouping put it, one sub-grouped column at
    // most), each row of the group takes the new name.
    void RenameStep()
    {
        TExStringGrid& g = *G;
        if (ColumnsMoved || !StructureReadable() || g.Grouping()->MergeHeader()) return;
        std::vector<int> groups;
        for (int r : NodeRows())
            if (ColumnOfRow(r) == 0) groups.push_back(r);
        if (groups.empty()) return;
        const int h = PickOf(groups);
        const std::string name = "Z" + std::to_string(Rng() % 3);
        Note("SetCells(1," + std::to_string(h) + ",'" + name + "') group header renamed");
        for (int x = h + 1; x < g.RowCount() - g.FixedFooters(); ++x) {
            const int c = ColumnOfRow(x);
            if (c == 0) break;
            if (c != -2) continue;
            if (TRow* row = ModelRow(g.Cells(RealColOf(kKey), x)); row && !Outside.count((*row)[kKey])) (*row)[GroupCaption] = name;
        }
        g.SetCells(1, h, name);
        Renamed = true;
    }
    // Every data row cut while grouped: the grouped column comes back with
    // its caption all the same.
    void CutEveryRow()
    {
        TExStringGrid& g = *G;
        // (With rows hidden the headers would go without their rows.)
        const int n = g.RowCount() - g.FixedRows() - g.FixedFooters();
        if (n <= 0 || g.NumHiddenRows() > 0) return;
        Note("RemoveRows(" + std::to_string(g.FixedRows()) + "," + std::to_string(n) + ") every row");
        for (int r : DataRows()) DropModelRow(g.Cells(RealColOf(kKey), r));
        g.RemoveRows(g.FixedRows(), n);
    }
    // Without summary rows, a row added after the last group belongs to
    // none (an empty value at UnGroup) and keeps its other cells through
    // later sub-groupings.
    void AddRowAfterTheLastGroup()
    {
        TExStringGrid& g = *G;
        if (g.Grouping()->Summary() || g.FixedFooters() > 0 || !StructureReadable() || g.NumHiddenRows() > 0) return;
        Note("AddRow after the last group");
        const int rows = g.RowCount();
        g.AddRow();
        if (g.RowCount() != rows + 1) return;
        const int r = g.RowCount() - 1;
        TRow row;
        for (int c = 1; c < g.AllColCount(); ++c) {
            const std::string cap = g.Cells(c, 0);
            if (cap.empty()) continue;
            row[cap] = cap == kKey ? "k" + std::to_string(++NextKey) : SubColumnsHold(c) ? "" : Word();
            g.SetCells(c, r, row[cap]);
        }
        row[GroupCaption] = "";
        Outside.insert(row[kKey]);
        Rows.push_back(row);
    }
    bool SubColumnsHold(int c) const
    {
        const std::vector<int> subs = SubColumns();
        return std::find(subs.begin(), subs.end(), c) != subs.end();
    }

    // A call that would take, replace or write into the column-0 graphic of
    // a header, summary or data row, move a header or summary row (or a row
    // above every group), or move the fixed line: grouping owns its rows,
    // so none changes a row's cells or keys (every public call of the grid
    // and its base that takes a row and frees, replaces or writes a slot).
    void GuardedCallStep(unsigned kind)
    {
        TExStringGrid& g = *G;
        std::vector<int> owned;  // header and summary rows shown
        for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
            if (g.IsNode(r) || g.IsSummary(r)) owned.push_back(r);
        if (owned.empty()) return;
        const int r = PickOf(owned);
        const int any = Pick(g.FixedRows(), g.RowCount() - 1 - g.FixedFooters());
        const std::string at = "(0," + std::to_string(r) + ")";
        switch (kind) {
        case 0: Note("SetCellGraphic" + at); g.SetCellGraphic(0, r, nullptr); break;
        case 1: Note("FreeCellProperties" + at); g.FreeCellProperties(0, r); break;
        case 2: Note("SetObjects" + at); g.SetObjects(0, r, nullptr); break;
        case 3: Note("ResetRowCells(" + std::to_string(r) + ")"); g.ResetRowCells(r); break;
        case 4:
            Note("ResetColumnCells(0), FreeCellPropertiesRect over column 0");
            g.ResetColumnCells(0);
            g.FreeCellPropertiesRect(0, 0, 0, g.RowCount() - 1);
            break;
        case 5:
            Note("RemoveCellGraphic, FreeOwnCellGraphic, RemoveCellGraphicOfType" + at);
            g.RemoveCellGraphic(0, r);
            g.FreeOwnCellGraphic(0, r);
            g.RemoveCellGraphicOfType(0, r, TCellType::ctNode);
            break;
        case 6: Note("SetRotated" + at); g.SetRotated(0, r, 45); break;
        case 7:
            Note("AddMarker, RemoveMarker" + at);
            g.AddMarker(0, r, 1000, 5);
            g.RemoveMarker(0, r);
            break;
        case 8: Note("AddProgress" + at); g.AddProgress(0, r, gui::clRed, gui::clWhite); break;
        case 9: {
            Note("CreateRadio, CreateBitmap" + at + " and filled");
            rtl::TStringList* list = g.CreateRadio(0, r, 0, 0);
            gui::TBitmap* bitmap = g.CreateBitmap(0, PickOf(owned), false, TCellHAlign::haLeft, TCellVAlign::vaTop);
            g.AddCheckBox(0, PickOf(owned), false, false);
            list->Add("one");
            bitmap->SetSize(2, 2);
            break;
        }
        case 10: Note("MoveRow(" + std::to_string(r) + "," + std::to_string(any) + ")"); g.MoveRow(r, any); break;
        case 11: Note("SwapRows(" + std::to_string(r) + "," + std::to_string(any) + ")"); g.SwapRows(any, r); break;
        case 12: Note("SortSwapRows(" + std::to_string(r) + "," + std::to_string(any) + ")"); g.SortSwapRows(r, any); break;
        case 13: {
            const std::vector<int> data = DataRows();
            if (data.empty()) return;
            const int d = PickOf(data);
            Note("MoveRow(" + std::to_string(d) + "," + std::to_string(g.FixedRows()) + ") above every group");
            g.MoveRow(d, g.FixedRows());
            break;
        }
        case 14: {
            const int fixed = Pick(0, 3);
            Note("SetFixedRows(" + std::to_string(fixed) + ")");
            g.SetFixedRows(fixed);
            break;
        }
        default:
            Note("InsertChildRow(" + std::to_string(r) + ",-1) refused or inside");
            if (StructureReadable() && !Renamed && g.IsNode(r) && ColumnOfRow(r) == 0) {
                const int rows = g.RowCount();
                g.InsertChildRow(g.DisplayToRealRow(r), -1);
                ModelNewRow(r + 1, rows);
            }
            break;
        }
    }

    // A call that moves, exchanges or removes rows anywhere (the fixed row,
    // headers, summary rows and the last rows among them), through the
    // grid or its base: the rows removed leave the model; every other data
    // row stays in a group and in a sub-group of each sub-grouped column
    // where it was in one, and takes the values of those it is in now.
    void RowOrderStep(unsigned kind, int from = -1, int to = -1)
    {
        TExStringGrid& g = *G;
        // (Rows hidden stay out of removals: a group removed whole leaves
        // them, which the model does not follow.)
        if (!StructureReadable(kind < 5) || Renamed || !Outside.empty()) return;
        const int rows = g.RowCount(), fixed = g.FixedRows(), nodes = g.NumNodes(), key = RealColOf(kKey);
        const int a = from >= 0 ? from : Pick(0, rows - 1), b = to >= 0 ? to : Pick(0, rows - 1), n = Pick(1, 5);
        std::map<std::string, std::vector<int>> before;  // key -> header of the group, of each sub column
        const std::vector<int> subs = SubColumns();
        for (int r : DataRows()) {
            std::vector<int>& in = before[g.Cells(key, r)];
            in.push_back(HeaderAbove(r, 0));
            for (int c : subs) in.push_back(HeaderAbove(r, c));
        }
        gui::TCustomGrid& base = g;
        const std::string at = "(" + std::to_string(a) + "," + std::to_string(b) + ")";
        bool removal = false;
        switch (kind) {
        case 0: Note("MoveRow" + at); g.MoveRow(a, b); break;
        case 1: Note("SwapRows" + at); g.SwapRows(a, b); break;
        case 2: Note("SortSwapRows" + at); g.SortSwapRows(a, b); break;
        case 3: {
            const int count = std::min(n, rows - std::max(a, b));
            if (count <= 0) return;
            Note("TCustomGrid& MoveRowBlock(" + std::to_string(a) + "," + std::to_string(count) + "," +
                 std::to_string(b) + ")");
            base.MoveRowBlock(a, count, b);
            break;
        }
        case 4: {
            std::vector<int> order(static_cast<std::size_t>(rows));
            std::iota(order.begin(), order.end(), 0);
            std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
            Note("TCustomGrid& PermuteRows exchanging " + at);
            base.PermuteRows(order);
            break;
        }
        default:
            Note("RemoveRows(" + std::to_string(a) + "," + std::to_string(n) + ")");
            g.RemoveRows(a, n);
            removal = true;
            break;
        }
        EXPECT_EQ(g.FixedRows(), fixed) << TrailText();
        EXPECT_EQ(g.Cells(key, 0), kKey) << "the caption row moved\n" << TrailText();
        if (!removal) {
            EXPECT_EQ(g.RowCount(), rows) << TrailText();
            EXPECT_EQ(g.NumNodes(), nodes) << TrailText();
        }
        std::unordered_set<std::string> shown;
        for (int r : DataRows()) {
            const std::string k = g.Cells(key, r);
            shown.insert(k);
            const auto was = before.find(k);
            TRow* row = ModelRow(k);
            if (was == before.end() || !row) continue;
            const int group = HeaderAbove(r, 0);
            EXPECT_FALSE(was->second[0] >= 0 && group < 0) << k << " left every group\n" << TrailText();
            if (group >= 0) (*row)[GroupCaption] = ValueFromAbove(r, 0);
            for (std::size_t i = 0; i < subs.size(); ++i) {
                const int c = subs[i], header = HeaderAbove(r, c);
                EXPECT_FALSE(was->second[i + 1] >= 0 && header < 0) << k << " left every sub-group\n" << TrailText();
                // (A sub-grouped cell written since keeps its text.)
                if (header >= 0 && g.Cells(c, r).empty()) (*row)[g.Cells(c, 0)] = ValueFromAbove(r, c);
            }
        }
        for (const auto& [k, in] : before)
            if (!shown.count(k)) {
                EXPECT_TRUE(removal) << k << " went\n" << TrailText();
                DropModelRow(k);
            }
    }

    // The row count set while grouped.  A smaller count cuts the rows below
    // it, the hidden ones among them (a contracted group's, a filter's), and
    // their nodes; a larger one adds empty rows after the last, which the
    // model keys: with summary rows they stand in the group above that no
    // summary closed (the last one's may have been cut), without them in
    // none (they come after the last row grouped).
    void RowCountStep()
    {
        TExStringGrid& g = *G;
        const int rows = g.RowCount(), key = RealColOf(kKey);
        if (Rng() % 2 || rows <= 2) {
            if (rows < 2) return;  // one row: no count cuts
            const int value = Pick(1, rows - 1);
            Note("SetRowCount(" + std::to_string(value) + ") cut");
            const int firstCut = g.DisplayToRealRow(value - 1) + 1;
            std::vector<std::string> gone;
            for (int r : DataRows())
                if (r >= value) gone.push_back(g.Cells(key, r));
            for (int i = 0; i < g.NumHiddenRows(); ++i) {
                const TGridItem* item = g.GridItems()->Items(i);
                const rtl::TStringList* cells = item->Items();
                if (item->Idx() >= firstCut && key < cells->Count() && IsKey(cells->Strings(key))) gone.push_back(cells->Strings(key));
            }
            g.SetRowCount(value);
            for (const std::string& k : gone) DropModelRow(k);
            return;
        }
        if (!StructureReadable()) return;
        const int value = rows + Pick(1, 3);
        Note("SetRowCount(" + std::to_string(value) + ") grown");
        g.SetRowCount(value);
        for (int r = rows; r < g.RowCount(); ++r) {
            TRow row;
            for (int c = 1; c < g.AllColCount(); ++c)
                if (!g.Cells(c, 0).empty()) row[g.Cells(c, 0)] = "";
            row[kKey] = "k" + std::to_string(++NextKey);
            const bool summary = g.Grouping()->Summary();
            row[GroupCaption] = summary ? ValueFromAbove(r, 0) : "";
            for (int c : SubColumns()) row[g.Cells(c, 0)] = summary ? ValueFromAbove(r, c) : "";
            if (!summary) Outside.insert(row[kKey]);
            g.SetCells(key, r, row[kKey]);
            Rows.push_back(row);
        }
    }

    // A writer over a whole column (numbers, markup) that may be a header's
    // text column: no rename; the data rows shown take what it wrote.
    void ColumnWriterStep(unsigned kind)
    {
        TExStringGrid& g = *G;
        const int c = Pick(1, g.ColCount() - 1);
        const std::string cap = g.Cells(c, 0);
        // (With rows hidden the model cannot tell the sub-grouped columns.)
        if (cap == kKey || cap.empty() || g.NumHiddenColumns() > 0 || !StructureReadable() || SubColumnsHold(c)) return;
        if (kind == 0) {
            Note("AutoNumberCol(" + std::to_string(c) + ")");
            g.AutoNumberCol(c);
        } else if (kind == 1) {
            Note("MarkInCol(" + std::to_string(c) + ",'A')");
            g.MarkInCol(false, false, c, "A");
        } else {
            Note("HilightInGrid('P')");
            g.HilightInGrid(false, false, "P");
            for (int col = 1; col < g.ColCount(); ++col)
                if (g.Cells(col, 0) != kKey && !g.Cells(col, 0).empty()) TakeColumn(col);
            return;
        }
        TakeColumn(c);
    }
    void TakeColumn(int c)
    {
        // (A sub-grouped column's empty cells take their header's value at
        // UnGroup.)
        const std::string cap = G->Cells(c, 0);
        const bool sub = SubColumnsHold(c);
        for (int r : DataRows())
            if (TRow* row = ModelRow(G->Cells(RealColOf(kKey), r)); row && !(sub && G->Cells(c, r).empty()))
                (*row)[cap] = G->Cells(c, r);
    }

    // A row put in: at a group's end (InsertChildRow at its span), by the
    // Insert key at a header or data row inside a group, or InsertRows
    // before a data row (with summary rows, which end the groups).
    void RowInsertStep(unsigned kind)
    {
        TExStringGrid& g = *G;
        if (!StructureReadable() || Renamed) return;
        if (kind == 0) {
            std::vector<int> groups;
            for (int r : NodeRows())
                if (ColumnOfRow(r) == 0) groups.push_back(r);
            if (groups.empty()) return;
            const int h = PickOf(groups), span = g.GetNodeSpan(h);
            Note("InsertChildRow(" + std::to_string(h) + "," + std::to_string(span) + ")");
            const int rows = g.RowCount();
            g.InsertChildRow(g.DisplayToRealRow(h), span);
            // A span past the last row (rows removed since) ends at it.
            ModelNewRow(std::min(h + span, rows - g.FixedFooters()), rows);
        } else if (kind == 1) {
            std::vector<int> inGroups;
            for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
                if (!g.IsSummary(r) && g.GetParentRow(r) != -1) inGroups.push_back(r);
            if (inGroups.empty()) return;
            const int r = PickOf(inGroups), at = g.IsNode(r) ? r + 1 : r;
            Note("AutoInsertRow(" + std::to_string(r) + ")");
            const int rows = g.RowCount();
            g.AutoInsertRow(g.DisplayToRealRow(r));
            ModelNewRow(at, rows);
        } else if (kind == 3) {
            // Right under a header: in its group (or sub-group) and, under a
            // group's header, in none of its sub-groups.
            const std::vector<int> nodes = NodeRows();
            if (nodes.empty()) return;
            const int h = PickOf(nodes);
            Note("InsertRows(" + std::to_string(h + 1) + ",1) under a header");
            const int rows = g.RowCount();
            g.InsertRows(h + 1, 1);
            ModelNewRow(h + 1, rows);
        } else if (g.Grouping()->Summary()) {
            const std::vector<int> data = DataRows();
            if (data.empty()) return;
            const int r = PickOf(data);
            Note("InsertRows(" + std::to_string(r) + ",1)");
            const int rows = g.RowCount();
            g.InsertRows(r, 1);
            ModelNewRow(r, rows);
        }
    }

    // ExpandAll shows every row a contraction hid, and the grid counts the
    // nodes it holds.
    void CheckNodesAfterExpandAll()
    {
        Note("ExpandAll");
        G->ExpandAll();
        int nodes = static_cast<int>(NodeRows().size());
        // (Where a filter or narrowing hid rows, header rows among them,
        // their groups cannot be expanded.)
        const bool othersHidden = Filtered || NarrowColumn != -2 ||
                                  std::any_of(Trail.begin(), Trail.end(), [](const std::string& t) { return t.rfind("HideRows", 0) == 0; });
        for (int i = 0; i < G->NumHiddenRows(); ++i) {
            const TGridItem* item = G->GridItems()->Items(i);
            if (!othersHidden) {
                EXPECT_NE(item->Level(), kNodeHiddenLevel) << "real row " << item->Idx() << " hidden for good\n" << TrailText();
            }
            const rtl::TStringList* cells = item->Items();
            const auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
            const auto* gr = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr;
            if (gr && gr->CellType() == TCellType::ctNode) ++nodes;
        }
        EXPECT_EQ(G->NumNodes(), nodes) << TrailText();
    }

    // Every key shown passes through the display-text event.
    void CheckDisplayText(const char* when)
    {
        if (G->NumHiddenColumns() > 0) return;
        const int key = RealColOf(kKey);
        for (int r = 0; r < G->RowCount() && !HasFailure(); ++r)
            if (IsKey(G->Cells(key, r))) {
                EXPECT_EQ(G->GetCellText(key, r), G->Cells(key, r) + "!") << "row " << r << " " << when << "\n" << TrailText();
            }
    }

    // UnGroup, then every filter and hiding taken back.
    void Finish()
    {
        CheckNodesAfterExpandAll();
        Note("UnGroup");
        G->UnGroup();
        EXPECT_GE(RealColOf(GroupCaption), 0) << "the grouped column lost its caption\n" << TrailText();
        Note("filter off");
        if (Filtered) G->SetFilterActive(false);
        Note("narrowing off");
        if (NarrowColumn != -2) G->NarrowDown("", NarrowColumn);
        Note("UnHideRowsAll");
        Filtered = false;
        NarrowColumn = -2;
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
    }

    // One seed's trips: Group (and maybe SubGroup), random calls, UnGroup,
    // then every row compared with the model.
    void RunSeed(unsigned seed)
    {
        Start(seed);
        for (int trip = 0; trip < 4 && !HasFailure(); ++trip) {
            // Rows hidden before the grouping stay out of the groups.
            if (Rng() % 3 == 0) {
                const int r = Pick(1, G->RowCount() - 1);
                Note("before grouping: HideRow(" + std::to_string(r) + ")");
                G->HideRow(G->DisplayToRealRow(r));
            }
            G->Grouping()->SetSummary(Rng() % 2 == 0);
            G->Grouping()->SetMergeHeader(Rng() % 3 == 0);
            const int key = RealColOf(kKey);
            int col = Pick(1, G->AllColCount() - 1);
            if (col == key) col = key == 1 ? 2 : 1;
            GroupCaption = G->Cells(col, 0);
            ColumnsMoved = Renamed = false;
            Outside.clear();
            Note("Group(" + std::to_string(col) + ") summary " + std::to_string(G->Grouping()->Summary()) +
                 " merge " + std::to_string(G->Grouping()->MergeHeader()));
            try {
                G->Group(col);
                // Half the trips sub-group a column other than the key one.
                if (Rng() % 2 == 0) {
                    const int sub = Pick(1, G->AllColCount() - 2);
                    if (sub != RealColOf(kKey)) {
                        Note("SubGroup(" + std::to_string(sub) + ")");
                        G->SubGroup(sub);
                    }
                }
                CheckDisplayText("after grouping");
                // (A rename is the trip's last call: a sort after it may lose it,
                // which is left open.)
                // (A grid cut to its caption row groups nothing: no calls then.)
                for (int k = G->GroupColumn() > 0 ? Pick(1, 8) : 0; k > 0 && !HasFailure() && !Renamed; --k) {
                    Step();
                    CheckDisplayText("after the last call");
                }
                Finish();
                CheckDisplayText("after UnGroup");
            } catch (const std::exception& e) {
                ADD_FAILURE() << "seed " << seed << " raised " << e.what() << "\n" << TrailText();
                break;
            }
            EXPECT_EQ(GridLines(), ModelLines()) << "seed " << seed << "\n" << TrailText();
        }
    }

    static std::string Line(const TRow& row)
    {
        std::string s;
        for (const auto& [cap, v] : row) s += cap + "=" + v + " ";
        return s;
    }
    std::vector<std::string> GridLines() const
    {
        std::vector<std::string> lines;
        for (int r = 1; r < G->RowCount(); ++r) {
            TRow row;
            for (int c = 0; c < G->AllColCount(); ++c)
                if (!G->Cells(c, 0).empty()) row[G->Cells(c, 0)] = G->Cells(c, r);
            lines.push_back(Line(row) + (G->IsNode(r) ? "[node]" : "") + (G->IsSummary(r) ? "[summary]" : ""));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::vector<std::string> ModelLines() const
    {
        std::vector<std::string> lines;
        for (const TRow& row : Rows) lines.push_back(Line(row));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::string TrailText() const
    {
        std::string s;
        for (const std::string& t : Trail) s += "  " + t + "\n";
        return s;
    }
};

TEST_F(GroupModelFixture, RandomCallsBetweenGroupAndUnGroupKeepEveryRowsCells)
{
    const char* only = std::getenv("GRID_GROUP_MODEL_SEED");
    const unsigned first = only ? static_cast<unsigned>(std::atoi(only)) : 1, last = only ? first : 300;
    for (unsigned seed = first; seed <= last && !HasFailure(); ++seed) RunSeed(seed);
}

// A seed past the range above that found a fault of the grid: 740 (a row
// put under the header of an emptied last group was in none).
TEST_F(GroupModelFixture, SeedsThatOnceFailed)
{
    RunSeed(740);
}

// Found by the model: a filter applied while every row is hidden (the
// header no longer fixed for want of rows) hid the header row and took its
// fixed state away for good when it was taken back.
TEST_F(GroupModelFixture, AFilterOverEveryRowHiddenLeavesTheHeaderFixed)
{
    Start(3);
    G->NarrowDown("zz", 1);
    G->Filter()->Clear();
    TFilterData* h = G->Filter()->Add();
    h->SetColumn(1);
    h->SetData(TFilterCells::fcNormal);
    h->SetCondition("A*");  // the caption "a" fails it
    G->SetFilterActive(true);
    G->SetFilterActive(false);
    EXPECT_EQ(G->Cells(1, 0), "a");
    G->Filter()->Clear();
    TFilterData* f = G->Filter()->Add();
    f->SetColumn(2);
    f->SetData(TFilterCells::fcNormal);
    f->SetCondition("P");
    G->SetFilterActive(true);
    G->SetFilterActive(false);
    G->NarrowDown("", 1);
    EXPECT_EQ(G->RowCount(), kRows + 1);
    EXPECT_EQ(G->FixedRows(), 1);
}

} // namespace groupmodel
