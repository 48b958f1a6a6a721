// Every event of the string grid driven through stopped runs: a handler
// of each, raising or reshaping the grid, over adding and replacing runs
// and hidden rows and columns, gives the grid back whole; every change of
// the grid's structure is told before it is made.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "GridEventArms.h"
#include "StoppedFixture.h"
#include "grid/ExGridFilter.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridOffice.h"
#include "gridbase/BaseGrid.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"
#include "tests/common/FaultProbes.h"

using gridio::TGridFiles;
using gridio::TGridOffice;

namespace GridStoppedLoadTest {

#define ARM(name) TArmRow{#name, [](TExStringGrid& g, std::function<void()> step) { WrapWithStep(g.name, std::move(step)); }}

// Every event of the string grid, its bases included (checked against the
// headers below): an adding run is driven with a handler of each.
const std::vector<TArmRow>& EveryGridEvent()
{
    static const std::vector<TArmRow> table = {
        ARM(OnTopLeftChanged),
        ARM(OnSelectCell),
        ARM(OnColumnMoved),
        ARM(OnColumnMove),
        ARM(OnColumnMoving),
        ARM(OnRowMove),
        ARM(OnRowMoved),
        ARM(OnFixedCellClick),
        ARM(OnDrawCell),
        ARM(OnGetEditText),
        ARM(OnSetEditText),
        ARM(OnGetDisplText),
        ARM(OnGetDisplWideText),
        ARM(OnClipboardBeforePasteWideCell),
        ARM(OnRowDisjunctSelect),
        ARM(OnRowDisjunctSelected),
        ARM(OnCellValidate),
        ARM(OnCellValidateWide),
        ARM(OnEditCellDone),
        ARM(OnEditingDone),
        ARM(OnCellsChanged),
        ARM(OnRowChanged),
        ARM(OnScrollHint),
        ARM(OnRowChanging),
        ARM(OnColChanging),
        ARM(OnCellChanging),
        ARM(OnEditChange),
        ARM(OnClipboardBeforePasteCell),
        ARM(OnEndColumnSize),
        ARM(OnEndRowSize),
        ARM(OnColumnSizing),
        ARM(OnRowSizing),
        ARM(OnSelectionResize),
        ARM(OnSelectionResized),
        ARM(OnAutoAdvance),
        ARM(OnAutoInsertCol),
        ARM(OnGetEditMask),
        ARM(OnSpinClick),
        ARM(OnFloatSpinClick),
        ARM(OnTimeSpinClick),
        ARM(OnDateSpinClick),
        ARM(OnComboChange),
        ARM(OnComboObjectChange),
        ARM(OnEllipsClick),
        ARM(OnGetEditorProp),
        ARM(OnCustomStrToDate),
        ARM(OnAnchorClick),
        ARM(OnControlEditDone),
        ARM(OnControlClick),
        ARM(OnControlComboList),
        ARM(OnControlComboSelect),
        ARM(OnGetCellColor),
        ARM(OnGetCellPrintColor),
        ARM(OnGetCellBorder),
        ARM(OnGetCellPrintBorder),
        ARM(OnGetAlignment),
        ARM(OnGetFormat),
        ARM(OnGetEditorType),
        ARM(OnHasComboBox),
        ARM(OnHasSpinEdit),
        ARM(OnIsFixedCell),
        ARM(OnCanEditCell),
        ARM(OnIsPasswordCell),
        ARM(OnGetCheckTrue),
        ARM(OnGetCheckFalse),
        ARM(OnGetWordWrap),
        ARM(OnGetColumnFilter),
        ARM(OnSearchFooterAction),
        ARM(OnGridHint),
        ARM(OnGridWideHint),
        ARM(OnOfficeHint),
        ARM(OnGetCellGradient),
        ARM(OnCustomCellDraw),
        ARM(OnCustomCellSize),
        ARM(OnGetCellBorderProp),
        ARM(OnGetFloatFormat),
        ARM(OnPainted),
        ARM(OnClickCell),
        ARM(OnDblClickCell),
        ARM(OnRightClickCell),
        ARM(OnCanClickCell),
        ARM(OnSelectionChanged),
        ARM(OnClipboardCopy),
        ARM(OnClipboardCut),
        ARM(OnClipboardPaste),
        ARM(OnCanAddRow),
        ARM(OnAutoAddRow),
        ARM(OnCanInsertRow),
        ARM(OnAutoInsertRow),
        ARM(OnCanDeleteRow),
        ARM(OnAutoDeleteRow),
        ARM(OnSaveCell),
        ARM(OnLoadCell),
        ARM(OnFileProgress),
        ARM(OnColumnSize),
        ARM(OnRowSize),
        ARM(OnCustomFilter),
        ARM(OnFilterProgress),
        ARM(OnFilterSelect),
        ARM(OnFilterDone),
        ARM(OnFooterCalc),
        ARM(OnFooterPaint),
        ARM(OnCreatedFloatingFooter),
        ARM(OnSearchEditChange),
        ARM(OnSearchFooterClose),
        ARM(OnCreatedSearchFooter),
        ARM(OnRichEditSelectionChange),
        ARM(OnAnchorHint),
        ARM(OnCellBalloon),
        ARM(OnDateTimeChange),
        ARM(OnDatePickerCloseUp),
        ARM(OnComboCloseUp),
        ARM(OnRowMoving),
        ARM(OnDragScroll),
        ARM(OnOleDragOver),
        ARM(OnOleDrop),
        ARM(OnOleDropped),
        ARM(OnOleDropCol),
        ARM(OnOleDropFile),
        ARM(OnOleDropURL),
        ARM(OnOleDrag),
        ARM(OnOleDragStart),
        ARM(OnOleDragStop),
        ARM(OnCheckBoxClick),
        ARM(OnRadioClick),
        ARM(OnRadioButtonClick),
        ARM(OnButtonClick),
        ARM(OnCheckBoxMouseUp),
        ARM(OnRadioMouseUp),
        ARM(OnAnchorEnter),
        ARM(OnAnchorExit),
        ARM(OnFixedDropDownClick),
        ARM(OnScrollCell),
        ARM(OnCustomCompare),
        ARM(OnRawCompare),
        ARM(OnCanSort),
        ARM(OnClickSort),
        ARM(OnBeforeExpandNode),
        ARM(OnBeforeContractNode),
        ARM(OnExpandNode),
        ARM(OnContractNode),
        ARM(OnGroupCalc),
        ARM(OnUpdateColumnSize)
    };
    return table;
}
#undef ARM

// A grid whose hooks around a paste (a data-aware grid's overrides: the
// import notices of the rows pasted, the hooks before and after a cell
// block, the pasted cells' notice, the footers computed again as rows
// come and go) call a step as an event's handler does.
// The notice of the start comes before the selection is read: a reshape
// there moves the selection, which the paste then takes as it finds it.
class THookedGrid : public TExStringGrid {
public:
    using TExStringGrid::TExStringGrid;
    std::function<void()> Import, Before, After, Pasted, Footer;
    void ImportNotification(grid::TGridImportState state, int) override
    {
        if (state == grid::TGridImportState::isImportNewRow || state == grid::TGridImportState::isImportSelRow)
            Call(Import);
    }
    void BeforePaste() override { Call(Before); }
    void AfterPaste() override { Call(After); }
    void PastedCellsChanged(gui::TPoint source, const gui::TRect& r, TClipOperation op) override
    {
        TExStringGrid::PastedCellsChanged(source, r, op);
        Call(Pasted);
    }
    void CalcFooter(int aCol) override
    {
        TExStringGrid::CalcFooter(aCol);
        Call(Footer);
    }

private:
    static void Call(const std::function<void()>& step)
    {
        if (step) step();
    }
};
#define HOOK(name, slot)                                                                 \
    TArmRow                                                                              \
    {                                                                                    \
        #name, [](TExStringGrid& g, std::function<void()> step) {                        \
            if (auto* hooked = dynamic_cast<THookedGrid*>(&g)) hooked->slot = std::move(step); \
        }                                                                                \
    }

// Every event, and the hooks a THookedGrid calls.
const std::vector<TArmRow>& EveryGridEventAndPasteHook()
{
    static const std::vector<TArmRow> table = [] {
        std::vector<TArmRow> rows = EveryGridEvent();
        rows.push_back(HOOK(ImportNotification, Import));
        rows.push_back(HOOK(BeforePaste, Before));
        rows.push_back(HOOK(AfterPaste, After));
        rows.push_back(HOOK(PastedCellsChanged, Pasted));
        rows.push_back(HOOK(CalcFooter, Footer));
        return rows;
    }();
    return table;
}
#undef HOOK

