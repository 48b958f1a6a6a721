// The styled controls' events that mouse gestures, drop-downs, hints and
// size-moves fire, raising on their 1st, 2nd, ... call: the input goes
// through the controls' messages as the window system sends it, a fault
// reaches the application's error path (or the caller of a message sent
// directly), the control is as before or as after, the same gesture works
// again and fires its event again, painting works and destruction is clean.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ControlsFixture.h"
#include "FailureInjectionEvents.h"
#include "PageControlFixture.h"
#include "controls/ExCombo.h"
#include "controls/ExEddd.h"
#include "controls/ExEdit.h"
#include "controls/ExPanel.h"
#include "controls/ExSelectors.h"
#include "controls/ExToolBtn.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StepPause.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"

namespace failure_injection_input_test {

using namespace controls;
using namespace gui;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

// Formats an int for the State strings; bools passed here come out as 0 or 1, so "open=1" means
// the drop-down is visible.
std::string Num(int v) { return std::to_string(v); }

// Swaps the animation sleep for a no-op for as long as the rig lives, so animated steps run
// without waiting. Passing nullptr in the destructor hands the sleep back. As the first member it
// is built before the host and destroyed after it.
struct NoDelay {
    NoDelay() { SetAnimationSleepHandler([](int) {}); }
    ~NoDelay() { SetAnimationSleepHandler(nullptr); }
};

// Puts timers on a manual clock while the rig lives, so a timer fires only when the clock is
// advanced. Being the first member, it covers the whole lifetime of the host.
struct ManualClock {
    ManualClock() { TTimer::UseManualClock(true); }
    ~ManualClock() { TTimer::UseManualClock(false); }
};

// Wraps tectest::MakeCase and adds the two checks every case in this file shares: the host still
// paints, and a fault is looked for on the rig's error trap. Every Rig used with it therefore
// needs `host` and `errors` members. A case with no undo leaves `undo` as nullptr.
template <class Rig>
TInjectionCase<Rig> Case(std::string cls, std::string event, std::string operation,
                         std::function<void(Rig&, TFaultPlan&)> arm, std::function<void(Rig&)> run,
                         std::function<void(Rig&)> undo = nullptr)
{
    auto c = tectest::MakeCase<Rig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                    std::move(run), std::move(undo));
    // The paint check only requires that rendering the host yields an image after the run.
    c.Paint = [](Rig& r) { ASSERT_NE(r.host.Image(), nullptr); };
    // The error path is read from the rig's application error trap, where faults raised inside
    // window messages end up instead of reaching the caller.
    c.ErrorPath = [](Rig& r) { return r.errors.Take(); };
    return c;
}

// The hint a control shows at a client point, asked as the hint window does.
void AskHint(TControl* c, int x, int y)
{
    // Fills the hint request the way a hint window would: which control, and the cursor in its
    // client coordinates.
    THintInfo info;
    info.HintControl = c;
    info.CursorPos = {x, y};
    // Perform delivers CM_HINTSHOW synchronously, so `info` on the stack stays valid for the whole
    // call.
    c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
}

// -- a panel's anchors and its size-move

struct PanelRig {
    // The panel may animate, so its delays are removed for the rig's lifetime.
    NoDelay noDelay;
    controls_test::Host host{400, 300};
    tectest::TAppErrorTrap errors;
    TExPanel* panel;
    TPoint anchor;
    PanelRig()
    {
        // The form owns the panel, which is why the rig keeps only a raw pointer.
        panel = new TExPanel(&host.form);
        panel->SetParent(&host.form);
        panel->SetBounds(10, 10, 260, 140);
        // The caption takes a band at the top, and FindAnchor starts its scan below that band.
        panel->Caption()->SetVisible(true);
        panel->SetAnchorHint(true);
        panel->SetText("<a href=\"details\">details details details</a> of the eclipse");
        // The rig is shown before FindAnchor runs, so the scan sees the panel as it is laid out on
        // screen.
        host.Show();
        anchor = FindAnchor();
    }
    // Scans the text area on a 2-pixel grid, row by row, and takes the first point where AnchorAt
    // reports a link. That point is shifted by (6, 2) so later clicks land inside the link rather
    // than on its first pixel. For example, a first hit at (30, 25) gives (36, 27).
    TPoint FindAnchor()
    {
        for (int y = panel->Caption()->Height() + 1; y < panel->Height(); y += 2)
            for (int x = 2; x < panel->Width(); x += 2)
                if (!panel->AnchorAt(x, y).empty()) return {x + 6, y + 2};
        // When no link is found the failure is recorded and (0, 0) is returned, so the cases still
        // run and their failures show where they went wrong.
        ADD_FAILURE() << "no anchor in the panel's text";
        return {0, 0};
    }
    std::string State()
    {
        // Height, full height and cursor go into one string, so two states compare as strings.
        return "h=" + Num(panel->Height()) + " full=" + Num(panel->FullHeight()) + " cursor=" + Num(panel->Cursor());
    }
};

