// Node calls meeting hidden rows, nested groups and ExpandOne: the named
// cases, then a seeded random model of nested nodes (contracted, expanded,
// rows hidden and shown by the caller, ExpandOne on and off, every node call
// on every kind of row, child rows put in and taken out) compared with the
// grid after every step, each row's shown text through the display-text
// event too.  GRID_NODE_MODEL_STEPS=n runs n steps a seed;
// GRID_NODE_MODEL_TRACE=1 prints every step with the rows' levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridSettings.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace ExGridNodeCallsTest {

// Rows n1..n12 under a fixed row: node n1 over n1..n8 holding node n3 over
// n3..n5, and node n9 over n9..n11.
struct NodeCallsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    NodeCallsFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        Build();
    }
    void Build()
    {
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(3);
        G->SetRowCount(13);
        for (int r = 1; r < 13; ++r) G->SetCells(1, r, "n" + std::to_string(r));
        G->AddNode(1, 8);
        G->AddNode(3, 3);
        G->AddNode(9, 3);
    }
    // The shown rows, a node marked + (contracted) or - (expanded).
    std::string Shown()
    {
        std::string s;
        for (int r = 1; r < G->RowCount(); ++r) {
            if (G->IsNode(r)) s += G->GetNodeState(r) ? "+" : "-";
            s += G->Cells(1, r) + " ";
        }
        return s;
    }
    // Every row shown: the node rows with their spans.
    std::string NodesWithAllRowsShown()
    {
        G->UnHideRowsAll();
        std::string s;
        int nodes = 0;
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->IsNode(r)) {
                ++nodes;
                s += G->Cells(1, r) + ":" + std::to_string(G->GetNodeSpan(r)) + " ";
            }
        EXPECT_EQ(G->NumNodes(), nodes);
        return s;
    }
};

// A node call naming a hidden row changes nothing: it reached the node of
// the shown row after it.
TEST_F(NodeCallsFixture, NodeCallsOnAHiddenRowChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> call;
        const char* shown;
        const char* nodes;
    };
    const Case cases[] = {
        {"RemoveNode of a hidden inner node", [](auto& g) { g.ContractNode(1); g.RemoveNode(3); },
         "+n1 -n9 n10 n11 n12 ", "n1:8 n3:3 n9:3 "},
        {"ContractNode of a hidden inner node", [](auto& g) { g.ContractNode(1); g.ContractNode(3); },
         "+n1 -n9 n10 n11 n12 ", "n1:8 n3:3 n9:3 "},
        {"ExpandNode of a hidden row", [](auto& g) { g.ContractNode(9); g.ContractNode(1); g.ExpandNode(4); },
         "+n1 +n9 n12 ", "n1:8 n3:3 n9:3 "},
        {"ExpandNode of a hidden row with ExpandOne",
         [](auto& g) {
             g.CellNode()->SetExpandOne(true);
             g.HideRow(2);
             g.ExpandNode(2);
         },
         "-n1 -n3 n4 n5 n6 n7 n8 -n9 n10 n11 n12 ", "n1:8 n3:3 n9:3 "},
        {"AddNode on a hidden row", [](auto& g) { g.ContractNode(1); g.AddNode(6, 2); },
         "+n1 -n9 n10 n11 n12 ", "n1:8 n3:3 n9:3 "},
        {"AddNode on a row the caller hid", [](auto& g) { g.HideRow(4); g.AddNode(4, 2); },
         "-n1 n2 -n3 n5 n6 n7 n8 -n9 n10 n11 n12 ", "n1:8 n3:3 n9:3 "},
        {"RemoveNode of a row the caller hid", [](auto& g) { g.HideRow(8); g.RemoveNode(8); },
         "-n1 n2 -n3 n4 n5 n6 n7 -n9 n10 n11 n12 ", "n1:8 n3:3 n9:3 "},
        {"MarkSummaryRow on a hidden row", [](auto& g) { g.HideRow(10); g.MarkSummaryRow(10); },
         "-n1 n2 -n3 n4 n5 n6 n7 n8 -n9 n11 n12 ", "n1:8 n3:3 n9:3 "},
        // SetNodeState takes the shown row: row 2 is n9.
        {"SetNodeState of a shown row", [](auto& g) { g.ContractNode(1); g.SetNodeState(2, true); },
         "+n1 +n9 n12 ", "n1:8 n3:3 n9:3 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete G;
        G = new TExStringGrid(&Form);
        Build();
        c.call(*G);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FALSE(G->IsSummary(G->RealToDisplayRow(11)));
        EXPECT_EQ(NodesWithAllRowsShown(), c.nodes);
    }
}

