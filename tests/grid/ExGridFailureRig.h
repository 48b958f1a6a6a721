// The rig of the string grid's failure-path tests: the table of every event
// the grid declares (driven, or marked with why not), the grid every run
// uses, the operations that fire the events, a quiet reference run of each
// and the grid's state as a caller sees it.
#pragma once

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


#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace exgridfailure {

using namespace grid;
using tectest::TFaultProbe;
using tectest::TProbeFault;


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
inline const std::vector<Row>& EventTable()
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
    EV(OnGetFloatFormat),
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
    EV(OnCanDeleteRow),
    EV(OnAutoDeleteRow),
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
// rows with their cells, nodes, grouping, the current cell, the filter, the
// merged blocks with the base cell of every covered cell, and the column
// widths and row heights.
inline std::string State(TExStringGrid& g)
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
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            if (!(g.BaseCell(c, r) == gui::TPoint(c, r)))
                s << "covered " << c << "," << r << " by " << g.BaseCell(c, r).X << "," << g.BaseCell(c, r).Y << "\n";
    s << "widths";
    for (int c = 0; c < g.ColCount(); ++c) s << " " << g.ColWidths(c);
    s << "\nheights";
    for (int r = 0; r < g.RowCount(); ++r) s << " " << g.RowHeights(r);
    s << "\n";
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

inline void Nothing(TGridUnderTest&) {}

// The current cell at 1,4.
inline void AtRow4(TGridUnderTest& t) { t.G->FocusCell(1, 4); }

// Every move of the current cell refused.
inline void RefuseSelect(TGridUnderTest& t)
{
    t.G->OnSelectCell = [](rtl::TObject*, int, int, bool& allow) { allow = false; };
}

// A floating footer (a row of its own) whose last column is counted by
// OnFooterCalc.
inline void WithFooter(TGridUnderTest& t)
{
    t.G->SetRowCount(kRows + 1);
    t.G->FloatingFooter()->SetVisible(true);
    t.G->GetCellProperties(kGridCols - 1, t.G->RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
}

// Sorting by a header click with column 4 merged over runs of equal
// values (merged again over the new order).  Clicks are not repeated in
// the table: a second one soon after is a double click.
inline void WithMergedColumn(TGridUnderTest& t)
{
    for (int r = 1; r < kRows; ++r) t.G->SetCells(4, r, r <= 3 ? "m" : "n");
    t.G->SortSettings()->SetShow(true);
    t.G->SortSettings()->SetAutoColumnMerge(true);
    if (!t.G->MergedColumns()->HasValue(4)) t.G->MergedColumns()->Add(4);
    t.G->MergedColumnsChange();
}

// A filter on column 2, with the drop-down of column 1 to choose another.
inline void WithFilter(TGridUnderTest& t)
{
    t.G->Filter()->FindOrAddColumn(2)->SetCondition("y");
    t.G->SetFilterActive(true);
}

// A node over rows 2-4, contracted.
inline void WithContractedNode(TGridUnderTest& t)
{
    t.G->AddNode(2, 3);
    t.G->ContractNode(2);
}

inline const std::vector<TOperation>& Operations()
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
        {"auto size rows", [](T& t) { t.G->SetCells(1, 2, "a\nb\nc"); }, [](T& t) { t.G->AutoSizeRows(false, 2); }},
        {"auto size cells", Nothing, [](T& t) { t.G->AutoSizeCells(false, 3, 2); }},
        {"merge cells", Nothing, [](T& t) { t.G->MergeCells(1, 2, 2, 3); }},
        {"insert columns into a merged block", [](T& t) { t.G->MergeCells(1, 2, 2, 2); },
         [](T& t) { t.G->InsertCols(2, 1); }},
        {"insert rows into a merged block", [](T& t) { t.G->MergeCells(1, 2, 2, 3); },
         [](T& t) { t.G->InsertRows(3, 1); }},
        {"clear with hidden rows", [](T& t) { t.G->HideRows(3, 4); }, [](T& t) { t.G->Clear(); }},
        {"clear while filtered", WithFilter, [](T& t) { t.G->Clear(); }},
        {"reset the modes with hidden rows and columns", [](T& t) { t.G->HideColumns(2, 3); t.G->HideRows(4, 5); },
         [](T& t) { t.G->ResetModes(false); }},
        {"reset the modes while filtered", WithFilter, [](T& t) { t.G->ResetModes(false); }},
        {"sort with a contracted node", WithContractedNode, [](T& t) { t.G->SortByColumn(2); }},
        {"sort a range with a contracted node", WithContractedNode, [](T& t) { t.G->QuickSort(2, 1, 8); }},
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
        // The current cell below or among the rows an operation takes away
        // or regroups: the grid moves it back as a refused move leaves it.
        {"remove rows over the current cell", AtRow4, [](T& t) { t.G->RemoveRows(3, 2); }, false, RefuseSelect},
        {"remove a row block over the current cell", AtRow4, [](T& t) { t.G->RemoveRowBlock(3, 2); }, false,
         RefuseSelect},
        {"Ctrl+Del over the current cell",
         [](T& t) {
             t.G->Navigation()->SetAllowDeleteRow(true);
             t.G->SetFocus();
             t.G->FocusCell(1, 4);
         },
         [](T& t) { gui::sim::KeyPress(gui::VK_DELETE, {gui::TShiftStateItem::ssCtrl}, t.G); }, true, RefuseSelect},
        {"group with the current cell below", AtRow4, [](T& t) { t.G->Group(2); }, false, RefuseSelect},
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

inline std::vector<gui::TColor> Pixels(TExStringGrid& g)
{
    std::unique_ptr<gui::TBitmap> shot = g.GetImage();
    std::vector<gui::TColor> px;
    for (int y = 0; y < shot->Height(); y += 3)
        for (int x = 0; x < shot->Width(); x += 3) px.push_back(shot->Canvas()->Pixels(x, y));
    return px;
}

inline TReference QuietRun(const TOperation& op)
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
inline std::map<std::string, int> Notices(std::map<std::string, int> calls)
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


// The operation again on the same grid, from the starting content, with
// every probe quiet.
inline void RunFromTheStart(TGridUnderTest& t, const TOperation& op)
{
    t.Fill();
    op.Setup(t);
    t.Settle();
    t.Probes.Quiet();
    op.Act(t);
}

// The probe wrapping the handler of event on the grid under test.
inline TFaultProbe& ProbeOf(TGridUnderTest& t, const std::string& event)
{
    for (auto& p : t.Probes.Probes)
        if (p.Name == event) return p;
    throw std::runtime_error("no probe for " + event);
}

} // namespace exgridfailure
