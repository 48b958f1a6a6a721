// Every event of the string grid a user action fires frees the grid -- and,
// the second way, the form holding it -- at its 1st, 2nd, 3rd ... call, for
// each action of a table: keys on the grid and in its open editor (with
// editing, always-edit, cursor walk and edit-on-double-click settings), their
// key-ups, presses and double clicks on a cell, a cell control and a fixed
// cell, the wheel, the focus moving away and typing into the editor; and
// each special editor kind (the editor-type handler's) opened, typed into
// and left by Esc, Enter advancing, Tab, a click away or the focus moving;
// presses inside an open special editor (its "..." button, drop-down button,
// spin arrows, the rich editor's text), drop-downs and calendars opened by
// Alt+Down and closed by Esc, Enter or a click away, the check-box editor's
// keys, the search footer's Enter, Ctrl+Enter and buttons, and the
// data-aware grid's editors typed into and left.
// The run ends without touching the freed grid (the sanitizers see a use
// after free) and raises nothing.
//
// A first run of each action counts the calls of every event; each event
// called is then swept call by call.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GridDragScript.h"
#include "grid/ExGrid.h"
#include "grid/ExGridSettings.h"
#include "gridio/GridIOHooks.h"
#include "gridio/DBExGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Destruction.h"

namespace GridFreedHandlerSweepTest {

using grid::TExStringGrid;
using gui::TGridOption;
using gui::TShiftStateItem;
using THit = std::function<void()>;

// The grid's events, from grid/ExGridEvents.h and the control and grid
// classes it derives from.  An event none of the actions fires is swept by
// none of them; it is listed so that a path which starts firing it is.
#define GRID_EVENTS(X)                                                                                                 \
    X(OnClipboardBeforePasteWideCell) X(OnRowDisjunctSelect) X(OnRowDisjunctSelected) X(OnCellValidate)               \
    X(OnCellValidateWide) X(OnEditCellDone) X(OnEditingDone) X(OnCellsChanged) X(OnRowChanged) X(OnScrollHint)        \
    X(OnRowChanging) X(OnColChanging) X(OnCellChanging) X(OnEditChange) X(OnClipboardBeforePasteCell)                 \
    X(OnEndColumnSize) X(OnEndRowSize) X(OnColumnSizing) X(OnRowSizing) X(OnSelectionResize) X(OnSelectionResized)    \
    X(OnAutoAdvance) X(OnAutoInsertCol) X(OnGetEditMask) X(OnSpinClick) X(OnFloatSpinClick) X(OnDateSpinClick)        \
    X(OnTimeSpinClick) X(OnComboChange) X(OnComboObjectChange) X(OnEllipsClick) X(OnGetEditorProp)                   \
    X(OnCustomStrToDate) X(OnAnchorClick) X(OnControlClick) X(OnControlEditDone) X(OnControlComboList)               \
    X(OnControlComboSelect) X(OnGetCellColor) X(OnGetCellBorder) X(OnGetAlignment) X(OnGetFormat) X(OnGetEditorType)  \
    X(OnHasComboBox) X(OnHasSpinEdit) X(OnIsFixedCell) X(OnCanEditCell) X(OnIsPasswordCell) X(OnGetCheckTrue)         \
    X(OnGetCheckFalse) X(OnGetWordWrap) X(OnGetColumnFilter) X(OnSearchFooterAction) X(OnGridHint)                    \
    X(OnGridWideHint) X(OnOfficeHint) X(OnGetCellGradient) X(OnCustomCellDraw) X(OnCustomCellSize)                    \
    X(OnGetCellBorderProp) X(OnGetFloatFormat) X(OnPainted) X(OnClickCell) X(OnDblClickCell) X(OnRightClickCell)      \
    X(OnCanClickCell) X(OnSelectionChanged) X(OnClipboardCopy) X(OnClipboardCut) X(OnClipboardPaste) X(OnCanAddRow)   \
    X(OnAutoAddRow) X(OnCanInsertRow) X(OnAutoInsertRow) X(OnCanDeleteRow) X(OnAutoDeleteRow) X(OnColumnSize)         \
    X(OnRowSize) X(OnFooterCalc) X(OnFooterPaint) X(OnSearchEditChange) X(OnRichEditSelectionChange) X(OnAnchorHint)  \
    X(OnCellBalloon) X(OnDateTimeChange) X(OnDatePickerCloseUp) X(OnComboCloseUp) X(OnDragScroll) X(OnCheckBoxClick)  \
    X(OnRadioClick) X(OnRadioButtonClick) X(OnButtonClick) X(OnCheckBoxMouseUp) X(OnRadioMouseUp) X(OnAnchorEnter)    \
    X(OnAnchorExit) X(OnFixedDropDownClick) X(OnScrollCell) X(OnCanSort) X(OnClickSort) X(OnBeforeExpandNode)         \
    X(OnBeforeContractNode) X(OnExpandNode) X(OnContractNode) X(OnUpdateColumnSize) X(OnTopLeftChanged)               \
    X(OnSelectCell) X(OnFixedCellClick) X(OnDrawCell) X(OnGetEditText) X(OnSetEditText) X(OnClick) X(OnDblClick)      \
    X(OnMouseDown) X(OnMouseMove) X(OnMouseUp) X(OnMouseWheel) X(OnMouseWheelDown) X(OnMouseWheelUp) X(OnMouseEnter)  \
    X(OnMouseLeave) X(OnResize) X(OnContextPopup) X(OnEnter) X(OnExit) X(OnKeyDown) X(OnKeyPress) X(OnKeyUp)    \
    X(OnSearchFooterClose)

struct TEvent {
    const char* Name;
    // Adds hit to the event's handler (a handler the action's setup set
    // runs first).
    void (*Hook)(TExStringGrid&, THit);
};

#define GRID_EVENT_HOOK(name)                                                                                          \
    {#name, [](TExStringGrid& g, THit hit) {                                                                           \
         g.name = [hit, before = g.name](auto&&... a) {                                                                \
             if (before) before(a...);                                                                                 \
             hit();                                                                                                    \
         };                                                                                                            \
     }},

