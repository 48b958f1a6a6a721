// Focus within a form: the active control, and the focus change with its
// exits and enters.
#include "platform/gui/Forms.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gui/ControlsQt.h"
#include "platform/rtl/Destruction.h"

namespace gui {

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (control && (control == this || gui::GetParentForm(control) != this ||
                    (!IsLoading() && !control->CanFocus())))
        throw rtl::EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = control;
    if (control && FVisible && !IsLoading()) SetFocusedControl(control);
}

void TCustomForm::FocusControl(TWinControl* control)
{
    const rtl::TFreeWatch self(this);  // an exit or enter handler may free the form
    SetActiveControl(control);
    if (!self.Gone() && FVisible && Screen->ActiveForm() != this) BringToFront();
}

namespace {
// The chain from a control up to (not including) its form, innermost first.
std::vector<TWinControl*> ChainToForm(TWinControl* c, const TWinControl* form)
{
    std::vector<TWinControl*> v;
    for (; c && c != form; c = c->Parent()) v.push_back(c);
    return v;
}

bool InChain(const std::vector<TWinControl*>& chain, const TWinControl* c)
{
    return std::find(chain.begin(), chain.end(), c) != chain.end();
}
}  // namespace

// One focus change. While its exits and enters run, FFocusedControl is the
// innermost control entered and not yet left, so that a handler that moves
// the focus (an exit that takes it back: "not valid, stay here") starts from
// where the change stands: the controls already left are entered again, the
// target never entered is never left. The change is then abandoned.
struct TCustomForm::FocusChange {
    TCustomForm& form;
    TWinControl* control;
    TWinControl* old;
    unsigned serial;
    bool focusWindowTold;  // an enclosing change already sent WM_KILLFOCUS
    rtl::TFreeWatch self, entered;
    std::vector<TWinControl*> oldChain, newChain;
    std::vector<std::unique_ptr<rtl::TFreeWatch>> leaving;

    FocusChange(TCustomForm& f, TWinControl* c)
        : form(f), control(c), old(f.FFocusedControl), serial(++f.FFocusChangeSerial),
          focusWindowTold(f.FFocusMoving), self(&f), entered(c),
          oldChain(ChainToForm(old, &f)), newChain(ChainToForm(c, &f))
    {
        // Each control left is watched too: the exit of one (an editor) may
        // free the next (the grid holding it).
        for (TWinControl* l : oldChain) leaving.push_back(std::make_unique<rtl::TFreeWatch>(l));
        form.FFocusMoving = true;
    }
    ~FocusChange()
    {
        if (!self.Gone()) form.FFocusMoving = focusWindowTold;
    }
    // The exit and enter handlers may free the form or the control being
    // focused: nothing more is done then. A handler that started another
    // change ends this one.
    bool Broken() const
    {
        return self.Gone() || (control && entered.Gone()) || form.FFocusChangeSerial != serial;
    }
    bool SendExits(HWND oldHandle)
    {
        for (size_t i = 0; i < oldChain.size() && !InChain(newChain, oldChain[i]); ++i) {
            if (Broken()) return false;
            if (leaving[i]->Gone() || gui::FindControl(oldHandle) != old) continue;
            form.FFocusedControl = i + 1 < oldChain.size() ? oldChain[i + 1] : nullptr;
            oldChain[i]->Perform(CM_EXIT, 0, 0);
        }
        return !Broken();
    }
    bool SendEnters()
    {
        for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
            if (InChain(oldChain, *it)) continue;
            form.FFocusedControl = *it;
            (*it)->Perform(CM_ENTER, 0, 0);
            if (Broken()) return false;
        }
        form.FFocusedControl = control;
        return true;
    }
};

bool TCustomForm::SetFocusedControl(TWinControl* control)
{
    if (control == this) control = nullptr;
    // A control on its way out (its own or a parent's destructor running,
    // whose widget hands the native focus on) is never made the focused one.
    for (const TControl* c = control; c; c = c->Parent())
        if (c->IsDestroying()) return false;
    const bool sameForm = Screen->ActiveForm() == this;
    if (FFocusedControl == control && sameForm &&
        Screen->ActiveControl() == (control ? control : this))
        return true;
    if (control) FActiveControl = control;
    FocusChange change(*this, control);
    TWinControl* old = change.old;
    const HWND newHandle = control ? control->Handle() : Handle();
    const HWND oldHandle = old ? old->Handle() : 0;
    if (old && old != control && !change.focusWindowTold) {
        // While the old control hears it loses the focus, no control of the
        // form counts as focused: an editor hiding itself then does not hand
        // the focus back to its grid, and a raise there leaves the old
        // control unfocused, so focusing it again tells it again.
        FFocusedControl = nullptr;
        old->Perform(WM_KILLFOCUS, newHandle, 0);
        if (change.Broken()) return false;
        if (FFocusedControl == nullptr) FFocusedControl = old;
    }
    if (!change.SendExits(oldHandle) || !change.SendEnters()) return false;
    if (control && (control != old || change.focusWindowTold)) control->Perform(WM_SETFOCUS, oldHandle, 0);
    if (change.Broken()) return false;
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    Screen->SetActiveControl(control ? control : this);
    if (control) {
        QWidget* w = control->Data().widget;
        if (w && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing)
{
    (void)removing;
    if (control->ContainsControl(FFocusedControl)) FFocusedControl = nullptr;
    if (control->ContainsControl(FActiveControl)) FActiveControl = nullptr;
    if (control->ContainsControl(Screen->ActiveControl())) Screen->SetActiveControl(nullptr);
}

}  // namespace gui
