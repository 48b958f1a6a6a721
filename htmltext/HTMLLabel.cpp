// The markup label.

#include "htmltext/HTMLLabel.h"

#include <cmath>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"

namespace htmltext {

using gui::TColor;
using gui::TRect;

// Fills r with steps bands that blend from 'from' to 'to', and a 'to' of clNone blends toward
// white. Band i takes from + round(i*(to-from)/steps) in each channel, so the last band stops one
// step short of 'to': red 0 to 255 over 4 steps gives 0, 64, 128 and 191.
void DrawLabelGradient(gui::TCanvas& c, TColor from, TColor to, bool horizontal, const TRect& r, int steps)
{
    // Paint passes width/4, which is 0 for a control under 4 pixels wide; one band then keeps the
    // divisions below from dividing by zero.
    if (steps <= 0) steps = 1;
    TColor a = gui::ColorToRGB(from);
    TColor b = to == gui::clNone ? gui::clWhite : gui::ColorToRGB(to);
    const int size = horizontal ? r.Width() : r.Height();
    for (int i = 0; i < steps; ++i) {
        auto mix = [&](int f, int t) {
            return static_cast<uint8_t>(f + static_cast<int>(std::nearbyint(static_cast<double>(i) * (t - f) / steps)));
        };
        TColor col = gui::RGB(mix(gui::GetRValue(a), gui::GetRValue(b)), mix(gui::GetGValue(a), gui::GetGValue(b)),
                              mix(gui::GetBValue(a), gui::GetBValue(b)));
        c.Pen()->SetColor(col);
        c.Brush()->SetColor(col);
        // Band offsets are rounded from i*size/steps, and each band is one pixel longer than
        // size/steps so rounding leaves no gaps. For example, size 100 in 4 steps gives bands at
        // 0, 25, 50 and 75, each 26 long and clipped to r.
        const int off = static_cast<int>(std::nearbyint(static_cast<double>(i) * size / steps));
        const int end = off + size / steps + 1;
        if (horizontal)
            c.FillRect(TRect(r.Left + off, r.Top, std::min(r.Right, r.Left + end), r.Bottom));
        else
            c.FillRect(TRect(r.Left, r.Top + off, r.Right, std::min(r.Bottom, r.Top + end)));
    }
}

THTMLLabel::THTMLLabel(rtl::TComponent* owner)
    : gui::TGraphicControl(owner), FHTMLText(std::make_unique<rtl::TStringList>()),
      FImageCache(std::make_unique<THTMLPictureCache>())
{
    // Every change of the markup lines clears the picture cache and repaints, including the single
    // change that ReplaceText makes.
    FHTMLText->OnChange = [this](rtl::TObject*) { HTMLTextChanged(); };
    SetBounds(Left(), Top(), 120, 17);
    SetText("");
}

// Detaches the handler before the string list member is destroyed, so no notification can run the
// lambda against a label that is being destroyed.
THTMLLabel::~THTMLLabel() { FHTMLText->OnChange = nullptr; }

void THTMLLabel::Loaded()
{
    gui::TGraphicControl::Loaded();
    SetText("");
}

std::string THTMLLabel::MarkupText() const
{
    // Lines are joined with one space, so the lines "a" and "<b>b</b>" become "a <b>b</b>". An
    // empty list gives an empty string.
    std::string s;
    for (int i = 0; i < FHTMLText->Count(); ++i) {
        if (i > 0) s += ' ';
        s += FHTMLText->Strings(i);
    }
    return s;
}

// Markup is stripped from the joined lines using the panel dialect.
std::string THTMLLabel::Text() const { return MarkupToPlainText(TMarkupDialect::mdPanel, MarkupText()); }

void THTMLLabel::SetHTMLText(const rtl::TStringList* value)
{
    if (value) {
        // CR and LF are dropped without adding a space, unlike MarkupText's join, so the lines
        // "ab" and "cd" become the single line "abcd". A null value stores nothing but still
        // reports the markup change.
        std::string t = value->Text(), joined;
        for (char ch : t)
            if (ch != '\r' && ch != '\n') joined += ch;
        ReplaceText(joined);
    }
    MarkupChanged();
}

void THTMLLabel::ReplaceText(const std::string& markup)
{
    // The text's change handlers may raise: the update ends all the same.
    FHTMLText->BeginUpdate();
    auto updated = rtl::OnScopeExitCallingOut([this] { FHTMLText->EndUpdate(); });
    // Clear and Add run between BeginUpdate and EndUpdate, so the list holds exactly one line, the
    // whole markup, when the update ends.
    FHTMLText->Clear();
    FHTMLText->Add(markup);
}

void THTMLLabel::HTMLTextChanged()
{
    // Pictures cached by address belong to the old text, so they are dropped and the next render
    // starts with an empty cache.
    FImageCache->ClearPictures();
    Invalidate();
}

void THTMLLabel::SetAutoSizing(bool v)
{
    FAutoSizing = v;
    if (v) {
        // The docked dimension is set to 6, the margin that Paint adds around measured text, and
        // Paint then grows it to fit the text.
        if (Align() == gui::TAlign::alLeft || Align() == gui::TAlign::alRight) SetWidth(6);
        if (Align() == gui::TAlign::alTop || Align() == gui::TAlign::alBottom) SetHeight(6);
    }
    Invalidate();
}

void THTMLLabel::SetImages(gui::TImageList* v)
{
    FImages = v;
    // FreeNotification makes Notification clear FImages when the image list is removed, so no
    // dangling pointer is kept.
    if (v) v->FreeNotification(this);
    Invalidate();
}

void THTMLLabel::SetPictureContainer(TPictureContainer* v)
{
    FContainer = v;
    // Unlike SetImages, this does not repaint; the new container is used at the next render.
    if (v) v->FreeNotification(this);
}

void THTMLLabel::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    // A removed image list or picture container is forgotten before the base class handles the
    // notice, so later renders pass nullptr in its place.
    if (operation == rtl::TOperation::opRemove) {
        if (component == FImages) FImages = nullptr;
        if (component == FContainer) FContainer = nullptr;
    }
    gui::TGraphicControl::Notification(component, operation);
}

