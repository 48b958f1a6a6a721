// TExToolButton: states, painting, glyphs, groups and looks.

#include "controls/ExToolBtn.h"
#include "controls/VersionText.h"

#include <cmath>

#include "controls/ThemeBinding.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"

namespace controls {

using namespace gui;

namespace {

// Rounds to the nearest integer with std::lrint, which in the default rounding mode sends halves
// to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int Round(double v) { return static_cast<int>(std::lrint(v)); }

bool IsRightToLeft() { return false; }

} // namespace

// Places a glyph of size g and a text of size t inside a box of size k. The result is relative to
// the box's top-left corner. A margin or spacing of -1 means the value is computed from the free
// space.
TGlyphLayout CalcGlyphLayout(TSize k, TSize g, TSize t, TButtonLayout layout, int margin, int spacing)
{
    if (IsRightToLeft()) {
        if (layout == TButtonLayout::blGlyphLeft) layout = TButtonLayout::blGlyphRight;
        else if (layout == TButtonLayout::blGlyphRight) layout = TButtonLayout::blGlyphLeft;
    }
    TGlyphLayout out;
    TPoint gp, tp;
    const bool across = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    if (across) {
        // Across the box, the glyph and the text are centred on the other axis, and the +1 rounds
        // the odd pixel downwards. Example: for a box 23 high and a glyph 16 high, (23 - 16 + 1) /
        // 2 gives 4.
        gp.Y = (k.cy - g.cy + 1) / 2;
        tp.Y = (k.cy - t.cy + 1) / 2;
    } else {
        gp.X = (k.cx - g.cx + 1) / 2;
        tp.X = (k.cx - t.cx + 1) / 2;
    }
    // When only the glyph or only the text is present, no gap is left between them. The automatic
    // spacing then becomes 0 as well.
    if (t.cx == 0 || g.cx == 0) spacing = 0;
    const int kk = across ? k.cx : k.cy, gg = across ? g.cx : g.cy, tt = across ? t.cx : t.cy;
    if (margin == -1) {
        if (spacing == -1) {
            // When both values are automatic, the free length is split into three equal parts:
            // before the glyph, between glyph and text, and after the text. Example: a box 60 wide
            // with a glyph of 16 and a text of 20 gives a margin of 8 and a spacing of 8, so the
            // text starts at 32.
            margin = (kk - (gg + tt)) / 3;
            spacing = margin;
        } else {
            // With a fixed spacing, the pair is centred. Example: a box 22 wide, a glyph of 16 and
            // no text (spacing forced to 0) gives (22 - 16 + 1) / 2 = 3.
            margin = (kk - (gg + spacing + tt) + 1) / 2;
        }
    } else if (spacing == -1) {
        // With a fixed margin, the spacing takes half of what is left after the margin, the glyph
        // and the text.
        spacing = (kk - (margin + gg) - tt) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        gp.X = margin;
        tp.X = gp.X + g.cx + spacing;
        break;
    case TButtonLayout::blGlyphRight:
        // For a right or bottom glyph, the margin is measured from the far edge, and the text is
        // placed before the glyph.
        gp.X = k.cx - margin - g.cx;
        tp.X = gp.X - spacing - t.cx;
        break;
    case TButtonLayout::blGlyphTop:
        gp.Y = margin;
        tp.Y = gp.Y + g.cy + spacing;
        break;
    case TButtonLayout::blGlyphBottom:
        gp.Y = k.cy - margin - g.cy;
        tp.Y = gp.Y - spacing - t.cy;
        break;
    }
    out.GlyphPos = gp;
    out.TextBounds = TRect{tp.X, tp.Y, tp.X + t.cx, tp.Y + t.cy};
    out.Margin = margin;
    out.Spacing = spacing;
    return out;
}

// Five glyph bitmaps are owned by the button: normal, hot, pressed, disabled and shade. Each one
// is emptied to 0x0, so Empty() tells whether it was ever set.
TExToolButton::TExToolButton(rtl::TComponent* owner)
    : TGraphicControl(owner), FGlyph(std::make_unique<TBitmap>()), FGlyphHot(std::make_unique<TBitmap>()),
      FGlyphDown(std::make_unique<TBitmap>()), FGlyphDisabled(std::make_unique<TBitmap>()),
      FGlyphShade(std::make_unique<TBitmap>())
{
    for (TBitmap* b : {FGlyph.get(), FGlyphHot.get(), FGlyphDown.get(), FGlyphDisabled.get(), FGlyphShade.get()})
        b->SetSize(0, 0);
    // Sets the default size of 22 by 23. The button captures the mouse while pressed and receives
    // double clicks.
    SetBounds(0, 0, 22, 23);
    SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csDoubleClicks});
    SetColor(clBtnFace);
    // Only the normal glyph repaints the button on change. The other bitmaps are read at paint
    // time.
    FGlyph->OnChange = [this](rtl::TObject*) { Invalidate(); };
}