TEST(StoppedSweep, TheEventListHoldsEveryEventTheHeadersDeclare)
{
    const std::string root = TEC_SOURCE_DIR;
    const std::set<std::string> declared = tectest::EventNames(
        {root + "/platform/gui/Grids.h", root + "/gridbase/BaseGrid.h", root + "/grid/ExGridEvents.h", root + "/grid/ExGridState.h",
         root + "/grid/ExGridRunState.h", root + "/grid/ExGridStructure.h", root + "/grid/ExGrid.h"},
        {"TCustomGrid", "TCustomDrawGrid", "TDrawGrid", "TStringGrid", "TBaseGrid", "TExGridState", "TExGridRunState",
         "TExGridStructure", "TExGridEvents", "TExStringGrid"});
    std::set<std::string> listed;
    for (const TArmRow& row : EveryGridEvent()) EXPECT_TRUE(listed.insert(row.Name).second) << row.Name << " listed twice";
    EXPECT_EQ(listed, declared);
}

// Every adding run (a paste, one inserting rows, one growing the grid, a
// smart fill, InsertFromCSV, a paste of the grid's cell format) with a handler of every event it fires that
// reshapes the grid (rows inserted, removed, moved, hidden above, inside
// and below the rows the run changes; a column inserted; cells merged
// across the edge of those rows; footer rows added) and raises then or
// at its next call: the grid is as the run found it, whichever event it
// was.  A handler called before the run began to change the grid reshapes
// what the run finds: that grid is the one given back.
TEST_F(StoppedFixture, AnAddingRunStoppedByAnyEventsHandlerThatReshapedTheGridGivesItBack)
{
    const auto paste = ClipboardPaste;
    rtl::WriteTextFileLines(File("sweep.csv"), {"x,y", "z,w"}, rtl::TTextFileEncoding::tfeAnsi);
    const std::vector<std::pair<const char*, Loader>> runs = {
        {"text paste", paste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paReplace, false, {1, 5, 1, 5})},
        {"text paste inserting rows", paste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paInsert, false, {1, 5, 1, 5})},
        {"text paste growing the grid", paste("A\r\nB\r\nC", grid::TClipboardPasteAction::paReplace, false, {1, 10, 1, 10})},
        {"smart fill", paste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paReplace, true, {1, 5, 4, 8})},
        {"InsertFromCSV", [this](TExStringGrid& g) { TGridFiles(g).InsertFromCSV(File("sweep.csv"), -1); }},
        {"cell-format paste",
         [this](TExStringGrid& g) {
             std::unique_ptr<TExStringGrid> src(NewGrid(3, 3));
             src->Navigation()->SetAllowFmtClipboard(true);
             src->SetSelection({1, 1, 2, 2});
             src->CopySelectionToClipboard();
             g.Navigation()->SetAllowFmtClipboard(true);
             g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
             g.SetSelection({1, 5, 1, 5});
             g.PasteSelectionFromClipboard();
         }},
    };
    struct TReshape {
        const char* Name;
        Holding Change;
        Holding Setup = nullptr;  // before the run
    };
    const std::vector<TReshape> reshapes = {
        {"inserts a row above", [](TExStringGrid& g) { g.InsertRows(2, 1); g.SetCells(1, 2, "NEW"); }},
        {"removes a row above", [](TExStringGrid& g) { g.RemoveRows(1, 1); }},
        {"inserts a row inside", [](TExStringGrid& g) { g.InsertRows(6, 1); }},
        {"removes a row below", [](TExStringGrid& g) { g.RemoveRows(g.RowCount() - 2, 1); }},
        {"moves a row from above to below", [](TExStringGrid& g) { g.MoveRow(2, g.RowCount() - 2); }},
        {"hides a row above", [](TExStringGrid& g) { g.HideRow(3); }},
        {"inserts a column", [](TExStringGrid& g) { g.InsertCols(2, 1); }},
        {"merges cells reaching above", [](TExStringGrid& g) { g.MergeCells(1, 3, 2, 3); }},
        {"merges cells reaching below", [](TExStringGrid& g) { g.MergeCells(1, 6, 2, 4); }},
        {"changes the fixed footers", [](TExStringGrid& g) { g.SetFixedFooters(g.FixedFooters() + 2); }},
        // The counts kept, the rows shown not: a hidden row above shows as
        // the last data row (a grown one) hides.
        {"shows hidden row 3 and hides the last data row",
         [](TExStringGrid& g) {
             g.UnHideRow(3);
             g.HideRow(g.DisplayToRealRow(g.RowCount() - 1 - g.FooterRowCount()));
         },
         [](TExStringGrid& g) { g.HideRow(3); }},
    };
    const auto fresh = [this](const Holding& setup) {
        std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
        if (setup) setup(*g);
        return g;
    };
    int driven = 0;
    std::set<std::string> reached;
    for (const auto& [runName, run] : runs) {
        // The events this run fires, from one run with every handler counting.
        std::map<std::string, int> fired;
        {
            std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
            for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, [&fired, name = row.Name] { ++fired[name]; });
            run(*g);
        }
        for (const auto& [event, calls] : fired) reached.insert(event);
        for (const auto& [reshapeName, reshape, setup] : reshapes) {
            // The grid with the run's whole result.
            std::string result;
            {
                auto g = fresh(setup);
                run(*g);
                result = State(*g);
            }
            for (const auto& [event, calls] : fired)
                for (const int raiseAt : {1, 2}) {
                    if (calls < raiseAt) continue;
                    SCOPED_TRACE(std::string(runName) + ", " + event + " handler " + reshapeName + ", raising at call " +
                                 std::to_string(raiseAt));
                    auto g = fresh(setup);
                    std::string expected = State(*g);
                    // A handler told once the run holds its whole result (a
                    // change notice): the run is done, and the grid may stay
                    // as the handler left it.
                    std::optional<std::string> done;
                    TExStringGrid* grid = g.get();
                    int count = 0;
                    bool inside = false;
                    const auto step = [&, reshape = reshape] {
                        if (inside) return;   // the reshape's own events
                        if (++count == 1) {
                            const bool runStarted = gridio::LoadRunning(*grid);
                            const bool whole = State(*grid) == result;
                            inside = true;
                            reshape(*grid);
                            inside = false;
                            if (!runStarted) expected = State(*grid);
                            else if (whole) done = State(*grid);
                        }
                        if (count == raiseAt) throw std::runtime_error("stop");
                    };
                    for (const TArmRow& row : EveryGridEvent())
                        if (event == row.Name) row.Arm(*g, step);
                    bool raised = false;
                    try {
                        run(*g);
                    } catch (const std::exception&) {
                        raised = true;
                    }
                    // The grid clearing its cells as it goes fires events too:
                    // a raise there would reach the application's handler.
                    for (const TArmRow& row : EveryGridEvent())
                        if (event == row.Name) row.Arm(*g, [] {});
                    if (!raised) continue;   // the reshape took the later calls away
                    ++driven;
                    const std::string got = State(*g);
                    if (done && got == *done) continue;
                    EXPECT_EQ(got, expected);
                }
        }
    }
    // The events a paste asks cell by cell are among those driven.
    for (const char* event : {"OnClipboardBeforePasteCell", "OnCanEditCell", "OnIsFixedCell", "OnLoadCell", "OnCellsChanged"})
        EXPECT_TRUE(reached.count(event)) << event;
    EXPECT_GT(driven, 0);
}

// Every text the grid holds, in hidden rows and columns too.
std::set<std::string> HeldTexts(TExStringGrid& g)
{
    std::set<std::string> out;
    for (int r = 0; r < g.AllRowCount(); ++r)
        for (int c = 0; c < g.AllColCount(); ++c) {
            std::string t;
            if (const rtl::TStringList* kept = g.GetHiddenRowItems(r)) t = c < kept->Count() ? kept->Strings(c) : "";
            else t = g.GetRawCellText(c, g.RealToDisplayRow(r));
            if (!t.empty()) out.insert(t);
        }
    return out;
}