void THTMLLabel::EndUpdate()
{
    // Unbalanced calls are ignored, and only the call that ends the outermost update repaints.
    // While the count is above zero, Paint draws just the background.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) Invalidate();
}

bool THTMLLabel::RenderHTML(gui::TCanvas& canvas, const TRect& r, int x, int y, int hoverIndex, bool hotSpot,
                            bool printing, bool hoverStyle, TColor linkColor, TColor hoverColor,
                            TColor hoverFontColor, TMarkupResult& res)
{
    TMarkupOptions o;
    o.Images = FImages;
    o.PointX = x;
    o.PointY = y;
    o.FocusIndex = -1;
    o.HoverIndex = hoverIndex;
    // Printing uses a fixed one-pixel gray shadow whatever the screen settings are, and an
    // ellipsis turns word wrap off.
    o.ShadowOffset = printing ? 1 : FShadowOffset;
    o.HotSpotCheck = hotSpot;
    o.Printing = printing;
    o.HoverStyle = hoverStyle;
    o.WordWrap = !FEllipsis;
    o.LinkColor = linkColor;
    o.HoverColor = hoverColor;
    o.HoverFontColor = hoverFontColor;
    o.ShadowColor = printing ? gui::clGray : FShadowColor;
    o.PictureCache = FImageCache.get();
    o.PictureContainer = FContainer;
    o.LineSpacing = FLineSpacing;
    // The boolean from DrawMarkupText is returned unchanged, and AnchorAtPoint treats it as a hit
    // on an anchor. Every render, including measurements and hit tests, also stores the measured
    // size in FXSize and FYSize.
    bool hit = DrawMarkupText(TMarkupDialect::mdPanel, canvas, MarkupText(), r, o, res);
    FXSize = res.XSize;
    FYSize = res.YSize;
    return hit;
}

