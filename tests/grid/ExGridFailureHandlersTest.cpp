// Failure paths of the string grid when a caller's handler does more than
// raise: it frees the grid, shrinks it during a move, cuts it down or
// reorders its rows while an operation walks them, or a caller's own
// editor link raises in one of its steps.  The grid touches nothing freed,
// keeps its current cell inside and every record whole.
#include <gtest/gtest.h>

#include "ExGridFailureRig.h"

using namespace exgridfailure;

// -- the freeing mode: a caller's handler frees the grid instead of raising

namespace {

// Input as the window system sends it: nothing more reaches a grid (or its
// editor) that a handler freed at the press or the key.
void ClickIfThere(gui::TWinControl* c, int x, int y)
{
    const gui::HWND h = c->Handle();
    gui::sim::MouseMove(c, x, y);
    if (gui::FindControl(h) == c) gui::sim::MouseDown(c, gui::TMouseButton::mbLeft, x, y);
    if (gui::FindControl(h) == c) gui::sim::MouseUp(c, gui::TMouseButton::mbLeft, x, y);
}

void KeyIfThere(uint16_t vk, gui::TWinControl* c, gui::TShiftState shift = {})
{
    const gui::HWND h = c->Handle();
    gui::sim::KeyDown(vk, shift, c);
    if (gui::FindControl(h) == c) gui::sim::KeyUp(vk, shift, c);
}

gui::TPoint Centre(TGridUnderTest& t, int c, int r)
{
    const gui::TRect rc = t.G->gui::TCustomGrid::CellRect(c, r);
    return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
}

void ClickCellIfThere(TGridUnderTest& t, int c, int r)
{
    const gui::TRect rc = t.CellRect(c, r);
    ClickIfThere(t.G, (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
}

void RightClickCellIfThere(TGridUnderTest& t, int c, int r)
{
    const gui::TPoint p = Centre(t, c, r);
    const gui::HWND h = t.G->Handle();
    gui::sim::MouseDown(t.G, gui::TMouseButton::mbRight, p.X, p.Y);
    if (gui::FindControl(h) == t.G) gui::sim::MouseUp(t.G, gui::TMouseButton::mbRight, p.X, p.Y);
}

// A press, three moves with the left button held and a release, each sent
// only while the grid is there.
void DragIfThere(TGridUnderTest& t, gui::TPoint from, gui::TPoint to)
{
    gui::TWinControl* c = t.G;
    const gui::HWND h = c->Handle();
    auto there = [c, h] { return gui::FindControl(h) == c; };
    const gui::TShiftState left{gui::TShiftStateItem::ssLeft};
    gui::sim::MouseDown(c, gui::TMouseButton::mbLeft, from.X, from.Y);
    if (there()) gui::sim::MouseMove(c, from.X + 4, from.Y, left);
    if (there()) gui::sim::MouseMove(c, to.X, to.Y, left);
    if (there()) gui::sim::MouseMove(c, to.X, to.Y + 1, left);
    if (there()) gui::sim::MouseUp(c, gui::TMouseButton::mbLeft, to.X, to.Y + 1);
}

// Two keys to the cell's special editor, the second only while it is there.
void KeysToEditorIfThere(TGridUnderTest& t, uint16_t first, uint16_t second)
{
    gui::TWinControl* e = t.G->EditCtrl();
    const gui::HWND h = e->Handle();
    KeyIfThere(first, e);
    if (gui::FindControl(h) == e) KeyIfThere(second, e);
}

// An editor open on row 3's first cell, a letter typed in it.
void TypeInCell(TGridUnderTest& t)
{
    t.G->SetFocus();
    t.G->FocusCell(1, 3);
    t.G->ShowEditor();
    gui::sim::TypeText("q", t.G->InplaceEditor());
}

// Check boxes in column 1 and buttons in column 4 of rows 1 to 3.
void WithCellControls(TGridUnderTest& t)
{
    for (int r = 1; r <= 3; ++r) {
        t.G->AddCheckBox(1, r, false, false);
        t.G->AddButton(4, r, 30, 14, "Go", TCellHAlign::haCenter, TCellVAlign::vaCenter);
    }
    t.G->SetFocus();
}

// The grid shown on its form, with the given options added.
TExStringGrid* ShownWith(TGridUnderTest& t, std::optional<gui::TGridOption> option = std::nullopt)
{
    if (option) t.G->SetOptions(t.G->Options() + gui::TGridOptions{*option});
    t.Form.Show();
    return t.G;
}

// A shown, focused grid with a floating footer, the current cell (2,3).
auto* FocusedUnderAFooter(TGridUnderTest& t)
{
    WithFooter(t);
    t.G->SetFocus();
    ShownWith(t);
    t.G->FocusCell(2, 3);
    return t.G->Navigation();
}

void WithClipboardKeys(TGridUnderTest& t)
{
    t.G->SetFocus();
    t.G->Navigation()->SetAllowClipboardShortCuts(true);
    t.G->SelectRange(1, 2, 1, 2);
}

// Row 2 is a node; its button sits at the left of the fixed column.
void ClickNodeButtonIfThere(TGridUnderTest& t)
{
    const gui::TRect r = t.G->gui::TCustomGrid::CellRect(0, 2);
    ClickIfThere(t.G, r.Left + 6, (r.Top + r.Bottom) / 2);
}

struct TFreeingOperation {
    const char* Name;
    std::function<void(TGridUnderTest&)> Setup, Act;
};

// The operations whose events a caller may answer by freeing the grid
// (a click, a check-box or button click, a key, an edit ended, a progress
// report that lets the user close the window).
const std::vector<TFreeingOperation>& FreeingOperations()
{
    using T = TGridUnderTest;
    static const std::vector<TFreeingOperation> ops = {
        {"click a cell", Nothing, [](T& t) { ClickCellIfThere(t, 3, 4); }},
        {"click a check box", WithCellControls, [](T& t) { ClickCellIfThere(t, 1, 2); }},
        {"Space on a check box",
         [](T& t) {
             WithCellControls(t);
             t.G->FocusCell(1, 2);
         },
         [](T& t) { KeyIfThere(gui::VK_SPACE, t.G); }},
        {"click a cell button", WithCellControls, [](T& t) { ClickCellIfThere(t, 4, 2); }},
        {"Enter advance", [](T& t) { t.G->SetFocus(); }, [](T& t) { KeyIfThere(gui::VK_RETURN, t.G); }},
        {"Tab to the next row",
         [](T& t) {
             t.G->SetFocus();
             t.G->FocusCell(kGridCols - 1, 2);
         },
         [](T& t) { KeyIfThere(gui::VK_TAB, t.G); }},
        {"arrow down", [](T& t) { t.G->SetFocus(); }, [](T& t) { KeyIfThere(gui::VK_DOWN, t.G); }},
        {"filter the rows",
         [](T& t) { t.G->Filter()->FindOrAddColumn(2)->SetCondition("y"); },
         [](T& t) { t.G->SetFilterActive(true); }},
        {"narrow down the rows", Nothing, [](T& t) { t.G->NarrowDown("y", 2); }},
        {"edit a cell", TypeInCell, [](T& t) { KeyIfThere(gui::VK_RETURN, t.G->InplaceEditor()); }},
        {"Tab out of an edited cell", TypeInCell, [](T& t) { KeyIfThere(gui::VK_TAB, t.G->InplaceEditor()); }},
        {"arrow down out of an edited cell", TypeInCell, [](T& t) { KeyIfThere(gui::VK_DOWN, t.G->InplaceEditor()); }},
        {"Escape in an edited cell", TypeInCell, [](T& t) { KeyIfThere(gui::VK_ESCAPE, t.G->InplaceEditor()); }},
        {"click another cell while editing", TypeInCell, [](T& t) { ClickCellIfThere(t, 2, 5); }},
        {"edit a cell of the last row, Tab at its end",
         [](T& t) {
             t.G->SetFocus();
             t.G->FocusCell(kGridCols - 1, kRows - 1);
             t.G->ShowEditor();
             gui::sim::TypeText("q", t.G->InplaceEditor());
         },
         [](T& t) { KeyIfThere(gui::VK_TAB, t.G->InplaceEditor()); }},
        {"Insert key under a footer", [](T& t) { FocusedUnderAFooter(t)->SetAllowInsertRow(true); },
         [](T& t) { KeyIfThere(gui::VK_INSERT, t.G); }},
        {"Insert key after, under a footer",
         [](T& t) {
             auto* n = FocusedUnderAFooter(t);
             n->SetAllowInsertRow(true);
             n->SetInsertPosition(TInsertPosition::pInsertAfter);
         },
         [](T& t) { KeyIfThere(gui::VK_INSERT, t.G); }},
        {"Delete key under a footer", [](T& t) { FocusedUnderAFooter(t)->SetAllowDeleteRow(true); },
         [](T& t) { KeyIfThere(gui::VK_DELETE, t.G); }},
        {"Down at the last row appends, under a footer",
         [](T& t) {
             FocusedUnderAFooter(t)->SetAppendOnArrowDown(true);
             t.G->FocusCell(2, t.G->RowCount() - 2);
         },
         [](T& t) { KeyIfThere(gui::VK_DOWN, t.G); }},
        {"Down at the last row appends",
         [](T& t) {
             t.G->SetFocus();
             t.G->Navigation()->SetAppendOnArrowDown(true);
             t.G->FocusCell(2, t.G->RowCount() - 1);
         },
         [](T& t) { KeyIfThere(gui::VK_DOWN, t.G); }},
        {"Enter at the last cell appends",
         [](T& t) {
             t.G->SetFocus();
             t.G->Navigation()->SetAdvanceInsert(true);
             t.G->Navigation()->SetAdvanceDirection(TAdvanceDirection::adLeftRight);
             t.G->FocusCell(kGridCols - 1, t.G->RowCount() - 1);
         },
         [](T& t) { KeyIfThere(gui::VK_RETURN, t.G); }},
        {"Ctrl+C", WithClipboardKeys, [](T& t) { KeyIfThere('C', t.G, {gui::TShiftStateItem::ssCtrl}); }},
        {"Ctrl+X", WithClipboardKeys, [](T& t) { KeyIfThere('X', t.G, {gui::TShiftStateItem::ssCtrl}); }},
        {"Ctrl+V",
         [](T& t) {
             WithClipboardKeys(t);
             t.G->CopySelectionToClipboard();
             t.G->SelectRange(3, 4, 5, 6);
         },
         [](T& t) { KeyIfThere('V', t.G, {gui::TShiftStateItem::ssCtrl}); }},
        {"click a header to sort", [](T& t) { ShownWith(t)->SortSettings()->SetShow(true); },
         [](T& t) { ClickCellIfThere(t, 1, 0); }},
        {"click a header to sort, under a footer",
         [](T& t) {
             FocusedUnderAFooter(t);
             t.G->SortSettings()->SetShow(true);
         },
         [](T& t) { ClickCellIfThere(t, 4, 0); }},
        {"click a node button to contract", [](T& t) { ShownWith(t)->AddNode(2, 3); }, ClickNodeButtonIfThere},
        {"click a node button to expand",
         [](T& t) {
             ShownWith(t)->AddNode(2, 3);
             t.G->ContractNode(2);
         },
         ClickNodeButtonIfThere},
        {"size a column by drag", [](T& t) { ShownWith(t, gui::TGridOption::goColSizing); },
         [](T& t) {
             const gui::TRect r = t.G->gui::TCustomGrid::CellRect(1, 0);
             const int y = (r.Top + r.Bottom) / 2;
             DragIfThere(t, {r.Right - 1, y}, {r.Right + 30, y});
         }},
        {"size a row by drag", [](T& t) { ShownWith(t, gui::TGridOption::goRowSizing); },
         [](T& t) {
             const gui::TRect r = t.G->gui::TCustomGrid::CellRect(0, 2);
             const int x = (r.Left + r.Right) / 2;
             DragIfThere(t, {x, r.Bottom - 1}, {x, r.Bottom + 20});
         }},
        {"move a column by drag", [](T& t) { ShownWith(t, gui::TGridOption::goColMoving); },
         [](T& t) { DragIfThere(t, Centre(t, 1, 0), Centre(t, 3, 0)); }},
        {"move a row by drag", [](T& t) { ShownWith(t, gui::TGridOption::goRowMoving); },
         [](T& t) { DragIfThere(t, Centre(t, 0, 2), Centre(t, 0, 5)); }},
        {"click the check-all box of the header",
         [](T& t) {
             ShownWith(t)->MouseActions()->SetCheckAllCheck(true);
             t.G->AddCheckBoxColumn(4, false, false);
             t.G->AddCheckBox(4, 0, false, false);
         },
         [](T& t) { ClickCellIfThere(t, 4, 0); }},
        {"type in the search footer",
         [](T& t) {
             ShownWith(t)->SearchFooter()->SetVisible(true);
             t.Settle();
         },
         [](T& t) { KeyIfThere('I', t.G->SearchPanel()->Edit()); }},
        {"right click a cell", [](T& t) { ShownWith(t); }, [](T& t) { RightClickCellIfThere(t, 2, 3); }},
        {"combo list editor: choose by key",
         [](T& t) {
             t.G->SetFocus();
             t.G->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
                 if (c == 1) e = TEditorType::edComboList;
             };
             t.G->EditCombo()->Items()->Clear();
             for (const char* s : {"apple", "fig", "pear"}) t.G->EditCombo()->Items()->Add(s);
             t.G->FocusCell(1, 2);
             t.G->ShowInplaceEdit();
         },
         [](T& t) { KeysToEditorIfThere(t, gui::VK_DOWN, gui::VK_RETURN); }},
        {"spin editor: step by key",
         [](T& t) {
             t.G->SetFocus();
             t.G->SetCells(4, 2, "5");
             t.G->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
                 if (c == 4) e = TEditorType::edSpinEdit;
             };
             t.G->FocusCell(4, 2);
             t.G->ShowInplaceEdit();
         },
         [](T& t) { KeysToEditorIfThere(t, gui::VK_PRIOR, gui::VK_RETURN); }},
    };
    return ops;
}

// The events a caller answers by freeing the grid, picked from the event
// table by name: clicks (of a cell, a check box, a button, a radio, a
// header), the notices that something is done (an edit, a change, a move,
// a sizing, a node contracted or expanded, a row added, inserted or
// deleted, a clipboard key, a footer counted or searched), the focus left,
// and progress reports (the user closes the window meanwhile).  Not the
// queries (OnCanClickCell, OnSelectCell, OnGetDisplText, OnUpdateColumnSize
// ...), the paint events nor those asked in the middle of a change.
bool FreeingEvent(const std::string& event)
{
    static const std::set<std::string> events = [] {
        auto starts = [](const std::string& s, const char* p) { return s.rfind(p, 0) == 0; };
        auto ends = [](const std::string& s, const std::string& e) {
            return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
        };
        auto has = [](const std::string& s, const char* part) { return s.find(part) != std::string::npos; };
        std::set<std::string> names{"OnExit", "OnFooterCalc", "OnSearchFooterAction"};
        for (const Row& row : EventTable()) {
            const std::string e = row.Name;
            if (starts(e, "OnCan") || starts(e, "OnBefore") || starts(e, "OnUpdate")) continue;
            const bool click = has(e, "Click") || ends(e, "MouseUp");
            const bool done = ends(e, "Changed") || ends(e, "Change") || ends(e, "Done") || ends(e, "Moved") ||
                              ends(e, "Selected") || ends(e, "Node") || ends(e, "ColumnSize") || ends(e, "RowSize");
            const bool rows = starts(e, "OnAuto") && ends(e, "Row");
            const bool clipboard = starts(e, "OnClipboard") && !has(e, "Before");
            if (click || done || rows || clipboard || has(e, "Progress")) names.insert(e);
        }
        return names;
    }();
    return events.count(event) > 0;
}

// Freeing runs found to touch the freed grid and not mended yet (operation,
// event), skipped (a run would crash the suite) and printed as left: none.
const std::set<std::pair<std::string, std::string>> kFreeingLeft = {};

} // namespace

