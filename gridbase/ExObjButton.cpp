// ExObj: the grid button's states, painting, glyphs, groups and looks.
#include <cmath>

#include "gridbase/ExObj.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Themes.h"
#include "platform/sys/SystemInfo.h"
#include "platform/rtl/Destruction.h"

namespace gridbase {

using namespace gui;

namespace {

// Rounds with std::lrint, so the current floating-point rounding mode applies; under the default
// mode halves go to the even neighbour, so Round(2.5) is 2.
int Round(double v) { return static_cast<int>(std::lrint(v)); }

// bsExclusive is the state of a grouped button that stays down, and bsDown that of a press in
// progress; both paint as pushed.
bool IsPressed(TButtonState s) { return s == TButtonState::bsDown || s == TButtonState::bsExclusive; }

} // namespace

// Places a glyph of size g and a text of size t inside a client of size k. The cross axis is
// centred; margin or spacing of -1 is derived from the free space along the main axis. Example: k
// 22x23, g 16x16, no text, blGlyphLeft, margin -1 and spacing -1 give spacing 0, margin
// (22-16+1)/2 = 3, and glyph at (3, (23-16+1)/2 = 4).
TGridGlyphLayout CalcGridGlyphLayout(TSize k, TSize g, TSize t, TButtonLayout layout, int margin, int spacing)
{
    TGridGlyphLayout out;
    TPoint gp, tp;
    const bool across = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    if (across) {
        gp.Y = (k.cy - g.cy + 1) / 2;
        tp.Y = (k.cy - t.cy + 1) / 2;
    } else {
        gp.X = (k.cx - g.cx + 1) / 2;
        tp.X = (k.cx - t.cx + 1) / 2;
    }
    // With no text or no glyph there is no gap to share out. A requested spacing of -1 also
    // becomes 0 here, so the equal three-way split below applies only when both are present.
    if (t.cx == 0 || g.cx == 0) spacing = 0;
    // kk, gg and tt are extents along the main axis: widths for left/right layouts, heights for
    // top/bottom.
    const int kk = across ? k.cx : k.cy, gg = across ? g.cx : g.cy, tt = across ? t.cx : t.cy;
    if (margin == -1) {
        if (spacing == -1) {
            // Both automatic: the free space is split into three equal parts, and the margin and
            // the spacing each take one. Example: kk 60, gg 16, tt 20 gives margin and spacing 8.
            margin = (kk - (gg + tt)) / 3;
            spacing = margin;
        } else {
            // Fixed spacing: the glyph-plus-text block is centred, and the margin is half the
            // leftover, rounded up.
            margin = (kk - (gg + spacing + tt) + 1) / 2;
        }
    } else if (spacing == -1) {
        // Fixed margin: the spacing takes half of what is left after margin, glyph and text.
        spacing = (kk - (margin + gg) - tt) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        gp.X = margin;
        tp.X = gp.X + g.cx + spacing;
        break;
    case TButtonLayout::blGlyphRight:
        // Right and bottom layouts measure from the far edge, so the text is placed before the
        // glyph along the axis.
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
    // TextBounds is relative to the client's top-left; the caller shifts it into control
    // coordinates.
    out.TextBounds = TRect{tp.X, tp.Y, tp.X + t.cx, tp.Y + t.cy};
    out.Margin = margin;
    out.Spacing = spacing;
    return out;
}

// Returns 0 for the classic look, or 1, 2 or 3 for the active theme's colour names in the order
// tested below. The theme library is loaded per call and released before returning.
int GridXPColorScheme()
{
    if (!sys::SystemInfo().IsXPOrLater()) return 0;
    const HTHEMELIB lib = LoadThemeLibrary();
    if (!lib) return 0;  // no theme service: the classic scheme
    int result = 0;
    auto active = reinterpret_cast<PFNIsThemeActive>(FindThemeProc(lib, "IsThemeActive"));
    auto name = reinterpret_cast<PFNGetCurrentThemeName>(FindThemeProc(lib, "GetCurrentThemeName"));
    // Both entry points are looked up by name and may be absent; either missing leaves the result
    // 0.
    if (active && active() && name) {
        std::string file, color, size;
        if (name(file, color, size)) {
            if (color == "NormalColor") result = 1;
            else if (color == "HomeStead") result = 2;
            else if (color == "Metallic") result = 3;
        }
    }
    FreeThemeLibrary(lib);
    return result;
}

TExGridButton::TExGridButton(rtl::TComponent* owner)
    : TGraphicControl(owner), FGlyph(std::make_unique<TBitmap>()), FGlyphHot(std::make_unique<TBitmap>()),
      FGlyphDown(std::make_unique<TBitmap>()), FGlyphDisabled(std::make_unique<TBitmap>()),
      FGlyphShade(std::make_unique<TBitmap>())
{
    // All five bitmaps start empty, so each Empty() test elsewhere is true until a glyph is
    // assigned or built.
    for (TBitmap* b : {FGlyph.get(), FGlyphHot.get(), FGlyphDown.get(), FGlyphDisabled.get(), FGlyphShade.get()})
        b->SetSize(0, 0);
    // Default size 22x23.
    SetBounds(0, 0, 22, 23);
    SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csDoubleClicks});
    SetColor(clBtnFace);
    // Common controls version 6 or later is a precondition for themed painting in Paint.
    FIsComCtl6 = sys::SystemInfo().ComCtlMajorVersion > 5;
    // Only the main glyph repaints on change; the hot, down, disabled and shade bitmaps are read
    // only when painting.
    FGlyph->OnChange = [this](rtl::TObject*) { Invalidate(); };
}

