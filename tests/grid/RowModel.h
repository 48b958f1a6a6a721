// The reference model of the string grid's rows for the row model test
// (ExGridRowModelTest.cpp): the operations the driver applies (Op, Step), the
// rows in their real order with their cells, hidden flag, filter level,
// selection and check state (MRow), the undo history's changes (MChange),
// and how each operation changes the model (Model).  The test's fixture
// applies each step to the grid and to the model alike and compares them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rowmodel {


// Four columns of two-letter words, a unique key, so that every sort (which
// breaks ties with the following columns) has one answer, and a column of
// check boxes (no text), never a sort key: a check box sorts by its state.
constexpr int kCols = 6;
constexpr int kKey = 4;
constexpr int kCheck = 5;

enum class Op {
    HideRows,
    UnHideRows,
    UnHideAll,
    HideSelected,
    HideUnSelected,
    FilterOn,
    FilterOff,
    NarrowDown,
    Sort,
    QuickSort,
    Insert,
    Remove,
    MoveRow,
    SwapRows,
    SwapCols,
    RemoveSelected,
    RemoveUnSelected,
    RemoveDuplicates,
    Select,
    ClearSelect,
    Edit,
    HideRowsEx,
    AddNode,
    ContractNode,
    ExpandNode,
    Modify,
    ExpandAll,
    ContractAll,
    ExpandOne,
    GroupTrip,
    ClearCells,
    QSortIndexed,
    AddCheck,
    SetCheck,
    RemoveChecked,
    UserEdit,
    Toggle,
    Paste,
    Undo,
    Redo,
    ChildInsert,
    ChildRemove,
    SetCount,
    Count
};

const char* const kOpNames[] = {"HideRows",       "UnHideRows",     "UnHideRowsAll",    "HideSelectedRows",
                                "HideUnSelectedRows", "FilterOn",   "FilterOff",        "NarrowDown",
                                "Sort",           "QuickSort",      "InsertRows",       "RemoveRows",
                                "MoveRow",        "SwapRows",       "SwapColumns",      "RemoveSelectedRows",
                                "RemoveUnSelectedRows", "RemoveDuplicates", "SetRowSelect", "ClearRowSelect",
                                "SetCells", "HideRowsEx", "AddNode", "ContractNode", "ExpandNode", "SetRowModified",
                                "ExpandAll", "ContractAll", "ExpandOne",
                                "Group ... UnGroup", "Clear", "QSortIndexed", "AddCheckBox", "SetCheckBoxState",
                                "RemoveCheckedRows", "UserEdit", "ToggleCheckBox", "PasteTextAtCell", "Undo",
                                "Redo", "InsertChildRow", "RemoveChildRow", "SetRowCount"};

struct Step {
    Op Kind;
    int A = 0, B = 0, C = 0;
    std::string S;
    int D = 0;
};

inline std::string Describe(const Step& s)
{
    std::ostringstream o;
    o << kOpNames[static_cast<int>(s.Kind)] << "(" << s.A << "," << s.B << "," << s.C;
    if (s.D) o << "," << s.D;
    if (!s.S.empty()) {
        // One line a step: a pasted block's breaks and tabs are escaped.
        std::string text;
        for (char ch : s.S) text += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : ch == '\t' ? "\\t" : std::string(1, ch);
        o << ",\"" << text << "\"";
    }
    o << ")";
    return o.str();
}

// The level of a row hidden by a node's contraction.
constexpr int kByNode = -1;

struct MRow {
    std::vector<std::string> Cells;
    bool Hidden = false;
    int Level = 0;
    bool Sel = false;
    long Stamp = 0;
    bool Modified = false;
    int NodeSpan = 0;  // a node in column 0 over this many real rows (0: no node)
    bool Contracted = false;
    int Check = -1;  // a check box in the check column: -1 none, 0 off, 1 on
    bool Data = false;  // the box's state is its text (the check texts)
    long Id = 0;     // the row's name in the undo history
};

// One entry of the undo history: a change of a row's cell or of a plain
// check box's state (Check: Old and New "1" or "0"), or a sequence's
// opening (Mark 1) or closing (Mark 2).
struct MChange {
    long Id = 0;
    int Col = -1;
    std::string Old, New;
    int Mark = 0;
    bool Gone = false;  // its row or column went
    bool Check = false;
};

// What the grid should hold.  Display rows are the shown rows in real order.
// A footer row under the data: none, the floating footer's last row (its
// calculations count the shown data rows), or a fixed footer row.
enum class Foot { None, Floating, Fixed };

