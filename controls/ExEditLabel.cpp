// TExEdit: the attached caption label, created with the first caption and
// kept beside the edit (thirteen positions), shown, hidden and enabled with it.

#include "controls/ExEdit.h"

namespace controls {

using namespace gui;

// Keeps a caption label beside the edit. The first SetLabelCaption creates the label under the
// edit's parent and makes the edit its focus control. The label's clicks are passed on to the
// edit's own handlers. UpdateLabel sets the label's look and places it from the position, margin
// and transparency settings. The setters, SetParent and SetBounds call UpdateLabel only once the
// label exists. LabelCaption gives empty text before any caption has been set.
std::string TExEdit::LabelCaption() const { return FLabel ? FLabel->Caption() : std::string(); }

void TExEdit::CreateLabel()
{
    FLabel = new TLabel(this);
    // The label shares the edit's parent, so UpdateLabel can place it with the edit's own Left and
    // Top coordinates.
    FLabel->SetParent(Parent());
    FLabel->SetFocusControl(this);
    FLabel->SetFont(FLabelFont.get());
    FLabel->OnClick = [this](rtl::TObject*) {
        // The handler is read at click time, so a handler assigned after the label exists is still
        // called, and an empty one is skipped.
        if (const auto handler = OnLabelClick) handler(this);
    };
    FLabel->OnDblClick = [this](rtl::TObject*) {
        if (const auto handler = OnLabelDblClick) handler(this);
    };
    FLabel->SetParentFont(ParentFont());
}

void TExEdit::SetLabelCaption(const std::string& s)
{
    // Only the caption setter creates the label; the other setters only store their value until
    // then.
    if (!FLabel) CreateLabel();
    FLabel->SetCaption(s);
    UpdateLabel();
}

void TExEdit::SetLabelPosition(TLabelPosition p)
{
    FLabelPosition = p;
    if (FLabel) UpdateLabel();
}

void TExEdit::SetLabelMargin(int v)
{
    FLabelMargin = v;
    if (FLabel) UpdateLabel();
}

void TExEdit::SetLabelTransparent(bool v)
{
    FLabelTransparent = v;
    if (FLabel) UpdateLabel();
}

void TExEdit::SetLabelAlwaysEnabled(bool v)
{
    FLabelAlwaysEnabled = v;
    // Turning the flag on enables the label at once; turning it off leaves the label as it is.
    if (v && FLabel) FLabel->SetEnabled(true);
    Invalidate();
}

void TExEdit::SetLabelFont(const TFont* f)
{
    // While ParentFont() is set, the given font is not kept.
    if (!ParentFont()) FLabelFont->Assign(f);
    if (FLabel) UpdateLabel();
}

void TExEdit::UpdateLabel()
{
    TLabel* l = FLabel;
    if (!l) return;
    l->SetTransparent(FLabelTransparent);
    l->SetFont(FParentFnt ? Font() : FLabelFont.get());
    // The focus mark survives a move while focused (FocusWidthInc moves it).
    if (FFocusLabel && HasFocus()) {
        TFontStyles st = l->Font()->Style();
        st += TFontStyle::fsBold;
        l->Font()->SetStyle(st);
    }
    // t is the caption's drawn width, or the label's width when it has no canvas; the left
    // positions use it so the text ends m pixels before the edit: Left 100, t 40, m 3 gives left
    // 57.
    int t = l->Width();
    if (TCanvas* c = l->Canvas()) {
        c->SetFont(l->Font());
        t = c->TextWidth(l->Caption());
    }
    const int lw = l->Width(), lh = l->Height(), m = FLabelMargin;
    // Example: Top 10, Height 21, lh 13 gives 10 + 4 = 14.
    const int middle = Top() + (Height() - lh) / 2;
    const int centre = Left() + (Width() - lw) / 2;
    int top = Top(), left = Left();
    switch (FLabelPosition) {
    case TLabelPosition::lpLeftTop: top = Top(); left = Left() - t - m; break;
    case TLabelPosition::lpLeftCenter: top = middle; left = Left() - t - m; break;
    case TLabelPosition::lpLeftBottom: top = Top() + Height() - lh; left = Left() - t - m; break;
    case TLabelPosition::lpTopLeft: top = Top() - lh - m; left = Left(); break;
    case TLabelPosition::lpBottomLeft: top = Top() + Height() + m; left = Left(); break;
    // These three put the label's left edge m pixels left of the edit, without taking off the text
    // width.
    case TLabelPosition::lpLeftTopLeft: top = Top(); left = Left() - m; break;
    case TLabelPosition::lpLeftCenterLeft: top = middle; left = Left() - m; break;
    case TLabelPosition::lpLeftBottomLeft: top = Top() + Height() - lh; left = Left() - m; break;
    case TLabelPosition::lpTopCenter: top = Top() - lh - m; left = centre; break;
    case TLabelPosition::lpBottomCenter: top = Top() + Height() + m; left = centre; break;
    case TLabelPosition::lpRightTop: top = Top(); left = Left() + Width() + m; break;
    case TLabelPosition::lpRightCenter: top = middle; left = Left() + Width() + m; break;
    case TLabelPosition::lpRighBottom: top = Top() + Height() - lh; left = Left() + Width() + m; break;
    }
    l->SetBounds(left, top, lw, lh);
    // The label is shown or hidden with the edit on every update.
    l->SetVisible(Visible());
}

void TExEdit::SetParent(TWinControl* parent)
{
    TCustomEdit::SetParent(parent);
    if (FLabel) {
        FLabel->SetParent(parent);
        UpdateLabel();
    }
}

void TExEdit::SetBounds(int left, int top, int width, int height)
{
    TCustomEdit::SetBounds(left, top, width, height);
    // A label without a parent is not placed.
    if (FLabel && FLabel->Parent()) UpdateLabel();
    if (FFlat) SetFlatRect(true);
}

} // namespace controls
