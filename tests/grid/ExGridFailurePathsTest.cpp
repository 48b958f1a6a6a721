// Failure paths of the string grid: every event a caller may handle raises
// on its first, second and last call inside each of the grid's main
// operations (sort, group, filter, advance, Tab, edit, paste, node
// collapse and expand, clear, insert, remove, move, find, paint ...).
// After each raise: the exception reached the caller (or, for input that
// comes as messages, the application's exception handler), the grid is as
// before the operation or as after it, the same operation run again fires
// the same events and ends as it should, the grid paints as a grid that
// never failed, and destroying it is clean.  The event table is checked
// against the headers' declarations.
#include <gtest/gtest.h>

#include "ExGridFailureRig.h"

using namespace exgridfailure;


TEST(ExGridFailurePaths, TheEventTableListsEveryEventTheHeadersDeclare)
{
    const std::string root = TEC_SOURCE_DIR;
    const std::set<std::string> declared = tectest::EventNames(
        {root + "/platform/gui/Grids.h", root + "/gridbase/BaseGrid.h", root + "/grid/ExGridEvents.h", root + "/grid/ExGridState.h",
         root + "/grid/ExGridRunState.h", root + "/grid/ExGridStructure.h", root + "/grid/ExGrid.h"},
        {"TCustomGrid", "TCustomDrawGrid", "TDrawGrid", "TStringGrid", "TBaseGrid", "TExGridState", "TExGridRunState",
         "TExGridStructure", "TExGridEvents", "TExStringGrid"});
    std::set<std::string> listed;
    for (const Row& row : EventTable()) EXPECT_TRUE(listed.insert(row.Name).second) << row.Name << " listed twice";
    EXPECT_EQ(listed, declared);
}

// Every class of the grid's folder, its sub-folders included, has each of
// its events in the folder's table: driven by a case here, in the grid's
// operation table (@table: checked by name), or given its reason.
TEST(ExGridFailurePaths, TheFolderTableListsEveryEventOfEveryClassOfTheFolder)
{
    const std::string src = TEC_SOURCE_DIR;
    const std::string tableFile = src + "/tests/grid/failure_events.txt";
    std::set<std::pair<std::string, std::string>> driven = {{"TFloatingFooter", "OnCalcFooter"}};
    for (const auto& p : tectest::CheckEventTable(src + "/grid", tableFile, driven)) ADD_FAILURE() << p;
    std::set<std::string> inOperationTable;
    for (const Row& row : EventTable()) inOperationTable.insert(row.Name);
    for (const auto& [key, status] : tectest::ReadEventTable(tableFile).Entries) {
        if (status != "@table") continue;
        EXPECT_EQ(inOperationTable.count(key.second), 1u) << key.first << " " << key.second << " is not in the operation table";
    }
}

// Every event the table does not mark is fired by one of the operations,
// and every event it marks is fired by none (else the mark is stale).
TEST(ExGridFailurePaths, EveryEventIsFiredByAnOperationOrMarkedWithItsReason)
{
    std::set<std::string> fired;
    for (const TOperation& op : Operations())
        for (const auto& [name, calls] : QuietRun(op).Calls) fired.insert(name);
    for (const Row& row : EventTable()) {
        if (row.NotFired) EXPECT_EQ(fired.count(row.Name), 0u) << row.Name << " fires; its mark is stale";
        else EXPECT_EQ(fired.count(row.Name), 1u) << row.Name << " is fired by no operation and not marked";
    }
}