// Every event of those an operation fires, answered by freeing the grid on
// its first, second and last call: the grid touches nothing of itself after
// (run under the sanitizers), no exception comes out, and the form goes
// cleanly.
TEST(ExGridFailurePaths, AHandlerFreeingTheGridLeavesNothingDangling)
{
    for (const TFreeingOperation& op : FreeingOperations()) {
        std::map<std::string, int> fired;
        {
            TGridUnderTest t;
            op.Setup(t);
            t.Settle();
            t.Probes.Quiet();
            op.Act(t);
            fired = t.Probes.Calls();
        }
        std::cout << "freeing: TExStringGrid | " << op.Name << " |";
        for (const auto& [event, calls] : fired)
            if (FreeingEvent(event)) std::cout << " " << event << (kFreeingLeft.count({op.Name, event}) ? " (left)" : "");
        std::cout << std::endl;
        for (const auto& [event, calls] : fired)
            for (int at : FreeingEvent(event) && !kFreeingLeft.count({op.Name, event}) ? tectest::RaisePoints(calls)
                                                                                       : std::vector<int>{}) {
                SCOPED_TRACE(std::string(op.Name) + ": " + event + " freeing on call " + std::to_string(at));
                TAppExceptions app;
                auto t = std::make_unique<TGridUnderTest>();
                op.Setup(*t);
                t->Settle();
                t->Probes.Quiet();
                TFaultProbe& probe = ProbeOf(*t, event);
                probe.FreeAt = at;
                TGridUnderTest* rig = t.get();
                probe.Free = [rig] {
                    delete rig->G;
                    rig->G = nullptr;
                };
                EXPECT_NO_THROW(op.Act(*t));
                gui::Application->ProcessMessages();
                EXPECT_TRUE(app.Seen.empty()) << app.Seen.front();
                EXPECT_EQ(t->G, nullptr) << "the event was not called again";
                t.reset();
            }
    }
}

