// Focus within a form: the active control, and the focus change with its
// exits and enters.
#include "platform/gui/Forms.h"

#include <QWidget>

#include <algorithm>
#include <cstdint>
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
    // The focus change names the control active as it begins, and names the
    // old one again where a handler refuses it.
    if (control && FVisible && !IsLoading()) SetFocusedControl(control);
    else FActiveControl = control;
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
// A handler that raises instead has the change rolled back (RollBack) before
// the raise goes on: the focus, active control and keyboard stay with the
// old control, and every control told of an exit or enter hears the other.
struct TCustomForm::FocusChange {
    TCustomForm& form;
    TWinControl* control;
    TWinControl* old;
    TWinControl* activeBefore;
    unsigned serial;
    bool focusWindowTold;  // an enclosing change already sent WM_KILLFOCUS
    rtl::TFreeWatch self, entered;
    std::vector<TWinControl*> oldChain, newChain;
    std::vector<std::unique_ptr<rtl::TFreeWatch>> leaving, arriving;
    // What has been told so far, in order: rolled back in reverse.
    bool oldToldKill = false, targetToldSet = false;
    std::vector<size_t> exited, enteredSoFar;  // indexes into oldChain, newChain

    FocusChange(TCustomForm& f, TWinControl* c)
        : form(f), control(c), old(f.FFocusedControl), activeBefore(f.FActiveControl),
          serial(++f.FFocusChangeSerial), focusWindowTold(f.FFocusMoving), self(&f), entered(c),
          oldChain(ChainToForm(old, &f)), newChain(ChainToForm(c, &f))
    {
        // Each control left or entered is watched too: the exit of one (an
        // editor) may free the next (the grid holding it).
        for (TWinControl* l : oldChain) leaving.push_back(std::make_unique<rtl::TFreeWatch>(l));
        for (TWinControl* a : newChain) arriving.push_back(std::make_unique<rtl::TFreeWatch>(a));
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
    // The steps of the change; false where a handler ended it.
    bool Run()
    {
        const HWND newHandle = control ? control->Handle() : form.Handle();
        const HWND oldHandle = old ? old->Handle() : 0;
        if (!TellOldItLosesTheFocus(newHandle) || !SendExits(oldHandle) || !SendEnters()) return false;
        if (control && (control != old || focusWindowTold)) {
            targetToldSet = true;
            control->Perform(WM_SETFOCUS, oldHandle, 0);
        }
        return !Broken();
    }
    bool TellOldItLosesTheFocus(HWND newHandle)
    {
        if (!old || old == control || focusWindowTold) return true;
        // While the old control hears it loses the focus, no control of the
        // form counts as focused: an editor hiding itself then does not hand
        // the focus back to its grid.
        form.FFocusedControl = nullptr;
        oldToldKill = true;
        old->Perform(WM_KILLFOCUS, newHandle, 0);
        if (Broken()) return false;
        if (form.FFocusedControl == nullptr) form.FFocusedControl = old;
        return true;
    }
    bool SendExits(HWND oldHandle)
    {
        for (size_t i = 0; i < oldChain.size() && !InChain(newChain, oldChain[i]); ++i) {
            if (Broken()) return false;
            if (leaving[i]->Gone() || gui::FindControl(oldHandle) != old) continue;
            form.FFocusedControl = i + 1 < oldChain.size() ? oldChain[i + 1] : nullptr;
            exited.push_back(i);
            oldChain[i]->Perform(CM_EXIT, 0, 0);
        }
        return !Broken();
    }
    bool SendEnters()
    {
        for (size_t i = newChain.size(); i-- > 0;) {
            if (InChain(oldChain, newChain[i])) continue;
            form.FFocusedControl = newChain[i];
            enteredSoFar.push_back(i);
            newChain[i]->Perform(CM_ENTER, 0, 0);
            if (Broken()) return false;
        }
        form.FFocusedControl = control;
        return true;
    }

    // After a raise: the target and the controls entered are left again
    // (innermost first), the controls left are entered again (outermost
    // first), and the old control takes the focus back. A handler that
    // moved the focus on its own, or freed the form, decided already. A
    // second raise while rolling back goes to the application's handler.
    void RollBack()
    {
        if (self.Gone() || form.FFocusChangeSerial != serial) return;
        if (targetToldSet && !entered.Gone()) Tell(control, WM_KILLFOCUS);
        for (auto it = enteredSoFar.rbegin(); it != enteredSoFar.rend(); ++it) {
            if (arriving[*it]->Gone()) continue;
            form.FFocusedControl = *it + 1 < newChain.size() ? newChain[*it + 1] : nullptr;
            if (!Tell(newChain[*it], CM_EXIT)) return;
        }
        for (auto it = exited.rbegin(); it != exited.rend(); ++it) {
            if (leaving[*it]->Gone()) continue;
            form.FFocusedControl = oldChain[*it];
            if (!Tell(oldChain[*it], CM_ENTER)) return;
        }
        if (oldToldKill && !leaving.empty() && !leaving.front()->Gone() && !Tell(old, WM_SETFOCUS)) return;
        GiveTheFocusBack();
    }
    // Tells a control during the rollback; false once the rollback must end.
    bool Tell(TWinControl* c, uint32_t msg)
    {
        try {
            c->Perform(msg, 0, 0);
        } catch (...) {
            if (self.Gone()) throw;
            Application->HandleException(c);
        }
        return !self.Gone() && form.FFocusChangeSerial == serial;
    }
    void GiveTheFocusBack()
    {
        const bool oldStands = old && !leaving.front()->Gone();
        form.FFocusedControl = oldStands ? old : nullptr;
        form.FActiveControl = oldStands ? activeBefore : nullptr;
        if (!oldStands) return;
        // An exit that hid the old control (an editor) cleared the screen's.
        if (Screen->ActiveForm() == &form) Screen->SetActiveControl(old);
        QWidget* w = old->Data().widget;
        if (w && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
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
    FocusChange change(*this, control);
    if (control) FActiveControl = control;
    try {
        if (!change.Run()) return false;
    } catch (...) {
        change.RollBack();
        throw;
    }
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