// What one raising run left wrong ("" when the grid stayed whole).
std::string CheckRaisingRun(const TOperation& op, const TReference& ref, const std::string& event, int at)
{
    auto t = std::make_unique<TGridUnderTest>();
    op.Setup(*t);
    t->Settle();
    t->Probes.Quiet();
    for (auto& p : t->Probes.Probes)
        if (p.Name == event) p.RaiseAt = at;
    TAppExceptions app;
    bool raised = false;
    try {
        op.Act(*t);
    } catch (const TProbeFault&) {
        raised = true;
    }
    std::string wrong;
    if (!raised && !(op.ViaMessages && !app.Seen.empty())) wrong += " swallowed;";
    const std::string state = State(*t->G);
    if (state != ref.Before && state != ref.After && (ref.Refused.empty() || state != ref.Refused) &&
        (ref.Midway.empty() || state != ref.Midway)) {
        wrong += " half-done state:\n" + state;
        if (std::getenv("TEC_SHOW_KNOWN")) wrong += "before\n" + ref.Before + "after\n" + ref.After;
    }
    // The same operation again, from the start: the events, the end and the
    // picture of a clean run: the second one on a grid (the run after a
    // whole one), or the first (the raise left the grid as before, an
    // editor closed that a whole run would have left open).
    t->Probes.Quiet();
    try {
        RunFromTheStart(*t, op);
        const std::map<std::string, int> calls = Notices(t->Probes.Calls());
        const std::string end = State(*t->G);
        t->Probes.Quiet();
        const std::vector<gui::TColor> picture = Pixels(*t->G);
        const bool likeSecond = calls == Notices(ref.Again) && end == ref.AgainAfter && picture == ref.Pixels;
        const bool likeFirst = calls == Notices(ref.Calls) && end == ref.After && picture == ref.FirstPixels;
        if (!likeSecond && !likeFirst) {
            if (calls != Notices(ref.Again) && calls != Notices(ref.Calls)) wrong += " other events in a second run;";
            if (end != ref.AgainAfter && end != ref.After) wrong += " other state after a second run;";
            if (picture != ref.Pixels && picture != ref.FirstPixels) wrong += " other picture after a second run;";
            if (wrong.empty()) wrong += " a second run like neither clean run;";
            if (std::getenv("TEC_SHOW_KNOWN")) {
                wrong += "\nsecond run ended\n" + end + "first\n" + ref.After + "second\n" + ref.AgainAfter + "events:";
                for (const auto& [name, n] : calls) {
                    const auto clean = Notices(ref.Again);
                    const auto it = clean.find(name);
                    if (it == clean.end() || it->second != n)
                        wrong += " " + name + " " + std::to_string(n) + "/" + std::to_string(it == clean.end() ? 0 : it->second);
                }
                for (const auto& [name, n] : Notices(ref.Again))
                    if (!calls.count(name)) wrong += " " + name + " 0/" + std::to_string(n);
            }
        }
    } catch (const std::exception& e) {
        wrong += std::string(" a second run raised ") + e.what() + ";";
    }
    t.reset();
    return wrong;
}

// Raising runs known to leave the grid wrong (operation, event), left to
// mend: the list shrinks as they are mended (a pair that runs whole fails
// the test until it leaves the list).  TEC_SHOW_KNOWN=1 prints what each
// of them leaves.
const std::set<std::pair<std::string, std::string>> kKnownFaults = {};

TEST(ExGridFailurePaths, ARaisingHandlerLeavesTheGridWholeAtEveryCall)
{
    tectest::TInjectionTally tally;
    std::set<std::pair<std::string, std::string>> faulty;
    for (const TOperation& op : Operations()) {
        const TReference ref = QuietRun(op);
        for (const auto& [event, calls] : ref.Calls) {
            for (int at : tectest::RaisePoints(calls)) {
                const std::string wrong = CheckRaisingRun(op, ref, event, at);
                tally.Add(op.Name, event);
                if (wrong.empty()) continue;
                faulty.insert({op.Name, event});
                if (!kKnownFaults.count({op.Name, event}) || std::getenv("TEC_SHOW_KNOWN"))
                    ADD_FAILURE() << op.Name << ": " << event << " raising on call " << at << ":" << wrong;
            }
        }
    }
    std::cout << "string grid: " << tally.Events.size() << " events injected, " << tally.Runs << " raising runs over "
              << tally.EventsByOperation.size() << " operations, " << faulty.size() << " known faults\n";
    for (const auto& [op, events] : tally.EventsByOperation) {
        std::cout << "  " << op << ":";
        for (const std::string& e : events) std::cout << " " << e;
        std::cout << "\n";
    }
    for (const auto& known : kKnownFaults)
        EXPECT_TRUE(faulty.count(known)) << known.first << ": " << known.second << " is whole now; take it off the list";
}

