// The caption panel and the mouse: caption buttons, caption clicks, anchors
// and their hints, moving by the caption and sizing at the right and bottom
// edges through the window system's hit codes.
#include <algorithm>

#include "controls/ExPanel.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

namespace controls {

using namespace gui;

namespace {
// Half-open test: Left and Top count as inside, Right and Bottom do not. A 12-pixel square from
// 186 to 198 holds x = 197 but not x = 198.
bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
bool IsShellAnchor(const std::string& a)
{
    // A match anywhere in the text counts, not just at the start. Matching anchors go to
    // ShellOpenOrTell in MouseDown, and all others go to OnAnchorClick.
    return a.find("://") != std::string::npos || a.find("mailto:") != std::string::npos;
}
} // namespace

// Later checks override earlier ones. Start at 12. A close glyph pair gives the close-min width. A
// min/max glyph pair then gives the min width for hit testing or the max width for layout. A
// themed XP caption forces 16. With min 10 and max 18 wide, hit testing gets 10 and painting gets
// 18.
int TCustomExPanel::ButtonSize(bool forHitTest) const
{
    int s = 12;
    if (!FCaption->CloseMinGlyph()->Empty() && !FCaption->CloseMaxGlyph()->Empty())
        s = FCaption->CloseMinGlyph()->Width();
    if (!FCaption->MinGlyph()->Empty() && !FCaption->MaxGlyph()->Empty())
        s = forHitTest ? FCaption->MinGlyph()->Width() : FCaption->MaxGlyph()->Width();
    if (FCaption->ShadeType() == TShadeType::stXPCaption && IsThemed()) s = 16;
    return s;
}

// Returns an s-pixel square inset 2 pixels from a client corner. It is top-right for right buttons
// on a top caption, bottom-left for left buttons on a non-top caption, and top-left in the two
// mixed cases. Client width 200 with s = 12 at top-right gives {186, 2, 198, 14}.
TRect TCustomExPanel::CloseRect(int s) const
{
    const TRect c = ClientRect();
    const bool right = FCaption->ButtonPosition() == TCaptionButtonPosition::cbpRight;
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    if (right && top) return {c.Right - 2 - s, c.Top + 2, c.Right - 2, c.Top + 2 + s};
    if (!right && !top) return {c.Left + 2, c.Bottom - 2 - s, c.Left + 2 + s, c.Bottom - 2};
    return {c.Left + 2, c.Top + 2, c.Left + 2 + s, c.Top + 2 + s};
}

// The client rectangle with the edge next to the close button moved by s.
static TRect MovedForClose(TRect c, bool closeOn, bool right, bool top, int s)
{
    // Without a close button, the min/max button takes the corner itself.
    if (!closeOn) return c;
    // Each case moves the edge where CloseRect put the button, so the next square lands beside it.
    // In the mixed right-and-left case it moves Top down.
    if (top && right) c.Right -= s;
    else if (top) c.Left += s;
    else if (right) c.Top += s;
    else c.Bottom -= s;
    return c;
}

// Uses CloseRect's placement on a client rect already shifted past the close button. Width 200, s
// = 12, top-right with a close button gives c.Right = 188 and {174, 2, 186, 14}.
TRect TCustomExPanel::MinMaxRect(int s) const
{
    const bool right = FCaption->ButtonPosition() == TCaptionButtonPosition::cbpRight;
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    const TRect c = MovedForClose(ClientRect(), FCaption->CloseButton(), right, top, s);
    if (right && top) return {c.Right - 2 - s, c.Top + 2, c.Right - 2, c.Top + 2 + s};
    if (!right && !top) return {c.Left + 2, c.Bottom - 2 - s, c.Left + 2 + s, c.Bottom - 2};
    return {c.Left + 2, c.Top + 2, c.Left + 2 + s, c.Top + 2 + s};
}

// Returns a band H deep along the top, ending 2 pixels short of the right edge, or H wide down the
// left side. With movedForButtons, only the close button's s pixels are taken off first.
TRect TCustomExPanel::CaptionRect(bool movedForButtons, int s) const
{
    const bool right = FCaption->ButtonPosition() == TCaptionButtonPosition::cbpRight;
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    TRect c = ClientRect();
    if (movedForButtons) c = MovedForClose(c, FCaption->CloseButton(), right, top, s);
    const int H = FCaption->Height();
    if (top) return {c.Left, c.Top, c.Right - 2, c.Top + H};
    return {c.Left, c.Top, c.Left + H, c.Bottom};
}

// -- releasing the panel after its close button

void TCustomExPanel::ReleaseLater()
{
    // The flag keeps a second queued deletion from being posted, and MouseUp ignores clicks while
    // it is set.
    if (FReleasing) return;
    FReleasing = true;
    // The handle is captured rather than this, so the queued call looks the panel up again and
    // does nothing once its window is gone.
    const HWND h = Handle();
    QueueInMainThread([h] {
        auto* p = dynamic_cast<TCustomExPanel*>(FindControl(h));
        if (!p) return;
        // Inside a running collapse the loop frees it when it ends.
        if (p->FCollapsing) {
            // Clearing FReleasing and setting FReleasePending moves the request from the queue to
            // the collapse loop.
            p->FReleasing = false;
            p->FReleasePending = true;
            return;
        }
        delete p;
    });
}

// -- buttons and clicks

void TCustomExPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseUp may free the control
    TCustomPanel::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    // A click is ignored in design mode, without a visible caption, or once a release is queued.
    if (IsDesigning() || !FCaption->Visible() || FReleasing) return;
    // With MinMaxCaption set, a click anywhere on the caption collapses or expands the panel.
    bool toggle = FCaption->MinMaxCaption() && FCaption->Visible();
    const int s = ButtonSize(false);
    // The close button is tested first and returns, so a close click never also counts as a
    // caption or min/max click.
    if (FCaption->CloseButton() && Inside(CloseRect(s), x, y)) {
        // Hidden, the panel is closed: its group closes the gap (and a
        // FreeOnClose panel is freed once this message has been handled,
        // so that nothing below the handler chain meets a freed panel)
        // however OnClose ends, and also when a sibling's handler raises as
        // the hidden panel's space is given away.  A handler that frees the
        // panel (removes it from its group) has taken it out already:
        // nothing more is done with it.
        rtl::TFreeWatch self(this);
        // The scope guard runs its callout when this block is left, including when SetVisible or
        // the handler leaves by an exception.
        auto closed = rtl::OnScopeExitCallingOut([this, &self] {
            if (self.Gone()) return;
            Synchronize();
            if (FFreeOnClose) ReleaseLater();
        });
        // The panel is hidden before OnClose runs, so the handler already sees it hidden.
        SetVisible(false);
        if (!self.Gone()) {
            // The handler is copied into a local first, so the call does not read OnClose through
            // a panel the handler may free.
            if (const auto handler = OnClose) handler(this);
        }
        return;
    }
    // The caller may free the panel in any event below; keep a handle to ask.
    const HWND h = Handle();
    if (FCaption->MinMaxButton() && Inside(MinMaxRect(s), x, y)) {
        toggle = false;
        // Clearing toggle first stops the caption test below from toggling a second time.
        SetCollaps(!FCollaps);
        // SetCollaps can run code that frees the panel. The handle lookup then no longer returns
        // this.
        if (FindControl(h) != this) return;
    }
    // The min/max square lies inside this band, so a button click also fires OnCaptionClick.
    // Because toggle is already false, the panel toggles only once.
    if (Inside(CaptionRect(true, s), x, y)) {
        if (toggle) {
            SetCollaps(!FCollaps);
            if (FindControl(h) != this) return;
        }
        if (const auto handler = OnCaptionClick) handler(this);
    }
}

void TCustomExPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TCustomPanel::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    // AnchorAt also refreshes the hover link index and rectangle fields as a side effect.
    const std::string anchor = AnchorAt(x, y);
    if (anchor.empty()) return;
    if (IsShellAnchor(anchor)) ShellOpenOrTell(anchor);
    else if (const auto handler = OnAnchorClick) handler(this, anchor);
}

// -- anchors

std::string TCustomExPanel::AnchorAt(int x, int y)
{
    // Narrows the client rect by the bevel width, 2 pixels for a shadow, and the border width plus
    // one. It then adds FIndent and FTopIndent before hit-testing the markup.
    TRect r = ClientRect();
    if (BevelInner() != TBevelCut::bvNone || BevelOuter() != TBevelCut::bvNone)
        r = {r.Left + BevelWidth(), r.Top + BevelWidth(), r.Right - BevelWidth(), r.Bottom - BevelWidth()};
    if (FBorderShadow) {
        r.Right -= 2;
        r.Bottom -= 2;
    }
    const int bw = BorderWidth() + 1;
    r = {r.Left + bw + FIndent, r.Top + bw + FTopIndent, r.Right - bw, r.Bottom - bw};
    TCanvas& c = *Canvas();
    c.Font()->Assign(Font());
    int h = 0;
    // For centre or bottom alignment, a first DrawMarkup pass fills h with the body text height.
    // For top alignment h stays 0 and adjust does nothing.
    if (FTextVAlign != TTextVAlignment::tvaTop) DrawMarkup(c, FText, r, true, true, false, -1, -1, -1, nullptr, &h, nullptr, nullptr, nullptr);
    auto adjust = [&](TRect& rr) {
        // Centre shifts Top by half the spare height, and bottom puts Top at Bottom - h. A
        // 100-pixel rect with h = 40 centres at Top + 30. Text as tall as the rect stays at the
        // top.
        if (FTextVAlign == TTextVAlignment::tvaTop || h >= rr.Height()) return;
        if (FTextVAlign == TTextVAlignment::tvaCenter) rr.Top += (rr.Height() - h) / 2;
        else rr.Top = rr.Bottom - h;
    };
    const int H = FCaption->Height();
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    std::string anchor;
    // The point is in the caption band when y < H for a top caption, or x < H for a left one.
    if (FCaption->Visible() && (top ? y < H : x < H)) {
        // Left captions have no anchor hit test. This returns empty and leaves the caption hover
        // fields as they were.
        if (!top) return {};
        TRect cr = r;
        cr.Bottom = cr.Top + H;
        adjust(cr);
        cr.Left += FCaption->Indent();
        cr.Top += FCaption->TopIndent();
        c.Font()->Assign(FCaption->Font());
        int index = -1;
        // ar is seeded with the previous hover rect and copied back only when a link was hit, so
        // FCaptionHoverRect keeps its old value when none was.
        TRect ar = FCaptionHoverRect;
        DrawMarkup(c, FCaption->Text(), cr, true, false, true, -1, x, y, nullptr, nullptr, &anchor, &index, &ar, true);
        FCaptionHoverHyperLink = index;
        if (index >= 0) FCaptionHoverRect = ar;
        return anchor;
    }
    // The body text starts past the caption band, below it or to its right.
    if (FCaption->Visible()) {
        if (top) r.Top += H;
        else r.Left += H;
    }
    adjust(r);
    r.Bottom += 20;
    int index = -1;
    TRect ar = FHoverRect;
    DrawMarkup(c, FText, r, true, false, true, -1, x, y, nullptr, nullptr, &anchor, &index, &ar, true);
    FHoverHyperLink = index;
    if (index >= 0) FHoverRect = ar;
    return anchor;
}