TExGridButton::~TExGridButton() = default;

bool TExGridButton::Designing() const { return ComponentState().Contains(rtl::TComponentStateItem::csDesigning); }

// A control in design mode or disabled never paints hot, even with the pointer over it.
bool TExGridButton::Hot() const { return FMouseInControl && Enabled() && !Designing(); }

// --- properties ------------------------------------------------------------------

void TExGridButton::SetFlat(bool v)
{
    if (FFlat == v) return;
    // Flat switches Paint between the system frame and the colour-scheme drawing.
    FFlat = v;
    Invalidate();
}

void TExGridButton::SetShaded(bool v)
{
    FShaded = v;
    // While the form is loading the glyph may not be set yet, so the shade is built later in
    // Loaded instead.
    if (v && !ComponentState().Contains(rtl::TComponentStateItem::csLoading)) BuildShadeGlyph();
}

void TExGridButton::SetShowCaption(bool v)
{
    if (FShowCaption == v) return;
    FShowCaption = v;
    Invalidate();
}

void TExGridButton::SetLayout(TButtonLayout l)
{
    if (FLayout == l) return;
    FLayout = l;
    Invalidate();
}

void TExGridButton::SetMargin(int v)
{
    // -1 means automatic margin in CalcGridGlyphLayout; lower values are rejected.
    if (v == FMargin || v < -1) return;
    FMargin = v;
    Invalidate();
}

void TExGridButton::SetSpacing(int v)
{
    if (v == FSpacing) return;
    FSpacing = v;
    Invalidate();
}

void TExGridButton::SetAutoThemeAdapt(bool v)
{
    FAutoThemeAdapt = v;
    // Turning the option off keeps the colours last applied.
    if (v) ThemeAdapt();
}

void TExGridButton::SetGroupIndex(int v)
{
    if (FGroupIndex == v) return;
    FGroupIndex = v;
    // A new group index is broadcast so that buttons already down in that group can release.
    NotifyGroup();
}

void TExGridButton::SetAllowAllUp(bool v)
{
    if (FAllowAllUp == v) return;
    FAllowAllUp = v;
    // Broadcasting also spreads the new AllowAllUp value: each receiver of CM_BUTTONPRESSED in the
    // same group copies it.
    NotifyGroup();
}

void TExGridButton::SetDown(bool v)
{
    // A plain button outside any group can never stay down.
    if (FGroupIndex == 0 && FStyle == TExGridButtonStyle::tasButton) v = false;
    if (FStyle == TExGridButtonStyle::tasCheck) {
        // Check style toggles freely, with no group or AllowAllUp rules, and repaints immediately.
        FDown = v;
        Repaint();
        return;
    }
    if (v == FDown) return;
    // A grouped button that is down can be raised only if the group allows all buttons up;
    // otherwise the only way up is another group member going down.
    if (FDown && !FAllowAllUp) return;
    FDown = v;
    if (v) {
        if (FState == TButtonState::bsUp) Invalidate();
        // Going down makes the state exclusive and tells the group, whose other down member then
        // releases itself in Dispatch.
        FState = TButtonState::bsExclusive;
        NotifyGroup();
    } else {
        FState = TButtonState::bsUp;
        Repaint();
    }
}