// Moves from a point away from the text, onto the anchor, and off again. One run then fires both
// OnAnchorEnter and OnAnchorExit, whatever hover state the previous run left behind.
void HoverPanelAnchor(PanelRig& r)
{
    sim::MouseMove(r.panel, 200, 120);
    sim::MouseMove(r.panel, r.anchor.X, r.anchor.Y);
    sim::MouseMove(r.panel, 200, 120);
}

// A size-move of the panel as the window manager drives it: the loop's
// start, the new bounds, its end.
void SizeMove(TCustomExPanel* p, int height)
{
    // The bracket messages are sent synchronously around the resize, in the same order the window
    // manager uses, so the panel sees a complete size-move loop.
    p->Perform(WM_ENTERSIZEMOVE, 0, 0);
    p->SetHeight(height);
    p->Perform(WM_EXITSIZEMOVE, 0, 0);
}

// Each case assigns the plan's handler to one event and drives the gesture that fires it. The
// size-move case undoes by sizing back to 140, the height the constructor gave.
std::vector<TInjectionCase<PanelRig>> PanelCases()
{
    return {
        Case<PanelRig>("TCustomExPanel", "OnAnchorClick", "click an anchor of the text",
                       [](PanelRig& r, TFaultPlan& p) { r.panel->OnAnchorClick = p.Handler(); },
                       [](PanelRig& r) { sim::Click(r.panel, r.anchor.X, r.anchor.Y); }),
        Case<PanelRig>("TCustomExPanel", "OnAnchorEnter", "move over an anchor and off",
                       [](PanelRig& r, TFaultPlan& p) { r.panel->OnAnchorEnter = p.Handler(); }, HoverPanelAnchor),
        Case<PanelRig>("TCustomExPanel", "OnAnchorExit", "move over an anchor and off",
                       [](PanelRig& r, TFaultPlan& p) { r.panel->OnAnchorExit = p.Handler(); }, HoverPanelAnchor),
        Case<PanelRig>("TCustomExPanel", "OnAnchorHint", "ask the hint over an anchor",
                       [](PanelRig& r, TFaultPlan& p) { r.panel->OnAnchorHint = p.Handler(); },
                       [](PanelRig& r) { AskHint(r.panel, r.anchor.X, r.anchor.Y); }),
        Case<PanelRig>("TCustomExPanel", "OnEndMoveSize", "size the panel by its frame",
                       [](PanelRig& r, TFaultPlan& p) { r.panel->OnEndMoveSize = p.Handler(); },
                       [](PanelRig& r) { SizeMove(r.panel, 180); }, [](PanelRig& r) { SizeMove(r.panel, 140); }),
    };
}

// A grouped panel sized by its frame: the group places the panels below
// it once the size-move ends, however its handler ends.
struct GroupRig {
    // Three grouped panels are added to the group.
    NoDelay noDelay;
    controls_test::Host host{400, 500};
    tectest::TAppErrorTrap errors;
    TExPanelGroup* group;
    std::vector<TCustomExPanel*> panels;
    GroupRig()
    {
        group = new TExPanelGroup(&host.form);
        group->SetParent(&host.form);
        group->SetBevelOuter(TBevelCut::bvNone);
        group->SetBounds(0, 0, 300, 400);
        // Each added panel takes the DefaultPanel's height at the moment AddPanel is called, which
        // gives heights of 50, 60 and 70 from the top down.
        for (int h : {50, 60, 70}) {
            group->DefaultPanel()->SetHeight(h);
            panels.push_back(group->AddPanel());
            panels.back()->Caption()->SetVisible(true);
        }
        host.Show();
    }
    // Records top and height for each panel, so resizing the first panel shows up as shifted tops
    // of the panels below it.
    std::string State()
    {
        std::string s;
        for (auto* p : panels) s += "[" + Num(p->Top()) + " " + Num(p->Height()) + "]";
        return s;
    }
};

