// The caption panel's data: its companions (caption, status bar, auto-size,
// position), property setters, collapse and expand, auto-size, child
// alignment and the form-file value FullHeight.
#include "controls/ExPanel.h"

#include <algorithm>
#include <utility>

#include "controls/ThemeBinding.h"
#include "controls/VersionText.h"
#include "htmltext/GrdHTMLE.h"
#include "htmltext/PictureContainer.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StepPause.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace controls {

using namespace gui;

namespace {
void CopyBitmap(TBitmap& into, const TBitmap* from)
{
    if (from && from != &into) into.Assign(from);
}
} // namespace

// ------------------------------------------------------------ TPanelCaption

TPanelCaption::TPanelCaption()
    : FFont(std::make_unique<TFont>()), FMinGlyph(std::make_unique<TBitmap>()),
      FMaxGlyph(std::make_unique<TBitmap>()), FCloseMinGlyph(std::make_unique<TBitmap>()),
      FCloseMaxGlyph(std::make_unique<TBitmap>()), FBackground(std::make_unique<TBitmap>())
{
    FFont->SetColor(clHighlightText);
    // Font changes are routed into Changed, so editing the caption font through its own setters
    // raises the same notice as any caption property and reaches the panel's realign and repaint.
    FFont->OnChange = [this](rtl::TObject*) { Changed(); };
}

TPanelCaption::~TPanelCaption() = default;

// The handler is copied before it is called, so a handler that reassigns OnChange does not affect
// the call in progress; with no handler set, nothing happens.
void TPanelCaption::Changed()
{
    if (const auto handler = OnChange) handler(this);
}

// Shade changes raise OnShadeChange first, so the owner can rebuild its shaded header, and then
// the plain OnChange, so listeners of OnChange also see shade edits.
void TPanelCaption::ShadeChanged()
{
    if (const auto handler = OnShadeChange) handler(this);
    Changed();
}

void TPanelCaption::SetHeight(int v)
{
    if (v == FHeight) return;
    FHeight = v;
    Changed();
}

// Unlike the other caption setters, the text notifies even when the value is unchanged.
void TPanelCaption::SetText(const std::string& v)
{
    FText = v;
    Changed();
}

void TPanelCaption::SetColor(TColor v)
{
    if (v == FColor) return;
    FColor = v;
    ShadeChanged();
}

// Visibility notifies even when unchanged, and then also raises OnStateChange, which the panel
// maps to CollapsChanged.
void TPanelCaption::SetVisible(bool v)
{
    FVisible = v;
    Changed();
    if (const auto handler = OnStateChange) handler(this);
}

void TPanelCaption::SetCloseButton(bool v)
{
    if (v == FCloseButton) return;
    FCloseButton = v;
    Changed();
}

void TPanelCaption::SetMinMaxButton(bool v)
{
    if (v == FMinMaxButton) return;
    FMinMaxButton = v;
    Changed();
}

void TPanelCaption::SetMinMaxButtonColor(TColor v)
{
    if (v == FMinMaxButtonColor) return;
    FMinMaxButtonColor = v;
    Changed();
}

void TPanelCaption::SetCloseButtonColor(TColor v)
{
    if (v == FCloseButtonColor) return;
    FCloseButtonColor = v;
    Changed();
}

// The min and max glyph setters copy the bitmap without raising any notice, while the close-glyph
// setters below also call Changed.
void TPanelCaption::SetMinGlyph(const TBitmap* b) { CopyBitmap(*FMinGlyph, b); }
void TPanelCaption::SetMaxGlyph(const TBitmap* b) { CopyBitmap(*FMaxGlyph, b); }

void TPanelCaption::SetCloseMinGlyph(const TBitmap* b)
{
    CopyBitmap(*FCloseMinGlyph, b);
    Changed();
}

void TPanelCaption::SetCloseMaxGlyph(const TBitmap* b)
{
    CopyBitmap(*FCloseMaxGlyph, b);
    Changed();
}

void TPanelCaption::SetCloseColor(TColor v)
{
    if (v == FCloseColor) return;
    FCloseColor = v;
    Changed();
}

void TPanelCaption::SetShadeLight(int v)
{
    // Values below 200 are raised to 200: SetShadeLight(150) stores 200, while SetShadeLight(255)
    // stores 255.
    FShadeLight = std::max(v, 200);
    ShadeChanged();
}

void TPanelCaption::SetShadeGrain(uint8_t v)
{
    FShadeGrain = v;
    ShadeChanged();
}

void TPanelCaption::SetShadeType(TShadeType v)
{
    FShadeType = v;
    ShadeChanged();
}

void TPanelCaption::SetShape(TCaptionShape v)
{
    FShape = v;
    ShadeChanged();
}

void TPanelCaption::SetFlat(bool v)
{
    FFlat = v;
    ShadeChanged();
}

