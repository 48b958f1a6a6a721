// The string grid's rows under sequences of public calls, checked against a
// plain model after every step: a list of rows in their real order, each with
// its cells, hidden flag (and the filter level that hid it) and selection
// flag (with the moment it was selected), and the undo history: the user's
// edits, data check-box toggles and pastes it records, each naming its row,
// and what each Undo and Redo must write where.  A seeded random driver
// finds the sequences; the ones that once went wrong stay below as fixed
// cases.
//
// GRID_ROW_MODEL_STEPS=n runs n steps per seed instead of the suite's few
// hundred; GRID_ROW_MODEL_SEED=s runs seed s instead of the fixed ones;
// GRID_ROW_MODEL_TRACE=1 prints the grid and the model after every step.
#include <gtest/gtest.h>

#include <map>

#include <utility>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "grid/ExInplaceEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/grid/RowModel.h"

using namespace grid;
using namespace rowmodel;

namespace {

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Whether two shown rows read alike in every cell and check box but differ
// in their selection or modified mark.
bool AlikeRowsDifferInMarks(const Model& m)
{
    std::map<std::string, std::pair<bool, bool>> marks;
    for (int r : m.Shown()) {
        const MRow& row = m.Rows[static_cast<std::size_t>(r)];
        std::string alike = std::to_string(row.Check);
        for (const std::string& c : row.Cells) alike += '\x1f' + c;
        const auto [it, added] = marks.emplace(alike, std::make_pair(row.Sel, row.Modified));
        if (!added && it->second != std::make_pair(row.Sel, row.Modified)) return true;
    }
    return false;
}

struct RowModelFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    gridbase::ZAdiZaviDuraRavi* History = new gridbase::ZAdiZaviDuraRavi(&Form);
    Model M;
    std::mt19937 Rng{1};
    std::vector<std::string> Trail;

    void Start(int fixed, bool persistent, int normalRows, unsigned seed, Foot footer = Foot::None)
    {
        delete G;
        delete History;
        G = new TExStringGrid(&Form);
        History = new gridbase::ZAdiZaviDuraRavi(&Form);
        Form.SetBounds(0, 0, 600, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 400);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        G->SetUndoRedo(History);
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->SetRowSelectPersistent(persistent);
        Rng.seed(seed);
        M = Model{};
        M.Fixed = fixed;
        M.Persistent = persistent;
        Trail.clear();
        G->SetColCount(kCols);
        G->SetRowCount(fixed + normalRows);
        G->SetFixedRows(fixed);
        G->SetFixedCols(0);
        if (fixed) {
            MRow h;
            h.Id = M.NextId++;
            for (int c = 0; c < kCols; ++c) h.Cells.push_back("h" + std::to_string(c));
            M.Rows.push_back(h);
        }
        for (int r = 0; r < normalRows; ++r) M.Rows.push_back(M.NewRow(Rng));
        for (int r = 0; r < static_cast<int>(M.Rows.size()); ++r)
            for (int c = 0; c < kCols; ++c) G->SetCells(c, r, M.Rows[static_cast<std::size_t>(r)].Cells[c]);
        M.Footer = footer;
        for (int c = 0; c < kCols; ++c) M.FooterLabels.push_back(footer == Foot::None ? "" : "f" + std::to_string(c));
        if (footer != Foot::None) AddFooter();
    }
    void TearDown() override { delete G; }

    // The footer row below the data, with a label in each column. The
    // floating footer counts the shown data rows in the key column and, in
    // column 0, those whose word starts with "p" (a custom calculation).
    void AddFooter()
    {
        const int f = G->RowCount();
        G->SetRowCount(f + 1);
        for (int c = 0; c < kCols; ++c) G->SetCells(c, f, M.FooterLabels[static_cast<std::size_t>(c)]);
        if (M.Footer == Foot::Fixed) {
            G->SetFixedFooters(1);
            return;
        }
        G->FloatingFooter()->SetCalculateHiddenRows(false);
        G->GetCellProperties(kKey, f)->SetCalcType(gridbase::TColumnCalcType::acCOUNT);
        G->GetCellProperties(0, f)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
        G->OnFooterCalc = [this](rtl::TObject*, int, int, std::string& value) {
            int n = 0;
            for (int r = G->FixedRows(); r < G->RowCount() - 1; ++r) n += G->Cells(0, r).rfind('p', 0) == 0 ? 1 : 0;
            value = "p" + std::to_string(n);
        };
        G->FloatingFooter()->SetVisible(true);
        G->CalcFooter(-1);
    }
    // What the footer row shows: its labels, and the floating footer's
    // values over the model's shown data rows.
    std::string FooterCell(int c) const
    {
        if (M.Footer != Foot::Floating || (c != 0 && c != kKey)) return M.FooterLabels[static_cast<std::size_t>(c)];
        const std::vector<int> rows = M.NormalShown();
        if (c == kKey) return std::to_string(rows.size());
        int n = 0;
        for (int r : rows) n += M.Rows[static_cast<std::size_t>(r)].Cells[0].rfind('p', 0) == 0 ? 1 : 0;
        return "p" + std::to_string(n);
    }