namespace {

// Sends a key; a handler's raise may come back or go to the application.
void KeyRaising(uint16_t vk, gui::TWinControl* target)
{
    TAppExceptions app;
    try {
        gui::sim::KeyPress(vk, {}, target);
    } catch (const TProbeFault&) {
    }
}

} // namespace

// A change event raising while the Enter advance moves the cell leaves the
// grid asking OnCellChanging at the next move.
TEST(ExGridFailurePaths, ARaiseInTheEnterAdvanceLeavesOnCellChangingOn)
{
    struct Case {
        const char* Event;
        TAdvanceDirection Direction;
    };
    for (const Case& c : {Case{"OnRowChanging", TAdvanceDirection::adTopBottom},
                          Case{"OnSelectCell", TAdvanceDirection::adTopBottom},
                          Case{"OnColChanging", TAdvanceDirection::adLeftRight}}) {
        SCOPED_TRACE(c.Event);
        TGridUnderTest t;
        t.G->Navigation()->SetAdvanceDirection(c.Direction);
        t.G->SetFocus();
        t.G->ShowEditor();
        t.Settle();
        t.Probes.Quiet();
        ProbeOf(t, c.Event).RaiseAt = 1;
        KeyRaising(gui::VK_RETURN, t.G->InplaceEditor());
        ASSERT_EQ(ProbeOf(t, c.Event).Calls, 1) << "the advance did not reach the event";
        t.Probes.Quiet();
        if (t.G->EditorMode()) t.G->HideEditor();
        gui::sim::KeyPress(gui::VK_DOWN, {}, t.G);
        EXPECT_GE(ProbeOf(t, "OnCellChanging").Calls, 1);
    }
}

// A compare raising in a sort leaves the rows as before and the later
// clears telling OnCellsChanged.
TEST(ExGridFailurePaths, ARaisingCompareLeavesTheRowsAndLaterClearsTell)
{
    for (const char* event : {"OnCustomCompare", "OnRawCompare", "OnGetDisplText"}) {
        SCOPED_TRACE(event);
        TGridUnderTest t;
        const std::string before = State(*t.G);
        t.Probes.Quiet();
        ProbeOf(t, event).RaiseAt = 2;
        EXPECT_THROW(t.G->Sort(event == std::string("OnRawCompare") ? 3 : 2, TSortDirection::sdAscending), TProbeFault);
        EXPECT_EQ(State(*t.G), before);
        t.Probes.Quiet();
        t.G->ClearRows(2, 1);
        t.G->ClearNormalCells();
        EXPECT_EQ(ProbeOf(t, "OnCellsChanged").Calls, 2);
    }
}

// A grouping a compare stops is taken back whole: no grouping column, no
// rows put in, every column with its values; the next Group and UnGroup
// give the grid back as it was.
TEST(ExGridFailurePaths, AFailedGroupIsTakenBackWhole)
{
    for (int at : {1, 5}) {
        SCOPED_TRACE(at);
        TGridUnderTest t;
        const std::string before = State(*t.G);
        t.Probes.Quiet();
        ProbeOf(t, "OnCustomCompare").RaiseAt = at;
        EXPECT_THROW(t.G->Group(2), TProbeFault);
        EXPECT_EQ(t.G->GroupColumn(), -1);
        EXPECT_EQ(State(*t.G), before);
        t.Probes.Quiet();
        t.G->Group(2);
        EXPECT_EQ(t.G->GroupColumn(), 2);
        t.G->UnGroup();
        EXPECT_EQ(t.G->ColCount(), kGridCols);
        t.G->Sort(4, TSortDirection::sdAscending);
        TGridUnderTest fresh;
        fresh.G->Sort(4, TSortDirection::sdAscending);
        EXPECT_EQ(State(*t.G), State(*fresh.G));
    }
}