TExToolButton::~TExToolButton() = default;

bool TExToolButton::Designing() const
{
    return ComponentState().Contains(rtl::TComponentStateItem::csDesigning);
}

// Hot means hovered and enabled. A button being designed is never hot, so the hot colours and hot
// glyph never show in the designer.
bool TExToolButton::Hot() const { return FMouseInControl && Enabled() && !Designing(); }

// ------------------------------------------------------------- properties

void TExToolButton::SetFlat(bool v)
{
    if (FFlat == v) return;
    FFlat = v;
    Invalidate();
}

void TExToolButton::SetShaded(bool v)
{
    // There is no equality check here, so each set to true rebuilds the shade. While loading, the
    // build waits for Loaded, when the glyph is in place.
    FShaded = v;
    if (v && !ComponentState().Contains(rtl::TComponentStateItem::csLoading)) BuildShadeGlyph();
}

void TExToolButton::SetShowCaption(bool v)
{
    if (FShowCaption == v) return;
    FShowCaption = v;
    Invalidate();
}

void TExToolButton::SetLayout(TButtonLayout l)
{
    if (FLayout == l) return;
    FLayout = l;
    Invalidate();
}

void TExToolButton::SetMargin(int v)
{
    // -1 stands for an automatic margin (see CalcGlyphLayout). Values below -1 are ignored.
    if (v == FMargin || v < -1) return;
    FMargin = v;
    Invalidate();
}

void TExToolButton::SetSpacing(int v)
{
    if (v == FSpacing) return;
    FSpacing = v;
    Invalidate();
}

void TExToolButton::SetAutoThemeAdapt(bool v)
{
    FAutoThemeAdapt = v;
    // The look follows the system scheme at once when this is turned on at run time. Turning it
    // off keeps the current colours.
    if (v && !Designing()) ThemeAdapt();
}

void TExToolButton::SetGroupIndex(int v)
{
    if (FGroupIndex == v) return;
    FGroupIndex = v;
    // Group members re-read each other through the broadcast, and a down member releases the
    // others of its group.
    NotifyGroup();
}

void TExToolButton::SetAllowAllUp(bool v)
{
    if (FAllowAllUp == v) return;
    FAllowAllUp = v;
    NotifyGroup();
}

void TExToolButton::SetDown(bool v)
{
    // A plain button outside any group can never stay down.
    if (FGroupIndex == 0 && FStyle == TExToolButtonStyle::tasButton) v = false;
    // A check-style button stores the value as given. Group rules and AllowAllUp do not apply to
    // it.
    if (FStyle == TExToolButtonStyle::tasCheck) {
        FDown = v;
        Repaint();
        return;
    }
    if (v == FDown) return;
    // In a group without AllowAllUp, a down button cannot be released directly. It goes up only
    // when another member of its group goes down.
    if (FDown && !FAllowAllUp) return;
    FDown = v;
    if (v) {
        // Going down, the button repaints when it was drawn up. It then shows the exclusive look
        // and tells the group, so a down member elsewhere releases.
        if (FState == TButtonState::bsUp) Invalidate();
        FState = TButtonState::bsExclusive;
        NotifyGroup();
    } else {
        FState = TButtonState::bsUp;
        Repaint();
    }
}

void TExToolButton::SetGlyph(const TBitmap* b)
{
    FGlyph->Assign(b);
    // The disabled image is built only while it is still empty. It therefore follows the first
    // non-empty glyph assigned, and later glyphs keep that image.
    if (FGlyphDisabled->Empty() && !FGlyph->Empty()) {
        // The disabled look: each pixel a light grey of its brightness.
        FGlyphDisabled->Assign(FGlyph.get());
        FGlyphDisabled->SetPixelFormat(TPixelFormat::pf32bit);
        for (int y = 0; y < FGlyphDisabled->Height(); ++y) {
            uint8_t* row = FGlyphDisabled->ScanLine(y);
            for (int x = 0; x < FGlyphDisabled->Width(); ++x) {
                uint8_t* px = row + 4 * x;
                // The grey is half the mean of B, G and R plus 96, so it ranges from 96 (for
                // black) to 223 (for white). The whole glyph is lightened and flattened.
                const int g = ((px[0] + px[1] + px[2]) / 3) / 2 + 96;
                px[0] = px[1] = px[2] = static_cast<uint8_t>(g);
            }
        }
    }
    Invalidate();
}