void TExGridButton::SetGlyph(const TBitmap* b)
{
    FGlyph->Assign(b);
    // A disabled glyph is derived only once, from the first non-empty glyph; later SetGlyph calls
    // keep it.
    if (FGlyphDisabled->Empty() && !FGlyph->Empty()) {
        // The disabled look: each pixel a light grey of its brightness.
        FGlyphDisabled->Assign(FGlyph.get());
        // Forcing 32 bits per pixel makes each pixel four bytes, which the 4 * x indexing below
        // relies on.
        FGlyphDisabled->SetPixelFormat(TPixelFormat::pf32bit);
        for (int y = 0; y < FGlyphDisabled->Height(); ++y) {
            uint8_t* row = FGlyphDisabled->ScanLine(y);
            for (int x = 0; x < FGlyphDisabled->Width(); ++x) {
                uint8_t* px = row + 4 * x;
                // Maps brightness 0..255 into 96..223: black becomes 96 and white (255*3/3)/2+96 =
                // 223, which gives a washed-out grey.
                const int g = ((px[0] + px[1] + px[2]) / 3) / 2 + 96;
                px[0] = px[1] = px[2] = static_cast<uint8_t>(g);
            }
        }
    }
    Invalidate();
}

void TExGridButton::SetDropDownMenu(TPopupMenu* menu)
{
    // The free notification registered on the old menu is removed before the pointer is replaced.
    if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
    FDropDownMenu = menu;
    if (menu) menu->FreeNotification(this);
}

void TExGridButton::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    // Clears the pointer when the menu is destroyed so MouseDown never pops up a freed menu.
    if (operation == rtl::TOperation::opRemove && component == FDropDownMenu) FDropDownMenu = nullptr;
}

// --- looks ---------------------------------------------------------------------------

void TExGridButton::ApplyLook(int look)
{
    struct Row {
        TColor c, ct, h, ht, d, dt, k, kt, bd, bh;
    };
    static const Row rows[4] = {
        {clBtnFace, clNone, 0xEED2C1, clNone, 0xE2B598, clNone, 0xE8E6E1, clNone, 0xC56A31, 0xC56A31},
        {0xFDEADA, 0xE4AE88, 0xCCF4FF, 0x91D0FF, 0x4E91FE, 0x8ED3FF, 0x8ED3FF, 0x55ADFF, 0x000000, 0x000000},
        {0xCFF0EA, 0x8CC0B1, 0xCCF4FF, 0x91D0FF, 0x4E91FE, 0x8ED3FF, 0x8ED3FF, 0x55ADFF, 0x000000, 0x000000},
        {0xECE2E1, 0xB39698, 0xCCF4FF, 0x91D0FF, 0x4E91FE, 0x8ED3FF, 0x8ED3FF, 0x55ADFF, 0x000000, 0x000000},
    };
    // Looks are numbered 1 to 4 and pick rows[look-1]; any other number leaves the colours
    // unchanged.
    if (look < 1 || look > 4) return;
    const Row& r = rows[look - 1];
    SetColor(r.c);
    FColorTo = r.ct;
    FColorHot = r.h;
    FColorHotTo = r.ht;
    FColorDown = r.d;
    FColorDownTo = r.dt;
    FColorChecked = r.k;
    FColorCheckedTo = r.kt;
    // Every look clears the idle border, sets the hot and down borders from the row, and forces
    // flat, square-cornered painting.
    FBorderColor = clNone;
    FBorderDownColor = r.bd;
    FBorderHotColor = r.bh;
    FRounded = false;
    FFlat = true;
    Invalidate();
}

void TExGridButton::ThemeAdapt()
{
    // Scheme 0 (classic or no theme) maps to look 1, and schemes 1 to 3 to looks 2 to 4.
    switch (GridXPColorScheme()) {
    case 1: ApplyLook(2); break;
    case 2: ApplyLook(3); break;
    case 3: ApplyLook(4); break;
    default: ApplyLook(1); break;
    }
}

void TExGridButton::Loaded()
{
    TGraphicControl::Loaded();
    // Performs the work that SetShaded and SetAutoThemeAdapt cannot do while loading, once all
    // properties have been read.
    if (FShaded) BuildShadeGlyph();
    if (FAutoThemeAdapt) ThemeAdapt();
}