// The texts of the grid outside block (shown cells) as it stands.
std::set<std::string> TextsOutside(TExStringGrid& g, const gui::TRect& block)
{
    std::set<std::string> out = HeldTexts(g);
    for (int r = block.Top; r <= block.Bottom; ++r)
        for (int c = block.Left; c <= block.Right; ++c) out.erase(g.GetRawCellText(g.DisplayToRealCol(c), r));
    return out;
}

// A run that names its target cells by place: set up before any handler
// is armed, then run; Block is the cells it writes over, in the grid as
// Prepare leaves it (footer rows aside: a run keeps them).
struct TPlacedRun {
    const char* Name;
    std::function<void(TExStringGrid&)> Prepare;
    gui::TRect Block;
    std::function<void(TExStringGrid&)> Run = [](TExStringGrid& g) { g.PasteSelectionFromClipboard(); };
    std::set<std::string> Values = {};  // the values a whole run leaves in the grid
    // The cell the block begins at: it moves with that one where rows or
    // columns come or go before it.
    std::function<gui::TPoint(TExStringGrid&)> Anchor = [](TExStringGrid& g) {
        return gui::TPoint{g.Selection().Left, g.Selection().Top};
    };
};

// The values of a text on the clipboard.
std::set<std::string> ClipValues(const std::string& clip)
{
    std::set<std::string> values;
    std::string v;
    for (const char ch : clip + "\n") {
        if (ch != '\t' && ch != '\r' && ch != '\n') v += ch;
        else if (!v.empty()) values.insert(std::exchange(v, ""));
    }
    return values;
}

TPlacedRun PlacedPaste(const char* name, const char* clip, grid::TClipboardPasteAction action, bool smart,
                       gui::TGridRect selection, gui::TRect block)
{
    return {name,
            [=](TExStringGrid& g) {
                gui::Clipboard()->SetAsText(clip);
                g.Navigation()->SetClipboardPasteAction(action);
                g.Navigation()->SetAllowSmartClipboard(smart);
                g.Navigation()->SetAllowClipboardRowGrow(true);
                g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
                g.SetSelection(selection);
            },
            block, [](TExStringGrid& g) { g.PasteSelectionFromClipboard(); }, ClipValues(clip)};
}

