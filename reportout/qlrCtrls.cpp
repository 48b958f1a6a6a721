// The scrolling window and the colour and font helpers.

#include "reportout/qlrCtrls.h"

#include <algorithm>
#include <cstdint>

#include "platform/gui/Messages.h"

namespace qlr {

// Each RGB channel is a weighted average: c1 gets weight a out of b and c2 gets b - a, with b / 2
// added so the division rounds. b is 100 below a = 100 and 1000 from there on. For example, a = 25
// with channels 200 and 0 gives (0 * 75 + 200 * 25 + 50) / 100 = 50.
gui::TColor MixColors(gui::TColor c1, gui::TColor c2, int a)
{
    const gui::TColor r1 = gui::ColorToRGB(c1), r2 = gui::ColorToRGB(c2);
    const int b = a >= 100 ? 1000 : 100;
    auto channel = [&](int shift) {
        const int v1 = (r1 >> shift) & 0xFF, v2 = (r2 >> shift) & 0xFF;
        return static_cast<gui::TColor>(((v2 * (b - a) + v1 * a + b / 2) / b) & 0xFF) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// The font is selected into the canvas of a 1x1 bitmap, so the height is measured without any
// window.
int GetFontHeight(const gui::TFont* font)
{
    gui::TBitmap screen;
    screen.SetSize(1, 1);
    screen.Canvas()->SetFont(font);
    return screen.Canvas()->GetTextMetrics().tmHeight;
}

// --- TqlrScrollWin ----------------------------------------------------------

TqlrScrollWin::TqlrScrollWin(rtl::TComponent* owner) : gui::TCustomControl(owner)
{
    // The system's vertical scroll bar width sizes the vertical bar, and the horizontal bar's
    // height comes from the matching metric.
    const int size = gui::GetSystemMetrics(gui::SM_CXVSCROLL);
    FVertBar = new gui::TScrollBar(this);
    FVertBar->SetKind(gui::TScrollBarKind::sbVertical);
    FVertBar->SetWidth(size);
    // Docked right and bottom, the bars sit inside this control's client area.
    FVertBar->SetAlign(gui::TAlign::alRight);
    FVertBar->SetParent(this);
    FHorzBar = new gui::TScrollBar(this);
    FHorzBar->SetKind(gui::TScrollBarKind::sbHorizontal);
    FHorzBar->SetHeight(gui::GetSystemMetrics(gui::SM_CYHSCROLL));
    FHorzBar->SetAlign(gui::TAlign::alBottom);
    FHorzBar->SetParent(this);
    // The bars report their requests as the scroll messages of this window.
    auto forward = [this](uint32_t msg) {
        // The bar's request is turned into a scroll message with the code in the low word and the
        // low 16 bits of pos in the high word. The full position goes into FTrack for Dispatch and
        // is reset to -1 afterwards, so messages from other sources use their 16-bit value. pos is
        // then overwritten with the position actually accepted, so the bar shows the clamped
        // value.
        return [this, msg](rtl::TObject*, gui::TScrollCode code, int& pos) {
            gui::TMessage m;
            m.Msg = msg;
            m.WParam = gui::MAKEWPARAM(static_cast<int>(code), pos & 0xFFFF);
            FTrack = pos;
            Dispatch(m);
            FTrack = -1;
            pos = msg == gui::WM_VSCROLL ? FVertPosition : FHorzPosition;
        };
    };
    FVertBar->OnScroll = forward(gui::WM_VSCROLL);
    FHorzBar->OnScroll = forward(gui::WM_HSCROLL);
    // With range and page both 0, each bar starts hidden because 0 > 0 is false.
    UpdateBar(FHorzBar, 0, 0, 0);
    UpdateBar(FVertBar, 0, 0, 0);
}

TqlrScrollWin::~TqlrScrollWin() = default;

void TqlrScrollWin::SetBorderStyle(gui::TBorderStyle value)
{
    FBorderStyle = value;
    // bsSingle reserves 2 pixels for the sunken edge that Paint draws. An existing window is
    // recreated so the change reaches it.
    SetBorderWidth(value == gui::TBorderStyle::bsSingle ? 2 : 0);
    if (HandleAllocated()) RecreateWnd();
}

void TqlrScrollWin::UpdateBar(gui::TScrollBar* bar, int range, int page, int position)
{
    // The position is set to 0 first and to the given value only after the page size, so it is
    // applied against the new maximum and page. When the range is smaller than the page, the
    // maximum is 0.
    bar->SetParams(0, 0, range < page ? 0 : range);
    bar->SetPageSize(std::max(0, page));
    bar->SetParams(position, 0, range < page ? 0 : range);
    bar->SetVisible(range > page);
}

void TqlrScrollWin::FitPagesToView()
{
    const int cw = ClientWidth(), ch = ClientHeight();
    const int vw = FVertBar->Width(), hh = FHorzBar->Height();
    // For example, cw = 300, ch = 200, bars 17 thick, FHorzRange = 290 and FVertRange = 250: vert
    // is true and horz false. The recheck then gives 290 > 283, so horz becomes true. The pages
    // become 283 wide and 183 high.
    bool horz = FHorzRange > cw, vert = FVertRange > ch;
    // A bar that shows takes room from the other direction.
    if (horz && !vert) vert = FVertRange > ch - hh;
    if (vert && !horz) horz = FHorzRange > cw - vw;
    FHorzPage = std::max(0, cw - (vert ? vw : 0));
    FVertPage = std::max(0, ch - (horz ? hh : 0));
    UpdateBar(FHorzBar, FHorzRange, FHorzPage, FHorzPosition);
    UpdateBar(FVertBar, FVertRange, FVertPage, FVertPosition);
    // The positions are re-clamped against the new pages, so a larger view pulls a position that
    // is now past the end back to range - page.
    SetHorzPosition(FHorzPosition);
    SetVertPosition(FVertPosition);
}

void TqlrScrollWin::SetHorzRange(int value)
{
    FHorzRange = value;
    UpdateBar(FHorzBar, FHorzRange, FHorzPage, FHorzPosition);
}

void TqlrScrollWin::SetHorzPage(int value)
{
    FHorzPage = value;
    UpdateBar(FHorzBar, FHorzRange, FHorzPage, FHorzPosition);
}

void TqlrScrollWin::SetVertRange(int value)
{
    FVertRange = value;
    UpdateBar(FVertBar, FVertRange, FVertPage, FVertPosition);
}

void TqlrScrollWin::SetVertPage(int value)
{
    FVertPage = value;
    UpdateBar(FVertBar, FVertRange, FVertPage, FVertPosition);
}

namespace {

// Worked out in 64 bits: a range near 2^31 less a negative page, or a
// step past the end, must not wrap round to the other end.
int Clamp(int64_t value, int range, int page)
{
    // The largest position is range - page, never below 0. With range 1000, page 300 and value
    // 900, the result is 700; a negative value gives 0.
    const int64_t top = std::max<int64_t>(0, int64_t{range} - page);
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::min<int64_t>(top, INT32_MAX)));
}

} // namespace

void TqlrScrollWin::SetHorzPosition(int value)
{
    value = Clamp(value, FHorzRange, FHorzPage);
    // An unchanged position returns early, so HorzPositionChanged runs only on a real move.
    if (value == FHorzPosition) return;
    FHorzPosition = value;
    FHorzBar->SetPosition(value);
    HorzPositionChanged();
}

void TqlrScrollWin::SetVertPosition(int value)
{
    value = Clamp(value, FVertRange, FVertPage);
    // As in SetHorzPosition, VertPositionChanged runs only when the clamped value differs.
    if (value == FVertPosition) return;
    FVertPosition = value;
    FVertBar->SetPosition(value);
    VertPositionChanged();
}

// A line step moves by FSmallChange and a page step by FLargeChange. Thumb codes take track.
// SB_BOTTOM asks for range, which the position setter lowers to range - page. Any other code
// returns false and leaves target as it was.
bool TqlrScrollWin::ScrollTarget(int code, int position, int range, int track, int& target) const
{
    // A step beyond the 32-bit range stops at its end.
    auto step = [position](int by) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{position} + by, INT32_MIN, INT32_MAX));
    };
    switch (code) {
    case gui::SB_LINEUP: target = step(-FSmallChange); return true;
    case gui::SB_LINEDOWN: target = step(FSmallChange); return true;
    case gui::SB_PAGEUP: target = step(-FLargeChange); return true;
    case gui::SB_PAGEDOWN: target = step(FLargeChange); return true;
    case gui::SB_THUMBPOSITION:
    case gui::SB_THUMBTRACK: target = track; return true;
    case gui::SB_TOP: target = 0; return true;
    case gui::SB_BOTTOM: target = range; return true;
    default: return false;
    }
}