void TExGridButton::BuildShadeGlyph()
{
    if (FGlyph->Empty()) return;
    // The bottom-left pixel is taken as the transparent colour. Pixels matching it stay as they
    // are, and every other pixel becomes mid grey, giving a flat silhouette drawn behind the hot
    // glyph.
    const TColor key = ColorToRGB(FGlyph->Canvas()->Pixels(0, FGlyph->Height() - 1));
    FGlyphShade->SetSize(FGlyph->Width(), FGlyph->Height());
    for (int y = 0; y < FGlyph->Height(); ++y)
        for (int x = 0; x < FGlyph->Width(); ++x) {
            const TColor c = ColorToRGB(FGlyph->Canvas()->Pixels(x, y));
            FGlyphShade->Canvas()->SetPixels(x, y, c == key ? key : 0x808080);
        }
}

// --- messages ------------------------------------------------------------------------

void TExGridButton::WndProc(TMessage& m)
{
    // Adapts before the base handles the message, so the repaint that follows uses the new
    // colours.
    if ((m.Msg == WM_THEMECHANGED || m.Msg == CM_SYSFONTCHANGED) && FAutoThemeAdapt) ThemeAdapt();
    TGraphicControl::WndProc(m);
}

void TExGridButton::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_LBUTTONDBLCLK:
        TGraphicControl::Dispatch(m);
        if (self.Freed()) return;
        // The double click is reported only while the button is down.
        if (FDown) DblClick();
        return;
    case CM_ENABLEDCHANGED:
        // Re-evaluates the hot look for the new enabled state before repainting.
        SyncHotState();
        Repaint();
        TGraphicControl::Dispatch(m);
        return;
    case CM_BUTTONPRESSED: {
        // The notice comes from any button of the parent that has groups (a
        // grid button or a plain speed button): ask it as what it is.
        auto* control = reinterpret_cast<TControl*>(m.LParam);
        bool senderDown = false, senderAllowAllUp = false;
        // The sender's Down and AllowAllUp are read through its own class; senders of any other
        // type are ignored.
        if (auto* g = dynamic_cast<TExGridButton*>(control)) {
            senderDown = g->Down();
            senderAllowAllUp = g->AllowAllUp();
        } else if (auto* b = dynamic_cast<TSpeedButton*>(control)) {
            senderDown = b->Down();
            senderAllowAllUp = b->AllowAllUp();
        } else {
            return;
        }
        // WParam carries the group index; the sender itself also receives the broadcast and is
        // skipped.
        if (static_cast<int>(m.WParam) == FGroupIndex && control != this) {
            if (senderDown && FDown) {
                // Released directly rather than through SetDown, which would refuse when
                // AllowAllUp is false and would broadcast again.
                FDown = false;
                FState = TButtonState::bsUp;
                if (auto* a = dynamic_cast<TCustomAction*>(Action())) a->SetChecked(false);
                Invalidate();
            }
            // Copied whenever the group matches, so one member's AllowAllUp setting applies to the
            // whole group.
            FAllowAllUp = senderAllowAllUp;
        }
        return;
    }
    case CM_DIALOGCHAR:
        if (IsAccel(static_cast<char16_t>(m.WParam), Caption()) && Enabled() && Visible() && Parent() &&
            Parent()->Showing()) {
            Click();
            // A result of 1 marks the accelerator as handled.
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
        // No hot look while another control holds the mouse capture or during automatic drag.
        if (!FMouseInControl && Enabled() && DragMode() != TDragMode::dmAutomatic && !GetCaptureControl()) {
            FMouseInControl = true;
            Repaint();
        }
        // The handler is copied into a local before it is called.
        if (const auto handler = OnMouseEnter) handler(this);
        return;
    case CM_MOUSELEAVE:
        DefaultHandler(m);
        // While a press is being dragged, leaving keeps the hot flag so MouseMove and MouseUp
        // still see it.
        if (FMouseInControl && Enabled() && !FDragging) {
            FMouseInControl = false;
            Invalidate();
        }
        if (const auto handler = OnMouseLeave) handler(this);
        return;
    default:
        TGraphicControl::Dispatch(m);
    }
}