void TPanelCaption::SetBackground(const TBitmap* b)
{
    CopyBitmap(*FBackground, b);
    ShadeChanged();
}

void TPanelCaption::SetIndent(int v)
{
    if (v == FIndent) return;
    FIndent = v;
    Changed();
}

void TPanelCaption::SetTopIndent(int v)
{
    if (v == FTopIndent) return;
    FTopIndent = v;
    Changed();
}

void TPanelCaption::SetColorTo(TColor v)
{
    FColorTo = v;
    Changed();
}

// A position change raises only OnPositionChange, not OnChange; the panel answers it by re-running
// auto-size, reshading the header and repainting.
void TPanelCaption::SetPosition(TCaptionPosition v)
{
    if (v == FPosition) return;
    FPosition = v;
    if (const auto handler = OnPositionChange) handler(this);
}

void TPanelCaption::SetGradientDirection(TGradientDirection v)
{
    FGradientDirection = v;
    Changed();
}

// A source that is not a caption falls back to the base Assign, and assigning a caption to itself
// does nothing. Most fields pass through their setters, so the owner receives notices during the
// copy. The button position and the two hover colours are copied directly, with no notice. Text,
// visibility, position and top indent keep their current values.
void TPanelCaption::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TPanelCaption*>(source);
    if (!s) {
        rtl::TPersistent::Assign(source);
        return;
    }
    if (s == this) return;
    SetBackground(s->Background());
    FButtonPosition = s->FButtonPosition;
    SetColor(s->FColor);
    SetColorTo(s->FColorTo);
    SetCloseColor(s->FCloseColor);
    SetCloseButton(s->FCloseButton);
    SetCloseButtonColor(s->FCloseButtonColor);
    FCloseButtonHoverColor = s->FCloseButtonHoverColor;
    SetCloseMinGlyph(s->CloseMinGlyph());
    SetCloseMaxGlyph(s->CloseMaxGlyph());
    SetFlat(s->FFlat);
    FFont->Assign(s->Font());
    SetHeight(s->FHeight);
    SetIndent(s->FIndent);
    SetMaxGlyph(s->MaxGlyph());
    SetMinGlyph(s->MinGlyph());
    SetMinMaxButton(s->FMinMaxButton);
    SetMinMaxButtonColor(s->FMinMaxButtonColor);
    FMinMaxButtonHoverColor = s->FMinMaxButtonHoverColor;
    // Each shade setter fires ShadeChanged, so one Assign can rebuild the shaded header several
    // times.
    SetShadeLight(s->FShadeLight);
    SetShadeGrain(s->FShadeGrain);
    SetShadeType(s->FShadeType);
    SetShape(s->FShape);
    SetGradientDirection(s->FGradientDirection);
}

// ---------------------------------------------------------- TPanelStatusBar

TPanelStatusBar::TPanelStatusBar() : FFont(std::make_unique<TFont>())
{
    // The status bar font starts with this face name, and its font changes flow through Changed to
    // the panel's Invalidate.
    FFont->SetName("Tahoma");
    FFont->OnChange = [this](rtl::TObject*) { Changed(); };
}

TPanelStatusBar::~TPanelStatusBar() = default;

void TPanelStatusBar::Changed()
{
    if (const auto handler = OnChange) handler(this);
}

// Each setter notifies only a change.
void TPanelStatusBar::SetImageIndex(int v)
{
    if (v == FImageIndex) return;
    FImageIndex = v;
    Changed();
}

void TPanelStatusBar::SetColor(TColor v)
{
    if (v == FColor) return;
    FColor = v;
    Changed();
}

void TPanelStatusBar::SetColorTo(TColor v)
{
    if (v == FColorTo) return;
    FColorTo = v;
    Changed();
}

void TPanelStatusBar::SetGradientDirection(TGradientDirection v)
{
    if (v == FGradientDirection) return;
    FGradientDirection = v;
    Changed();
}

void TPanelStatusBar::SetVisible(bool v)
{
    if (v == FVisible) return;
    FVisible = v;
    Changed();
}

void TPanelStatusBar::SetHeight(int v)
{
    if (v == FHeight) return;
    FHeight = v;
    Changed();
}

void TPanelStatusBar::SetBevelInner(bool v)
{
    if (v == FBevelInner) return;
    FBevelInner = v;
    Changed();
}

void TPanelStatusBar::SetBorderStyle(TBorderStyle v)
{
    if (v == FBorderStyle) return;
    FBorderStyle = v;
    Changed();
}

void TPanelStatusBar::SetBorderColor(TColor v)
{
    if (v == FBorderColor) return;
    FBorderColor = v;
    Changed();
}

void TPanelStatusBar::SetText(const std::string& v)
{
    if (v == FText) return;
    FText = v;
    Changed();
}

