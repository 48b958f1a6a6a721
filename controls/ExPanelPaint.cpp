// How the caption panel paints: body background (plain, gradient, mirror
// gradient), border and shadow, bevels, background picture, markup body
// text, caption bar with its shade pattern, shape, buttons and text, status
// bar and size grip; and the shade pattern of the caption (ShadeHeader).
#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

#include "controls/ExPanel.h"
#include "controls/ThemeBinding.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Destruction.h"

namespace controls {

using namespace gui;

namespace {

// TColor keeps red in the low byte, green in the next and blue in the third. For 0x0080FF that
// gives R 255, G 128, B 0.
int RValue(TColor c) { return static_cast<int>(c & 0xFF); }
int GValue(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int BValue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
TColor RGBColor(int r, int g, int b)
{
    // Each channel is masked to 8 bits, so an out-of-range value wraps instead of spilling into
    // its neighbour: 256 becomes 0.
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Windows theme parts of the class "window".
constexpr int WP_CAPTION = 1, WP_MINBUTTON = 15, WP_MAXBUTTON = 17, WP_CLOSEBUTTON = 18;

} // namespace

// ---------------------------------------------------------- colour routines

TColor TCustomExPanel::BlendColor(TColor a, TColor b, int percent)
{
    // percent is the weight of a. At 100, a is returned as given, without conversion to RGB.
    if (percent == 100) return a;
    a = ColorToRGB(a);
    b = ColorToRGB(b);
    // Each channel is p·a + (1 − p)·b, rounded. With red 200 and 100, 50 percent gives 150 and 20
    // percent gives 120.
    const double p = percent / 100.0;
    auto mix = [p](int x, int y) { return static_cast<int>(std::nearbyint(p * x + (1 - p) * y)); };
    return RGBColor(mix(RValue(a), RValue(b)), mix(GValue(a), GValue(b)), mix(BValue(a), BValue(b)));
}

void TCustomExPanel::DrawPanelGradient(TCanvas& c, TColor from, TColor to, int steps, const TRect& r, bool horizontal)
{
    // Zero becomes one band and anything above 32 is capped, so callers asking for 64 or 40 get at
    // most 32 bands.
    if (steps == 0) steps = 1;
    steps = std::min(steps, 32);
    from = ColorToRGB(from);
    to = ColorToRGB(to);
    // The per-band colour step is taken from the true end colour. For red 0 to 255 over 32 bands,
    // dr ≈ 7.97 and the last band is about 247, so the end colour itself is never drawn.
    const double dr = (RValue(to) - RValue(from)) / static_cast<double>(steps);
    const double dg = (GValue(to) - GValue(from)) / static_cast<double>(steps);
    const double db = (BValue(to) - BValue(from)) / static_cast<double>(steps);
    // e is the band thickness and may be fractional: 100 pixels over 32 bands gives 3.125.
    const double e = (horizontal ? r.Right - r.Left : r.Bottom - r.Top) / static_cast<double>(steps);
    // Round here is the banker's rounding of the original arithmetic
    // (halves to even), which nearbyint gives in the default rounding mode.
    for (int i = 0; i < steps; ++i) {
        const TColor col = RGBColor(RValue(from) + static_cast<int>(std::nearbyint(i * dr)),
                                    GValue(from) + static_cast<int>(std::nearbyint(i * dg)),
                                    BValue(from) + static_cast<int>(std::nearbyint(i * db)));
        c.Pen()->SetColor(col);
        c.Brush()->SetColor(col);
        // Band 5 with e = 3.125 starts at nearbyint(15.625) = 16. The value passes through
        // uint16_t before becoming the offset.
        const int o = static_cast<uint16_t>(static_cast<long>(std::nearbyint(i * e)));
        if (horizontal) {
            // Each band is int(e) + 1 pixels thick, clipped at the far edge. With e = 3.125 the
            // bands are 4 pixels thick and overlap instead of leaving gaps.
            const int x1 = r.Left + o, x2 = std::min(x1 + static_cast<int>(e) + 1, r.Right);
            c.Rectangle(x1, r.Top, x2, r.Bottom);
        } else {
            const int y1 = r.Top + o, y2 = std::min(y1 + static_cast<int>(e) + 1, r.Bottom);
            c.Rectangle(r.Left, y1, r.Right, y2);
        }
    }
}

void TCustomExPanel::DrawMirrorGradient(TCanvas& c, const TRect& r, TColor color, TColor colorTo, TColor mirror,
                                        TColor mirrorTo, TGradientDirection dir)
{
    // Nothing is drawn when either start colour is clNone.
    if (color == clNone || mirror == clNone) return;
    if (dir == TGradientDirection::gdHorizontal) {
        // The first half runs color to colorTo and the second runs mirror to mirrorTo. An odd size
        // goes to the second half: 101 splits into 50 and 51.
        const int half = (r.Right - r.Left) / 2;
        DrawPanelGradient(c, color, colorTo, 32, {r.Left, r.Top, r.Left + half, r.Bottom}, true);
        DrawPanelGradient(c, mirror, mirrorTo, 32, {r.Left + half, r.Top, r.Right, r.Bottom}, true);
    } else {
        const int half = (r.Bottom - r.Top) / 2;
        DrawPanelGradient(c, color, colorTo, 32, {r.Left, r.Top, r.Right, r.Top + half}, false);
        DrawPanelGradient(c, mirror, mirrorTo, 32, {r.Left, r.Top + half, r.Right, r.Bottom}, false);
    }
}

// ------------------------------------------------------------------- Paint

void TCustomExPanel::Paint()
{
    TRect R = ClientRect();
    std::unique_ptr<TBitmap> buffer;
    TCanvas* target = Canvas();
    // When buffered, everything is drawn on a bitmap of at least 1×1. That bitmap is copied to the
    // real canvas after OnPaint.
    if (FBuffered) {
        buffer = std::make_unique<TBitmap>();
        buffer->SetSize(std::max(1, R.Width()), std::max(1, R.Height()));
        target = buffer->Canvas();
    }
    TCanvas& c = *target;
    const int BV = BevelWidth();
    const int H = FCaption->Height();
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;

    // Body background.
    if (FColorTo == clNone) {
        c.Pen()->SetColor(Color());
        c.Brush()->SetColor(Color());
        c.FillRect(R);
    } else if (FColorMirror == clNone) {
        DrawPanelGradient(c, Color(), FColorTo, 64, R, FGradientDirection == TGradientDirection::gdHorizontal);
    } else {
        DrawMirrorGradient(c, R, Color(), FColorTo, FColorMirror, FColorMirrorTo, FGradientDirection);
    }

    // Border line and shadow.
    if (FBorderColor != clNone && BorderWidth() > 0) {
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        c.Pen()->SetColor(FBorderColor);
        c.Pen()->SetWidth(1);
        // With a shadow, the border pulls in 2 pixels. Two lines then fill that space: a 50
        // percent blend with button face, then a 20 percent one.
        if (FBorderShadow) {
            R.Right -= 2;
            R.Bottom -= 2;
        }
        c.Rectangle(R);
        if (FBorderShadow) {
            c.Pen()->SetColor(BlendColor(FBorderColor, clBtnFace, 50));
            c.MoveTo(R.Right, R.Top);
            c.LineTo(R.Right, R.Bottom);
            c.LineTo(R.Left, R.Bottom);
            c.Pen()->SetColor(BlendColor(FBorderColor, clBtnFace, 20));
            c.MoveTo(R.Right + 1, R.Top);
            c.LineTo(R.Right + 1, R.Bottom + 1);
            c.LineTo(R.Left, R.Bottom + 1);
        }
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
    }

    // Bevels.
    auto bevelColours = [](TBevelCut cut, TColor& tl, TColor& br) {
        if (cut == TBevelCut::bvLowered) {
            tl = clBtnShadow;
            br = clBtnHighlight;
        } else {
            tl = clBtnHighlight;
            br = clBtnShadow;
        }
    };
    TColor tl = 0, br = 0;
    // The outer bevel is drawn first, then a one-pixel frame in the panel colour when there is no
    // border colour, then the inner bevel.
    if (BevelOuter() != TBevelCut::bvNone) {
        bevelColours(BevelOuter(), tl, br);
        c.Frame3D(R, tl, br, BV);
    }
    if (FBorderColor == clNone) c.Frame3D(R, Color(), Color(), 1);
    if (BevelInner() != TBevelCut::bvNone) {
        bevelColours(BevelInner(), tl, br);
        c.Frame3D(R, tl, br, BV);
    }

    // Background picture and body text, clipped to the body.
    c.Pen()->SetColor(Color());
    c.Brush()->SetColor(Color());
    // The body rect is rebuilt from the client rect. The border and shadow trim above applied only
    // to the frame.
    R = ClientRect();
    if (FCaption->Visible()) {
        // A top caption moves the body down by H − 2·BV: H 20 with BV 1 gives Top 18. A left
        // caption moves it right by 2 pixels more.
        if (top) R.Top += H - 2 * BV;
        else R.Left += H - 2 * BV + 2;
    }
    if (FBorderShadow) {
        R.Right -= 2;
        R.Bottom -= 3;
    }
    {
        const TRegion clip = TRegion::CreateRect(R);
        c.SelectClipRgn(&clip);
    }
    // Right and bottom placements use the body width or panel height less the picture and bevel,
    // no less than the body's start. Body 0–300, picture 100, BV 1 gives x = 199. Centre halves
    // those values.
    if (!FBackground->Empty()) {
        const int PW = FBackground->Width(), PH = FBackground->Height(), W = Width(), Hp = Height();
        switch (FBackgroundPosition) {
        case TBackGroundPosition::bpTopLeft: c.Draw(R.Left, R.Top, FBackground.get()); break;
        case TBackGroundPosition::bpTopRight:
            c.Draw(std::max(R.Left, R.Right - R.Left - PW - BV), R.Top, FBackground.get());
            break;
        case TBackGroundPosition::bpBottomLeft:
            c.Draw(R.Left, std::max(R.Top, Hp - PH - BV), FBackground.get());
            break;
        case TBackGroundPosition::bpBottomRight:
            c.Draw(std::max(R.Left, R.Right - R.Left - PW - BV), std::max(R.Top, Hp - PH - BV), FBackground.get());
            break;
        case TBackGroundPosition::bpTiled:
            // Tiling starts at the body's corner and runs to the full panel size. The clip region
            // cuts off the overflow, and the size check prevents an endless loop on an empty
            // picture.
            if (PW > 0 && PH > 0)
                for (int y = R.Top; y < Hp; y += PH)
                    for (int x = R.Left; x < W; x += PW) c.Draw(x, y, FBackground.get());
            break;
        case TBackGroundPosition::bpStretched: c.StretchDraw(R, FBackground.get()); break;
        case TBackGroundPosition::bpCenter:
            c.Draw(std::max(R.Left, R.Right - R.Left - PW - BV) / 2, std::max(R.Top, Hp - PH - BV) / 2,
                   FBackground.get());
            break;
        }
    }
    const int bw = BorderWidth() + 1;
    R = {R.Left + bw + FIndent, R.Top + bw + FTopIndent, R.Right - bw, R.Bottom - bw};
    // The status bar is taken from the bottom under a top caption, or from the right beside a left
    // one.
    const int SB = FStatusBar->Visible() ? FStatusBar->Height() : 0;
    if (top) R.Bottom -= SB;
    else R.Right -= SB;
    c.Font()->Assign(Font());
    // Only centre and bottom alignment measure the text height before placing the text.
    if (FTextVAlign != TTextVAlignment::tvaTop) {
        int h = 0;
        DrawMarkup(c, FText, R, true, true, false, -1, -1, -1, nullptr, &h, nullptr, nullptr, nullptr);
        if (FCaption->Visible()) R.Top += H - 2 * BV;
        if (h < R.Height()) {
            if (FTextVAlign == TTextVAlignment::tvaCenter) R.Top += (R.Height() - h) / 2;
            else R.Top = R.Bottom - h;
        }
    }
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    DrawMarkup(c, FText, R, !FEllipsis, false, false, FHoverHyperLink, -1, -1, nullptr, nullptr, nullptr, nullptr,
               nullptr);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.SelectClipRgn(nullptr);

    // The caption and status bar are drawn after the clip is removed, over the body.
    if (FCaption->Visible()) PaintCaption(c);
    if (FStatusBar->Visible()) PaintStatusBar(c);

    // Size grip.
    if (!FCollaps && FCanSize) {
        TRect g = ClientRect();
        if (BevelInner() != TBevelCut::bvNone || BevelOuter() != TBevelCut::bvNone)
            g = {g.Left + 2 * BV, g.Top + 2 * BV, g.Right - 2 * BV, g.Bottom - 2 * BV};
        if (FBorderShadow) {
            g.Right -= 4;
            g.Bottom -= 4;
        }
        const int r = g.Right, b = g.Bottom;
        c.Pen()->SetColor(0x808080);
        c.Pen()->SetWidth(2);
        // Three grey two-pixel diagonals at 11, 6 and 3 pixels up are drawn first. The middle one
        // reaches 7 pixels left instead of 6. Three white one-pixel lines at 12, 8 and 4 follow.
        for (int d : {11, 6, 3}) {
            const int dx = d == 6 ? 7 : d;
            c.MoveTo(r, b - d);
            c.LineTo(r - dx, b);
        }
        c.Pen()->SetColor(0xFFFFFF);
        c.Pen()->SetWidth(1);
        for (int d : {12, 8, 4}) {
            c.MoveTo(r, b - d);
            c.LineTo(r - d, b);
        }
    }

    // The handler may free the panel, and its canvas and this event with it:
    // it runs from a copy.
    const rtl::TFreeWatch self(this);
    if (const auto handler = OnPaint) handler(this, &c, ClientRect());
    // The buffer is copied only if the panel survived the handler.
    if (buffer && !self.Gone()) Canvas()->Draw(0, 0, buffer.get());
}

void TCustomExPanel::PaintCaption(TCanvas& c)
{
    TRect r = ClientRect();
    const int BV = BevelWidth();
    const int H = FCaption->Height();
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    // With a shadow, a left caption band is cut 3 pixels short at the bottom. The rect starts at
    // the border width, with the right edge pulled in by border width + 2.
    const int extra = FBorderShadow ? 3 : 0;
    if (FBorderShadow) {
        r.Left = BorderWidth();
        r.Top = BorderWidth();
        r.Right = r.Right - BorderWidth() - 2;
    }
    if (BevelInner() != TBevelCut::bvNone || BevelOuter() != TBevelCut::bvNone)
        r = {r.Left + BV, r.Top + BV, r.Right - BV, r.Bottom - BV};
    int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    // A collapsed panel fills its caption with CloseColor instead of the caption colour.
    const TColor col = FCollaps ? FCaption->CloseColor() : FCaption->Color();
    c.Pen()->SetColor(col);
    c.Brush()->SetColor(col);
    c.Pen()->SetWidth(1);
    const TShadeType st = FCaption->ShadeType();
    // A plain fill or gradient is used for stNormal and for an unthemed XP caption. Every other
    // shade type goes to DrawCaptionShape. The band is H − 2·BV thick.
    if (st == TShadeType::stNormal || (st == TShadeType::stXPCaption && !IsThemed())) {
        const TRect cr = top ? TRect{L, T, R, T + H - 2 * BV} : TRect{L, T, L + H - 2 * BV, B - extra};
        if (FCaption->ColorTo() == clNone) c.Rectangle(cr);
        else
            DrawPanelGradient(c, FCaption->Color(), FCaption->ColorTo(), 64, cr,
                              FCaption->GradientDirection() == TGradientDirection::gdHorizontal);
    } else {
        DrawCaptionShape(c, top ? TRect{L, T, R, T + H - 2 * BV} : TRect{L, T, L + H - 2 * BV, B});
    }

    // The edges are passed by reference and come back moved past the buttons, so the text below is
    // drawn only in the space left.
    PaintCaptionButtons(c, L, T, R, B);

    c.Font()->Assign(FCaption->Font());
    if (!top) {
        // PaintCaptionButtons moved the edges already; the text keeps clear of both.
        R = L + H;
        B -= FCaption->Indent();
        L += FCaption->TopIndent();
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        TFont rotated;
        rotated.Assign(FCaption->Font());
        TLogFont lf = rotated.GetLogFont();
        // Escapement and orientation are in tenths of a degree, so 900 turns the text a quarter
        // turn.
        lf.lfEscapement = 900;
        lf.lfOrientation = 900;
        rotated.SetLogFont(lf);
        c.Font()->Assign(&rotated);
        // The rotated text is drawn with TextOut, so the markup is stripped to plain text first.
        const std::string plain = htmltext::MarkupToPlainText(htmltext::TMarkupDialect::mdPanel, FCaption->Text());
        // Text running upward from the bottom of the band, its top towards the left.
        const int th = c.TextHeight(plain.empty() ? std::string("X") : plain);
        // The line is centred across the band. With L 2, R 22 and a text height of 14, it starts
        // at x = 5, 2 pixels above the bottom edge.
        c.TextOut(L + std::max(0, (R - L - th) / 2), B - 2, plain);
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
    } else {
        // The text box runs from the indented left and top down to H below the caption's original
        // top.
        B = T + H;
        L += FCaption->Indent();
        T += FCaption->TopIndent();
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        DrawMarkup(c, FCaption->Text(), {L, T, R, B}, false, false, false, FCaptionHoverHyperLink, -1, -1, nullptr,
                   nullptr, nullptr, nullptr, nullptr);
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
    }
}

void TCustomExPanel::PaintCaptionButtons(TCanvas& c, int& L, int& T, int& R, int& B)
{
    const bool right = FCaption->ButtonPosition() == TCaptionButtonPosition::cbpRight;
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    const bool themed = FCaption->ShadeType() == TShadeType::stXPCaption && IsThemed();
    // Themed buttons get a 14×14 box at fixed offsets from whichever edge the buttons start from.
    auto themedRect = [&]() -> TRect {
        if (right && top) return {R - 16, T + 4, R - 2, T + 18};
        if (right) return {L + 4, T + 2, L + 18, T + 16};
        if (top) return {L + 2, T + 4, L + 16, T + 18};
        return {L + 4, B - 16, L + 18, B - 2};
    };
    auto glyphPos = [&](const TBitmap* g) -> TPoint {
        if (right && top) return {R - g->Width(), T + 2};
        if (right) return {L + 2, T};
        if (top) return {L, T + 2};
        return {L + 2, B - g->Height()};
    };
    // Moves the edge where the next button goes: R for a top caption with right buttons, T for a
    // left caption with right buttons, L for a top caption with left buttons, B otherwise.
    auto moveEdge = [&](int by) {
        if (right && top) R -= by;
        else if (right) T += by;
        else if (top) L += by;
        else B -= by;
    };
    auto drawThemed = [&](int part, const TRect& rr) {
        // The theme is opened and closed around each part, always drawn in state 1.
        TThemeBinding& b = APXPVS();
        HTHEME t = b.OpenThemeData(this, "window");
        if (t) {
            b.DrawThemeBackground(t, c, part, 1, rr, nullptr);
            b.CloseThemeData(t);
        }
    };
    auto drawGlyph = [&](const TBitmap* g, TPoint p) {
        // The transparent flag is set on a copy, so the caption's own glyph is left unchanged.
        TBitmap copy;
        copy.Assign(g);
        copy.SetTransparent(true);
        c.Draw(p.X, p.Y, &copy);
    };

    if (FCaption->CloseButton()) {
        const TBitmap* cmin = FCaption->CloseMinGlyph();
        const TBitmap* cmax = FCaption->CloseMaxGlyph();
        if (themed) {
            drawThemed(WP_CLOSEBUTTON, themedRect());
            moveEdge(14);
        } else if (!cmin->Empty() && !cmax->Empty()) {
            const TBitmap* g = FCollaps ? cmin : cmax;
            drawGlyph(g, glyphPos(g));
            // Both left-caption cases move by the glyph height and both top cases by its width,
            // matching how the buttons stack along the band.
            moveEdge(right && !top ? g->Height() : (!right && !top ? g->Height() : g->Width()));
        } else {
            const TColor hc = FCaption->CloseButtonHoverColor();
            // The hover colour applies only while the pointer is over the button and a hover
            // colour is set.
            c.Pen()->SetColor(FCloseHover && hc != clNone ? hc : FCaption->CloseButtonColor());
            c.Pen()->SetWidth(2);
            if (top && right) {
                c.MoveTo(R - 10, T + 4); c.LineTo(R - 4, T + 10);
                c.MoveTo(R - 4, T + 4); c.LineTo(R - 10, T + 10);
            } else if (!top && !right) {
                c.MoveTo(L + 4, B - 4); c.LineTo(L + 10, B - 10);
                c.MoveTo(L + 10, B - 4); c.LineTo(L + 4, B - 10);
            } else {
                c.MoveTo(L + 4, T + 4); c.LineTo(L + 10, T + 10);
                c.MoveTo(L + 10, T + 4); c.LineTo(L + 4, T + 10);
            }
            c.Pen()->SetWidth(1);
            moveEdge(12);
        }
    }
    // This is drawn after the close button has moved the edge, so it lands beside it. The edge is
    // not moved for this button here.
    if (FCaption->MinMaxButton()) {
        const TBitmap* g = FCollaps ? FCaption->MaxGlyph() : FCaption->MinGlyph();
        if (themed) {
            drawThemed(FCollaps ? WP_MAXBUTTON : WP_MINBUTTON, themedRect());
        } else if (!g->Empty()) {
            drawGlyph(g, glyphPos(g));
        } else {
            const TColor hc = FCaption->MinMaxButtonHoverColor();
            const TColor col = FMinMaxHover && hc != clNone ? hc : FCaption->MinMaxButtonColor();
            c.Pen()->SetColor(col);
            c.Brush()->SetColor(col);
            c.Pen()->SetWidth(1);
            std::vector<TPoint> pts;
            // On a top caption the triangle points down while collapsed and up while expanded. On
            // a left caption it points right while collapsed and left while expanded.
            if (right && top)
                pts = FCollaps ? std::vector<TPoint>{{R - 10, T + 5}, {R - 4, T + 5}, {R - 7, T + 8}}
                               : std::vector<TPoint>{{R - 10, T + 8}, {R - 4, T + 8}, {R - 7, T + 5}};
            else if (right)
                pts = FCollaps ? std::vector<TPoint>{{L + 5, T + 10}, {L + 5, T + 4}, {L + 8, T + 7}}
                               : std::vector<TPoint>{{L + 8, T + 10}, {L + 8, T + 4}, {L + 5, T + 7}};
            else if (top)
                pts = FCollaps ? std::vector<TPoint>{{L + 4, T + 5}, {L + 10, T + 5}, {L + 7, T + 8}}
                               : std::vector<TPoint>{{L + 4, T + 8}, {L + 10, T + 8}, {L + 7, T + 5}};
            else
                pts = FCollaps ? std::vector<TPoint>{{L + 5, B - 4}, {L + 5, B - 10}, {L + 8, B - 7}}
                               : std::vector<TPoint>{{L + 8, B - 4}, {L + 8, B - 10}, {L + 5, B - 7}};
            c.Polygon(pts);
        }
    }
    // The caption text keeps a further 20 pixels clear of each button.
    const int clear = 20 * ((FCaption->CloseButton() ? 1 : 0) + (FCaption->MinMaxButton() ? 1 : 0));
    // With both buttons plain on a top-right caption, R moves 12 for the close cross and then 40,
    // so the text ends 52 pixels before the edge.
    moveEdge(clear);
}

void TCustomExPanel::DrawCaptionShape(TCanvas& c, TRect r)
{
    const TShadeType st = FCaption->ShadeType();
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    // The themed caption part is drawn one pixel larger on each side than the band. Nothing is
    // drawn when theming is off.
    if (st == TShadeType::stXPCaption) {
        if (!IsThemed()) return;
        TThemeBinding& b = APXPVS();
        if (HTHEME t = b.OpenThemeData(this, "window")) {
            b.DrawThemeBackground(t, c, WP_CAPTION, 1, {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1}, nullptr);
            b.CloseThemeData(t);
        }
        return;
    }
    // stBitmap stretches the whole picture. RStretch draws it at the start and stretches its last
    // 3 columns, or for a left caption its first 3 rows, over the rest. LStretch draws it at the
    // far end and stretches its first 2 columns, or its last 3 rows, back to the start.
    if (st == TShadeType::stBitmap || st == TShadeType::stBitmapRStretch || st == TShadeType::stBitmapLStretch) {
        const TBitmap* bg = FCaption->Background();
        if (bg->Empty()) return;
        const int BW = bg->Width(), BH = bg->Height();
        // The source canvas is needed for CopyRect, which a const bitmap does not hand out.
        TCanvas* src = const_cast<TBitmap*>(bg)->Canvas();
        if (st == TShadeType::stBitmap) {
            c.StretchDraw(r, bg);
        } else if (st == TShadeType::stBitmapRStretch) {
            if (top) {
                c.Draw(r.Left, r.Top, bg);
                c.CopyRect({BW, r.Top, r.Right, r.Bottom}, src, {BW - 3, 0, BW, BH});
            } else {
                c.Draw(r.Left, r.Bottom - BH, bg);
                c.CopyRect({r.Left, r.Top, r.Right, r.Bottom - BH}, src, {0, 0, BW, 3});
            }
        } else {
            if (top) {
                const int d = std::max(0, Width() - BW);
                c.Draw(r.Left + d, r.Top, bg);
                c.CopyRect({0, r.Top, d, r.Bottom}, src, {0, 0, 2, BH});
            } else {
                const int d = std::max(0, Height() - BH);
                c.Draw(r.Left, r.Top, bg);
                c.CopyRect({0, r.Bottom - d, r.Right, r.Bottom}, src, {0, BH - 3, BW, BH});
            }
        }
        return;
    }
    // The remaining types draw an edge for the chosen shape, then paint FShade through a clip
    // region of that shape.
    int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    const TColor light = 0xFFFFFF, dark = 0x808080;
    TRegion finalClip;
    switch (FCaption->Shape()) {
    case TCaptionShape::csRectangle:
        // Unless flat, the edge is dark on the bottom and right and light on the top and left, and
        // the shade is inset by one pixel.
        if (!FCaption->Flat()) {
            c.Pen()->SetColor(dark);
            c.MoveTo(L, B - 1);
            c.LineTo(R - 1, B - 1);
            c.LineTo(R - 1, T);
            c.Pen()->SetColor(light);
            c.LineTo(L, T);
            c.LineTo(L, B - 1);
            ++L;
            ++T;
            --R;
            --B;
        }
        finalClip = TRegion::CreateRect({L, T, R, B});
        break;
    case TCaptionShape::csRounded: {
        const TRegion lower = TRegion::CreateRoundRect({L, T + (B - T) / 2, R, B}, 32, 32);
        c.Pen()->SetColor(dark);
        c.SelectClipRgn(&lower);
        c.RoundRect(L, T, R, B, 32, 32);
        c.SelectClipRgn(nullptr);
        c.Pen()->SetColor(light);
        c.RoundRect(L, T, R, B, 32, 32);
        c.Pen()->SetColor(dark);
        c.MoveTo(L + 16, B - 1);
        c.LineTo(R - 16, B - 1);
        T += 1;
        finalClip = TRegion::CreateRoundRect({L, T, R, B}, 32, 32);
        break;
    }
    // The clip region joins a rounded rect with a square left half, so only the right corners end
    // up round.
    case TCaptionShape::csSemiRounded: {
        const TRegion lower = TRegion::CreateRoundRect({L, T + (B - T) / 2, R, B}, 32, 32);
        const TRegion upper = TRegion::CreateRoundRect({L, T, R, B - (B - T) / 2}, 32, 32);
        c.Pen()->SetColor(dark);
        c.SelectClipRgn(&lower);
        c.RoundRect(L, T, R, B, 32, 32);
        c.Pen()->SetColor(light);
        c.SelectClipRgn(&upper);
        c.RoundRect(L, T, R, B, 32, 32);
        c.SelectClipRgn(nullptr);
        c.Pen()->SetColor(light);
        c.MoveTo(L + (R - L) / 2, T);
        c.LineTo(L, T);
        c.LineTo(L, B - 1);
        c.Pen()->SetColor(dark);
        c.LineTo(R - 16, B - 1);
        T += 1;
        L += 1;
        const TRegion round = TRegion::CreateRoundRect({L, T, R, B}, 32, 32);
        const TRegion square = TRegion::CreateRect({L, T, R - (R - L) / 2, B - 1});
        finalClip.Combine(round, square, RGN_OR);
        break;
    }
    }
    c.SelectClipRgn(&finalClip);
    // The shade bitmap's origin is placed at the inset corner, so it starts inside the drawn edge.
    c.Draw(L, T, FShade.get());
    c.SelectClipRgn(nullptr);
}

void TCustomExPanel::PaintStatusBar(TCanvas& c)
{
    const int SB = FStatusBar->Height(), W = Width(), Hp = Height();
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    // The strip sits one pixel inside the panel. With width 200, height 150 and bar 20 on a top
    // caption, it is {1, 129, 199, 149}.
    TRect S = top ? TRect{1, Hp - SB - 1, W - 1, Hp - 1} : TRect{W - SB - 1, 1, W - 1, Hp - 1};
    // A gradient needs both colours, a solid fill needs only Color, and with neither the strip is
    // left unpainted.
    if (FStatusBar->Color() != clNone && FStatusBar->ColorTo() != clNone) {
        DrawPanelGradient(c, FStatusBar->Color(), FStatusBar->ColorTo(), 40, S,
                          FStatusBar->GradientDirection() == TGradientDirection::gdHorizontal);
    } else if (FStatusBar->Color() != clNone) {
        c.Pen()->SetColor(FStatusBar->Color());
        c.Brush()->SetColor(FStatusBar->Color());
        c.Rectangle(S);
    }
    if (FStatusBar->ImageIndex() >= 0 && FImages) {
        if (!top) {
            // On a right-hand bar the image sits at the bottom. It is raised 11 pixels more while
            // the size grip is drawn, then the text area ends above it.
            const int y = (FCollaps || !FCanSize) ? S.Bottom - FImages->Height() - 1 : S.Bottom - FImages->Height() - 12;
            FImages->Draw(&c, S.Left + 2, y, FStatusBar->ImageIndex());
            S.Bottom -= FImages->Height() + 2;
        } else {
            FImages->Draw(&c, S.Left + 1, S.Top + 2, FStatusBar->ImageIndex());
            S.Left += FImages->Width() + 2;
        }
    }
    c.Font()->Assign(FStatusBar->Font());
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    if (!top) {
        TFont rotated;
        rotated.Assign(FStatusBar->Font());
        rotated.SetOrientation(900);
        c.Font()->Assign(&rotated);
        const std::string plain = htmltext::MarkupToPlainText(htmltext::TMarkupDialect::mdPanel, FStatusBar->Text());
        // Rotated status text is also lifted 14 pixels more while the grip is shown.
        c.TextOut(S.Left + 2, (FCollaps || !FCanSize) ? S.Bottom - 2 : S.Bottom - 16, plain);
    } else {
        DrawMarkup(c, FStatusBar->Text(), {S.Left + 2, S.Top, S.Right, S.Bottom}, true, false, false,
                   FCaptionHoverHyperLink, -1, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    if (FStatusBar->BorderStyle() != TBorderStyle::bsNone && FStatusBar->BorderColor() != clNone) {
        c.Pen()->SetWidth(1);
        c.Pen()->SetColor(FStatusBar->BorderColor());
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        // On a right-hand bar the border runs to the full panel height.
        if (!top) c.Rectangle(S.Left, S.Top, S.Right + 1, Hp);
        else c.Rectangle(0, S.Top, S.Right + 1, S.Bottom + 1);
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
    }
    // Grey top and left lines with white bottom and right lines give the bar a sunken edge.
    if (FStatusBar->BevelInner()) {
        c.Pen()->SetWidth(1);
        if (!top) {
            c.Pen()->SetColor(0x808080);
            c.MoveTo(S.Left, Hp); c.LineTo(S.Left, S.Top); c.LineTo(S.Right - 1, S.Top);
            c.Pen()->SetColor(0xFFFFFF);
            c.MoveTo(S.Left, Hp); c.LineTo(S.Right - 1, Hp); c.LineTo(S.Right - 1, S.Top);
        } else {
            c.Pen()->SetColor(0x808080);
            c.MoveTo(0, S.Bottom - 1); c.LineTo(0, S.Top); c.LineTo(S.Right, S.Top);
            c.Pen()->SetColor(0xFFFFFF);
            c.MoveTo(0, S.Bottom - 1); c.LineTo(S.Right - 1, S.Bottom - 1); c.LineTo(S.Right - 1, S.Top);
        }
    }
}

// ------------------------------------------------------------- ShadeHeader

void TCustomExPanel::ShadeHeader()
{
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    // The bitmap covers the caption band: panel width × caption height for a top caption, caption
    // height × panel height for a left one. Non-positive sizes become 100×20 or 20×100.
    int Wb = top ? Width() : FCaption->Height();
    int Hb = top ? FCaption->Height() : Height();
    if (Wb <= 0) Wb = top ? 100 : 20;
    if (Hb <= 0) Hb = top ? 20 : 100;
    FShade->SetSize(Wb, Hb);
    TCanvas& c = *FShade->Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect({0, 0, Wb, Hb});
    // The generator is seeded with the current time in seconds, so noise and metal patterns differ
    // between runs.
    std::mt19937 rng(static_cast<unsigned>(std::time(nullptr)));
    // Returns a value in [0, n), or 0 when n is zero or negative.
    auto random = [&rng](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int L = FCaption->ShadeLight() & 0xFF;
    const TColor base = ColorToRGB(FCaption->Color());
    const int r0 = RValue(base), g0 = GValue(base), b0 = BValue(base);
    // Scales the caption colour by a / 255: red 200 at a = 128 gives 100.
    auto col = [&](int a) { return RGBColor((r0 * a / 255) & 0xFF, (g0 * a / 255) & 0xFF, (b0 * a / 255) & 0xFF); };
    // Writes outside the bitmap (the inclusive loops and the metal strokes
    // reach one past its edge) are ignored by the canvas.
    auto set = [&](int x, int y, TColor v) { c.SetPixels(x, y, v); };
    // A cubic curve centred on 128. With factor 120, t = 127 gives 125·120/128 + 128 = 245, and t
    // = −127 gives 11.
    auto bump = [](int t, int factor) { return (t * t * t / 16384) * factor / 128 + 128; };
    switch (FCaption->ShadeType()) {
    // Flat and bitmap types get a plain caption colour fill. XP leaves the bitmap white, since the
    // theme draws that caption.
    case TShadeType::stNormal:
    case TShadeType::stBitmap:
    case TShadeType::stBitmapRStretch:
    case TShadeType::stBitmapLStretch:
        c.Brush()->SetColor(FCaption->Color());
        c.FillRect({0, 0, Wb, Hb});
        break;
    case TShadeType::stXPCaption: break;
    case TShadeType::stNoise:
        for (int x = 0; x <= Wb; ++x)
            for (int y = 0; y <= Hb; ++y) set(x, y, col(L - (random(FCaption->ShadeGrain()) + 128) / 2));
        break;
    case TShadeType::stDiagShade:
    case TShadeType::stLMetal:
    case TShadeType::stRMetal: {
        if (FCaption->ShadeType() != TShadeType::stDiagShade) {
            const bool left = FCaption->ShadeType() == TShadeType::stLMetal;
            // Draws 251 random diagonal strokes up to half the shorter side long, each in L minus
            // up to 39. LMetal and RMetal slant opposite ways.
            for (int k = 0; k < 251; ++k) {
                const int x0 = random(Wb), y0 = random(Hb), n = random(std::min(Wb, Hb) / 2);
                const TColor v = col(L - random(40));
                for (int i = 0; i < n; ++i) {
                    if (x0 - i > 0 && y0 + i < Hb) set(left ? x0 + i : x0 - i, y0 + i, v);
                    if (x0 + i < Wb && y0 - i > 0) set(left ? x0 - i : x0 + i, y0 - i, v);
                }
            }
        }
        // Every pixel is then mixed from its blue value and a diagonal ramp. With f = 129, the
        // bottom-right corner adds 258 and the top-left adds 0.
        const int f = FCaption->ShadeType() == TShadeType::stDiagShade ? 129 : 120;
        for (int x = 0; x <= Wb; ++x)
            for (int y = 0; y <= Hb; ++y) {
                const TColor cur = c.Pixels(x, y);
                const int bl = cur == clNone ? 0 : BValue(cur);
                set(x, y, col(L - (L - bl + f * x / Wb + f * y / Hb) / 2));
            }
        break;
    }
    case TShadeType::stHShade:
    case TShadeType::stHShadeInv: {
        const bool inv = FCaption->ShadeType() == TShadeType::stHShadeInv;
        for (int x = 0; x <= Wb; ++x) {
            // a runs from 247 at x = 0 down to 8 at x = Wb. With Wb 200, x 100 gives 127 and col(L
            // − 63). The inverse mirrors x.
            const int a = (Wb - x) * 239 / Wb + 8;
            for (int y = 0; y <= Hb; ++y) set(inv ? Wb - x : x, y, col(L - a / 2));
        }
        break;
    }
    case TShadeType::stVShade:
    case TShadeType::stVShadeInv: {
        const bool inv = FCaption->ShadeType() == TShadeType::stVShadeInv;
        for (int y = 0; y <= Hb; ++y) {
            // a runs from 8 at the top to 247 at the bottom and is divided by 4, so this ramp is
            // gentler than the horizontal one.
            const int a = 239 * y / Hb + 8;
            for (int x = 0; x <= Wb; ++x) set(x, inv ? Hb - y : y, col(L - a / 4));
        }
        break;
    }
    case TShadeType::stHBump:
        for (int x = 0; x <= Wb; ++x) {
            const int a = bump((Wb - x) * 255 / Wb - 127, 120);
            for (int y = 0; y <= Hb; ++y) set(x, y, col(L - a / 2));
        }
        break;
    case TShadeType::stVBump:
        for (int y = 0; y <= Hb; ++y) {
            const int a = bump(y * 255 / Hb - 127, 120);
            for (int x = 0; x <= Wb; ++x) set(x, y, col(L - a / 2));
        }
        break;
    case TShadeType::stSoftBump:
        for (int y = 0; y <= Hb; ++y)
            for (int x = 0; x <= Wb; ++x) {
                const int ty = y * 255 / Hb - 127, tx = (Wb - x) * 255 / Wb - 127;
                const int s = ty * ty * ty / 128 / 128 + tx * tx * tx / 128 / 128;
                // The two cubes are summed and clamped to 8–247. The surface rises towards the
                // bottom and towards the left.
                const int a = std::clamp(s * 120 / 128 + 128, 8, 247);
                set(x, y, col(L - a / 2));
            }
        break;
    case TShadeType::stHardBump: {
        for (int y = 0; y <= Hb; ++y) {
            const int a = bump(y * 255 / Hb - 127, 112);
            for (int x = 0; x <= Wb; ++x) set(x, y, col(L - a / 2));
        }
        // k, between 1 and 16, is the width of a side band at each edge. It is widest at
        // mid-height and narrows to none at the top and bottom rows. Wb 120 gives k = 16.
        const int k = std::max(1, std::min(Wb / 6, 16));
        const int q = std::max(1, Hb * Hb / 4), cx = Wb / 2;
        for (int y = 0; y <= Hb; ++y)
            for (int x = 0; x <= Wb; ++x) {
                const int dy = y - Hb / 2;
                const int edge = dy * dy * k / q + cx - k;
                if (edge < x - cx) set(x, y, col(L - (((Wb - x) << 7) / k + 8) / 2));
                else if (x - cx + edge < 0) set(x, y, col(L - (247 - x * 128 / k) / 2));
            }
        break;
    }
    case TShadeType::stIRadial:
    case TShadeType::stORadial: {
        // The normalising distance is the half diagonal: never zero and not
        // smaller than any distance of the quarter loop.
        const int hx = Wb / 2, hy = Hb / 2;
        const double D = std::max(1.0, std::sqrt(double(hx) * hx + double(hy) * hy));
        const bool inner = FCaption->ShadeType() == TShadeType::stIRadial;
        // One quarter is computed, from the corner to the centre, and mirrored into all four
        // corners.
        for (int x = 0; x <= hx; ++x)
            for (int y = 0; y <= hy; ++y) {
                const double dist = std::nearbyint(std::sqrt(double(x - hx) * (x - hx) + double(y - hy) * (y - hy)));
                // Inner is brightest at the centre and outer at the corners. With Wb 200 and Hb
                // 20, D ≈ 100.5 and an inner corner gets v = 1.
                const int v = static_cast<int>(std::nearbyint((inner ? (D - dist) : dist) / D * L));
                const TColor pc = RGBColor(r0 * v / 255, g0 * v / 255, b0 * v / 255);
                set(x, y, pc);
                set(Wb - x, Hb - y, pc);
                set(Wb - x, y, pc);
                set(x, Hb - y, pc);
            }
        break;
    }
    }
    // Repaints so the next Paint draws the new shade.
    Invalidate();
}

} // namespace controls