gui::TSize THTMLLabel::GetSizeWithMaxWidth(int maxWidth)
{
    // Measures by rendering on the control's own canvas, with its font, into a rectangle maxWidth
    // wide and 4096 high; only the size in res is used.
    gui::TCanvas& c = *Canvas();
    c.SetFont(Font());
    TMarkupResult res;
    RenderHTML(c, TRect(0, 0, maxWidth, 4096), 0, 0, FHoverHyperLink, true, false, FHover, FURLColor,
               FHoverColor, FHoverFontColor, res);
    return {res.XSize, res.YSize};
}

// A width of 4096 lets lines run unwrapped up to that many pixels.
gui::TSize THTMLLabel::HTMLSize() { return GetSizeWithMaxWidth(4096); }

void THTMLLabel::HTMLPrint(gui::TCanvas& canvas, const TRect& r)
{
    TMarkupResult res;
    // There is no hover link, there are no hover colours and printing mode is on, so the output
    // does not depend on the mouse.
    RenderHTML(canvas, r, 0, 0, -1, false, true, false, FURLColor, gui::clNone, gui::clNone, res);
}

void THTMLLabel::HilightText(const std::string& hiText, bool doCase)
{
    // Matches of hiText are wrapped in "hi" tags, and the result goes through ReplaceText, which
    // clears the picture cache and repaints.
    ReplaceText(InsertTagAroundMatches(TMarkupDialect::mdPanel, MarkupText(), hiText, "hi", doCase));
}

void THTMLLabel::MarkText(const std::string& hiText, bool doCase)
{
    // Works like HilightText but uses the "e" tag, so marks and highlights can be removed
    // separately.
    ReplaceText(InsertTagAroundMatches(TMarkupDialect::mdPanel, MarkupText(), hiText, "e", doCase));
}

// Removes the "hi" tag pairs that HilightText inserts, through ReplaceText.
void THTMLLabel::UnHilightText() { ReplaceText(RemoveTagPairs(TMarkupDialect::mdPanel, MarkupText(), "hi")); }
void THTMLLabel::UnMarkText() { ReplaceText(RemoveTagPairs(TMarkupDialect::mdPanel, MarkupText(), "e")); }

