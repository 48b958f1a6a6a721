// An editor left open while the program moves rows or columns: what was
// typed reaches the row it was typed into, and no other row loses its text
// (the text editor, a spin editor and an inline form control; then every
// call that reshapes the grid under each special editor, and a combo
// handler that inserts a row).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "grid/ExControlEdit.h"
#include "grid/ExGrid.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

#include "EditorGrid.h"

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

namespace {

using Table = std::vector<std::vector<std::string>>;
using Call = std::function<void(TExStringGrid&)>;

// A grid of 6 columns x 8 rows whose cells each editor type edits: column
// 1 holds the rows' keys, 3 the edited values v1..v7, 4 w1..w7.
struct SpecialEditorSetup : gridtest::TEditorGrid {
    explicit SpecialEditorSetup(TEditorType type, const Call& before = nullptr) : TEditorGrid(8)
    {
        Type = type;
        for (int r = 1; r < 8; ++r) {
            G->SetCells(1, r, "key" + std::to_string(r));
            G->SetCells(3, r, "v" + std::to_string(r));
            G->SetCells(4, r, "w" + std::to_string(r));
        }
        if (before) before(*G);
        Show();
    }
    gui::TWinControl* Control() const
    {
        gui::TWinControl* c = nullptr;
        if (Type == TEditorType::edRichEdit) c = G->InplaceRichEditIfAny();
        else if (Type == TEditorType::edCustom) c = Link.Ed;
        else c = G->EditCtrl();
        return c && c->Visible() ? c : nullptr;
    }
    // Opens the editor on key3's value (3, 3) and changes what it holds.
    void EditKeyThree()
    {
        G->MoveColRow(3, 3, true, false);
        G->ShowInplaceEdit();
        gui::TWinControl* c = Control();
        ASSERT_NE(c, nullptr) << "no editor opened";
        switch (Type) {
        case TEditorType::edComboList: gui::sim::KeyDown(gui::VK_DOWN, {}, c); break;
        // (A spin steps a number only: the text v3 it leaves as it is.)
        case TEditorType::edSpinEdit: G->EditSpin()->SetText("5"); gui::sim::KeyDown(gui::VK_PRIOR, {}, c); break;
        case TEditorType::edComboEdit: G->EditCombo()->SetText("NEW"); break;
        case TEditorType::edCustom: Link.Ed->SetText("NEW"); break;
        case TEditorType::edRichEdit: gui::sim::TypeText("NEW", c); break;
        default: ASSERT_NE(dynamic_cast<gui::TCustomEdit*>(c), nullptr); dynamic_cast<gui::TCustomEdit*>(c)->SetText("NEW");
        }
    }
    // Enter in the editor if it is still open (the rich editor, where
    // Enter starts a paragraph, is closed by the grid).
    void Leave()
    {
        gui::TWinControl* c = Control();
        if (c && Type != TEditorType::edRichEdit) gui::sim::KeyDown(gui::VK_RETURN, {}, c);
        gui::Application->ProcessMessages();
        if (G->SpecialEditorOpen()) G->HideInplaceEdit();
    }
    Table Cells() const
    {
        Table t;
        for (int r = 0; r < G->RowCount(); ++r) {
            t.emplace_back();
            for (int c = 0; c < G->ColCount(); ++c) t.back().push_back(G->Cells(c, r));
        }
        return t;
    }
};

const TEditorType SpecialKinds[] = {TEditorType::edComboEdit, TEditorType::edComboList,   TEditorType::edEditBtn,
                                    TEditorType::edUnitEditBtn, TEditorType::edCustom, TEditorType::edRichEdit,
                                    TEditorType::edSpinEdit};

// What the editor of type stores into key3's cell when left with nothing moved.
std::string StoredByEditor(TEditorType type)
{
    SpecialEditorSetup s(type);
    s.EditKeyThree();
    s.Leave();
    return s.G->Cells(3, 3);
}

} // namespace

