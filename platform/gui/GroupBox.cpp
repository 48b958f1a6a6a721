// The program-drawn group box's default look and child area.

#include "platform/gui/GroupBox.h"
#include "platform/rtl/Destruction.h"

namespace gui {

// Sets the style flags, which let the box hold child controls, catch the mouse, take clicks and
// double-clicks and paint opaquely. It then gives the box a default size of 185 x 105 and keeps
// its current left and top.
TCustomGroupBox::TCustomGroupBox(rtl::TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                     TControlStyleItem::csClickEvents, TControlStyleItem::csSetCaption,
                     TControlStyleItem::csDoubleClicks, TControlStyleItem::csOpaque};
    SetBounds(FLeft, FTop, 185, 105);
}

// Measures the height of "0" in the control's font on a scratch 1 x 1 bitmap, so no paint is
// needed. The child area starts below that caption band and is then shrunk by one pixel on every
// side to clear the frame lines. With h = 13 and a 185 x 105 client rect, the result is (1, 14,
// 184, 104).
void TCustomGroupBox::AdjustClientRect(TRect& rect)
{
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(Font());
    const int h = probe.Canvas()->TextHeight("0");
    rect = ClientRect();
    rect.Top += h;
    InflateRect(rect, -1, -1);
}

void TCustomGroupBox::Paint()
{
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    const int h = c->TextHeight("0");
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    // The frame's top edge runs through the middle of the caption line, so the caption text sits
    // on the line. With h = 13 the top is 13 / 2 - 1 = 5.
    TRect r = Rect(0, h / 2 - 1, Width(), Height());
    TRect e = r;
    e.Left += 1;
    e.Top += 1;
    // Two frames offset by one pixel give an etched line: the highlight frame is moved one pixel
    // right and down, and the shadow frame below is one pixel smaller at the right and bottom.
    c->Frame3D(e, clBtnHighlight, clBtnHighlight, 1);
    e = Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    c->Frame3D(e, clBtnShadow, clBtnShadow, 1);
    if (!Caption().empty()) {
        TRect t = Rect(8, 0, 0, h);
        // DT_CALCRECT only measures the caption and sets t.Right. TextRect then fills from x = 6
        // to that right edge plus 2 with the box colour, which blanks the frame line behind the
        // caption with a small margin on each side.
        c->DrawText(Caption(), t, DT_SINGLELINE | DT_CALCRECT);
        c->Brush()->SetColor(Color());
        t.Right += 2;
        c->TextRect(Rect(6, 0, t.Right, h), 8, 0, Caption());
    }
}

void TCustomGroupBox::Dispatch(TMessage& m)
{
    // A caption or font change alters the caption band's height, so the children are realigned and
    // the box repainted. The watch lets the code stop if the base handler destroyed the control.
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_FONTCHANGED) {
        TCustomControl::Dispatch(m);
        if (self.Freed()) return;
        Realign();
        Invalidate();
        return;
    }
    TCustomControl::Dispatch(m);
}

} // namespace gui