std::vector<TInjectionCase<GroupRig>> GroupCases()
{
    // The first panel is sized from 50 to 90, and the undo sizes it back to its starting height of
    // 50.
    return {Case<GroupRig>("TCustomExPanel", "OnEndMoveSize", "size a grouped panel by its frame",
                           [](GroupRig& r, TFaultPlan& p) { r.panels[0]->OnEndMoveSize = p.Handler(); },
                           [](GroupRig& r) { SizeMove(r.panels[0], 90); },
                           [](GroupRig& r) { SizeMove(r.panels[0], 50); })};
}

// -- the selector, its drop-down and its item panel

class HookSelector : public TExCustomSelector {
public:
    using TExCustomSelector::TExCustomSelector;
    // Set by a case's arm step. While it is null, the overrides below behave exactly like the base
    // class.
    TFaultPlan* plan = nullptr;
    std::string step;
    // Lets the plan count or raise only when `step` names the hooked method. The hit comes before
    // the base call, so a raise skips the base work of that call.
    void Hit(const char* name)
    {
        if (plan && step == name) plan->Hit();
    }
    void DoSelect() override
    {
        Hit("DoSelect");
        TExCustomSelector::DoSelect();
    }
    void DrawGlyphAndCaption(TBitmap* glyph, TRect r) override
    {
        Hit("DrawGlyphAndCaption");
        TExCustomSelector::DrawGlyphAndCaption(glyph, r);
    }
    void PrepareDropDown() override
    {
        Hit("PrepareDropDown");
        TExCustomSelector::PrepareDropDown();
    }
};