// A checker raising in the middle of a check of a range: the cells it
// corrected get their texts back, and StopCheck ends what StartCheck began.
TEST(ExGridFailurePaths, ARaisingCheckerIsTakenBack)
{
    struct Checker : gridbase::TExStringGridCheck {
        using TExStringGridCheck::TExStringGridCheck;
        int RaiseAt = 0, Calls = 0, Open = 0;
        std::string Correct(int, int, const std::string& s) override
        {
            if (++Calls == RaiseAt) throw TProbeFault("Correct raised");
            return s + "!";
        }
        void StartCheck() override { ++Open; }
        void StopCheck() override { --Open; }
    };
    for (int at : {1, 3, 8}) {
        SCOPED_TRACE(at);
        TGridUnderTest t;
        auto* checker = new Checker(&t.Form);
        checker->SetUseCorrect(true);
        t.G->SetCellChecker(checker);
        const std::string before = State(*t.G);
        checker->RaiseAt = at;
        EXPECT_THROW(t.G->CheckCol(false, 1), TProbeFault);
        EXPECT_EQ(State(*t.G), before);
        EXPECT_EQ(checker->Open, 0);
        checker->RaiseAt = 0;
        EXPECT_TRUE(t.G->CheckCol(false, 1) == false);
        EXPECT_NE(t.G->Cells(1, 1), kWords[0]);
        EXPECT_EQ(checker->Open, 0);
    }
}

// The owner form's own resize handler raising: the grid still stretches its
// column, and the exception reaches the form's caller.
TEST(ExGridFailurePaths, ARaisingFormResizeHandlerReachesItsCaller)
{
    gui::TForm form{nullptr};
    form.SetBounds(0, 0, 600, 400);
    form.OnResize = [](rtl::TObject*) { throw TProbeFault("form resize raised"); };
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 500, 300);
    g->SetColCount(3);
    g->SetDefaultColWidth(50);
    g->ColumnSize()->SetStretch(true);
    g->SetColWidths(2, 50);
    EXPECT_THROW(form.OnResize(&form), TProbeFault);
    EXPECT_GT(g->ColWidths(2), 150);
}



// A handler raising while an Enter ends an edit.  Before the value is
// validated the edit stays open on the typed text; while it is validated
// the value is refused (the cell's text back, the editor open on it); once
// it is in, the edit goes on from it, or (the editor's text written as it
// closes) the editor is closed as after a refused advance.  Whatever is
// typed next is validated, and the next Enter advances.
TEST(ExGridFailurePaths, ARaiseWhileEnterEndsAnEditLeavesNoUnvalidatedEdit)
{
    struct Case {
        const char* Event;
        int At;
        const char* CellAfterRaise;
        bool EditorOpen;
    };
    for (const Case& c : {Case{"OnGetDisplText", 1, "q", true}, Case{"OnSetEditText", 2, "q", false},
                          Case{"OnCellValidate", 1, "apple", true}, Case{"OnCellsChanged", 1, "apple", true}}) {
        SCOPED_TRACE(std::string(c.Event) + " at " + std::to_string(c.At));
        TGridUnderTest t;
        t.G->SetFocus();
        t.G->FocusCell(1, 3);
        t.G->ShowEditor();
        t.Settle();
        gui::sim::TypeText("q", t.G->InplaceEditor());
        t.Probes.Quiet();
        ProbeOf(t, c.Event).RaiseAt = c.At;
        KeyRaising(gui::VK_RETURN, t.G->InplaceEditor());
        ASSERT_GE(ProbeOf(t, c.Event).Calls, c.At) << "the Enter did not reach the event";
        EXPECT_EQ(t.G->Cells(1, 3), c.CellAfterRaise);
        EXPECT_EQ(t.G->EditorMode(), c.EditorOpen);
        EXPECT_EQ(t.G->Col(), 1);
        t.Probes.Quiet();
        if (!t.G->EditorMode()) t.G->ShowEditor();
        gui::sim::TypeText("z", t.G->InplaceEditor());
        gui::sim::KeyPress(gui::VK_RETURN, {}, t.G->InplaceEditor());
        EXPECT_EQ(ProbeOf(t, "OnCellValidate").Calls, 1);
        EXPECT_EQ(t.G->Cells(1, 3).back(), 'z');
        EXPECT_EQ(t.G->Col(), 2);
        EXPECT_FALSE(t.G->EditorMode());
    }
}

