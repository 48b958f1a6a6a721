// A key, press, move, wheel, double click, focus, hover, resize or change
// handler that frees its control (or the grid owning it) at its first call:
// the control's own event or message code, which passes the event on to its
// base class (the base fires the handler) and goes on afterwards, touches
// nothing of what was freed (the sanitized build tells), and the form holding
// it goes on.  One control of each kind whose event code goes on after its
// base: the date-time picker, the rich edit, the tab control, the grid and
// its in-place editor, the selector button and panel, the styled panel, the
// HTML label and buttons, the chart, the filtered edit and combo box, the
// tool button and the page controls.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "chart/PlotChart.h"
#include "controls/ExCombo.h"
#include "controls/ExEdit.h"
#include "controls/ExPageControl.h"
#include "controls/ExPanel.h"
#include "controls/ExSelectors.h"
#include "controls/ExToolBtn.h"
#include "htmltext/HTMLLabel.h"
#include "htmltext/htmlbuttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/DateTimePicker.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/TabCtrls.h"
#include "platform/rtl/Destruction.h"

namespace event_free_sweep {

using namespace gui;
using chart::TPlotChart;
using controls::TExColorSelector;
using controls::TExComboBox;
using controls::TExEdit;
using controls::TExToolButton;
using controls::TExPanel;
using controls::TExSelectorPanel;
using htmltext::THTMLCheckBox;
using htmltext::THTMLLabel;
using htmltext::THTMLRadioButton;
using Free = std::function<void()>;

void Pump(int n = 4)
{
    for (int i = 0; i < n; ++i) Application->ProcessMessages();
}

// The control whose handler fires, and what the handler frees (the control
// itself, or the grid owning an in-place editor).
struct Made {
    TControl* Fires = nullptr;
    rtl::TComponent* Freed = nullptr;
};

struct EventCase {
    const char* name;
    std::function<Made(TForm*)> make;
    std::function<void(TControl*, Free)> hook;
    std::function<void(TControl*)> drive;
};

template <class T>
T* Place(TForm* form, int w = 160, int h = 80)
{
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(10, 10, w, h);
    return c;
}

template <class T>
std::function<Made(TForm*)> Own(int w = 160, int h = 80)
{
    return [w, h](TForm* form) {
        T* c = Place<T>(form, w, h);
        return Made{c, c};
    };
}

Made Tabs(TForm* form)
{
    auto* tc = Place<TCustomTabControl>(form);
    tc->Tabs()->AddObject("one", nullptr);
    tc->Tabs()->AddObject("two", nullptr);
    return {tc, tc};
}

TStringGrid* Grid(TForm* form)
{
    auto* g = Place<TStringGrid>(form, 300, 150);
    g->SetOptions(g->Options() + TGridOptions{TGridOption::goEditing});
    return g;
}

Made Editor(TForm* form)
{
    TStringGrid* g = Grid(form);
    g->SetFocus();
    g->ShowEditor();
    return {g->InplaceEditor(), g};
}

// A selector panel with one item.
Made SelectorPanel(TForm* form)
{
    auto* p = Place<TExSelectorPanel>(form);
    p->Items()->Add()->SetItemType(controls::TSelectorItemType::itFullWidthButton);
    p->ArrangeItems();
    return {p, p};
}

Made ExPages(TForm* form)
{
    auto* pc = Place<controls::TExPageControl>(form, 200, 150);
    for (const char* caption : {"one", "two"}) {
        auto* sheet = new controls::TExTabSheet(form);
        sheet->SetExPageControl(pc);
        sheet->SetCaption(caption);
    }
    return {pc, pc};
}

Made Pages(TForm* form)
{
    auto* pc = Place<TPageControl>(form, 200, 150);
    for (int i = 0; i < 2; ++i) (new TTabSheet(form))->SetPageControl(pc);
    return {pc, pc};
}

// The handlers, each calling the free at its first call.
void OnKeyDownFree(TControl* c, Free f)
{
    static_cast<TWinControl*>(c)->OnKeyDown = [f](rtl::TObject*, uint16_t&, TShiftState) { f(); };
}
void OnKeyPressFree(TControl* c, Free f)
{
    static_cast<TWinControl*>(c)->OnKeyPress = [f](rtl::TObject*, char16_t&) { f(); };
}
void OnMouseDownFree(TControl* c, Free f)
{
    c->OnMouseDown = [f](rtl::TObject*, TMouseButton, TShiftState, int, int) { f(); };
}
void OnMouseUpFree(TControl* c, Free f)
{
    c->OnMouseUp = [f](rtl::TObject*, TMouseButton, TShiftState, int, int) { f(); };
}
void OnMouseMoveFree(TControl* c, Free f)
{
    c->OnMouseMove = [f](rtl::TObject*, TShiftState, int, int) { f(); };
}
void OnWheelDownFree(TControl* c, Free f)
{
    c->OnMouseWheelDown = [f](rtl::TObject*, TShiftState, TPoint, bool&) { f(); };
}
void OnShouldHideFree(TControl* c, Free f)
{
    static_cast<TExSelectorPanel*>(c)->OnShouldHide = [f](rtl::TObject*) { f(); };
}
void OnDblClickFree(TControl* c, Free f)
{
    c->OnDblClick = [f](rtl::TObject*) { f(); };
}
void OnEnterFree(TControl* c, Free f)
{
    static_cast<TWinControl*>(c)->OnEnter = [f](rtl::TObject*) { f(); };
}

void OnExitFree(TControl* c, Free f)
{
    static_cast<TWinControl*>(c)->OnExit = [f](rtl::TObject*) { f(); };
}
void OnMouseEnterFree(TControl* c, Free f)
{
    c->OnMouseEnter = [f](rtl::TObject*) { f(); };
}
void OnMouseLeaveFree(TControl* c, Free f)
{
    c->OnMouseLeave = [f](rtl::TObject*) { f(); };
}
void OnResizeFree(TControl* c, Free f)
{
    c->OnResize = [f](rtl::TObject*) { f(); };
}
void OnEditChangeFree(TControl* c, Free f)
{
    static_cast<TExEdit*>(c)->OnChange = [f](rtl::TObject*) { f(); };
}

void Key(uint16_t vk, TControl* c) { sim::KeyDown(vk, {}, static_cast<TWinControl*>(c)); }
// The key down alone: it brings the typed character (the release would go to a freed target).
void Typed(uint16_t vk, TControl* c) { sim::KeyDown(vk, {}, static_cast<TWinControl*>(c)); }
void Press(TControl* c) { sim::MouseDown(c, TMouseButton::mbLeft, 20, 20); }
void Release(TControl* c) { sim::MouseUp(c, TMouseButton::mbLeft, 20, 20); }
void Move(TControl* c) { sim::MouseMove(c, 30, 20); }
// The hover messages the application sends as the pointer comes and goes.
void Enter(TControl* c) { c->Perform(CM_MOUSEENTER, 0, 0); }
void EnterLeave(TControl* c)
{
    c->Perform(CM_MOUSEENTER, 0, 0);
    c->Perform(CM_MOUSELEAVE, 0, 0);
}
void Focus(TControl* c) { static_cast<TWinControl*>(c)->SetFocus(); }
// Focused, then left for the form's other control by Tab.
void TabAway(TControl* c)
{
    Focus(c);
    Pump();
    sim::KeyDown(VK_TAB, {}, static_cast<TWinControl*>(c));
}
void DblClickAt(int x, int y, TControl* c) { c->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y)); }
void Grow(TControl* c) { c->SetBounds(10, 10, 250, 180); }