void TExGridButton::SyncHotState()
{
    if (!FFlat || !Enabled()) return;
    // The control under the pointer decides the hot look.
    if (MouseControl() == this) {
        // The flag is set opposite to the target first, so the enter or leave handler below passes
        // its own test and changes the flag and repaints.
        FMouseInControl = false;
        Perform(CM_MOUSEENTER, 0, 0);
    } else {
        FMouseInControl = true;
        Perform(CM_MOUSELEAVE, 0, 0);
    }
}

void TExGridButton::NotifyGroup()
{
    if (FGroupIndex == 0 || !Parent()) return;
    // WParam is the group and LParam the sender as a TControl pointer, which the receiving
    // Dispatch casts back.
    TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex),
               reinterpret_cast<LPARAM>(static_cast<TControl*>(this)), 0};
    Parent()->Broadcast(m);
}

void TExGridButton::Click() { TGraphicControl::Click(); }

void TExGridButton::ActionChange(TBasicAction* sender, bool checkDefaults)
{
    // Linking to an action: the button takes its caption (the base), its
    // group (an action without a group leaves the button's own), then its
    // checked state when the button is of a group that may be all up.
    TGraphicControl::ActionChange(sender, checkDefaults);
    auto* a = dynamic_cast<TCustomAction*>(sender);
    if (!a) return;
    if (a->GroupIndex() != 0 && a->GroupIndex() != FGroupIndex) SetGroupIndex(a->GroupIndex());
    // For the checked state, the value the button already has counts only if it differs from the
    // action's.
    if (FGroupIndex != 0 && FAllowAllUp && a->Checked() != FDown) SetDown(a->Checked());
    // Snapshots the action's values so the link can later tell which button properties still
    // follow it.
    if (auto* link = dynamic_cast<TExGridButtonActionLink*>(ActionLink())) link->Remember();
}

std::unique_ptr<TControlActionLink> TExGridButton::CreateActionLink()
{
    return std::make_unique<TExGridButtonActionLink>(this);
}

// --- action link -----------------------------------------------------------------------

TExGridButtonActionLink::TExGridButtonActionLink(TExGridButton* client)
    : TControlActionLink(client), FClient(client)
{
}

void TExGridButtonActionLink::Remember()
{
    auto* a = dynamic_cast<TCustomAction*>(FAction);
    if (!a) return;
    // These copies are the reference values for the Is*Linked tests: a property counts as linked
    // only while the button still holds the action's last value.
    FCaption = a->Caption();
    FChecked = a->Checked();
    FGroupIndex = a->GroupIndex();
}

bool TExGridButtonActionLink::IsCaptionLinked() const { return FClient->Caption() == FCaption; }

bool TExGridButtonActionLink::IsCheckedLinked() const
{
    // Checked state is linked only for grouped buttons that may all be up, matching the rule in
    // ActionChange.
    return FClient->GroupIndex() != 0 && FClient->AllowAllUp() && FClient->Down() == FChecked;
}

bool TExGridButtonActionLink::IsGroupIndexLinked() const { return FClient->GroupIndex() == FGroupIndex; }

void TExGridButtonActionLink::Changed()
{
    auto* a = dynamic_cast<TCustomAction*>(FAction);
    if (!a) {
        TControlActionLink::Changed();
        return;
    }
    // Every test looks at the values from before this change.
    const bool caption = IsCaptionLinked();
    const bool checked = IsCheckedLinked();
    const bool group = IsGroupIndexLinked();
    // Enabled, hint and visibility always follow the action; caption, down state and group follow
    // it only while linked.
    FClient->SetEnabled(a->Enabled());
    FClient->SetHint(a->Hint());
    FClient->SetVisible(a->Visible());
    if (caption) FClient->SetCaption(a->Caption());
    if (checked) FClient->SetDown(a->Checked());
    if (group) FClient->SetGroupIndex(a->GroupIndex());
    // The snapshot is renewed so that the next change compares against the values just applied.
    Remember();
}

// --- mouse -----------------------------------------------------------------------------