// A raising OnClickCell stops the press it reports: the next click on
// another cell selects it and opens no editor, as on a grid that never
// failed.
TEST(ExGridFailurePaths, ARaisingClickHandlerLeavesNoPressBehind)
{
    TGridUnderTest t;
    t.Settle();
    t.Probes.Quiet();
    ProbeOf(t, "OnClickCell").RaiseAt = 1;
    {
        TAppExceptions app;
        t.ClickCell(3, 4);
        EXPECT_EQ(app.Seen.size(), 1u);
    }
    EXPECT_EQ(t.G->GridState(), gui::TGridState::gsNormal);
    t.Probes.Quiet();
    t.G->FocusCell(1, 1);
    EXPECT_EQ(t.G->Row(), 1);
    t.ClickCell(3, 4);
    EXPECT_EQ(t.G->Col(), 3);
    EXPECT_EQ(t.G->Row(), 4);
    EXPECT_FALSE(t.G->EditorMode());
    EXPECT_EQ(ProbeOf(t, "OnClickCell").Calls, 1);
}

// A shown, focused grid with a floating footer (a row of its own) whose last
// column is counted, the current cell (2,3).
void FocusedWithFooter(TGridUnderTest& t)
{
    WithFooter(t);
    t.G->SetFocus();
    t.Form.Show();
    t.G->FocusCell(2, 3);
    t.Settle();
    t.Probes.Quiet();
}

// The check-all box of a header: a raising OnCheckBoxClick still turns the
// column's boxes with the header's, which stays turned: never the header
// checked over an unchecked column.
TEST(ExGridFailurePaths, ARaiseInACheckAllClickLeavesTheColumnWithItsHeader)
{
    for (const char* event : {"", "OnCheckBoxClick"}) {
        SCOPED_TRACE(*event ? event : "no raise");
        TGridUnderTest t;
        t.G->MouseActions()->SetCheckAllCheck(true);
        t.G->AddCheckBoxColumn(3, false, false);
        t.G->AddCheckBox(3, 0, false, false);
        t.Form.Show();
        t.Settle();
        t.Probes.Quiet();
        if (*event) ProbeOf(t, event).RaiseAt = 1;
        TAppExceptions app;
        t.ClickCell(3, 0);
        EXPECT_EQ(app.Seen.size(), *event ? 1u : 0u);
        bool header = false;
        t.G->GetCheckBoxState(3, 0, header);
        EXPECT_TRUE(header);
        for (int r = 1; r < kRows; ++r) {
            bool checked = false;
            t.G->GetCheckBoxState(3, r, checked);
            EXPECT_TRUE(checked) << "row " << r;
        }
    }
}

// The Delete key under a floating footer: a handler raising in the move
// back from the row removed leaves the current cell on a data row, as a
// refused move does, never on the footer's row where an editor would open
// on the footer.
TEST(ExGridFailurePaths, ARaiseInTheDeleteKeysMoveLeavesTheCellOffTheFooter)
{
    for (const char* event : {"OnRowChanging", "OnSelectCell", "OnCellChanging"}) {
        SCOPED_TRACE(event);
        TGridUnderTest t;
        t.G->Navigation()->SetAllowDeleteRow(true);
        FocusedWithFooter(t);
        ProbeOf(t, event).RaiseAt = 1;
        {
            TAppExceptions app;
            gui::sim::KeyPress(gui::VK_DELETE, {}, t.G);
            EXPECT_EQ(app.Seen.size(), 1u);
        }
        t.Probes.Quiet();
        EXPECT_EQ(t.G->RowCount(), kRows);
        EXPECT_LT(t.G->Row(), t.G->RowCount() - 1) << "the current cell is on the footer's row";
        EXPECT_NE(t.G->Cells(1, 3), "apple") << "the row was not deleted";
    }
}