// With ExpandOne, expanding a node contracts the other nodes but not the
// groups that hold it: contracting those hid the node being expanded.
TEST_F(NodeCallsFixture, ExpandOneSparesTheGroupsAroundTheExpandedNode)
{
    G->CellNode()->SetExpandOne(true);
    G->ContractNode(3);
    G->ExpandNode(3);
    EXPECT_EQ(Shown(), "-n1 n2 -n3 n4 n5 n6 n7 n8 +n9 n12 ");

    // Group, sub-group under it: the sub-group's node expands inside its
    // expanded group, the other group contracts.
    delete G;
    G = new TExStringGrid(&Form);
    G->SetParent(&Form);
    G->SetColCount(5);
    G->SetRowCount(9);
    const char* keys = "AAAABBBB";
    const char* subs = "ppqqppqq";
    for (int r = 1; r < 9; ++r) {
        G->SetCells(1, r, "n" + std::to_string(r));
        G->SetCells(2, r, std::string(1, keys[r - 1]));
        G->SetCells(3, r, std::string(1, subs[r - 1]));
        G->SetCells(4, r, "x");
    }
    G->Group(2);
    G->SubGroup(2);
    G->CellNode()->SetExpandOne(true);
    G->ContractAll();
    G->ExpandNode(G->DisplayToRealRow(1));  // group A
    const int sub = G->DisplayToRealRow(2);  // A's first sub-group
    ASSERT_TRUE(G->IsNode(2));
    G->ContractNode(sub);
    G->ExpandNode(sub);
    EXPECT_FALSE(G->GetNodeState(1));
    EXPECT_FALSE(G->GetNodeState(2));
    EXPECT_EQ(G->Cells(1, 3), "n1");
    EXPECT_EQ(G->Cells(1, 4), "n2");
    // Group B stays contracted: its header is the last row.
    EXPECT_TRUE(G->GetNodeState(G->RowCount() - 1));
}

// A contracted group one of whose rows the caller showed again expands
// whole: the rows after the shown one came back neither by ExpandNode nor
// by ExpandAll (and stayed out of every saved text).
TEST_F(NodeCallsFixture, ExpandingShowsTheWholeGroupPastARowShownAgain)
{
    for (bool all : {false, true})
        for (int span : {3, 0}) {
            SCOPED_TRACE(std::string(all ? "ExpandAll" : "ExpandNode") + ", span " + std::to_string(span));
            G->UnHideRowsAll();
            G->RemoveAllNodes();
            G->AddNode(10, 2);  // the next node row (for the span of 0)
            G->AddNode(6, span);
            G->ContractNode(6);  // n7..n8 or n7..n9 hidden
            G->UnHideRow(7);
            if (all) G->ExpandAll();
            else G->ExpandNode(6);
            EXPECT_EQ(G->RowCount(), 13);
            EXPECT_FALSE(G->GetNodeState(G->RealToDisplayRow(6)));
        }
}

// A contracted node row hidden by the caller and every row shown again: the
// node is expanded (it showed contracted over its shown rows), and
// contracting it hides its rows.
TEST_F(NodeCallsFixture, EveryRowShownAgainLeavesNoNodeContracted)
{
    G->ContractNode(9);
    G->HideRow(9);
    G->UnHideRowsAll();
    EXPECT_EQ(G->RowCount(), 13);
    EXPECT_FALSE(G->GetNodeState(9));
    G->ContractNode(9);
    EXPECT_EQ(Shown(), "-n1 n2 -n3 n4 n5 n6 n7 n8 +n9 n12 ");
}