bool TExGridButton::Inside(int x, int y) const
{
    return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

void TExGridButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TGraphicControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft || !Enabled()) return;
    // The rightmost 12 pixels are the drop-down zone. Pressing there does not start a press; it
    // fires OnDropDown and pops up the menu below the button's bottom-left corner, in screen
    // coordinates.
    if (FDropDownButton && x > ClientWidth() - 12) {
        FState = TButtonState::bsUp;
        if (const auto handler = OnDropDown) handler(this);
        if (FDropDownMenu && Parent()) {
            const TPoint p = Parent()->ClientToScreen(TPoint{Left(), Top() + Height()});
            FDropDownMenu->Popup(p.X, p.Y);
        }
        return;
    }
    // A button already down keeps its exclusive state rather than becoming bsDown.
    if (!FDown) {
        FState = TButtonState::bsDown;
        Invalidate();
    }
    if (FStyle == TExGridButtonStyle::tasCheck) {
        FState = TButtonState::bsDown;
        Repaint();
    }
    // FDragging marks a press in progress, which MouseMove tracks and MouseUp ends.
    FDragging = true;
}

void TExGridButton::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TGraphicControl::MouseMove(shift, x, y);
    if (self.Gone()) return;
    if (FDragging) {
        TButtonState s;
        // Moving off the button while pressing shows it up again, unless it is already down.
        if (Inside(x, y)) s = FDown ? TButtonState::bsExclusive : TButtonState::bsDown;
        else s = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
        // A check button that is down always shows pressed.
        if (FStyle == TExGridButtonStyle::tasCheck && FDown) s = TButtonState::bsDown;
        if (s != FState) {
            FState = s;
            Invalidate();
        }
    } else if (!FMouseInControl) {
        // Not pressing and not yet hot: the pointer may have entered without a CM_MOUSEENTER, so
        // the hot look is recomputed.
        SyncHotState();
    }
}

void TExGridButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The press ends also when the caller's OnMouseUp raises or frees the button.
    if (!gui::EndPressAround(*this, FDragging, FDown, FState, [&] { TGraphicControl::MouseUp(button, shift, x, y); }))
        return;
    const bool inside = Inside(x, y);
    // Ungrouped buttons do not stay down, except check style, which toggles Down and leaves the
    // pressed look to Paint.
    if (FGroupIndex == 0) {
        FState = TButtonState::bsUp;
        if (FStyle == TExGridButtonStyle::tasCheck) {
            SetDown(!FDown);
            FState = TButtonState::bsUp;
        }
        if (inside && !IsPressed(FState)) Invalidate();
    } else if (inside) {
        // Inside a group the release toggles Down through SetDown, which refuses to raise a down
        // button when AllowAllUp is false.
        SetDown(!FDown);
        if (FDown) Repaint();
    } else {
        // Releasing outside cancels the press, and a down button returns to exclusive.
        if (FDown) FState = TButtonState::bsExclusive;
        Repaint();
    }
    // The click fires only when the release is over the button.
    if (inside) {
        const rtl::TFreeWatch self(this);  // OnClick may free the button (a search footer's find frees its grid)
        Click();
        if (self.Gone()) return;
    }
    SyncHotState();
}

// --- painting --------------------------------------------------------------------------

void TExGridButton::ButtonGradient(TColor from, TColor to, const TRect& r, TColor frame)
{
    TCanvas* c = Canvas();
    const TColor a = ColorToRGB(from), b = ColorToRGB(to);
    // The rectangle is painted as 16 bands. Band i has the colour from + round(i*(to-from)/16) per
    // channel, so the last band reaches 15/16 of the way to 'to'.
    const double h = (r.Bottom - r.Top) / 16.0;
    for (int i = 0; i < 16; ++i) {
        auto ch = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + Round(i * (y - x) / 16.0)); };
        const TColor band = RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
                                ch(GetBValue(a), GetBValue(b)));
        c->Pen()->SetColor(band);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(band);
        // Each band is one pixel taller than its rounded height so neighbours overlap. Example:
        // height 23 gives h 1.4375; band 0 covers 0..2 and band 15 starts at 22.
        c->Rectangle(r.Left, r.Top + Round(i * h), r.Right, r.Top + Round(i * h) + Round(h) + 1);
    }
    if (frame != clNone) {
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Pen()->SetColor(frame);
        c->Rectangle(r);
    }
}