// A row added by the Insert key (inserting after the current row) or by
// Down at the last row: a handler told of the new row, of its cells or of
// the footer's new count that raises leaves the grid as a clean run does,
// the row added and the cursor on it; the raise reaches the application.
TEST(ExGridFailurePaths, ARaiseInTheNoticesOfAnAddedRowLeavesTheGridAsAfter)
{
    struct TCase {
        const char* Name;
        std::function<void(TGridUnderTest&)> Setup;
        uint16_t Key;
        std::vector<const char*> Events;
    };
    auto insertAfter = [](TGridUnderTest& t) {
        t.G->Navigation()->SetAllowInsertRow(true);
        t.G->Navigation()->SetInsertPosition(TInsertPosition::pInsertAfter);
        FocusedWithFooter(t);
    };
    auto appendUnderFooter = [](TGridUnderTest& t) {
        t.G->Navigation()->SetAppendOnArrowDown(true);
        FocusedWithFooter(t);
        t.G->FocusCell(2, t.G->RowCount() - 2);
    };
    auto append = [](TGridUnderTest& t) {
        t.G->Navigation()->SetAppendOnArrowDown(true);
        t.G->SetFocus();
        t.Form.Show();
        t.G->FocusCell(2, t.G->RowCount() - 1);
        t.Settle();
        t.Probes.Quiet();
    };
    const std::vector<TCase> cases = {
        {"Insert after, under a footer", insertAfter, gui::VK_INSERT, {"OnAutoInsertRow", "OnCellsChanged", "OnFooterCalc"}},
        {"Down appends, under a footer", appendUnderFooter, gui::VK_DOWN, {"OnAutoAddRow", "OnCellsChanged", "OnFooterCalc"}},
        {"Down appends", append, gui::VK_DOWN, {"OnAutoAddRow"}},
    };
    for (const TCase& c : cases) {
        TGridUnderTest clean;
        c.Setup(clean);
        gui::sim::KeyPress(c.Key, {}, clean.G);
        for (const char* event : c.Events) {
            SCOPED_TRACE(std::string(c.Name) + ": " + event);
            TGridUnderTest t;
            c.Setup(t);
            ProbeOf(t, event).RaiseAt = 1;
            {
                TAppExceptions app;
                gui::sim::KeyPress(c.Key, {}, t.G);
                EXPECT_EQ(app.Seen.size(), 1u);
            }
            t.Probes.Quiet();
            EXPECT_EQ(t.G->RowCount(), clean.G->RowCount());
            EXPECT_EQ(t.G->Row(), clean.G->Row());
            EXPECT_EQ(State(*t.G), State(*clean.G));
        }
    }
}

// A compare raising in a header-click sort with merged columns: the rows,
// the merged blocks and the sort column are as before the click.
TEST(ExGridFailurePaths, ARaisingCompareInAHeaderClickSortKeepsTheMergedBlocks)
{
    for (int at : {1, 3}) {
        SCOPED_TRACE(at);
        TGridUnderTest t;
        WithMergedColumn(t);
        t.Settle();
        const std::string before = State(*t.G);
        ASSERT_NE(before.find("merged 4,1 +0,2"), std::string::npos) << before;
        t.Probes.Quiet();
        ProbeOf(t, "OnCustomCompare").RaiseAt = at;
        {
            TAppExceptions app;
            t.ClickCell(2, 0);
            EXPECT_EQ(app.Seen.size(), 1u);
        }
        EXPECT_EQ(State(*t.G), before);
        EXPECT_EQ(t.G->SortSettings()->Column(), -1);
        t.Probes.Quiet();
        t.G->Sort(2, TSortDirection::sdAscending);
        EXPECT_EQ(t.G->Cells(2, 1), "x");
    }
}