// Unlike the caption, a source of any other class is ignored without error, and so is the object
// itself. Only colours, gradient, border and font are copied; visibility, height, text and image
// index keep their values.
void TPanelStatusBar::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TPanelStatusBar*>(source);
    if (!s || s == this) return;
    SetColor(s->FColor);
    SetColorTo(s->FColorTo);
    SetGradientDirection(s->FGradientDirection);
    SetBorderStyle(s->FBorderStyle);
    SetBorderColor(s->FBorderColor);
    FFont->Assign(s->Font());
}

// ---------------------------------------------------------------- TAutoSize

void TAutoSize::SetEnabled(bool v)
{
    // Enabling auto-size runs the owner's DoAutoSize at once. Disabling it leaves the current size
    // as it is. With no owner, the flag is only stored.
    FEnabled = v;
    if (v && FOwner) FOwner->DoAutoSize();
}

// The width and height flags are copied before SetEnabled, so the auto-size that SetEnabled may
// trigger already uses the copied flags.
void TAutoSize::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TAutoSize*>(source);
    if (!s) {
        rtl::TPersistent::Assign(source);
        return;
    }
    FHeight = s->FHeight;
    FWidth = s->FWidth;
    SetEnabled(s->FEnabled);
}

// ----------------------------------------------------------- TCustomExPanel

TCustomExPanel::TCustomExPanel(rtl::TComponent* owner)
    : TCustomPanel(owner), FCaption(std::make_unique<TPanelCaption>()),
      FStatusBar(std::make_unique<TPanelStatusBar>()), FPosition(std::make_unique<TPanelPosition>(this)),
      FAutoSize(std::make_unique<TAutoSize>(this)), FBackground(std::make_unique<TExImage>()),
      FCache(std::make_unique<htmltext::THTMLPictureCache>()), FShade(std::make_unique<TBitmap>())
{
    // With csSetCaption excluded and the inherited caption cleared, the control's own Caption
    // stays empty; the panel's text is kept in FText and set through SetText.
    ControlStyleRef().Exclude(TControlStyleItem::csSetCaption);
    TControl::SetCaption("");
    SetDoubleBuffered(true);
    SetShowCaption(false);
    // FOldColor and FFullHeight start from the current colour and height, so an expand that comes
    // before any collapse has sensible values to restore.
    FOldColor = Color();
    FFullHeight = Height();
    FIsXP = true;   // the desktop counts as a system with themes
    // Caption notices map to realign and repaint, header reshading, collapse state, and auto-size;
    // status bar and background changes only repaint.
    FCaption->OnChange = [this](rtl::TObject* s) { CaptionChanged(s); };
    FCaption->OnShadeChange = [this](rtl::TObject* s) { CaptionShadeChanged(s); };
    FCaption->OnStateChange = [this](rtl::TObject* s) { CaptionStateChanged(s); };
    FCaption->OnPositionChange = [this](rtl::TObject* s) { CaptionPositionChanged(s); };
    FStatusBar->OnChange = [this](rtl::TObject*) { Invalidate(); };
    FBackground->OnChange = [this](rtl::TObject*) { Invalidate(); };
}

// The guard chain is walked through prev, so every RunCollaps frame nested on the stack, one per
// chained round, is told the panel is gone.
TCustomExPanel::~TCustomExPanel()
{
    // A collapse loop still running on the stack learns that the panel is gone.
    for (TAliveGuard* g = FAliveGuard; g; g = g->prev) g->alive = false;
    // Destroying the panel by itself saves nothing (only the window's end does).
    FPosition.reset();
}

std::string TCustomExPanel::Version() const { return VersionText(GetVersionNr()); }

// The panel counts as themed only when FIsXP is set and the theme service also reports an active
// theme.
bool TCustomExPanel::IsThemed() const { return FIsXP && APXPVS().ThemeActive(); }

// -- size

void TCustomExPanel::SetHeight(int v)
{
    const rtl::TFreeWatch self(this);  // a resize handler may free the panel
    TControl::SetHeight(v);
    if (self.Gone()) return;
    // FFullHeight tracks the expanded extent along the caption's axis: height for a top caption,
    // width for a left one. Sizes set while the panel is collapsed or animating are ignored, so an
    // expand returns to the last expanded size. For example, a top-caption panel set to 300 stores
    // 300; after collapsing, SetHeight(40) leaves it at 300.
    if (!FCollaps && !FCollapsing && FCaption->Position() == TCaptionPosition::cpTop) FFullHeight = v;
}

void TCustomExPanel::SetWidth(int v)
{
    const rtl::TFreeWatch self(this);  // a resize handler may free the panel
    TControl::SetWidth(v);
    if (self.Gone()) return;
    // This is the width counterpart of SetHeight: it only updates FFullHeight for a left caption
    // in the expanded, idle state.
    if (!FCollaps && !FCollapsing && FCaption->Position() == TCaptionPosition::cpLeft) FFullHeight = v;
}