// -- the shrinking mode: a handler asked about a move removes rows or columns

namespace {

struct TShrinkingMove {
    const char* Name;
    std::function<void(TGridUnderTest&)> Setup, Act;
};

void KeyOn(TGridUnderTest& t, uint16_t vk, gui::TShiftState shift = {})
{
    TAppExceptions app;
    gui::sim::KeyDown(vk, shift, t.G);
    gui::sim::KeyUp(vk, shift, t.G);
}

// The moves a key, a click or Tab makes, each far enough that a grid cut
// down to 3 by 3 no longer holds the cell aimed at.
const std::vector<TShrinkingMove>& ShrinkingMoves()
{
    using T = TGridUnderTest;
    auto focus = [](int c, int r) {
        return [c, r](T& t) {
            t.G->SetFocus();
            t.G->FocusCell(c, r);
        };
    };
    static const std::vector<TShrinkingMove> moves = {
        {"arrow down", focus(1, 5), [](T& t) { KeyOn(t, gui::VK_DOWN); }},
        {"arrow right", focus(3, 5), [](T& t) { KeyOn(t, gui::VK_RIGHT); }},
        {"Page Down", focus(1, 1), [](T& t) { KeyOn(t, gui::VK_NEXT); }},
        {"End", focus(1, 5), [](T& t) { KeyOn(t, gui::VK_END); }},
        {"Ctrl+End", focus(1, 1), [](T& t) { KeyOn(t, gui::VK_END, {gui::TShiftStateItem::ssCtrl}); }},
        {"Tab to the next row", focus(kGridCols - 1, 5), [](T& t) { KeyOn(t, gui::VK_TAB); }},
        {"Enter advance", focus(1, 5), [](T& t) { KeyOn(t, gui::VK_RETURN); }},
        {"click a cell", focus(1, 1), [](T& t) {
             TAppExceptions app;
             t.ClickCell(4, 6);
         }},
        {"move from code", focus(1, 1), [](T& t) { t.G->FocusCell(4, 7); }},
    };
    return moves;
}

} // namespace

