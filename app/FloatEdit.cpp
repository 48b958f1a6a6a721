#include "app/FloatEdit.h"

#include <cmath>

#include "app/XmlFiles.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"

namespace app {

TFloatEdit::TFloatEdit(rtl::TComponent* owner) : gui::TEdit(owner) {}

long double TFloatEdit::Value()
{
    CommitText();
    return FValue;
}

void TFloatEdit::SetValue(long double value)
{
    FValue = value;
    ShowValue();
}

void TFloatEdit::ShowValue()
{
    FShownText = rtl::FloatToStrF(FValue, rtl::TFloatFormat::ffFixed, 20, FDigits);
    SetText(FShownText);
}

bool TFloatEdit::CommitText()
{
    const std::string text = Text();
    // Not edited: the shown text is only the value rounded for the eye.
    if (text == FShownText) return true;
    long double number = 0;
    bool taken = false;
    // NaN reads as a number but lies in no range: it is no value either.
    if (!rtl::TryStrToFloat(text, number) || std::isnan(number)) {
        if (CanFocus()) SetFocus();
        gui::ShowMessage("'" + PrintableExcerpt(text, 60) + "' is not a numerical value.\r\nThe value was not changed.");
    } else if (number > FMaxValue || number < FMinValue) {
        gui::ShowMessage("The value is out of range (" + rtl::FloatToStr(FMinValue) + " .. " + rtl::FloatToStr(FMaxValue) +
                         ").");
    } else {
        FValue = number;
        taken = true;
    }
    ShowValue();
    return taken;
}

void TFloatEdit::DoExit()
{
    const rtl::TFreeWatch self(this);   // OnExit may free the control
    gui::TEdit::DoExit();
    if (self.Gone()) return;
    CommitText();
}

} // namespace app
