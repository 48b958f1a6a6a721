// ExGridNodeSteps: TGridNodeSteps, the steps of a string grid's nodes
// (ExGridNodes.cpp): expanding and contracting them, one or all, child
// rows put in and taken out, many rows hidden or shown in one pass, and
// nodes ended.  It holds a reference to the grid, whose friend it is, and
// nothing else: the nodes themselves (column 0's graphics, the node count,
// the hidden rows' records) stay in the grid.  The grid's public node
// calls (ExpandNode, ContractNode, ExpandAll, ContractAll,
// InsertChildRow, RemoveChildRow ...) make one for the call and forward to
// it; it lives as long as that call.
//
//   TGridNodeSteps(grid).ExpandAll();   // what grid.ExpandAll() does
//
// A node keeps its span in real rows (hidden ones counted); a call reads
// and gives it in display rows (DisplaySpan, RealSpan).  The rows a
// contraction hid carry kNodeHiddenLevel in their records, so that they
// are told apart from rows a filter or a caller hid.
#pragma once

#include <vector>

#include "grid/ExGrid.h"

namespace grid {

class TGridNodeSteps {
public:
    explicit TGridNodeSteps(TExStringGrid& grid) : G(grid) {}

    // The grid's node calls (real rows).
    void ExpandNode(int aRow);
    void ExpandNodeRows(int aRow);
    void ContractNode(int aRow);
    void ExpandAll();
    void ContractAll();
    // InsertChildRow and RemoveChildRow with the parent (and its parent) a
    // walk over the groups knows (display rows, -1: none known).
    void InsertChildRowUnder(int aRow, int insertAt, int parentHint, int outerHint);
    void RemoveChildRowUnder(int aRow, int parentHint, int outerHint);
    // Every node ends, also while grouped (clearing ends the grouping too).
    void EndAllNodes();
    // With every row shown no node with rows is contracted any more (a
    // contracted node row hidden and shown again with all rows kept its mark).
    void ExpandNodesOfShownRows();
    // A smaller row count cuts the real rows from firstCutReal on (the last
    // keptAtEnd display rows, footers, stay): their nodes stop counting and
    // every node left ends before them.
    void NodesCutFrom(int firstCutReal, int keptAtEnd);
    // A node's span kept in real rows, read and given in display rows.
    int DisplaySpan(int aRow, const TCellGraphic* g) const;
    int RealSpan(int aRow, int span) const;
    // Adds delta to the node level of the hidden rows among real rows
    // fromReal..toReal (a row without properties gets them when raised).
    void ShiftHiddenNodeLevels(int fromReal, int toReal, int delta);

private:
    TExStringGrid& G;

    // ExpandOne's contraction of every other expanded node, in one pass.
    void ContractOtherNodes(int keepDisplayRow);
    // Rows hidden for a contraction, and the rows among real rows a
    // contraction hid.
    void HideRowsOfNodes(const std::vector<int>& displayRows);
    std::vector<int> NodeHiddenRows(int fromReal, int toReal) const;
    // Many rows hidden or shown in one pass (display rows ascending / real
    // rows ascending), for whole-tree contraction.
    void HideRowBatch(const std::vector<int>& displayRows);
    void UnHideRowBatch(const std::vector<int>& realRows);
    int NodeGroupEnd(int displayRow, const TCellGraphic* g);
    int SpanBoundedBySiblings(int displayRow, int lastReal);
    void FlipContractedInnerNode(int displayRow);
    void RestoreRowSelect(int row, int top);
    std::vector<int> RealIndexOfShownRows() const;
    int FirstNodeRow(bool contractedOnly);
    // Child rows' steps.
    int ParentRowFrom(int displayRow, int hint);
    int ChildRowPlace(int d, int p, int insertAt);
    void GrowEnclosingNodes(int p, int level, int outerHint);
    void MoveNodeContentDown(int d);
    int EnclosingNodeRow(int displayRow);
    // The rows hidden other than by a contraction among real rows.
    int OtherHiddenRows(int fromReal, int toReal) const;
    void RemoveHiddenNodes();
};

} // namespace grid