const std::vector<TEvent>& Events()
{
    static const std::vector<TEvent> events{GRID_EVENTS(GRID_EVENT_HOOK)};
    return events;
}

// A form of its own holding the grid (current cell (2, 2), focused) and an
// edit the focus can move to.  The data-aware rig's grid shows a
// five-record data set (Id, Name, Done), its Name column at (2, 2).
struct TRig {
    gui::TForm* Form = new gui::TForm(nullptr);
    TExStringGrid* Grid;
    gui::TEdit* Other = new gui::TEdit(Form);
    explicit TRig(bool dataAware)
    {
        Form->SetBounds(0, 0, 600, 400);
        Grid = dataAware ? DataAwareGrid() : StringGrid();
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 560, 300);
        Other->SetParent(Form);
        Other->SetBounds(0, 320, 100, 24);
        Form->Show();
        Grid->SetCol(2);
        Grid->SetRow(2);
        Grid->SetFocus();
    }
    TExStringGrid* StringGrid()
    {
        auto* g = new TExStringGrid(Form);
        g->SetColCount(6);
        g->SetRowCount(8);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 6; ++c) g->SetCells(c, r, "t" + std::to_string(c) + "." + std::to_string(r));
        return g;
    }
    TExStringGrid* DataAwareGrid()
    {
        auto* data = new db::TMemDataSet(Form);
        data->AddFieldDef("Id", db::TFieldType::ftInteger);
        data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        data->AddFieldDef("Done", db::TFieldType::ftBoolean);
        for (int i = 0; i < 5; ++i) data->AppendRecord({int64_t(i + 1), "n" + std::to_string(i), int64_t(i % 2)});
        auto* source = new db::TDataSource(Form);
        source->SetDataSet(data);
        auto* g = new gridio::TDBExGrid(Form);
        g->SetDataSource(source);
        data->Open();
        return g;
    }
};

// What an action drives: the grid while Alive says it is there.
struct TDrive {
    TExStringGrid& G;
    const rtl::TFreeWatch& Alive;
    gui::TWinControl* Other;

