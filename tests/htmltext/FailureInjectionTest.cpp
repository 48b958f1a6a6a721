// The markup controls' events raising on their 1st, 2nd, ... call: the
// check group's per-item query while it lays its boxes out, the label's
// anchor events under the mouse, and the picture's frame change.  After
// each fault: it reached the caller (or the application's handler, for
// mouse input), the control is as before or as after, the same operation
// works again and fires the event again, painting works and destruction is
// clean.  The event table beside this file is checked against the headers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "TestPaths.h"
#include "htmltext/HTMLLabel.h"
#include "htmltext/PictureContainer.h"
#include "htmltext/htmlbuttons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"

using namespace htmltext;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

// A check group of four items and a label with two anchors on a form, and
// an animated picture of three frames.
struct MarkupRig {
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    THTMLCheckGroup* group;
    THTMLLabel* label;
    THTMLPicture picture;
    MarkupRig()
    {
        SetOpenAddressHandler([](const std::string&) {});
        form.SetBounds(0, 0, 420, 260);
        group = new THTMLCheckGroup(&form);
        group->SetParent(&form);
        group->SetBounds(10, 10, 160, 120);
        rtl::TStringList items{"partial", "total", "annular", "<b>hybrid</b>"};
        group->SetItems(&items);
        label = new THTMLLabel(&form);
        label->SetParent(&form);
        label->SetBounds(10, 150, 300, 30);
        rtl::TStringList text{"<a href=\"one\">one one one</a> and <a href=\"two\">two two two</a>"};
        label->SetHTMLText(&text);
        picture.LoadFromFile(tectest::DataFile("htmltext/frames3.gif"));
        form.Show();
    }
    ~MarkupRig() { SetOpenAddressHandler(nullptr); }
    std::string State()
    {
        std::string s = "frame " + std::to_string(picture.Frame()) + " columns " + std::to_string(group->Columns());
        for (int i = 0; i < group->ButtonCount(); ++i) {
            const auto* b = group->Buttons(i);
            s += " [" + std::to_string(b->Left()) + "," + std::to_string(b->Top()) + "," + std::to_string(b->Width()) +
                 " " + std::to_string(b->Enabled()) + "]";
        }
        return s;
    }
};

TInjectionCase<MarkupRig> Case(std::string cls, std::string event, std::string operation,
                               std::function<void(MarkupRig&, TFaultPlan&)> arm, std::function<void(MarkupRig&)> run,
                               std::function<void(MarkupRig&)> undo)
{
    auto c = tectest::MakeCase<MarkupRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                          std::move(run), std::move(undo));
    c.Paint = [](MarkupRig& r) { r.form.GetFormImage(); };
    c.ErrorPath = [](MarkupRig& r) { return r.errors.Take(); };
    return c;
}

// The middle of the label's first anchor, and a point off both.
void ClickAnchor(MarkupRig& r) { gui::sim::Click(r.label, 20, 10); }
void HoverAnchor(MarkupRig& r)
{
    gui::sim::MouseMove(r.label, 20, 10);
    gui::sim::MouseMove(r.label, 290, 25);
}

std::vector<TInjectionCase<MarkupRig>> Cases()
{
    return {
        Case("TCustomHTMLCheckGroup", "OnIsEnabled", "lay out in two columns",
             [](MarkupRig& r, TFaultPlan& p) {
                 r.group->OnIsEnabled = [&p](rtl::TObject*, int i, bool& enabled) {
                     p.Hit();
                     enabled = i != 1;
                 };
             },
             [](MarkupRig& r) { r.group->SetColumns(2); }, [](MarkupRig& r) { r.group->SetColumns(1); }),
        Case("THTMLPicture", "OnFrameChange", "show the second frame",
             [](MarkupRig& r, TFaultPlan& p) { r.picture.OnFrameChange = p.Handler(); },
             [](MarkupRig& r) { r.picture.SetFrame(2); }, [](MarkupRig& r) { r.picture.SetFrame(1); }),
        Case("THTMLLabel", "OnAnchorClick", "click an anchor",
             [](MarkupRig& r, TFaultPlan& p) { r.label->OnAnchorClick = p.Handler(); }, ClickAnchor, nullptr),
        Case("THTMLLabel", "OnAnchorEnter", "move over an anchor and off",
             [](MarkupRig& r, TFaultPlan& p) { r.label->OnAnchorEnter = p.Handler(); }, HoverAnchor, nullptr),
        Case("THTMLLabel", "OnAnchorExit", "move over an anchor and off",
             [](MarkupRig& r, TFaultPlan& p) { r.label->OnAnchorExit = p.Handler(); }, HoverAnchor, nullptr),
    };
}

