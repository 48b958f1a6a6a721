// The up-down buttons.

#include "platform/gui/UpDown.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Destruction.h"

namespace gui {

TUpDown::TUpDown(rtl::TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 17, 21); }

void TUpDown::SetMin(int v)
{
    FMin = v;
    // Changing a limit re-clamps the position, which also rewrites the associated edit's text.
    SetPosition(FPosition);
}

void TUpDown::SetMax(int v)
{
    FMax = v;
    SetPosition(FPosition);
}

// An associated edit's text wins when all of it parses as a base-10 integer, clamped: with Min 0
// and Max 10, "15" gives 10, while "12a" or empty text falls back to FPosition. The upper bound
// max(FMin, FMax) pins every value to Min when Max is below it.
int TUpDown::Position() const
{
    if (FAssociate) {
        const std::string text = FAssociate->Text();
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (!text.empty() && end && *end == 0) return std::clamp(static_cast<int>(v), FMin, std::max(FMin, FMax));
    }
    return FPosition;
}

void TUpDown::SetPosition(int v)
{
    FPosition = std::clamp(v, FMin, std::max(FMin, FMax));
    if (FAssociate) FAssociate->SetText(std::to_string(FPosition));
    Invalidate();
}

void TUpDown::SetAssociate(TCustomEdit* edit)
{
    FAssociate = edit;
    if (!edit) return;
    // The buttons sit against the edit's right edge and take its top and height.
    SetBounds(edit->Left() + edit->Width(), edit->Top(), Width(), edit->Height());
    SetPosition(FPosition);
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TCustomControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft || !Enabled()) return;
    const int current = Position();
    // The upper half steps up, the lower half down; OnChanging fires after the change.
    SetPosition(y < Height() / 2 ? current + 1 : current - 1);
    if (const auto handler = OnChanging) handler(this);
}

void TUpDown::Paint()
{
    TCanvas* c = Canvas();
    TRect up(0, 0, Width(), Height() / 2);
    TRect down(0, Height() / 2, Width(), Height());
    c->DrawFrameControl(up, DFC_SCROLL, DFCS_SCROLLUP);
    c->DrawFrameControl(down, DFC_SCROLL, DFCS_SCROLLDOWN);
}

} // namespace gui