void THTMLLabel::Paint()
{
    TRect r = ClientRect();
    if (r.IsEmpty()) return;
    SetText("");
    // Gives one gradient band per 4 pixels of width for both the full and the line gradients; for
    // example, a 120-pixel label gets 30 bands.
    const int steps = r.Width() / 4;
    gui::TCanvas* target = Canvas();
    std::unique_ptr<gui::TBitmap> offscreen;
    // An opaque label draws into a bitmap of its client size, which is copied to the canvas in one
    // Draw at the end. A transparent label draws straight on the control's canvas and fills no
    // background.
    if (!FTransparent) {
        offscreen = std::make_unique<gui::TBitmap>(r.Width(), r.Height());
        target = offscreen->Canvas();
        // A full gradient needs a second colour; otherwise the background is a single fill with
        // Color.
        if (FColorTo != gui::clNone &&
            (FGradientType == TGradientType::gtFullHorizontal || FGradientType == TGradientType::gtFullVertical)) {
            DrawLabelGradient(*target, Color(), FColorTo, FGradientType == TGradientType::gtFullHorizontal, r, steps);
        } else {
            target->Pen()->SetColor(Color());
            target->Brush()->SetColor(Color());
            target->FillRect(r);
        }
    }
    {
        TRect line = r;
        bool isLine = true;
        switch (FGradientType) {
        case TGradientType::gtBottomLine: line.Top = line.Bottom - FLineWidth; break;
        case TGradientType::gtCenterLine:
            line.Top += (line.Bottom - line.Top - FLineWidth) / 2;
            line.Bottom = line.Top + FLineWidth;
            break;
        case TGradientType::gtTopLine: line.Bottom = line.Top + FLineWidth; break;
        default: isLine = false; break;
        }
        if (isLine) DrawLabelGradient(*target, Color(), FColorTo, true, line, steps);
    }
    target->SetFont(Font());
    // While updates are pending, only the background is drawn: no text is rendered and the bitmap
    // is never copied.
    if (FUpdateCount > 0) return;

    r = ClientRect();
    // The outer bevel, the border fill and the inner bevel are framed in that order, and a lowered
    // bevel swaps highlight and shadow.
    if (FBevelOuter != gui::TBevelCut::bvNone) {
        TColor tl = FBevelOuter == gui::TBevelCut::bvLowered ? gui::clBtnShadow : gui::clBtnHighlight;
        TColor br = FBevelOuter == gui::TBevelCut::bvLowered ? gui::clBtnHighlight : gui::clBtnShadow;
        target->Frame3D(r, tl, br, FBevelWidth);
    }
    if (FBorderWidth > 0) target->Frame3D(r, Color(), Color(), FBorderWidth);
    if (FBevelInner != gui::TBevelCut::bvNone) {
        TColor tl = FBevelInner == gui::TBevelCut::bvLowered ? gui::clBtnShadow : gui::clBtnHighlight;
        TColor br = FBevelInner == gui::TBevelCut::bvLowered ? gui::clBtnHighlight : gui::clBtnShadow;
        target->Frame3D(r, tl, br, FBevelWidth);
    }
    if (FBorderStyle == gui::TBorderStyle::bsSingle && FBorderWidth > 0 && FBorderColor != gui::clNone) {
        // An odd border width is split unevenly: a width of 3 gives a = 2 and b = 1, so the
        // corners sit 2 pixels up and left of r and 1 pixel down and right of it.
        const int a = (FBorderWidth + 1) / 2, b = FBorderWidth / 2;
        target->Pen()->SetWidth(FBorderWidth);
        target->Pen()->SetColor(FBorderColor);
        target->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        target->Polygon({{r.Left - a, r.Top - a}, {r.Right + b, r.Top - a}, {r.Right + b, r.Bottom + b}, {r.Left - a, r.Bottom + b}});
        target->Pen()->SetWidth(1);
    }
    // The text area is shrunk by the bevel width when any bevel is shown, and by the border width
    // for a single border.
    if (FBevelInner != gui::TBevelCut::bvNone || FBevelOuter != gui::TBevelCut::bvNone) gui::InflateRect(r, -FBevelWidth, -FBevelWidth);
    if (FBorderStyle == gui::TBorderStyle::bsSingle) gui::InflateRect(r, -FBorderWidth, -FBorderWidth);

    target->Brush()->SetColor(Color());
    target->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    // Auto sizing changes a dimension only when the alignment leaves it free: a label aligned left
    // or right keeps its height, and one aligned top or bottom keeps its width.
    const bool alignH = Align() == gui::TAlign::alNone || Align() == gui::TAlign::alLeft || Align() == gui::TAlign::alRight;
    const bool alignV = Align() == gui::TAlign::alNone || Align() == gui::TAlign::alTop || Align() == gui::TAlign::alBottom;
    const bool sizeH = FAutoSizeType == TAutoSizeType::asHorizontal || FAutoSizeType == TAutoSizeType::asBoth;
    const bool sizeV = FAutoSizeType == TAutoSizeType::asVertical || FAutoSizeType == TAutoSizeType::asBoth;
    if (FAutoSizing) {
        // Adding 65535 lets the growing dimension lay out without bounds, so the measured size is
        // the text's own and not the current bounds.
        if (alignH && sizeH) r.Right += 65535;
        if (alignV && sizeV) r.Bottom += 65535;
    }
    gui::TPoint mouse = ScreenToClient(gui::GetCursorPos());
    int W = 0, H = 0;
    // A measuring pass is needed before the visible render whenever auto sizing or vertical
    // alignment depends on the text's size.
    if (FAutoSizing || FVAlignment != TVAlignment::tvaTop) {
        TMarkupResult res;
        RenderHTML(*target, r, mouse.X, mouse.Y, FHoverHyperLink, true, false, FHover, FURLColor, FHoverColor,
                   FHoverFontColor, res);
        W = res.XSize;
        H = res.YSize;
    }
    if (FAutoSizing) {
        // With auto sizing, the text moves down by the 3-pixel margin when centred and by 6 when
        // bottom aligned.
        if (FVAlignment == TVAlignment::tvaCenter) r.Top += 3;
        if (FVAlignment == TVAlignment::tvaBottom) r.Top += 6;
        // The control is set 6 pixels larger than the measured text in each dimension it may grow.
        if (alignV && sizeV && Height() != H + 6) SetHeight(H + 6);
        if (alignH && sizeH && Width() != W + 6) SetWidth(W + 6);
    }
    // Centring adds half the free height: a Height of 40 and text 14 high move the text 13 pixels
    // down. Bottom alignment puts the text's top at Height - H.
    if (FVAlignment == TVAlignment::tvaCenter) r.Top += (Height() - H) / 2;
    else if (FVAlignment == TVAlignment::tvaBottom) r.Top = Height() - H;
    TMarkupResult res;
    // The mouse position and the hover link index are passed so that the hovered anchor is drawn
    // in hover style.
    RenderHTML(*target, r, mouse.X, mouse.Y, FHoverHyperLink, false, false, FHover, FURLColor, FHoverColor,
               FHoverFontColor, res);
    if (offscreen) Canvas()->Draw(0, 0, offscreen.get());
}