void TCustomExPanel::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TCustomPanel::MouseMove(shift, x, y);
    if (self.Gone()) return;
    // The old indices and rects are saved before AnchorAt overwrites them, so the previously
    // hovered link can still be repainted.
    const int oldBody = FHoverHyperLink, oldCaption = FCaptionHoverHyperLink;
    const TRect oldBodyRect = FHoverRect, oldCaptionRect = FCaptionHoverRect;
    const std::string anchor = AnchorAt(x, y);
    // Cleared on every move. WMNCHitTest calls MouseMove first and sets FMoving afterwards, so the
    // flag survives only for a draggable caption point.
    FMoving = false;
    if (!IsDesigning() && FCaption->Visible()) {
        const int s = ButtonSize(false);
        // Button hover is tracked only when a hover colour is set. The panel repaints only when
        // the state changes, not on every move.
        if (FCaption->CloseButtonHoverColor() != clNone) {
            const bool on = FCaption->CloseButton() && Inside(CloseRect(s), x, y);
            if (on != FCloseHover) {
                FCloseHover = on;
                Invalidate();
            }
        }
        if (FCaption->MinMaxButtonHoverColor() != clNone) {
            const bool on = FCaption->MinMaxButton() && Inside(MinMaxRect(s), x, y);
            if (on != FMinMaxHover) {
                FMinMaxHover = on;
                Invalidate();
            }
        }
    }
    const int H = FCaption->Height();
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    // Grows a rect by one pixel on each side, so the repaint covers the link's full hovered
    // extent.
    auto inflate = [](TRect r) { return TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1}; };
    auto enter = [&](const std::string& a, const TRect& rect) {
        // The hand cursor and OnAnchorEnter fire only when the panel still shows its own cursor or
        // the anchor text changed. FAnchor is updated either way.
        if (Cursor() == FOwnCursor || a != FAnchor) {
            if (FAnchorHint) Application->CancelHint();
            TControl::SetCursor(crHandPoint);
            if (const auto handler = OnAnchorEnter) handler(this, a);
            if (FHover) InvalidateRect(rect);
        }
        FAnchor = a;
    };
    // A caption point first clears any body link hover, since the pointer has left the body.
    if (FCaption->Visible() && (top ? y < H : x < H)) {
        if (oldBody >= 0) {
            if (FHover) InvalidateRect(inflate(oldBodyRect));
            FHoverHyperLink = FOldHoverHyperLink = -1;
        }
        if (!anchor.empty()) {
            // Repaints when the text changed, when the same text sits in a different rect (two
            // links with one target), or when no caption link was hovered before.
            if (anchor != FAnchor || !(FCaptionHoverRect == oldCaptionRect) || oldCaption == -1) {
                if (oldCaption >= 0 && FHover) InvalidateRect(oldCaptionRect);
                if (FHover) InvalidateRect(FCaptionHoverRect);
                enter(anchor, FCaptionHoverRect);
            }
        } else if (Cursor() == crHandPoint) {
            TControl::SetCursor(FOwnCursor);
            if (const auto handler = OnAnchorExit) handler(this, FAnchor);
            FAnchor.clear();
            FCaptionHoverHyperLink = -1;
            if (FHover) InvalidateRect(oldCaptionRect);
        }
        // Returns so that the body logic below never runs for a caption point.
        return;
    }
    if (!anchor.empty()) {
        // The body also compares the index with FOldHoverHyperLink. Moving between two links with
        // equal text and rect is still seen as a change.
        if (anchor != FAnchor || !(FHoverRect == oldBodyRect) || FHoverHyperLink != FOldHoverHyperLink ||
            oldBody == -1) {
            if (oldBody >= 0 && FHover) InvalidateRect(inflate(oldBodyRect));
            if (FHover) InvalidateRect(FHoverRect);
            enter(anchor, FHoverRect);
            FOldHoverHyperLink = FHoverHyperLink;
        }
    } else if (Cursor() == crHandPoint) {
        TControl::SetCursor(FOwnCursor);
        if (const auto handler = OnAnchorExit) handler(this, FAnchor);
        FAnchor.clear();
        FHoverHyperLink = FOldHoverHyperLink = -1;
        if (FHover) InvalidateRect(inflate(oldBodyRect));
    }
}