struct Model {
    int Fixed = 1;
    bool Persistent = false;
    Foot Footer = Foot::None;
    std::vector<std::string> FooterLabels;  // column swaps take them along
    std::vector<MRow> Rows;
    long NextStamp = 1;
    int NextKey = 0;
    int FilterLevel = 0;
    bool FilterActive = false;
    std::string LastNarrow;
    bool Descending = false;
    bool ExpandOne = false;
    long NextId = 1;
    std::vector<MChange> Hist;
    int Level = 0;

    // A check box's state: by its text for a data box.
    static int CheckState(const MRow& r)
    {
        if (r.Check == -1) return -1;
        return r.Data ? (r.Cells[kCheck] == "Y" ? 1 : 0) : r.Check;
    }

    // --- the undo history: the grid's registration, Undo and Redo ---
    void Register(long id, int col, const std::string& before, const std::string& after, bool check = false)
    {
        Hist.resize(static_cast<std::size_t>(Level));  // what was undone goes
        MChange c{id, col, before, after};
        c.Check = check;
        Hist.push_back(c);
        Level = static_cast<int>(Hist.size());
    }
    void Bracket(int mark)
    {
        Hist.resize(static_cast<std::size_t>(Level));
        MChange c;
        c.Mark = mark;
        Hist.push_back(c);
        Level = static_cast<int>(Hist.size());
    }
    MRow* RowOfId(long id)
    {
        for (MRow& r : Rows)
            if (r.Id == id) return &r;
        return nullptr;
    }
    // Writes the change's old or new text into its row, wherever it is (a
    // plain box's state into the box, while it is one); a change whose row
    // or column went writes nothing.
    bool Write(MChange& c, bool undo)
    {
        if (c.Mark || c.Gone) return false;
        MRow* r = RowOfId(c.Id);
        if (!r) {
            c.Gone = true;
            return false;
        }
        if (!c.Check) r->Cells[static_cast<std::size_t>(c.Col)] = undo ? c.Old : c.New;
        else if (r->Check != -1 && !r->Data) r->Check = (undo ? c.Old : c.New) == "1";
        return true;
    }
    void Undo()
    {
        while (Level > 0) {
            MChange& top = Hist[static_cast<std::size_t>(Level - 1)];
            if (top.Mark == 2) {
                int i = Level - 2;
                for (; i >= 0 && Hist[static_cast<std::size_t>(i)].Mark != 1; --i) Write(Hist[static_cast<std::size_t>(i)], true);
                Level = std::max(i, 0);
                return;
            }
            if (top.Mark == 1) {
                --Level;
                return;
            }
            const bool written = Write(top, true);
            --Level;
            if (written) return;
        }
    }
    void Redo()
    {
        const int size = static_cast<int>(Hist.size());
        while (Level < size) {
            MChange& next = Hist[static_cast<std::size_t>(Level)];
            if (next.Mark == 1) {
                int i = Level + 1;
                for (; i < size && Hist[static_cast<std::size_t>(i)].Mark != 2; ++i) Write(Hist[static_cast<std::size_t>(i)], false);
                Level = i < size ? i + 1 : i;
                return;
            }
            ++Level;
            if (next.Mark || Write(next, false)) return;
        }
    }
    // Columns that change places take their changes along; a removed
    // column's changes go.
    void SwapChangeCols(int a, int b)
    {
        for (MChange& c : Hist) {
            if (c.Col == a) c.Col = b;
            else if (c.Col == b) c.Col = a;
        }
    }