// A click as the window system sends it: no release reaches a button its
// handler freed at the press.
template <class B>
void ClickButton(B*& button)
{
    gui::sim::MouseDown(button, gui::TMouseButton::mbLeft, 8, 12);
    if (button) gui::sim::MouseUp(button, gui::TMouseButton::mbLeft, 8, 12);
}

// A markup check box and two radio buttons of one group on a form, for the
// freeing mode: a click handler frees the button it is called for (a "do
// not show again" box, a choice that closes its panel).
struct ButtonsRig {
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    THTMLCheckBox* box;
    THTMLRadioButton* radio;
    ButtonsRig()
    {
        form.SetBounds(0, 0, 420, 260);
        box = Add<THTMLCheckBox>(10, "do not show again");
        Add<THTMLRadioButton>(40, "first")->SetChecked(true);
        radio = Add<THTMLRadioButton>(70, "second");
        form.Show();
        gui::Application->ProcessMessages();
    }
    template <class T>
    T* Add(int top, const std::string& caption)
    {
        auto* b = new T(&form);
        b->SetParent(&form);
        b->SetBounds(10, top, 200, 24);
        b->SetCaption(caption);
        return b;
    }
    std::string State() { return ""; }
};

std::vector<TInjectionCase<ButtonsRig>> ButtonCases()
{
    auto add = [](std::string cls, std::string operation, std::function<void(ButtonsRig&, TFaultPlan&)> arm,
                  std::function<void(ButtonsRig&)> run, std::function<void(ButtonsRig&)> free) {
        auto c = tectest::MakeCase<ButtonsRig>(std::move(cls), "OnClick", std::move(operation), std::move(arm), std::move(run));
        c.Paint = [](ButtonsRig& r) { r.form.GetFormImage(); };
        c.ErrorPath = [](ButtonsRig& r) { return r.errors.Take(); };
        c.Free = std::move(free);
        return c;
    };
    const auto onBox = [](ButtonsRig& r, TFaultPlan& p) { r.box->OnClick = p.Handler(); };
    const auto onRadio = [](ButtonsRig& r, TFaultPlan& p) { r.radio->OnClick = p.Handler(); };
    const auto freeBox = [](ButtonsRig& r) {
        delete r.box;
        r.box = nullptr;
    };
    const auto freeRadio = [](ButtonsRig& r) {
        delete r.radio;
        r.radio = nullptr;
    };
    return {
        add("THTMLCheckBox", "click the box", onBox, [](ButtonsRig& r) { ClickButton(r.box); }, freeBox),
        add("THTMLRadioButton", "click the button", onRadio, [](ButtonsRig& r) { ClickButton(r.radio); },
            freeRadio),
        add("THTMLRadioButton", "focus the button", onRadio, [](ButtonsRig& r) { r.radio->SetFocus(); }, freeRadio),
    };
}

// The steps a derived check box or radio button may take over: the
// toggle, the key press, the accelerator, the click of a checked radio.
class HookBox : public THTMLCheckBox {
public:
    using THTMLCheckBox::THTMLCheckBox;
    TFaultPlan* plan = nullptr;
    std::string step;
    void Hit(const char* name)
    {
        if (plan && step == name) plan->Hit();
    }
    void Toggle() override
    {
        Hit("Toggle");
        THTMLCheckBox::Toggle();
    }
    void PressedByKey() override
    {
        Hit("PressedByKey");
        THTMLCheckBox::PressedByKey();
    }
    void AcceleratorHit() override
    {
        Hit("AcceleratorHit");
        THTMLCheckBox::AcceleratorHit();
    }
};

class HookRadio : public THTMLRadioButton {
public:
    using THTMLRadioButton::THTMLRadioButton;
    TFaultPlan* plan = nullptr;
    void ClickChecked() override
    {
        if (plan) plan->Hit();
        THTMLRadioButton::ClickChecked();
    }
};