// OnSelectCell, OnRowChanging, OnColChanging or OnCellChanging cutting the
// grid down to 3 by 3 while it asks about a move: the current cell ends
// inside the grid as it is then, the grid paints, and the next key moves
// from there.
TEST(ExGridFailurePaths, AHandlerShrinkingTheGridDuringAMoveLeavesTheCurrentCellInside)
{
    for (const TShrinkingMove& move : ShrinkingMoves())
        for (const char* event : {"OnSelectCell", "OnRowChanging", "OnColChanging", "OnCellChanging"}) {
            TGridUnderTest t;
            move.Setup(t);
            t.Settle();
            t.Probes.Quiet();
            TFaultProbe& probe = ProbeOf(t, event);
            probe.FreeAt = 1;
            TGridUnderTest* rig = &t;
            probe.Free = [rig] {
                rig->G->SetRowCount(3);
                rig->G->SetColCount(3);
            };
            move.Act(t);
            if (probe.Calls == 0) continue;  // this move does not ask this event
            SCOPED_TRACE(std::string(move.Name) + ": " + event);
            EXPECT_EQ(t.G->RowCount(), 3);
            EXPECT_LT(t.G->Row(), t.G->RowCount());
            EXPECT_LT(t.G->Col(), t.G->ColCount());
            EXPECT_GE(t.G->Row(), t.G->FixedRows());
            EXPECT_GE(t.G->Col(), t.G->FixedCols());
            const gui::TGridRect sel = t.G->Selection();
            EXPECT_LT(sel.Bottom, t.G->RowCount());
            EXPECT_LT(sel.Right, t.G->ColCount());
            t.G->GetImage();
            t.G->FocusCell(1, 2);
            KeyOn(t, gui::VK_UP);
            EXPECT_EQ(t.G->Row(), 1);
        }
}

