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

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "grid/ExEditLink.h"
#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "grid/ExGridFilter.h"
#include "gridbase/grdcheck.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/FaultProbes.h"

using namespace grid;
using tectest::TFaultProbe;
using tectest::TProbeFault;

namespace {

using Row = tectest::TEventRow<TExStringGrid>;
#define EV(name) TEC_EVENT(TExStringGrid, name)
#define QUIET(name, why) TEC_EVENT_NOT_FIRED(TExStringGrid, name, why)

// Why an event is not driven by the operations below (each is driven by
// the grid's other tests; a raising run of it is left to do).
const char* const kDrag = "needs a drag session (row and column moving, drops)";
const char* const kPrint = "fired by printing, which lives in the grid files library";
const char* const kFiles = "fired by saving and loading, which live in the grid files library (raised in by its failure test)";
const char* const kClipboardKeys = "fired by the clipboard keys, not by the clipboard calls driven here";
const char* const kEditors = "fired by a special editor (spin, combo, date, rich text, inline control)";
const char* const kMouse = "needs a click on a cell control, a header, a node button or a sizing edge";
const char* const kHints = "fired by hints and balloons, shown on a timer";
const char* const kFooters = "fired by the footers, the search footer or the group calculations";
const char* const kNotDriven = "no operation of this test reaches it";

// The steps of a caller's editor link, each raised in by its own case.
const char* const kLinkSteps[] = {"CreateEditor", "DestroyEditor", "EditKeyDown",    "GetEditControl",
                                  "SetFocus",     "SetRect",       "SetVisible",     "SetProperties",
                                  "SetCellProps", "GetEditorValue", "SetEditorValue"};

// Every event of the grid, its bases included.
const std::vector<Row>& EventTable()
{
    static const std::vector<Row> table = {
    QUIET(OnTopLeftChanged, kNotDriven),
    EV(OnSelectCell),
    QUIET(OnColumnMoved, kDrag),
    QUIET(OnColumnMove, kDrag),
    QUIET(OnColumnMoving, kDrag),
    QUIET(OnRowMove, kDrag),
    EV(OnRowMoved),
    QUIET(OnFixedCellClick, kMouse),
    EV(OnDrawCell),
    EV(OnGetEditText),
    EV(OnSetEditText),
    EV(OnGetDisplText),
    EV(OnGetDisplWideText),
    QUIET(OnClipboardBeforePasteWideCell, kClipboardKeys),
    QUIET(OnRowDisjunctSelect, kMouse),
    QUIET(OnRowDisjunctSelected, kMouse),
    EV(OnCellValidate),
    QUIET(OnCellValidateWide, kEditors),
    QUIET(OnEditCellDone, kEditors),
    EV(OnEditingDone),
    EV(OnCellsChanged),
    EV(OnRowChanged),
    QUIET(OnScrollHint, kHints),
    EV(OnRowChanging),
    EV(OnColChanging),
    EV(OnCellChanging),
    QUIET(OnEditChange, kEditors),
    QUIET(OnClipboardBeforePasteCell, kClipboardKeys),
    QUIET(OnEndColumnSize, kMouse),
    QUIET(OnEndRowSize, kMouse),
    QUIET(OnColumnSizing, kMouse),
    QUIET(OnRowSizing, kMouse),
    QUIET(OnSelectionResize, kMouse),
    QUIET(OnSelectionResized, kMouse),
    EV(OnAutoAdvance),
    QUIET(OnAutoInsertCol, kNotDriven),
    EV(OnGetEditMask),
    QUIET(OnSpinClick, kEditors),
    QUIET(OnFloatSpinClick, kEditors),
    QUIET(OnTimeSpinClick, kEditors),
    QUIET(OnDateSpinClick, kEditors),
    QUIET(OnComboChange, kEditors),
    QUIET(OnComboObjectChange, kEditors),
    QUIET(OnEllipsClick, kEditors),
    EV(OnGetEditorProp),
    QUIET(OnCustomStrToDate, kEditors),
    QUIET(OnAnchorClick, kMouse),
    QUIET(OnControlEditDone, kEditors),
    QUIET(OnControlClick, kMouse),
    QUIET(OnControlComboList, kEditors),
    QUIET(OnControlComboSelect, kEditors),
    EV(OnGetCellColor),
    QUIET(OnGetCellPrintColor, kPrint),
    EV(OnGetCellBorder),
    QUIET(OnGetCellPrintBorder, kPrint),
    EV(OnGetAlignment),
    EV(OnGetFormat),
    EV(OnGetEditorType),
    QUIET(OnHasComboBox, kEditors),
    QUIET(OnHasSpinEdit, kEditors),
    EV(OnIsFixedCell),
    EV(OnCanEditCell),
    EV(OnIsPasswordCell),
    QUIET(OnGetCheckTrue, kNotDriven),
    QUIET(OnGetCheckFalse, kNotDriven),
    EV(OnGetWordWrap),
    EV(OnGetColumnFilter),
    QUIET(OnSearchFooterAction, kFooters),
    QUIET(OnGridHint, kHints),
    QUIET(OnGridWideHint, kHints),
    QUIET(OnOfficeHint, kHints),
    EV(OnGetCellGradient),
    EV(OnCustomCellDraw),
    QUIET(OnCustomCellSize, kMouse),
    QUIET(OnGetCellBorderProp, kNotDriven),
    QUIET(OnGetFloatFormat, kFooters),
    EV(OnPainted),
    EV(OnClickCell),
    QUIET(OnDblClickCell, kMouse),
    QUIET(OnRightClickCell, kMouse),
    EV(OnCanClickCell),
    EV(OnSelectionChanged),
    QUIET(OnClipboardCopy, kClipboardKeys),
    QUIET(OnClipboardCut, kClipboardKeys),
    QUIET(OnClipboardPaste, kClipboardKeys),
    QUIET(OnCanAddRow, kNotDriven),
    QUIET(OnAutoAddRow, kNotDriven),
    QUIET(OnCanInsertRow, kNotDriven),
    QUIET(OnAutoInsertRow, kNotDriven),
    QUIET(OnCanDeleteRow, kNotDriven),
    QUIET(OnAutoDeleteRow, kNotDriven),
    QUIET(OnSaveCell, kFiles),
    QUIET(OnLoadCell, kFiles),
    QUIET(OnFileProgress, kFiles),
    QUIET(OnColumnSize, kMouse),
    QUIET(OnRowSize, kMouse),
    EV(OnCustomFilter),
    EV(OnFilterProgress),
    EV(OnFilterSelect),
    EV(OnFilterDone),
    EV(OnFooterCalc),
    QUIET(OnFooterPaint, kFooters),
    QUIET(OnCreatedFloatingFooter, kFooters),
    QUIET(OnSearchEditChange, kEditors),
    QUIET(OnSearchFooterClose, kFooters),
    QUIET(OnCreatedSearchFooter, kFooters),
    QUIET(OnRichEditSelectionChange, kEditors),
    QUIET(OnAnchorHint, kMouse),
    QUIET(OnCellBalloon, kHints),
    QUIET(OnDateTimeChange, kEditors),
    QUIET(OnDatePickerCloseUp, kEditors),
    QUIET(OnComboCloseUp, kEditors),
    QUIET(OnRowMoving, kDrag),
    QUIET(OnDragScroll, kDrag),
    QUIET(OnOleDragOver, kDrag),
    QUIET(OnOleDrop, kDrag),
    QUIET(OnOleDropped, kDrag),
    QUIET(OnOleDropCol, kDrag),
    QUIET(OnOleDropFile, kDrag),
    QUIET(OnOleDropURL, kDrag),
    QUIET(OnOleDrag, kDrag),
    QUIET(OnOleDragStart, kDrag),
    QUIET(OnOleDragStop, kDrag),
    QUIET(OnCheckBoxClick, kMouse),
    QUIET(OnRadioClick, kMouse),
    QUIET(OnRadioButtonClick, kMouse),
    QUIET(OnButtonClick, kMouse),
    QUIET(OnCheckBoxMouseUp, kMouse),
    QUIET(OnRadioMouseUp, kMouse),
    QUIET(OnAnchorEnter, kMouse),
    QUIET(OnAnchorExit, kMouse),
    QUIET(OnFixedDropDownClick, kMouse),
    QUIET(OnScrollCell, kMouse),
    EV(OnCustomCompare),
    EV(OnRawCompare),
    QUIET(OnCanSort, kMouse),
    QUIET(OnClickSort, kMouse),
    QUIET(OnBeforeExpandNode, kMouse),
    QUIET(OnBeforeContractNode, kMouse),
    QUIET(OnExpandNode, kMouse),
    QUIET(OnContractNode, kMouse),
    EV(OnGroupCalc),
    EV(OnUpdateColumnSize)
    };
    return table;
}

constexpr int kGridCols = 5, kRows = 9;
// Column 1 sorts as text, 2 through OnCustomCompare, 3 through OnRawCompare;
// column 2 repeats values so that grouping by it makes groups.
const char* const kWords[kRows - 1] = {"pear", "fig", "apple", "kiwi", "date", "lime", "plum", "cherry"};

// The grid's state a caller can see: sizes, every shown cell, the hidden
// rows with their cells, nodes, grouping, the current cell and the filter.
std::string State(TExStringGrid& g)
{
    std::ostringstream s;
    s << "rows " << g.RowCount() << "/" << g.AllRowCount() << " cols " << g.ColCount() << "/" << g.AllColCount()
      << " group " << g.GroupColumn() << " filter " << g.FilterActive() << " cell " << g.Col() << "," << g.Row()
      << " editor " << g.EditorMode() << "\n";
    for (int r = 0; r < g.RowCount(); ++r) {
        s << (g.IsNode(r) ? (g.GetNodeState(r) ? "+" : "-") : " ");
        for (int c = 0; c < g.ColCount(); ++c) s << "|" << g.Cells(c, r);
        s << "\n";
    }
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            if (g.CellSpan(c, r).Y > 0 || g.CellSpan(c, r).X > 0)
                s << "merged " << c << "," << r << " +" << g.CellSpan(c, r).X << "," << g.CellSpan(c, r).Y << "\n";
    for (int i = 0; i < g.NumHiddenRows(); ++i) {
        const TGridItem* item = g.GridItems()->Items(i);
        s << "hidden " << item->Idx() << ":";
        for (int c = 0; c < item->Items()->Count(); ++c) s << "|" << item->Items()->Strings(c);
        s << "\n";
    }
    return s.str();
}

// The grid of every run: words, a custom and a raw sort column, editing
// with Enter advancing, and the fixture's own handlers that the probes
// wrap (a format per column and the two compares).
struct TGridUnderTest {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    tectest::TProbeSet<TExStringGrid> Probes{EventTable()};
    TGridUnderTest()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 560, 360);
        G->OnGetFormat = [](rtl::TObject*, int aCol, TSortStyle& style, std::string&, std::string&) {
            if (aCol == 2) style = TSortStyle::ssCustom;
            if (aCol == 3) style = TSortStyle::ssRaw;
        };
        G->OnCustomCompare = [](rtl::TObject*, const std::string& a, const std::string& b, int& res) {
            res = a < b ? -1 : a > b ? 1 : 0;
        };
        G->OnRawCompare = [this](rtl::TObject*, int aCol, int r1, int r2, int& res) {
            const std::string a = G->Cells(aCol, r1), b = G->Cells(aCol, r2);
            res = a < b ? 1 : a > b ? -1 : 0;
        };
        Fill();
        Probes.Wrap(*G, EventTable());
    }
    // Back to the starting content and settings (also after a failed run).
    void Fill()
    {
        // An edit a raise left open writes its text back as it closes:
        // closed first, its cell is then filled again.
        if (G->EditorMode()) G->HideEditor();
        if (G->GroupColumn() != -1) G->UnGroup();
        if (G->MergedColumns()->Count() > 0) {
            G->MergedColumns()->Clear();
            G->MergedColumnsChange();
        }
        G->SetFilterActive(false);
        G->Filter()->Clear();
        G->UnHideRowsAll();
        G->RemoveAllNodes();
        G->SetColCount(kGridCols);
        G->SetRowCount(kRows);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goTabs});
        G->Navigation()->SetAdvanceOnEnter(true);
        G->Navigation()->SetAdvanceAutoEdit(false);
        for (int r = 1; r < kRows; ++r) {
            const std::string w = kWords[r - 1];
            G->SetCells(1, r, w);
            G->SetCells(2, r, r % 3 == 0 ? "x" : r % 3 == 1 ? "y" : "z");
            G->SetCells(3, r, w.substr(1));
            G->SetCells(4, r, std::to_string(r * 7 % 10));
        }
        for (int c = 1; c < kGridCols; ++c) G->SetCells(c, 0, "h" + std::to_string(c));
        G->FocusCell(1, 1);
    }
    // Paints what waits to be painted, so that an operation's events do
    // not count the paint of an earlier step.
    void Settle()
    {
        gui::Application->ProcessMessages();
        G->Update();
    }
    gui::TRect CellRect(int c, int r) { return G->CellRect(c, r); }
    void ClickCell(int c, int r)
    {
        const gui::TRect rc = CellRect(c, r);
        gui::sim::Click(G, (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
    }
};

// One operation: its setup (run with every probe quiet) and the act the
// probes may raise in.  ViaMessages: the act comes as input messages,
// whose handlers' exceptions go to the application's handler.
struct TOperation {
    const char* Name;
    std::function<void(TGridUnderTest&)> Setup;
    std::function<void(TGridUnderTest&)> Act;
    bool ViaMessages = false;
    // For an operation whose last step a handler may refuse (the advance
    // after an edit): sets the refusal up.  The state a refused step leaves
    // is whole too, and a raise in that step may leave it.
    std::function<void(TGridUnderTest&)> Refuse = nullptr;
    // For an act of several messages: the first ones alone (the typing
    // before an Enter).  A raise in a later message's first step leaves the
    // state they made, which is whole when the next try of that message
    // works (a test below presses the Enter again).
    std::function<void(TGridUnderTest&)> FirstMessages = nullptr;
};

void Nothing(TGridUnderTest&) {}

// A floating footer (a row of its own) whose last column is counted by
// OnFooterCalc.
void WithFooter(TGridUnderTest& t)
{
    t.G->SetRowCount(kRows + 1);
    t.G->FloatingFooter()->SetVisible(true);
    t.G->GetCellProperties(kGridCols - 1, t.G->RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
}

// Sorting by a header click with column 4 merged over runs of equal
// values (merged again over the new order).  Clicks are not repeated in
// the table: a second one soon after is a double click.
void WithMergedColumn(TGridUnderTest& t)
{
    for (int r = 1; r < kRows; ++r) t.G->SetCells(4, r, r <= 3 ? "m" : "n");
    t.G->SortSettings()->SetShow(true);
    t.G->SortSettings()->SetAutoColumnMerge(true);
    if (!t.G->MergedColumns()->HasValue(4)) t.G->MergedColumns()->Add(4);
    t.G->MergedColumnsChange();
}

// A filter on column 2, with the drop-down of column 1 to choose another.
void WithFilter(TGridUnderTest& t)
{
    t.G->Filter()->FindOrAddColumn(2)->SetCondition("y");
    t.G->SetFilterActive(true);
}

const std::vector<TOperation>& Operations()
{
    using T = TGridUnderTest;
    static const std::vector<TOperation> ops = {
        {"sort by text", Nothing, [](T& t) { t.G->Sort(1, TSortDirection::sdAscending); }},
        {"sort by custom compare", Nothing, [](T& t) { t.G->Sort(2, TSortDirection::sdAscending); }},
        {"sort by raw compare", Nothing, [](T& t) { t.G->Sort(3, TSortDirection::sdDescending); }},
        {"group", Nothing, [](T& t) { t.G->Group(2); }},
        {"ungroup", [](T& t) { t.G->Group(2); }, [](T& t) { t.G->UnGroup(); }},
        {"contract node", [](T& t) { t.G->AddNode(2, 3); }, [](T& t) { t.G->ContractNode(2); }},
        {"expand node",
         [](T& t) {
             t.G->AddNode(2, 3);
             t.G->ContractNode(2);
         },
         [](T& t) { t.G->ExpandNode(2); }},
        {"contract all",
         [](T& t) {
             t.G->AddNode(2, 3);
             t.G->AddNode(5, 3);
         },
         [](T& t) { t.G->ContractAll(); }},
        {"sub-group", [](T& t) { t.G->Group(2); }, [](T& t) { t.G->SubGroup(2); }},
        {"sub-ungroup",
         [](T& t) {
             t.G->Group(2);
             t.G->SubGroup(2);
         },
         [](T& t) { t.G->SubUnGroup(2); }},
        {"expand all",
         [](T& t) {
             t.G->AddNode(2, 3);
             t.G->AddNode(5, 3);
             t.G->ContractAll();
         },
         [](T& t) { t.G->ExpandAll(); }},
        {"group sum", [](T& t) { t.G->Group(2); }, [](T& t) { t.G->GroupSum(3); }},
        {"group custom calculation", [](T& t) { t.G->Group(2); }, [](T& t) { t.G->GroupCustomCalc(3); }},
        {"row count cut while grouped", [](T& t) { t.G->Group(2); }, [](T& t) { t.G->SetRowCount(5); }},
        {"filter",
         [](T& t) {
             auto* f = t.G->Filter()->Add();
             f->SetColumn(2);
             f->SetCondition("y");
         },
         [](T& t) { t.G->SetFilterActive(true); }},
        {"clear cells", Nothing, [](T& t) { t.G->ClearNormalCells(); }},
        {"clear rows", Nothing, [](T& t) { t.G->ClearRows(2, 3); }},
        {"insert rows", Nothing, [](T& t) { t.G->InsertRows(3, 2); }},
        {"remove rows", Nothing, [](T& t) { t.G->RemoveRows(3, 2); }},
        {"move row", Nothing, [](T& t) { t.G->MoveRow(2, 5); }},
        {"hide rows", Nothing, [](T& t) { t.G->HideRows(2, 4); }},
        {"paste", [](T& t) {
             t.G->SelectRange(1, 2, 1, 2);
             t.G->CopySelectionToClipboard();
             t.G->SelectRange(3, 4, 5, 6);
         },
         [](T& t) { t.G->PasteSelectionFromClipboard(); }},
        {"find", Nothing, [](T& t) { t.G->FindFirst("lime", {}); }},
        {"clear rows under a footer", WithFooter, [](T& t) { t.G->ClearRows(2, 3); }},
        {"group under a footer", WithFooter, [](T& t) { t.G->Group(2); }},
        {"choose in the filter drop-down", WithFilter,
         [](T& t) {
             t.G->ShowFilterDropDown(1);
             gui::sim::KeyPress(gui::VK_RETURN, {}, t.G->DropList());
         },
         true},
        {"auto size", Nothing, [](T& t) { t.G->AutoSizeColumns(false, 4); }},
        {"paint", Nothing, [](T& t) { t.G->GetImage(); }, true},
        {"Enter advance", [](T& t) { t.G->SetFocus(); },
         [](T& t) { gui::sim::KeyPress(gui::VK_RETURN, {}, t.G); }, true},
        {"Tab to the next row", [](T& t) { t.G->SetFocus(); t.G->FocusCell(kGridCols - 1, 2); },
         [](T& t) { gui::sim::KeyPress(gui::VK_TAB, {}, t.G); }, true},
        {"arrow down", [](T& t) { t.G->SetFocus(); }, [](T& t) { gui::sim::KeyPress(gui::VK_DOWN, {}, t.G); }, true},
        {"click a cell", Nothing, [](T& t) { t.ClickCell(3, 4); }, true},
        {"filter the rows",
         [](T& t) { t.G->Filter()->FindOrAddColumn(2)->SetCondition("y"); },
         [](T& t) { t.G->SetFilterActive(true); }},
        {"narrow down the rows", Nothing, [](T& t) { t.G->NarrowDown("y", 2); }},
        {"edit a cell",
         [](T& t) {
             t.G->SetFocus();
             t.G->FocusCell(1, 3);
             t.G->ShowEditor();
         },
         [](T& t) {
             gui::sim::TypeText("q", t.G->InplaceEditor());
             gui::sim::KeyPress(gui::VK_RETURN, {}, t.G->InplaceEditor());
         },
         true,
         [](T& t) {
             t.G->OnAutoAdvance = [](rtl::TObject*, int, int, int&, int&, bool& allow) { allow = false; };
         },
         [](T& t) { gui::sim::TypeText("q", t.G->InplaceEditor()); }},
    };
    return ops;
}

// What one quiet run of an operation gives: the calls of every event, the
// state after, and the picture.
struct TReference {
    std::map<std::string, int> Calls, Again;
    std::string Before, After, AgainAfter, Refused, Midway;
    // The picture after the first run and after the second.
    std::vector<gui::TColor> FirstPixels, Pixels;
};

std::vector<gui::TColor> Pixels(TExStringGrid& g)
{
    std::unique_ptr<gui::TBitmap> shot = g.GetImage();
    std::vector<gui::TColor> px;
    for (int y = 0; y < shot->Height(); y += 3)
        for (int x = 0; x < shot->Width(); x += 3) px.push_back(shot->Canvas()->Pixels(x, y));
    return px;
}

TReference QuietRun(const TOperation& op)
{
    TGridUnderTest t;
    op.Setup(t);
    t.Settle();
    TReference ref;
    ref.Before = State(*t.G);
    t.Probes.Quiet();
    op.Act(t);
    ref.Calls = t.Probes.Calls();
    ref.After = State(*t.G);
    ref.FirstPixels = Pixels(*t.G);
    // A second run on the same grid, as the raising runs make it.
    t.Fill();
    op.Setup(t);
    t.Settle();
    t.Probes.Quiet();
    op.Act(t);
    ref.Again = t.Probes.Calls();
    ref.AgainAfter = State(*t.G);
    t.Probes.Quiet();
    ref.Pixels = Pixels(*t.G);
    if (op.Refuse) {
        TGridUnderTest r;
        op.Setup(r);
        r.Settle();
        op.Refuse(r);
        op.Act(r);
        ref.Refused = State(*r.G);
    }
    if (op.FirstMessages) {
        TGridUnderTest m;
        op.Setup(m);
        m.Settle();
        op.FirstMessages(m);
        ref.Midway = State(*m.G);
    }
    return ref;
}

// The events of a run as a second run must repeat them: every event, with
// the number of calls for the notices; queries (OnGet..., OnIs..., OnHas...)
// are asked as often as the paint and the text-size caches need, which
// a first run on a grid fills differently.
std::map<std::string, int> Notices(std::map<std::string, int> calls)
{
    for (auto& [name, n] : calls)
        if (name.rfind("OnGet", 0) == 0 || name.rfind("OnIs", 0) == 0 || name.rfind("OnHas", 0) == 0) n = 1;
    return calls;
}

// Exceptions that reach the application's handler from input messages.
struct TAppExceptions {
    std::vector<std::string> Seen;
    gui::TExceptionEvent Saved = gui::Application->OnException;
    TAppExceptions()
    {
        gui::Application->OnException = [this](rtl::TObject*, const std::exception& e) { Seen.push_back(e.what()); };
    }
    ~TAppExceptions() { gui::Application->OnException = Saved; }
};

} // namespace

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

// The operation again on the same grid, from the starting content, with
// every probe quiet.
void RunFromTheStart(TGridUnderTest& t, const TOperation& op)
{
    t.Fill();
    op.Setup(t);
    t.Settle();
    t.Probes.Quiet();
    op.Act(t);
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

TFaultProbe& ProbeOf(TGridUnderTest& t, const std::string& event)
{
    for (auto& p : t.Probes.Probes)
        if (p.Name == event) return p;
    throw std::runtime_error("no probe for " + event);
}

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
// mend; a pair that runs whole fails the test until it leaves the list.  A
// display-text handler cutting the rows while the grouping makes the last
// node's record: the record's cell is gone, "Invalid cell" reaches the
// caller and the take-back leaves a row behind.
const std::set<std::pair<std::string, std::string>> kKnownCutFaults = {
    {"group", "OnGetDisplText"},
    {"group", "OnGetDisplWideText"},
    {"group under a footer", "OnGetDisplText"},
    {"group under a footer", "OnGetDisplWideText"},
};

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