// Every call that moves, inserts or removes rows or columns, made while a
// special editor with a changed value is open on key3's cell, then the
// editor left: the grid holds what storing the value first and then making
// the call gives.  (The editor, writing by its place, wrote into the row or
// column that came to stand there.)
TEST(OpenEditor, EveryReshapingCallUnderAnOpenSpecialEditor)
{
    const auto node = [](TExStringGrid& g) { g.AddNode(1, 3); };
    struct Op {
        const char* name;
        Call before, run;
    } ops[] = {
        {"InsertRows", nullptr, [](TExStringGrid& g) { g.InsertRows(1, 2); }},
        {"RemoveRows", nullptr, [](TExStringGrid& g) { g.RemoveRows(1, 1); }},
        {"RemoveRowsEx", nullptr, [](TExStringGrid& g) { g.RemoveRowsEx(1, 1); }},
        {"RemoveRowBlock", nullptr, [](TExStringGrid& g) { g.RemoveRowBlock(1, 1); }},
        {"RemoveDuplicates", [](TExStringGrid& g) { g.SetCells(4, 2, "w1"); },
         [](TExStringGrid& g) { g.RemoveDuplicates(4, true); }},
        {"MoveRow down", nullptr, [](TExStringGrid& g) { g.MoveRow(3, 6); }},
        {"MoveRow over it", nullptr, [](TExStringGrid& g) { g.MoveRow(6, 1); }},
        {"MoveColumn", nullptr, [](TExStringGrid& g) { g.MoveColumn(3, 1); }},
        {"SetRowCount cutting its row", nullptr, [](TExStringGrid& g) { g.SetRowCount(3); }},
        {"SetColCount cutting its column", nullptr, [](TExStringGrid& g) { g.SetColCount(2); }},
        {"InsertNormalRow", nullptr, [](TExStringGrid& g) { g.InsertNormalRow(1); }},
        {"RemoveNormalRow", nullptr, [](TExStringGrid& g) { g.RemoveNormalRow(1); }},
        {"InsertChildRow", node, [](TExStringGrid& g) { g.InsertChildRow(1, 2); }},
        {"RemoveChildRow", node, [](TExStringGrid& g) { g.RemoveChildRow(2); }},
        {"InsertCols", nullptr, [](TExStringGrid& g) { g.InsertCols(1, 1); }},
    };
    for (TEditorType type : SpecialKinds) {
        const std::string value = StoredByEditor(type);
        ASSERT_NE(value, "v3") << "editor type " << static_cast<int>(type) << " changed nothing";
        for (const Op& op : ops) {
            SpecialEditorSetup stored(type, op.before);
            stored.G->SetCells(3, 3, value);
            op.run(*stored.G);
            SpecialEditorSetup edited(type, op.before);
            edited.EditKeyThree();
            op.run(*edited.G);
            edited.Leave();
            EXPECT_EQ(edited.Cells(), stored.Cells()) << op.name << ", editor type " << static_cast<int>(type);
        }
    }
}

// A list combo's change handler that inserts a row at the top while the
// user picks an item: the pick goes into the row it was made in.
TEST(OpenEditor, AComboHandlerInsertingARowKeepsThePickInItsRow)
{
    SpecialEditorSetup s(TEditorType::edComboList);
    s.G->SetCells(3, 3, "alpha");  // in the list: opening fires no change
    s.G->OnComboChange = [&s](rtl::TObject*, int, int, int, const std::string&) { s.G->InsertRows(1, 1); };
    s.EditKeyThree();  // Down picks "beta"
    s.Leave();
    EXPECT_FALSE(s.G->SpecialEditorOpen());
    std::vector<std::string> rows;
    for (int r = 1; r < s.G->RowCount(); ++r) rows.push_back(s.G->Cells(1, r) + ":" + s.G->Cells(3, r));
    EXPECT_EQ(rows, (std::vector<std::string>{":", "key1:v1", "key2:v2", "key3:beta", "key4:v4", "key5:v5", "key6:v6",
                                              "key7:v7"}));
}

// The same handler reached as the combo opens (the cell's text is not in
// the list: the first item is chosen): the editor closes with nothing
// written, no control stays shown over another row, and the next edit
// works.
TEST(OpenEditor, AComboHandlerInsertingARowAsTheComboOpens)
{
    SpecialEditorSetup s(TEditorType::edComboList);
    s.G->OnComboChange = [&s](rtl::TObject*, int, int, int, const std::string&) { s.G->InsertRows(1, 1); };
    s.G->MoveColRow(3, 3, true, false);
    s.G->ShowInplaceEdit();
    EXPECT_FALSE(s.G->SpecialEditorOpen());
    EXPECT_EQ(s.Control(), nullptr);
    s.Leave();
    auto rows = [&s] {
        std::vector<std::string> v;
        for (int r = 1; r < s.G->RowCount(); ++r) v.push_back(s.G->Cells(1, r) + ":" + s.G->Cells(3, r));
        return v;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{":", "key1:v1", "key2:v2", "key3:v3", "key4:v4", "key5:v5", "key6:v6",
                                                "key7:v7"}));
    s.G->OnComboChange = nullptr;
    s.G->MoveColRow(3, 3, true, false);  // key2's value now; Down picks "beta"
    s.G->ShowInplaceEdit();
    ASSERT_NE(s.Control(), nullptr);
    gui::sim::KeyDown(gui::VK_DOWN, {}, s.Control());
    s.Leave();
    EXPECT_EQ(rows(), (std::vector<std::string>{":", "key1:v1", "key2:beta", "key3:v3", "key4:v4", "key5:v5", "key6:v6",
                                                "key7:v7"}));
}