// A raise in the footer recount that ends a bulk change reaches the
// caller (it ended the program), and the grid is unlocked and counts its
// footer again at the next bulk change.  The recount asks the grid's
// OnFooterCalc, else the floating footer's own OnCalcFooter: both raise.
TEST(ExGridFailurePaths, ARaisingFooterRecountAtTheEndOfABulkChangeReachesTheCaller)
{
    const std::vector<std::pair<const char*, std::function<void(TExStringGrid&)>>> ops = {
        {"clear rows", [](TExStringGrid& g) { g.ClearRows(2, 2); }},
        {"clear normal cells", [](TExStringGrid& g) { g.ClearNormalCells(); }},
        {"group", [](TExStringGrid& g) { g.Group(2); }},
        {"clear selection",
         [](TExStringGrid& g) {
             g.SetSelection(gui::TGridRect{1, 2, 2, 4});
             g.ClearSelection();
         }},
    };
    // Arms the handler to raise on its first call; answers its call count.
    struct THandler {
        const char* Name;
        std::function<std::function<int()>(TGridUnderTest&)> ArmRaising;
    };
    const std::vector<THandler> handlers = {
        {"grid's OnFooterCalc",
         [](TGridUnderTest& t) -> std::function<int()> {
             ProbeOf(t, "OnFooterCalc").RaiseAt = 1;
             return [&t] { return ProbeOf(t, "OnFooterCalc").Calls; };
         }},
        {"floating footer's OnCalcFooter",
         [](TGridUnderTest& t) -> std::function<int()> {
             t.G->OnFooterCalc = nullptr;
             auto calls = std::make_shared<int>(0);
             t.G->FloatingFooter()->OnCalcFooter = [calls](auto&&...) {
                 if (++*calls == 1) throw TProbeFault("footer");
             };
             return [calls] { return *calls; };
         }},
    };
    for (const auto& handler : handlers)
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(std::string(handler.Name) + " / " + name);
            TGridUnderTest t;
            WithFooter(t);
            t.Settle();
            t.Probes.Quiet();
            const auto calls = handler.ArmRaising(t);
            EXPECT_THROW(op(*t.G), TProbeFault);
            EXPECT_EQ(t.G->UpdateCount(), 0);
            t.Probes.Quiet();
            const int before = calls();
            t.G->ClearRows(6, 1);
            EXPECT_GT(calls(), before);
        }
}

namespace {

// A shown, focused 6 x 8 grid whose cells hold "cr" (column, row), editing,
// with the selection (2,2) and its resize handle; a raise of a mouse message
// goes to the application's handler.
struct TMouseGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    int Resizes = 0;
    TMouseGrid()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(6);
        G->SetRowCount(8);
        for (int c = 1; c < 6; ++c)
            for (int r = 1; r < 8; ++r) G->SetCells(c, r, std::to_string(c * 10 + r));
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        Form.Show();
        G->SetFocus();
        G->SetSelectionRectangle(true);
        G->SetSelectionResizer(true);
        G->SetSelection({2, 2, 2, 2});
        G->OnSelectionResize = [this](rtl::TObject*, const gui::TGridRect&, const gui::TGridRect&) { ++Resizes; };
    }
    std::string Cells()
    {
        std::string s;
        for (int r = 1; r < 8; ++r)
            for (int c = 1; c < 6; ++c) s += G->Cells(c, r) + ",";
        return s;
    }
    gui::TPoint Inside(int c, int r)
    {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return {rc.Left + 5, rc.Top + 5};
    }
    // The handle of (2,2) dragged to the middle of (3,4).
    void ResizeDrag()
    {
        const gui::TRect from = G->gui::TCustomGrid::CellRect(2, 2), to = G->gui::TCustomGrid::CellRect(3, 4);
        ASSERT_TRUE(G->OnSelectionHandle(from.Right - 2, from.Bottom - 2));
        gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, from.Right - 2, from.Bottom - 2);
        gui::sim::MouseMove(G, (to.Left + to.Right) / 2, (to.Top + to.Bottom) / 2,
                            gui::TShiftState{gui::TShiftStateItem::ssLeft});
        gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, (to.Left + to.Right) / 2, (to.Top + to.Bottom) / 2);
    }
    void Click(int c, int r)
    {
        const gui::TPoint p = Inside(c, r);
        gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, p.X, p.Y);
        gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, p.X, p.Y);
        gui::Application->ProcessMessages();
    }
};

auto RaiseOnce(int& calls)
{
    return [&calls](auto&&...) {
        if (++calls == 1) throw std::runtime_error("release handler");
    };
}

} // namespace