    // The control that has the keys: the open editor (the text editor or a
    // special one), else the grid.
    gui::TWinControl* Focus() const
    {
        gui::TWinControl* active = gui::Screen->ActiveControl();
        if (active && active != &G && active->Parent() == &G && active->Visible()) return active;
        gui::TWinControl* editor = G.InplaceEditor();
        return editor && editor->Visible() ? editor : &G;
    }
    void Key(uint16_t vk, gui::TShiftState shift = {}) const
    {
        if (Alive.Gone()) return;
        gui::sim::KeyDown(vk, shift, Focus());
        if (!Alive.Gone()) gui::sim::KeyUp(vk, shift, Focus());
    }
    void ClickAt(gui::TPoint p) const
    {
        if (Alive.Gone()) return;
        gui::sim::MouseDown(&G, gui::TMouseButton::mbLeft, p.X, p.Y);
        if (!Alive.Gone()) gui::sim::MouseUp(&G, gui::TMouseButton::mbLeft, p.X, p.Y);
    }
    void Click(int c, int r) const
    {
        if (!Alive.Gone()) ClickAt(GridDragScript::Centre(G, c, r));
    }
    void DoubleClickAt(gui::TPoint p) const
    {
        ClickAt(p);
        if (!Alive.Gone()) G.DblClick();
    }
    void DoubleClick(int c, int r) const
    {
        if (!Alive.Gone()) DoubleClickAt(GridDragScript::Centre(G, c, r));
    }
    // A double click on the right edge of column c's fixed cell.
    void DoubleClickColumnEdge(int c) const
    {
        const gui::TRect rc = G.gui::TCustomGrid::CellRect(c, 0);
        DoubleClickAt({rc.Right - 1, (rc.Top + rc.Bottom) / 2});
    }
    void Wheel(int delta) const
    {
        if (Alive.Gone()) return;
        const gui::TPoint p = GridDragScript::Centre(G, 2, 2);
        gui::sim::Wheel(&G, delta, p.X, p.Y);
    }
    void FocusAway() const
    {
        if (!Alive.Gone()) Other->SetFocus();
    }
    // Presses (down and up at its centre) every visible control inside c,
    // depth first: an editor's button, spin arrows, a drop-down's items.
    void PressTree(gui::TWinControl* c) const
    {
        std::vector<gui::TControl*> kids;
        for (int i = 0; i < c->ControlCount(); ++i) kids.push_back(c->Controls(i));
        for (gui::TControl* k : kids) {
            if (Alive.Gone()) return;
            if (!k->Visible()) continue;
            const rtl::TFreeWatch kAlive(k);
            gui::sim::MouseDown(k, gui::TMouseButton::mbLeft, k->Width() / 2, k->Height() / 2);
            if (Alive.Gone() || kAlive.Gone()) return;
            gui::sim::MouseUp(k, gui::TMouseButton::mbLeft, k->Width() / 2, k->Height() / 2);
            if (Alive.Gone() || kAlive.Gone()) return;
            if (auto* w = dynamic_cast<gui::TWinControl*>(k)) PressTree(w);
        }
    }
    // Presses inside the open editor: each control it holds, then its right
    // edge at the top and the bottom (where spin arrows sit).
    void PressInside() const
    {
        if (Alive.Gone()) return;
        gui::TWinControl* f = Focus();
        if (f == &G) return;
        const rtl::TFreeWatch fAlive(f);
        PressTree(f);
        for (int y : {f->Height() / 4, 3 * f->Height() / 4}) {
            if (Alive.Gone() || fAlive.Gone()) return;
            gui::sim::MouseDown(f, gui::TMouseButton::mbLeft, f->Width() - 3, y);
            if (Alive.Gone() || fAlive.Gone()) return;
            gui::sim::MouseUp(f, gui::TMouseButton::mbLeft, f->Width() - 3, y);
        }
    }
    // Presses what each shown drop-down form (a calendar, a list) holds.
    void PressDropDowns() const
    {
        std::vector<gui::TWinControl*> forms;
        for (int i = 0; i < gui::Screen->FormCount(); ++i) forms.push_back(gui::Screen->Forms(i));
        for (gui::TWinControl* f : forms) {
            if (Alive.Gone()) return;
            if (f->Visible() && f != Other->Parent()) PressTree(f);
        }
    }
    // A press (down and up at its centre) on a control of the grid.
    void Press(gui::TControl* c) const
    {
        if (Alive.Gone()) return;
        gui::sim::MouseDown(c, gui::TMouseButton::mbLeft, c->Width() / 2, c->Height() / 2);
        if (!Alive.Gone()) gui::sim::MouseUp(c, gui::TMouseButton::mbLeft, c->Width() / 2, c->Height() / 2);
    }
    // Keys typed into the search footer's edit.
    void SearchKey(uint16_t vk, gui::TShiftState shift = {}) const
    {
        if (Alive.Gone()) return;
        gui::sim::KeyDown(vk, shift, G.SearchPanel()->Edit());
        if (!Alive.Gone()) gui::sim::KeyUp(vk, shift, G.SearchPanel()->Edit());
    }
};