std::string THTMLLabel::AnchorAtPoint(int x, int y, TRect& hoverRect)
{
    TRect r = ClientRect();
    // Bevels get the same inset as in Paint, but here the border width is always removed, even
    // without a single border.
    if (FBevelInner != gui::TBevelCut::bvNone || FBevelOuter != gui::TBevelCut::bvNone) gui::InflateRect(r, -FBevelWidth, -FBevelWidth);
    gui::InflateRect(r, -FBorderWidth, -FBorderWidth);
    // A Left of -1 means no hover area, and InvalidateOnParent then repaints the whole control.
    hoverRect = TRect(-1, -1, -1, -1);
    gui::TCanvas& c = *Canvas();
    c.SetFont(Font());
    // Text that Paint moves down must be hit-tested in the same place, so its height is measured
    // first. Text at least as high as the control stays at the top.
    if (FVAlignment != TVAlignment::tvaTop) {
        TMarkupResult m;
        RenderHTML(c, r, x, y, -1, true, false, FHover, FURLColor, FHoverColor, FHoverFontColor, m);
        if (m.YSize < Height()) {
            // For example, a rectangle 40 high with text 14 high moves Top down by 13.
            if (FVAlignment == TVAlignment::tvaCenter) r.Top += (r.Bottom - r.Top - m.YSize) / 2;
            else r.Top = r.Bottom - m.YSize;
        }
    }
    TMarkupResult res;
    res.HoverRect = hoverRect;
    // Link colours do not matter for a hit test; the render reports the link index and the
    // rectangle under (x, y).
    bool hit = RenderHTML(c, r, x, y, FHoverHyperLink, true, false, FHover, gui::clWhite, gui::clNone, gui::clNone, res);
    FHoverHyperLink = res.MouseLink;
    hoverRect = res.HoverRect;
    if (hit) return res.AnchorValue;
    // A miss resets the hover link index, so the next paint draws no link in hover style.
    FHoverHyperLink = -1;
    return {};
}

void THTMLLabel::InvalidateOnParent(const TRect& r)
{
    if (!Parent()) return;
    // A Left of -1 repaints the whole control instead of one area.
    if (r.Left == -1) {
        Invalidate();
        return;
    }
    TRect moved = r;
    // Hover rectangles are in the label's coordinates, and shifting them by Left and Top gives the
    // parent's coordinates. For example, (5,2,40,15) on a label at (100,50) becomes
    // (105,52,140,65).
    gui::OffsetRect(moved, Left(), Top());
    Parent()->InvalidateRect(moved);
}