void TExGridButton::Paint()
{
    TCanvas* c = Canvas();
    // The state is derived from Enabled on each paint: a disabled control cancels any press, and
    // re-enabling restores exclusive for a grouped down button, otherwise up.
    if (!Enabled()) {
        FState = TButtonState::bsDisabled;
        FDragging = false;
    } else if (FState == TButtonState::bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
    }
    if (FStyle == TExGridButtonStyle::tasCheck && FDown) FState = TButtonState::bsDown;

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
        bool themed = false;
        // The themed push-button background needs a system with themes, FAutoXPStyle, common
        // controls 6, an active theme and a parent window; otherwise, or if drawing fails, the
        // classic frame is drawn.
        if (sys::SystemInfo().IsXPOrLater() && FAutoXPStyle && FIsComCtl6 && IsThemeActive() && Parent()) {
            if (const HTHEME theme = OpenThemeData(Parent(), "button")) {
                // The push-button state: pressed takes precedence over hot, and normal is the
                // fallback.
                const int state = IsPressed(FState) ? 3 : (hot ? 2 : 1);
                themed = DrawThemeBackground(theme, *c, 1, state, r, nullptr);
                CloseThemeData(theme);
            }
        }
        if (!themed) {
            uint32_t state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
            if (IsPressed(FState)) state |= DFCS_PUSHED;
            c->DrawFrameControl(r, DFC_BUTTON, state);
        }
    } else {
        // Shrinks by one pixel when there is no down border or corners are rounded, leaving room
        // for roundFrame, which grows the rectangle back by one.
        if (FBorderDownColor == clNone || FRounded) InflateRect(r, -1, -1);
        if (hot) {
            TColor fill = down ? FColorDown : FColorHot;
            TColor end = down ? FColorDownTo : FColorHotTo;
            TColor pen = down ? FBorderDownColor : FBorderHotColor;
            // A check button that is down but not being pressed uses the checked colours while
            // hot.
            if (FStyle == TExGridButtonStyle::tasCheck && FDown && !down) {
                fill = FColorChecked;
                end = FColorCheckedTo;
                pen = FBorderDownColor;
            }
            // Rounded buttons draw their border afterwards with RoundRect, so the gradient or fill
            // gets no square frame.
            if (FRounded) pen = clNone;
            if (end != clNone) {
                ButtonGradient(fill, end, r, pen);
            } else {
                // Without a border colour the frame is drawn in the fill colour, so none shows.
                if (pen == clNone) pen = fill;
                fillRect(fill, pen);
            }
            if (FRounded) roundFrame(down ? FBorderDownColor : FBorderHotColor);
            if (FDropDownButton) {
                c->Pen()->SetColor(down ? FBorderDownColor : FBorderHotColor);
                // A separator line marks the 12-pixel drop-down zone, matching the test in
                // MouseDown.
                c->MoveTo(r.Right - 12, r.Top);
                c->LineTo(r.Right - 12, r.Bottom);
            }
        } else {
            if (FStyle == TExGridButtonStyle::tasCheck && FDown) {
                if (FColorCheckedTo != clNone) ButtonGradient(FColorChecked, FColorCheckedTo, r, FBorderDownColor);
                else fillRect(FColorChecked, FBorderDownColor != clNone ? FBorderDownColor : FColorChecked);
            } else if (FColorTo != clNone) {
                ButtonGradient(Color(), FColorTo, r, FRounded ? clNone : (FDown ? FBorderDownColor : FBorderColor));
            } else {
                c->Brush()->SetStyle(TBrushStyle::bsSolid);
                c->Brush()->SetColor(Color());
                c->FillRect(r);
            }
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
        // Glyph and text are laid out inside the frame.
        InflateRect(r, -1, -1);
    }

    TPoint offset{0, 0};
    if (IsPressed(FState)) {
        // Exclusive buttons that are not showing the hot look repaint with the checked colours
        // over the background.
        if (FState == TButtonState::bsExclusive && (!FFlat || !hot)) {
            TRect q = r;
            InflateRect(q, 1, 1);
            const TColor frame = FDown ? FBorderDownColor : FBorderColor;
            if (FColorCheckedTo != clNone) {
                ButtonGradient(FColorChecked, FColorCheckedTo, q, frame);
            } else {
                c->Brush()->SetStyle(TBrushStyle::bsSolid);
                c->Brush()->SetColor(FColorChecked);
                c->FillRect(q);
            }
        }
        // Non-flat pushed buttons shift their content one pixel down and right; flat, hot, shaded
        // buttons lift it one pixel up and left instead.
        if (!FFlat && !Designing()) offset = {1, 1};
    } else if (FFlat && hot && FShaded && !Designing()) {
        offset = {-1, -1};
    }

    if (FDropDownButton) {
        const int m = r.Top + (r.Bottom - r.Top) / 2;
        const TColor fc = Font()->Color();
        c->Pen()->SetColor(fc);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(fc);
        // A small filled triangle in the font colour; the rectangle is then narrowed by 12 so
        // glyph and text are laid out left of the drop-down zone.
        c->Polygon({{r.Right - 8, m - 1}, {r.Right - 4, m - 1}, {r.Right - 6, m + 1}});
        r.Right -= 12;
    }

    // A grouped down button passes bsDown, so its caption does not get the hot shaded shift in
    // DrawGlyphAndText.
    DrawGlyphAndText(r, offset, FDown && FGroupIndex != 0 ? TButtonState::bsDown : FState);
}