    int RealOfDisplay(int d) const
    {
        const std::vector<int> s = M.Shown();
        return d < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(d)] : static_cast<int>(M.Rows.size());
    }
    // The index SetRowSelect takes for display row d.
    int SelIndex(int d) const { return M.Persistent ? RealOfDisplay(d) : d; }

    // --- one step on the grid and on the model ------------------------------------------

    void OnGrid(const Step& s)
    {
        TExStringGrid& g = *G;
        switch (s.Kind) {
        case Op::HideRows: g.HideRows(s.A, s.B); break;
        case Op::UnHideRows: g.UnHideRows(s.A, s.B); break;
        case Op::UnHideAll: g.UnHideRowsAll(); break;
        case Op::HideSelected: g.HideSelectedRows(); break;
        case Op::HideUnSelected: g.HideUnSelectedRows(); break;
        case Op::FilterOn: {
            if (g.FilterActive()) break;
            g.Filter()->Clear();
            TFilterData* f = g.Filter()->Add();
            f->SetColumn(static_cast<int16_t>(s.A));
            f->SetData(TFilterCells::fcNormal);
            f->SetCondition("*" + s.S + "*");
            g.SetFilterActive(true);
            break;
        }
        case Op::FilterOff: g.SetFilterActive(false); break;
        case Op::NarrowDown: g.NarrowDown(s.S, s.A); break;
        case Op::Sort: g.Sort(s.A, s.B ? TSortDirection::sdDescending : TSortDirection::sdAscending); break;
        case Op::QuickSort: g.QuickSort(s.A, s.B, s.C); break;
        case Op::Insert:
            g.InsertRows(s.A, s.B);
            for (int k = 0; k < s.B; ++k)
                for (int c = 0; c < kCols; ++c) g.SetCells(c, s.A + k, Field(s.S, k * kCols + c));
            CellsWritten();
            break;
        case Op::Remove: g.RemoveRows(s.A, s.B); break;
        case Op::MoveRow: g.MoveRow(s.A, s.B); break;
        case Op::SwapRows: g.SwapRows(s.A, s.B); break;
        case Op::SwapCols: g.SwapColumns(s.A, s.B); break;
        case Op::RemoveSelected: g.RemoveSelectedRows(); break;
        case Op::RemoveUnSelected: g.RemoveUnSelectedRows(); break;
        case Op::RemoveDuplicates: g.RemoveDuplicates(s.A, false); break;
        case Op::Select: g.SetRowSelect(s.A, s.B != 0); break;
        case Op::ClearSelect: g.ClearRowSelect(); break;
        case Op::Edit:
            g.SetCells(s.A, s.B, s.S);
            CellsWritten();
            break;
        case Op::HideRowsEx: g.HideRowsEx(s.A, s.B); break;
        case Op::AddNode: g.AddNode(s.A, s.B); break;
        case Op::ContractNode: g.ContractNode(s.A); break;
        case Op::ExpandNode: g.ExpandNode(s.A); break;
        case Op::Modify:
            if (s.B == 2) g.ClearModifiedRows();
            else g.SetRowModified(s.A, s.B != 0);
            break;
        case Op::ExpandAll: g.ExpandAll(); break;
        case Op::ContractAll: g.ContractAll(); break;
        case Op::ExpandOne: g.CellNode()->SetExpandOne(s.A != 0); break;
        case Op::GroupTrip: GroupTrip(s); break;
        case Op::ClearCells: ClearCells(s); break;
        case Op::QSortIndexed:
            g.SortIndexes()->Clear();
            g.SortIndexes()->AddIndex(s.A, s.B == 0);
            g.SortIndexes()->AddIndex(kKey, s.C == 0);
            g.QSortIndexed();
            break;
        case Op::AddCheck: g.AddCheckBox(kCheck, s.A, s.B != 0, s.C != 0); break;
        case Op::SetCheck: g.SetCheckBoxState(kCheck, s.A, s.B != 0); break;
        case Op::RemoveChecked: g.RemoveCheckedRows(kCheck, s.A != 0); break;
        case Op::UserEdit: UserEdit(s.A, s.B, s.S); break;
        case Op::Toggle: g.ToggleCheckBox(kCheck, s.A); break;
        case Op::Paste: {
            int lines = 0, fields = 0;
            g.PasteTextAtCell(s.A, s.B, lines, fields, s.S);
            break;
        }
        case Op::Undo: History->Undo(); break;
        case Op::Redo: History->Redo(); break;
        case Op::ChildInsert: g.InsertChildRow(g.DisplayToRealRow(s.A), s.B); break;
        case Op::ChildRemove: g.RemoveChildRow(g.DisplayToRealRow(s.A)); break;
        case Op::SetCount: g.SetRowCount(s.A); break;
        case Op::Count: break;
        }
    }

    // The user's edit: the text editor opened by F2 on the cell, the text
    // typed over its selected text, Enter.
    void UserEdit(int c, int r, const std::string& text)
    {
        if (!Form.Visible()) {
            Form.Show();
            G->SetFocus();
        }
        G->MoveColRow(c, r, true, true);  // in view: the editor opens on a shown cell
        gui::sim::KeyPress(gui::VK_F2, {}, G);
        auto* ed = dynamic_cast<TExInplaceEdit*>(G->InplaceEditor());
        ASSERT_TRUE(ed && ed->Visible()) << "no editor on " << c << "," << r;
        ed->SelectAll();
        gui::sim::TypeText(text, ed);
        gui::sim::KeyPress(gui::VK_RETURN, {}, ed);
    }

    // Cells written by code are not an edit: the caller recalculates the
    // footer column that reads them (the row count column is left to the
    // grid's own recount).
    void CellsWritten()
    {
        if (M.Footer == Foot::Floating) G->CalcFooter(0);
    }

    // The clear named by S over A, B (C, D: ClearRect's corner).
    void ClearCells(const Step& s)
    {
        TExStringGrid& g = *G;
        if (s.S == "Clear") g.Clear();
        else if (s.S == "ClearRows") g.ClearRows(s.A, s.B);
        else if (s.S == "ClearCols") g.ClearCols(s.A, s.B);
        else if (s.S == "ClearNormalRows") g.ClearNormalRows(s.A, s.B);
        else if (s.S == "ClearNormalCols") g.ClearNormalCols(s.A, s.B);
        else if (s.S == "ClearNormalCells") g.ClearNormalCells();
        else if (s.S == "ClearRect") g.ClearRect(s.A, s.B, s.C, s.D);
    }

    // The cells a clear empties: display rows r1..r2, columns c1..c2 (a
    // check box in the check column goes with them; a node stays, its
    // rows with it).
    void ClearOnModel(int c1, int r1, int c2, int r2)
    {
        const std::vector<int> shown = M.Shown();
        for (int d = std::max(0, r1); d <= r2 && d < static_cast<int>(shown.size()); ++d) {
            MRow& row = M.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(d)])];
            for (int c = std::max(0, c1); c <= std::min(c2, kCols - 1); ++c) row.Cells[static_cast<std::size_t>(c)].clear();
            if (c1 <= kCheck && c2 >= kCheck) {
                row.Check = -1;
                row.Data = false;
            }
        }
    }

    // Group(A) with a summary row when B and merged headers when C, the
    // steps of S (SubGroup(n), SubUnGroup(n), ContractAll, ExpandAll, expand
    // the n-th node, the group calculation "G<column><method>"), UnGroup:
    // the calculations write into header and summary rows, which go with
    // UnGroup.
    void GroupTrip(const Step& s)
    {
        TExStringGrid& g = *G;
        g.Grouping()->SetSummary(s.B != 0);
        g.Grouping()->SetMergeHeader(s.C != 0);
        g.Group(s.A);
        const bool trace = std::getenv("GRID_ROW_MODEL_TRACE") != nullptr;
        if (trace) PrintGrid("grouped");
        std::istringstream in(s.S);
        std::string t;
        while (in >> t) {
            if (trace) PrintGrid(t.c_str());
            const int n = t.size() > 1 ? std::atoi(t.c_str() + 1) : 0;
            switch (t[0]) {
            case 'S': g.SubGroup(n); break;
            case 'U': g.SubUnGroup(n); break;
            case 'C': g.ContractAll(); break;
            case 'E': g.ExpandAll(); break;
            case 'G': g.GroupCalc(t[1] - '0', t[2] - '0'); break;
            case 'N': {
                std::vector<int> nodes;
                for (int r = g.FixedRows(); r < g.RowCount(); ++r)
                    if (g.IsNode(r)) nodes.push_back(r);
                if (!nodes.empty()) g.ExpandNode(g.DisplayToRealRow(nodes[static_cast<std::size_t>(n) % nodes.size()]));
                break;
            }
            default: break;
            }
        }
        g.UnGroup();
    }

    static std::string Field(const std::string& packed, int i)
    {
        std::istringstream in(packed);
        std::string f;
        for (int k = 0; k <= i; ++k) std::getline(in, f, ';');
        return f;
    }

    // Display rows of a step that moves rows, taken to the rows they name
    // once the grid has shown every contracted node's rows (as it does
    // before such a call).
    void ExpandNodesBeforeMoves(Step& s)
    {
        Model& m = M;
        if (!m.AnyHidden()) return;
        const std::vector<int> before = m.Shown();
        auto realOf = [&](int d) { return d >= 0 && d < static_cast<int>(before.size()) ? before[static_cast<std::size_t>(d)] : -1; };
        int* rows[2] = {nullptr, nullptr};
        int right = -1;
        switch (s.Kind) {
        case Op::Sort:
        case Op::QSortIndexed: break;
        case Op::MoveRow:
        case Op::SwapRows:
            if (s.Kind == Op::SwapRows && s.A == s.B) return;  // a row swapped with itself: nothing expands
            rows[0] = &s.A;
            rows[1] = &s.B;
            break;
        case Op::QuickSort:
            // The grid keeps to the data rows first.
            s.B = std::max(s.B, m.Fixed);
            s.C = std::min(s.C, static_cast<int>(before.size()) - 1);
            if (s.B >= s.C) return;
            rows[0] = &s.B;
            right = realOf(s.C + 1);
            break;
        default: return;
        }
        int reals[2] = {rows[0] ? realOf(*rows[0]) : -1, rows[1] ? realOf(*rows[1]) : -1};
        m.ExpandAll();
        const std::vector<int> after = m.Shown();
        auto displayOf = [&](int real) {
            return static_cast<int>(std::lower_bound(after.begin(), after.end(), real) - after.begin());
        };
        for (int k = 0; k < 2; ++k)
            if (rows[k] && reals[k] >= 0) *rows[k] = displayOf(reals[k]);
        if (s.Kind == Op::QuickSort) s.C = right >= 0 ? displayOf(right) - 1 : static_cast<int>(after.size()) - 1;
    }

    void OnModel(const Step& step)
    {
        Step s = step;
        ExpandNodesBeforeMoves(s);
        Model& m = M;
        const int total = static_cast<int>(m.Rows.size());
        switch (s.Kind) {
        case Op::HideRows: {
            std::vector<int> v;
            for (int r = std::max(0, s.A); r <= std::min(s.B, total - 1); ++r)
                if (!m.Rows[static_cast<std::size_t>(r)].Hidden) v.push_back(r);
            m.Hide(v, 0);
            break;
        }
        case Op::UnHideRows:
            if (s.A >= 0 && s.A < total && m.Rows[static_cast<std::size_t>(s.A)].Hidden)
                for (int r = s.A; r <= std::min(s.B, total - 1); ++r) m.Rows[static_cast<std::size_t>(r)].Hidden = false;
            m.ExpandWhenAllShown();
            break;
        case Op::UnHideAll:
            for (MRow& r : m.Rows) r.Hidden = false;
            m.ExpandWhenAllShown();
            break;
        case Op::HideSelected:
        case Op::HideUnSelected: {
            std::vector<int> v;
            for (int r : m.NormalShown())
                if (m.Rows[static_cast<std::size_t>(r)].Sel == (s.Kind == Op::HideSelected)) v.push_back(r);
            m.Hide(v, 0);
            break;
        }
        case Op::FilterOn:
            if (m.FilterActive) break;
            m.FilterActive = true;
            m.ApplyFilter(s.A, s.S);
            break;
        case Op::FilterOff:
            if (!m.FilterActive) break;
            m.FilterActive = false;
            m.ShowLevel(m.FilterLevel);
            break;
        case Op::NarrowDown: {
            const std::string& last = m.LastNarrow;
            if (!last.empty() && s.S.size() == last.size() + 1 && s.S.compare(0, last.size(), last) == 0) {
                m.ApplyFilter(s.A, s.S);
            } else if (!s.S.empty() && s.S.size() + 1 == last.size() && last.compare(0, s.S.size(), s.S) == 0) {
                m.RemoveLastFilter();
            } else {
                while (m.FilterLevel > 0) m.RemoveLastFilter();
                if (!s.S.empty()) m.ApplyFilter(s.A, s.S);
            }
            m.LastNarrow = s.S;
            break;
        }
        case Op::Sort:
            m.Descending = s.B != 0;
            m.SortSlots(m.NormalShown(), s.A, m.Descending);
            break;
        case Op::QuickSort: {
            const std::vector<int> shown = m.Shown();
            std::vector<int> slots;
            for (int d = std::max(s.B, m.Fixed); d <= s.C && d < static_cast<int>(shown.size()); ++d)
                slots.push_back(shown[static_cast<std::size_t>(d)]);
            m.SortSlots(slots, s.A, m.Descending);
            break;
        }
        case Op::Insert: {
            const int at = RealOfDisplay(s.A);
            std::vector<MRow> add;
            for (int k = 0; k < s.B; ++k) {
                MRow r;
                r.Id = m.NextId++;
                for (int c = 0; c < kCols; ++c) r.Cells.push_back(Field(s.S, k * kCols + c));
                add.push_back(r);
            }
            m.Rows.insert(m.Rows.begin() + at, add.begin(), add.end());
            break;
        }
        case Op::Remove: {
            const std::vector<int> shown = m.Shown();
            std::vector<int> v;
            for (int d = s.A; d < s.A + s.B && d < static_cast<int>(shown.size()); ++d)
                v.push_back(shown[static_cast<std::size_t>(d)]);
            m.ExpandAmong(v);
            m.EraseRows(v);
            break;
        }
        case Op::MoveRow: {
            const std::vector<int> shown = m.Shown();
            std::vector<MRow> v = m.Take(shown);
            MRow moved = v[static_cast<std::size_t>(s.A)];
            v.erase(v.begin() + s.A);
            v.insert(v.begin() + s.B, moved);
            m.Place(shown, std::move(v));
            break;
        }
        case Op::SwapRows: {
            const std::vector<int> shown = m.Shown();
            std::swap(m.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(s.A)])],
                      m.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(s.B)])]);
            break;
        }
        case Op::SwapCols:
            for (MRow& r : m.Rows) std::swap(r.Cells[s.A], r.Cells[s.B]);
            if (s.A != s.B) m.SwapChangeCols(s.A, s.B);
            std::swap(m.FooterLabels[static_cast<std::size_t>(s.A)], m.FooterLabels[static_cast<std::size_t>(s.B)]);
            break;
        case Op::RemoveSelected:
        case Op::RemoveUnSelected: {
            std::vector<int> v;
            for (int r : m.NormalShown())
                if (m.Rows[static_cast<std::size_t>(r)].Sel == (s.Kind == Op::RemoveSelected)) v.push_back(r);
            m.ExpandAmong(v);
            m.EraseRows(v);
            if (s.Kind == Op::RemoveSelected)
                for (MRow& r : m.Rows) r.Sel = false;
            break;
        }
        case Op::RemoveDuplicates: {
            std::vector<std::string> seen;
            std::vector<int> v;
            for (int r : m.NormalShown()) {
                const std::string& t = m.Rows[static_cast<std::size_t>(r)].Cells[s.A];
                if (std::find(seen.begin(), seen.end(), t) != seen.end()) v.push_back(r);
                else seen.push_back(t);
            }
            m.ExpandAmong(v);
            m.EraseRows(v);
            break;
        }
        case Op::Select: {
            const int real = m.Persistent ? s.A : RealOfDisplay(s.A);
            MRow& r = m.Rows[static_cast<std::size_t>(real)];
            if (s.B && !r.Sel) r.Stamp = m.NextStamp++;
            r.Sel = s.B != 0;
            break;
        }
        case Op::ClearSelect:
            for (MRow& r : m.Rows) r.Sel = false;
            break;
        case Op::Edit:
            m.Rows[static_cast<std::size_t>(RealOfDisplay(s.B))].Cells[s.A] = s.S;
            break;
        case Op::HideRowsEx:
            // Nothing when the first row is hidden already; else its shown rows.
            if (s.A < total && !m.Rows[static_cast<std::size_t>(s.A)].Hidden) {
                std::vector<int> v;
                for (int r = s.A; r <= std::min(s.B, total - 1); ++r)
                    if (!m.Rows[static_cast<std::size_t>(r)].Hidden) v.push_back(r);
                m.Hide(v, 0);
            }
            break;
        case Op::AddNode: {
            const std::vector<int> shown = m.Shown();
            const int d = static_cast<int>(std::find(shown.begin(), shown.end(), s.A) - shown.begin());
            m.Rows[static_cast<std::size_t>(s.A)].NodeSpan = m.RealSpan(shown, d, s.B);
            m.Rows[static_cast<std::size_t>(s.A)].Contracted = false;
            break;
        }
        case Op::ContractNode: {
            MRow& node = m.Rows[static_cast<std::size_t>(s.A)];
            if (node.Hidden || node.NodeSpan == 0 || node.Contracted) break;
            node.Contracted = true;
            const std::vector<int> shown = m.Shown();
            const int d = static_cast<int>(std::find(shown.begin(), shown.end(), s.A) - shown.begin());
            std::vector<int> v;
            for (int k = d + 1; k < std::min(d + m.DSpan(s.A), static_cast<int>(shown.size())); ++k)
                v.push_back(shown[static_cast<std::size_t>(k)]);
            m.Hide(v, kByNode);
            break;
        }
        case Op::ExpandNode: {
            if (m.ExpandOne && !m.Rows[static_cast<std::size_t>(s.A)].Hidden) m.ContractOthers(s.A);
            MRow& node = m.Rows[static_cast<std::size_t>(s.A)];
            if (node.Hidden || node.NodeSpan == 0 || !node.Contracted) break;
            node.Contracted = false;
            // The rows a contraction hid in the group come back; rows hidden
            // otherwise stay hidden.
            m.ShowNodeRows(s.A);
            break;
        }
        case Op::Modify:
            if (s.B == 2)
                for (MRow& r : m.Rows) r.Modified = false;
            else
                m.Rows[static_cast<std::size_t>(RealOfDisplay(s.A))].Modified = s.B != 0;
            break;
        case Op::ExpandAll: m.ExpandAll(); break;
        case Op::ContractAll: m.ContractAll(); break;
        case Op::ExpandOne: m.ExpandOne = s.A != 0; break;
        case Op::GroupTrip:
            // Grouping ends the grid's own nodes first, their rows shown.
            m.ExpandAll();
            for (MRow& r : m.Rows) {
                r.NodeSpan = 0;
                r.Contracted = false;
            }
            // The rows come back sorted on the grouped column; the header
            // rows' removal leaves the selection in row order.
            m.SortSlots(m.NormalShown(), s.A, m.Descending);
            m.RenumberSelection();
            // The grouped column's changes wait while it is out and stay
            // undoable once it is back.
            break;
        case Op::ClearCells: {
            const int rows = m.DisplayCount(), fixed = std::min(m.Fixed, rows);
            if (s.S == "Clear") {
                // Clear ends the modes of the old contents first: nodes gone
                // (their rows shown), filter and narrowing off with the rows
                // they hid kept hidden as rows hidden by hand, no row
                // selected or marked modified, the history emptied.  Every
                // row, hidden ones too, is cleared.
                m.ExpandAll();
                const bool filtered = m.FilterActive || m.FilterLevel > 0;
                for (MRow& r : m.Rows) {
                    r.NodeSpan = 0;
                    r.Contracted = false;
                    if (filtered && r.Hidden) r.Level = 0;
                    r.Sel = false;
                    r.Modified = false;
                }
                m.FilterActive = false;
                m.FilterLevel = 0;
                m.LastNarrow.clear();
                m.Hist.clear();
                m.Level = 0;
                for (MRow& r : m.Rows) {
                    for (std::string& t : r.Cells) t.clear();
                    r.Check = -1;
                    r.Data = false;
                }
            } else if (s.S == "ClearRows" || s.S == "ClearNormalRows") {
                if (s.B >= 1) ClearOnModel(0, s.A, kCols - 1, s.A + s.B - 1);
            } else if (s.S == "ClearCols") {
                if (s.B >= 1) ClearOnModel(s.A, 0, s.A + s.B - 1, rows - 1);
            } else if (s.S == "ClearNormalCols") {
                if (s.B >= 1) ClearOnModel(s.A, fixed, s.A + s.B - 1, rows - 1);
            } else if (s.S == "ClearNormalCells") {
                ClearOnModel(0, fixed, kCols - 1, rows - 1);
            } else if (s.S == "ClearRect") {
                ClearOnModel(s.A, s.B, s.C, s.D);
            }
            break;
        }
        case Op::QSortIndexed: {
            const std::vector<int> slots = m.NormalShown();
            std::vector<MRow> v = m.Take(slots);
            std::sort(v.begin(), v.end(), [&](const MRow& a, const MRow& b) {
                if (a.Cells[s.A] != b.Cells[s.A]) return s.B ? a.Cells[s.A] > b.Cells[s.A] : a.Cells[s.A] < b.Cells[s.A];
                return s.C ? a.Cells[kKey] > b.Cells[kKey] : a.Cells[kKey] < b.Cells[kKey];
            });
            m.Place(slots, std::move(v));
            break;
        }
        case Op::AddCheck: {
            MRow& r = m.Rows[static_cast<std::size_t>(RealOfDisplay(s.A))];
            r.Check = s.B != 0;
            r.Data = s.C != 0;
            std::string& text = r.Cells[kCheck];
            if (r.Data && text != "Y" && text != "N") text = s.B ? "Y" : "N";
            break;
        }
        case Op::SetCheck: {
            MRow& r = m.Rows[static_cast<std::size_t>(RealOfDisplay(s.A))];
            if (r.Check != -1) r.Check = s.B != 0;
            if (r.Check != -1 && r.Data) r.Cells[kCheck] = s.B ? "Y" : "N";
            break;
        }
        case Op::RemoveChecked: {
            std::vector<int> v;
            for (int r : m.NormalShown())
                if ((Model::CheckState(m.Rows[static_cast<std::size_t>(r)]) == 1) == (s.A != 0)) v.push_back(r);
            m.ExpandAmong(v);
            m.EraseRows(v);
            break;
        }
        case Op::UserEdit: {
            MRow& r = m.Rows[static_cast<std::size_t>(RealOfDisplay(s.B))];
            if (r.Cells[s.A] != s.S) m.Register(r.Id, s.A, r.Cells[s.A], s.S);
            r.Cells[s.A] = s.S;
            break;
        }
        case Op::Toggle: {
            MRow& r = m.Rows[static_cast<std::size_t>(RealOfDisplay(s.A))];
            if (r.Check == -1) break;
            if (!r.Data) {
                m.Register(r.Id, kCheck, r.Check ? "1" : "0", r.Check ? "0" : "1", true);
                r.Check = !r.Check;
                break;
            }
            const bool before = r.Cells[kCheck] == "Y";
            m.Register(r.Id, kCheck, before ? "Y" : "N", before ? "N" : "Y");
            r.Cells[kCheck] = before ? "N" : "Y";
            break;
        }
        case Op::Paste: {
            // Every field into its cell inside the grid (none into the header)
            // as one sequence; a field the cell already holds is no change,
            // and a paste of no change makes no step.
            const std::vector<int> shown = m.Shown();
            bool opened = false;
            std::istringstream lines(s.S);
            std::string line;
            for (int l = 0; std::getline(lines, line, '\r'); ++l) {
                if (!line.empty() && line[0] == '\n') line.erase(0, 1);
                std::istringstream fields(line);
                std::string f;
                for (int k = 0; std::getline(fields, f, '\t'); ++k) {
                    const int d = s.B + l, c = s.A + k;
                    if (d >= static_cast<int>(shown.size()) || c >= kCols || d < m.Fixed) continue;
                    MRow& r = m.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(d)])];
                    if (r.Cells[c] == f) continue;
                    if (!std::exchange(opened, true)) m.Bracket(1);
                    m.Register(r.Id, c, r.Cells[c], f);
                    r.Cells[c] = f;
                }
            }
            if (opened) m.Bracket(2);
            break;
        }
        case Op::Undo: m.Undo(); break;
        case Op::Redo: m.Redo(); break;
        case Op::ChildInsert: {
            // Into the group holding the row (its node expanded and one row
            // longer); at a node row with offset 0 the group's first row
            // moves down into the new row and the node row is left empty.
            const std::vector<int> shown = m.Shown();
            const int p = m.ParentOf(shown, s.A);
            if (p >= 0) {
                m.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(p)])].NodeSpan += 1;
                m.ExpandAt(shown, p);
            }
            const bool split = m.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(s.A)])].NodeSpan && s.B == 0;
            MRow add;
            add.Id = m.NextId++;
            add.Cells.assign(kCols, "");
            // Right after the row shown above it (hidden rows after that row
            // stay after the new one), but past a contracted node it does not
            // join, whose hidden rows stay with it.
            const int d = s.A + (split ? 1 : s.B);
            const std::vector<int> now = m.Shown();
            const MRow* above = d > 0 ? &m.Rows[static_cast<std::size_t>(now[static_cast<std::size_t>(d - 1)])] : nullptr;
            const bool pastContracted = above && above->NodeSpan && above->Contracted && p != d - 1;
            const int at = !above || pastContracted ? RealOfDisplay(d) : now[static_cast<std::size_t>(d - 1)] + 1;
            m.Rows.insert(m.Rows.begin() + at, add);
            if (split) std::swap(m.RowOfId(add.Id)->Cells, m.Rows[static_cast<std::size_t>(RealOfDisplay(s.A))].Cells);
            break;
        }
        case Op::ChildRemove: {
            const std::vector<int> shown = m.Shown();
            const int p = m.ParentOf(shown, s.A);
            if (p >= 0) {
                MRow& node = m.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(p)])];
                if (node.NodeSpan > 1) node.NodeSpan -= 1;
                m.ExpandAt(shown, p);
            }
            m.EraseRows({shown[static_cast<std::size_t>(s.A)]});
            break;
        }
        case Op::SetCount:
            // Rows cut go (the selection keeps its order); rows added are empty.
            if (s.A < total) m.Rows.erase(m.Rows.begin() + s.A, m.Rows.end());
            for (int r = total; r < s.A; ++r) {
                MRow add;
                add.Id = m.NextId++;
                add.Cells.assign(kCols, "");
                m.Rows.push_back(add);
            }
            break;
        case Op::Count: break;
        }
    }

    // --- a random step that the model can follow -----------------------------------------

    int Pick(int lo, int hi) { return hi < lo ? lo : lo + static_cast<int>(Rng() % static_cast<unsigned>(hi - lo + 1)); }

    Step Random()
    {
        Model& m = M;
        const int total = static_cast<int>(m.Rows.size());
        const int shown = m.DisplayCount();
        const int normal = shown - m.Fixed;
        // Removals and hiding by selection empty a small grid fast: they come
        // less often, and a grid that ran low gets rows first.
        static const int weight[] = {4, 4, 2, 1, 1, 2, 2, 3, 3, 3, 4, 2, 3, 3, 2, 1, 1, 1, 6, 1, 2, 2, 2, 3, 3, 3,
                                     1, 1, 1, 1, 2, 2, 3, 2, 1, 3, 2, 2, 4, 2, 2, 2, 1};
        static_assert(sizeof weight / sizeof weight[0] == static_cast<std::size_t>(Op::Count));
        int sum = 0;
        for (int w : weight) sum += w;
        for (;;) {
            Step s;
            if (total < 6) {
                s.Kind = Op::Insert;
            } else {
                int pick = static_cast<int>(Rng() % static_cast<unsigned>(sum)), k = 0;
                while (pick >= weight[k]) pick -= weight[k++];
                s.Kind = static_cast<Op>(k);
            }
            switch (s.Kind) {
            case Op::HideRows:
            case Op::UnHideRows:
                s.A = Pick(m.Fixed, total - 1);
                s.B = s.A + Pick(0, 3);
                break;
            case Op::FilterOn:
                s.A = Pick(0, kKey - 1);
                s.S = std::string(1, "pqr"[Rng() % 3]);
                break;
            case Op::NarrowDown: {
                s.A = Pick(0, kKey - 1);
                const std::string& last = m.LastNarrow;
                const int way = Pick(0, 3);
                if (way == 0 && last.size() < 2) s.S = last + "pqr"[Rng() % 3];
                else if (way == 1 && !last.empty()) s.S = last.substr(0, last.size() - 1);
                else if (way == 2) s.S = "";
                else s.S = Model::Word(Rng).substr(0, static_cast<std::size_t>(Pick(1, 2)));
                // The column stays the one narrowed so far while narrowing.
                break;
            }
            case Op::Sort:
                // Rows alike in every cell may come out of a sort in either
                // order (cleared rows are alike): the model cannot tell
                // which one keeps a selection or modified mark.
                if (AlikeRowsDifferInMarks(m)) continue;
                s.A = Pick(0, kKey);
                s.B = Pick(0, 1);
                break;
            case Op::QuickSort:
                if (normal < 2 || AlikeRowsDifferInMarks(m)) continue;
                s.A = Pick(0, kKey);
                s.B = Pick(m.Fixed, shown - 1);
                s.C = Pick(s.B, shown - 1);
                break;
            case Op::Insert: {
                s.A = Pick(m.Fixed, shown);
                s.B = Pick(1, total < 6 ? 6 : 2);
                std::string packed;
                for (int k = 0; k < s.B; ++k) {
                    MRow r = m.NewRow(Rng);
                    for (const std::string& c : r.Cells) packed += c + ";";
                }
                s.S = packed;
                break;
            }
            case Op::Remove:
                if (normal < 1) continue;
                s.A = Pick(m.Fixed, shown - 1);
                s.B = Pick(1, 2);
                break;
            case Op::MoveRow:
            case Op::SwapRows:
                if (normal < 2) continue;
                s.A = Pick(m.Fixed, shown - 1);
                s.B = Pick(m.Fixed, shown - 1);
                break;
            case Op::SwapCols:  // column 0 holds the nodes
                s.A = Pick(1, kKey - 1);
                s.B = Pick(1, kKey - 1);
                break;
            case Op::HideRowsEx:
                s.A = Pick(m.Fixed, total - 1);
                s.B = s.A + Pick(0, 3);
                break;
            case Op::AddNode: {
                // A node over shown rows that hold none, never inside another.
                if (normal < 2) continue;
                const int d = Pick(m.Fixed, shown - 2);
                s.B = Pick(2, 4);
                const std::vector<int> rows = m.Shown();
                bool free = true;
                for (int k = m.Fixed; k < shown; ++k) {
                    const MRow& r = m.Rows[static_cast<std::size_t>(rows[static_cast<std::size_t>(k)])];
                    const int span = r.NodeSpan ? m.DSpan(rows[static_cast<std::size_t>(k)]) : 0;
                    if (r.NodeSpan && k <= d && k + span > d) free = false;
                    if (r.NodeSpan && k > d && k < d + s.B) free = false;
                }
                for (const MRow& r : m.Rows)
                    if (r.NodeSpan && r.Hidden) free = false;  // keep hidden node rows out of the way
                if (!free) continue;
                s.A = rows[static_cast<std::size_t>(d)];
                break;
            }
            case Op::ContractNode:
            case Op::ExpandNode: {
                // With ExpandOne every other node contracts: as in ContractAll.
                if (s.Kind == Op::ExpandNode && m.ExpandOne && !m.NodesClean()) continue;
                // A shown node row whose group holds no other shown node.
                const std::vector<int> rows = m.Shown();
                std::vector<int> nodes;
                for (int k = m.Fixed; k < shown; ++k) {
                    const MRow& r = m.Rows[static_cast<std::size_t>(rows[static_cast<std::size_t>(k)])];
                    if (!r.NodeSpan) continue;
                    bool inner = false;
                    for (int j = k + 1; j < std::min(k + m.DSpan(rows[static_cast<std::size_t>(k)]), shown); ++j)
                        if (m.Rows[static_cast<std::size_t>(rows[static_cast<std::size_t>(j)])].NodeSpan) inner = true;
                    if (!inner) nodes.push_back(rows[static_cast<std::size_t>(k)]);
                }
                if (nodes.empty()) continue;
                s.A = nodes[Rng() % nodes.size()];
                break;
            }
            case Op::RemoveDuplicates: s.A = Pick(0, kKey - 1); break;
            case Op::ExpandAll:
            case Op::ContractAll:
                // Spans over node rows (rows moved under a node) contract as
                // the grid's nested walk does, which the model leaves out.
                if (!m.NodesClean()) continue;
                break;
            case Op::ExpandOne: s.A = Pick(0, 1); break;
            case Op::GroupTrip: {
                // Rows a removed node's contraction hid, which no expansion
                // shows, come back when a group above them expands (the
                // model keeps them hidden).
                Model expanded = m;
                expanded.ExpandAll();
                if (normal < 1 || std::any_of(expanded.Rows.begin(), expanded.Rows.end(),
                                              [](const MRow& r) { return r.Hidden && r.Level == kByNode; }))
                    continue;
                s.A = Pick(1, kKey);
                s.B = Pick(0, 1);
                static const char* inner[] = {"C",  "E",  "U0", "U1", "U2", "U3", "S0",  "S1",  "S2",  "S3",  "N0",
                                              "N1", "N2", "G11", "G12", "G03", "G24", "G15", "G31", "G42", "G13"};
                for (int k = Pick(0, 5); k > 0; --k) {
                    const unsigned i = Rng() % 21;
                    s.S += std::string(inner[i]) + " ";
                }
                // Merged headers in about half the trips, drawn from the
                // steps (the seeds keep their sequences).
                s.C = static_cast<int>(s.S.size() / 3 % 2);
                break;
            }
            case Op::ClearCells: {
                static const char* kinds[] = {"Clear", "ClearRows", "ClearCols", "ClearNormalRows",
                                              "ClearNormalCols", "ClearNormalCells", "ClearRect"};
                const int k = Pick(0, 12);
                if (k == 0 && Pick(0, 3) != 0) continue;  // clearing everything, now and then
                s.S = kinds[k < 7 ? k : 1 + k % 6];
                if (s.S == "ClearCols" || s.S == "ClearNormalCols") {
                    s.A = Pick(0, kCols - 1);
                    s.B = Pick(0, 2);
                } else if (s.S == "ClearRect") {
                    s.A = Pick(0, kCols - 1);
                    s.C = Pick(s.A, kCols - 1);
                    s.B = Pick(0, shown - 1);
                    s.D = std::min(shown - 1, s.B + Pick(0, 2));
                } else {
                    s.A = Pick(0, shown - 1);
                    s.B = Pick(0, 2);
                }
                // Under a footer the clears name data rows only (a whole
                // grid or whole columns take the footer row's cells too).
                if (m.Footer != Foot::None) {
                    if (s.S == "Clear" || s.S == "ClearCols") continue;
                    if (s.S == "ClearRows" || s.S == "ClearNormalRows") s.B = std::min(s.B, shown - s.A);
                }
                break;
            }
            case Op::QSortIndexed:
                if (normal < 2) continue;
                s.A = Pick(0, kKey - 1);
                s.B = Pick(0, 1);
                s.C = Pick(0, 1);
                break;
            case Op::AddCheck:
            case Op::SetCheck:
                if (normal < 1) continue;
                s.A = Pick(m.Fixed, shown - 1);
                s.B = Pick(0, 1);
                s.C = s.Kind == Op::AddCheck ? Pick(0, 1) : 0;  // a data box, whose state is its text
                break;
            case Op::UserEdit:
                // The text columns (column 0 holds the nodes, the key stays unique).
                if (normal < 1) continue;
                s.A = Pick(1, kKey - 1);
                s.B = Pick(m.Fixed, shown - 1);
                s.S = Model::Word(Rng);
                break;
            case Op::Toggle: {
                std::vector<int> boxes;
                const std::vector<int> rows = m.Shown();
                for (int d = m.Fixed; d < shown; ++d)
                    if (m.Rows[static_cast<std::size_t>(rows[static_cast<std::size_t>(d)])].Check != -1) boxes.push_back(d);
                if (boxes.empty()) continue;
                s.A = boxes[Rng() % boxes.size()];
                break;
            }
            case Op::Paste: {
                if (normal < 1) continue;
                s.A = Pick(1, 2);
                s.B = Pick(m.Fixed, shown - 1);
                const int lines = Pick(1, 3), fields = Pick(1, 2);
                for (int l = 0; l < lines; ++l) {
                    if (l) s.S += "\r\n";
                    for (int f = 0; f < fields; ++f) s.S += (f ? "\t" : "") + Model::Word(Rng);
                }
                break;
            }
            case Op::RemoveChecked: s.A = Pick(0, 1); break;
            case Op::ChildInsert:
            case Op::ChildRemove: {
                // Into or out of a one-level group (or none), beside the
                // footer row's calculations left out; a row with a check box
                // is not the one a split moves, nor a removed node row.
                if (normal < 1 || m.Footer != Foot::None || m.ExpandOne || !m.NodesClean()) continue;
                s.A = Pick(m.Fixed, shown - 1);
                const MRow& r = m.Rows[static_cast<std::size_t>(m.Shown()[static_cast<std::size_t>(s.A)])];
                if (s.Kind == Op::ChildRemove && (r.NodeSpan || normal < 2)) continue;
                s.B = s.Kind == Op::ChildInsert ? Pick(0, 1) : 0;
                if (s.Kind == Op::ChildInsert && r.NodeSpan && s.B == 0 && r.Check != -1) continue;
                break;
            }
            case Op::SetCount:
                if (m.Footer != Foot::None || m.AnyNode() ||
                    std::any_of(m.Rows.begin(), m.Rows.end(), [](const MRow& r) { return r.Hidden; }))
                    continue;
                s.A = Pick(std::max(m.Fixed + 1, shown - 3), shown + 2);
                break;
            case Op::Select:
                if (m.Persistent) {
                    if (total <= m.Fixed) continue;
                    s.A = Pick(m.Fixed, total - 1);
                } else {
                    if (normal < 1) continue;
                    s.A = Pick(m.Fixed, shown - 1);
                }
                s.B = Pick(0, 3) != 0;
                break;
            case Op::Modify:
                if (normal < 1) continue;
                s.A = Pick(m.Fixed, shown - 1);
                s.B = Pick(0, 9) == 0 ? 2 : Pick(0, 2) != 0;
                break;
            case Op::Edit:
                if (normal < 1) continue;
                s.A = Pick(0, kKey - 1);
                s.B = Pick(m.Fixed, shown - 1);
                s.S = Model::Word(Rng);
                break;
            default: break;
            }
            if (m.Fixed > 0 && !KeepsANormalRow(s)) continue;
            return s;
        }
    }

    // With a header, a step that would hide every normal row takes the
    // header's fixed state with it (the grid needs a normal row): such steps
    // are left to the grids without fixed rows.
    bool KeepsANormalRow(const Step& s)
    {
        const Model saved = M;
        OnModel(s);
        const bool ok = M.DisplayCount() > M.Fixed;
        M = saved;
        return ok;
    }

    // --- the comparison ----------------------------------------------------------------

    // The last steps (GRID_ROW_MODEL_TRAIL: every step, one a line).
    std::string Where() const
    {
        if (std::getenv("GRID_ROW_MODEL_TRAIL")) {
            std::string all = "\n";
            for (const std::string& x : Trail) all += x + "\n";
            return all;
        }
        std::string t;
        for (std::size_t k = Trail.size() > 12 ? Trail.size() - 12 : 0; k < Trail.size(); ++k) t += Trail[k] + " ";
        return t;
    }

    void Compare()
    {
        const std::vector<int> shown = M.Shown();
        const std::string at = Where();
        // Every row hidden: the grid shows one empty row.
        if (shown.empty()) {
            ASSERT_EQ(G->RowCount(), 1) << at;
            for (int c = 0; c < kCols; ++c) ASSERT_EQ(G->Cells(c, 0), "") << at;
        } else {
            const int footer = M.Footer != Foot::None ? 1 : 0;
            ASSERT_EQ(G->RowCount(), static_cast<int>(shown.size()) + footer) << at;
            for (int c = 0; c < kCols && footer; ++c)
                ASSERT_EQ(G->Cells(c, G->RowCount() - 1), FooterCell(c)) << at << " footer col " << c;
            if (M.Footer == Foot::Fixed) { ASSERT_EQ(G->FixedFooters(), 1) << at; }
        }
        for (std::size_t d = 0; d < shown.size(); ++d)
            for (int c = 0; c < kCols; ++c)
                ASSERT_EQ(G->Cells(c, static_cast<int>(d)), M.Rows[static_cast<std::size_t>(shown[d])].Cells[c])
                    << at << " display row " << d << " col " << c;
        // Hidden rows: their real index and the cells they keep.
        std::vector<std::pair<int, TGridItem*>> items;
        for (int i = 0; i < G->NumHiddenRows(); ++i) items.emplace_back(G->GridItems()->Items(i)->Idx(), G->GridItems()->Items(i));
        std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<int> hidden;
        for (int r = 0; r < static_cast<int>(M.Rows.size()); ++r)
            if (M.Rows[static_cast<std::size_t>(r)].Hidden) hidden.push_back(r);
        ASSERT_EQ(items.size(), hidden.size()) << at;
        for (std::size_t k = 0; k < hidden.size(); ++k) {
            ASSERT_EQ(items[k].first, hidden[k]) << at << " hidden row " << k;
            const rtl::TStringList* cells = items[k].second->Items();
            for (int c = 0; c < kCols; ++c)
                ASSERT_EQ(c < cells->Count() ? cells->Strings(c) : "", M.Rows[static_cast<std::size_t>(hidden[k])].Cells[c])
                    << at << " hidden row " << hidden[k] << " col " << c;
        }
        // Check boxes, shown and hidden (read by real row).
        for (int r = 0; r < static_cast<int>(M.Rows.size()); ++r) {
            bool state = false;
            const bool has = G->GetCheckBoxState(kCheck, M.Rows[static_cast<std::size_t>(r)].Hidden ? r : G->DisplayToRealRow(
                static_cast<int>(std::find(shown.begin(), shown.end(), r) - shown.begin())), state);
            ASSERT_EQ(has, M.Rows[static_cast<std::size_t>(r)].Check != -1) << at << " check box of row " << r;
            if (has) { ASSERT_EQ(state, Model::CheckState(M.Rows[static_cast<std::size_t>(r)]) == 1) << at << " check of row " << r; }
        }
        // Modified marks.
        int modified = 0;
        for (const MRow& r : M.Rows) modified += r.Modified ? 1 : 0;
        ASSERT_EQ(G->ModifiedRowCount(), modified) << at;
        for (std::size_t d = 0; d < shown.size(); ++d)
            ASSERT_EQ(G->GetRowModified(static_cast<int>(d)), M.Rows[static_cast<std::size_t>(shown[d])].Modified)
                << at << " modified mark of display row " << d;
        // The selection: flags, count and list.
        for (std::size_t d = 0; d < shown.size(); ++d)
            ASSERT_EQ(G->GetRowSelect(SelIndex(static_cast<int>(d))), M.Rows[static_cast<std::size_t>(shown[d])].Sel)
                << at << " selection of display row " << d;
        if (M.Persistent) {
            for (int r : hidden)
                ASSERT_EQ(G->GetRowSelect(r), M.Rows[static_cast<std::size_t>(r)].Sel) << at << " selection of hidden row " << r;
        }
        const std::vector<int> list = M.SelectedList();
        ASSERT_EQ(G->SelectedRowCount(), static_cast<int>(list.size())) << at;
        ASSERT_EQ(G->RowSelectCount(), static_cast<int>(list.size())) << at;
        for (std::size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ(G->NthSelectedRow(static_cast<int>(i)), list[i]) << at << " selected row " << i;
        ASSERT_EQ(G->NthSelectedRow(static_cast<int>(list.size())), -1) << at;
    }

    void PrintGrid(const char* what) const
    {
        std::cout << " " << what << "\n";
        for (int r = 0; r < G->RowCount(); ++r) {
            std::cout << "   g" << r << "(" << G->DisplayToRealRow(r) << ")" << (G->IsNode(r) ? "N" : G->IsSummary(r) ? "S" : " ");
            for (int c = 0; c < G->ColCount(); ++c) std::cout << G->Cells(c, r) << " ";
            std::cout << "\n";
        }
        for (int i = 0; i < G->NumHiddenRows(); ++i)
            std::cout << "   gh" << G->GridItems()->Items(i)->Idx() << "/" << G->GridItems()->Items(i)->Level() << "\n";
    }

    // The grid and the model side by side (GRID_ROW_MODEL_TRACE).
    void Print() const
    {
        std::cout << Trail.back() << "\n";
        for (int r = 0; r < G->RowCount(); ++r) {
            std::cout << "  g" << r << (G->GetRowSelect(SelIndex(r)) ? "*" : " ") << "[" << static_cast<int>(G->GetCellType(0, r)) << "," << static_cast<int>(G->GetCellType(kCheck, r)) << "]";
            for (int c = 0; c < kCols; ++c) std::cout << G->Cells(c, r) << " ";
            std::cout << "\n";
        }
        for (int i = 0; i < G->NumHiddenRows(); ++i) std::cout << "  gh" << G->GridItems()->Items(i)->Idx() << " " << G->GridItems()->Items(i)->Items()->Strings(kKey) << "\n";
        for (std::size_t r = 0; r < M.Rows.size(); ++r)
            std::cout << "  m" << r << (M.Rows[r].Hidden ? "h" : " ") << (M.Rows[r].Sel ? "*" : " ") << M.Rows[r].Cells[kKey]
                      << (M.Rows[r].NodeSpan ? " node " + std::to_string(M.Rows[r].NodeSpan) : std::string()) << "\n";
    }

    // Rows whose key a clear emptied get a new one, on the grid and in the
    // model, so that every sort keeps one answer.
    void Rekey()
    {
        const std::vector<int> shown = M.Shown();
        for (std::size_t d = static_cast<std::size_t>(M.Fixed); d < shown.size(); ++d) {
            std::string& key = M.Rows[static_cast<std::size_t>(shown[d])].Cells[kKey];
            if (!key.empty()) continue;
            key = M.Key();
            G->SetCells(kKey, static_cast<int>(d), key);
        }
    }

    void Run(const Step& s)
    {
        Trail.push_back(Describe(s));
        OnGrid(s);
        OnModel(s);
        if (s.Kind == Op::ClearCells || s.Kind == Op::ChildInsert || s.Kind == Op::SetCount) Rekey();
        if (std::getenv("GRID_ROW_MODEL_TRACE")) Print();
        Compare();
    }

    // Runs n random steps; the number run clean.
    int RunRandom(int n)
    {
        for (int i = 0; i < n; ++i) {
            Run(Random());
            if (testing::Test::HasFatalFailure()) return i;
        }
        return n;
    }
};