void TCustomExPanel::SetBounds(int left, int top, int width, int height)
{
    const rtl::TFreeWatch self(this);  // OnResize may free the panel
    TCustomPanel::SetBounds(left, top, width, height);
    if (self.Gone()) return;
    // At design time, the parent arranger is told of every bounds change, including moves.
    if (IsDesigning()) Synchronize();
    // Children and the panel are invalidated only when the size differs from the one saved at the
    // previous call; a pure move repaints nothing here.
    if (Width() != FLastWidth || Height() != FLastHeight) {
        for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
        Invalidate();
    }
    FLastWidth = Width();
    FLastHeight = Height();
}

// -- collapse and expand

void TCustomExPanel::SetChildrenVisible(bool visible)
{
    // Hiding first records the children that were already hidden and then hides every child.
    // Showing makes visible every child that is not in that list, then empties the list. For
    // example, with A visible and B hidden: after hiding, the list is {B}; after showing, A is
    // visible again and B stays hidden.
    if (!visible) {
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (!c->Visible()) FHiddenChildren.push_back(c);
            c->SetVisible(false);
        }
        return;
    }
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (std::find(FHiddenChildren.begin(), FHiddenChildren.end(), c) == FHiddenChildren.end())
            c->SetVisible(true);
    }
    FHiddenChildren.clear();
}

void TCustomExPanel::SetCollaps(bool v)
{
    {
        // A caller's handler may free the panel here too.
        rtl::TFreeWatch self(this);
        // Events fire before the change takes effect: OnMaximize when a collapsed panel is asked
        // to expand, OnMinimize when an expanded one is asked to collapse. Neither fires when the
        // request matches the current state.
        if (FCollaps && !v) {
            if (const auto handler = OnMaximize) handler(this);
        }
        if (self.Gone()) return;
        if (v && !FCollaps) {
            if (const auto handler = OnMinimize) handler(this);
        }
        if (self.Gone()) return;
    }
    if (FCollapsing) {
        // Asked during the animation: the last word is carried out when it
        // ends, so that the event just fired tells of a change that happens.
        FCollapsAsked.reset();
        // FCollaps already holds the animation's target here, so only a request for the other
        // state is queued, and a request for the target cancels any earlier queued one. For
        // example, during a collapse, SetCollaps(false) queues false; a following SetCollaps(true)
        // clears it.
        if (v != FCollaps) FCollapsAsked = v;
        return;
    }
    RunCollaps(v);
}

void TCustomExPanel::RunCollaps(bool v, int round)
{
    // round counts chained runs. A request queued during one run starts another, and this stops
    // once round reaches kRounds, so handlers that keep asking cannot recurse without end; the
    // request past that point is dropped.
    constexpr int kRounds = 8;
    FCollapsAsked.reset();  // one asked during a run that raised is dropped
    // A handler or a message pumped during the animation may free the panel:
    // the loop stops as soon as it learns so and touches nothing after.
    // However the call ends -- also by a handler's exception -- the guard
    // leaves the panel's list, unless the panel is gone.
    TAliveGuard guard{true, FAliveGuard};
    // This call's guard is pushed onto the chain that the destructor walks, so the guard learns if
    // the panel is freed during any step below.
    FAliveGuard = &guard;
    auto unlink = rtl::OnScopeExit([this, &guard] {
        if (guard.alive) FAliveGuard = guard.prev;
    });
    // Only a real state change animates. CollapsChanged and OnEndCollapsExpand still run when v
    // equals the current state.
    if (v != FCollaps) {
        ChangeCollapsState(v, guard);
        if (!guard.alive) return;
    }
    CollapsChanged();
    if (!guard.alive) return;
    if (const auto handler = OnEndCollapsExpand) handler(this);
    if (!guard.alive) return;
    // The guard is unlinked here by hand, with the scope-exit action dismissed, so the unlink is
    // not done twice before the release or the chained run below.
    unlink.Dismiss();
    FAliveGuard = guard.prev;
    // A close with FreeOnClose handled during the animation frees the panel now.
    if (FReleasePending && !FCollapsing) {
        FReleasePending = false;
        FCollapsAsked.reset();
        ReleaseLater();
        return;
    }
    if (!FCollapsing && FCollapsAsked) {
        // The queued request is taken and cleared before recursing, so the nested run starts with
        // nothing pending.
        const bool asked = *std::exchange(FCollapsAsked, std::nullopt);
        if (round < kRounds) RunCollaps(asked, round + 1);
    }
}