void TCustomExPanel::CMMouseLeave(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    auto inflate = [](TRect r) { return TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1}; };
    // Link hover is cleared and repainted before the base runs OnMouseLeave. Button hover is
    // cleared only afterwards, and only if the panel still exists.
    if (FHoverHyperLink >= 0) {
        FHoverHyperLink = FOldHoverHyperLink = -1;
        if (FHover) InvalidateRect(inflate(FHoverRect));
    }
    if (FCaptionHoverHyperLink >= 0) {
        FCaptionHoverHyperLink = -1;
        if (FHover) InvalidateRect(inflate(FCaptionHoverRect));
    }
    TCustomPanel::Dispatch(m);   // fires OnMouseLeave
    if (self.Freed()) return;
    if (FCloseHover || FMinMaxHover) {
        FCloseHover = FMinMaxHover = false;
        Invalidate();
    }
}

void TCustomExPanel::CMHintShow(TMessage& m)
{
    // Result stays 0 on every path. Without an anchor under the cursor, the hint record is left as
    // the base filled it.
    m.Result = 0;
    if (!FAnchorHint) return;
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    if (!info) return;
    // CursorPos is in client coordinates here. It goes straight to AnchorAt and is converted by
    // ClientToScreen below.
    std::string anchor = AnchorAt(info->CursorPos.X, info->CursorPos.Y);
    if (anchor.empty()) return;
    // The handler runs first, but the hint text is always the anchor itself.
    if (const auto handler = OnAnchorHint) handler(this, anchor);
    info->HintStr = anchor;
    const TPoint sp = ClientToScreen(info->CursorPos);
    // The hint sits 10 pixels right of and 10 pixels above the cursor. A cursor at screen (500,
    // 300) puts it at (510, 290).
    info->HintPos = {sp.X + 10, sp.Y - 10};
}