struct HookRig {
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    HookBox* box;
    HookRadio* radio;
    HookRig()
    {
        form.SetBounds(0, 0, 420, 260);
        box = new HookBox(&form);
        box->SetParent(&form);
        box->SetBounds(10, 10, 200, 24);
        box->SetCaption("&do not show again");
        radio = new HookRadio(&form);
        radio->SetParent(&form);
        radio->SetBounds(10, 40, 200, 24);
        radio->SetCaption("only");
        form.Show();
        gui::Application->ProcessMessages();
    }
    std::string State()
    {
        return "box " + std::to_string(box->Checked()) + " radio " + std::to_string(radio->Checked()) + " down " +
               std::to_string(box->Down());
    }
};

std::vector<TInjectionCase<HookRig>> HookCases()
{
    auto add = [](std::string cls, std::string step, std::string operation, std::function<void(HookRig&)> run,
                  std::function<void(HookRig&)> undo) {
        auto c = tectest::MakeCase<HookRig>(
            std::move(cls), step, std::move(operation),
            [step](HookRig& r, TFaultPlan& p) {
                r.box->plan = &p;
                r.box->step = step;
                r.radio->plan = &p;
            },
            std::move(run), std::move(undo));
        c.Paint = [](HookRig& r) { r.form.GetFormImage(); };
        c.ErrorPath = [](HookRig& r) { return r.errors.Take(); };
        return c;
    };
    const auto uncheck = [](HookRig& r) { r.box->SetChecked(false); };
    const auto space = [](HookRig& r) {
        r.box->SetFocus();
        gui::sim::KeyDown(gui::VK_SPACE, {}, r.box);
        gui::sim::KeyUp(gui::VK_SPACE, {}, r.box);
    };
    const auto accelerator = [](HookRig& r) { r.box->Perform(gui::CM_DIALOGCHAR, 'd', 0); };
    return {
        add("TCustomHTMLCheckBox", "Toggle", "click the box", [](HookRig& r) { ClickButton(r.box); }, uncheck),
        add("TCustomHTMLCheckBox", "Toggle", "Space on the box", space, uncheck),
        add("TCustomHTMLButton", "PressedByKey", "Space on the box", space, uncheck),
        add("TCustomHTMLButton", "AcceleratorHit", "the box's accelerator", accelerator, uncheck),
        add("THTMLRadioButton", "ClickChecked", "click the button", [](HookRig& r) { ClickButton(r.radio); },
            [](HookRig& r) { r.radio->SetChecked(false); }),
    };
}

// A check box and a check group each showing an anchor in its caption,
// and the label of MarkupRig with anchor hints on: the anchor events under
// the mouse and the hint.
struct AnchorRig {
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    THTMLCheckBox* box;
    THTMLCheckGroup* group;
    THTMLLabel* label;
    AnchorRig()
    {
        SetOpenAddressHandler([](const std::string&) {});
        form.SetBounds(0, 0, 420, 300);
        box = new THTMLCheckBox(&form);
        box->SetParent(&form);
        box->SetBounds(10, 10, 300, 24);
        box->SetCaption("see <a href=\"notes\">the notes notes</a>");
        group = new THTMLCheckGroup(&form);
        group->SetParent(&form);
        group->SetBounds(10, 50, 300, 90);
        rtl::TStringList items{"partial", "see <a href=\"table\">the table table</a>"};
        group->SetItems(&items);
        label = new THTMLLabel(&form);
        label->SetParent(&form);
        label->SetBounds(10, 160, 300, 30);
        label->SetAnchorHint(true);
        rtl::TStringList text{"<a href=\"one\">one one one</a> and more"};
        label->SetHTMLText(&text);
        form.Show();
        gui::Application->ProcessMessages();
    }
    ~AnchorRig() { SetOpenAddressHandler(nullptr); }
    std::string State()
    {
        const auto* item = group->Buttons(1);
        return "box " + std::to_string(box->Checked()) + " down " + std::to_string(box->Down()) + " item " +
               std::to_string(item->Checked()) + " down " + std::to_string(item->Down()) + " cursors " +
               std::to_string(box->Cursor()) + "," + std::to_string(item->Cursor()) + "," +
               std::to_string(label->Cursor());
    }
};