void TExToolButton::SetDropDownMenu(TPopupMenu* menu)
{
    // The free notification lets Notification clear the pointer when the menu is destroyed, so a
    // dangling menu is never popped up.
    if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
    FDropDownMenu = menu;
    if (menu) menu->FreeNotification(this);
}

void TExToolButton::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FDropDownMenu) FDropDownMenu = nullptr;
}

std::string TExToolButton::Version() const { return VersionText(GetVersionNr()); }

void TExToolButton::ShowDropDownMenu()
{
    if (!FDropDownMenu || !Parent()) return;
    // The menu opens at the button's bottom-left corner. That point is converted from the parent's
    // client coordinates to screen coordinates.
    const TPoint p = Parent()->ClientToScreen(TPoint{Left(), Top() + Height()});
    FDropDownMenu->Popup(p.X, p.Y);
}

// ------------------------------------------------------------------ looks

void TExToolButton::ApplyLook(int look)
{
    // Each row holds the base colour and gradient end, the hot pair, the pressed pair, the checked
    // pair, then the normal, pressed and hot borders, and whether the corners are rounded. clNone
    // as a gradient end means a solid fill, and clNone as a border means no frame.
    struct Row {
        TColor c, ct, h, ht, d, dt, k, kt, b, bd, bh;
        bool rounded;
    };
    static const Row rows[14] = {
        {0xEDF1F1, 0xDFEBEB, 0xFAFCFC, 0xE5ECED, 0xE0E6E7, 0xD8E0E1, 0xFFFFFF, clNone, clNone, 0xAF987A, 0xC3CECE, true},
        {clBtnFace, clNone, 0xEED2C1, clNone, 0xE2B598, clNone, 0xE8E6E1, clNone, clNone, 0xC56A31, 0xC56A31, false},
        {0xFDEADA, 0xE4AE88, 0xCCF4FF, 0x91D0FF, 0x4E91FE, 0x8ED3FF, 0x8ED3FF, 0x55ADFF, clNone, 0x000000, 0x000000, false},
        {0xCFF0EA, 0x8CC0B1, 0xCCF4FF, 0x91D0FF, 0x4E91FE, 0x8ED3FF, 0x8ED3FF, 0x55ADFF, clNone, 0x000000, 0x000000, false},
        {0xECE2E1, 0xB39698, 0xCCF4FF, 0x91D0FF, 0x4E91FE, 0x8ED3FF, 0x8ED3FF, 0x55ADFF, clNone, 0x000000, 0x000000, false},
        {clBtnFace, clNone, clBtnFace, clNone, 0xD8D3D2, clNone, 0xCAC7C7, clNone, clNone, clNone, clNone, false},
        {0xCAFFFF, 0xA6FFFF, 0xA8F0FD, 0x7CE9FC, 0x4DE0FB, 0x7AE9FC, 0xB5E6F2, 0x9CDDED, clNone, 0x808080, 0x808080, false},
        {0xEBEEEF, 0x7E9898, 0xDCFFFF, 0x5BC0F7, 0x087FE8, 0x7CDAF7, 0x8ED3FF, 0x55ADFF, clNone, 0x000000, 0x000000, false},
        {0xEEDBC8, 0xF6DDC9, 0xEBFDFF, 0xACECFF, 0x76AFF1, 0x4190F3, 0xB5DBFB, 0x78C7FE, 0xE0B99B, 0x45667B, 0x99CEDB, true},
        {0xDFDED6, 0xE4E2DB, 0xEBFDFF, 0xACECFF, 0x76AFF1, 0x4190F3, 0xB5DBFB, 0x78C7FE, 0xC0BCB2, 0x45667B, 0x99CEDB, true},
        {0xF3F3F1, 0xEEEAE7, 0xEBFDFF, 0xACECFF, 0x76AFF1, 0x4190F3, 0xB5DBFB, 0x78C7FE, 0xCCCAC9, 0x45667B, 0x99CEDB, true},
        {0xFDF8F1, 0xFCEFD5, 0xFFFDF9, 0xFFFAF0, 0xFEF9F0, 0xFDF0D7, 0xFBEDD3, 0xFAE9C6, 0xFDDE99, 0xFEDF9A, 0xFCF2DA, true},
        {0xFCEBDC, 0xFCDBC1, 0xFDFBFA, 0xFDF3EB, 0xFCEBDC, 0xFCDBC1, 0xFDFBFA, 0xFDF3EB, 0xCEA27D, 0xCEA27D, 0xFBD6B8, true},
        {clBtnFace, clBtnFace, 0xC0C0C0, 0xC0C0C0, clHighlight, clHighlight, 0xFFFFFF, 0xFFFFFF, 0x808080, 0x808080, 0x808080, false},
    };
    // Only indices 0 to 13 exist. Any other number leaves the colours as they are.
    if (look < 0 || look > 13) return;
    const Row& r = rows[look];
    SetColor(r.c);
    FColorTo = r.ct;
    FColorHot = r.h;
    FColorHotTo = r.ht;
    FColorDown = r.d;
    FColorDownTo = r.dt;
    FColorChecked = r.k;
    FColorCheckedTo = r.kt;
    FBorderColor = r.b;
    FBorderDownColor = r.bd;
    FBorderHotColor = r.bh;
    FRounded = r.rounded;
    // Each look makes the button flat, because the colours apply only to the flat painting path.
    FFlat = true;
    Invalidate();
}