// -- moving and sizing through hit codes

void TCustomExPanel::DoBringToTop() { BringToFront(); }

void TCustomExPanel::WMNCHitTest(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    // The base decides first, and only an HTCLIENT answer is changed below.
    TCustomPanel::Dispatch(m);
    if (self.Freed()) return;
    if (IsDesigning()) return;
    const int s = ButtonSize(true);
    TRect c = ClientRect();
    // Both buttons are taken off the draggable band, unlike CaptionRect. With s = 12 and two
    // buttons on a top-right caption, 24 pixels come off the right.
    const int buttons = (FCaption->CloseButton() ? 1 : 0) + (FCaption->MinMaxButton() ? 1 : 0);
    const bool right = FCaption->ButtonPosition() == TCaptionButtonPosition::cbpRight;
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    if (top && right) c.Right -= s * buttons;
    else if (top) c.Left += s * buttons;
    else if (right) c.Top += s * buttons;
    else c.Bottom -= s * buttons;
    // The message carries screen coordinates. They are converted to client ones to match the
    // rects.
    const TPoint p = ScreenToClient({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
    const int H = FCaption->Height();
    // The inequalities are strict, so the band's first and last pixel along its length are not
    // draggable.
    const bool inCaption = FCaption->Visible() && ((top && p.Y < H && c.Left < p.X && p.X < c.Right) ||
                                                   (!top && p.X < H && c.Top < p.Y && p.Y < c.Bottom));
    // HTCAPTION makes the window system drag the panel by its caption. Points on an anchor keep
    // HTCLIENT, so links stay clickable.
    if (inCaption && m.Result == HTCLIENT && FCanMove && AnchorAt(p.X, p.Y).empty()) {
        // MouseMove runs before FMoving is set, because MouseMove clears it. WM_SETCURSOR then
        // sees the flag.
        MouseMove({}, p.X, p.Y);
        m.Result = HTCAPTION;
        FMoving = true;
        DoBringToTop();
        return;
    }
    // Edge sizing needs a plain client answer, FCanSize, and an expanded panel.
    if (m.Result != HTCLIENT || !FCanSize || FCollaps) return;
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    // The corner zone reaches 2 pixels further than the frame metric and is tested first. With a
    // frame of 4 and height 200, the bottom zone is y > 196, and the corner needs y > 194 and x >
    // Width - 6.
    if (!FFixedHeight && !FFixedWidth && p.Y > Height() - fy - 2 && p.X > Width() - fx - 2) {
        DoBringToTop();
        m.Result = HTBOTTOMRIGHT;
    } else if (!FFixedHeight && p.Y > Height() - fy) {
        DoBringToTop();
        m.Result = HTBOTTOM;
    } else if (!FFixedWidth && p.X > Width() - fx) {
        DoBringToTop();
        m.Result = HTRIGHT;
    }
}

void TCustomExPanel::WMSizing(TMessage& m)
{
    if (IsDesigning()) {
        TCustomPanel::Dispatch(m);
        return;
    }
    // LParam points to the proposed window rect. Edits made to it here change the size the system
    // applies.
    auto* r = reinterpret_cast<TRect*>(m.LParam);
    // Fixed axes are pinned to the size recorded at WM_ENTERSIZEMOVE.
    if (FFixedWidth) r->Right = r->Left + FSizeMoveSize.X;
    if (FFixedHeight) r->Bottom = r->Top + FSizeMoveSize.Y;
    // FFullHeight records the extent across the caption axis: width for a left caption, height
    // otherwise.
    FFullHeight = FCaption->Position() == TCaptionPosition::cpLeft ? r->Width() : r->Height();
    m.Result = 0;
    // The shade bitmap is rebuilt only when the width changes.
    if (r->Width() != Width()) ShadeHeader();
}

void TCustomExPanel::WMMoving(TMessage& m)
{
    // The origin is refreshed on every move message. A fixed edge is put back at the panel's
    // current position while the rect keeps its proposed size.
    FSizeMoveOrigin = ClientOrigin();
    if (IsDesigning()) {
        TCustomPanel::Dispatch(m);
        return;
    }
    auto* r = reinterpret_cast<TRect*>(m.LParam);
    if (FFixedLeft) {
        const int w = r->Width();
        r->Left = FSizeMoveOrigin.X;
        r->Right = r->Left + w;
    }
    if (FFixedTop) {
        const int h = r->Height();
        r->Top = FSizeMoveOrigin.Y;
        r->Bottom = r->Top + h;
    }
    m.Result = 0;
}

void TCustomExPanel::WndProc(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TCustomPanel::WndProc(m);
    if (self.Freed()) return;
    // The position is saved after the base has handled WM_DESTROY, and only when FPosition asks
    // for it.
    if (m.Msg == WM_DESTROY && FPosition && FPosition->Save()) SavePosition();
}

void TCustomExPanel::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_NCHITTEST: WMNCHitTest(m); return;
    // Records the origin and size at the start of a size or move loop for WMSizing and WMMoving.
    // The base is not called.
    case WM_ENTERSIZEMOVE:
        FSizeMoveOrigin = ClientOrigin();
        FSizeMoveSize = {Width(), Height()};
        return;
    case WM_SIZING: WMSizing(m); return;
    case WM_MOVING: WMMoving(m); return;
    case WM_EXITSIZEMOVE: {
        TCustomPanel::Dispatch(m);
        if (self.Freed()) return;
        // The group places its panels for the new size however the handler
        // ends (it may free the panel).
        const HWND h = Handle();
        // The guard checks the handle rather than the watch, so a panel freed by OnEndMoveSize is
        // never touched.
        auto sync = rtl::OnScopeExitCallingOut([this, h] {
            if (FindControl(h) == this) Synchronize();
        });
        if (const auto handler = OnEndMoveSize) handler(this);
        return;
    }
    case WM_SETCURSOR:
        TCustomPanel::Dispatch(m);
        if (self.Freed()) return;
        // FMoving is set by WMNCHitTest only over the draggable caption.
        if (FMoving && FShowMoveCursor) SetCursor(crSizeAll);
        return;
    case WM_LBUTTONDBLCLK: {
        TCustomPanel::Dispatch(m);
        if (self.Freed()) return;
        const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
        // The double-click test uses the whole band, button area included, since no space is taken
        // off.
        if (FCaption->Visible() && Inside(CaptionRect(false, 0), x, y)) {
            if (const auto handler = OnCaptionDBlClick) handler(this);
        }
        return;
    }
    case WM_SIZE: {
        // This watch shadows the outer one for this case alone.
        const rtl::TFreeWatch self(this);  // OnResize may free the panel
        TCustomPanel::Dispatch(m);
        if (self.Gone()) return;
        // The shade is rebuilt when its width no longer matches the panel's, then the whole panel
        // repaints.
        if (FShade->Width() != Width()) ShadeHeader();
        Invalidate();
        return;
    }
    case CM_MOUSELEAVE: CMMouseLeave(m); return;
    case CM_HINTSHOW: CMHintShow(m); return;
    default: TCustomPanel::Dispatch(m); return;
    }
}

} // namespace controls