using TSetup = std::function<void(TExStringGrid&)>;
using TSteps = std::function<void(const TDrive&)>;

struct TAction {
    std::string Name;
    TSetup Setup;  // before the events are hooked
    TSteps Steps;
    bool DataAware = false;  // the data-aware rig's grid
};

void Editing(TExStringGrid& g) { g.SetOptions(g.Options() + gui::TGridOptions{TGridOption::goEditing}); }

TSetup With(std::vector<TSetup> setups)
{
    return [setups](TExStringGrid& g) {
        for (const TSetup& s : setups) s(g);
    };
}

const TSetup kTabs = [](TExStringGrid& g) { g.SetOptions(g.Options() + gui::TGridOptions{TGridOption::goTabs}); };
const TSetup kAlwaysEdit = [](TExStringGrid& g) { g.Navigation()->SetAlwaysEdit(true); };
const TSetup kCursorWalk = [](TExStringGrid& g) {
    g.Navigation()->SetCursorWalkEditor(true);
    g.Navigation()->SetCursorWalkAlwaysEdit(true);
};
const TSetup kDblClickOnly = [](TExStringGrid& g) { g.MouseActions()->SetEditOnDblClickOnly(true); };
const TSetup kRangeEdit = [](TExStringGrid& g) { g.MouseActions()->SetRangeSelectAndEdit(true); };
const TSetup kClipboard = [](TExStringGrid& g) {
    g.Navigation()->SetAllowClipboardShortCuts(true);
    g.Navigation()->SetAllowClipboardAlways(true);
    gui::Clipboard()->SetAsText("p1\tp2\np3\tp4");
};
const TSetup kAdvance = [](TExStringGrid& g) {
    g.Navigation()->SetAdvanceOnEnter(true);
    g.Navigation()->SetAdvanceAutoEdit(true);
};
// The editor is open on (2, 2) when the events are hooked.
const TSetup kOpenEditor = [](TExStringGrid& g) { gui::sim::KeyPress(gui::VK_F2, {}, &g); };
const TSetup kCheckBox = [](TExStringGrid& g) { g.AddCheckBox(2, 2, false, false); };
const TSetup kRadioButtons = [](TExStringGrid& g) { g.AddRadioButtonColumn(2); };
const TSetup kRadioList = [](TExStringGrid& g) {
    rtl::TStringList* items = g.CreateRadio(2, 2, 0, 0);
    items->Add("one");
    items->Add("two");
};
const TSetup kButton = [](TExStringGrid& g) {
    g.AddButton(2, 2, 40, 16, "go", grid::TCellHAlign::haCenter, grid::TCellVAlign::vaCenter);
    g.OnButtonClick = [](rtl::TObject*, int, int) {};
};
TSetup EditorOf(gridbase::TEditorType type)
{
    return [type](TExStringGrid& g) {
        g.OnGetEditorType = [type](rtl::TObject*, int, int, gridbase::TEditorType& e) { e = type; };
    };
}

TSteps Keys(std::vector<std::pair<uint16_t, gui::TShiftState>> keys)
{
    return [keys](const TDrive& d) {
        for (const auto& [vk, shift] : keys) d.Key(vk, shift);
    };
}
TSteps Key(uint16_t vk, gui::TShiftState shift = {}) { return Keys({{vk, shift}}); }
const gui::TShiftState kShift{TShiftStateItem::ssShift};
const gui::TShiftState kCtrl{TShiftStateItem::ssCtrl};

// The keys a user presses on a grid, each an action of its own.
std::vector<std::pair<const char*, TSteps>> GridKeys()
{
    return {{"Left", Key(gui::VK_LEFT)},      {"Right", Key(gui::VK_RIGHT)},
            {"Up", Key(gui::VK_UP)},          {"Down", Key(gui::VK_DOWN)},
            {"Tab", Key(gui::VK_TAB)},        {"Shift+Tab", Key(gui::VK_TAB, kShift)},
            {"Enter", Key(gui::VK_RETURN)},   {"F2", Key(gui::VK_F2)},
            {"Esc", Key(gui::VK_ESCAPE)},     {"Home", Key(gui::VK_HOME)},
            {"End", Key(gui::VK_END)},        {"PgUp", Key(gui::VK_PRIOR)},
            {"PgDn", Key(gui::VK_NEXT)},      {"Space", Key(gui::VK_SPACE)},
            {"typed x", Key('X')},            {"Ctrl+V", Key('V', kCtrl)},
            {"Ctrl+Z", Key('Z', kCtrl)}};
}