void TCustomExPanel::ChangeCollapsState(bool v, TAliveGuard& guard)
{
    // FCollapsing stays set for the whole change and is cleared on any exit while the panel lives;
    // SetHeight and SetWidth check it, so animation steps never overwrite FFullHeight.
    FCollapsing = true;
    auto done = rtl::OnScopeExit([this, &guard] {
        if (guard.alive) FCollapsing = false;
    });
    // FCollaps takes the target before the animation, so requests made during it are compared
    // against the target.
    FCollaps = v;
    // While loading from a form file, only the flag is stored; there is no animation and no size
    // change.
    if (IsLoading()) return;
    try {
        // A false result means the panel was freed during the animation, so nothing after that
        // touches it.
        if (!AnimateCollaps(v, guard)) return;
        Synchronize();
    } catch (...) {
        // A handler raised during the animation: the panel still takes the
        // state it was given (never a size half-way), then the fault goes on
        // to the caller.
        if (guard.alive) SettleCollaps(v);
        throw;
    }
}

bool TCustomExPanel::AnimateCollaps(bool v, const TAliveGuard& guard)
{
    // H is the caption height and SB the status bar height, counted only when the bar is visible;
    // both are read once, before any step.
    const int H = FCaption->Height();
    const int SB = FStatusBar->Visible() ? FStatusBar->Height() : 0;
    const int BW = BorderWidth();
    const int N = FCollapsSteps;
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    // One step's pause: pending messages, the parent group re-arranged to
    // the new size, then the delay (the group shows the step while the
    // animation waits).
    auto pump = [&]() {
        Application->ProcessMessages();
        if (!guard.alive) return false;
        Synchronize();
        if (!guard.alive) return false;
        ProcessMessagesAndSleep(FCollapsDelay);
        return guard.alive;
    };
    auto grow = [&](int by) {
        // The TControl setters are called directly, bypassing this class's overrides, so each step
        // leaves FFullHeight untouched.
        if (top) TControl::SetHeight(Height() + by);
        else TControl::SetWidth(Width() + by);
    };
    if (v) {
        // Collapsing first saves the current expanded extent, which a later expand grows back to.
        FFullHeight = top ? Height() : Width();
        if (FAutoHideChildren) SetChildrenVisible(false);
        if (!guard.alive) return false;
        FOldColor = Color();
        // The collapse colour is applied, and restored on expand, only when there are steps; with
        // N at 0 the size jumps straight to its final value.
        if (N > 0) {
            SetColor(FCollapsColor);
            // The span down to the collapsed size is split into N equal integer steps. For
            // example, height 200, caption 20, no status bar, border 2 and N=4 gives
            // (200-20-0-4)/4 = 44 per step, leaving 24; SetFinalExtent then snaps to the exact
            // collapsed size.
            const int step = top ? (Height() - H - SB - 2 * BW) / N : (Width() - H - SB) / N;
            for (int i = 0; i < N; ++i) {
                grow(-step);
                if (!pump()) return false;
            }
        }
    } else if (N > 0) {
        SetColor(FOldColor);
        // Expanding adds the same amount each step, for example (200-20-0)/4 = 45 with a
        // FFullHeight of 200; any rounding remainder is absorbed by SetFinalExtent.
        const int step = (FFullHeight - H - SB) / N;
        for (int i = 0; i < N; ++i) {
            grow(step);
            if (!pump()) return false;
        }
    }
    SetFinalExtent(v);
    if (!guard.alive) return false;
    // Children hidden for the collapse are shown again only after the final expanded size is set.
    if (!v && FAutoHideChildren) SetChildrenVisible(true);
    return guard.alive;
}

void TCustomExPanel::SetFinalExtent(bool collapsed)
{
    // The collapsed size comes from CollapsedExtent and the expanded size from FFullHeight. It is
    // applied along the caption's axis through the base setters, as in the animation.
    const int extent = collapsed ? CollapsedExtent() : FFullHeight;
    if (FCaption->Position() == TCaptionPosition::cpTop) TControl::SetHeight(extent);
    else TControl::SetWidth(extent);
}

void TCustomExPanel::SettleCollaps(bool v)
{
    // Each step on its own: a handler that raises again here does not stop
    // the others (the first fault is the one the caller gets).
    auto quietly = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    quietly([&] { SetFinalExtent(v); });
    if (!v && FAutoHideChildren) quietly([&] { SetChildrenVisible(true); });
    quietly([&] { Synchronize(); });
}

int TCustomExPanel::CollapsedExtent() const
{
    // For example, caption 20, a visible status bar of 18, border 3 and a shadow give an extra of
    // 3+4=7. A top caption yields 20+18-2+7 = 43; a left caption yields 20+18+7 = 45.
    const int extra = (BorderWidth() > 0 && FBorderShadow) ? BorderWidth() + 4 : 0;
    const int SB = FStatusBar->Visible() ? FStatusBar->Height() : 0;
    const int H = FCaption->Height();
    return FCaption->Position() == TCaptionPosition::cpTop ? H + SB - 2 + extra : H + SB + extra;
}

// -- companions and plain setters

