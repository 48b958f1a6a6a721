// A special editor open while a call reshapes the grid (groups, sub-groups,
// rows or columns moved, put in, taken out or hidden): the call closes it,
// and it writes back only a changed value, only into the cell it was opened
// on.  An editor left without a change leaves the grid as the same call
// without any editor; an editor holding a change leaves it as the change
// stored first, then the call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/EditorGrid.h"
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace reshapeundereditor {

using namespace grid;
using TCall = std::function<void(TExStringGrid&)>;

// Rows 1-7: column 1 key1..key7, 2 A/B alternating, 3 the numbers 1..7,
// 4 w1..w7.  Grouped with summary rows on column 2 and summed on the
// numbers: 1H A, 2-5 the A rows, 6S 16, 7H B, 8-10 the B rows, 11S 12.
struct TSummedGrid : gridtest::TEditorGrid {
    explicit TSummedGrid(TEditorType type) : TEditorGrid(8)
    {
        Type = type;
        for (int r = 1; r < 8; ++r) {
            G->SetCells(1, r, "key" + std::to_string(r));
            G->SetCells(2, r, r % 2 ? "A" : "B");
            G->SetCells(3, r, std::to_string(r));
            G->SetCells(4, r, "w" + std::to_string(r));
        }
        Show();
        G->Grouping()->SetSummary(true);
        G->Group(2);
        G->GroupSum(2);
    }
    bool Open(int col, int row)
    {
        G->MoveColRow(col, row, true, false);
        G->SetFocus();
        G->ShowInplaceEdit();
        return G->SpecialEditorOpen() || G->EditorMode();
    }
    // Opens the editor and changes its value as a user would; false when
    // the kind opens no control here.
    bool OpenAndChange(int col, int row)
    {
        if (!Open(col, row)) return false;
        switch (Type) {
        case TEditorType::edComboList: gui::sim::KeyDown(gui::VK_DOWN, {}, G->EditCtrl()); return true;
        case TEditorType::edSpinEdit: gui::sim::KeyDown(gui::VK_PRIOR, {}, G->EditCtrl()); return true;
        case TEditorType::edComboEdit: G->EditCombo()->SetText("55"); return true;
        case TEditorType::edCustom: Link.Ed->SetText("55"); return true;
        case TEditorType::edRichEdit: gui::sim::TypeText("55", G->InplaceRichEditIfAny()); return true;
        case TEditorType::edEditBtn: G->EditBtn()->SetText("55"); return true;
        default: return false;
        }
    }
    // What the changed editor stores in its cell when left by Enter.
    std::string StoredByEnter(int col, int row)
    {
        if (!OpenAndChange(col, row)) return "<no editor>";
        if (Type != TEditorType::edRichEdit) gui::sim::KeyDown(gui::VK_RETURN, {}, G->EditCtrl() ? G->EditCtrl() : Link.Ed);
        gui::Application->ProcessMessages();
        G->HideInplaceEdit();
        return G->Cells(col, row);
    }
    std::string Cells() const
    {
        std::string s;
        for (int r = 0; r < G->RowCount(); ++r) {
            for (int c = 0; c < G->AllColCount(); ++c) s += G->Cells(c, r) + "|";
            s += "\n";
        }
        return s;
    }
};

struct TReshape {
    const char* name;
    TCall run;
};

// Every public call that reshapes rows or columns and so closes an open
// editor first.
const std::vector<TReshape>& Reshapes()
{
    static const std::vector<TReshape> calls = {
        {"Group(1)", [](TExStringGrid& g) { g.Group(1); }},
        {"UnGroup, Group(1)", [](TExStringGrid& g) { g.UnGroup(); g.Group(1); }},
        {"UnGroup, SetRowCount(14), Group(3)",
         [](TExStringGrid& g) {
             g.UnGroup();
             g.SetRowCount(14);
             for (int r = 8; r < 14; ++r) g.SetCells(2, r, "n" + std::to_string(r));
             g.Group(3);
         }},
        {"UnGroup", [](TExStringGrid& g) { g.UnGroup(); }},
        {"SubGroup(3)", [](TExStringGrid& g) { g.SubGroup(3); }},
        {"ContractAll", [](TExStringGrid& g) { g.ContractAll(); }},
        {"QSortGroup",
         [](TExStringGrid& g) {
             g.SortSettings()->SetColumn(2);
             g.SortSettings()->SetDirection(TSortDirection::sdDescending);
             g.QSortGroup();
         }},
        {"MoveRow(9, 2)", [](TExStringGrid& g) { g.MoveRow(9, 2); }},
        {"SwapRows(2, 3)", [](TExStringGrid& g) { g.SwapRows(2, 3); }},
        {"InsertRows(2, 1)", [](TExStringGrid& g) { g.InsertRows(2, 1); }},
        {"RemoveRows(8, 1)", [](TExStringGrid& g) { g.RemoveRows(8, 1); }},
        {"HideRow(3)", [](TExStringGrid& g) { g.HideRow(3); }},
        {"InsertCols(1, 1)", [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"MoveColumn(3, 1)", [](TExStringGrid& g) { g.MoveColumn(3, 1); }},
        {"UnGroup, SetRowCount(5)", [](TExStringGrid& g) { g.UnGroup(); g.SetRowCount(5); }},
        {"SubGroup(3), SubUnGroup(3)", [](TExStringGrid& g) { g.SubGroup(3); g.SubUnGroup(3); }},
        {"InsertChildRow(7, 1)", [](TExStringGrid& g) { g.InsertChildRow(7, 1); }},
        {"RemoveChildRow(8)", [](TExStringGrid& g) { g.RemoveChildRow(8); }},
        {"RemoveCols(3, 1)", [](TExStringGrid& g) { g.RemoveCols(3, 1); }},
        {"HideColumn(1)", [](TExStringGrid& g) { g.HideColumn(1); }},
        {"UnGroup, QSort", [](TExStringGrid& g) { g.UnGroup(); g.SortSettings()->SetColumn(3); g.QSort(); }},
        {"UnGroup, RemoveDuplicates(2)", [](TExStringGrid& g) { g.UnGroup(); g.RemoveDuplicates(2, false); }},
        {"UnGroup, NarrowDown", [](TExStringGrid& g) { g.UnGroup(); g.NarrowDown("B", 2); }},
        {"GroupSum(2)", [](TExStringGrid& g) { g.GroupSum(2); }},
        {"GroupCount(3)", [](TExStringGrid& g) { g.GroupCount(3); }},
    };
    return calls;
}

const TEditorType kSpecialKinds[] = {TEditorType::edComboList, TEditorType::edComboEdit, TEditorType::edSpinEdit,
                                     TEditorType::edEditBtn,   TEditorType::edDateEdit,  TEditorType::edCheckBox,
                                     TEditorType::edRichEdit,  TEditorType::edCustom};

// Opened on the last summary row (or a data row) and left as it was: the
// call leaves every cell as the same call on the grid with no editor.
TEST(ReshapeUnderEditor, AnUnchangedEditorLeavesTheGridAsWithoutOne)
{
    for (const TReshape& call : Reshapes())
        for (TEditorType type : kSpecialKinds)
            for (int row : {11, 9}) {
                SCOPED_TRACE(testing::Message() << call.name << ", editor kind " << static_cast<int>(type) << " on row " << row);
                TSummedGrid plain(type);
                call.run(*plain.G);
                TSummedGrid edited(type);
                if (!edited.Open(2, row)) continue;
                call.run(*edited.G);
                EXPECT_EQ(edited.Cells(), plain.Cells());
            }
}

// Opened on a data row or the last summary row and changed: the call leaves
// the grid as the change stored in that cell first, then the call.
TEST(ReshapeUnderEditor, AChangedEditorWritesIntoItsOwnCellBeforeTheCall)
{
    for (const TReshape& call : Reshapes())
        for (TEditorType type : kSpecialKinds)
            for (int row : {11, 9}) {
                SCOPED_TRACE(testing::Message() << call.name << ", editor kind " << static_cast<int>(type) << " on row " << row);
                TSummedGrid probe(type);
                const std::string value = probe.StoredByEnter(2, row);
                if (value == "<no editor>") continue;
                TSummedGrid stored(type);
                stored.G->SetCells(2, row, value);
                call.run(*stored.G);
                TSummedGrid edited(type);
                ASSERT_TRUE(edited.OpenAndChange(2, row));
                call.run(*edited.G);
                EXPECT_EQ(edited.Cells(), stored.Cells());
            }
}

}  // namespace reshapeundereditor