std::vector<EventCase> Cases()
{
    return {
        {"date-time picker key down", Own<TDateTimePicker>(), OnKeyDownFree, [](TControl* c) { Key(VK_UP, c); }},
        {"date-time picker key press", Own<TDateTimePicker>(), OnKeyPressFree, [](TControl* c) { Typed('5', c); }},
        {"date-time picker press", Own<TDateTimePicker>(), OnMouseDownFree, Press},
        {"rich edit key down", Own<TRichEdit>(), OnKeyDownFree, [](TControl* c) { Key(VK_LEFT, c); }},
        {"rich edit key press", Own<TRichEdit>(), OnKeyPressFree, [](TControl* c) { Typed('A', c); }},
        {"tab control key down", Tabs, OnKeyDownFree, [](TControl* c) { Key(VK_RIGHT, c); }},
        {"tab control move", Tabs, OnMouseMoveFree, Move},
        {"grid wheel", [](TForm* f) { TStringGrid* g = Grid(f); return Made{g, g}; }, OnWheelDownFree,
         [](TControl* c) { sim::Wheel(c, -WHEEL_DELTA, 40, 40); }},
        {"in-place editor key down", Editor, OnKeyDownFree, [](TControl* c) { Key(VK_HOME, c); }},
        {"in-place editor key press", Editor, OnKeyPressFree, [](TControl* c) { Typed('A', c); }},
        {"selector button press", Own<TExColorSelector>(60, 24), OnMouseDownFree, Press},
        {"selector button release", Own<TExColorSelector>(60, 24), OnMouseUpFree,
         [](TControl* c) { Press(c); Release(c); }},
        {"selector button key down", Own<TExColorSelector>(60, 24), OnKeyDownFree,
         [](TControl* c) { Key(VK_F2, c); }},
        {"selector panel release hides", SelectorPanel, OnShouldHideFree, [](TControl* c) { Press(c); Release(c); }},
        {"styled panel press", Own<TExPanel>(), OnMouseDownFree, Press},
        {"styled panel move", Own<TExPanel>(), OnMouseMoveFree, Move},
        {"styled panel release", Own<TExPanel>(), OnMouseUpFree, [](TControl* c) { Press(c); Release(c); }},
        {"HTML label press", Own<THTMLLabel>(), OnMouseDownFree, Press},
        {"HTML label move", Own<THTMLLabel>(), OnMouseMoveFree, Move},
        {"HTML check box press", Own<THTMLCheckBox>(), OnMouseDownFree, Press},
        {"HTML check box release", Own<THTMLCheckBox>(), OnMouseUpFree, [](TControl* c) { Press(c); Release(c); }},
        {"HTML radio button focus", Own<THTMLRadioButton>(), OnEnterFree,
         [](TControl* c) { static_cast<TWinControl*>(c)->SetFocus(); }},
        {"chart double click", Own<TPlotChart>(300, 200), OnDblClickFree,
         [](TControl* c) { sim::DblClick(c, 60, 60); }},
        {"filtered edit mouse enter", Own<TExEdit>(120, 24), OnMouseEnterFree, Enter},
        {"filtered edit mouse leave", Own<TExEdit>(120, 24), OnMouseLeaveFree, EnterLeave},
        {"filtered edit release", Own<TExEdit>(120, 24), OnMouseUpFree, [](TControl* c) { Press(c); Release(c); }},
        {"filtered edit typing key press", Own<TExEdit>(120, 24), OnKeyPressFree, [](TControl* c) { Typed('A', c); }},
        {"filtered edit typing change", Own<TExEdit>(120, 24), OnEditChangeFree, [](TControl* c) { Typed('A', c); }},
        {"filtered combo box focus", Own<TExComboBox>(120, 24), OnEnterFree, Focus},
        {"filtered combo box leave by tab", Own<TExComboBox>(120, 24), OnExitFree, TabAway},
        {"filtered combo box mouse enter", Own<TExComboBox>(120, 24), OnMouseEnterFree, Enter},
        {"filtered combo box mouse leave", Own<TExComboBox>(120, 24), OnMouseLeaveFree, EnterLeave},
        {"styled panel mouse leave", Own<TExPanel>(), OnMouseLeaveFree, EnterLeave},
        {"selector panel mouse leave", SelectorPanel, OnMouseLeaveFree, EnterLeave},
        {"tool button double click", Own<TExToolButton>(40, 30), OnMouseDownFree,
         [](TControl* c) { DblClickAt(5, 5, c); }},
        {"styled page control double click", ExPages, OnDblClickFree, [](TControl* c) { DblClickAt(60, 100, c); }},
        {"page control resize", Pages, OnResizeFree, Grow},
        {"tab control resize", Tabs, OnResizeFree, Grow},
    };
}

class EventFreeSweep : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventFreeSweep, AHandlerFreeingItsControlStopsTheControlsOwnEventCode)
{
    const EventCase& ec = GetParam();
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* other = new TEdit(form);   // holds the focus before the event
    other->SetParent(form);
    other->SetBounds(10, 250, 100, 24);
    form->Show();
    Pump();
    other->SetFocus();
    const Made made = ec.make(form);
    Pump();
    const rtl::TFreeWatch freed(made.Freed);
    int calls = 0;
    rtl::TComponent* victim = made.Freed;
    ec.hook(made.Fires, [&calls, victim] {
        if (++calls == 1) delete victim;
    });
    ec.drive(made.Fires);
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(freed.Gone());
    // The form goes on: its other control still takes the focus.
    other->SetFocus();
    Pump();
    EXPECT_TRUE(other->Focused());
    delete form;
    Pump(2);
}

INSTANTIATE_TEST_SUITE_P(Controls, EventFreeSweep, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<EventCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace event_free_sweep