// The special editors, each with a control of its own; the combos list
// three items, "X" among them.
std::vector<std::pair<const char*, gridbase::TEditorType>> SpecialEditors()
{
    using gridbase::TEditorType;
    return {{"spin", TEditorType::edSpinEdit},          {"float spin", TEditorType::edFloatSpinEdit},
            {"date spin", TEditorType::edDateSpinEdit}, {"combo", TEditorType::edComboEdit},
            {"combo list", TEditorType::edComboList},   {"edit button", TEditorType::edEditBtn},
            {"unit edit", TEditorType::edUnitEditBtn},  {"date", TEditorType::edDateEdit},
            {"time", TEditorType::edTimeEdit},          {"date-time", TEditorType::edDateTimeEdit},
            {"rich text", TEditorType::edRichEdit}};
}
const TSetup kComboItems = [](TExStringGrid& g) {
    g.OnGetEditorProp = [&g](rtl::TObject*, int, int, grid::TEditLink*) {
        g.ClearComboString();
        for (const char* item : {"one", "two", "X"}) g.AddComboString(item);
    };
};

// Each special editor opened (F2, a typed key), and left after typing by
// each way out: Esc, Enter advancing, Tab, the arrows, a click on another
// cell, the focus moving to another control.
std::vector<TAction> SpecialEditorActions()
{
    std::vector<TAction> actions;
    for (const auto& [kind, type] : SpecialEditors()) {
        const TSetup editing = With({Editing, kTabs, EditorOf(type), kComboItems});
        const TSetup open = With({editing, kOpenEditor});
        const TSetup openAdvancing = With({editing, kAdvance, kOpenEditor});
        const std::vector<std::pair<const char*, TAction>> ways{
            {"F2 opening", {{}, editing, Key(gui::VK_F2)}},
            {"typed x opening", {{}, editing, Key('X')}},
            {"typed x, Esc in", {{}, open, Keys({{'X', {}}, {gui::VK_ESCAPE, {}}})}},
            {"typed x, Enter advancing in", {{}, openAdvancing, Keys({{'X', {}}, {gui::VK_RETURN, {}}})}},
            {"typed x, Tab in", {{}, open, Keys({{'X', {}}, {gui::VK_TAB, {}}})}},
            {"Up, Down in", {{}, open, Keys({{gui::VK_UP, {}}, {gui::VK_DOWN, {}}})}},
            {"typed x, a click on another cell from", {{}, open,
                                                       [](const TDrive& d) {
                                                           d.Key('X');
                                                           d.Click(3, 4);
                                                       }}},
            {"typed x, the focus moving away from", {{}, open,
                                                     [](const TDrive& d) {
                                                         d.Key('X');
                                                         d.FocusAway();
                                                     }}},
        };
        for (const auto& [way, action] : ways) {
            actions.push_back({std::string(way) + " the " + kind + " editor", action.Setup, action.Steps});
        }
    }
    return actions;
}

