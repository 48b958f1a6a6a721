// An editor left open while the program moves rows or columns: what was
// typed reaches the row it was typed into, and no other row loses its text
// (the text editor, a spin editor and an inline form control).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "grid/ExControlEdit.h"
#include "grid/ExGrid.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace grid;
using gui::TGridOption;

namespace {

enum class Kind { Text, Spin, Inline };

struct OpenEditorSetup {
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    Kind K;
    explicit OpenEditorSetup(Kind k) : K(k)
    {
        Form.SetBounds(0, 0, 700, 500);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(3);
        G->SetRowCount(6);
        G->SetDefaultRowHeight(30);
        G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing});
        if (k == Kind::Spin)
            G->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
                if (c == 1) e = TEditorType::edSpinEdit;
            };
        // Column 1 is edited, column 2 tells the rows apart.
        for (int r = 1; r < 6; ++r) {
            G->SetCells(1, r, Original(r));
            G->SetCells(2, r, Key(r));
        }
        Form.Show();
        G->SetFocus();
    }
    std::string Original(int r) const
    {
        if (K == Kind::Inline)
            return "<CONTROL TYPE=\"EDIT\" ID=\"e1\" VALUE=\"v" + std::to_string(r) + "\" WIDTH=\"60\">";
        return std::to_string(r);
    }
    static std::string Key(int r) { return "k" + std::to_string(10 - r); }
    std::string Typed() const
    {
        if (K != Kind::Inline) return "47";
        std::string t = Original(4);
        htmltext::SetControlValue(t, "e1", "47");
        return t;
    }
    // Opens the editor on row 4 and types "47" over its text.
    void EditRowFour()
    {
        if (K == Kind::Inline) {
            G->EditNextCellControl(1, 4, "");
            ASSERT_TRUE(G->InlineEdit()->Visible());
            G->InlineEdit()->SelectAll();
            gui::sim::TypeText("47", G->InlineEdit());
            return;
        }
        G->MoveColRow(1, 4, true, true);
        gui::sim::KeyPress(gui::VK_F2, {}, G);
        gui::sim::KeyPress('A', gui::TShiftState{gui::TShiftStateItem::ssCtrl}, nullptr);
        gui::sim::TypeText("47", nullptr);
    }
    void Finish()
    {
        if (K == Kind::Inline) G->SetFocus();
        else gui::sim::KeyPress(gui::VK_RETURN, {}, nullptr);
        gui::Application->ProcessMessages();
    }
    // Every row, hidden ones included, as the set of its two cells (a
    // column swap changes their order).
    std::multiset<std::set<std::string>> Rows() const
    {
        std::multiset<std::set<std::string>> rows;
        for (int r = 1; r < G->TotalRowCount(); ++r) {
            std::string a, b;
            G->GetAllCells(1, r, a);
            G->GetAllCells(2, r, b);
            rows.insert({a, b});
        }
        return rows;
    }
    std::multiset<std::set<std::string>> Expected() const
    {
        std::multiset<std::set<std::string>> rows;
        for (int r = 1; r < 6; ++r) rows.insert({r == 4 ? Typed() : Original(r), Key(r)});
        return rows;
    }
};

} // namespace

TEST(OpenEditor, RowsAndColumnsMovedUnderAnOpenEditorKeepEveryText)
{
    struct Op {
        const char* name;
        std::function<void(TExStringGrid*)> run;
    } ops[] = {
        {"sort", [](TExStringGrid* g) { g->SortSettings()->SetColumn(2); g->QSort(); }},
        {"quick sort", [](TExStringGrid* g) { g->QuickSort(2, 1, 5); }},
        {"swap rows", [](TExStringGrid* g) { g->SwapRows(4, 1); }},
        {"swap columns", [](TExStringGrid* g) { g->SwapColumns(1, 2); }},
        {"hide a row above", [](TExStringGrid* g) { g->HideRow(2); }},
    };
    for (Kind k : {Kind::Text, Kind::Spin, Kind::Inline})
        for (const Op& op : ops) {
            OpenEditorSetup s(k);
            s.EditRowFour();
            op.run(s.G);
            s.Finish();
            EXPECT_EQ(s.Rows(), s.Expected()) << op.name << ", editor kind " << static_cast<int>(k);
        }
}