void TExToolButton::SetComponentStyle(TQuorStyle style)
{
    // Styles without a case leave the current look untouched.
    switch (style) {
    case TQuorStyle::tsOffice2003Blue: ApplyLook(2); break;
    case TQuorStyle::tsOffice2003Silver: ApplyLook(4); break;
    case TQuorStyle::tsOffice2003Olive: ApplyLook(3); break;
    case TQuorStyle::tsOffice2003Classic: ApplyLook(1); break;
    case TQuorStyle::tsOffice2007Luna: ApplyLook(8); break;
    case TQuorStyle::tsOffice2007Obsidian: ApplyLook(9); break;
    case TQuorStyle::tsWindowsXP: ApplyLook(0); break;
    case TQuorStyle::tsWhidbey: ApplyLook(7); break;
    case TQuorStyle::tsOffice2007Silver: ApplyLook(10); break;
    case TQuorStyle::tsWindowsVista: ApplyLook(11); break;
    case TQuorStyle::tsWindows7: ApplyLook(12); break;
    case TQuorStyle::tsTerminal: ApplyLook(13); break;
    default: break;
    }
}

void TExToolButton::ThemeAdapt()
{
    // Schemes 1, 2 and 3 pick looks 2, 3 and 4. Any other value, including no theme, falls back to
    // look 1.
    switch (CurrentXPColorScheme()) {
    case 1: ApplyLook(2); break;
    case 2: ApplyLook(3); break;
    case 3: ApplyLook(4); break;
    default: ApplyLook(1); break;
    }
}

void TExToolButton::Loaded()
{
    TGraphicControl::Loaded();
    // Both steps wait for loading to finish. The shade needs the loaded glyph, and the theme must
    // override any colours that were streamed in.
    if (FShaded) BuildShadeGlyph();
    if (FAutoThemeAdapt) ThemeAdapt();
}

void TExToolButton::BuildShadeGlyph()
{
    if (FGlyph->Empty()) return;
    // The key colour is the bottom-left pixel of the glyph. Pixels of that colour keep it so they
    // stay transparent, and every other pixel becomes mid grey, giving a flat silhouette used as
    // the drop shadow.
    const TColor key = ColorToRGB(FGlyph->Canvas()->Pixels(0, FGlyph->Height() - 1));
    FGlyphShade->SetSize(FGlyph->Width(), FGlyph->Height());
    for (int y = 0; y < FGlyph->Height(); ++y)
        for (int x = 0; x < FGlyph->Width(); ++x) {
            const TColor c = ColorToRGB(FGlyph->Canvas()->Pixels(x, y));
            FGlyphShade->Canvas()->SetPixels(x, y, c == key ? key : 0x808080);
        }
}

// ------------------------------------------------------------- messages

void TExToolButton::WndProc(TMessage& m)
{
    // The look is re-applied before the base class handles the message, so a repaint it causes
    // already uses the new colours.
    if ((m.Msg == WM_THEMECHANGED || m.Msg == CM_SYSFONTCHANGED) && FAutoThemeAdapt) ThemeAdapt();
    TGraphicControl::WndProc(m);
}