// Presses inside an open special editor: its "..." button, its drop-down
// button, its spin arrows, the rich editor's text; a drop-down opened by
// Alt+Down and closed by Esc, Enter or a click on another cell (what the
// drop-down shows pressed first); the check-box editor's keys.
std::vector<TAction> PressedEditorActions()
{
    using gridbase::TEditorType;
    const auto open = [](TEditorType type) { return With({Editing, kTabs, EditorOf(type), kComboItems, kOpenEditor}); };
    const TSteps pressEnter = [](const TDrive& d) {
        d.PressInside();
        d.Key(gui::VK_RETURN);
    };
    const TSteps pressEsc = [](const TDrive& d) {
        d.PressInside();
        d.Key(gui::VK_ESCAPE);
    };
    const gui::TShiftState alt{TShiftStateItem::ssAlt};
    const TSteps dropEsc = Keys({{gui::VK_DOWN, alt}, {gui::VK_ESCAPE, {}}, {gui::VK_ESCAPE, {}}});
    const TSteps dropEnter = Keys({{gui::VK_DOWN, alt}, {gui::VK_DOWN, {}}, {gui::VK_RETURN, {}}});
    const TSteps dropClick = [alt](const TDrive& d) {
        d.Key(gui::VK_DOWN, alt);
        d.PressDropDowns();
        d.Click(3, 4);
    };
    std::vector<TAction> actions;
    for (const auto& [kind, type] : std::vector<std::pair<const char*, TEditorType>>{
             {"edit button", TEditorType::edEditBtn},       {"numeric edit button", TEditorType::edNumericEditBtn},
             {"float edit button", TEditorType::edFloatEditBtn}, {"combo", TEditorType::edComboEdit},
             {"combo list", TEditorType::edComboList},      {"date", TEditorType::edDateEdit},
             {"date up-down", TEditorType::edDateEditUpDown}, {"date-time", TEditorType::edDateTimeEdit},
             {"date spin", TEditorType::edDateSpinEdit},    {"time spin", TEditorType::edTimeSpinEdit},
             {"rich text", TEditorType::edRichEdit}}) {
        const std::string in = std::string(" the ") + kind + " editor";
        actions.push_back({"a press, Enter in" + in, open(type), pressEnter});
        actions.push_back({"a press, Esc in" + in, open(type), pressEsc});
        if (type == TEditorType::edRichEdit || type == TEditorType::edDateSpinEdit ||
            type == TEditorType::edTimeSpinEdit || type == TEditorType::edEditBtn ||
            type == TEditorType::edNumericEditBtn || type == TEditorType::edFloatEditBtn)
            continue;
        actions.push_back({"Alt+Down, Esc in" + in, open(type), dropEsc});
        actions.push_back({"Alt+Down, Enter in" + in, open(type), dropEnter});
        actions.push_back({"Alt+Down, a click on another cell from" + in, open(type), dropClick});
    }
    const TSetup checkBox = open(TEditorType::edCheckBox);
    for (const auto& [name, vk] : std::vector<std::pair<const char*, uint16_t>>{
             {"Enter", gui::VK_RETURN}, {"Down", gui::VK_DOWN}, {"Up", gui::VK_UP}, {"Right", gui::VK_RIGHT},
             {"Left", gui::VK_LEFT}})
        actions.push_back({std::string(name) + " in the check-box editor", checkBox, Key(vk)});
    return actions;
}

// The search footer: a typed text, then Enter, Ctrl+Enter or a press on each
// of the footer's buttons.
std::vector<TAction> SearchFooterActions()
{
    const TSetup footer = [](TExStringGrid& g) { g.SearchFooter()->SetVisible(true); };
    const auto typed = [](TSteps then) {
        return [then](const TDrive& d) {
            d.SearchKey('T');
            then(d);
        };
    };
    return {
        {"typed t, Enter in the search footer", footer, typed([](const TDrive& d) { d.SearchKey(gui::VK_RETURN); })},
        {"typed t, Ctrl+Enter in the search footer", footer,
         typed([](const TDrive& d) { d.SearchKey(gui::VK_RETURN, kCtrl); })},
        {"typed t, a press on find next in the search footer", footer,
         typed([](const TDrive& d) { d.Press(d.G.SearchPanel()->ForwardButton()); })},
        {"typed t, a press on find previous in the search footer", footer,
         typed([](const TDrive& d) { d.Press(d.G.SearchPanel()->BackwardButton()); })},
        {"typed t, a press on highlight in the search footer", footer,
         typed([](const TDrive& d) { d.Press(d.G.SearchPanel()->HiliteButton()); })},
        {"typed t, a press on close in the search footer", footer,
         typed([](const TDrive& d) { d.Press(d.G.SearchPanel()->ExitButton()); })},
    };
}

// The data-aware grid's editors typed into and left by Enter, Esc, Tab or
// Down, and its spin's Down.
std::vector<TAction> DataAwareEditorActions()
{
    using gridbase::TEditorType;
    std::vector<TAction> actions;
    for (const auto& [kind, type] : std::vector<std::pair<const char*, TEditorType>>{
             {"text", TEditorType::edNormal}, {"combo", TEditorType::edComboEdit},
             {"edit button", TEditorType::edEditBtn}, {"spin", TEditorType::edSpinEdit}}) {
        const TSetup open = With({Editing, kTabs, EditorOf(type), kComboItems, kOpenEditor});
        for (const auto& [way, vk] : std::vector<std::pair<const char*, uint16_t>>{
                 {"Enter", gui::VK_RETURN}, {"Esc", gui::VK_ESCAPE}, {"Tab", gui::VK_TAB}, {"Down", gui::VK_DOWN}})
            actions.push_back({std::string("typed x, ") + way + " in the data-aware grid's " + kind + " editor", open,
                               Keys({{'X', {}}, {vk, {}}}), true});
    }
    actions.push_back({"Down in the data-aware grid's spin editor",
                       With({Editing, kTabs, EditorOf(TEditorType::edSpinEdit), kOpenEditor}), Key(gui::VK_DOWN),
                       true});
    return actions;
}

