// Speed buttons: windowless buttons with a glyph, flat look with hover,
// grouped down state; the click comes on release over the button.
#pragma once

#include <memory>
#include <utility>

#include "platform/gui/Controls.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// A button's release: the press (dragging) ends before passOn, the base
// MouseUp that fires the caller's OnMouseUp, so that a raise there still
// ends it: the button is drawn up again (state up, or exclusive while it
// is down) and a later release with no press is no click.  True when a
// press ended and the button is still there (OnMouseUp may free it).
//
//   if (!gui::EndPressAround(*this, FDragging, FDown, FState,
//                            [&] { TGraphicControl::MouseUp(button, shift, x, y); }))
//       return;
template <class PassOn>
bool EndPressAround(TGraphicControl& button, bool& dragging, const bool& down, TButtonState& state, PassOn passOn)
{
    const rtl::TFreeWatch self(&button);
    const bool pressed = std::exchange(dragging, false);
    auto raised = rtl::OnScopeExit([&] {
        if (!pressed || self.Gone()) return;
        state = down ? TButtonState::bsExclusive : TButtonState::bsUp;
        button.Invalidate();
    });
    passOn();
    raised.Dismiss();
    return pressed && !self.Gone();
}

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(rtl::TComponent* owner);
    ~TSpeedButton() override;
    // The glyph strip: NumGlyphs pictures side by side (up, disabled, down,
    // held down); its bottom-left pixel is the transparent colour.
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* b);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int n);
    bool Flat() const { return FFlat; }
    void SetFlat(bool v) { FFlat = v; Invalidate(); }
    bool Down() const { return FDown; }
    // Down needs a GroupIndex; putting one button of a group down lifts the others.
    void SetDown(bool v);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int g) { FGroupIndex = g; }
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool v) { FAllowAllUp = v; }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout l) { FLayout = l; Invalidate(); }
    int Margin() const { return FMargin; }
    void SetMargin(int m) { FMargin = m; Invalidate(); }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int s) { FSpacing = s; Invalidate(); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { FTransparent = v; Invalidate(); }
    TButtonState State() const { return FState; }
    // Whether the pointer is over the button (flat buttons show it).
    bool MouseInControl() const { return FMouseInControl; }
    void Click() override;
    void Dispatch(TMessage& m) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    std::unique_ptr<TBitmap> FGlyph;
    int FNumGlyphs = 1;
    bool FFlat = false;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    bool FTransparent = true;
    TButtonState FState = TButtonState::bsUp;
    bool FDragging = false;
    bool FMouseInControl = false;
};

} // namespace gui