void TExToolButton::Dispatch(TMessage& m)
{
    // After a base call that can run user handlers, the guard reports whether this object still
    // exists. Touching members after it was freed would use dead memory.
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_LBUTTONDBLCLK:
        TGraphicControl::Dispatch(m);
        if (self.Freed()) return;
        DblClick();
        return;
    case CM_ENABLEDCHANGED:
        // Hover state is brought in line before repainting, because a disabled button must lose
        // its hot look even while the mouse is still over it.
        SyncHotState();
        Repaint();
        TGraphicControl::Dispatch(m);
        return;
    case CM_BUTTONPRESSED: {
        // The notice comes from any button of the parent that has groups (a
        // tool button or a plain speed button): ask it as what it is.
        auto* control = reinterpret_cast<TControl*>(m.LParam);
        bool senderDown = false, senderAllowAllUp = false;
        if (auto* t = dynamic_cast<TExToolButton*>(control)) {
            senderDown = t->Down();
            senderAllowAllUp = t->AllowAllUp();
        } else if (auto* b = dynamic_cast<TSpeedButton*>(control)) {
            senderDown = b->Down();
            senderAllowAllUp = b->AllowAllUp();
        } else {
            return;
        }
        // WParam carries the group index and LParam the sender. The sender's own broadcast reaches
        // it too, and the control != this test ignores it.
        if (static_cast<int>(m.WParam) == FGroupIndex && control != this) {
            // When another member went down, this one releases. Its action is unchecked as well,
            // so the action does not push it down again.
            if (senderDown && FDown) {
                FDown = false;
                FState = TButtonState::bsUp;
                if (auto* a = dynamic_cast<TCustomAction*>(Action())) a->SetChecked(false);
                Invalidate();
            }
            // AllowAllUp is copied from the sender, so a change made on one member spreads to the
            // whole group.
            FAllowAllUp = senderAllowAllUp;
        }
        return;
    }
    case CM_DIALOGCHAR:
        // A matching accelerator clicks the button only when it can be seen and used. Result 1
        // marks the character as handled, so it is not passed on.
        if (IsAccel(static_cast<char16_t>(m.WParam), Caption()) && Enabled() && Visible() && Parent() &&
            Parent()->Showing()) {
            Click();
            m.Result = 1;
            return;
        }
        TGraphicControl::Dispatch(m);
        return;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
    case CM_SYSCOLORCHANGE:
        TGraphicControl::Dispatch(m);
        if (self.Freed()) return;
        Invalidate();
        return;
    case CM_MOUSEENTER:
        DefaultHandler(m);
        // Only flat buttons track hovering. Hovering is ignored during automatic dragging or while
        // some control holds the mouse capture.
        if (FFlat && !FMouseInControl && Enabled() && DragMode() != TDragMode::dmAutomatic && !GetCaptureControl()) {
            FMouseInControl = true;
            Invalidate();
        }
        // The handler is copied first, so it is called even if the event field changes during the
        // call.
        if (const auto handler = OnMouseEnter) handler(this);
        return;
    case CM_MOUSELEAVE:
        DefaultHandler(m);
        if (FMouseInControl && Enabled()) {
            FMouseInControl = false;
            Invalidate();
        }
        if (const auto handler = OnMouseLeave) handler(this);
        return;
    default:
        TGraphicControl::Dispatch(m);
    }
}

void TExToolButton::SyncHotState()
{
    if (!FFlat || !Enabled()) return;
    // The flag is set to the opposite of the target state so that the message handler below finds
    // a change to make. Example: with the mouse over the button, FMouseInControl becomes false,
    // and CM_MOUSEENTER then sets it to true and repaints.
    if (MouseControl() == this) {
        FMouseInControl = false;
        Perform(CM_MOUSEENTER, 0, 0);
    } else {
        FMouseInControl = true;
        Perform(CM_MOUSELEAVE, 0, 0);
    }
}

void TExToolButton::NotifyGroup()
{
    // Group 0 means no group. Without a parent there is nobody to broadcast to.
    if (FGroupIndex == 0 || !Parent()) return;
    TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex),
                reinterpret_cast<LPARAM>(static_cast<TControl*>(this)), 0};
    Parent()->Broadcast(m);
}

void TExToolButton::Click() { TGraphicControl::Click(); }

void TExToolButton::ActionChange(TBasicAction* sender, bool checkDefaults)
{
    TGraphicControl::ActionChange(sender, checkDefaults);
    auto* a = dynamic_cast<TCustomAction*>(sender);
    // The action's Checked state is followed only by grouped buttons with AllowAllUp. The
    // comparison with FDown avoids a loop when SetDown itself changes the action.
    if (a && FGroupIndex != 0 && FAllowAllUp && a->Checked() != FDown) SetDown(a->Checked());
}

// ------------------------------------------------------------------ mouse