// A client point of a button over its caption's anchor, and one off it.
gui::TPoint AnchorPoint(TCustomHTMLButton* b)
{
    for (int y = 2; y < b->Height() - 1; y += 2)
        for (int x = 2; x < b->Width() - 1; x += 2)
            if (!b->AnchorAtPoint(x, y).empty()) return {x + 4, y};
    ADD_FAILURE() << "no anchor in the button's caption";
    return {0, 0};
}

// Move over the anchor and off it again; the check box ends where it began.
void HoverButtonAnchor(TCustomHTMLButton* b)
{
    const gui::TPoint at = AnchorPoint(b);
    gui::sim::MouseMove(b, 1, 1);
    gui::sim::MouseMove(b, at.X, at.Y);
    gui::sim::MouseMove(b, 1, 1);
}

// A click on the anchor of a focused button: the anchor's, not a toggle.
void ClickButtonAnchor(TCustomHTMLButton* b)
{
    const gui::TPoint at = AnchorPoint(b);
    b->SetFocus();
    gui::sim::MouseDown(b, gui::TMouseButton::mbLeft, at.X, at.Y);
    gui::sim::MouseUp(b, gui::TMouseButton::mbLeft, at.X, at.Y);
    gui::Application->ProcessMessages();
}

// The hint the label shows over its anchor, asked as the hint window does.
void AskAnchorHint(AnchorRig& r)
{
    gui::THintInfo info;
    info.HintControl = r.label;
    info.CursorPos = {20, 10};
    r.label->Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<gui::LPARAM>(&info));
}

std::vector<TInjectionCase<AnchorRig>> AnchorCases()
{
    auto add = [](std::string cls, std::string event, std::string operation,
                  std::function<void(AnchorRig&, TFaultPlan&)> arm, std::function<void(AnchorRig&)> run) {
        // A click on an anchor may toggle its button too: both go back.
        auto c = tectest::MakeCase<AnchorRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                              std::move(run), [](AnchorRig& r) {
                                                  r.box->SetChecked(false);
                                                  r.group->SetItemChecked(1, false);
                                              });
        c.Paint = [](AnchorRig& r) { r.form.GetFormImage(); };
        c.ErrorPath = [](AnchorRig& r) { return r.errors.Take(); };
        return c;
    };
    auto box = [](AnchorRig& r) -> TCustomHTMLButton* { return r.box; };
    auto item = [](AnchorRig& r) -> TCustomHTMLButton* { return r.group->Buttons(1); };
    const auto hover = [](auto which) { return [which](AnchorRig& r) { HoverButtonAnchor(which(r)); }; };
    const auto click = [](auto which) { return [which](AnchorRig& r) { ClickButtonAnchor(which(r)); }; };
    return {
        add("TCustomHTMLButton", "OnAnchorClick", "click the box's anchor",
            [](AnchorRig& r, TFaultPlan& p) { r.box->OnAnchorClick = p.Handler(); }, click(box)),
        add("TCustomHTMLButton", "OnAnchorEnter", "move over the box's anchor and off",
            [](AnchorRig& r, TFaultPlan& p) { r.box->OnAnchorEnter = p.Handler(); }, hover(box)),
        add("TCustomHTMLButton", "OnAnchorExit", "move over the box's anchor and off",
            [](AnchorRig& r, TFaultPlan& p) { r.box->OnAnchorExit = p.Handler(); }, hover(box)),
        add("TCustomHTMLCheckGroup", "OnAnchorClick", "click an item's anchor",
            [](AnchorRig& r, TFaultPlan& p) { r.group->OnAnchorClick = p.Handler(); }, click(item)),
        add("TCustomHTMLCheckGroup", "OnAnchorEnter", "move over an item's anchor and off",
            [](AnchorRig& r, TFaultPlan& p) { r.group->OnAnchorEnter = p.Handler(); }, hover(item)),
        add("TCustomHTMLCheckGroup", "OnAnchorExit", "move over an item's anchor and off",
            [](AnchorRig& r, TFaultPlan& p) { r.group->OnAnchorExit = p.Handler(); }, hover(item)),
        add("THTMLLabel", "OnAnchorHint", "ask the hint over an anchor",
            [](AnchorRig& r, TFaultPlan& p) { r.label->OnAnchorHint = p.Handler(); }, AskAnchorHint),
    };
}

void Fail(const std::string& problem) { ADD_FAILURE() << problem; }

} // namespace

TEST(MarkupFailureInjection, AnchorEventsOfButtonsGroupsAndHintsWithRaisingEvents)
{
    tectest::RunCases(AnchorCases(), Fail);
}

