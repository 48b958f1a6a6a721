// The progress window.

#include "reportout/qlrProgress.h"

#include "platform/gui/Monitors.h"
#include "report/qlrRes.h"

namespace qlr {

// Builds every control in code. It then disables the form that is active at that moment, which
// stays disabled until this window hides or is destroyed.
TqlrProgress::TqlrProgress(rtl::TComponent* owner) : gui::TForm(owner)
{
    SetBorderStyle(gui::TBorderStyle::bsNone);
    gui::TForm::SetPosition(gui::TPosition::poScreenCenter);
    SetClientSize(271, 101);
    Panel1 = new gui::TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(gui::TAlign::alClient);
    Panel1->SetBevelOuter(gui::TBevelCut::bvRaised);
    Panel1->SetBevelWidth(2);
    Panel1->SetShowCaption(false);
    LMessage = new gui::TLabel(this);
    LMessage->SetParent(Panel1);
    LMessage->SetAutoSize(false);
    LMessage->SetAlignment(gui::TAlignment::taCenter);
    LMessage->SetBounds(16, 15, 237, 16);
    Bar = new gui::TProgressBar(this);
    Bar->SetParent(Panel1);
    Bar->SetBounds(16, 37, 237, 17);
    Bar->SetStep(1);
    CancelB = new gui::TButton(this);
    CancelB->SetParent(Panel1);
    CancelB->SetBounds(100, 64, 75, 25);
    CancelB->SetCaption(GetResources().Get("2"));
    CancelB->SetCancel(true);
    // Cancel only sets the flag. SetTerminated also closes the window, and the running loop stops
    // when it next reads Terminated().
    CancelB->OnClick = [this](rtl::TObject*) { SetTerminated(true); };
    // Any point of the window drags it: it has no title bar of its own.
    auto down = [this](rtl::TObject*, gui::TMouseButton b, gui::TShiftState, int x, int y) {
        // Only a left-button press starts a drag. The start point is in the pressed control's own
        // coordinates, so it stays under the cursor as the window moves.
        FDragging = b == gui::TMouseButton::mbLeft;
        FDragStart = {x, y};
    };
    auto move = [this](rtl::TObject*, gui::TShiftState, int x, int y) {
        // The window moves by how far the cursor has drifted from the press point. For example, a
        // press at (10,5) followed by a move to (14,8) shifts the window 4 right and 3 down.
        if (FDragging) SetBounds(Left() + x - FDragStart.X, Top() + y - FDragStart.Y, Width(), Height());
    };
    auto up = [this](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int, int) { FDragging = false; };
    Panel1->OnMouseDown = down;
    Panel1->OnMouseMove = move;
    Panel1->OnMouseUp = up;
    LMessage->OnMouseDown = down;
    LMessage->OnMouseMove = move;
    LMessage->OnMouseUp = up;

    // With no screen object there is no active form, so nothing is disabled or re-enabled.
    FActiveForm = gui::Screen ? gui::Screen->ActiveForm() : nullptr;
    // A handler may release that form while this window is up.
    if (FActiveForm) {
        FActiveForm->FreeNotification(this);
        FActiveForm->SetEnabled(false);
    }
    Bar->SetMin(0);
    Bar->SetMax(100);
    // The 0 argument picks the int overload, not the form-position one, so construction already
    // pumps messages once.
    SetPosition(0);
}

// Re-enables the form even if the window was never hidden.
TqlrProgress::~TqlrProgress() { EnableActiveForm(); }

void TqlrProgress::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    gui::TForm::Notification(component, operation);
    // Drops the pointer so that EnableActiveForm never touches a form that has been released.
    if (operation == rtl::TOperation::opRemove && component == FActiveForm) FActiveForm = nullptr;
}

void TqlrProgress::EnableActiveForm()
{
    if (FActiveForm) FActiveForm->SetEnabled(true);
}

void TqlrProgress::DoHide()
{
    // Re-enabling happens on every hide, including the Close caused by Cancel.
    EnableActiveForm();
    gui::TForm::DoHide();
}

void TqlrProgress::Pump()
{
    // pump: the last step of every caller (Execute, SetPosition); the window is the progress adapter's alone.
    if (gui::Application) gui::Application->ProcessMessages();
}

void TqlrProgress::Execute(int maxValue, const std::string& msg, bool canceled, bool progress)
{
    // Clears any cancel left over from an earlier run of the same window.
    FTerminated = false;
    CancelB->SetVisible(canceled);
    SetBarVisible(progress);
    Bar->SetMin(0);
    // The position is zeroed while the minimum is 0 and before the new maximum is set. A maxValue
    // of 0 makes every Tick a no-op.
    Reset();
    Bar->SetMax(maxValue);
    SetMessage(msg);
    Show();
    // Wholly on the monitor of the form that was active.
    if (FActiveForm) SetBoundsRect(gui::OntoWorkArea(BoundsRect(), gui::WorkAreaNearest(FActiveForm)));
    // pump: the last step
    Pump();
}

void TqlrProgress::Tick()
{
    // Stops at the maximum. With a range of 0..100, the position stays at 100 once reached.
    if (FPosition < Bar->Max() && FPosition >= Bar->Min()) SetPosition(FPosition + 1);
}

void TqlrProgress::SetTerminated(bool value)
{
    FTerminated = value;
    if (value) Close();
}

void TqlrProgress::SetPosition(int value)
{
    FPosition = value;
    Bar->SetPosition(value);
    // Keeps the window above other windows on each step while it is shown.
    if (Visible()) BringToFront();
    // pump: the last step
    Pump();
}

void TqlrProgress::SetMessage(const std::string& value)
{
    FMessage = value;
    LMessage->SetCaption(value);
    // Repaints at once because SetMessage does not pump messages, so a new caption would otherwise
    // wait for the next SetPosition.
    LMessage->Repaint();
}

void TqlrProgress::SetBarVisible(bool value)
{
    FProgress = value;
    Bar->SetVisible(value);
    // When the bar is hidden, the label drops from 15 to 35 to sit where the bar was (at 37).
    LMessage->SetTop(value ? 15 : 35);
}

} // namespace qlr
