// ExGridGroupSteps: TGridGroupSteps, the steps of grouping a string grid by
// a column, of taking a grouping back and of sub-grouping (ExGridGroup.cpp,
// ExGridUnGroup.cpp, ExGridSubGroup.cpp).  It holds a reference to the
// grid, whose friend it is, and nothing else: everything a grouping keeps
// between calls stays in the grid.  The grid's public grouping calls
// (Group, UnGroup, SubGroup, SubUnGroup, GroupCalc) make one for the call
// and forward to it; it lives as long as that call.
//
//   TGridGroupSteps(grid).Group(colIndex);   // what grid.Group(colIndex) does
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridSteps.h"

namespace grid {

// The grid's own nodes Group ends before it groups (each node's real row,
// its span, whether it stood contracted) and the shown rows' keys once they
// ended: a grouping taken back gives the nodes back over the same rows.
struct TOwnNodes {
    struct TNode {
        int Row = 0;
        int Span = 0;
        bool Contracted = false;
    };
    std::vector<TNode> Nodes;
    std::vector<unsigned> Keys;
};

class TGridGroupSteps {
public:
    explicit TGridGroupSteps(TExStringGrid& grid) : G(grid) {}

    void Group(int colIndex);
    void UnGroup();
    void SubGroup(int colIndex);
    void SubUnGroup(int colIndex);
    void GroupCalc(int colIndex, int method);

private:
    TExStringGrid& G;

    // One step of a grouping taking itself back (held: the grid's
    // FTakeBackRaise): a handler's raise is kept, the first one only, and the
    // steps after it run all the same.  Outside a take-back (held null) the
    // raise goes on to the caller.
    template <class F>
    static void TakeBackStep(std::exception_ptr* held, F&& step)
    {
        if (!held) {
            step();
            return;
        }
        try {
            step();
        } catch (...) {
            if (!*held) *held = std::current_exception();
        }
    }

    // Whether a node (shown or hidden) heads a sub-group of column colIndex.
    bool HasSubGroupOf(int colIndex);
    // Group's steps (ExGridGroup.cpp).
    void RefuseRegroupInsideGrouping(const char* what);
    void GroupRun(int colIndex, bool& takenBack, std::exception_ptr& raised);
    bool GroupSteps(int colIndex, std::vector<int>& placed, TNamedRows& named);
    TOwnNodes EndOwnNodes();
    std::exception_ptr GiveOwnNodesBack(const TOwnNodes& own);
    enum class TGroupSortEnd { Sorted, Stopped, GridGone };
    TGroupSortEnd SortForGrouping(int colIndex);
    std::exception_ptr TakeBackGroup(std::vector<int> placed, const TNamedRows& named, int columnsBefore,
                                     int rowsBefore);
    void TakeBackOwnRows(std::vector<int> placed, const TNamedRows& named, int rowsBefore);
    std::vector<int> ShowOwnRowsFound(const TNamedRows& named);
    std::vector<int> OwnRowsFound(const TNamedRows& named);
    std::vector<int> DropOwnNodes(const TNamedRows& named);
    std::vector<TGroupRun> GroupRunsOf(int colIndex);
    bool BuildGroups(int colIndex, std::vector<int>& placed, TNamedRows& named, TRowsLedger& rows,
                     const TGroupLook& look);
    bool NewRowsStand(const TNamedRows& named, TRowsLedger& rows, std::vector<int>& placed);
    void KeepGroupValuesByKey(int colIndex);
    // The display rows' keys in order, and the stamp (TRowsLedger); whether
    // the rows stand as ledgered: the stamp unmoved, or the same keys in the
    // same order (the stamp then taken anew).
    void LedgerRows(TRowsLedger& rows);
    bool RowsStand(TRowsLedger& rows);
    // Runs a header's or summary row's steps in order while the grid stands
    // with the row in it (and, in Group, its rows as ledgered).
    bool GroupRowStepsRun(int aRow, std::initializer_list<std::function<void()>> steps);
    bool MakeGroupHeader(int aRow, const TGroupRun& run, int textCol, const TGroupLook& look);
    bool StyleGroupSummary(int aRow, const TGroupLook& look);
    bool ColourGroupRow(int aRow, const TGroupLook::TRowLook& look);
    bool MergeGroupRow(int aCol, int aRow, int span, const TGroupLook::TRowLook& look);
    // A header's group value: kept in its node by Group, else the label
    // (column textCol).
    std::string GroupValue(int headerRow, int textCol);
    // UnGroup's steps (ExGridUnGroup.cpp).  A row hidden when UnGroup starts: the key of its
    // row, the level that hid it, and the grouped column's cell it kept when
    // it was hidden before the grouping.
    struct TUnGroupHidden {
        unsigned Key = 0;
        int Level = 0;
        bool Kept = false;
        std::string Value;
    };
    // GroupCalc's steps.
    int GroupBlockEnd(int r, int span);
    double GroupCalcValue(int colIndex, int method, int from, int to);
    void WriteGroupCalc(int colIndex, int method, int target, double value);
    void UnGroupSteps(std::vector<TUnGroupHidden>& hidden);
    bool PutGroupColumnBack();
    void TakeGroupColumnOut(int columnsBefore, bool toldBack);
    bool ShowRowsHiddenSince(std::vector<TUnGroupHidden>& hidden);
    bool ReinsertGroupColumn(bool& toldBack);
    int GroupFooterRow();
    // Whether display row r is a data row the grouping keyed or joined.
    bool GroupedDataRow(int r) const;
    int GroupedRowsEnd();
    std::vector<int> NodeLevels();
    std::optional<std::vector<int>> WriteGroupValuesBack(const std::vector<TUnGroupHidden>& hidden);
    std::vector<TUnGroupHidden> ShowHiddenRowsForUnGroup();
    void HideRowsAfterUnGroup(const std::vector<TUnGroupHidden>& hidden);
    // SubGroup's and SubUnGroup's steps (ExGridSubGroup.cpp).
    bool MergeGroupRows(const TGroupLook& look);
    std::vector<TGroupRun> SubGroupRuns(int colIndex);
    void BuildSubGroups(int colIndex, const std::vector<TGroupRun>& runs, const TGroupLook& look);
    bool FillSubGroups(int colIndex, const std::vector<TGroupRun>& runs, const std::vector<int>& at,
                       const std::vector<int>& placed, const TGroupLook& look);
    void EmptySubGroupedCells(int colIndex, const std::vector<TGroupRun>& runs, const std::vector<int>& placed,
                              const TGroupLook& look);
    void TakeBackSubGroup(const TNamedRows& named, const std::vector<int>& parent, std::vector<int> added);
    bool MakeSubGroup(int colIndex, const TGroupRun& run, int header, int summary, int level, const TGroupLook& look);
    bool StyleSubGroupRow(int colIndex, int aRow, bool header, const TGroupLook& look);
    void SubGroupLastRow(int colIndex, const TGroupLook& look);
};

} // namespace grid