bool TExToolButton::Inside(int x, int y) const
{
    return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

void TExToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TGraphicControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft || !Enabled()) return;
    // The drop-down opens on the rightmost 12 pixels of a split button, on the whole of an unsplit
    // drop-down button, or on any click of a plain button that has a menu. Example: with a split
    // button 40 wide, x = 30 opens the menu, while x = 20 presses the button.
    if ((FDropDownButton && (x > ClientWidth() - 12 || !FDropDownSplit)) || (!FDropDownButton && FDropDownMenu)) {
        // The button is drawn up and not hot before the menu appears, because the menu takes the
        // mouse until it closes.
        FState = TButtonState::bsUp;
        FMouseInControl = false;
        Repaint();
        if (const auto handler = OnDropDown) handler(this);
        ShowDropDownMenu();
        return;
    }
    if (!FDown) {
        FState = TButtonState::bsDown;
        Invalidate();
    }
    if (FStyle == TExToolButtonStyle::tasCheck) {
        FState = TButtonState::bsDown;
        Repaint();
    }
    // FDragging marks a press in progress. MouseMove and MouseUp act on the state only while it is
    // set.
    FDragging = true;
}

void TExToolButton::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TGraphicControl::MouseMove(shift, x, y);
    if (self.Gone()) return;
    if (FDragging) {
        TButtonState s;
        // While pressed, the look follows the pointer. A button that is already down stays
        // exclusive, and others are drawn pressed inside and up outside.
        if (Inside(x, y)) s = FDown ? TButtonState::bsExclusive : TButtonState::bsDown;
        else s = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
        // A down check-style button keeps its pressed look wherever the pointer goes.
        if (FStyle == TExToolButtonStyle::tasCheck && FDown) s = TButtonState::bsDown;
        if (s != FState) {
            FState = s;
            Invalidate();
        }
    } else if (!FMouseInControl) {
        SyncHotState();
    }
}

void TExToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The press ends also when the caller's OnMouseUp raises or frees the button.
    if (!gui::EndPressAround(*this, FDragging, FDown, FState, [&] { TGraphicControl::MouseUp(button, shift, x, y); }))
        return;
    // Inside is taken once, before SetDown and the repaints below, so that Click and the state
    // choices agree.
    const bool inside = Inside(x, y);
    if (FGroupIndex == 0) {
        FState = TButtonState::bsUp;
        FMouseInControl = false;
        if (FStyle == TExToolButtonStyle::tasCheck) {
            // A check-style button toggles on each release. The release counts even when it
            // happens outside the button.
            SetDown(!FDown);
            FState = TButtonState::bsUp;
        }
        if (inside && FState != TButtonState::bsDown && FState != TButtonState::bsExclusive) Invalidate();
    } else if (inside) {
        // A grouped button toggles only when released inside. SetDown may refuse to release it
        // when AllowAllUp is off.
        SetDown(!FDown);
        if (FDown) Repaint();
    } else {
        // Released outside, the button returns to its exclusive look when it is down, or to up
        // otherwise.
        if (FDown) FState = TButtonState::bsExclusive;
        Repaint();
    }
    // Click fires only on a release inside the bounds, so dragging off the button cancels the
    // click.
    if (inside) Click();
    // SyncHotState runs last because the mouse may now be over another control.
    SyncHotState();
}

// --------------------------------------------------------------- painting

void TExToolButton::ButtonGradient(TColor from, TColor to, const TRect& r, TColor frame)
{
    TCanvas* c = Canvas();
    const TColor a = ColorToRGB(from), b = ColorToRGB(to);
    // The height is split into 16 bands. Band i takes the colour from + round(i * (to - from) /
    // 16) per channel, so the last band reaches 15/16 of the way.
    const double h = (r.Bottom - r.Top) / 16.0;
    for (int i = 0; i < 16; ++i) {
        auto ch = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + Round(i * (y - x) / 16.0)); };
        const TColor band = RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
                                ch(GetBValue(a), GetBValue(b)));
        c->Pen()->SetColor(band);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(band);
        // Each band reaches one pixel past its nominal end, so rounding leaves no gaps. Example:
        // for a height of 32, band 3 covers rows 6 to 8.
        c->Rectangle(r.Left, r.Top + Round(i * h), r.Right, r.Top + Round(i * h) + Round(h) + 1);
    }
    if (frame != clNone) {
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Pen()->SetColor(frame);
        c->Rectangle(r);
    }
}