struct Config {
    int Fixed;
    bool Persistent;
    Foot Footer = Foot::None;
};

// GRID_ROW_MODEL_REPLAY=file replays the steps written there, one a line
// as a failure names them (GRID_ROW_MODEL_SEED picks the grid's shape and
// rows), to cut a failing sequence down by hand.
std::vector<Step> ReadSteps(const char* path)
{
    std::vector<Step> steps;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t open = line.find('(');
        if (open == std::string::npos) continue;
        const std::string name = line.substr(0, open);
        Step st{Op::Count, 0, 0, 0, {}, 0};
        for (int k = 0; k < static_cast<int>(Op::Count); ++k)
            if (name == kOpNames[k]) st.Kind = static_cast<Op>(k);
        if (st.Kind == Op::Count) continue;
        std::string args = line.substr(open + 1, line.rfind(')') - open - 1);
        const std::size_t quote = args.find('"');
        if (quote != std::string::npos) {
            const std::string text = args.substr(quote + 1, args.rfind('"') - quote - 1);
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char e = text[++i];
                    st.S += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    st.S += text[i];
                }
            }
            args = args.substr(0, quote);
        }
        std::vector<int> v;
        std::istringstream a(args);
        for (std::string f; std::getline(a, f, ',');)
            if (!f.empty()) v.push_back(std::atoi(f.c_str()));
        v.resize(4, 0);
        st.A = v[0], st.B = v[1], st.C = v[2], st.D = v[3];
        steps.push_back(st);
    }
    return steps;
}