// Every paste and fill that names its cells by place (text, cell format,
// inserting, growing, grouped, check boxes with an undo history; one
// value, series, tiles, inserting fills, a cell block's tiles followed by
// name; the give-back of a paste that wrote nothing, of grown rows or
// columns; a drop inserting rows), with a handler of every event and paste
// hook the run fires that reshapes the grid once (a row or column 1
// inserted, removed, moved or hidden, or hidden as a hidden one shows; a
// hidden row or column shown as the grown one hides; column 3, inside the
// tiles, hidden; a node contracted or expanded, or one with the other; a
// column added last with texts, a sort) at its 1st, 2nd or 3rd call, and
// raises there or not: no cell outside the run's block is lost, nor one
// the handler wrote, every value pasted is held and no cell it was aimed
// at keeps its text; or the run stops with the grid as before (as after
// it, whole, where the handler came after the run's last write).  No
// handler is named: the check holds for the next event as for these.
TEST_F(StoppedFixture, APlacedRunWhoseHandlerReshapesTheGridLosesNoCellOutsideItsBlock)
{
    using A = grid::TClipboardPasteAction;
    const auto placed = PlacedPaste;
    const gui::TRect none{0, 0, -1, -1};
    // A 2x2 block of the cell format on the clipboard.
    const auto copyCells = [this](TExStringGrid& g) {
        std::unique_ptr<TExStringGrid> src(NewGrid(3, 3));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) src->SetCells(c, r, "P" + std::to_string(c) + std::to_string(r));
        src->Navigation()->SetAllowFmtClipboard(true);
        src->SetSelection({1, 1, 2, 2});
        src->CopySelectionToClipboard();
        g.Navigation()->SetAllowFmtClipboard(true);
    };
    auto cellFormat = placed("cell-format paste", "", A::paReplace, false, {2, 3, 2, 3}, {2, 3, 3, 4});
    const std::set<std::string> copiedCells = {"P11", "P21", "P12", "P22"};
    cellFormat.Values = copiedCells;
    cellFormat.Prepare = [prepare = cellFormat.Prepare, copyCells](TExStringGrid& g) {
        prepare(g);
        copyCells(g);
    };
    auto checks = placed("text paste over check boxes with an undo history", "1\t1\r\n0\t0", A::paReplace, false,
                         {2, 3, 2, 3}, {2, 3, 3, 4});
    checks.Prepare = [prepare = checks.Prepare, this](TExStringGrid& g) {
        prepare(g);
        for (int r = 3; r <= 4; ++r) g.AddCheckBox(2, r, false, false);
        g.SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
    };
    checks.Values = {};  // they set the boxes
    auto grouped = placed("grouped paste", "A\tB\r\nC\tD", A::paReplace, false, {2, 3, 2, 3}, {2, 3, 3, 5});
    grouped.Prepare = [prepare = grouped.Prepare](TExStringGrid& g) {
        for (int r = 1; r < g.RowCount(); ++r) g.SetCells(6, r, r % 3 ? "g1" : "g0");
        g.Group(6);
        prepare(g);
    };
    auto giveBack = placed("give-back of a paste that wrote nothing", "A\r\n\r\nB\r\n", A::paInsert, false,
                           {2, 2, 2, 2}, none);
    giveBack.Values = {};  // every one refused
    giveBack.Run = [](TExStringGrid& g) {
        g.OnClipboardBeforePasteCell = [armed = g.OnClipboardBeforePasteCell](rtl::TObject* sender, int c, int r,
                                                                             std::string& v, bool& allow) {
            if (armed) armed(sender, c, r, v, allow);
            allow = false;
        };
        g.PasteSelectionFromClipboard();
    };
    // Its columns grown before a handler adds its own after them.
    auto giveBackCols = placed("give-back of a paste that grew columns", "A\tB\tC", A::paReplace, false,
                               {5, 2, 5, 2}, none);
    giveBackCols.Prepare = [prepare = giveBackCols.Prepare](TExStringGrid& g) {
        prepare(g);
        g.Navigation()->SetAllowClipboardColGrow(true);
    };
    giveBackCols.Run = giveBack.Run;
    giveBackCols.Values = {};
    auto growCols = placed("paste growing columns", "A\tB\tC\r\nD\tE\tF", A::paReplace, false, {5, 2, 5, 2},
                           {5, 2, 6, 3});
    growCols.Prepare = [prepare = growCols.Prepare](TExStringGrid& g) {
        prepare(g);
        g.Navigation()->SetAllowClipboardColGrow(true);
    };
    // Its cells followed by name (a can-edit handler is assigned).
    auto cellTiles = placed("cell-format tile fill", "", A::paReplace, true, {2, 2, 5, 5}, {2, 2, 5, 5});
    cellTiles.Values = copiedCells;
    cellTiles.Prepare = [prepare = cellTiles.Prepare, copyCells](TExStringGrid& g) {
        prepare(g);
        copyCells(g);
        g.OnCanEditCell = [](rtl::TObject*, int, int, bool&) {};
    };
    // Rows grown for the block's last row above a fixed footer row (and
    // before a fixed right column): the footers are computed again there.
    auto cellRowsFooter = placed("cell-format paste growing rows above a footer", "", A::paReplace, false,
                                 {2, 8, 2, 8}, {2, 8, 3, 8});
    cellRowsFooter.Values = copiedCells;
    cellRowsFooter.Prepare = [prepare = cellRowsFooter.Prepare, copyCells](TExStringGrid& g) {
        g.SetFixedRightCols(1);
        g.SetFixedFooters(1);
        prepare(g);
        copyCells(g);
    };
    // The same above a floating footer on the last row with a cell computed
    // by OnFooterCalc, which the growth runs inside the paste's own step;
    // the block goes at the last data row as the run finds it.
    auto cellRowsCalcFooter = placed("cell-format paste growing rows above a calculated floating footer", "",
                                     A::paReplace, false, {2, 8, 2, 8}, {2, 8, 3, 8});
    cellRowsCalcFooter.Values = copiedCells;
    cellRowsCalcFooter.Prepare = [prepare = cellRowsCalcFooter.Prepare, copyCells](TExStringGrid& g) {
        prepare(g);
        copyCells(g);
        g.FloatingFooter()->SetVisible(true);
        g.FloatingFooter()->SetFooterStyle(grid::TFooterStyle::fsFixedLastRow);
        g.GetCellProperties(2, g.RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
        // The footer row holds what the handlers compute, no texts of its own.
        for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, g.RowCount() - 1, "");
    };
    cellRowsCalcFooter.Anchor = [](TExStringGrid& g) { return gui::TPoint{2, g.RowCount() - 1 - g.FooterRowCount()}; };
    cellRowsCalcFooter.Run = [](TExStringGrid& g) {
        const int last = g.RowCount() - 1 - g.FooterRowCount();
        g.SetSelection({2, last, 2, last});
        g.PasteSelectionFromClipboard();
    };
    // The cell format grown by columns past the last, and inserting rows.
    auto cellCols = placed("cell-format paste growing columns", "", A::paReplace, false, {6, 3, 6, 3}, {6, 3, 6, 4});
    cellCols.Values = copiedCells;
    cellCols.Prepare = [prepare = cellCols.Prepare, copyCells](TExStringGrid& g) {
        prepare(g);
        copyCells(g);
        g.Navigation()->SetAllowClipboardColGrow(true);
    };
    auto cellInsert = placed("cell-format inserting paste", "", A::paInsert, false, {2, 3, 2, 3}, none);
    cellInsert.Values = copiedCells;
    cellInsert.Prepare = [prepare = cellInsert.Prepare, copyCells](TExStringGrid& g) {
        prepare(g);
        copyCells(g);
    };
    // A drop that inserts rows for its text at the selected row.
    auto drop = placed("drop inserting rows", "A\r\nB", A::paReplace, false, {2, 8, 2, 8}, none);
    drop.Run = [](TExStringGrid& g) {
        int lines = 0, fields = 0;
        gridio::TGridClipboard(g).DropTextAtCell(2, g.Selection().Top, 2, lines, fields, "A\r\nB");
    };
    // Tiles and series followed by name (a can-edit handler is assigned).
    const auto followed = [](TPlacedRun run) {
        run.Prepare = [prepare = run.Prepare](TExStringGrid& g) {
            prepare(g);
            g.OnCanEditCell = [](rtl::TObject*, int, int, bool&) {};
        };
        return run;
    };
    const std::vector<TPlacedRun> runs = {
        placed("text paste", "A\tB\r\nC\tD", A::paReplace, false, {2, 3, 2, 3}, {2, 3, 3, 4}),
        cellRowsFooter,
        cellRowsCalcFooter,
        followed(placed("tile fill of two columns, followed", "a\tb\r\nc\td", A::paReplace, true, {2, 2, 3, 6},
                        {2, 2, 3, 6})),
        followed(placed("row series fill, followed", "1\t2", A::paReplace, true, {2, 2, 6, 2}, {2, 2, 6, 2})),
        cellFormat,
        checks,
        placed("inserting paste", "A\tB\r\nC\tD", A::paInsert, false, {2, 3, 2, 3}, none),
        placed("paste growing the grid", "A\r\nB\r\nC", A::paReplace, false, {2, 8, 2, 8}, {2, 8, 2, 9}),
        grouped,
        placed("fill of one value", "X", A::paReplace, true, {2, 2, 3, 4}, {2, 2, 3, 4}),
        placed("series fill", "1\r\n2", A::paReplace, true, {2, 2, 2, 6}, {2, 2, 2, 6}),
        placed("tile fill", "a\tb\r\nc\td", A::paReplace, true, {2, 2, 5, 5}, {2, 2, 5, 5}),
        placed("inserting fill", "X", A::paInsert, true, {2, 2, 3, 4}, none),
        placed("inserting series fill", "1\r\n2", A::paInsert, true, {2, 2, 2, 6}, none),
        growCols,
        cellTiles,
        giveBack,
        giveBackCols,
        drop,
        cellCols,
        cellInsert,
    };
    struct TReshape {
        const char* Name;
        Holding Change;
        Holding Setup = nullptr;  // before the run, on the grid it finds
    };
    // A show of the one hidden column (row) with a hide keeps the counts and
    // orders, not the cells shown.
    const Holding hiddenLastCol = [](TExStringGrid& g) {
        g.AddDataCols(1);
        const int last = g.ColCount() - 1;
        for (int r = 0; r < g.RowCount(); ++r) g.SetCells(last, r, "h" + std::to_string(r));
        g.HideColumn(g.DisplayToRealCol(last));
    };
    // Two nodes over the run's rows, the lower one contracted over two rows
    // of its own (the runs' rows keep their places): a contraction with an
    // expansion of the other keeps the rows' counts, not the rows shown.
    const Holding twoNodes = [](TExStringGrid& g) {
        g.InsertRows(7, 2);
        for (int r = 7; r <= 8; ++r) g.SetCells(2, r, "n" + std::to_string(r));
        g.AddNode(1, 3);
        g.AddNode(6, 3);
        g.ContractNode(6);
    };
    const std::vector<TReshape> reshapes = {
        {"contracts the node at row 1", [](TExStringGrid& g) { g.ContractNode(1); }, twoNodes},
        {"expands the node at row 6", [](TExStringGrid& g) { g.ExpandNode(6); }, twoNodes},
        {"contracts the node at row 1, expands the node at row 6",
         [](TExStringGrid& g) {
             g.ContractNode(1);
             g.ExpandNode(6);
         },
         twoNodes},
        {"shows the hidden column, hides column 1",
         [](TExStringGrid& g) {
             g.UnHideColumnsAll();
             g.HideColumn(1);
         },
         hiddenLastCol},
        {"shows the hidden row, hides row 1",
         [](TExStringGrid& g) {
             g.UnHideRowsAll();
             g.HideRow(1);
         },
         [](TExStringGrid& g) { g.HideRow(g.RowCount() - 1); }},
        // Its texts above every run's rows: those a run inserted go back with them.
        {"adds a last column holding texts in rows 0 and 1",
         [](TExStringGrid& g) {
             g.AddDataCols(1);
             for (int r = 0; r < 2; ++r) g.SetCells(g.ColCount() - 1, r, "added" + std::to_string(r));
         }},
        // The counts stay those of the rows grown, the rows shown do not
        // (the shown row takes the place of the block's first).
        {"shows hidden row 7 and hides the grown row",
         [](TExStringGrid& g) {
             g.UnHideRow(7);
             g.HideRow(g.DisplayToRealRow(g.RowCount() - 1 - g.FooterRowCount()));
         },
         [](TExStringGrid& g) { g.HideRow(7); }},
        {"shows hidden row 7 and hides row 1",
         [](TExStringGrid& g) {
             g.UnHideRow(7);
             g.HideRow(1);
         },
         [](TExStringGrid& g) { g.HideRow(7); }},
        // The same of the columns: the shown one takes the place of the
        // block's first column.
        {"shows hidden column 1 and hides the grown column",
         [](TExStringGrid& g) {
             g.UnHideColumn(1);
             g.HideColumn(g.DisplayToRealCol(g.ColCount() - 1 - g.FixedRightCols()));
         },
         [](TExStringGrid& g) { g.HideColumn(1); }},
        {"inserts row 1", [](TExStringGrid& g) { g.InsertRows(1, 1); }},
        {"removes row 1", [](TExStringGrid& g) { g.RemoveRows(1, 1); }},
        {"moves row 1 to 4", [](TExStringGrid& g) { g.MoveRow(1, 4); }},
        {"hides row 1", [](TExStringGrid& g) { g.HideRow(1); }},
        {"sorts by column 3, descending", [](TExStringGrid& g) { g.Sort(3, grid::TSortDirection::sdDescending); }},
        {"inserts column 1", [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"removes column 1", [](TExStringGrid& g) { g.RemoveCols(1, 1); }},
        {"moves column 1 to 4", [](TExStringGrid& g) { g.MoveColumn(1, 4); }},
        {"hides column 1", [](TExStringGrid& g) { g.HideColumn(1); }},
        {"hides column 3", [](TExStringGrid& g) { g.HideColumn(3); }},
    };
    auto newGrid = [this](const TPlacedRun& run) {
        std::unique_ptr<TExStringGrid> g(NewGrid<THookedGrid>(7, 10));
        run.Prepare(*g);
        return g;
    };
    const std::vector<TArmRow>& arms = EveryGridEventAndPasteHook();
    auto unlinkUndo = [](TExStringGrid& g) { g.SetUndoRedo(nullptr); };
    std::set<std::string> reached;
    for (const TPlacedRun& run : runs) {
        std::map<std::string, int> fired;
        {
            auto g = newGrid(run);
            for (const TArmRow& row : arms) row.Arm(*g, [&fired, name = row.Name] { ++fired[name]; });
            run.Run(*g);
            unlinkUndo(*g);
        }
        for (const auto& [event, calls] : fired) reached.insert(event);
        for (const auto& [reshapeName, reshape, setup] : reshapes) {
            // The grid the whole run leaves over the reshape's setup.
            std::string result;
            {
                auto g = newGrid(run);
                if (setup) setup(*g);
                run.Run(*g);
                unlinkUndo(*g);
                result = State(*g);
            }
            for (const auto& [event, calls] : fired)
                for (const bool raises : {false, true})
                    for (int at = 1; at <= std::min(calls, 3); ++at) {
                        SCOPED_TRACE(std::string(run.Name) + ", " + event + " handler " + reshapeName + " at call " +
                                     std::to_string(at) + (raises ? ", raising" : ""));
                        auto g = newGrid(run);
                        // The block goes with the cell it starts at, where a row
                        // hidden or shown above moves that.
                        const gui::TPoint anchor = run.Anchor(*g);
                        const auto block = [&run, anchor](TExStringGrid& at) {
                            const gui::TPoint now = run.Anchor(at);
                            const int down = now.Y - anchor.Y, right = now.X - anchor.X;
                            return gui::TRect{run.Block.Left + right, run.Block.Top + down, run.Block.Right + right,
                                              run.Block.Bottom + down};
                        };
                        if (setup) setup(*g);
                        TExStringGrid* grid = g.get();
                        std::string expected = State(*g);
                        std::set<std::string> outside = TextsOutside(*g, block(*g)), removed;
                        // A run aimed at a footer row (the setup may move the
                        // selection there) writes nothing: the footer rows keep
                        // their texts and no rows grow for a block begun on them.
                        const auto aimsAtFooter = [&run](TExStringGrid& at) {
                            return run.Anchor(at).Y >= at.RowCount() - at.FooterRowCount();
                        };
                        bool onFooter = aimsAtFooter(*g);
                        std::set<std::string> heldBefore = HeldTexts(*g);
                        // The cells of the block it writes over: above the footer rows,
                        // which a run keeps.
                        const auto textsInside = [&block](TExStringGrid& at) {
                            gui::TRect cells = block(at);
                            cells.Bottom = std::min(cells.Bottom, at.RowCount() - 1 - at.FooterRowCount());
                            std::set<std::string> in = HeldTexts(at);
                            for (const std::string& t : TextsOutside(at, cells)) in.erase(t);
                            return in;
                        };
                        std::set<std::string> aimed = textsInside(*g);
                        // A handler told once the run holds its whole result (a
                        // change notice): the run is done, and the grid may stay
                        // as the handler left it.
                        std::optional<std::string> done;
                        int count = 0;
                        bool inside = false;
                        const auto step = [&, reshape = reshape] {
                            if (inside || ++count != at) return;
                            const bool running = gridio::LoadRunning(*grid), whole = State(*grid) == result;
                            const std::set<std::string> before = HeldTexts(*grid);
                            inside = true;
                            reshape(*grid);
                            inside = false;
                            const std::set<std::string> now = HeldTexts(*grid);
                            for (const std::string& t : before)
                                if (!now.count(t)) removed.insert(t);
                            // What the handler wrote outside the block stays too.
                            for (const std::string& t : now)
                                if (!before.count(t)) outside.insert(t);
                            // Reshaped before the run began: the run aims at the grid as it found it.
                            if (!running && !whole) {
                                expected = State(*grid);
                                outside = TextsOutside(*grid, block(*grid));
                                aimed = textsInside(*grid);
                                onFooter = aimsAtFooter(*grid);
                                heldBefore = now;
                            } else if (whole) {
                                done = State(*grid);
                            }
                            if (raises) throw std::runtime_error("stop");
                        };
                        for (const TArmRow& row : arms)
                            if (event == row.Name) row.Arm(*g, step);
                        bool raised = false;
                        try {
                            run.Run(*g);
                        } catch (const std::exception&) {
                            raised = true;
                        }
                        for (const TArmRow& row : arms)
                            if (event == row.Name) row.Arm(*g, [] {});
                        unlinkUndo(*g);
                        if (raised) {
                            if (!done || State(*g) != *done) {
                                EXPECT_EQ(State(*g), expected);
                            }
                            continue;
                        }
                        std::string lost;
                        const std::set<std::string> after = HeldTexts(*g);
                        for (const std::string& t : outside)
                            if (!after.count(t) && !removed.count(t)) lost += " " + t;
                        EXPECT_EQ(lost, "");
                        // Nor one of the values it pasted; aimed at a footer row, it
                        // pasted none.
                        std::string dropped, written;
                        for (const std::string& v : run.Values) {
                            if (!onFooter && !after.count(v) && !removed.count(v)) dropped += " " + v;
                            if (onFooter && after.count(v) && !heldBefore.count(v)) written += " " + v;
                        }
                        EXPECT_EQ(dropped, "") << "values pasted";
                        EXPECT_EQ(written, "") << "values pasted at a footer row";
                        // Each into the cell it was aimed at: no text that cell held is left.
                        std::string left;
                        for (const std::string& t : aimed)
                            if (after.count(t) && !run.Values.empty()) left += " " + t;
                        EXPECT_EQ(left, "") << "cells the run was aimed at";
                    }
        }
    }
    for (const char* event : {"OnGetCheckTrue", "OnRowChanging", "OnRowChanged", "OnColChanging", "OnCellChanging",
                              "OnCellsChanged", "OnClipboardBeforePasteCell", "OnCanEditCell"})
        EXPECT_TRUE(reached.count(event)) << event;
}