// "Leaving an empty row deletes it": OnRowChanging removes the row being
// left on the way to the last row.  The user lands on the row he aimed at,
// now the last one, and what he types goes there.
TEST(ExGridFailurePaths, LeavingAnEmptyRowThatAHandlerDeletesLandsOnTheRowAimedAt)
{
    const std::vector<std::pair<const char*, std::function<void(TGridUnderTest&)>>> ways = {
        {"arrow down", [](TGridUnderTest& t) { KeyOn(t, gui::VK_DOWN); }},
        {"Tab", [](TGridUnderTest& t) {
             t.G->FocusCell(kGridCols - 1, kRows - 2);
             KeyOn(t, gui::VK_TAB);
         }},
        {"click", [](TGridUnderTest& t) {
             TAppExceptions app;
             t.ClickCell(1, kRows - 1);
         }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        TGridUnderTest t;
        t.G->SetFocus();
        for (int c = 1; c < kGridCols; ++c) t.G->SetCells(c, kRows - 2, "");
        t.G->FocusCell(1, kRows - 2);
        t.Settle();
        TExStringGrid* g = t.G;
        g->OnRowChanging = [g](rtl::TObject*, int oldRow, int, bool&) {
            bool empty = true;
            for (int c = 1; c < g->ColCount(); ++c) empty = empty && g->Cells(c, oldRow).empty();
            if (empty) g->RemoveRows(oldRow, 1);
        };
        way(t);
        ASSERT_EQ(g->RowCount(), kRows - 1);
        EXPECT_EQ(g->Row(), kRows - 2);
        EXPECT_EQ(g->Cells(1, g->Row()), kWords[kRows - 2]);
    }
}

// -- a handler cutting the grid down in the middle of an operation that walks rows

namespace {

// What a run whose handler cut the grid down to 3 rows left wrong ("" when
// the grid is whole): the fixed row kept, every data row one of the rows
// the grid had (no scratch or copied row, none twice), a sort leaving the
// rows the handler left, the current cell inside, a paint, and the same
// operation run again from the start ending as a clean run does.
std::string CheckCutRun(const TOperation& op, const TReference& ref, const std::string& event, int at)
{
    auto t = std::make_unique<TGridUnderTest>();
    op.Setup(*t);
    t->Settle();
    t->Probes.Quiet();
    TFaultProbe& probe = ProbeOf(*t, event);
    TExStringGrid* g = t->G;
    probe.FreeAt = at;
    probe.Free = [g] { g->SetRowCount(3); };
    std::string wrong;
    {
        TAppExceptions app;
        try {
            op.Act(*t);
        } catch (const std::exception& e) {
            wrong += std::string(" raised ") + e.what() + ";";
        }
    }
    if (g->FixedRows() != 1 || g->Cells(1, 0) != "h1") wrong += " the fixed row lost;";
    const bool sort = std::string(op.Name).rfind("sort", 0) == 0;
    if (sort && g->RowCount() != 3) wrong += " the sort left " + std::to_string(g->RowCount()) + " rows;";
    std::set<std::string> words(std::begin(kWords), std::end(kWords)), seen;
    const bool footerRow =
        g->FloatingFooter()->Visible() && g->FloatingFooter()->FooterStyle() == TFooterStyle::fsFixedLastRow;
    const int footers = std::max(g->FixedFooters(), footerRow ? 1 : 0);
    for (int r = g->FixedRows(); r < g->RowCount() - footers; ++r) {
        if (g->IsNode(r) || g->IsSummary(r)) continue;
        const std::string w = g->Cells(1, r);
        if (!words.count(w) || !seen.insert(w).second) wrong += " row " + std::to_string(r) + " [" + w + "];";
    }
    if (g->Row() < g->FixedRows() || g->Row() >= g->RowCount() || g->Col() >= g->ColCount())
        wrong += " the current cell outside;";
    g->GetImage();
    try {
        RunFromTheStart(*t, op);
        const std::string end = State(*g);
        if (end != ref.After && end != ref.AgainAfter) wrong += " a second run ended otherwise:\n" + end;
    } catch (const std::exception& e) {
        wrong += std::string(" a second run raised ") + e.what() + ";";
    }
    return wrong;
}

} // namespace

// Cut-down runs known to leave the grid wrong (operation, event), left to
// mend; a pair that runs whole fails the test until it leaves the list.
const std::set<std::pair<std::string, std::string>> kKnownCutFaults = {};

// Every handler a sort, a grouping, a filter, a search or a node call asks
// cuts the grid down to 3 rows on its 1st, 2nd or last call: the operation
// stops on the rows the handler left, whole.
TEST(ExGridFailurePaths, AHandlerCuttingTheGridDownWhileAnOperationWalksItsRowsLeavesItWhole)
{
    const std::set<std::string> walking = {"sort by text",     "sort by custom compare", "sort by raw compare",
                                           "group",            "ungroup",                "contract node",
                                           "expand node",      "contract all",           "filter",
                                           "find",             "group under a footer",   "filter the rows",
                                           "narrow down the rows"};
    using T = TGridUnderTest;
    // Walks of rows the table of raising runs has no row for: the sorts by
    // an index list and inside groups, a sort over merged blocks, a merge.
    std::vector<TOperation> ops = {
        {"sort by an index list",
         [](T& t) {
             t.G->SortIndexes()->AddIndex(2, true);
             t.G->SortIndexes()->AddIndex(1, false);
         },
         [](T& t) { t.G->QSortIndexed(); }},
        {"sort inside the groups",
         [](T& t) {
             t.G->Group(2);
             t.G->SortSettings()->SetColumn(1);
         },
         [](T& t) { t.G->QSortGroup(); }},
        {"sort over merged blocks", WithMergedColumn, [](T& t) { t.G->Sort(3, TSortDirection::sdAscending); }},
        {"merge a column",
         [](T& t) {
             for (int r = 1; r < kRows; ++r) t.G->SetCells(4, r, r <= 3 ? "m" : "n");
         },
         [](T& t) {
             t.G->MergedColumns()->Add(4);
             t.G->MergedColumnsChange();
         }},
    };
    for (const TOperation& op : Operations())
        if (walking.count(op.Name)) ops.push_back(op);
    tectest::TInjectionTally tally;
    std::set<std::pair<std::string, std::string>> faulty;
    for (const TOperation& op : ops) {
        const TReference ref = QuietRun(op);
        for (const auto& [event, calls] : ref.Calls)
            for (int at : tectest::RaisePoints(calls)) {
                tally.Add(op.Name, event);
                const std::string wrong = CheckCutRun(op, ref, event, at);
                if (wrong.empty()) continue;
                faulty.insert({op.Name, event});
                if (!kKnownCutFaults.count({op.Name, event}) || std::getenv("TEC_SHOW_KNOWN"))
                    ADD_FAILURE() << op.Name << ": " << event << " cutting on call " << at << ":" << wrong;
            }
    }
    std::cout << "string grid, cut down: " << tally.Events.size() << " events, " << tally.Runs << " runs over "
              << tally.EventsByOperation.size() << " operations, " << faulty.size() << " known faults\n";
    for (const auto& known : kKnownCutFaults)
        EXPECT_TRUE(faulty.count(known)) << known.first << ": " << known.second << " is whole now; take it off the list";
}

namespace {

// The records of the grid, in no order: each shown row's cells and each
// hidden row's, marked shown or hidden, without the records that hold
// `leaveOut` (a record a handler removed).  A value written into another
// record, or a row shown or hidden against the filter, changes them.
std::multiset<std::string> Records(TExStringGrid& g, const std::string& leaveOut)
{
    std::multiset<std::string> records;
    auto keep = [&](std::string record) {
        if (leaveOut.empty() || record.find("|" + leaveOut + "|") == std::string::npos) records.insert(record);
    };
    for (int r = 1; r < g.RowCount(); ++r) {
        std::string s = "shown";
        for (int c = 0; c < g.ColCount(); ++c) s += "|" + g.Cells(c, r);
        keep(s + "|");
    }
    for (int i = 0; i < g.NumHiddenRows(); ++i) {
        const TGridItem* item = g.GridItems()->Items(i);
        std::string s = "hidden";
        for (int c = 0; c < item->Items()->Count(); ++c) s += "|" + item->Items()->Strings(c);
        keep(s + "|");
    }
    return records;
}

std::string Listed(const std::multiset<std::string>& records)
{
    std::string s;
    for (const std::string& r : records) s += "\n    " + r;
    return s;
}

// What a handler does to the rows in the middle of an operation.  Leaves:
// the record the change takes out of the result.
struct TReshape {
    const char* Name;
    std::function<void(TGridUnderTest&)> Act;
    const char* Leaves;
};

void RemoveShownRecord(TGridUnderTest& t, const std::string& word)
{
    for (int r = 1; r < t.G->RowCount(); ++r)
        if (t.G->Cells(1, r) == word) {
            t.G->RemoveRows(r, 1);
            return;
        }
}

} // namespace

// A handler that sorts the rows or removes a record in the middle of an
// operation whose result does not hang on where the rows stand (filter,
// narrow down, edit, find, auto size), at its 1st, 2nd and last call of
// each event: every other record comes out as from a quiet run (a value
// written into the record edited, each row shown or hidden as the filter
// says), the current cell inside the grid.
TEST(ExGridFailurePaths, AHandlerReorderingOrRemovingRowsLeavesEveryRecordWhole)
{
    const std::set<std::string> positionFree = {"filter", "filter the rows", "narrow down the rows", "edit a cell", "find",
                                                "auto size"};
    const TReshape reshapes[] = {
        {"sorts the rows by the last column", [](TGridUnderTest& t) { t.G->Sort(kGridCols - 1, TSortDirection::sdDescending); },
         ""},
        {"removes the last record", [](TGridUnderTest& t) { RemoveShownRecord(t, "cherry"); }, "cherry"},
    };
    tectest::TInjectionTally tally;
    for (const TOperation& op : Operations()) {
        if (!positionFree.count(op.Name)) continue;
        const TReference ref = QuietRun(op);
        for (const TReshape& reshape : reshapes) {
            std::multiset<std::string> expected;
            {
                TGridUnderTest quiet;
                op.Setup(quiet);
                quiet.Settle();
                quiet.Probes.Quiet();
                op.Act(quiet);
                expected = Records(*quiet.G, reshape.Leaves);
            }
            for (const auto& [event, calls] : ref.Calls) {
                for (int at : tectest::RaisePoints(calls)) {
                    SCOPED_TRACE(std::string(op.Name) + ": " + event + " call " + std::to_string(at) + " " + reshape.Name);
                    tally.Add(op.Name, event);
                    auto t = std::make_unique<TGridUnderTest>();
                    op.Setup(*t);
                    t->Settle();
                    t->Probes.Quiet();
                    TFaultProbe& probe = ProbeOf(*t, event);
                    TGridUnderTest* rig = t.get();
                    probe.ReshapeAt = at;
                    probe.Reshape = [rig, &reshape] { reshape.Act(*rig); };
                    TAppExceptions app;
                    EXPECT_NO_THROW(op.Act(*t));
                    EXPECT_TRUE(app.Seen.empty());
                    t->Probes.Quiet();
                    const std::multiset<std::string> got = Records(*t->G, reshape.Leaves);
                    EXPECT_EQ(got, expected) << "got" << Listed(got) << "\n  expected" << Listed(expected);
                    EXPECT_LT(t->G->Row(), t->G->RowCount());
                    EXPECT_LT(t->G->Col(), t->G->ColCount());
                    EXPECT_NO_THROW(t->G->GetImage());
                    t.reset();
                }
            }
        }
    }
    std::cout << "string grid, reshaping handlers: " << tally.Events.size() << " events, " << tally.Runs
              << " runs over " << tally.EventsByOperation.size() << " operations\n";
}

// -- a caller's own editor link raising in one of its steps

namespace {

// A one-line edit as the caller's editor link, every step of it hit
// through the plan when it is the step under test.
struct TRaisingLink : TEditLink {
    using TEditLink::TEditLink;
    gui::TEdit* Ed = nullptr;
    tectest::TFaultPlan* Plan = nullptr;
    std::string Step;
    void Hit(const char* step)
    {
        if (Plan && Step == step) Plan->Hit();
    }
    void CreateEditor(gui::TWinControl* parent) override
    {
        Hit("CreateEditor");
        if (!Ed) {
            Ed = new gui::TEdit(this);
            Ed->OnKeyDown = [this](rtl::TObject* s, uint16_t& k, gui::TShiftState sh) { EditKeyDown(s, k, sh); };
        }
        Ed->SetParent(parent);
    }
    void EditKeyDown(rtl::TObject* sender, uint16_t& key, gui::TShiftState shift) override
    {
        Hit("EditKeyDown");
        TEditLink::EditKeyDown(sender, key, shift);
    }
    gui::TWinControl* GetEditControl() override
    {
        Hit("GetEditControl");
        return Ed;
    }
    void SetFocus(bool value) override
    {
        Hit("SetFocus");
        TEditLink::SetFocus(value);
    }
    void SetRect(const gui::TRect& r) override
    {
        Hit("SetRect");
        TEditLink::SetRect(r);
    }
    void SetVisible(bool value) override
    {
        Hit("SetVisible");
        TEditLink::SetVisible(value);
    }
    void DestroyEditor() override { Hit("DestroyEditor"); }
    void SetProperties() override { Hit("SetProperties"); }
    void SetCellProps(gui::TColor, gui::TFont*) override { Hit("SetCellProps"); }
    std::string GetEditorValue() override
    {
        Hit("GetEditorValue");
        return Ed ? Ed->Text() : std::string();
    }
    void SetEditorValue(const std::string& v) override
    {
        Hit("SetEditorValue");
        Ed->SetText(v);
        Ed->SetSelStart(static_cast<int>(v.size()));
    }
};

// A grid whose columns 2 and 3 edit through the raising link.
struct TLinkRig {
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    TRaisingLink Link{nullptr};
    TAppExceptions App;
    TLinkRig()
    {
        Form.SetBounds(100, 80, 700, 400);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 620, 300);
        G->SetColCount(6);
        G->SetRowCount(6);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        G->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
            if (c == 2 || c == 3) e = TEditorType::edCustom;
        };
        G->SetEditLink(&Link);
        G->SetCells(2, 2, "abc");
        Form.Show();
        G->SetFocus();
        G->MoveColRow(2, 2, true, false);
        gui::Application->ProcessMessages();
    }
    ~TLinkRig()
    {
        Link.Plan = nullptr;
        G->SetEditLink(nullptr);
    }
    std::string State()
    {
        std::ostringstream s;
        s << G->Cells(2, 2) << " cell " << G->Col() << "," << G->Row() << " editing " << G->SpecialEditorOpen();
        return s.str();
    }
};

} // namespace