void TCustomExPanel::SetAutoSize(const TAutoSize* a)
{
    // A null argument, or a call while loading, is ignored. Otherwise the values are copied, and
    // TAutoSize::Assign may run DoAutoSize.
    if (!a || IsLoading()) return;
    FAutoSize->Assign(a);
}

// These store and repaint, changed or not.
void TCustomExPanel::SetBackgroundPosition(TBackGroundPosition v)
{
    FBackgroundPosition = v;
    Invalidate();
}

void TCustomExPanel::SetURLColor(TColor v)
{
    FURLColor = v;
    Invalidate();
}

void TCustomExPanel::SetShadowColor(TColor v)
{
    FShadowColor = v;
    Invalidate();
}

void TCustomExPanel::SetShadowOffset(int v)
{
    FShadowOffset = v;
    Invalidate();
}

void TCustomExPanel::SetCanSize(bool v)
{
    FCanSize = v;
    Invalidate();
}

void TCustomExPanel::SetBorderShadow(bool v)
{
    FBorderShadow = v;
    Invalidate();
}

void TCustomExPanel::SetTextVAlign(TTextVAlignment v)
{
    FTextVAlign = v;
    Invalidate();
}

void TCustomExPanel::SetGradientDirection(TGradientDirection v)
{
    FGradientDirection = v;
    Invalidate();
}

void TCustomExPanel::SetEllipsis(bool v)
{
    FEllipsis = v;
    Invalidate();
}

void TCustomExPanel::SetBorderColor(TColor v)
{
    FBorderColor = v;
    Invalidate();
}

void TCustomExPanel::SetIndent(int v)
{
    FIndent = v;
    Invalidate();
}

void TCustomExPanel::SetTopIndent(int v)
{
    FTopIndent = v;
    Invalidate();
}

void TCustomExPanel::SetLineSpacing(int v)
{
    FLineSpacing = v;
    Invalidate();
}

void TCustomExPanel::SetColorTo(TColor v)
{
    if (v == FColorTo) return;
    FColorTo = v;
    Invalidate();
}

void TCustomExPanel::SetColorMirror(TColor v)
{
    if (v == FColorMirror) return;
    FColorMirror = v;
    Invalidate();
}

void TCustomExPanel::SetColorMirrorTo(TColor v)
{
    if (v == FColorMirrorTo) return;
    FColorMirrorTo = v;
    Invalidate();
}

void TCustomExPanel::SetText(const std::string& v)
{
    FText = v;
    Invalidate();
    // Auto-size runs after every text change; it returns at once when auto-size is disabled or the
    // panel is loading.
    DoAutoSize();
}

std::string TCustomExPanel::PlainText() const
{
    // The markup is reduced to plain text using the same panel dialect that DrawMarkup renders
    // with.
    return htmltext::MarkupToPlainText(htmltext::TMarkupDialect::mdPanel, FText);
}

void TCustomExPanel::SetImages(TImageList* v)
{
    if (FImages == v) return;
    // The free notification is moved from the old image list to the new one, so Notification
    // clears the pointer if the list is destroyed.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = v;
    if (FImages) FImages->FreeNotification(this);
    Invalidate();
}

void TCustomExPanel::SetPictureContainer(htmltext::TPictureContainer* v)
{
    if (FPictureContainer == v) return;
    if (FPictureContainer) FPictureContainer->RemoveFreeNotification(this);
    FPictureContainer = v;
    if (FPictureContainer) FPictureContainer->FreeNotification(this);
    Invalidate();
}

void TCustomExPanel::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TCustomPanel::Notification(component, operation);
    // Only removals matter: whichever of the image list, picture container or styler is going away
    // is forgotten.
    if (operation != rtl::TOperation::opRemove) return;
    if (component == FImages) FImages = nullptr;
    if (component == FPictureContainer) FPictureContainer = nullptr;
    if (component == FStyler) FStyler = nullptr;
}

void TCustomExPanel::SetCursor(TCursor c)
{
    // FOwnCursor keeps the last cursor set here in step with the control's cursor; Loaded
    // refreshes it too.
    FOwnCursor = c;
    TControl::SetCursor(c);
}

// Updates are not counted: a single EndUpdate turns redraw back on, however many BeginUpdate calls
// came before, and then repaints once.
void TCustomExPanel::BeginUpdate() { Perform(WM_SETREDRAW, 0, 0); }

void TCustomExPanel::EndUpdate()
{
    Perform(WM_SETREDRAW, 1, 0);
    Repaint();
}

void TCustomExPanel::Synchronize()
{
    // Only a parent that implements IPanelArranger is told; with any other parent, or none, this
    // does nothing.
    if (auto* arranger = dynamic_cast<IPanelArranger*>(Parent())) arranger->ChildPanelChanged(this);
}

// -- companions' notices

void TCustomExPanel::CaptionChanged(rtl::TObject*)
{
    // A realign is needed only when there are children, because caption changes move the area that
    // AlignControls leaves for them.
    if (ControlCount() > 0) Realign();
    Invalidate();
}