// --- the random model -------------------------------------------------------------------

// A row in real order: a node over Span real rows (0: none), contracted or
// not, hidden by a contraction or by the caller.
struct MRow {
    std::string Name;
    int Span = 0;
    bool Contracted = false;
    bool Hidden = false;
    bool ByNode = false;
};

struct NodeModel {
    std::vector<MRow> Rows;  // row 0 is the fixed row
    bool ExpandOne = false;

    int Count() const { return static_cast<int>(Rows.size()); }
    std::vector<int> Shown() const
    {
        std::vector<int> v;
        for (int r = 0; r < Count(); ++r)
            if (!Rows[r].Hidden) v.push_back(r);
        return v;
    }
    bool Holds(int n, int x) const { return Rows[n].Span > 0 && x > n && x < n + Rows[n].Span; }
    int Level(int x) const
    {
        int l = Rows[x].Span > 0 ? 1 : 0;
        for (int n = 1; n < x; ++n) l += Holds(n, x) ? 1 : 0;
        return l;
    }
    // The span less the rows hidden other than by a contraction.
    int DisplaySpan(int n) const
    {
        int s = Rows[n].Span;
        for (int x = n + 1; x < std::min(n + Rows[n].Span, Count()); ++x) s -= Rows[x].Hidden && !Rows[x].ByNode ? 1 : 0;
        return s;
    }
    int Nodes() const
    {
        return static_cast<int>(std::count_if(Rows.begin(), Rows.end(), [](const MRow& r) { return r.Span > 0; }));
    }
    bool ShownNode(int r) const { return r > 0 && r < Count() && !Rows[r].Hidden && Rows[r].Span > 0; }

    // The group's shown rows hide; shown contracted nodes inside count as
    // expanded from now on (their rows are hidden already).
    void Contract(int r)
    {
        if (!ShownNode(r) || Rows[r].Contracted) return;
        Rows[r].Contracted = true;
        for (int x = r + 1; x < std::min(r + Rows[r].Span, Count()); ++x) {
            if (Rows[x].Hidden) continue;
            if (Rows[x].Span > 0) Rows[x].Contracted = false;
            Rows[x].Hidden = true;
            Rows[x].ByNode = true;
        }
    }
    void ExpandRows(int r)
    {
        if (!ShownNode(r) || !Rows[r].Contracted) return;
        Rows[r].Contracted = false;
        for (int x = r + 1; x < std::min(r + Rows[r].Span, Count()); ++x)
            if (Rows[x].Hidden && Rows[x].ByNode) Rows[x].Hidden = Rows[x].ByNode = false;
    }
    void Expand(int r)
    {
        if (r <= 0 || r >= Count() || Rows[r].Hidden) return;
        if (ExpandOne) {
            const std::vector<int> shown = Shown();
            for (auto it = shown.rbegin(); it != shown.rend(); ++it)
                if (*it != r && !Holds(*it, r) && ShownNode(*it) && !Rows[*it].Contracted) Contract(*it);
        }
        ExpandRows(r);
    }
    void Remove(int r)
    {
        if (!ShownNode(r)) return;
        ExpandRows(r);
        Rows[r].Span = 0;
        Rows[r].Contracted = false;
    }
    void ExpandAll()
    {
        for (;;) {
            std::vector<int> contracted;
            for (int r : Shown())
                if (ShownNode(r) && Rows[r].Contracted) contracted.push_back(r);
            if (contracted.empty()) return;
            for (int r : contracted) ExpandRows(r);
        }
    }
    void ContractAll()
    {
        ExpandAll();
        const std::vector<int> shown = Shown();
        for (std::size_t k = 1; k < shown.size();) {
            const int r = shown[k];
            if (!ShownNode(r)) {
                ++k;
                continue;
            }
            Contract(r);
            while (k < shown.size() && shown[k] < r + Rows[r].Span) ++k;
        }
    }
    void UnHide(int x)
    {
        Rows[x].Hidden = Rows[x].ByNode = false;
        if (std::none_of(Rows.begin(), Rows.end(), [](const MRow& r) { return r.Hidden; }))
            for (MRow& m : Rows)
                if (m.Span > 1) m.Contracted = false;  // a group with rows shown whole
    }
    void UnHideAll()
    {
        for (int x = 0; x < Count(); ++x) UnHide(x);
    }
};