    std::vector<int> Shown() const
    {
        std::vector<int> v;
        for (int r = 0; r < static_cast<int>(Rows.size()); ++r)
            if (!Rows[r].Hidden) v.push_back(r);
        return v;
    }
    int DisplayCount() const { return static_cast<int>(Shown().size()); }
    std::string Key()
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "k%04d", NextKey++);
        return buf;
    }
    MRow NewRow(std::mt19937& rng)
    {
        MRow m;
        m.Id = NextId++;
        for (int c = 0; c < kKey; ++c) m.Cells.push_back(Word(rng));
        m.Cells.push_back(Key());
        m.Cells.push_back("");
        return m;
    }
    static std::string Word(std::mt19937& rng)
    {
        static const char letters[] = "pqr";
        std::string w;
        w += letters[rng() % 3];
        w += letters[rng() % 3];
        return w;
    }

    // The rows of the normal (non-fixed) displayed range, by real index.
    std::vector<int> NormalShown() const
    {
        std::vector<int> s = Shown();
        s.erase(s.begin(), s.begin() + std::min<std::size_t>(s.size(), static_cast<std::size_t>(Fixed)));
        return s;
    }

    // Rows keep their slots; the given shown rows get these contents.
    void Place(const std::vector<int>& slots, std::vector<MRow> rows)
    {
        for (std::size_t k = 0; k < slots.size(); ++k) Rows[static_cast<std::size_t>(slots[k])] = std::move(rows[k]);
    }
    std::vector<MRow> Take(const std::vector<int>& slots) const
    {
        std::vector<MRow> v;
        for (int r : slots) v.push_back(Rows[static_cast<std::size_t>(r)]);
        return v;
    }
    void SortSlots(const std::vector<int>& slots, int col, bool descending)
    {
        std::vector<MRow> v = Take(slots);
        // A check box sorts before any text (an empty one too), by its state.
        auto key = [](const MRow& m, int c) {
            const bool box = c == kCheck && m.Check != -1;
            return std::make_pair(box ? 0 : 1, box ? std::string(m.Check ? "1" : "0") : m.Cells[c]);
        };
        std::sort(v.begin(), v.end(), [&](const MRow& a, const MRow& b) {
            for (int c = col; c < kCols; ++c)
                if (key(a, c) != key(b, c)) return descending ? key(a, c) > key(b, c) : key(a, c) < key(b, c);
            return false;
        });
        Place(slots, std::move(v));
    }
    // A removal leaves the selection in row order (the list is rebuilt).
    void RenumberSelection()
    {
        for (MRow& m : Rows)
            if (m.Sel) m.Stamp = NextStamp++;
    }
    void EraseRows(std::vector<int> real)
    {
        if (real.empty()) return;
        std::sort(real.begin(), real.end());
        for (std::size_t k = real.size(); k-- > 0;) Rows.erase(Rows.begin() + real[k]);
        RenumberSelection();
    }
    void Hide(const std::vector<int>& real, int level)
    {
        for (int r : real) {
            Rows[static_cast<std::size_t>(r)].Hidden = true;
            Rows[static_cast<std::size_t>(r)].Level = level;
        }
    }
    // A node's span in display rows: its real rows less those hidden other
    // than by a contraction.
    int DSpan(int r) const
    {
        const MRow& node = Rows[static_cast<std::size_t>(r)];
        int n = node.NodeSpan;
        for (int x = r + 1; x < std::min(r + node.NodeSpan, static_cast<int>(Rows.size())); ++x)
            if (Rows[static_cast<std::size_t>(x)].Hidden && Rows[static_cast<std::size_t>(x)].Level != kByNode) --n;
        return n;
    }
    // The real span of span shown rows from shown row d.
    int RealSpan(const std::vector<int>& shown, int d, int span) const
    {
        const int last = std::min(d + span - 1, static_cast<int>(shown.size()) - 1);
        return shown[static_cast<std::size_t>(last)] - shown[static_cast<std::size_t>(d)] + 1 + (d + span - 1 - last);
    }
    // The node at shown row d hides the shown rows its span covers.
    void Contract(const std::vector<int>& shown, std::size_t d)
    {
        MRow& node = Rows[static_cast<std::size_t>(shown[d])];
        node.Contracted = true;
        std::vector<int> v;
        for (std::size_t k = d + 1; k < std::min(d + static_cast<std::size_t>(DSpan(shown[d])), shown.size()); ++k)
            v.push_back(shown[k]);
        Hide(v, kByNode);
    }
    // The rows a contraction hid in node row r's group (also past a row of
    // it shown again meanwhile).
    std::vector<int> NodeRows(int r) const
    {
        std::vector<int> v;
        const int end = std::min(r + Rows[static_cast<std::size_t>(r)].NodeSpan, static_cast<int>(Rows.size()));
        for (int x = r + 1; x < end; ++x)
            if (Rows[static_cast<std::size_t>(x)].Hidden && Rows[static_cast<std::size_t>(x)].Level == kByNode) v.push_back(x);
        return v;
    }
    void ShowNodeRows(int r)
    {
        for (int x : NodeRows(r)) Rows[static_cast<std::size_t>(x)].Hidden = false;
    }
    // Rounds: every shown contracted node expands (a round can show more).
    void ExpandAll()
    {
        for (;;) {
            const std::vector<int> shown = Shown();
            std::vector<int> show;
            for (int r : shown) {
                MRow& node = Rows[static_cast<std::size_t>(r)];
                if (!node.NodeSpan || !node.Contracted) continue;
                node.Contracted = false;
                for (int x : NodeRows(r)) show.push_back(x);
            }
            if (show.empty() && std::none_of(shown.begin(), shown.end(), [&](int r) {
                    return Rows[static_cast<std::size_t>(r)].NodeSpan && Rows[static_cast<std::size_t>(r)].Contracted;
                }))
                break;
            for (int x : show) Rows[static_cast<std::size_t>(x)].Hidden = false;
        }
    }
    // The grid shows a contracted node's rows before a call moves or
    // removes rows: every node expands before a move, the nodes among the
    // removed rows (real, ascending) before a removal.  Nothing without
    // hidden rows.
    bool AnyHidden() const
    {
        return std::any_of(Rows.begin(), Rows.end(), [](const MRow& r) { return r.Hidden; });
    }
    void ExpandAmong(const std::vector<int>& real)
    {
        if (!AnyHidden()) return;
        for (std::size_t k = real.size(); k-- > 0;) {
            MRow& node = Rows[static_cast<std::size_t>(real[k])];
            if (!node.NodeSpan || !node.Contracted || node.Hidden) continue;
            node.Contracted = false;
            ShowNodeRows(real[k]);
        }
    }
    void ContractAll()
    {
        ExpandAll();
        const std::vector<int> shown = Shown();
        std::vector<std::size_t> nodes;
        for (std::size_t d = static_cast<std::size_t>(Fixed); d < shown.size();) {
            const MRow& r = Rows[static_cast<std::size_t>(shown[d])];
            if (!r.NodeSpan) {
                ++d;
                continue;
            }
            nodes.push_back(d);
            d += static_cast<std::size_t>(std::max(1, DSpan(shown[d])));
        }
        for (std::size_t d : nodes) Contract(shown, d);
    }
    // ExpandOne: every other shown expanded node contracts (the nodes cover
    // no node rows, see NodesClean).
    void ContractOthers(int keep)
    {
        const std::vector<int> shown = Shown();
        for (std::size_t d = shown.size(); d-- > static_cast<std::size_t>(Fixed);) {
            const MRow& r = Rows[static_cast<std::size_t>(shown[d])];
            if (shown[d] != keep && r.NodeSpan && !r.Contracted) Contract(shown, d);
        }
    }
    // No shown node's span covers another node row.
    bool NodesClean() const
    {
        const std::vector<int> shown = Shown();
        for (std::size_t d = 0; d < shown.size(); ++d) {
            const MRow& r = Rows[static_cast<std::size_t>(shown[d])];
            if (!r.NodeSpan) continue;
            for (std::size_t k = d + 1; k < std::min(d + static_cast<std::size_t>(DSpan(shown[d])), shown.size()); ++k)
                if (Rows[static_cast<std::size_t>(shown[k])].NodeSpan) return false;
        }
        return true;
    }
    // The shown node row (display index) whose group holds shown row d, d
    // itself for a node row, or -1; a contracted node's group shows only
    // its node row.  The nodes are one level deep (NodesClean).
    int ParentOf(const std::vector<int>& shown, int d) const
    {
        for (int k = d; k >= 0; --k) {
            const MRow& r = Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(k)])];
            if (r.NodeSpan) return k + (r.Contracted ? 1 : DSpan(shown[static_cast<std::size_t>(k)])) > d ? k : -1;
        }
        return -1;
    }
    // The node at shown row p, expanded (what a contraction hid comes back).
    void ExpandAt(const std::vector<int>& shown, int p)
    {
        MRow& node = Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(p)])];
        if (!node.Contracted) return;
        node.Contracted = false;
        ShowNodeRows(shown[static_cast<std::size_t>(p)]);
    }
    // With every row shown no node with rows of its own stays contracted.
    void ExpandWhenAllShown()
    {
        if (AnyHidden()) return;
        for (MRow& r : Rows)
            if (r.NodeSpan > 1) r.Contracted = false;
    }
    bool AnyNode() const
    {
        return std::any_of(Rows.begin(), Rows.end(), [](const MRow& r) { return r.NodeSpan != 0; });
    }

    void ShowLevel(int level)
    {
        if (level <= 0) return;
        for (MRow& m : Rows)
            if (m.Hidden && m.Level == level) m.Hidden = false;
    }
    static bool Contains(const std::string& value, const std::string& what)
    {
        return value.find(what) != std::string::npos;
    }
    // The filter hides the shown normal rows whose column does not hold the text.
    void ApplyFilter(int col, const std::string& text)
    {
        const int level = ++FilterLevel;
        std::vector<int> fail;
        for (int r : NormalShown())
            if (!Contains(Rows[static_cast<std::size_t>(r)].Cells[col], text)) fail.push_back(r);
        Hide(fail, level);
    }
    void RemoveLastFilter()
    {
        if (FilterLevel < 1) return;
        ShowLevel(FilterLevel);
        --FilterLevel;
    }

    // The selection as NthSelectedRow lists it: shown rows by display index
    // (persistent: every row by real index), in the order they were selected.
    std::vector<int> SelectedList() const
    {
        std::vector<std::pair<long, int>> v;
        int d = 0;
        for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
            const MRow& m = Rows[static_cast<std::size_t>(r)];
            if (m.Sel && (Persistent || !m.Hidden)) v.emplace_back(m.Stamp, Persistent ? r : d);
            if (!m.Hidden) ++d;
        }
        std::sort(v.begin(), v.end());
        std::vector<int> out;
        for (auto& p : v) out.push_back(p.second);
        return out;
    }
};

} // namespace rowmodel