// A paste that grows the grid for its lines or fields, whose row notice
// just before that growth reshapes the grid: it stops with the grid as
// before, or ends with every value pasted over the cells it was aimed at
// (Block, as it found the grid) and every other text the grid held.
TEST_F(StoppedFixture, AGrowingPasteWhoseRowNoticeReshapesTheGridKeepsEveryValueOrStops)
{
    struct TCase {
        const char* Name;
        const char* Text;
        gui::TRect Block;
        int Notice;
        Holding Change;
        Holding Setup = nullptr;  // before the paste
    };
    const char* fields = "P1\tP2\tP3\r\nP4\tP5\tP6";
    // A row (column) shown as the grown one hides: the counts stay, the
    // rows (columns) the block's cells stand in move.
    const Holding showRow7HideGrown = [](TExStringGrid& g) {
        g.UnHideRow(7);
        g.HideRow(g.DisplayToRealRow(g.RowCount() - 1));
    };
    const Holding showCol1HideGrown = [](TExStringGrid& g) {
        g.UnHideColumn(1);
        g.HideColumn(g.DisplayToRealCol(g.ColCount() - 1));
    };
    const char* lines = "P1\r\nP2\r\nP3\r\nP4";
    const std::vector<TCase> cases = {
        {"grows columns, hides column 1 at the first line", fields, {6, 2, 6, 3}, 1,
         [](TExStringGrid& g) { g.HideColumn(1); }},
        {"grows columns, inserts column 1 at the first line", fields, {6, 2, 6, 3}, 1,
         [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"grows rows, hides row 3 at the fourth line", lines, {2, 8, 2, 9}, 4, [](TExStringGrid& g) { g.HideRow(3); }},
        {"grows rows, moves row 1 to 4 at the third line", lines, {2, 8, 2, 9}, 3,
         [](TExStringGrid& g) { g.MoveRow(1, 4); }},
        {"grows rows, shows hidden row 7 and hides the grown row at the second line", lines, {2, 7, 2, 8}, 2,
         showRow7HideGrown, [](TExStringGrid& g) { g.HideRow(7); }},
        {"grows rows, shows hidden row 7 and hides the grown row at the fourth line", lines, {2, 7, 2, 8}, 4,
         showRow7HideGrown, [](TExStringGrid& g) { g.HideRow(7); }},
        {"grows columns, shows hidden column 1 and hides the grown column at the second line", fields, {5, 2, 5, 3},
         2, showCol1HideGrown, [](TExStringGrid& g) { g.HideColumn(1); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<THookedGrid> g(NewGrid<THookedGrid>(7, 10));
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        g->Navigation()->SetAllowClipboardColGrow(true);
        g->Navigation()->SetAllowClipboardRowGrow(true);
        if (c.Setup) c.Setup(*g);
        const std::string before = State(*g);
        std::set<std::string> kept = TextsOutside(*g, c.Block), replaced = HeldTexts(*g);
        for (const std::string& t : kept) replaced.erase(t);
        int notices = 0;
        g->Import = [&] {
            if (++notices == c.Notice) c.Change(*g);
        };
        int pastedLines = 0, pastedFields = 0;
        try {
            gridio::TGridClipboard(*g).PasteTextAtCell(c.Block.Left, c.Block.Top, pastedLines, pastedFields, c.Text);
        } catch (const grid::ZEziDoroZezuz&) {
            EXPECT_EQ(State(*g), before);
            continue;
        }
        std::string text = c.Text;
        for (char& ch : text)
            if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
        std::istringstream values(text);
        for (std::string v; values >> v;) kept.insert(v);
        std::string lost, left;
        const std::set<std::string> after = HeldTexts(*g);
        for (const std::string& t : kept)
            if (!after.count(t)) lost += " " + t;
        for (const std::string& t : replaced)
            if (after.count(t)) left += " " + t;
        EXPECT_EQ(lost, "");
        EXPECT_EQ(left, "") << "cells the paste was aimed at";
    }
}

// A footer computed inside a cell block's row growth that swaps the
// block's first row with the grown one keeps every count: the paste stops
// there with the grid as before (its lines went into each other's rows).
TEST_F(StoppedFixture, ACellBlockGrowthWhoseFooterSwapsTheBlocksRowsStops)
{
    std::unique_ptr<THookedGrid> g(NewGrid<THookedGrid>(7, 10));
    g->SetFixedFooters(1);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
    g->Navigation()->SetAllowClipboardRowGrow(true);
    g->Navigation()->SetAllowFmtClipboard(true);
    g->SetSelection({1, 1, 2, 2});
    g->CopySelectionToClipboard();
    const std::string before = State(*g);
    bool swapped = false;
    g->Footer = [&] {
        if (swapped || g->RowCount() != 11) return;  // the grown row's footer
        swapped = true;
        g->SwapRows(8, 9);
    };
    g->SetSelection({2, 8, 2, 8});
    EXPECT_THROW(g->PasteSelectionFromClipboard(), grid::ZEziDoroZezuz);
    g->Footer = nullptr;
    EXPECT_TRUE(swapped);
    EXPECT_EQ(State(*g), before);
}

// The grid tells its structure's watchers before every change of its rows'
// or columns' place or number, with the first row the change reaches: when
// told, the grid is still as it was (texts and heights of the rows, hidden
// rows' kept texts, node states), and no row above that one changes.  The
// calls that reshape the rows by a mode (filter, nodes, groups) and the
// platform grid's own calls reached through a reference to it count too.
TEST_F(StoppedFixture, EveryChangeOfTheGridsStructureIsToldBeforeItIsMade)
{
    // The grid's rows 0 .. Rows - 1 and columns, hidden ones counted (rows
    // grown at the end, as a sort's scratch rows, are no change).
    const auto rowsOf = [](TExStringGrid& g, int rows) {
        std::string s = std::to_string(g.ColCount()) + " columns, hidden " + std::to_string(g.NumHiddenRows()) + "\n";
        for (int r = 0; r < rows && r < g.RowCount(); ++r) {
            s += "h" + std::to_string(g.RowHeights(r));
            for (const std::string& t : g.Rows(r)) s += "[" + t + "]";
            for (int c = 0; c < g.ColCount(); ++c)
                if (const gui::TPoint span = g.CellSpan(c, r); span.X || span.Y)
                    s += " span(" + std::to_string(c) + ")=" + std::to_string(span.X) + "," + std::to_string(span.Y);
            if (g.IsNode(r)) s += " node " + std::to_string(g.GetNodeState(r));
            s += "\n";
        }
        for (int r = 0; r < g.AllRowCount(); ++r)
            if (const rtl::TStringList* kept = g.GetHiddenRowItems(r)) s += "hidden " + std::to_string(r) + ": " + kept->Text();
        return s;
    };
    struct TRecorder : grid::TGridStructureWatch {
        std::function<std::string()> Snapshot;
        int Told = 0, First = -1;
        std::string Seen;
        void StructureChanging(int firstRow) override
        {
            if (Told++ == 0) Seen = Snapshot();
            First = First < 0 ? firstRow : std::min(First, firstRow);
        }
    };
    const Holding none;
    const Holding nodes = [](TExStringGrid& g) {
        g.AddNode(2, 3);
        g.AddNode(6, 4);
    };
    const Holding contracted = [nodes](TExStringGrid& g) {
        nodes(g);
        g.ContractAll();
    };
    // Column 3 holds "a" on even rows, "b" on odd ones; the filter keeps "a".
    const Holding filterSet = [](TExStringGrid& g) {
        for (int r = 1; r < g.RowCount(); ++r) g.SetCells(3, r, r % 2 ? "b" : "a");
        grid::TFilterData* f = g.Filter()->Add();
        f->SetColumn(3);
        f->SetCondition("a");
    };
    const Holding filtered = [filterSet](TExStringGrid& g) {
        filterSet(g);
        g.SetFilterActive(true);
    };
    const Holding groupable = [](TExStringGrid& g) {
        for (int r = 1; r < g.RowCount(); ++r) g.SetCells(2, r, "g" + std::to_string(r % 3));
        for (int r = 1; r < g.RowCount(); ++r) g.SetCells(4, r, "s" + std::to_string(r % 2));
    };
    const Holding grouped = [groupable](TExStringGrid& g) {
        groupable(g);
        g.Group(2);
    };
    const auto base = [](TExStringGrid& g) -> gui::TCustomGrid& { return g; };
    const std::vector<std::tuple<const char*, Holding, Holding>> changes = {
        {"InsertRows", none, [](TExStringGrid& g) { g.InsertRows(4, 2); }},
        {"InsertRows at the end", none, [](TExStringGrid& g) { g.InsertRows(g.RowCount(), 1); }},
        {"RemoveRows", none, [](TExStringGrid& g) { g.RemoveRows(5, 2); }},
        {"RemoveRowBlock", none, [](TExStringGrid& g) { g.RemoveRowBlock(5, 2); }},
        {"RemoveSelectedRows", none, [](TExStringGrid& g) { g.SetSelection({1, 6, 2, 7}); g.RemoveSelectedRows(); }},
        {"MoveRow", none, [](TExStringGrid& g) { g.MoveRow(8, 3); }},
        {"SwapRows", none, [](TExStringGrid& g) { g.SwapRows(4, 9); }},
        {"MoveRowBlock", none, [](TExStringGrid& g) { g.MoveRowBlock(6, 2, 2); }},
        {"PermuteRows", none, [](TExStringGrid& g) { g.PermuteRows({0, 1, 2, 3, 5, 4}); }},
        {"PermuteRows of a prefix that stays", none, [](TExStringGrid& g) { g.PermuteRows({0, 1, 2, 3, 4, 5, 7, 6}); }},
        {"SortByColumn", none, [](TExStringGrid& g) { g.SortByColumn(1); }},
        {"HideRows", none, [](TExStringGrid& g) { g.HideRows(4, 5); }},
        {"HideRowSet", none, [](TExStringGrid& g) { g.HideRowSet({4, 7}); }},
        {"HideRowList", none, [](TExStringGrid& g) { g.HideRowList({4, 7}); }},
        {"UnHideRowList", [](TExStringGrid& g) { g.HideRowList({4, 7}); }, [](TExStringGrid& g) { g.UnHideRowList(); }},
        {"UnHideRows", [](TExStringGrid& g) { g.HideRows(3, 4); }, [](TExStringGrid& g) { g.UnHideRows(3, 4); }},
        {"UnHideRowsAll", [](TExStringGrid& g) { g.HideRows(3, 4); }, [](TExStringGrid& g) { g.UnHideRowsAll(); }},
        {"SetRowCount cutting", none, [](TExStringGrid& g) { g.SetRowCount(7); }},
        {"InsertCols", none, [](TExStringGrid& g) { g.InsertCols(2, 1); }},
        {"RemoveCols", none, [](TExStringGrid& g) { g.RemoveCols(2, 1); }},
        {"MoveColumn", none, [](TExStringGrid& g) { g.MoveColumn(1, 3); }},
        {"SwapColumns", none, [](TExStringGrid& g) { g.SwapColumns(1, 3); }},
        {"HideColumn", none, [](TExStringGrid& g) { g.HideColumn(2); }},
        {"UnHideColumn", [](TExStringGrid& g) { g.HideColumn(2); }, [](TExStringGrid& g) { g.UnHideColumn(2); }},
        {"SetColCount cutting", none, [](TExStringGrid& g) { g.SetColCount(3); }},
        {"RemoveDuplicates", [](TExStringGrid& g) { g.SetCells(1, 7, "t1.3"); }, [](TExStringGrid& g) { g.RemoveDuplicates(1, true); }},
        // The filter on, narrowed, and off.
        {"ApplyFilter", filterSet, [](TExStringGrid& g) { g.ApplyFilter(); }},
        {"SetFilterActive on", filterSet, [](TExStringGrid& g) { g.SetFilterActive(true); }},
        {"SetFilterActive off", filtered, [](TExStringGrid& g) { g.SetFilterActive(false); }},
        {"RemoveLastFilter", filtered, [](TExStringGrid& g) { g.RemoveLastFilter(); }},
        {"NarrowDown", none, [](TExStringGrid& g) { g.NarrowDown("t1.5", 1); }},
        // Nodes contracted and expanded, child rows in and out.
        {"ContractAll", nodes, [](TExStringGrid& g) { g.ContractAll(); }},
        {"ExpandAll", contracted, [](TExStringGrid& g) { g.ExpandAll(); }},
        {"ContractNode", nodes, [](TExStringGrid& g) { g.ContractNode(6); }},
        {"ExpandNode", contracted, [](TExStringGrid& g) { g.ExpandNode(6); }},
        {"SetNodeState", nodes, [](TExStringGrid& g) { g.SetNodeState(2, true); }},
        {"InsertChildRow", nodes, [](TExStringGrid& g) { g.InsertChildRow(6, 1); }},
        {"RemoveChildRow", nodes, [](TExStringGrid& g) { g.RemoveChildRow(7); }},
        {"RemoveAllNodes of contracted nodes", contracted, [](TExStringGrid& g) { g.RemoveAllNodes(); }},
        // Groups in and out.
        {"Group", groupable, [](TExStringGrid& g) { g.Group(2); }},
        {"UnGroup", grouped, [](TExStringGrid& g) { g.UnGroup(); }},
        {"SubGroup", grouped, [](TExStringGrid& g) { g.SubGroup(3); }},
        {"SubUnGroup", [grouped](TExStringGrid& g) { grouped(g); g.SubGroup(3); }, [](TExStringGrid& g) { g.SubUnGroup(3); }},
        // Calls that reach the rows through a mode or over hidden rows.
        {"ResetModes with a filter", filtered, [](TExStringGrid& g) { g.ResetModes(); }},
        {"RemoveNode contracted", contracted, [](TExStringGrid& g) { g.RemoveNode(6); }},
        {"ResetColumnOrder", [](TExStringGrid& g) { g.SetColumnOrder(); g.MoveColumn(1, 3); }, [](TExStringGrid& g) { g.ResetColumnOrder(); }},
        {"QSortGroup", grouped, [](TExStringGrid& g) { g.SortSettings()->SetColumn(1); g.QSortGroup(); }},
        {"SortByColumn with contracted nodes", contracted, [](TExStringGrid& g) { g.SortByColumn(1); }},
        {"RemoveRowsEx", none, [](TExStringGrid& g) { g.RemoveRowsEx(4, 2); }},
        {"UnHideColumnsAll", [](TExStringGrid& g) { g.HideColumns(2, 3); }, [](TExStringGrid& g) { g.UnHideColumnsAll(); }},
        {"RemoveRows over contracted nodes", contracted, [](TExStringGrid& g) { g.RemoveRows(2, 1); }},
        {"MoveRow grouped", grouped, [](TExStringGrid& g) { g.MoveRow(3, 4); }},
        {"Group over a filter", [filterSet, groupable](TExStringGrid& g) { groupable(g); filterSet(g); g.SetFilterActive(true); }, [](TExStringGrid& g) { g.Group(2); }},
        {"UnGroup over a filter", [filterSet, grouped](TExStringGrid& g) { grouped(g); filterSet(g); g.SetFilterActive(true); }, [](TExStringGrid& g) { g.UnGroup(); }},
        // The platform grid's own calls, through a reference to it.
        {"base SetRowCount cutting", none, [base](TExStringGrid& g) { base(g).SetRowCount(7); }},
        {"base SetColCount cutting", none, [base](TExStringGrid& g) { base(g).SetColCount(3); }},
        {"base MoveRowBlock", none, [base](TExStringGrid& g) { base(g).MoveRowBlock(6, 2, 2); }},
    };
    for (const auto& [name, prepare, change] : changes) {
        SCOPED_TRACE(name);
        std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
        for (int r = 0; r < g->RowCount(); ++r) g->SetRowHeights(r, 20 + r);
        g->SetCells(1, 5, "a");   // sorts first
        // A block the changes split (a sort, a swap, rows in or out of it):
        // the watchers see it whole.
        g->MergeCells(5, 3, 1, 2);
        if (prepare) prepare(*g);
        const int count = g->RowCount();
        const std::string before = rowsOf(*g, count);
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < g->RowCount(); ++r) rows.push_back(g->Rows(r));
        TRecorder recorder;
        recorder.Snapshot = [&] { return rowsOf(*g, count); };
        g->WatchStructure(&recorder);
        const unsigned stamp = g->StructureStamp();
        change(*g);
        g->UnWatchStructure(&recorder);
        if (recorder.Told == 0) {
            ADD_FAILURE() << "nobody was told";
            continue;
        }
        EXPECT_NE(g->StructureStamp(), stamp);
        EXPECT_EQ(recorder.Seen, before);
        // Rows above the first told keep their place (a column change names row 0).
        for (int r = 0; r < recorder.First && r < g->RowCount(); ++r) EXPECT_EQ(g->Rows(r), rows[static_cast<std::size_t>(r)]) << r;
    }
    // Rows growing at the end move nothing: nobody is told, whichever
    // reference grows them.
    std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
    TRecorder recorder;
    recorder.Snapshot = [] { return std::string(); };
    g->WatchStructure(&recorder);
    g->SetRowCount(20);
    g->SetColCount(9);
    base(*g).SetRowCount(25);
    base(*g).SetColCount(10);
    g->UnWatchStructure(&recorder);
    EXPECT_EQ(recorder.Told, 0);
}

} // namespace GridStoppedLoadTest

namespace GridStoppedLoadTest {

// Each run over each holding (a 6x12 grid), with a handler of each event
// the run fires raising at its 1st, 2nd or 3rd call: the grid is as before
// or as the whole run leaves it.  The events that raised are returned.
std::set<std::string> SweepStoppedRuns(StoppedFixture& fixture, const std::vector<std::pair<const char*, Loader>>& runs,
                                       const std::vector<std::pair<const char*, Holding>>& holdings)
{
    const auto held = [&](const Holding& hold) {
        std::unique_ptr<TExStringGrid> g(fixture.NewGrid(6, 12));
        hold(*g);
        return g;
    };
    std::set<std::string> raised;
    for (const auto& [runName, run] : runs)
        for (const auto& [holdingName, hold] : holdings) {
            std::map<std::string, int> fired;
            std::string after;
            {
                auto g = held(hold);
                for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, [&fired, name = row.Name] { ++fired[name]; });
                run(*g);
                after = StoppedFixture::State(*g);
            }
            for (const TArmRow& row : EveryGridEvent())
                for (int raiseAt = 1; raiseAt <= std::min(fired[row.Name], 3); ++raiseAt) {
                    SCOPED_TRACE(std::string(runName) + " over " + holdingName + ", " + row.Name + " raising at call " +
                                 std::to_string(raiseAt));
                    auto g = held(hold);
                    const std::string before = StoppedFixture::State(*g);
                    // The other events are handled too, as in the run counted above.
                    for (const TArmRow& other : EveryGridEvent()) other.Arm(*g, [] {});
                    int calls = 0;
                    row.Arm(*g, [&] {
                        if (++calls == raiseAt) throw std::runtime_error("stop");
                    });
                    try {
                        run(*g);
                    } catch (const std::runtime_error&) {
                        raised.insert(row.Name);
                    }
                    row.Arm(*g, [] {});
                    const std::string now = StoppedFixture::State(*g);
                    EXPECT_TRUE(now == before || now == after) << now << "\nbefore:\n" << before;
                }
        }
    return raised;
}

// A row hidden among or behind the footer rows: hidden before the footers
// are set, it stands past the shown rows they count.
const std::vector<std::pair<const char*, Holding>>& FooterHiddenRowHoldings()
{
    static const std::vector<std::pair<const char*, Holding>> table = {
        {"a hidden row behind one footer row",
         [](TExStringGrid& g) {
             g.HideRow(11);
             g.SetFixedFooters(1);
         }},
        {"a hidden row among two footer rows",
         [](TExStringGrid& g) {
             g.HideRow(10);
             g.SetFixedFooters(2);
         }},
        {"a hidden row behind the floating footer",
         [](TExStringGrid& g) {
             g.HideRow(11);
             g.FloatingFooter()->SetVisible(true);
         }},
        // Grouped, the grid takes no new footer count: the rows come back
        // hidden all the same.
        {"a hidden row behind one footer row, grouped",
         [](TExStringGrid& g) {
             for (int r = 1; r < g.RowCount(); ++r) g.SetCells(3, r, "g" + std::to_string(r % 3));
             g.HideRow(11);
             g.SetFixedFooters(1);
             g.Group(3);
         }},
    };
    return table;
}

// Every replacing load and Assign, over a grid with hidden rows and columns
// (alone, under a filter, grouped, with a contracted node, among or behind
// the footer rows), with a handler of each event the run fires raising at
// its 1st, 2nd or 3rd call: the grid is as before or as the whole run
// leaves it.  The modes the run ends fire
// events before any cell is read: a raise there gives the grid back too.
TEST_F(StoppedFixture, AReplacingRunStoppedByAnyEventOverHiddenRowsAndColumnsGivesTheGridBackWhole)
{
    rtl::TMemoryStream stream;
    {
        std::unique_ptr<TExStringGrid> src(NewGrid(4, 5));
        TGridFiles files(*src);
        files.SaveToCSV(File("r.csv"), false);
        files.SaveToFile(File("r.txt"), false);
        files.SaveToStream(stream);
        std::vector<int> widths;
        files.SaveToFixed(File("r.fix"), widths);
        files.SaveToXML(File("r.xml"), "list", "rec", nullptr, true);
        gridio::SaveToBinFile(*src, File("r.bin"));
        TGridOffice(*src).SaveToXLS(File("r.xlsx"), true);
    }
    const std::vector<std::pair<const char*, Loader>> runs = {
        {"CSV", [&](TExStringGrid& g) { TGridFiles(g).LoadFromCSV(File("r.csv"), -1); }},
        {"native file", [&](TExStringGrid& g) { TGridFiles(g).LoadFromFile(File("r.txt")); }},
        {"native stream",
         [&](TExStringGrid& g) {
             stream.SetPosition(0);
             TGridFiles(g).LoadFromStream(stream);
         }},
        {"fixed width", [&](TExStringGrid& g) { TGridFiles(g).LoadFromFixed(File("r.fix"), {1, 6, 11, 16}, true, -1); }},
        {"XML", [&](TExStringGrid& g) { TGridFiles(g).LoadFromXML(File("r.xml"), false); }},
        {"XML level to row", [&](TExStringGrid& g) { TGridFiles(g).LoadFromXML(File("r.xml"), true); }},
        {"cell stream file", [&](TExStringGrid& g) { gridio::LoadFromBinFile(g, File("r.bin")); }},
        {"workbook", [&](TExStringGrid& g) { TGridOffice(g).LoadFromXLS(File("r.xlsx")); }},
        {"Assign",
         [&](TExStringGrid& g) {
             std::unique_ptr<TExStringGrid> src(NewGrid(4, 5));
             g.Assign(src.get());
         }},
    };
    const Holding hidden = [](TExStringGrid& g) {
        g.HideRow(7);
        g.HideRow(3);
        g.HideColumn(2);
    };
    std::vector<std::pair<const char*, Holding>> holdings = {
        {"hidden rows and a hidden column", hidden},
        {"a filter",
         [hidden](TExStringGrid& g) {
             for (int r = 1; r < g.RowCount(); ++r) g.SetCells(4, r, r % 2 ? "b" : "a");
             grid::TFilterData* f = g.Filter()->Add();
             f->SetColumn(4);
             f->SetCondition("a");
             g.SetFilterActive(true);
             hidden(g);
         }},
        {"a grouping",
         [hidden](TExStringGrid& g) {
             for (int r = 1; r < g.RowCount(); ++r) g.SetCells(3, r, "g" + std::to_string(r % 3));
             g.Group(3);
             hidden(g);
         }},
        {"a contracted node",
         [hidden](TExStringGrid& g) {
             g.AddNode(2, 3);
             g.ContractNode(2);
             hidden(g);
         }},
    };
    holdings.insert(holdings.end(), FooterHiddenRowHoldings().begin(), FooterHiddenRowHoldings().end());
    const std::set<std::string> raised = SweepStoppedRuns(*this, runs, holdings);
    // The change notice the modes' end fires is among the events driven.
    for (const char* event : {"OnCellsChanged", "OnLoadCell", "OnFileProgress"}) EXPECT_TRUE(raised.count(event)) << event;
    // A grid assigned to itself changes nothing, the rows and columns it
    // hides included.
    std::unique_ptr<TExStringGrid> self(NewGrid(4, 5));
    self->HideRow(3);
    self->HideColumn(2);
    const std::string selfBefore = State(*self);
    self->Assign(self.get());
    EXPECT_EQ(State(*self), selfBefore);
    self->UnHideRowsAll();
    self->UnHideColumnsAll();
    EXPECT_EQ(self->ColCount(), 4);
    EXPECT_EQ(self->RowCount(), 5);
    EXPECT_EQ(self->Cells(1, 1), "t1.1");
}


// Every adding run (pastes in place, inserting and growing, fills, cuts,
// InsertFromCSV) over a grid with a row hidden among or behind its footer
// rows, with a handler of each event the run fires raising at its 1st, 2nd
// or 3rd call: the grid is as before, that row still hidden and the footer
// rows last, or as the whole run leaves it.
TEST_F(StoppedFixture, AnAddingRunStoppedByAnyEventOverARowHiddenAmongTheFootersGivesTheGridBack)
{
    const auto paste = ClipboardPaste;
    const auto cut = [](void (gridio::TGridClipboard::*how)()) {
        return [how](TExStringGrid& g) {
            gui::Clipboard()->SetAsText("CLIP");
            g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
            g.SetSelection({1, 1, 2, 2});
            (gridio::TGridClipboard(g).*how)();
        };
    };
    rtl::WriteTextFileLines(File("footers.csv"), {"x,y", "z,w"}, rtl::TTextFileEncoding::tfeAnsi);
    const std::vector<std::pair<const char*, Loader>> runs = {
        {"text paste in place", paste("p1\tp2\r\nq1\tq2", grid::TClipboardPasteAction::paReplace, false, {1, 1, 1, 1})},
        {"text paste inserting rows", paste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paInsert, false, {1, 5, 1, 5})},
        {"text paste growing the grid", paste("A\r\nB\r\nC\r\nD", grid::TClipboardPasteAction::paReplace, false, {1, 8, 1, 8})},
        {"tile fill", paste("z1\r\nz2", grid::TClipboardPasteAction::paReplace, true, {1, 1, 2, 3})},
        {"fill of one value", paste("v", grid::TClipboardPasteAction::paReplace, true, {1, 1, 2, 3})},
        {"cut of the selection", cut(&gridio::TGridClipboard::CutSelectionToClipboard)},
        {"cut", cut(&gridio::TGridClipboard::CutToClipboard)},
        {"InsertFromCSV", [this](TExStringGrid& g) { TGridFiles(g).InsertFromCSV(File("footers.csv"), -1); }},
    };
    const std::set<std::string> raised = SweepStoppedRuns(*this, runs, FooterHiddenRowHoldings());
    for (const char* event : {"OnClipboardBeforePasteCell", "OnCanEditCell", "OnLoadCell", "OnCellsChanged"})
        EXPECT_TRUE(raised.count(event)) << event;
}

} // namespace GridStoppedLoadTest