// Each step of a caller's editor link raising on its 1st, 2nd ... call
// while a value is put in it and the edit is left (Down in the cell, a
// click elsewhere from the popup): the cell holds the old or the new value,
// no editor is left half open, and the same edit then works, paints and
// the grid goes cleanly.  The value is set in the link's editor rather
// than typed: a raising key handler drops the key it was given (the
// editor's own OnKeyDown, outside the grid), which the next test covers.
TEST(ExGridFailurePaths, ARaisingStepOfACallersEditorLinkLeavesTheGridWhole)
{
    for (const TEditStyle style : {TEditStyle::esInplace, TEditStyle::esPopup})
        for (const char* step : kLinkSteps) {
            const bool popup = style == TEditStyle::esPopup;
            if (!popup && std::string(step) == "DestroyEditor") continue;   // ends a popup edit only
            if (std::string(step) == "EditKeyDown") continue;                // the next test
            auto c = tectest::MakeCase<TLinkRig>(
                "TEditLink", step, popup ? "type in the popup editor, click elsewhere" : "type in the cell editor, Down",
                [step, style](TLinkRig& r, tectest::TFaultPlan& plan) {
                    r.Link.EditStyle = style;
                    r.Link.Plan = &plan;
                    r.Link.Step = step;
                },
                [popup](TLinkRig& r) {
                    r.G->SetFocus();
                    r.G->ShowInplaceEdit();
                    if (!r.Link.Ed || !r.Link.Ed->Visible()) return;
                    r.Link.Ed->SetText("d");
                    if (!popup) {
                        gui::sim::KeyDown(gui::VK_DOWN, {}, r.Link.Ed);
                        return;
                    }
                    const gui::TRect other = r.G->CellRect(4, 4);
                    gui::sim::Click(r.G, other.Left + 5, other.Top + 5);
                    gui::Application->ProcessMessages();
                },
                [](TLinkRig& r) {
                    r.G->SetCells(2, 2, "abc");
                    r.G->MoveColRow(2, 2, true, false);
                });
            c.Paint = [](TLinkRig& r) { r.G->GetImage(); };
            c.ErrorPath = [](TLinkRig& r) {
                const bool seen = !r.App.Seen.empty();
                r.App.Seen.clear();
                return seen;
            };
            for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
        }
}

