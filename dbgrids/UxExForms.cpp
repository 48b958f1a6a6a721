/*
 * Implements the window procedures of the form bases and their published type descriptions.
 * TUxExForm sends WM_CHANGEUISTATE on showing and on navigation keys, then passes every message on
 * to the extension layer. TUxForm answers mouse activation itself when it is not focusable and
 * otherwise defers to TUxExForm.
 */
#include "dbgrids/UxExForms.h"

#include <functional>

#include "platform/gui/GuiClassInfo.h"

namespace dbgrids {

using namespace gui;

// Below the platform's description of its form, whose published
// properties (caption, colour, font, ...) the descendants keep.
const rtl::TClassInfo& TUxExForm::StaticClassInfo()
{
    static const rtl::TClassInfo& info = [] {
        DescribeGuiClasses();
        const rtl::TClassInfo& parent = rtl::typinfo_detail::ExternalClassInfo(typeid(TForm));
        return std::cref(rtl::TClassDecl<TUxExForm>::Build("TUxExForm", &parent, [](rtl::TClassDecl<TUxExForm>& c) {
            c.Property("DotNetHighlighting", &TUxExForm::DotNetHighlighting, &TUxExForm::SetDotNetHighlighting)
                .Default(false);
        }));
    }();
    return info;
}

RTL_PUBLISHED(TUxForm)
{
    c.Property("IsFocusable", &TUxForm::IsFocusable, &TUxForm::SetIsFocusable).Default(true);
}

void TUxExForm::WndProc(TMessage& m)
{
    // A nonzero WParam marks the form becoming shown, so the keyboard cues are reset from scratch
    // each time it appears.
    if (m.Msg == CM_SHOWINGCHANGED && m.WParam != 0) {
        Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    } else if (m.Msg == CM_DIALOGKEY) {
        uint16_t key = static_cast<uint16_t>(m.WParam & 0xFFFF);
        // VK_LEFT through VK_DOWN are the four arrow keys. Tab and the arrows clear the hidden
        // focus indicator, and Alt also clears the hidden accelerators.
        if (key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN))
            Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        else if (key == VK_MENU)
            Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    }
    // Reached for every message, including the ones handled above, so the extension layer still
    // dispatches them.
    TUxExtended::WndProc(m);
}

void TUxForm::ShowNoActivate(bool callActivate)
{
    if (callActivate) Activate();
    TCustomForm::ShowNoActivate();
}

TModalResult TUxForm::ShowModal()
{
    DispatchPostedEnableMessages();
    return TUxExForm::ShowModal();
}

void TUxForm::WndProc(TMessage& m)
{
    // Answered without calling the base, so a click neither activates the form nor reaches the
    // rest of the chain.
    if (m.Msg == WM_MOUSEACTIVATE && !FIsFocusable) {
        m.Result = MA_NOACTIVATE;
        return;
    }
    TUxExForm::WndProc(m);
}

} // namespace dbgrids