void TExToolButton::Paint()
{
    TCanvas* c = Canvas();
    // A disabled button always paints as disabled and drops any press in progress. When
    // re-enabled, it returns to exclusive if it is a down group member, otherwise to up.
    if (!Enabled()) {
        FState = TButtonState::bsDisabled;
        FDragging = false;
    } else if (FState == TButtonState::bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
    }
    // A down check-style button is always painted pressed.
    if (FStyle == TExToolButtonStyle::tasCheck && FDown) FState = TButtonState::bsDown;

    c->SetFont(Font());
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    TRect r{0, 0, Width(), Height()};
    const bool hot = Hot();
    const bool down = FState == TButtonState::bsDown;

    auto fillRect = [&](TColor fill, TColor pen) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(fill);
        c->Pen()->SetColor(pen);
        c->Rectangle(r);
    };
    auto roundFrame = [&](TColor pen) {
        InflateRect(r, 1, 1);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Pen()->SetColor(pen);
        c->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 8, 8);
    };

    if (!FFlat) {
        // DFCS_ADJUSTRECT shrinks r to the face inside the 3D frame, so the content below is laid
        // out inside it.
        uint32_t state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (FState == TButtonState::bsDown || FState == TButtonState::bsExclusive) state |= DFCS_PUSHED;
        c->DrawFrameControl(r, DFC_BUTTON, state);
    } else {
        // The rectangle is inset when there is no pressed border, or when corners are rounded.
        // roundFrame grows it back by one pixel before drawing its frame.
        if (FBorderDownColor == clNone || FRounded) InflateRect(r, -1, -1);
        if (hot) {
            TColor fill = down ? FColorDown : FColorHot;
            TColor end = down ? FColorDownTo : FColorHotTo;
            TColor pen = down ? FBorderDownColor : FBorderHotColor;
            // A down check-style button that is hovered but not pressed shows the checked colours
            // with the pressed border.
            if (FStyle == TExToolButtonStyle::tasCheck && FDown && !down) {
                fill = FColorChecked;
                end = FColorCheckedTo;
                pen = FBorderDownColor;
            }
            // With rounded corners the square frame is suppressed. The rounded frame is drawn
            // afterwards instead.
            if (FRounded) pen = clNone;
            if (end != clNone) {
                ButtonGradient(fill, end, r, pen);
            } else {
                // With no border colour, the rectangle is outlined in its own fill colour, so it
                // looks frameless.
                if (pen == clNone) pen = fill;
                fillRect(fill, pen);
            }
            if (FRounded) roundFrame(down ? FBorderDownColor : FBorderHotColor);
            // A split drop-down draws a separator 12 pixels from the right, matching the hit zone
            // in MouseDown.
            if (FDropDownButton && FDropDownSplit) {
                c->Pen()->SetColor(down ? FBorderDownColor : FBorderHotColor);
                c->MoveTo(r.Right - 12, r.Top);
                c->LineTo(r.Right - 12, r.Bottom);
            }
        } else {
            if (FStyle == TExToolButtonStyle::tasCheck && FDown) {
                if (FColorCheckedTo != clNone) ButtonGradient(FColorChecked, FColorCheckedTo, r, FBorderDownColor);
                else fillRect(FColorChecked, FBorderDownColor != clNone ? FBorderDownColor : FColorChecked);
            } else if (FColorTo != clNone) {
                ButtonGradient(Color(), FColorTo, r, FRounded ? clNone : (FDown ? FBorderDownColor : FBorderColor));
            } else {
                c->Brush()->SetStyle(TBrushStyle::bsSolid);
                c->Brush()->SetColor(Color());
                c->FillRect(r);
            }
            // The normal border is drawn on top of any fill, rounded or square to match the look.
            if (FBorderColor != clNone) {
                if (FRounded) {
                    roundFrame(FBorderColor);
                } else {
                    c->Brush()->SetStyle(TBrushStyle::bsClear);
                    c->Pen()->SetColor(FBorderColor);
                    c->Rectangle(r);
                }
            }
        }
        // Insets again so the glyph and text keep clear of the frame.
        InflateRect(r, -1, -1);
    }

    TPoint offset{0, 0};
    if (FState == TButtonState::bsDown || FState == TButtonState::bsExclusive) {
        // The exclusive fill is painted here only when the flat hot branch above has not already
        // painted the button.
        if (FState == TButtonState::bsExclusive && (!FFlat || !hot)) {
            TRect q = r;
            InflateRect(q, 1, 1);
            const TColor frame = FDown ? FBorderDownColor : FBorderColor;
            if (FColorCheckedTo != clNone) {
                ButtonGradient(FColorChecked, FColorCheckedTo, q, frame);
            } else {
                c->Brush()->SetStyle(TBrushStyle::bsSolid);
                c->Brush()->SetColor(FColorChecked);
                if (frame == clNone) {
                    c->FillRect(q);
                } else {
                    c->Pen()->SetColor(frame);
                    c->Rectangle(q);
                }
            }
        }
        // A pressed 3D button shifts its content one pixel right and down.
        if (!FFlat && !Designing()) offset = {1, 1};
    } else if (FFlat && hot && FShaded && !Designing()) {
        // A hovered flat shaded button lifts its glyph one pixel up and left, above the shadow
        // drawn two pixels down and right.
        offset = {-1, -1};
    }

    if (FDropDownButton) {
        // The arrow is a small triangle centred vertically, 4 to 8 pixels from the right. The
        // 12-pixel strip is then taken out of the content area.
        const int m = r.Top + (r.Bottom - r.Top) / 2;
        const TColor fc = Font()->Color();
        c->Pen()->SetColor(fc);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(fc);
        c->Polygon({{r.Right - 8, m - 1}, {r.Right - 4, m - 1}, {r.Right - 6, m + 1}});
        r.Right -= 12;
    }

    // A down group member gets its content laid out as pressed.
    DrawGlyphAndText(r, offset, FDown && FGroupIndex != 0 ? TButtonState::bsDown : FState);
}