void TCustomExPanel::CaptionShadeChanged(rtl::TObject*) { ShadeHeader(); }

void TCustomExPanel::CaptionStateChanged(rtl::TObject*) { CollapsChanged(); }

void TCustomExPanel::CaptionPositionChanged(rtl::TObject*)
{
    DoAutoSize();
    ShadeHeader();
    Invalidate();
}

// -- auto-size

void TCustomExPanel::DoAutoSize()
{
    // The text is measured with the panel font. Each axis being auto-sized gets a bound of 65535,
    // so that axis neither wraps nor clips. The other axis uses the current size minus both
    // bevels.
    if (!FAutoSize->Enabled() || IsLoading()) return;
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    const int BV = 2 * BevelWidth();
    const TRect r{0, 0, FAutoSize->Width() ? 65535 : Width() - BV, FAutoSize->Height() ? 65535 : Height() - BV};
    int w = 0, h = 0;
    DrawMarkup(*c, FText, r, true, true, false, -1, -1, -1, &w, &h, nullptr, nullptr, nullptr);
    // For example, with bevel width 1 (BV=2), a measured width of 100, border 2 and indent 4, a
    // top-caption panel becomes 2+104+4 = 110 wide.
    w += 2 * BorderWidth();
    h += 2 * BorderWidth();
    const int H = FCaption->Height();
    const int SB = FStatusBar->Visible() ? FStatusBar->Height() : 0;
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    if (FAutoSize->Width()) {
        if (top) SetWidth(BV + w + FIndent);
        else if (FCaption->Visible()) SetWidth(H + w + SB + BV + FIndent);
        else SetWidth(SB + w + BV + FIndent);
    }
    if (FAutoSize->Height()) {
        // With a left caption, the caption takes width rather than height, so the height is just
        // the text plus bevels and top indent.
        if (!top) SetHeight(BV + h + FTopIndent);
        else if (FCaption->Visible() && FStatusBar->Visible())
            SetHeight(H + h + SB + BV + FTopIndent + 2 * BorderWidth());
        else if (FCaption->Visible()) SetHeight(H + h + BV + FTopIndent);
        else if (FStatusBar->Visible()) SetHeight(SB + h + BV + FTopIndent);
        else SetHeight(BV + h + FTopIndent);
    }
    Synchronize();
}

void TCustomExPanel::Resize()
{
    // The panel is invalidated before the base Resize, which may fire OnResize, so the repaint is
    // queued even if a handler frees the panel.
    Invalidate();
    const rtl::TFreeWatch self(this);  // OnResize may free the panel
    TCustomPanel::Resize();
    if (!self.Gone()) DoAutoSize();
}

// -- child alignment: children stay clear of the caption bar and the status bar

void TCustomExPanel::AlignControls(TControl* control, TRect& rect)
{
    const int H = FCaption->Height();
    const int SB = FStatusBar->Height();
    const bool top = FCaption->Position() == TCaptionPosition::cpTop;
    if (FCaption->Visible()) {
        // When the area's top lies under the caption, it is moved to just below it, minus an
        // overlap of 2: a caption of 24 moves the top to 22.
        if (top && rect.Top < H) rect.Top = H - 2;
        if (!top && rect.Left < H) rect.Left = H - 2;
    }
    if (FStatusBar->Visible()) {
        // The status bar area is cut from the bottom, or from the right for a left caption, so
        // aligned children never cover the bar.
        if (top) rect.Bottom = std::min(rect.Bottom, Height() - SB);
        else rect.Right = std::min(rect.Right, Width() - SB);
    }
    TCustomPanel::AlignControls(control, rect);
}

// -- streaming and copying

void TCustomExPanel::DefineProperties(rtl::TFiler& filer)
{
    TCustomPanel::DefineProperties(filer);
    // FullHeight is stored in the form file, so a panel saved collapsed still knows its expanded
    // size after loading.
    filer.DefineProperty(
        "FullHeight", [this](rtl::TReader& r) { FFullHeight = static_cast<int>(r.ReadInteger()); },
        [this](rtl::TWriter& w) { w.WriteInteger(FFullHeight); }, true);
}

void TCustomExPanel::Loaded()
{
    TCustomPanel::Loaded();
    // The saved position is restored only when FPosition asks for it.
    if (FPosition && FPosition->Save()) {
        const rtl::TFreeWatch self(this);  // a handler the load fires may free the panel
        LoadPosition();
        if (self.Gone()) return;
    }
    // The start values for origin, size, cursor and colour are taken after loading, so they
    // reflect the streamed properties.
    FSizeMoveOrigin = ClientOrigin();
    FSizeMoveSize = {Width(), Height()};
    FOwnCursor = Cursor();
    FOldColor = Color();
    if (FStyler && FStyler->Settings()) ApplySettings(FStyler->Settings());
}