std::vector<TAction> Actions()
{
    std::vector<TAction> actions;
    const auto each = [&](const char* mode, const TSetup& setup) {
        for (auto& [name, steps] : GridKeys()) actions.push_back({std::string(name) + " " + mode, setup, steps});
    };
    each("with editing", With({Editing, kTabs, kClipboard}));
    each("with always-edit", With({Editing, kTabs, kClipboard, kAlwaysEdit}));
    each("in the open editor", With({Editing, kTabs, kClipboard, kOpenEditor}));
    each("in the editor with cursor walk", With({Editing, kTabs, kCursorWalk, kOpenEditor}));
    const TSetup dblClickOnly = With({Editing, kDblClickOnly});
    const TSetup editor = With({Editing, kOpenEditor});
    std::vector<TAction> more{
        {"Enter with edit on double click only", dblClickOnly, Key(gui::VK_RETURN)},
        {"F2 with edit on double click only", dblClickOnly, Key(gui::VK_F2)},
        {"typed x with edit on double click only", dblClickOnly, Key('X')},
        {"Enter with range select and edit", kRangeEdit, Key(gui::VK_RETURN)},
        {"End, Right in the editor with cursor walk", With({Editing, kCursorWalk, kOpenEditor}),
         Keys({{gui::VK_END, {}}, {gui::VK_RIGHT, {}}})},
        {"Home, Left in the editor with cursor walk", With({Editing, kCursorWalk, kOpenEditor}),
         Keys({{gui::VK_HOME, {}}, {gui::VK_LEFT, {}}})},
        {"Enter advancing in the editor", With({Editing, kAdvance, kOpenEditor}), Key(gui::VK_RETURN)},
        {"typing into the open editor", editor, Keys({{'X', {}}, {'Y', {}}})},
        {"typed x, Esc in the open editor", editor, Keys({{'X', {}}, {gui::VK_ESCAPE, {}}})},
        {"Space on a check box", With({Editing, kCheckBox}), Key(gui::VK_SPACE)},
        {"Space on a radio button", With({Editing, kRadioButtons}), Key(gui::VK_SPACE)},
        {"Space on a radio list", With({Editing, kRadioList}), Key(gui::VK_SPACE)},
        {"Enter on a button cell", With({Editing, kButton}), Key(gui::VK_RETURN)},
        {"a click on a cell", Editing, [](const TDrive& d) { d.Click(3, 4); }},
        {"a click on a cell with always-edit", With({Editing, kAlwaysEdit}), [](const TDrive& d) { d.Click(3, 4); }},
        {"a click on another cell from the editor", editor, [](const TDrive& d) { d.Click(3, 4); }},
        {"a click on a check box", With({Editing, kCheckBox}), [](const TDrive& d) { d.Click(2, 2); }},
        {"a click on a radio button", With({Editing, kRadioButtons}), [](const TDrive& d) { d.Click(2, 4); }},
        {"a click on a radio list", With({Editing, kRadioList}), [](const TDrive& d) { d.Click(2, 2); }},
        {"a click on a button cell", With({Editing, kButton}), [](const TDrive& d) { d.Click(2, 2); }},
        {"a click on a fixed cell", Editing, [](const TDrive& d) { d.Click(3, 0); }},
        {"a click on a combo cell", With({Editing, EditorOf(gridbase::TEditorType::edComboList)}),
         [](const TDrive& d) { d.Click(3, 3); }},
        {"a click on a date cell", With({Editing, EditorOf(gridbase::TEditorType::edDateEdit)}),
         [](const TDrive& d) { d.Click(3, 3); }},
        {"a double click on a cell", Editing, [](const TDrive& d) { d.DoubleClick(2, 2); }},
        {"a double click with edit on double click only", dblClickOnly, [](const TDrive& d) { d.DoubleClick(2, 2); }},
        {"a double click with range select and edit", kRangeEdit, [](const TDrive& d) { d.DoubleClick(2, 2); }},
        {"a double click on a column's edge",
         [](TExStringGrid& g) {
             g.SetOptions(g.Options() + gui::TGridOptions{TGridOption::goColSizing});
             g.MouseActions()->SetAutoSizeColOnDblClick(true);
         },
         [](const TDrive& d) { d.DoubleClickColumnEdge(3); }},
        {"the wheel", Editing, [](const TDrive& d) { d.Wheel(-120); }},
        {"the wheel with always-edit", With({Editing, kAlwaysEdit}), [](const TDrive& d) { d.Wheel(-120); }},
        {"the focus moving away", Editing, [](const TDrive& d) { d.FocusAway(); }},
        {"the focus moving away from the typed-into editor", editor,
         [](const TDrive& d) {
             d.Key('X');
             d.FocusAway();
         }},
    };
    actions.insert(actions.end(), more.begin(), more.end());
    for (const std::vector<TAction>& group :
         {SpecialEditorActions(), PressedEditorActions(), SearchFooterActions(), DataAwareEditorActions()})
        actions.insert(actions.end(), group.begin(), group.end());
    return actions;
}