enum class NOp {
    Add, Remove, Contract, Expand, SetState, ExpandAll, ContractAll, Hide, UnHide, UnHideAll, ExpandOne,
    InsertChild, RemoveChild, Count
};

struct NStep {
    NOp Kind;
    int A = 0, B = 0;
};

std::string Describe(const NStep& s)
{
    static const char* names[] = {"AddNode",   "RemoveNode",  "ContractNode", "ExpandNode", "SetNodeState", "ExpandAll",
                                  "ContractAll", "HideRow",   "UnHideRow",    "UnHideRowsAll", "ExpandOne",
                                  "InsertChildRow", "RemoveChildRow"};
    return std::string(names[static_cast<int>(s.Kind)]) + "(" + std::to_string(s.A) + "," + std::to_string(s.B) + ")";
}

struct NodeModelFixture : testing::Test {
    static constexpr int kRows = 16;
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    NodeModel M;
    std::mt19937 Rng;
    std::vector<std::string> Log;
    int Inserted = 0;

    void Start(unsigned seed)
    {
        delete G;
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(3);
        G->SetRowCount(kRows);
        // Every row shown passes through the display-text event.
        G->OnGetDisplText = [](rtl::TObject*, int, int, std::string& value) {
            if (!value.empty()) value += "!";
        };
        M = NodeModel{};
        Inserted = 0;
        M.Rows.resize(kRows);
        for (int r = 1; r < kRows; ++r) {
            M.Rows[r].Name = "n" + std::to_string(r);
            G->SetCells(1, r, M.Rows[r].Name);
        }
        Rng.seed(seed);
        Log.clear();
    }
    ~NodeModelFixture() override { delete G; }
    int Pick(int lo, int hi) { return hi < lo ? lo : lo + static_cast<int>(Rng() % static_cast<unsigned>(hi - lo + 1)); }