void TqlrScrollWin::Dispatch(gui::TMessage& message)
{
    if (message.Msg == gui::WM_HSCROLL || message.Msg == gui::WM_VSCROLL) {
        const bool vert = message.Msg == gui::WM_VSCROLL;
        // The 32-bit track position of the bar when it reported the
        // request, else the 16-bit position of the message.
        const int track = FTrack >= 0 ? FTrack : message.WParamHi();
        int target = 0;
        if (ScrollTarget(message.WParamLo(), vert ? FVertPosition : FHorzPosition, vert ? FVertRange : FHorzRange,
                         track, target)) {
            if (vert)
                SetVertPosition(target);
            else
                SetHorzPosition(target);
        }
        // A scroll message is answered here and never reaches the base class.
        message.Result = 0;
        return;
    }
    if (message.Msg == gui::WM_ERASEBKGND) {
        // A result of 1 reports the background as erased, since Paint fills the whole client
        // rectangle itself.
        message.Result = 1;
        return;
    }
    if (message.Msg == gui::WM_GETDLGCODE) {
        message.Result = 7;
        return;
    }
    gui::TCustomControl::Dispatch(message);
}

int TqlrScrollWin::ViewWidth() const
{
    // Bar visibility, set by UpdateBar, decides whether the bar's width is taken off.
    return std::max(0, ClientWidth() - (FVertBar->Visible() ? FVertBar->Width() : 0));
}

int TqlrScrollWin::ViewHeight() const
{
    return std::max(0, ClientHeight() - (FHorzBar->Visible() ? FHorzBar->Height() : 0));
}

void TqlrScrollWin::Paint()
{
    gui::TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    gui::TRect r = ClientRect();
    c->FillRect(r);
    // The sunken edge is drawn over the fill, within the 2-pixel border that SetBorderStyle
    // reserves.
    if (FBorderStyle == gui::TBorderStyle::bsSingle) c->DrawEdge(r, gui::EDGE_SUNKEN, gui::BF_RECT);
}

} // namespace qlr