// Runs each seed in its configuration (configs[seed % 4]) for
// GRID_ROW_MODEL_STEPS random steps (default 1,000), or replays
// GRID_ROW_MODEL_REPLAY in the first one; GRID_ROW_MODEL_SEED=s runs seed s
// alone.  Prints the random steps that ran clean.
void RunSeeds(RowModelFixture& f, std::vector<unsigned> seeds, const Config (&configs)[4], const char* what)
{
    const int steps = EnvInt("GRID_ROW_MODEL_STEPS", 1000);
    if (const int only = EnvInt("GRID_ROW_MODEL_SEED", 0)) seeds = {static_cast<unsigned>(only)};
    long clean = 0;
    for (unsigned seed : seeds) {
        const Config& cfg = configs[seed % 4];
        f.Start(cfg.Fixed, cfg.Persistent, 10, seed, cfg.Footer);
        SCOPED_TRACE("seed " + std::to_string(seed) + " fixed " + std::to_string(cfg.Fixed) +
                     (cfg.Persistent ? " persistent" : "") +
                     (cfg.Footer == Foot::Fixed      ? " fixed footer"
                      : cfg.Footer == Foot::Floating ? " floating footer"
                                                     : ""));
        if (const char* replay = std::getenv("GRID_ROW_MODEL_REPLAY")) {
            for (const Step& st : ReadSteps(replay)) {
                f.Run(st);
                if (testing::Test::HasFatalFailure()) return;
            }
            return;
        }
        clean += f.RunRandom(steps);
        if (testing::Test::HasFatalFailure()) return;
    }
    std::cout << "[ row model ] " << clean << " random steps" << what << " ran clean over " << seeds.size()
              << " seeds\n";
}

