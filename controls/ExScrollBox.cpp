// TExScrollBox: parent background, coloured frame and scroll events.

#include "controls/ExScrollBox.h"
#include "controls/ParentBackground.h"
#include "controls/VersionText.h"
#include "platform/rtl/Destruction.h"

namespace controls {

using namespace gui;

TExScrollBox::TExScrollBox(rtl::TComponent* owner) : TScrollBox(owner)
{
    // Double buffering keeps the whole-box repaint on each scroll from flickering; Ctl3D off lets
    // BorderBand reserve the frame's pixel.
    SetDoubleBuffered(true);
    SetCtl3D(false);
    SetNonClientPaint(true);
}

TExScrollBox::~TExScrollBox() = default;

std::string TExScrollBox::Version() const { return VersionText(GetVersionNr()); }

void TExScrollBox::SetBorderColor(TColor c)
{
    // An unchanged color returns without repainting.
    if (c == FBorderColor) return;
    FBorderColor = c;
    Invalidate();
}

void TExScrollBox::PaintWindow(TCanvas* canvas)
{
    DrawParentBackground(this, canvas);
    TScrollBox::PaintWindow(canvas);
}

// 1 only with a border style and Ctl3D off; bsNone or Ctl3D on give 0, and DrawBorder then draws
// nothing.
int TExScrollBox::BorderBand() const { return BorderStyle() == TBorderStyle::bsNone || Ctl3D() ? 0 : 1; }

void TExScrollBox::DrawBorder(TCanvas* c)
{
    if (BorderBand() == 0) return;
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(FBorderColor);
    const int w = Width(), h = Height();
    // Starting at (0, h) lets the left edge reach the last row; with w = 100, h = 50 the path is
    // (0,50), (0,0), (99,0), (99,49), (0,49).
    c->Polyline({{0, h}, {0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}});
}

void TExScrollBox::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_NCPAINT:
        TScrollBox::Dispatch(m);
        if (self.Freed()) return;
        // A zero WParam skips the frame; the result is set either way.
        if (m.WParam) DrawBorder(reinterpret_cast<TCanvas*>(m.WParam));
        m.Result = 0;
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        TScrollBox::Dispatch(m);
        if (self.Freed()) return;
        Invalidate();
        // SB_ENDSCROLL in the low word picks the End event of that direction, any other code the
        // step event; unassigned events are skipped.
        const bool end = m.WParamLo() == SB_ENDSCROLL;
        const rtl::TNotifyEvent& e =
            m.Msg == WM_HSCROLL ? (end ? OnHScrollEnd : OnHScroll) : (end ? OnVScrollEnd : OnVScroll);
        if (e) e(this);
        return;
    }
    case CM_CTL3DCHANGED:
        TScrollBox::Dispatch(m);
        if (self.Freed()) return;
        UpdateScrollBars();   // the frame's band comes or goes
        return;
    case CM_CONTROLCHANGE:
        TScrollBox::Dispatch(m);
        if (self.Freed()) return;
        // Only a change with nonzero LParam, outside design and loading, repaints.
        if (!ComponentState().Contains(rtl::TComponentStateItem::csDesigning) &&
            !ComponentState().Contains(rtl::TComponentStateItem::csLoading) && m.LParam != 0)
            Invalidate();
        return;
    default:
        TScrollBox::Dispatch(m);
    }
}

} // namespace controls