// How often each event is called while the action runs.
std::map<std::string, int> CallsPerEvent(const TAction& action)
{
    std::map<std::string, int> calls;
    TRig rig(action.DataAware);
    action.Setup(*rig.Grid);
    for (const TEvent& e : Events()) e.Hook(*rig.Grid, [&calls, name = e.Name] { ++calls[name]; });
    const rtl::TFreeWatch alive(rig.Grid);
    action.Steps({*rig.Grid, alive, rig.Other});
    delete rig.Form;
    return calls;
}

// Frees the grid (or its form) at the k-th call of the event; true when the
// action called it k times.
bool FreedAtCall(const TAction& action, const TEvent& event, bool wholeForm, int k)
{
    TRig rig(action.DataAware);
    action.Setup(*rig.Grid);
    int calls = 0;
    event.Hook(*rig.Grid, [&calls, &rig, wholeForm, k] {
        if (++calls != k) return;
        if (wholeForm) delete rig.Form;
        else delete rig.Grid;
    });
    const rtl::TFreeWatch alive(rig.Grid);
    const rtl::TFreeWatch formAlive(rig.Form);
    try {
        action.Steps({*rig.Grid, alive, rig.Other});
    } catch (const std::exception& e) {
        ADD_FAILURE() << event.Name << " freeing at call " << k << ": raised " << e.what();
    }
    const bool reached = calls >= k;
    if (!formAlive.Gone()) {
        calls = k;  // the form's destruction frees nothing twice
        delete rig.Form;
    }
    return reached;
}

// Events called more often than this (painting, per cell) are swept at their
// first calls and their last: the later calls between run the same steps.
constexpr int kSweptCalls = 12;

class FreedHandlerSweep : public testing::TestWithParam<TAction> {
protected:
    gui::TExceptionEvent SavedOnException;
    // A raise that reaches the application (a key's, a press's) fails the
    // test rather than opening the error box.
    void SetUp() override
    {
        gridio::InstallGridIOHooks();
        SavedOnException = gui::Application->OnException;
        gui::Application->OnException = [](rtl::TObject*, const std::exception& e) {
            ADD_FAILURE() << "raised to the application: " << e.what();
        };
    }
    void TearDown() override { gui::Application->OnException = SavedOnException; }
};

TEST_P(FreedHandlerSweep, AnyEventFreeingTheGridOrItsFormAtAnyCallEndsTheActionCleanly)
{
    const TAction& action = GetParam();
    const std::map<std::string, int> counted = CallsPerEvent(action);
    EXPECT_FALSE(counted.empty()) << "the action fires no event";
    if (std::getenv("SWEEP_DEBUG"))
        for (const auto& [name, n] : counted) std::printf("  %s: %d\n", name.c_str(), n);
    for (const TEvent& event : Events()) {
        const auto found = counted.find(event.Name);
        if (found == counted.end()) continue;
        for (const bool wholeForm : {false, true}) {
            SCOPED_TRACE(std::string(event.Name) + (wholeForm ? " freeing the form" : " freeing the grid"));
            for (int k = 1; k <= kSweptCalls; ++k)
                if (!FreedAtCall(action, event, wholeForm, k)) break;
            if (found->second > kSweptCalls) FreedAtCall(action, event, wholeForm, found->second);
        }
    }
}

std::string CaseName(const testing::TestParamInfo<TAction>& info)
{
    std::string name;
    for (const char c : info.param.Name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Actions, FreedHandlerSweep, testing::ValuesIn(Actions()), CaseName);

} // namespace GridFreedHandlerSweepTest