TEST_F(RowModelFixture, RandomSequencesKeepEveryRowsCellsAndSelection)
{
    const Config configs[] = {{1, false}, {0, false}, {1, true}, {0, true}};
    RunSeeds(*this, {1, 2, 3, 4, 5, 6, 7, 8}, configs, "");
}

// The same under a footer row: after every step the footer row is the last
// row, with its labels, and the floating footer's values count the shown
// data rows.
TEST_F(RowModelFixture, RandomSequencesKeepTheFooterRowLastWithItsValues)
{
    const Config configs[] = {{1, false, Foot::Floating}, {1, true, Foot::Fixed}, {1, false, Foot::Fixed},
                              {1, true, Foot::Floating}};
    RunSeeds(*this, {1, 2, 3, 4}, configs, " under a footer");
}

// Sequences that once went wrong, replayed against the model (rows p0..p5
// below a header unless the case says otherwise).
struct FixedCase {
    const char* Name;
    int Fixed;
    bool Persistent;
    std::vector<Step> Steps;
    Foot Footer = Foot::None;
};

Step S(Op kind, int a = 0, int b = 0, int c = 0, std::string text = {}) { return Step{kind, a, b, c, std::move(text)}; }

const std::string kTwoRows = "pq;pq;pq;pq;k9001;;rr;rr;rr;rr;k9002;;";