void TExToolButton::DrawGlyphAndText(const TRect& q, TPoint o, TButtonState s)
{
    TCanvas* c = Canvas();
    const TSize g = FGlyph->Empty() ? TSize{0, 0} : TSize{FGlyph->Width(), FGlyph->Height()};
    TSize t{0, 0};
    const std::string caption = Caption();
    if (!caption.empty()) {
        // The caption is measured with DT_CALCRECT in a rectangle as wide as the content area, and
        // its size feeds the layout.
        TRect tr{0, 0, q.Width(), 0};
        c->DrawText(caption, tr, DT_CALCRECT);
        t = TSize{tr.Right - tr.Left, tr.Bottom - tr.Top};
    }
    TGlyphLayout lay = CalcGlyphLayout(TSize{q.Width(), q.Height()}, g, t, FLayout, FMargin, FSpacing);
    TPoint gp{lay.GlyphPos.X + q.Left + o.X, lay.GlyphPos.Y + q.Top + o.Y};
    TRect tr = lay.TextBounds;
    OffsetRect(tr, q.Left + o.X, q.Top + o.Y);
    DrawStateGlyph(gp);
    // The text is moved back by the pixel the shaded hover offset took away. Only the glyph
    // appears lifted, and the caption stays in place.
    if (s != TButtonState::bsDown && s != TButtonState::bsExclusive && Hot() && FShaded && FFlat)
        OffsetRect(tr, 1, 1);
    if (FShowCaption) DrawCaptionText(tr);
}

void TExToolButton::DrawStateGlyph(TPoint pos)
{
    const bool hot = FMouseInControl && Enabled();
    TBitmap* bmp = FGlyph.get();
    // Glyph choice: the pressed glyph when hovered and pressed or down, the hot glyph when hovered
    // (not in the designer), the pressed glyph when down, otherwise the normal one. Each falls
    // back to the normal glyph when empty.
    if (hot && (FState == TButtonState::bsDown || FState == TButtonState::bsExclusive || FDown)) {
        if (!FGlyphDown->Empty()) bmp = FGlyphDown.get();
    } else if (hot) {
        if (!FGlyphHot->Empty() && !Designing()) bmp = FGlyphHot.get();
    } else if (FDown && !FGlyphDown->Empty()) {
        bmp = FGlyphDown.get();
    }
    // Disabled always wins, using the disabled glyph or the normal one when none was built.
    if (!Enabled()) bmp = FGlyphDisabled->Empty() ? FGlyph.get() : FGlyphDisabled.get();
    if (bmp->Empty()) return;
    TCanvas* c = Canvas();
    // Copies are drawn so that setting Transparent does not change the stored bitmaps.
    if (hot && FShaded && FState != TButtonState::bsDown && !FGlyphShade->Empty()) {
        TBitmap shade;
        shade.Assign(FGlyphShade.get());
        shade.SetTransparent(true);
        c->Draw(pos.X + 2, pos.Y + 2, &shade);
    }
    TBitmap glyph;
    glyph.Assign(bmp);
    glyph.SetTransparent(true);
    c->Draw(pos.X, pos.Y, &glyph);
}

void TExToolButton::DrawCaptionText(TRect r)
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->SetBkMode(TRANSPARENT);
    const std::string caption = Caption();
    // Disabled text is embossed: a highlight copy is drawn one pixel down and right, then the
    // shadow-coloured text is drawn over it.
    if (!Enabled()) {
        TRect s = r;
        OffsetRect(s, 1, 1);
        c->Font()->SetColor(clBtnHighlight);
        c->DrawText(caption, s, DT_CENTER | DT_VCENTER);
        c->Font()->SetColor(clBtnShadow);
        c->DrawText(caption, r, DT_CENTER | DT_VCENTER);
    } else {
        c->Font()->SetColor(Font()->Color());
        c->DrawText(caption, r, DT_CENTER | DT_VCENTER);
    }
}

} // namespace controls