void TCustomExPanel::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TCustomExPanel*>(source);
    // Unlike the companions, copying from anything other than a panel raises EConvertError;
    // assigning a panel to itself does nothing.
    if (!s) throw rtl::EConvertError("Invalid class typecast");
    if (s == this) return;
    FAnchorHint = s->FAnchorHint;
    FAutoHideChildren = s->FAutoHideChildren;
    FBackground->Assign(s->FBackground.get());
    SetBackgroundPosition(s->FBackgroundPosition);
    SetBevelInner(s->BevelInner());
    SetBevelOuter(s->BevelOuter());
    SetBevelWidth(s->BevelWidth());
    SetBorderColor(s->FBorderColor);
    SetBorderShadow(s->FBorderShadow);
    SetBorderStyle(s->BorderStyle());
    FCanMove = s->FCanMove;
    SetCanSize(s->FCanSize);
    FCaption->Assign(s->FCaption.get());
    FCollapsColor = s->FCollapsColor;
    FCollapsDelay = s->FCollapsDelay;
    FCollapsSteps = s->FCollapsSteps;
    SetColor(s->Color());
    SetColorTo(s->FColorTo);
    SetColorMirror(s->FColorMirror);
    SetColorMirrorTo(s->FColorMirrorTo);
    SetCursor(s->Cursor());
    SetEnabled(s->Enabled());
    TControl::SetFont(s->Font());
    FFixedTop = s->FFixedTop;
    FFixedLeft = s->FFixedLeft;
    FFixedHeight = s->FFixedHeight;
    FFixedWidth = s->FFixedWidth;
    FFreeOnClose = s->FFreeOnClose;
    // The height is copied before SetText, so when auto-size is enabled, the size it computes from
    // the new text is the one that stays.
    SetHeight(s->Height());
    SetHint(s->Hint());
    FHover = s->FHover;
    FHoverColor = s->FHoverColor;
    FHoverFontColor = s->FHoverFontColor;
    SetImages(s->FImages);
    SetParentColor(s->ParentColor());
    SetParentFont(s->ParentFont());
    SetParentShowHint(s->ParentShowHint());
    SetPictureContainer(s->FPictureContainer);
    SetPopupMenu(s->PopupMenu());
    FPosition->Assign(s->FPosition.get());
    FStatusBar->Assign(s->FStatusBar.get());
    SetShadowColor(s->FShadowColor);
    SetShadowOffset(s->FShadowOffset);
    SetShowHint(s->ShowHint());
    FShowMoveCursor = s->FShowMoveCursor;
    SetTabStop(s->TabStop());
    SetTag(s->Tag());
    // SetText repaints and then re-runs auto-size with the settings copied above.
    SetText(s->FText);
    SetTextVAlign(s->FTextVAlign);
    SetURLColor(s->FURLColor);
    SetVisible(s->Visible());
}

// -- markup through the panel dialect of the renderer

bool TCustomExPanel::DrawMarkup(TCanvas& c, const std::string& text, const TRect& r, bool wordWrap, bool measure,
                                bool check, int hoverIndex, int px, int py, int* w, int* h, std::string* anchor,
                                int* index, TRect* anchorRect, bool hitTestColours)
{
    htmltext::TMarkupOptions o;
    o.Images = FImages;
    o.PointX = px;
    o.PointY = py;
    o.HoverIndex = hoverIndex;
    // hitTestColours replaces the shadow offset, the hover colours and the shadow colour with
    // fixed values and turns off the hover style.
    o.ShadowOffset = hitTestColours ? 2 : FShadowOffset;
    o.HotSpotCheck = check;
    o.HeightCheck = measure;
    o.HoverStyle = hitTestColours ? false : FHover;
    o.WordWrap = wordWrap;
    o.LinkColor = FURLColor;
    o.HoverColor = hitTestColours ? 0xFF0000 : FHoverColor;
    o.HoverFontColor = hitTestColours ? 0x0000FF : FHoverFontColor;
    o.ShadowColor = hitTestColours ? 0x808080 : FShadowColor;
    o.PictureCache = FCache.get();
    o.PictureContainer = FPictureContainer;
    o.LineSpacing = FLineSpacing;
    htmltext::TMarkupResult res;
    // The width and height are written whenever their pointers are given. On a miss, the anchor is
    // set to empty and the index to -1, while anchorRect keeps its old value. The return value is
    // the hit result.
    const bool hit = htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdPanel, c, text, r, o, res);
    if (w) *w = res.XSize;
    if (h) *h = res.YSize;
    if (anchor) *anchor = hit ? res.AnchorValue : std::string();
    if (index) *index = hit ? res.MouseLink : -1;
    if (anchorRect && hit) *anchorRect = res.HoverRect;
    return hit;
}

} // namespace controls