// The link's key handler raising on Down: the key is dropped, the edit
// stays open with what was typed; the next Down stores it and moves on.
TEST(ExGridFailurePaths, ARaisingKeyStepOfACallersEditorLinkKeepsTheEditOpen)
{
    TLinkRig r;
    tectest::TFaultPlan plan;
    r.Link.Plan = &plan;
    r.Link.Step = "EditKeyDown";
    plan.RaiseOn(1);
    r.G->SetFocus();
    r.G->ShowInplaceEdit();
    ASSERT_TRUE(r.Link.Ed && r.Link.Ed->Visible());
    r.Link.Ed->SetText("d");
    try {
        gui::sim::KeyDown(gui::VK_DOWN, {}, r.Link.Ed);
    } catch (const tectest::TInjectedFault&) {
        r.App.Seen.push_back("raised to the caller");
    }
    EXPECT_FALSE(r.App.Seen.empty()) << "the fault went nowhere";
    EXPECT_EQ(r.State(), "abc cell 2,2 editing 1");
    EXPECT_TRUE(r.Link.Ed->Visible());
    gui::sim::KeyDown(gui::VK_DOWN, {}, r.Link.Ed);
    EXPECT_EQ(r.State(), "d cell 2,3 editing 0");
    EXPECT_NE(r.G->GetImage(), nullptr);
}