    // A node over display span rows from the shown real row r whose real
    // rows nest with every group (inside it, around it or apart).
    bool Nests(int r, int displaySpan) const
    {
        const std::vector<int> shown = M.Shown();
        const auto at = std::find(shown.begin(), shown.end(), r);
        const std::size_t d = static_cast<std::size_t>(at - shown.begin());
        if (at == shown.end() || d + displaySpan > shown.size() || M.Rows[r].Span > 0) return false;
        const int last = shown[d + static_cast<std::size_t>(displaySpan) - 1];
        for (int n = 1; n < M.Count(); ++n) {
            if (M.Rows[n].Span == 0) continue;
            const int end = n + M.Rows[n].Span - 1;
            const bool apart = end < r || n > last, inside = n < r && last <= end, around = r < n && end <= last;
            if (!apart && !inside && !around) return false;
        }
        return true;
    }
    NStep Random()
    {
        static const int weight[] = {5, 2, 5, 5, 2, 1, 1, 3, 3, 1, 1, 3, 2};
        static_assert(sizeof weight / sizeof weight[0] == static_cast<std::size_t>(NOp::Count));
        int sum = 0;
        for (int w : weight) sum += w;
        for (;;) {
            int pick = static_cast<int>(Rng() % static_cast<unsigned>(sum)), k = 0;
            while (pick >= weight[k]) pick -= weight[k++];
            NStep s{static_cast<NOp>(k)};
            const int shown = static_cast<int>(M.Shown().size());
            switch (s.Kind) {
            case NOp::Add:
                // Any real row; a shown one only where the group nests.
                s.A = Pick(1, M.Count() - 1);
                s.B = Pick(1, 5);
                if (!M.Rows[s.A].Hidden && !Nests(s.A, s.B)) continue;
                break;
            case NOp::Remove:
            case NOp::Contract:
            case NOp::Expand:
            case NOp::UnHide: s.A = Pick(1, M.Count() - 1); break;
            case NOp::Hide:
                // A few shown rows stay.
                if (shown < 5) continue;
                s.A = Pick(1, M.Count() - 1);
                break;
            case NOp::InsertChild:
            case NOp::RemoveChild:
                // Where the model follows: every row shown, ExpandOne off
                // (the calls expand the nodes around the row), a data row
                // (a node row for an insertion at the group's end), a few
                // rows left.
                if (shown != M.Count() || M.ExpandOne || (s.Kind == NOp::RemoveChild && shown < 6) || M.Count() > 2 * kRows)
                    continue;
                s.A = Pick(1, M.Count() - 1);
                if (s.Kind == NOp::RemoveChild && M.Rows[s.A].Span > 0) continue;
                s.B = M.Rows[s.A].Span;
                break;
            case NOp::SetState:
                if (shown < 2) continue;
                s.A = Pick(1, shown - 1);
                s.B = Pick(0, 1);
                break;
            case NOp::ExpandOne: s.A = Pick(0, 1); break;
            default: break;
            }
            return s;
        }
    }
    void Apply(const NStep& s)
    {
        TExStringGrid& g = *G;
        switch (s.Kind) {
        case NOp::Add: {
            if (!M.Rows[s.A].Hidden) {
                const std::vector<int> shown = M.Shown();
                const std::size_t d = static_cast<std::size_t>(std::find(shown.begin(), shown.end(), s.A) - shown.begin());
                M.Rows[s.A].Span = shown[d + static_cast<std::size_t>(s.B) - 1] - s.A + 1;
                M.Rows[s.A].Contracted = false;
            }
            g.AddNode(s.A, s.B);
            break;
        }
        case NOp::Remove:
            M.Remove(s.A);
            g.RemoveNode(s.A);
            break;
        case NOp::Contract:
            M.Contract(s.A);
            g.ContractNode(s.A);
            break;
        case NOp::Expand:
            M.Expand(s.A);
            g.ExpandNode(s.A);
            break;
        case NOp::SetState: {
            const int r = M.Shown()[static_cast<std::size_t>(s.A)];
            if (M.Rows[r].Span > 0 && M.Rows[r].Contracted != (s.B != 0)) {
                if (s.B) M.Contract(r);
                else M.Expand(r);
            }
            g.SetNodeState(s.A, s.B != 0);
            break;
        }
        case NOp::ExpandAll:
            M.ExpandAll();
            g.ExpandAll();
            break;
        case NOp::ContractAll:
            M.ContractAll();
            g.ContractAll();
            break;
        case NOp::Hide:
            if (!M.Rows[s.A].Hidden) M.Rows[s.A].Hidden = true, M.Rows[s.A].ByNode = false;
            g.HideRow(s.A);
            break;
        case NOp::UnHide:
            M.UnHide(s.A);
            g.UnHideRow(s.A);
            break;
        case NOp::UnHideAll:
            M.UnHideAll();
            g.UnHideRowsAll();
            break;
        case NOp::ExpandOne:
            M.ExpandOne = s.A != 0;
            g.CellNode()->SetExpandOne(s.A != 0);
            break;
        case NOp::InsertChild: {
            // At a data row the new row goes before it, in every node around
            // it; at a node row after its group, in it and those around it.
            const int at = s.A + s.B;
            for (int n = 1; n < M.Count(); ++n)
                if (n == (s.B > 0 ? s.A : -1) || M.Holds(n, s.A)) {
                    ++M.Rows[n].Span;
                    M.Rows[n].Contracted = false;
                }
            MRow row;
            row.Name = "c" + std::to_string(++Inserted);
            M.Rows.insert(M.Rows.begin() + at, row);
            g.InsertChildRow(s.A, s.B);
            g.SetCells(1, at, row.Name);
            break;
        }
        case NOp::RemoveChild:
            for (int n = 1; n < M.Count(); ++n)
                if (M.Holds(n, s.A)) {
                    --M.Rows[n].Span;
                    M.Rows[n].Contracted = false;
                }
            M.Rows.erase(M.Rows.begin() + s.A);
            g.RemoveChildRow(s.A);
            break;
        case NOp::Count: break;
        }
    }
    // The grid's rows against the model's; empty when they agree.
    std::string Differences()
    {
        std::ostringstream o;
        const std::vector<int> shown = M.Shown();
        if (G->RowCount() != static_cast<int>(shown.size())) o << "shown rows " << G->RowCount() << " want " << shown.size() << "; ";
        if (G->NumNodes() != M.Nodes()) o << "NumNodes " << G->NumNodes() << " want " << M.Nodes() << "; ";
        for (int d = 1; d < std::min<int>(G->RowCount(), static_cast<int>(shown.size())); ++d) {
            const MRow& m = M.Rows[static_cast<std::size_t>(shown[static_cast<std::size_t>(d)])];
            const int r = shown[static_cast<std::size_t>(d)];
            const TCellProperties* p = G->FindCellProperties(0, d);
            const int level = p ? p->NodeLevel() : 0;
            if (G->Cells(1, d) != m.Name) o << "row " << d << " " << G->Cells(1, d) << " want " << m.Name << "; ";
            else if (G->IsNode(d) != (m.Span > 0)) o << m.Name << " node " << G->IsNode(d) << "; ";
            else if (m.Span > 0 && G->GetNodeState(d) != m.Contracted) o << m.Name << " contracted " << G->GetNodeState(d) << "; ";
            else if (m.Span > 0 && G->GetNodeSpan(d) != M.DisplaySpan(r)) o << m.Name << " span " << G->GetNodeSpan(d) << " want " << M.DisplaySpan(r) << "; ";
            else if (level != M.Level(r)) o << m.Name << " level " << level << " want " << M.Level(r) << "; ";
            else if (G->GetCellText(1, d) != m.Name + "!") o << m.Name << " shows '" << G->GetCellText(1, d) << "'; ";
        }
        return o.str();
    }
    // The shown rows of the grid and of the model, a node marked + or -
    // with its span.
    std::string States()
    {
        std::string grid = "grid: ", model = "model:";
        for (int d = 1; d < G->RowCount(); ++d) {
            grid += " " + G->Cells(1, d);
            if (G->IsNode(d)) grid += (G->GetNodeState(d) ? "+" : "-") + std::to_string(G->GetNodeSpan(d));
        }
        for (int r : M.Shown())
            if (r > 0) {
                model += " " + M.Rows[static_cast<std::size_t>(r)].Name;
                if (M.Rows[static_cast<std::size_t>(r)].Span > 0)
                    model += (M.Rows[static_cast<std::size_t>(r)].Contracted ? "+" : "-") + std::to_string(M.DisplaySpan(r));
            }
        return grid + "\n" + model;
    }
    void Run(unsigned seed, int steps)
    {
        Start(seed);
        for (int i = 0; i < steps; ++i) {
            const NStep s = Random();
            Log.push_back(Describe(s));
            const std::string before = States();
            Apply(s);
            if (std::getenv("GRID_NODE_MODEL_TRACE")) {
                std::string lv;
                for (int d = 1; d < G->RowCount(); ++d) {
                    const TCellProperties* p = G->FindCellProperties(0, d);
                    lv += " " + G->Cells(1, d) + ":" + std::to_string(p ? p->NodeLevel() : 0);
                }
                std::printf("%d %s\n  %s\n  levels%s\n", i, Describe(s).c_str(), States().c_str(), lv.c_str());
            }
            const std::string diff = Differences();
            if (!diff.empty()) {
                std::string trail;
                for (const std::string& l : Log) trail += l + " ";
                FAIL() << "seed " << seed << " step " << i << ": " << diff << "\nsteps: " << trail << "\nbefore:\n"
                       << before << "\nafter:\n" << States();
            }
        }
    }
};

TEST_F(NodeModelFixture, RandomNestedNodesFollowTheModel)
{
    const char* env = std::getenv("GRID_NODE_MODEL_STEPS");
    const int steps = env ? std::atoi(env) : 150;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Run(seed, steps);
        if (HasFatalFailure()) return;
    }
}

} // namespace ExGridNodeCallsTest