void THTMLLabel::MouseMove(gui::TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    gui::TGraphicControl::MouseMove(shift, x, y);
    if (self.Gone()) return;
    TRect q;
    std::string a = AnchorAtPoint(x, y, q);
    if (!a.empty()) {
        // On a new anchor, a different rectangle or a reset index, the previously hovered area is
        // repainted to drop its hover style.
        if ((a != FAnchor || !(q == FCurrHoverRect) || FHoverHyperLink == -1) && FHover && q.Left != -1)
            InvalidateOnParent(FCurrHoverRect);
        // Entering an anchor, or moving between links of one anchor, switches to the hand cursor
        // and fires OnAnchorEnter. A pending anchor hint is cancelled first so that the new
        // anchor's hint can show.
        if (Cursor() == gui::crDefault || a != FAnchor || FOldHoverHyperLink != FHoverHyperLink) {
            if (FAnchorHint && gui::Application) gui::Application->CancelHint();
            SetCursor(gui::crHandPoint);
            // The handler is copied before it is called, so the call runs on that copy even if the
            // handler reassigns the event.
            if (const auto handler = OnAnchorEnter) handler(this, a);
            if (FHover) InvalidateOnParent(q.Left == -1 ? TRect(-1, -1, -1, -1) : FCurrHoverRect);
        }
        // The anchor, link index and rectangle are stored for the comparison at the next move.
        FAnchor = a;
        FOldHoverHyperLink = FHoverHyperLink;
        FCurrHoverRect = q;
        if (FHover) InvalidateOnParent(q);
    } else if (Cursor() == gui::crHandPoint) {
        SetCursor(gui::crDefault);
        if (const auto handler = OnAnchorExit) handler(this, a);
        if (FHover) InvalidateOnParent(FCurrHoverRect);
        FCurrHoverRect = q;
        if (FHover) InvalidateOnParent(q);
    }
}

void THTMLLabel::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    gui::TGraphicControl::MouseDown(button, shift, x, y);
    // If the base handler freed the label, none of its members may be touched.
    if (self.Gone()) return;
    TRect q;
    std::string a = AnchorAtPoint(x, y, q);
    if (a.empty()) return;
    // OnAnchorClick runs first, and a URL or mail address is then opened as well, whatever the
    // handler did.
    if (const auto handler = OnAnchorClick) handler(this, a);
    if (IsUrlOrMail(a)) OpenAddress(a);
}

std::string THTMLLabel::HintAt(int x, int y, gui::TPoint* hintPos)
{
    // With anchor hints on, an anchor under (x, y) supplies its value as the hint. The hint is
    // placed 10 pixels right of and 10 pixels above the cursor, in screen coordinates.
    if (FAnchorHint) {
        TRect q;
        std::string a = AnchorAtPoint(x, y, q);
        if (!a.empty()) {
            if (const auto handler = OnAnchorHint) handler(this, a);
            if (hintPos) *hintPos = ClientToScreen(gui::TPoint(x + 10, y - 10));
            return a;
        }
    }
    // Otherwise the full text is shown, as markup when FHTMLHint is set and as plain text when it
    // is not. Without FHintShowFull, the ordinary Hint is shown.
    if (FHintShowFull) return FHTMLHint ? MarkupText() : Text();
    return Hint();
}

void THTMLLabel::Dispatch(gui::TMessage& m)
{
    switch (m.Msg) {
    case gui::CM_MOUSELEAVE:
        // Leaving the control drops the hover style: the hovered rectangle is repainted and the
        // link index is reset before the base class handles the message.
        if (FHover && FHoverHyperLink != -1) InvalidateOnParent(FCurrHoverRect);
        FHoverHyperLink = -1;
        gui::TGraphicControl::Dispatch(m);
        return;
    case gui::CM_HINTSHOW: {
        auto* info = reinterpret_cast<gui::THintInfo*>(m.LParam);
        if (info) {
            gui::TPoint pos = info->HintPos;
            // HintAt changes the position only when an anchor is hit, so starting from the current
            // position keeps it otherwise.
            info->HintStr = HintAt(info->CursorPos.X, info->CursorPos.Y, &pos);
            info->HintPos = pos;
        }
        // The message is not passed to the base class, so the hint uses the text and position set
        // here.
        m.Result = 0;
        return;
    }
    default:
        gui::TGraphicControl::Dispatch(m);
    }
}

} // namespace htmltext