// A click handler freeing its check box or radio button: nothing touches
// the freed control afterwards (the sanitizers see it), nothing raises, and
// the form paints and goes cleanly.
TEST(MarkupFailureInjection, AClickHandlerFreeingItsButtonLeavesNothingDangling)
{
    for (const auto& c : ButtonCases())
        for (const auto& p : tectest::RunFreeing(c).Problems) Fail(p);
}

// A check box or radio button whose OnClick raised: the press ended with
// that release, so a later release over it with no press on it changes
// nothing, and the next click works.
TEST(MarkupFailureInjection, AReleaseWithNoPressAfterARaisingClickChangesNothing)
{
    // unset: makes the release check the button (a radio is checked by its
    // focus, so it is focused first and then unchecked).
    const auto lonely = [](auto* b, const std::function<void()>& unset) {
        unset();
        int clicks = 0;
        b->OnClick = [&clicks](rtl::TObject*) {
            if (++clicks == 1) throw std::runtime_error("injected fault");
        };
        ClickButton(b);
        EXPECT_EQ(clicks, 1);
        unset();
        const bool checked = b->Checked();
        gui::sim::MouseUp(b, gui::TMouseButton::mbLeft, 8, 12);
        EXPECT_EQ(b->Checked(), checked) << "a release with no press changed it";
        EXPECT_EQ(clicks, 1);
        ClickButton(b);
        EXPECT_NE(b->Checked(), checked);
        EXPECT_EQ(clicks, 2);
        b->OnClick = nullptr;
    };
    ButtonsRig r;
    {
        SCOPED_TRACE("check box");
        lonely(r.box, [&r] { r.box->SetChecked(false); });
        EXPECT_TRUE(r.errors.Take());
    }
    {
        SCOPED_TRACE("radio button");
        r.radio->SetFocus();
        lonely(r.radio, [&r] { r.radio->SetChecked(false); });
        EXPECT_TRUE(r.errors.Take());
    }
}

TEST(MarkupFailureInjection, LayoutAnchorsAndFramesWithRaisingEvents) { tectest::RunCases(Cases(), Fail); }

TEST(MarkupFailureInjection, ButtonStepsADerivedButtonTakesOver) { tectest::RunCases(HookCases(), Fail); }

// A handler changing the items while the group asks them (deleting some, or
// adding some): the group ends with one box per item, each laid out inside
// it, nothing read past the boxes (the sanitizers see it).
TEST(MarkupFailureInjection, AHandlerChangingTheItemsLeavesOneBoxPerItemLaidOut)
{
    const std::pair<const char*, std::function<void(MarkupRig&)>> reshapes[] = {
        {"deletes three items",
         [](MarkupRig& r) {
             for (int k = 0; k < 3; ++k) r.group->Items()->Delete(r.group->Items()->Count() - 1);
         }},
        {"adds two items",
         [](MarkupRig& r) {
             r.group->Items()->Add("fifth");
             r.group->Items()->Add("sixth");
         }},
    };
    auto whole = [](MarkupRig& r) -> std::string {
        if (r.group->ButtonCount() != r.group->Items()->Count())
            return std::to_string(r.group->ButtonCount()) + " boxes for " + std::to_string(r.group->Items()->Count()) +
                   " items";
        for (int i = 0; i < r.group->ButtonCount(); ++i) {
            const auto* b = r.group->Buttons(i);
            if (b->Width() <= 0 || b->Left() + b->Width() > r.group->Width() || !b->Visible())
                return "box " + std::to_string(i) + " not laid out";
        }
        return "";
    };
    for (const auto& c : Cases()) {
        if (c.Class != "TCustomHTMLCheckGroup") continue;
        for (const auto& [what, reshape] : reshapes) {
            SCOPED_TRACE(c.Event + " / " + c.Operation + " / handler " + what);
            for (const auto& p : tectest::RunReshaping<MarkupRig>(c, reshape, whole).Problems) Fail(p);
        }
    }
}

TEST(MarkupFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    tectest::AddDriven(driven, Cases());
    tectest::AddDriven(driven, HookCases());
    tectest::AddDriven(driven, AnchorCases());
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/htmltext", src + "/tests/htmltext/failure_events.txt", driven))
        Fail(p);
}