// The grid's own special editors: OnGetEditorProp raising while a spin or
// combo editor opens leaves the grid not editing, the editor hidden, and
// the next open works.
TEST(ExGridFailurePaths, ARaisingEditorHookWhileABuiltInEditorOpensLeavesNoEditorOpen)
{
    for (const TEditorType type : {TEditorType::edSpinEdit, TEditorType::edComboEdit}) {
        SCOPED_TRACE(static_cast<int>(type));
        TLinkRig r;
        r.G->OnGetEditorType = [type](rtl::TObject*, int c, int, TEditorType& e) {
            if (c == 2) e = type;
        };
        int calls = 0;
        r.G->OnGetEditorProp = [&calls](rtl::TObject*, int, int, TEditLink*) {
            if (++calls == 1) throw tectest::TInjectedFault(calls);
        };
        r.G->SetFocus();
        try {
            r.G->ShowInplaceEdit();
        } catch (const tectest::TInjectedFault&) {
            r.App.Seen.push_back("raised to the caller");
        }
        EXPECT_FALSE(r.App.Seen.empty()) << "the fault went nowhere";
        EXPECT_EQ(r.State(), "abc cell 2,2 editing 0");
        gui::TWinControl* editor = type == TEditorType::edSpinEdit ? static_cast<gui::TWinControl*>(r.G->EditSpin())
                                                                    : r.G->EditCombo();
        EXPECT_FALSE(editor->Visible());
        r.G->ShowInplaceEdit();
        EXPECT_EQ(r.State(), "abc cell 2,2 editing 1");
        EXPECT_TRUE(editor->Visible());
        EXPECT_NE(r.G->GetImage(), nullptr);
    }
}