// Integer midpoint of the item's rectangle; a rectangle of (10, 0, 30, 20) gives (20, 10).
TPoint ItemCentre(TExSelectorPanel* p, int i)
{
    const TRect r = p->Items()->Items(i)->ItemRect();
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Move over an item and click it, as a user picks a tool.
void PickItem(TExSelectorPanel* p, int i)
{
    // The move to (1, 1) first makes the move to the centre a change of hot item every time, so
    // hover tracking fires even when the last run left that item hot.
    const TPoint c = ItemCentre(p, i);
    sim::MouseMove(p, 1, 1);
    sim::MouseMove(p, c.X, c.Y);
    sim::Click(p, c.X, c.Y);
    // Messages posted by the click are pumped here, so whatever the click queued runs inside the
    // operation.
    Application->ProcessMessages();
}

struct SelectorRig {
    // The selector is driven with a manual clock, so no timer fires during a run unless the clock
    // is advanced.
    ManualClock clock;
    controls_test::Host host{400, 300};
    tectest::TAppErrorTrap errors;
    HookSelector* selector;
    SelectorRig()
    {
        selector = new HookSelector(&host.form);
        selector->SetParent(&host.form);
        selector->SetBounds(10, 10, 120, 22);
        selector->SetCaption("Tool");
        // Four tools are added; OpenAndPick picks index 2.
        for (const char* name : {"umbra", "penumbra", "antumbra", "shadow"}) selector->Tools()->Add()->SetCaption(name);
        host.Show();
    }
    std::string State()
    {
        // The drop-down window may not exist before the first open, so it is checked for null
        // before its visibility is read.
        const bool open = selector->DropDownWindow() && selector->DropDownWindow()->Visible();
        std::string s = "selected=" + Num(selector->SelectedIndex()) + " open=" + Num(open) +
                        " state=" + Num(static_cast<int>(selector->State()));
        // The item panel may not exist yet either, so its hot and down indices are added only when
        // it exists.
        if (TExSelectorPanel* p = selector->SelectorPanel())
            s += " hot=" + Num(p->HotItemIndex()) + " down=" + Num(p->DownItemIndex());
        return s;
    }
};

// Open the drop-down by a click and pick the third tool.
void OpenAndPick(SelectorRig& r)
{
    // (10, 10) lies inside the selector's 120x22 bounds.
    sim::Click(r.selector, 10, 10);
    Application->ProcessMessages();
    // An item is picked only if the click actually opened the drop-down. When a raising handler
    // stopped the open, the run ends there.
    if (TExSelectorPanel* p = r.selector->SelectorPanel(); p && r.selector->DropDownWindow()->Visible())
        PickItem(p, 2);
}

void PickNothing(SelectorRig& r)
{
    // Closes the drop-down first and then clears the selection, so the next run starts closed and
    // with nothing selected.
    r.selector->HideDropDown();
    r.selector->SetSelectedIndex(-1);
}

std::vector<TInjectionCase<SelectorRig>> SelectorCases()
{
    // Builds an arm step that points the selector at the plan and names the override whose calls
    // it counts. `step` is a string literal, so capturing the pointer is enough.
    auto hook = [](const char* step) {
        return [step](SelectorRig& r, TFaultPlan& p) {
            r.selector->plan = &p;
            r.selector->step = step;
        };
    };
    std::vector<TInjectionCase<SelectorRig>> list = {
        Case<SelectorRig>("TExCustomSelector", "OnSelect", "open the drop-down and pick a tool",
                          [](SelectorRig& r, TFaultPlan& p) { r.selector->OnSelect = p.Handler(); }, OpenAndPick,
                          PickNothing),
        Case<SelectorRig>("TExCustomSelector", "OnHotTool", "open the drop-down and pick a tool",
                          [](SelectorRig& r, TFaultPlan& p) { r.selector->OnHotTool = p.Handler(); }, OpenAndPick,
                          PickNothing),
        Case<SelectorRig>("TExCustomSelector", "OnDrawTool", "open the drop-down and paint it",
                          [](SelectorRig& r, TFaultPlan& p) { r.selector->OnDrawTool = p.Handler(); },
                          [](SelectorRig& r) {
                              // The click opens the drop-down, and rendering its form image makes
                              // it paint its tools.
                              sim::Click(r.selector, 10, 10);
                              r.selector->DropDownWindow()->GetFormImage();
                          },
                          PickNothing),
        Case<SelectorRig>("TExCustomSelector", "DoSelect", "open the drop-down and pick a tool", hook("DoSelect"),
                          OpenAndPick, PickNothing),
        Case<SelectorRig>("TExCustomSelector", "PrepareDropDown", "open the drop-down and pick a tool",
                          hook("PrepareDropDown"), OpenAndPick, PickNothing),
        Case<SelectorRig>("TExCustomSelector", "DrawGlyphAndCaption", "paint", hook("DrawGlyphAndCaption"),
                          [](SelectorRig& r) {
                              // The invalidate followed by rendering the host forces a repaint of
                              // the selector.
                              r.selector->Invalidate();
                              r.host.Image();
                          }),
    };
    return list;
}

// A stand-alone item panel, as a tool palette on a form.
struct ItemPanelRig {
    ManualClock clock;
    controls_test::Host host{400, 300};
    tectest::TAppErrorTrap errors;
    TExSelectorPanel* panel;
    ItemPanelRig()
    {
        panel = new TExSelectorPanel(&host.form);
        panel->SetParent(&host.form);
        panel->SetBounds(10, 10, 80, 30);
        // Four items carry hints and sit in one row of four; ArrangeItems places them before the
        // first show, so ItemRect is valid for PickItem.
        for (int i = 0; i < 4; ++i) panel->Items()->Add()->SetHint("tool " + Num(i));
        panel->SetButtonsPerRow(4);
        panel->ArrangeItems();
        host.Show();
    }
    std::string State()
    {
        return "index=" + Num(panel->ItemIndex()) + " hot=" + Num(panel->HotItemIndex()) +
               " down=" + Num(panel->DownItemIndex());
    }
};

std::vector<TInjectionCase<ItemPanelRig>> ItemPanelCases()
{
    // Every case picks item 2; the undo clears the item index to -1.
    auto pick = [](ItemPanelRig& r) { PickItem(r.panel, 2); };
    auto none = [](ItemPanelRig& r) { r.panel->SetItemIndex(-1); };
    return {
        Case<ItemPanelRig>("TExSelectorPanel", "OnSelect", "pick a tool",
                           [](ItemPanelRig& r, TFaultPlan& p) { r.panel->OnSelect = p.Handler(); }, pick, none),
        Case<ItemPanelRig>("TExSelectorPanel", "OnHotTool", "pick a tool",
                           [](ItemPanelRig& r, TFaultPlan& p) { r.panel->OnHotTool = p.Handler(); }, pick, none),
        Case<ItemPanelRig>("TExCustomSelectorPanel", "OnShouldHide", "pick a tool",
                           [](ItemPanelRig& r, TFaultPlan& p) { r.panel->OnShouldHide = p.Handler(); }, pick, none),
        Case<ItemPanelRig>("TExSelectorPanel", "OnDrawItem", "paint",
                           [](ItemPanelRig& r, TFaultPlan& p) { r.panel->OnDrawItem = p.Handler(); },
                           [](ItemPanelRig& r) {
                               r.panel->Invalidate();
                               r.host.Image();
                           }),
    };
}

// The colour cube and the spectrum, clicked on a colour.
struct ColourRig {
    ManualClock clock;
    controls_test::Host host{400, 300};
    tectest::TAppErrorTrap errors;
    // The cube and the spectrum share one rig; each case drives only one of them.
    TExColorCubePanel* cube;
    TExColorSpectrumPanel* spectrum;
    ColourRig()
    {
        cube = new TExColorCubePanel(&host.form);
        cube->SetParent(&host.form);
        cube->SetBounds(10, 10, 180, 200);
        spectrum = new TExColorSpectrumPanel(&host.form);
        spectrum->SetParent(&host.form);
        spectrum->SetBounds(200, 10, 150, 174);
        host.Show();
    }
    std::string State()
    {
        // Colours are cast to int so Num can format them.
        return "cube=" + Num(cube->SelectedIndex()) + "," + Num(static_cast<int>(cube->SelectedColor())) +
               " spectrum=" + Num(static_cast<int>(spectrum->SelectedColor()));
    }
};

std::vector<TInjectionCase<ColourRig>> ColourCases()
{
    return {
        Case<ColourRig>("TExColorCubePanel", "OnSelect", "click a cell of the cube",
                        [](ColourRig& r, TFaultPlan& p) { r.cube->OnSelect = p.Handler(); },
                        [](ColourRig& r) {
                            // The pointer moves over the cell before clicking, so the cube's hot
                            // cell is the clicked one, as with a real mouse.
                            const TPoint c = r.cube->CellCentre(40);
                            sim::MouseMove(r.cube, c.X, c.Y);
                            sim::Click(r.cube, c.X, c.Y);
                        },
                        [](ColourRig& r) { r.cube->SetSelectedColor(clNone); }),
        Case<ColourRig>("TExColorSpectrumPanel", "OnSelect", "click a colour of the spectrum",
                        [](ColourRig& r, TFaultPlan& p) { r.spectrum->OnSelect = p.Handler(); },
                        [](ColourRig& r) {
                            // Clicks on the spectrum go to its image child control rather than to
                            // the panel.
                            TImage* image = r.spectrum->SpectrumImage();
                            sim::MouseMove(image, 40, 30);
                            sim::Click(image, 40, 30);
                        },
                        [](ColourRig& r) { r.spectrum->SetSelectedColor(0xFFFFFF); }),
    };
}

// -- a combo box's list, a tool button's drop-down, an edit's link and lookup

struct InputRig {
    // This rig has no animation or clock override; its gestures are plain message sequences.
    controls_test::Host host{400, 300};
    tectest::TAppErrorTrap errors;
    TExComboBox* combo;
    TExToolButton* button;
    TPopupMenu* menu;
    TExEdit* url;
    TExEdit* lookup;
    InputRig()
    {
        combo = new TExComboBox(&host.form);
        combo->SetParent(&host.form);
        combo->SetBounds(10, 10, 150, 21);
        // With csDropDownList the combo's list is opened and closed through SetDroppedDown.
        combo->SetStyle(TComboBoxStyle::csDropDownList);
        for (const char* s : {"partial", "total", "annular"}) combo->Items()->Add(s);
        button = new TExToolButton(&host.form);
        button->SetParent(&host.form);
        button->SetBounds(200, 10, 60, 22);
        // The button gets a separate drop-down part that opens the popup menu attached below.
        button->SetDropDownButton(true);
        menu = new TPopupMenu(&host.form);
        auto* item = new TMenuItem(menu);
        item->SetCaption("Item");
        menu->Items()->Add(item);
        button->SetDropDownMenu(menu);
        url = new TExEdit(&host.form);
        url->SetParent(&host.form);
        url->SetBounds(10, 60, 160, 19);
        // The edit shows its text as a link, which ClickLink clicks.
        url->SetShowURL(true);
        url->SetText("https://eclipse.example");
        lookup = new TExEdit(&host.form);
        lookup->SetParent(&host.form);
        lookup->SetBounds(10, 100, 160, 19);
        // The lookup list is switched on and filled, so TypeStart has entries that can match.
        lookup->Lookup()->Enabled = true;
        for (const char* s : {"beta", "bet", "Betamax"}) lookup->Lookup()->DisplayList()->Add(s);
        host.Show();
    }
    // The menu is closed in the destructor body, which runs before any member is destroyed, so a
    // menu left open by the OnDropDown case is closed while the form still exists.
    ~InputRig() { menu->CloseMenu(); }
    std::string State()
    {
        return "combo=" + Num(combo->DroppedDown()) + " button=" + Num(static_cast<int>(button->State())) +
               " menu=" + Num(menu->IsOpen()) + " url=" + url->Text() + " lookup=" + lookup->Text() +
               " listed=" + Num(lookup->LookupVisible());
    }
};

void DropAndClose(InputRig& r)
{
    // Messages are pumped between dropping and closing, so the list is really shown before it
    // closes.
    r.combo->SetDroppedDown(true);
    Application->ProcessMessages();
    r.combo->SetDroppedDown(false);
}

void PressDropDownPart(InputRig& r)
{
    // Aims 6 pixels inside the right edge, the drop-down part of the button; a client width of 60
    // gives x = 54.
    const int x = r.button->ClientWidth() - 6;
    sim::MouseDown(r.button, TMouseButton::mbLeft, x, 5);
    sim::MouseUp(r.button, TMouseButton::mbLeft, x, 5);
    Application->ProcessMessages();
}

void ClickLink(InputRig& r)
{
    // The edit must have focus before the click, as the operation describes a focused edit's link.
    r.url->SetFocus();
    Application->ProcessMessages();
    sim::Click(r.url, 5, 5);
}

// The start of an entry typed: the list shows its matches.
void TypeStart(InputRig& r)
{
    // The text is cleared before typing, so "be" is the whole entry each time. TypeStart also
    // serves as the undo, reopening the list for the next run.
    r.lookup->SetFocus();
    r.lookup->SetText("");
    sim::TypeText("be", r.lookup);
}

// The list's first match taken with Enter.
void Take(InputRig& r) { sim::KeyPress(VK_RETURN, {}, r.lookup); }

std::vector<TInjectionCase<InputRig>> InputCases()
{
    return {
        Case<InputRig>("TExCustomCombo", "OnDropUp", "drop the list down and close it",
                       [](InputRig& r, TFaultPlan& p) { r.combo->OnDropUp = p.Handler(); }, DropAndClose),
        Case<InputRig>("TExToolButton", "OnDropDown", "press the drop-down part",
                       [](InputRig& r, TFaultPlan& p) { r.button->OnDropDown = p.Handler(); }, PressDropDownPart,
                       [](InputRig& r) { r.menu->CloseMenu(); }),
        Case<InputRig>("TExEdit", "OnURLClick", "click the link of a focused edit",
                       [](InputRig& r, TFaultPlan& p) {
                           // `show` is set before Hit, so it is already false even when Hit
                           // raises.
                           r.url->OnURLClick = [&p](rtl::TObject*, const std::string&, bool& show) {
                               show = false;   // no browser in a test
                               p.Hit();
                           };
                       },
                       ClickLink),
    };
}

// Enter on the open list of a typed start, the entry's select events raising.
std::vector<TInjectionCase<InputRig>> LookupCases()
{
    // Replaces the default construction: each rig has the start already typed and the list open
    // before arming, so a run consists of the Enter press alone.
    auto typed = [] {
        auto r = std::make_unique<InputRig>();
        TypeStart(*r);
        return r;
    };
    auto take = [typed](std::string event, std::function<void(InputRig&, TFaultPlan&)> arm) {
        auto c = Case<InputRig>("TExEdit", std::move(event), "take a listed entry with Enter", std::move(arm), Take,
                                TypeStart);
        c.Make = typed;
        return c;
    };
    return {
        take("OnLookupSelect", [](InputRig& r, TFaultPlan& p) { r.lookup->OnLookupSelect = p.Handler(); }),
        take("OnLookupIndexSelect", [](InputRig& r, TFaultPlan& p) { r.lookup->OnLookupIndexSelect = p.Handler(); }),
    };
}

// -- the page control's tabs under the mouse, and a sheet's show and hide

class HookSheet : public TExTabSheet {
public:
    using TExTabSheet::TExTabSheet;
    // Same scheme as HookSelector: the plan is hit only when `step` names the override, and before
    // the base call.
    TFaultPlan* plan = nullptr;
    std::string step;
    void FireShow() override
    {
        if (plan && step == "FireShow") plan->Hit();
        TExTabSheet::FireShow();
    }
    void FireHide() override
    {
        if (plan && step == "FireHide") plan->Hit();
        TExTabSheet::FireHide();
    }
};

struct TabsRig {
    controls_test::Host host{340, 240};
    tectest::TAppErrorTrap errors;
    TExPageControl* pc;
    std::vector<HookSheet*> sheets;
    TabsRig()
    {
        pc = new TExPageControl(&host.form);
        pc->SetParent(&host.form);
        // Uses the page-control fixture's standard bounds.
        pc->SetBounds(controls_test::kLeft, controls_test::kTop, controls_test::kW, controls_test::kH);
        for (int i = 0; i < 3; ++i) {
            // The sheets are owned by the form and attached to the control through
            // SetExPageControl; `sheets` keeps them in page order.
            auto* s = new HookSheet(&host.form);
            s->SetName("Sheet" + Num(i + 1));
            s->SetExPageControl(pc);
            s->SetCaption("Page" + Num(i + 1));
            sheets.push_back(s);
        }
        pc->SetTabHoverColor(clYellow);
        // The first sheet shows a close glyph, so the tab strip is laid out with one.
        sheets[0]->SetShowClose(true);
        pc->SetActivePageIndex(0);
        host.Show();
    }
    // Centre of a page's tab rectangle, in the page control's client coordinates.
    TPoint TabCentre(int page) const
    {
        const TRect r = pc->PageTabRect(page);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    std::string State()
    {
        std::string shown;
        // One "+" or "-" per sheet in page order, so "-+-" means only the second sheet is visible.
        for (auto* s : sheets) shown += s->Visible() ? "+" : "-";
        return "active=" + Num(pc->ActivePageIndex()) + " shown=" + shown;
    }
};

std::vector<TInjectionCase<TabsRig>> TabsCases()
{
    // Every sheet is armed, because a page change fires FireHide on the old sheet and FireShow on
    // the new one.
    auto hook = [](const char* step) {
        return [step](TabsRig& r, TFaultPlan& p) {
            for (auto* s : r.sheets) {
                s->plan = &p;
                s->step = step;
            }
        };
    };
    // Clicks the second tab; the undo restores the first page directly instead of by a click.
    auto clickSecond = [](TabsRig& r) {
        const TPoint c = r.TabCentre(1);
        sim::Click(r.pc, c.X, c.Y);
    };
    auto back = [](TabsRig& r) { r.pc->SetActivePageIndex(0); };
    return {
        Case<TabsRig>("TExPageControl", "OnTabInvalidated", "move over the tabs",
                      [](TabsRig& r, TFaultPlan& p) { r.pc->OnTabInvalidated = p.Handler(); },
                      [](TabsRig& r) {
                          // Moves across all three tabs and then to (150, 150), a point away from
                          // the tabs, so the hover enters and leaves each tab in one run.
                          for (int page : {0, 1, 2}) sim::MouseMove(r.pc, r.TabCentre(page).X, r.TabCentre(page).Y);
                          sim::MouseMove(r.pc, 150, 150);
                      }),
        Case<TabsRig>("TExPageControl", "OnGlyphDrawn", "paint",
                      [](TabsRig& r, TFaultPlan& p) { r.pc->OnGlyphDrawn = p.Handler(); },
                      [](TabsRig& r) {
                          r.pc->Invalidate();
                          r.host.Image();
                      }),
        Case<TabsRig>("TExTabSheet", "FireShow", "click a tab", hook("FireShow"), clickSecond, back),
        Case<TabsRig>("TExTabSheet", "FireHide", "click a tab", hook("FireHide"), clickSecond, back),
    };
}

// -- a caller's drop target on an edit: text or files dropped on it

class HookDropTarget : public TEditDropTarget {
public:
    using TEditDropTarget::TEditDropTarget;
    // Same scheme as the other hooks: a hit only when `step` names the override, before the base
    // call.
    TFaultPlan* plan = nullptr;
    std::string step;
    void Hit(const char* name)
    {
        if (plan && step == name) plan->Hit();
    }
    void DropText(TPoint pt, const std::string& text) override
    {
        Hit("DropText");
        TEditDropTarget::DropText(pt, text);
    }
    void DropFiles(TPoint pt, const std::vector<std::string>& files) override
    {
        Hit("DropFiles");
        TEditDropTarget::DropFiles(pt, files);
    }
};

struct DropRig {
    controls_test::Host host{400, 300};
    tectest::TAppErrorTrap errors;
    TExEdit* edit;
    // Declared after `host`, so the target is destroyed before the host. The destructor body
    // revokes the registration while both the edit and the target still exist.
    std::unique_ptr<HookDropTarget> target;
    DropRig()
    {
        edit = new TExEdit(&host.form);
        edit->SetParent(&host.form);
        edit->SetBounds(10, 10, 200, 21);
        edit->SetText("abc");
        target = std::make_unique<HookDropTarget>(edit);
        host.Show();
        // Registration happens after the host is shown.
        RegisterDragDrop(edit, target.get());
    }
    ~DropRig() { RevokeDragDrop(edit); }
    std::string State() { return "text=" + edit->Text(); }
};

std::vector<TInjectionCase<DropRig>> DropCases()
{
    auto hook = [](const char* step) {
        return [step](DropRig& r, TFaultPlan& p) {
            r.target->plan = &p;
            r.target->step = step;
        };
    };
    // Drops the word at (40, 8), inside the edit's 200x21 bounds; the undo restores the original
    // text "abc".
    auto dropText = [](DropRig& r) { sim::DropText(r.edit, "moon", 40, 8); };
    auto back = [](DropRig& r) { r.edit->SetText("abc"); };
    return {
        Case<DropRig>("TAEDropTarget", "DropText", "drop text on the edit", hook("DropText"), dropText, back),
        Case<DropRig>("TAEDropTarget", "DropFiles", "drop a file on the edit", hook("DropFiles"),
                      [](DropRig& r) { sim::DropFiles(r.edit, {"/tmp/eclipse.txt"}, 40, 8); }),
    };
}

// The trace names the case in each failure. Every problem becomes a non-fatal failure, so the
// remaining cases still run.
template <class Rig>
void RunAll(const std::vector<TInjectionCase<Rig>>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Class + "." + c.Event + " / " + c.Operation);
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

} // namespace

// Each test runs its groups of cases in turn.
TEST(ControlsFailureInjection, PanelAnchorsAndSizeMove)
{
    RunAll(PanelCases());
    RunAll(GroupCases());
}
TEST(ControlsFailureInjection, SelectorDropDownAndItemPanels)
{
    RunAll(SelectorCases());
    RunAll(ItemPanelCases());
    RunAll(ColourCases());
}
TEST(ControlsFailureInjection, ComboToolButtonLinkAndLookup)
{
    RunAll(InputCases());
    RunAll(LookupCases());
}
TEST(ControlsFailureInjection, TabsUnderTheMouseAndSheetSteps) { RunAll(TabsCases()); }
TEST(ControlsFailureInjection, ACallersDropTargetOnAnEdit) { RunAll(DropCases()); }

} // namespace failure_injection_input_test

namespace controls_failure_events {

// Collects the (class, event) pair of every case list in this file for the event table's check.
// Pairs driven by more than one list, such as OnEndMoveSize from both the panel and the group
// cases, appear once in the set.
std::set<std::pair<std::string, std::string>> InputDrivenEvents()
{
    using namespace failure_injection_input_test;
    std::set<std::pair<std::string, std::string>> driven;
    tectest::AddDriven(driven, PanelCases());
    tectest::AddDriven(driven, GroupCases());
    tectest::AddDriven(driven, SelectorCases());
    tectest::AddDriven(driven, ItemPanelCases());
    tectest::AddDriven(driven, ColourCases());
    tectest::AddDriven(driven, InputCases());
    tectest::AddDriven(driven, LookupCases());
    tectest::AddDriven(driven, TabsCases());
    tectest::AddDriven(driven, DropCases());
    return driven;
}

} // namespace controls_failure_events