// Rows 1..6 given columns 0..3 (grouped on column 1 they make two groups,
// each with sub-groups on column 2 and, inside those, on column 3), then
// the steps.
std::vector<Step> OnGroupRows(std::vector<Step> then)
{
    static const char* const rows[6][4] = {{"pq", "pp", "qq", "pp"}, {"pq", "pp", "qq", "rr"},
                                           {"pq", "pp", "rr", "pp"}, {"pq", "qq", "rr", "pp"},
                                           {"pq", "qq", "rr", "qq"}, {"pq", "qq", "qq", "qq"}};
    std::vector<Step> steps;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) steps.push_back(S(Op::Edit, c, r + 1, 0, rows[r][c]));
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

TEST_F(RowModelFixture, SequencesThatOnceWentWrong)
{
    const FixedCase cases[] = {
        {"selection flags follow hidden and shown rows", 1, false,
         {S(Op::Select, 2, 1), S(Op::Select, 6, 1), S(Op::HideRows, 3, 4), S(Op::UnHideRows, 3, 4)}},
        {"selection flags follow a sort", 1, false,
         {S(Op::Select, 5, 1), S(Op::Select, 4, 1), S(Op::Sort, 3, 1), S(Op::Sort, 0, 0)}},
        {"hidden selected row keeps its flag through a sort", 1, false,
         {S(Op::Select, 3, 1), S(Op::HideRows, 3, 3), S(Op::Sort, 1, 1), S(Op::UnHideAll)}},
        {"swapping columns swaps the hidden rows' cells", 1, false,
         {S(Op::Edit, 1, 2, 0, "qq"), S(Op::Edit, 2, 2, 0, "rr"), S(Op::HideRows, 2, 2), S(Op::SwapCols, 1, 2),
          S(Op::UnHideAll)}},
        {"moving and swapping rows beside hidden rows", 1, false,
         {S(Op::HideRows, 2, 3), S(Op::MoveRow, 1, 3), S(Op::SwapRows, 2, 4), S(Op::UnHideAll)}},
        {"rows inserted above hidden rows push them down", 1, false,
         {S(Op::HideRows, 4, 4), S(Op::Insert, 2, 2, 0, kTwoRows), S(Op::UnHideRows, 6, 6)}},
        {"removing rows around a hidden row", 1, false,
         {S(Op::HideRows, 3, 3), S(Op::Remove, 2, 2), S(Op::UnHideAll)}},
        {"HideRowsEx passes over the rows of its range hidden already", 1, false,
         {S(Op::HideRows, 3, 3), S(Op::HideRowsEx, 2, 5), S(Op::UnHideAll)}},
        {"a node contracted and expanded beside hidden rows", 1, false,
         {S(Op::HideRows, 2, 2), S(Op::AddNode, 3, 3), S(Op::Select, 5, 1), S(Op::ContractNode, 3),
          S(Op::Select, 3, 1), S(Op::ExpandNode, 3), S(Op::UnHideAll)}},
        {"modified marks follow hidden, sorted and removed rows", 1, false,
         {S(Op::Modify, 2, 1), S(Op::Modify, 5, 1), S(Op::HideRows, 3, 3), S(Op::Sort, 3, 1), S(Op::Remove, 1, 1),
          S(Op::UnHideAll)}},
        {"a header left alone is fixed again when its rows come back", 1, false,
         {S(Op::HideRows, 1, 6), S(Op::UnHideAll), S(Op::Sort, 1, 1), S(Op::HideRows, 1, 6), S(Op::UnHideRows, 1, 3),
          S(Op::Sort, 1, 0)}},
        {"a filter that matches nothing, then off", 0, false,
         {S(Op::FilterOn, 0, 0, 0, "x"), S(Op::FilterOff)}},
        {"hiding and showing every row", 0, false, {S(Op::HideRows, 0, 5), S(Op::UnHideRows, 0, 5)}},
        {"narrowing to nothing and back, three times", 0, false,
         {S(Op::NarrowDown, 0, 0, 0, "x"), S(Op::NarrowDown, 0, 0, 0, ""), S(Op::NarrowDown, 0, 0, 0, "x"),
          S(Op::NarrowDown, 0, 0, 0, ""), S(Op::NarrowDown, 0, 0, 0, "x"), S(Op::NarrowDown, 0, 0, 0, "")}},
        {"rows inserted while every row is hidden", 0, false,
         {S(Op::HideRows, 0, 5), S(Op::Insert, 0, 2, 0, kTwoRows), S(Op::UnHideAll)}},
        {"the placeholder is no row to hide", 0, false,
         {S(Op::HideRows, 0, 5), S(Op::HideRows, 0, 7), S(Op::UnHideAll)}},
        {"the placeholder is no row to remove", 0, true,
         {S(Op::Select, 2, 1), S(Op::HideRows, 0, 5), S(Op::RemoveUnSelected), S(Op::UnHideAll)}},
        {"check boxes beside hidden rows: set, read and removed by their own rows", 1, false,
         {S(Op::HideRows, 2, 2), S(Op::AddCheck, 3, 1), S(Op::SetCheck, 2, 0), S(Op::AddCheck, 2, 1),
          S(Op::RemoveChecked, 1), S(Op::UnHideAll), S(Op::AddCheck, 4, 0), S(Op::HideRows, 1, 1),
          S(Op::RemoveChecked, 0)}},
        {"Clear takes away the node of a hidden row too", 1, false,
         {S(Op::AddNode, 2, 2), S(Op::HideRows, 2, 2), S(Op::ClearCells, 0, 0, 0, "Clear"), S(Op::UnHideAll),
          S(Op::ContractAll)}},
        // The pivot row, a copy of a row with a check box, compared with
        // that row read another row's check box.
        {"a sort beside hidden rows compares the check boxes of the rows it sorts", 1, false,
         {S(Op::Insert, 1, 10, 0,
            "rq;pq;pr;qp;k0000;;pp;qr;rr;rr;k0001;;pq;pq;pq;pq;k0002;;pq;pq;pq;pq;k0003;;pq;pq;pq;pq;k0004;;"
            "pr;qq;pr;rr;k0005;;qr;qq;pr;rr;k0006;;qp;pq;qq;pr;k0007;;pr;pr;qr;rr;k0008;;rr;rq;rp;rq;k0009;;"),
          S(Op::Remove, 11, 6), S(Op::AddCheck, 9, 1), S(Op::HideRows, 3, 5), S(Op::AddCheck, 5, 1), S(Op::Sort, 0, 1)}},
        {"an indexed sort leaves the disjunct row selection as it was", 0, false,
         {S(Op::Select, 1, 1), S(Op::QSortIndexed, 2, 0, 0), S(Op::HideRows, 0, 0), S(Op::QSortIndexed, 1, 1, 0)}},
        // Once grouped on column 1, the sub-group columns are 1 and 2 (the
        // old columns 2 and 3); column 3 (the keys) is the last.
        {"a second sub-group level, then SubUnGroup of the outer level", 1, false,
         OnGroupRows({S(Op::GroupTrip, 1, 0, 0, "S1 S2 U1 "), S(Op::GroupTrip, 1, 1, 0, "S1 S2 U1 "),
                      S(Op::GroupTrip, 1, 1, 0, "S1 S2 U2 U1 "), S(Op::GroupTrip, 1, 1, 0, "S1 S2 C N2 ")})},
        {"expanding one node of a sub-grouped grid with ExpandOne, then UnGroup", 1, false,
         OnGroupRows({S(Op::ExpandOne, 1), S(Op::GroupTrip, 1, 0, 0, "S1 N2 "), S(Op::GroupTrip, 1, 1, 0, "S1 N3 "),
                      S(Op::GroupTrip, 1, 1, 0, "S2 N2 S1 U2 "), S(Op::GroupTrip, 1, 1, 0, "S1 S2 C N1 N4 ")})},
        {"sub-grouping the last column, which has no column for the headers' values", 1, false,
         OnGroupRows({S(Op::GroupTrip, 1, 0, 0, "S3 "), S(Op::GroupTrip, 4, 1, 0, "S3 U3 "),
                      S(Op::GroupTrip, 1, 0, 0, "S3 S1 N2 "), S(Op::GroupTrip, 1, 1, 0, "C S3 S2 N2 ")})},
        {"column 0 holds the node buttons: no sub-group of it, and no group header taken for one", 1, false,
         OnGroupRows({S(Op::GroupTrip, 1, 0, 0, "U0 "), S(Op::GroupTrip, 2, 1, 0, "S1 S0 U0 ")})},
        // The undo history wrote into whatever row stood at the changed
        // cell's place after the rows moved.
        {"an edit taken back and applied again after a sort", 1, false,
         {S(Op::UserEdit, 1, 3, 0, "xx"), S(Op::Sort, 1, 1), S(Op::Undo), S(Op::Sort, 2, 0), S(Op::Redo)}},
        {"an edit taken back in a row hidden since, and one above it removed", 1, false,
         {S(Op::UserEdit, 2, 2, 0, "xx"), S(Op::UserEdit, 2, 4, 0, "yy"), S(Op::HideRows, 4, 4), S(Op::Undo),
          S(Op::Remove, 2, 1), S(Op::Undo), S(Op::UnHideAll), S(Op::Redo), S(Op::Redo)}},
        {"a paste over rows of which one was removed and one moved", 1, false,
         {S(Op::Paste, 1, 2, 0, "aa\tbb\r\ncc\tdd\r\nee"), S(Op::Remove, 3, 1), S(Op::MoveRow, 2, 5), S(Op::Undo),
          S(Op::SwapRows, 1, 4), S(Op::Redo)}},
        {"a data check box toggled, then a node contracted over it", 1, false,
         {S(Op::AddCheck, 3, 0, 1), S(Op::Toggle, 3), S(Op::AddNode, 1, 4), S(Op::ContractNode, 1), S(Op::Undo),
          S(Op::ExpandNode, 1), S(Op::Redo)}},
        {"edits in columns swapped, and in a column grouped and given back", 1, false,
         {S(Op::UserEdit, 2, 1, 0, "xx"), S(Op::SwapCols, 2, 3), S(Op::Undo), S(Op::Redo), S(Op::UserEdit, 1, 2, 0, "yy"),
          S(Op::UserEdit, 3, 2, 0, "zz"), S(Op::GroupTrip, 1, 0, 0, ""), S(Op::Undo), S(Op::Undo)}},
        {"an edit after rows were inserted above it and filtered", 1, false,
         {S(Op::Insert, 1, 2, 0, kTwoRows), S(Op::UserEdit, 1, 4, 0, "xx"), S(Op::Insert, 2, 2, 0, kTwoRows),
          S(Op::FilterOn, 0, 0, 0, "q"), S(Op::Undo), S(Op::FilterOff), S(Op::Redo)}},
        // Under a footer row (real row 7 below the data rows 1..6).
        {"a range hidden past the data leaves the footer row", 1, false,
         {S(Op::HideRows, 5, 8), S(Op::HideRowsEx, 4, 9), S(Op::UnHideAll)}, Foot::Fixed},
        {"rows removed past the data leave the footer row", 1, false, {S(Op::Remove, 5, 3)}, Foot::Fixed},
        {"a node whose span reaches past the data contracts above the footer row", 1, false,
         {S(Op::AddNode, 5, 4), S(Op::ContractNode, 5), S(Op::ExpandNode, 5)}, Foot::Fixed},
        {"a node's span past the data counts no hidden row before the footer row", 1, false,
         {S(Op::HideRows, 6, 6), S(Op::AddNode, 4, 4), S(Op::UnHideAll), S(Op::Insert, 7, 2, 0, kTwoRows),
          S(Op::ContractNode, 4)},
         Foot::Fixed},
        {"removing unchecked rows leaves the footer row, which has no check box", 1, false,
         {S(Op::AddCheck, 1, 1), S(Op::RemoveChecked, 0)}, Foot::Floating},
        {"hiding selected rows recounts the footer", 1, false,
         {S(Op::Select, 2, 1), S(Op::Select, 4, 1), S(Op::HideSelected), S(Op::HideUnSelected)}, Foot::Floating},
        {"a paste reaching past the data leaves the footer row", 1, false,
         {S(Op::Paste, 1, 5, 0, "aa\tbb\r\ncc\r\ndd\r\nee"), S(Op::Undo), S(Op::Redo)}, Foot::Fixed},
        {"a paste reaching past the data leaves the floating footer's row", 1, false,
         {S(Op::Paste, 2, 6, 0, "aa\r\ncc"), S(Op::Undo)}, Foot::Floating},
        {"grouping and ungrouping the counted column keep the footer's calculation", 1, false,
         {S(Op::GroupTrip, kKey, 0, 0, ""), S(Op::Remove, 1, 2)}, Foot::Floating},
        // Sums written into the group headers took the grouped column's
        // value, which UnGroup then wrote into every row.
        {"group calculations before UnGroup, with and without a summary row", 1, false,
         OnGroupRows({S(Op::GroupTrip, 2, 0, 0, "G15 G11 "), S(Op::GroupTrip, 1, 1, 0, "S1 G12 G03 ")})},
        {"a child row inserted right after a contracted node", 1, false,
         {S(Op::AddNode, 2, 3), S(Op::ContractNode, 2), S(Op::ChildInsert, 3, 0), S(Op::ExpandAll),
          S(Op::ChildInsert, 2, 0), S(Op::ChildRemove, 4), S(Op::ChildInsert, 3, 1)}},
        {"a plain check box toggled and taken back after its row moved and hid", 1, false,
         {S(Op::AddCheck, 3, 0, 0), S(Op::Toggle, 3), S(Op::Sort, 1, 1), S(Op::Undo), S(Op::HideRows, 1, 5),
          S(Op::Redo), S(Op::UnHideAll)}},
        {"rows cut by the count come back empty", 1, false,
         {S(Op::Modify, 5, 1), S(Op::AddCheck, 6, 1), S(Op::SetCount, 3), S(Op::SetCount, 8)}},
    };
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(c.Fixed, c.Persistent, 6, 1, c.Footer);
        const int failures = result->total_part_count();
        for (const Step& s : c.Steps) {
            Run(s);
            if (result->total_part_count() != failures) break;  // the next case
        }
    }
}

}  // namespace