void TExGridButton::DrawGlyphAndText(const TRect& q, TPoint o, TButtonState s)
{
    TCanvas* c = Canvas();
    const TSize g = FGlyph->Empty() ? TSize{0, 0} : TSize{FGlyph->Width(), FGlyph->Height()};
    TSize t{0, 0};
    const std::string caption = Caption();
    if (!caption.empty()) {
        TRect tr{0, 0, q.Width(), 0};
        // The caption is measured against the available width, and t becomes its drawn width and
        // height.
        c->DrawText(caption, tr, DT_CALCRECT);
        t = TSize{tr.Right - tr.Left, tr.Bottom - tr.Top};
    }
    const TGridGlyphLayout lay = CalcGridGlyphLayout(TSize{q.Width(), q.Height()}, g, t, FLayout, FMargin, FSpacing);
    TPoint gp{lay.GlyphPos.X + q.Left + o.X, lay.GlyphPos.Y + q.Top + o.Y};
    TRect tr = lay.TextBounds;
    OffsetRect(tr, q.Left + o.X, q.Top + o.Y);
    // A glyph without caption sits at the control's top-left corner.
    if (caption.empty()) gp = TPoint{0, 0};
    DrawStateGlyph(gp, !caption.empty());
    // While the glyph rises by (-1,-1), the text moves by (1,1), in the opposite direction.
    if (!IsPressed(s) && Hot() && FShaded && FFlat) OffsetRect(tr, 1, 1);
    if (FShowCaption) DrawCaptionText(tr);
}

void TExGridButton::DrawStateGlyph(TPoint pos, bool hasCaption)
{
    // Reads the pointer flag directly, so in design mode or when disabled the shade test can still
    // see hot.
    const bool hot = FMouseInControl;
    TBitmap* bmp = FGlyph.get();
    if (IsPressed(FState)) {
        if (!FGlyphDown->Empty()) bmp = FGlyphDown.get();
    } else if (hot) {
        if (!FGlyphHot->Empty() && !Designing()) bmp = FGlyphHot.get();
    }
    // Disabled overrides every other choice; without a disabled glyph the normal glyph is used.
    if (!Enabled()) bmp = FGlyphDisabled->Empty() ? FGlyph.get() : FGlyphDisabled.get();
    if (bmp->Empty()) return;
    TCanvas* c = Canvas();
    // The grey silhouette is drawn first, offset by 2 when there is a caption, so it shows as a
    // shadow behind the glyph.
    if (hot && FShaded && Enabled() && FState != TButtonState::bsDown && !FGlyphShade->Empty()) {
        TBitmap shade;
        shade.Assign(FGlyphShade.get());
        // Transparent copies are drawn, so the shared bitmaps themselves are left unchanged.
        shade.SetTransparent(true);
        const TPoint sp = hasCaption ? TPoint{pos.X + 2, pos.Y + 2} : pos;
        c->Draw(sp.X, sp.Y, &shade);
    }
    TBitmap glyph;
    glyph.Assign(bmp);
    glyph.SetTransparent(true);
    c->Draw(pos.X, pos.Y, &glyph);
}

void TExGridButton::DrawCaptionText(TRect r)
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->SetBkMode(TRANSPARENT);
    const std::string caption = Caption();
    // Disabled text is drawn twice: first in the highlight colour one pixel down and right, then
    // in the shadow colour on top, which gives an etched look.
    if (FState == TButtonState::bsDisabled) {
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

} // namespace gridbase