// A press or release whose handler raises ends the gesture there: the grid
// is left idle (no selecting state, no captured mouse, editing as before),
// and neither a move with no button nor the next plain click finishes it
// (no selection stretched, no resize reported, no block pasted).
TEST(ExGridFailurePaths, ARaisingPressOrReleaseHandlerLeavesNoGestureOpen)
{
    struct Case {
        const char* Name;
        bool Disjunct;
        std::function<void(TMouseGrid&, int&)> Act;
    };
    const Case cases[] = {
        {"OnMouseUp ending a selection-resize drag", false,
         [](TMouseGrid& t, int& calls) {
             t.G->OnMouseUp = RaiseOnce(calls);
             t.ResizeDrag();
         }},
        {"OnMouseDown on the selection-resize handle", false,
         [](TMouseGrid& t, int& calls) {
             t.G->OnMouseDown = RaiseOnce(calls);
             t.ResizeDrag();
         }},
        {"OnRowDisjunctSelected in a release", true,
         [](TMouseGrid& t, int& calls) {
             const gui::TPoint p = t.Inside(2, 2);
             gui::sim::MouseDown(t.G, gui::TMouseButton::mbLeft, p.X, p.Y);
             t.G->OnRowDisjunctSelected = RaiseOnce(calls);
             gui::sim::MouseUp(t.G, gui::TMouseButton::mbLeft, p.X, p.Y);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMouseGrid t;
        if (c.Disjunct) {
            t.G->SetOptions(t.G->Options() - gui::TGridOptions{gui::TGridOption::goEditing});
            t.G->MouseActions()->SetDisjunctRowSelect(true);
        }
        int calls = 0;
        {
            TAppExceptions app;
            const bool editing = t.G->Options().Contains(gui::TGridOption::goEditing);
            c.Act(t, calls);
            gui::Application->ProcessMessages();
            EXPECT_EQ(app.Seen.size(), 1u);
            EXPECT_EQ(t.G->GridState(), gui::TGridState::gsNormal);
            EXPECT_FALSE(t.G->MouseCapture());
            EXPECT_EQ(t.G->Options().Contains(gui::TGridOption::goEditing), editing);
        }
        const std::string cells = t.Cells();
        const gui::TGridRect selection = t.G->Selection();
        const gui::TPoint away = t.Inside(4, 6);
        gui::sim::MouseMove(t.G, away.X, away.Y);
        EXPECT_EQ(t.G->Selection(), selection) << "a move with no button stretched the selection";
        t.Resizes = 0;
        t.Click(5, 6);
        EXPECT_EQ(t.Resizes, 0) << "the plain click ended a selection resize";
        EXPECT_EQ(t.Cells(), cells);
        EXPECT_EQ(t.G->Selection(), (gui::TGridRect{5, 6, 5, 6}));
    }
}

// With AllColumnSize, a raising OnMouseUp at the end of a column sizing
// still finishes it: every column takes the new width, OnEndColumnSize
// fires, and the grid is left idle.
TEST(ExGridFailurePaths, ARaisingReleaseAtTheEndOfAnAllColumnSizingFinishesIt)
{
    TMouseGrid t;
    t.G->SetOptions(t.G->Options() + gui::TGridOptions{gui::TGridOption::goColSizing});
    t.G->MouseActions()->SetAllColumnSize(true);
    for (int c = 0; c < 6; ++c) t.G->SetColWidths(c, 64);
    int ended = 0, calls = 0;
    t.G->OnEndColumnSize = [&](rtl::TObject*, int) { ++ended; };
    t.G->OnMouseUp = RaiseOnce(calls);
    const gui::TRect r = t.G->gui::TCustomGrid::CellRect(1, 0);
    {
        TAppExceptions app;
        gui::sim::MouseMove(t.G, r.Right, r.Top + 5);
        gui::sim::MouseDown(t.G, gui::TMouseButton::mbLeft, r.Right, r.Top + 5);
        ASSERT_EQ(t.G->GridState(), gui::TGridState::gsColSizing);
        gui::sim::MouseMove(t.G, r.Left + 128, r.Top + 5, {gui::TShiftStateItem::ssLeft});
        gui::sim::MouseUp(t.G, gui::TMouseButton::mbLeft, r.Left + 128, r.Top + 5);
        gui::Application->ProcessMessages();
        EXPECT_EQ(app.Seen.size(), 1u);
    }
    EXPECT_EQ(ended, 1);
    for (int c = 1; c < 6; ++c) EXPECT_EQ(t.G->ColWidths(c), 128) << "column " << c;
    EXPECT_EQ(t.G->GridState(), gui::TGridState::gsNormal);
    EXPECT_FALSE(t.G->MouseCapture());
}
