// TExStringGrid: the graphic layer of a cell: placement of the cell's
// graphic and the drawing of each kind (bitmaps, icons, pictures, check
// boxes in their styles, radio groups and buttons, rotated text, nodes,
// progress bars and pies, range indicators, comments, buttons and
// interfaced objects).
#include <algorithm>
#include <cmath>

#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"
#include "gridbase/ExObj.h"
#include "platform/gui/IconImage.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Themes.h"

namespace grid {

using gui::TGridDrawStateItem;

namespace {

// True only for the four check box kinds. PlaceGraphic uses it so that these kinds, like radio
// buttons, can follow the text's vertical alignment instead of the graphic's own.
bool IsCheckKind(TCellType t)
{
    return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox ||
           t == TCellType::ctRowCheckBox;
}

// A bitmap drawn with the colour of its bottom-left pixel left out.
void DrawTransparent(gui::TCanvas* canvas, const gui::TBitmap* bmp, int x, int y)
{
    // A null bitmap or one with no width or height draws nothing. Otherwise the key colour is read
    // at x 0, y Height-1, and the whole bitmap is copied to x,y with that colour left out.
    if (!bmp || bmp->Width() <= 0 || bmp->Height() <= 0) return;
    const TColor key = const_cast<gui::TBitmap*>(bmp)->Canvas()->Pixels(0, bmp->Height() - 1);
    canvas->BrushCopy({x, y, x + bmp->Width(), y + bmp->Height()}, bmp, {0, 0, bmp->Width(), bmp->Height()}, key);
}

// Maps the text's vertical alignment onto the graphic's. Any value other than centre or bottom,
// top included, gives vaTop.
TCellVAlign FromTextVAlign(TVAlignment va)
{
    switch (va) {
    case TVAlignment::vtaCenter:
        return TCellVAlign::vaCenter;
    case TVAlignment::vtaBottom:
        return TCellVAlign::vaBottom;
    default:
        return TCellVAlign::vaTop;
    }
}

} // namespace

// --- layout ------------------------------------------------------------------------------

TCellGraphicLayout TExStringGrid::GetCellGraphicLayout(int aCol, int aRow)
{
    // When the cell has no graphic, lay goes back with no Graphic set. Otherwise its size, and for
    // some kinds TextShown, are set by the cell type. Types not listed keep lay's defaults.
    TCellGraphicLayout lay;
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g) return lay;
    lay.Graphic = g;
    lay.HAlign = g->CellHAlign();
    lay.VAlign = g->CellVAlign();
    // The size is taken only when the stored object is a gui::TGraphic. Any other object, or none,
    // leaves Width and Height as they were.
    auto graphicSize = [&](const rtl::TObject* o) {
        if (const auto* gr = dynamic_cast<const gui::TGraphic*>(o)) {
            lay.Width = gr->Width();
            lay.Height = gr->Height();
        }
    };
    // One check size serves all four check box kinds. The plain ctCheckBox alone keeps its text
    // shown.
    const int check = ControlLook()->CheckSize();
    switch (g->CellType()) {
    case TCellType::ctBitmap:
        graphicSize(g->CellBitmap());
        break;
    case TCellType::ctIcon:
        graphicSize(g->CellIcon());
        break;
    case TCellType::ctImageList:
    case TCellType::ctDataImage:
        if (FGridImages) {
            lay.Width = FGridImages->Width();
            lay.Height = FGridImages->Height();
        }
        // An image list image keeps its text. A data image hides it, because DataImage reads the
        // image index from that text.
        lay.TextShown = g->CellType() != TCellType::ctDataImage;
        break;
    case TCellType::ctCheckBox:
        lay.Width = lay.Height = check;
        break;
    case TCellType::ctDataCheckBox:
    case TCellType::ctVirtCheckBox:
    case TCellType::ctRowCheckBox:
        lay.Width = lay.Height = check;
        lay.TextShown = false;
        break;
    case TCellType::ctRotated:
    case TCellType::ctRadio:
    case TCellType::ctProgress:
    case TCellType::ctRangeIndicator:
    case TCellType::ctXPProgress:
        lay.TextShown = false;
        break;
    // CellBoolean picks the direction, as Images() draws it. For example, 3 images of 16x16 give
    // 48x16 when true (side by side) and 16x48 when false (stacked).
    case TCellType::ctImages:
        if (FGridImages) {
            const auto* list = dynamic_cast<const gridbase::TIntList*>(g->CellBitmap());
            const int n = list ? list->Count() : 0;
            lay.Width = g->CellBoolean() ? n * FGridImages->Width() : FGridImages->Width();
            lay.Height = g->CellBoolean() ? FGridImages->Height() : n * FGridImages->Height();
        }
        break;
    case TCellType::ctPicture:
    case TCellType::ctFilePicture: {
        // A picture's size is asked of the graphic itself, given the cell's current size.
        const gui::TPoint cs = CellSize(aCol, aRow);
        const gui::TPoint s = g->GetPictureSize(cs.X, cs.Y, true);
        lay.Width = s.X;
        lay.Height = s.Y;
        break;
    }
    case TCellType::ctButton:
    case TCellType::ctBitButton: {
        // No larger than the cell (a negative size is stored as 65535).
        const gui::TPoint cs = CellSize(aCol, aRow);
        // CellIndex holds the width in its low 16 bits and the height in its high 16 bits, and
        // each is capped by the cell. For example, 0x00140050 asks for 80x20, and in a 60x30 cell
        // this gives 60x20. A negative cell size counts as 0.
        lay.Width = std::min(g->CellIndex() & 0xFFFF, std::max(cs.X, 0));
        lay.Height = std::min(static_cast<int>((static_cast<uint32_t>(g->CellIndex()) >> 16) & 0xFFFF), std::max(cs.Y, 0));
        break;
    }
    case TCellType::ctProgressPie:
        // A fixed 20x20, the same rectangle ProgressPie draws the pie in.
        lay.Width = lay.Height = 20;
        break;
    case TCellType::ctInterface:
        if (const auto* d = dynamic_cast<const ICellDrawable*>(g->CellBitmap())) {
            lay.Width = d->Width();
            lay.Height = d->Height();
        }
        break;
    case TCellType::ctRadioButton:
        // Four pixels more than the look's radio size on each side.
        lay.Width = lay.Height = ControlLook()->RadioSize() + 4;
        break;
    default:
        break;
    }
    return lay;
}

// Returns the graphic's rectangle in cell: first horizontally by the graphic's own alignment
// (using the text's width and alignment for before or after text), then vertically. Only haFull
// and vaFull ignore w or h.
gui::TRect TExStringGrid::PlaceGraphic(const TCellGraphic& g, const gui::TRect& cell, int w, int h, int textWidth,
                                       TAlignment textHa, TVAlignment textVa) const
{
    const int left = cell.Left, right = cell.Right, top = cell.Top, bottom = cell.Bottom;
    const int t = textWidth;
    gui::TRect d;
    switch (g.CellHAlign()) {
    case TCellHAlign::haRight:
        // Right-aligned graphics keep one pixel off the right edge. The default case keeps one
        // pixel off the left.
        d.Left = right - w - 1;
        break;
    case TCellHAlign::haCenter:
        // Centred when narrower than the cell, else pinned one pixel in. For example, a cell
        // 0..100 with w 20 gives Left 40, while w 120 gives Left 1.
        d.Left = w < right - left ? left + (right - left - w) / 2 : left + 1;
        break;
    case TCellHAlign::haBeforeText:
        // The graphic goes just before the text. For example, in 0..100 with t 30 and w 16,
        // right-justified text gives max(1, 54) = 54, and centred text gives max(1, 27) = 27.
        // Left-justified text puts the graphic at the cell's start.
        if (textHa == TAlignment::taRightJustify) d.Left = std::max(left + 1, right - t - w);
        else if (textHa == TAlignment::taCenter) d.Left = std::max(left + 1, left + (right - left - t - w) / 2);
        else d.Left = left + 1;
        break;
    case TCellHAlign::haAfterText:
        // The graphic goes just after the text. Right-justified text pins it to the right edge.
        // With centred text in 0..100, t 30 and w 16 give 30 + 27 = 57. With left-justified text
        // it starts right at left + t.
        if (textHa == TAlignment::taRightJustify) d.Left = right - w - 1;
        else if (textHa == TAlignment::taCenter) d.Left = std::max(left + 1, left + t + (right - left - t - w) / 2);
        else d.Left = left + t;
        break;
    case TCellHAlign::haFull:
        d.Left = left;
        break;
    default:
        d.Left = left + 1;
        break;
    }
    // haFull spans the whole cell. Every other alignment is exactly w wide from the Left just
    // found.
    d.Right = g.CellHAlign() == TCellHAlign::haFull ? right : d.Left + w;

    TCellVAlign va = g.CellVAlign();
    const TCellType type = g.CellType();
    // Check boxes and radio buttons take the text's vertical alignment only when it differs from
    // the grid's VAlignment(); otherwise they keep the graphic's own.
    if ((IsCheckKind(type) || type == TCellType::ctRadioButton) && textVa != VAlignment()) va = FromTextVAlign(textVa);
    switch (va) {
    case TCellVAlign::vaBottom:
        d.Top = bottom - h - 1;
        d.Bottom = bottom - 1;
        break;
    case TCellVAlign::vaCenter:
        // Same rule as the horizontal centring. A graphic taller than the cell starts one pixel
        // below the top and runs past the bottom.
        d.Top = h < bottom - top ? top + (bottom - top - h) / 2 : top + 1;
        d.Bottom = d.Top + h;
        break;
    // Flush with the bottom, without the one-pixel margin vaBottom keeps.
    case TCellVAlign::vaUnderText:
        d.Top = bottom - h;
        d.Bottom = bottom;
        break;
    case TCellVAlign::vaFull:
        d.Top = top;
        d.Bottom = bottom;
        break;
    default:
        d.Top = top + 1;
        d.Bottom = top + 1 + h;
        break;
    }
    return d;
}

// --- primitives ------------------------------------------------------------------------

bool TExStringGrid::ThemedControls() const
{
    // Themed drawing needs both the common controls check and an active theme; either one missing
    // gives false.
    return IsComCtl6() && gui::IsThemeActive();
}

void TExStringGrid::DrawGridFrameControl(gui::TCanvas* canvas, const gui::TRect& r, uint32_t type, uint32_t state)
{
    // The frame control is drawn into a local copy, so the caller's const rectangle is never
    // handed to the canvas call.
    gui::TRect rr = r;
    canvas->DrawFrameControl(rr, type, state);
}

void TExStringGrid::DrawGridThemePart(gui::TCanvas* canvas, const std::string& themeClass, int part, int state,
                                      const gui::TRect& r)
{
    // The theme is opened and closed on every call. When no theme opens for the class, nothing is
    // drawn.
    gui::HTHEME theme = gui::OpenThemeData(this, themeClass);
    if (!theme) return;
    gui::DrawThemeBackground(theme, *canvas, part, state, r, nullptr);
    gui::CloseThemeData(theme);
}

void TExStringGrid::DrawGridResource(gui::TCanvas* canvas, const std::string& name, int x, int y)
{
    // The bitmap is loaded by name on every call. A load that raises rtl::Exception draws nothing,
    // and a loaded one is drawn keyed on its bottom-left pixel.
    gui::TBitmap bmp;
    try {
        bmp.LoadFromResourceName(name);
    } catch (const rtl::Exception&) {
        return;  // a missing picture draws nothing
    }
    DrawTransparent(canvas, &bmp, x, y);
}

// --- check boxes and radio buttons -------------------------------------------------------

void TExStringGrid::DrawCheck(gui::TCanvas* canvas, const gui::TRect& rect, bool checked, TControlStyle style,
                              bool enabled)
{
    // The check box in one of the look's styles inside rect. Only the classic and flat styles
    // centre it; the others start at rect's top-left.
    TControlLook* cl = ControlLook();
    // Either look flag makes every check box look enabled, whatever the caller passed.
    if (cl->NoDisabledCheckRadioLook() || cl->CheckAlwaysActive()) enabled = true;
    // csTheme without active themes is drawn as csClassic.
    if (style == TControlStyle::csTheme && !ThemedControls()) style = TControlStyle::csClassic;
    const int s = cl->CheckSize();
    switch (style) {
    case TControlStyle::csClassic:
    case TControlStyle::csFlat: {
        // A CheckSize square centred in rect. For example, rect 0..20 wide with s 13 gives x 3.
        const int x = rect.Left + (rect.Right - rect.Left - s) / 2;
        const int y = rect.Top + (rect.Bottom - rect.Top - s) / 2;
        uint32_t state = gui::DFCS_BUTTONCHECK;
        if (checked) state |= gui::DFCS_CHECKED;
        if (style == TControlStyle::csFlat) state |= gui::DFCS_FLAT;
        if (!enabled) state |= gui::DFCS_INACTIVE;
        DrawGridFrameControl(canvas, {x, y, x + s, y + s}, gui::DFC_BUTTON, state);
        break;
    }
    case TControlStyle::csWinXP:
    case TControlStyle::csKVR: {
        // Resource names are numbered from 1 for csKVR and from 5 for csWinXP; unchecked adds 1
        // and disabled adds 2. For example, csWinXP, unchecked and disabled gives 5+1+2 = 8, so
        // the name is GRDCHK08.
        const int first = style == TControlStyle::csKVR ? 1 : 5;
        const int n = first + (checked ? 0 : 1) + (enabled ? 0 : 2);
        DrawGridResource(canvas, "GRDCHK0" + std::to_string(n), rect.Left, rect.Top);
        break;
    }
    // A filled box with a highlight on the left and top and a shadow on the right and bottom. A
    // checked box adds a tick in the look's colour, or grey when disabled.
    case TControlStyle::csBevelled: {
        const gui::TRect r = rect;
        canvas->Brush()->SetColor(enabled ? gui::clBtnFace : gui::clBtnShadow);
        canvas->Pen()->SetColor(gui::clBtnFace);
        canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        canvas->Pen()->SetColor(gui::clBtnHighlight);
        canvas->MoveTo(r.Left, r.Bottom - 1);
        canvas->LineTo(r.Left, r.Top);
        canvas->LineTo(r.Right - 1, r.Top);
        canvas->Pen()->SetColor(gui::clBtnShadow);
        canvas->LineTo(r.Right - 1, r.Bottom - 1);
        canvas->LineTo(r.Left, r.Bottom - 1);
        if (checked) {
            canvas->Pen()->SetColor(enabled ? cl->Color() : 0x808080);
            canvas->Pen()->SetWidth(1);
            // The tick is laid out from rect's edges and half of CheckSize: two short vertical
            // strokes from mid height down, then two diagonals up to the right.
            const int top = r.Top - 1, bottom = r.Bottom - 1, left = r.Left, right = r.Right;
            canvas->MoveTo(left + 2, top + s / 2);
            canvas->LineTo(left + 2, bottom - 1);
            canvas->MoveTo(left + 3, top + s / 2);
            canvas->LineTo(left + 3, bottom - 2);
            canvas->MoveTo(left + 2, bottom - 1);
            canvas->LineTo(right - 2, top + 3);
            canvas->MoveTo(left + 3, bottom - 1);
            canvas->LineTo(right - 1, top + 3);
        }
        break;
    }
    case TControlStyle::csGlyph:
        DrawTransparent(canvas, checked ? cl->CheckedGlyph() : cl->UnCheckedGlyph(), rect.Left, rect.Top);
        break;
    case TControlStyle::csTheme: {
        // The theme state is picked from checked and enabled alone, and the box is a CheckSize
        // square at rect's top-left.
        const int state = checked ? (enabled ? 5 : 8) : (enabled ? 1 : 4);
        DrawGridThemePart(canvas, "button", 3, state, {rect.Left, rect.Top, rect.Left + s, rect.Top + s});
        break;
    }
    default:
        break;
    }
}

// Draws count radio buttons down rect (up it when reversed) or across it, each with its caption
// when captions has one for it. The brush style and font colour are put back at the end.
void TExStringGrid::DrawRadioGroup(gui::TCanvas* canvas, const gui::TRect& rect, bool reversed, double scale,
                                   TControlStyle style, int aRow, int aCol, bool selected,
                                   const rtl::TStringList* captions, bool disabled, bool horizontal,
                                   int checkedIndex, int count)
{
    TControlLook* cl = ControlLook();
    // Either look flag drops the disabled look for every button.
    if (cl->NoDisabledCheckRadioLook() || cl->RadioAlwaysActive()) disabled = false;
    // Nothing is drawn for zero or negative count, and the canvas is left untouched.
    if (count <= 0) return;
    if (style == TControlStyle::csTheme && !ThemedControls()) style = TControlStyle::csClassic;
    const gui::TBrushStyle oldBrush = canvas->Brush()->Style();
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    const TColor oldFont = canvas->Font()->Color();
    // The selection text colour is used only for a selected cell, with the selection shown and a
    // colour other than clNone.
    if (selected && TBaseGrid::ShowSelection() && SelectionTextColor() != gui::clNone)
        canvas->Font()->SetColor(SelectionTextColor());
    const int S = cl->RadioSize();
    // The height of "gh" sets the distance between vertical buttons in the classic styles.
    const int TH = canvas->TextHeight("gh");
    const int dir = reversed ? -1 : 1;
    const int left = rect.Left, top = rect.Top, width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    // The shown text is fetched only when captions exist, since only the caption rule compares
    // with it.
    const std::string cellText = captions ? GetShownCellText(aCol, aRow) : std::string();
    // sum adds up the widths of the captions drawn so far, so each horizontal button starts after
    // the captions before it.
    int sum = 0;
    for (int i = 1; i <= count; ++i) {
        const bool hasCaption = captions && captions->Count() >= i;
        const std::string caption = hasCaption ? captions->Strings(i - 1) : std::string();
        // The text rule needs captions: a lone radio button is on only by its index.
        const bool checked = checkedIndex == i - 1 || (checkedIndex == -1 && hasCaption && caption == cellText);
        int x = 0, y = 0, cx = 0, cy = 0;
        if (style == TControlStyle::csClassic || style == TControlStyle::csFlat) {
            if (horizontal) {
                // For example, with S 13 and a first caption 40 wide, the second button's x is
                // left + 2 + 13 + 40. Its caption starts scale·S to the right of it, two pixels
                // higher.
                x = (i - 1) * S + sum + left + 2;
                y = top + (height - S) / 2;
                cx = x + static_cast<int>(std::lround(scale * S));
                cy = y - 2;
            } else {
                // Vertical buttons are one text line apart, negative when reversed.
                const int step = (i - 1) * TH * dir;
                if (hasCaption) {
                    x = left + 2;
                    y = top + step + 2;
                    cx = left + 2 + static_cast<int>(std::lround(scale * (S + 4)));
                    cy = top + step;
                } else {
                    // A button with no caption is centred across the cell.
                    x = left + (width - static_cast<int>(std::lround(scale * S))) / 2;
                    y = top + step + 2;
                }
            }
            // The flat box is two pixels larger than the radio size, and both are scaled.
            const int box = static_cast<int>(std::lround(scale * (style == TControlStyle::csFlat ? S + 2 : S)));
            uint32_t state = gui::DFCS_BUTTONRADIO;
            if (style == TControlStyle::csFlat) state |= gui::DFCS_FLAT;
            if (disabled) state |= gui::DFCS_INACTIVE;
            if (checked) state |= gui::DFCS_CHECKED;
            DrawGridFrameControl(canvas, {x, y, x + box, y + box}, gui::DFC_BUTTON, state);
        } else {
            // The bitmap styles put the caption one pixel lower and two pixels nearer the button
            // than the bevelled and theme styles do.
            const bool bitmapStyle = style == TControlStyle::csWinXP || style == TControlStyle::csKVR ||
                                     style == TControlStyle::csGlyph;
            if (horizontal) {
                // The non-classic styles use a fixed 16-pixel button, whatever RadioSize says.
                x = sum + left + (i - 1) * 16 + 2;
                y = top + (height - 16) / 2;
                cx = x + 16;
                cy = bitmapStyle ? y + 1 : y - 2;
            } else {
                // Vertical rows are at least 16 pixels apart, more when the text is taller.
                const int step = (i - 1) * std::max(16, TH) * dir;
                if (hasCaption) {
                    x = left + 2;
                    y = top + step + 2;
                    cx = bitmapStyle ? left + 18 : left + 20;
                    cy = bitmapStyle ? y + 1 : top + step;
                } else {
                    x = left + (width - 16) / 2;
                    y = top + step + 2;
                }
            }
            if (style == TControlStyle::csBevelled) {
                // A diamond whose two left edges use lower and two right edges use upper. Checked
                // gives a grey top-left and a white right side (the pressed look) plus an inner
                // diamond in the look's colour.
                const TColor upper = checked ? gui::clWhite : 0x808080, lower = checked ? 0x808080 : gui::clWhite;
                canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
                canvas->Brush()->SetColor(gui::clBtnFace);
                canvas->Pen()->SetColor(gui::clBtnFace);
                canvas->Polygon({{x + 2, y + 8}, {x + 8, y + 2}, {x + 14, y + 8}, {x + 8, y + 14}});
                canvas->Pen()->SetColor(lower);
                canvas->MoveTo(x + 2, y + 8);
                canvas->LineTo(x + 8, y + 14);
                canvas->MoveTo(x + 2, y + 8);
                canvas->LineTo(x + 8, y + 2);
                canvas->Pen()->SetColor(upper);
                canvas->LineTo(x + 14, y + 8);
                canvas->LineTo(x + 8, y + 14);
                if (checked) {
                    canvas->Brush()->SetColor(cl->Color());
                    canvas->Pen()->SetColor(cl->Color());
                    canvas->Polygon({{x + 6, y + 8}, {x + 8, y + 6}, {x + 10, y + 8}, {x + 8, y + 10}});
                }
                canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
            } else if (style == TControlStyle::csTheme) {
                // The same state numbering as the check box's theme case, picked from checked and
                // disabled.
                const int state = checked ? (disabled ? 8 : 5) : (disabled ? 4 : 1);
                DrawGridThemePart(canvas, "button", 2, state, {x, y, x + 16, y + 16});
            } else if (style == TControlStyle::csGlyph) {
                DrawTransparent(canvas, checked ? cl->RadioOnGlyph() : cl->RadioOffGlyph(), x, y);
            } else {
                // The same numbering as the check box resources, under the GRDRAD0 names.
                const int first = style == TControlStyle::csKVR ? 1 : 5;
                const int n = first + (checked ? 0 : 1) + (disabled ? 2 : 0);
                DrawGridResource(canvas, "GRDRAD0" + std::to_string(n), x, y);
            }
        }
        // A caption is drawn over a clear brush, and its width moves every later horizontal button
        // right.
        if (hasCaption) {
            canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
            canvas->TextOut(cx, cy, caption);
            sum += canvas->TextWidth(caption);
        }
    }
    // The font colour and brush style saved at the start are put back; the brush colour and pen
    // are not.
    canvas->Font()->SetColor(oldFont);
    canvas->Brush()->SetStyle(oldBrush);
}

// --- the graphic layer ---------------------------------------------------------------

// The graphic of one cell: where it goes (the cell less the grid's offset,
// beside or over the text by its alignment), then one step per kind.  A
// friend of the grid: it reads the grid's look fields as the grid's own
// code would.
class TCellGraphicPainter {
public:
    // Only keeps the grid, canvas, cell and draw state. Nothing is measured or placed until Draw.
    TCellGraphicPainter(TExStringGrid& g, gui::TCanvas* c, int col, int row, const gui::TRect& cellRect,
                        TGridDrawState drawState)
        : grid(g), canvas(c), rCol(col), aRow(row), rect(cellRect), state(drawState)
    {
    }

    // Place runs first. A cell without a graphic draws nothing, and types with no case below draw
    // nothing either.
    void Draw()
    {
        if (!Place()) return;
        switch (type) {
        case TCellType::ctBitmap:
            Bitmap();
            break;
        case TCellType::ctIcon:
            Icon();
            break;
        case TCellType::ctImageList:
            ImageListImage();
            break;
        case TCellType::ctDataImage:
            DataImage();
            break;
        case TCellType::ctImages:
            Images();
            break;
        case TCellType::ctCheckBox:
        case TCellType::ctRowCheckBox:
        case TCellType::ctDataCheckBox:
        case TCellType::ctVirtCheckBox:
            CheckBox();
            break;
        case TCellType::ctRadioButton:
            RadioButton();
            break;
        case TCellType::ctRadio:
            RadioGroup();
            break;
        case TCellType::ctRotated:
            RotatedText();
            break;
        case TCellType::ctPicture:
            Picture();
            break;
        case TCellType::ctFilePicture:
            FilePicture();
            break;
        case TCellType::ctProgress:
            Progress();
            break;
        case TCellType::ctXPProgress:
            XPProgress();
            break;
        case TCellType::ctProgressPie:
            ProgressPie();
            break;
        case TCellType::ctRangeIndicator:
            RangeIndicator();
            break;
        case TCellType::ctComment:
            Comment();
            break;
        case TCellType::ctButton:
        case TCellType::ctBitButton:
            Button();
            break;
        case TCellType::ctInterface:
            Interface();
            break;
        case TCellType::ctNode:
            Node();
            break;
        default: break;
        }
    }

private:
    // The graphic's rectangle d in the cell (r: the cell less the offset,
    // kept whole for nodes and bars) by the graphic's and the text's alignment.
    bool Place()
    {
        // Fills every member that the drawing steps read. They are valid only after this returns
        // true.
        const TCellGraphicLayout lay = grid.GetCellGraphicLayout(rCol, aRow);
        gr = lay.Graphic;
        if (!gr) return false;
        type = gr->CellType();
        r = rect;
        // Except for nodes and the bars, r is the cell shrunk by FXYOffset - 1 on each side. For
        // example, an offset of (2,2) turns a cell 0..100 into 1..99.
        if (type != TCellType::ctNode && type != TCellType::ctProgress && type != TCellType::ctRangeIndicator &&
            type != TCellType::ctXPProgress) {
            r.Left += grid.FXYOffset.X - 1;
            r.Right -= grid.FXYOffset.X - 1;
            r.Top += grid.FXYOffset.Y - 1;
            r.Bottom -= grid.FXYOffset.Y - 1;
        }
        // The resolved alignment holds the horizontal part in the low byte and the vertical part
        // in the high byte.
        const uint16_t align = grid.ResolveCellAlignment(rCol, aRow);
        textHa = static_cast<TAlignment>(align & 0xFF);
        textVa = static_cast<TVAlignment>(align >> 8);
        // t is FLastTextWidth plus 2 when that is positive, else 0. It gives the room the text
        // takes for the before, after and beside-text placements.
        t = grid.FLastTextWidth > 0 ? grid.FLastTextWidth + 2 : 0;
        w = lay.Width;
        h = lay.Height;
        d = grid.PlaceGraphic(*gr, r, w, h, t, textHa, textVa);
        // The selected flag comes from the draw state alone. Bitmap and the radio steps use it.
        selected = state.Contains(TGridDrawStateItem::gdSelected);
        return true;
    }

    // A bitmap, drawn through the cell's (or selection's) colour when transparent.
    void Bitmap()
    {
        // Only a gui::TBitmap with some width is drawn.
        const auto* bmp = dynamic_cast<const gui::TBitmap*>(gr->CellBitmap());
        if (!bmp || bmp->Width() <= 0) return;
        if (!gr->CellTransparent()) {
            canvas->Draw(d.Left, d.Top, bmp);
        } else {
            // The selection colour shows through the transparent parts only when the selection is
            // shown, the cell is selected and disjunct row select is off.
            const bool showSel =
                grid.TBaseGrid::ShowSelection() && selected && !grid.MouseActions()->DisjunctRowSelect();
            // A w by h bitmap is filled with the background, then the picture is copied in with
            // its top-left pixel as the key colour, and the result is drawn at d.
            gui::TBitmap tmp;
            tmp.SetSize(w, h);
            const bool selColour = showSel && grid.SelectionColor() != gui::clNone;
            tmp.Canvas()->Brush()->SetColor(selColour ? grid.SelectionColor() : canvas->Brush()->Color());
            tmp.Canvas()->FillRect({0, 0, w, h});
            tmp.Canvas()->BrushCopy({0, 0, w, h}, bmp, {0, 0, w, h},
                                    const_cast<gui::TBitmap*>(bmp)->Canvas()->Pixels(0, 0));
            canvas->Draw(d.Left, d.Top, &tmp);
        }
    }

    // An icon at its place.
    void Icon()
    {
        if (const auto* icon = dynamic_cast<const gui::TGraphic*>(gr->CellIcon())) canvas->Draw(d.Left, d.Top, icon);
    }

    // An image of the grid's image list.
    void ImageListImage()
    {
        // Drawn only when the grid has an image list, with CellIndex as the image index.
        if (grid.FGridImages) grid.FGridImages->Draw(canvas, d.Left, d.Top, gr->CellIndex(), true);
    }

    // The image whose index is the cell's number plus the stored offset.
    void DataImage()
    {
        if (grid.FGridImages) {
            // For example, cell text 3 with a stored offset of 10 draws image 13. Text that is not
            // a number counts as 0, and an index outside the list draws nothing.
            const int idx = std::atoi(grid.GetShownCellText(rCol, aRow).c_str()) + gr->CellIndex();
            if (idx >= 0 && idx < grid.FGridImages->Count()) grid.FGridImages->Draw(canvas, d.Left, d.Top, idx, true);
        }
    }

    // Several images of the grid's list, side by side or one below the other.
    void Images()
    {
        if (grid.FGridImages) {
            if (const auto* list = dynamic_cast<const gridbase::TIntList*>(gr->CellBitmap())) {
                // Each image moves x by one image width when CellBoolean is set, else moves y by
                // one image height, matching the layout's size.
                int x = d.Left, y = d.Top;
                for (int i = 0; i < list->Count(); ++i) {
                    grid.FGridImages->Draw(canvas, x, y, list->Items(i), true);
                    if (gr->CellBoolean()) x += grid.FGridImages->Width();
                    else y += grid.FGridImages->Height();
                }
            }
        }
    }

    // A check box, placed by the text's alignment; data and virtual check boxes read their state from the text.
    void CheckBox()
    {
        // ctCheckBox and ctRowCheckBox take their state from CellBoolean. Data and virtual boxes
        // are checked only when the shown text equals the check-true text.
        bool checked = gr->CellBoolean();
        if (type == TCellType::ctDataCheckBox || type == TCellType::ctVirtCheckBox) {
            std::string checkTrue;
            grid.GetCheckTrue(rCol, aRow, checkTrue);
            checked = grid.GetShownCellText(rCol, aRow) == checkTrue;
        }
        // Placed by the text's alignment; a box shown beside its text keeps left of it.
        int x = r.Left + 1;
        // For example, with r 0..100, w 13 and t 30, a ctCheckBox goes to 100-13-1-30 = 56, and
        // the other kinds go to 86. It is never left of r.Left + 1.
        if (textHa == TAlignment::taRightJustify) {
            x = r.Right - w - 1 - (type == TCellType::ctCheckBox ? t : 0);
            x = std::max(x, r.Left + 1);
        } else if (textHa == TAlignment::taCenter) {
            // With no text, or for the other kinds, the box is centred. With text, it ends at the
            // centre of the room left by the text. For example, r 0..100, t 30 and w 13 give
            // max(1, 35-13) = 22.
            if (type != TCellType::ctCheckBox || t == 0) x = r.Left + std::max(0, r.Right - w - r.Left) / 2;
            else x = std::max(r.Left + 1, r.Left + std::max(0, r.Right - t - r.Left) / 2 - w);
        }
        // CanEditBaseCell may clear enabled, which gives the disabled look.
        bool enabled = true;
        const rtl::TFreeWatch alive(&grid);  // the can-edit handler may free the grid
        grid.CanEditBaseCell(rCol, aRow, enabled);
        if (alive.Gone()) return;
        grid.DrawCheck(canvas, {x, d.Top, x + w, d.Top + h}, checked, grid.ControlLook()->ControlStyle(), enabled);
    }

    // A single radio button.
    void RadioButton()
    {
        const int s = grid.ControlLook()->RadioSize();
        // A RadioSize square at d's top-left, moved right by the grid's X offset.
        gui::TRect rb{d.Left + grid.FXYOffset.X, d.Top, d.Left + grid.FXYOffset.X + s, d.Top + s};
        bool enabled = true;
        const rtl::TFreeWatch alive(&grid);  // the can-edit handler may free the grid
        grid.CanEditBaseCell(rCol, aRow, enabled);
        if (alive.Gone()) return;
        // One button without captions: CellBoolean gives index 0 (on). Otherwise -1, which with no
        // captions is never on.
        grid.DrawRadioGroup(canvas, rb, false, 1.0, grid.ControlLook()->ControlStyle(), aRow, rCol, selected, nullptr,
                            !enabled, false, gr->CellBoolean() ? 0 : -1, 1);
    }

    // A radio group with its captions.
    void RadioGroup()
    {
        bool enabled = true;
        const rtl::TFreeWatch alive(&grid);  // the can-edit handler may free the grid
        grid.CanEditBaseCell(rCol, aRow, enabled);
        if (alive.Gone()) return;
        // Captions come from CellBitmap when it is a string list. Without it the count is 0 and
        // DrawRadioGroup draws nothing. CellBoolean lays the group out across, and CellIndex is
        // the checked button.
        const auto* captions = dynamic_cast<const rtl::TStringList*>(gr->CellBitmap());
        grid.DrawRadioGroup(canvas, r, false, 1.0, grid.ControlLook()->ControlStyle(), aRow, rCol, selected, captions,
                            !enabled, gr->CellBoolean(), gr->CellIndex(), captions ? captions->Count() : 0);
    }

    // The cell's text turned by its angle and placed by the cell's text
    // alignment; a sorted header keeps its sort mark.
    void RotatedText()
    {
        const std::string text = grid.GetShownCellText(rCol, aRow);
        // The start point is computed from the whole cell, not from r. The font orientation takes
        // the angle times 10, its unit being tenths of a degree.
        const gui::TPoint at = grid.PlaceRotatedText(rect, gr->CellAngle(), textVa, textHa, text);
        const int oldOrientation = canvas->Font()->Orientation();
        canvas->Font()->SetOrientation(gr->CellAngle() * 10);
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        // The text is clipped two pixels inside the cell. The brush is then set solid and the
        // saved orientation put back.
        gui::TRect clip{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
        canvas->TextRect(clip, at.X, at.Y, text);
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        canvas->Font()->SetOrientation(oldOrientation);
        // A rotated header of the sorted column keeps its sort mark, in the
        // top right corner where turned text leaves room.
        TSortSettings* ss = grid.FSortSettings.get();
        // A column counts as sorted when it is the sort column or, with IndexShow, when it is in
        // the sort index list.
        const bool sorted = rCol == ss->Column() || (ss->IndexShow() && grid.FSortIndexes->FindIndex(rCol) >= 0);
        // The mark needs sorting shown, this row being the sort row, at least 3 rows and 1 fixed
        // row, and a normal column unless fixed columns sort too. It is drawn 8 pixels below the
        // top and 10 left of the right edge.
        if (ss->Show() && aRow == ss->Row() && grid.RowCount() >= 3 && grid.TBaseGrid::FixedRows() >= 1 && sorted &&
            (rCol >= grid.TBaseGrid::FixedCols() || ss->FixedCols()))
            grid.DrawSortIndicator(canvas, rCol, rect.Top + 8, rect.Right - 10);
    }

    // A picture, stretched when a stretch mode is set.
    void Picture()
    {
        if (const auto* pic = dynamic_cast<const gui::TPicture*>(gr->CellBitmap())) {
            if (!pic->Graphic()) return;
            // For a picture, CellAngle is the stretch switch: nonzero stretches the picture into
            // d, zero draws it at its own size at d's top-left.
            if (gr->CellAngle() != 0) canvas->StretchDraw(d, pic->Graphic());
            else canvas->Draw(d.Left, d.Top, pic->Graphic());
        }
    }

    // A picture kept in a file.
    void FilePicture()
    {
        // A file picture draws itself into d; any other object draws nothing.
        if (const auto* fp = dynamic_cast<const gridbase::TFilePicture*>(gr->CellBitmap())) fp->DrawPicture(canvas, d);
    }

    // A progress bar: themed, or in the cell's own colours.
    void Progress()
    {
        TControlLook* cl = grid.ControlLook();
        gui::TRect pr = rect;
        const double value = std::atof(grid.GetShownCellText(rCol, aRow).c_str());
        // The themed bar needs the WinXP or Theme style, active themes and ProgressXP. The margins
        // are taken off, the track is drawn, and then the fill 2 pixels inside. For example, an
        // inner width of 100 with the text 37.6 fills 38 pixels; values are clamped to 0..100.
        if ((cl->ControlStyle() == TControlStyle::csWinXP || cl->ControlStyle() == TControlStyle::csTheme) &&
            grid.ThemedControls() && cl->ProgressXP()) {
            pr = {pr.Left + cl->ProgressMarginX(), pr.Top + cl->ProgressMarginY(), pr.Right - cl->ProgressMarginX(),
                  pr.Bottom - cl->ProgressMarginY()};
            grid.DrawGridThemePart(canvas, "Progress", 1, 0, pr);
            pr = {pr.Left + 2, pr.Top + 2, pr.Right - 2, pr.Bottom - 2};
            const double v = std::clamp(value, 0.0, 100.0);
            const int fill = static_cast<int>(std::lround(v * (pr.Right - pr.Left) / 100.0));
            if (fill > 0)
                grid.DrawGridThemePart(canvas, "Progress", 3, 1, {pr.Left, pr.Top, pr.Left + fill, pr.Bottom});
            return;
        }
        // Otherwise the bar sits 2 pixels inside the cell, with the fill and empty colours from
        // the graphic. With CellBoolean, CellAngle and CellIndex give the text colours; without it
        // the text colour is the bar colour with every bit flipped, so 0x0000FF gives 0xFFFF00.
        pr = {pr.Left + 2, pr.Top + 2, pr.Right - 2, pr.Bottom - 2};
        const TColor fill = gr->CellBitmapColor(), empty = gr->CellIconColor();
        const TColor fillText = gr->CellBoolean() ? static_cast<TColor>(gr->CellAngle()) : fill ^ 0xFFFFFF;
        const TColor emptyText = gr->CellBoolean() ? static_cast<TColor>(gr->CellIndex()) : empty ^ 0xFFFFFF;
        gridbase::DrawProgressBar(canvas, pr, fill, fillText, empty, emptyText, value, cl->ProgressMarginY(),
                                  cl->ProgressMarginX(), gr->CellErrFrom(), gr->CellErrLen(), gr->CellText(),
                                  cl->ProgressBorderColor(), false);
    }

    // A progress bar in levels of the grid's ProgressAppearance.
    void XPProgress()
    {
        TControlLook* cl = grid.ControlLook();
        gui::TRect pr{rect.Left + cl->ProgressMarginX(), rect.Top + cl->ProgressMarginY(),
                      rect.Right - cl->ProgressMarginX() - 1, rect.Bottom - cl->ProgressMarginY() - 1};
        // The percentage is the integer cell text over the range CellErrLen - CellErrFrom,
        // rounded. For example, 50 over a range of 200 is 25. A zero range gives 0.
        const int range = gr->CellErrLen() - gr->CellErrFrom();
        const int value = std::atoi(grid.GetShownCellText(rCol, aRow).c_str());
        const int percent = range != 0 ? static_cast<int>(std::lround(value * 100.0 / range)) : 0;
        const TGridProgressAppearance* pa = grid.ProgressAppearance();
        // The classic style is drawn on its own. Every other style goes through the level bar
        // below.
        if (pa->Style() == TProgressStyle::psClassic) {
            ClassicProgress(pr, percent, *pa);
            return;
        }
        gridbase::TProgressAppearance look;
        look.Level0Color = pa->Level0Color();
        look.Level0ColorTo = pa->Level0ColorTo();
        look.Level1Color = pa->Level1Color();
        look.Level1ColorTo = pa->Level1ColorTo();
        look.Level2Color = pa->Level2Color();
        look.Level2ColorTo = pa->Level2ColorTo();
        look.Level3Color = pa->Level3Color();
        look.Level3ColorTo = pa->Level3ColorTo();
        look.Level1Perc = pa->Level1Perc();
        look.Level2Perc = pa->Level2Perc();
        look.BorderColor = pa->BorderColor();
        look.ShowBorder = pa->ShowBorder();
        look.Stacked = pa->Stacked();
        look.ShowPercentage = pa->ShowPercentage();
        look.CompletionSmooth = pa->CompletionSmooth();
        look.ShowGradient = pa->ShowGradient();
        look.Steps = pa->Steps();
        // An UnCompleteColor of clNone falls back to the cell's brush colour.
        look.UnCompleteColor = pa->UnCompleteColor() != gui::clNone ? pa->UnCompleteColor() : canvas->Brush()->Color();
        gui::TFont font;
        font.Assign(grid.Font());
        font.SetColor(pa->CompleteFontColor());
        // The level bar gets a pointer to the local font, a copy of the grid's font in
        // CompleteFontColor, which lives until this method returns.
        look.Font = &font;
        gridbase::DrawLevelProgressBar(canvas, pr, percent, look);
    }

    // The classic look of the level bar: one bar in CompleteColor on
    // UnCompleteColor (the cell's colour when clNone), its percentage (with
    // ShowPercentage) in CompleteFontColor over the done part and
    // UnCompleteFontColor over the rest, framed in BorderColor with
    // ShowBorder; all inside the bar's rectangle.
    void ClassicProgress(const gui::TRect& pr, int percent, const TGridProgressAppearance& pa)
    {
        const TColor done = pa.CompleteColor();
        const TColor empty = pa.UnCompleteColor() != gui::clNone ? pa.UnCompleteColor() : canvas->Brush()->Color();
        const bool text = pa.ShowPercentage();
        // The canvas font becomes the grid's font and is not put back afterwards.
        canvas->Font()->Assign(grid.Font());
        const gui::TRect bar{pr.Left + 2, pr.Top + 2, pr.Right - 2, pr.Bottom - 2};
        // The percentage is passed as a value on a 0..100 scale with no margins and no text of its
        // own. Without ShowPercentage each text colour is the colour of the part behind it.
        gridbase::DrawProgressBar(canvas, bar, done, text ? pa.CompleteFontColor() : done, empty,
                                  text ? pa.UnCompleteFontColor() : empty, percent, 0, 0, 0, 100, "",
                                  pa.ShowBorder() ? pa.BorderColor() : gui::clNone, false);
    }

    // A progress pie.
    void ProgressPie()
    {
        // Drawn on a bitmap of the cell's colour: the sector fill reads pixels back.
        gui::TBitmap pie;
        // A 21x21 bitmap in the cell's colour. The pie is drawn in 0..20 with CellBitmapColor and
        // CellAngle, then copied to d.
        pie.SetSize(21, 21);
        pie.Canvas()->Brush()->SetColor(canvas->Brush()->Color());
        pie.Canvas()->FillRect({0, 0, 21, 21});
        gridbase::DrawProgressPie(pie.Canvas(), {0, 0, 20, 20}, gr->CellBitmapColor(), gr->CellAngle(), false);
        canvas->Draw(d.Left, d.Top, &pie);
    }

    // A bar left or right of a zero line.
    void RangeIndicator()
    {
        TControlLook* cl = grid.ControlLook();
        // The bar's rectangle is the whole cell less the progress margins. The integer cell text,
        // CellIndex, CellBoolean and both colours are handed to DrawSignedBar.
        gui::TRect pr{rect.Left + cl->ProgressMarginX(), rect.Top + cl->ProgressMarginY(),
                      rect.Right - cl->ProgressMarginX(), rect.Bottom - cl->ProgressMarginY()};
        gridbase::DrawSignedBar(canvas, pr, std::atoi(grid.GetShownCellText(rCol, aRow).c_str()), gr->CellIndex(),
                                gr->CellBoolean(), gr->CellBitmapColor(), gr->CellIconColor());
    }

    // The comment mark in the top right corner.
    void Comment()
    {
        const TColor look = grid.ControlLook()->CommentColor();
        // No mark is drawn when the look's CommentColor is clNone. A cell colour kept in CellAngle
        // overrides the look's unless it too is clNone.
        if (look == gui::clNone) return;
        const auto own = static_cast<TColor>(gr->CellAngle());
        const TColor c = own != gui::clNone ? own : look;
        const TColor oldBrush = canvas->Brush()->Color(), oldPen = canvas->Pen()->Color();
        canvas->Brush()->SetColor(c);
        canvas->Pen()->SetColor(c);
        // x and y undo r's shrink: x is rect.Right + 1 and y is rect.Top - 1. The triangle
        // therefore spans rect.Right-7..rect.Right-2 across and rect.Top..rect.Top+5 down.
        const int x = r.Right + grid.FXYOffset.X, y = r.Top - grid.FXYOffset.Y;
        canvas->Polygon({{x - 8, y + 1}, {x - 3, y + 1}, {x - 3, y + 6}});
        canvas->Brush()->SetColor(oldBrush);
        canvas->Pen()->SetColor(oldPen);
    }

    // A push button (with a glyph for a bit button) and its caption.
    void Button()
    {
        // The button's place in the cell is kept as its value: the top offset in the high 16 bits
        // and the left offset in the low 16. For example, 3 down and 5 right gives (3<<16)|5 =
        // 196613. It is stored even when drawing stops below.
        gr->SetCellValue(static_cast<double>(((d.Top - rect.Top) << 16) | ((d.Left - rect.Left) & 0xFFFF)));
        const TColor oldBrush = canvas->Brush()->Color();
        canvas->Brush()->SetColor(gui::clBtnFace);
        bool enabled = true;
        const rtl::TFreeWatch alive(&grid);  // the can-edit handler may free the grid
        // With NoDisabledButtonLook the can-edit handler is not asked, and the button always looks
        // enabled.
        if (!grid.ControlLook()->NoDisabledButtonLook()) grid.CanEditBaseCell(rCol, aRow, enabled);
        if (alive.Gone()) return;
        const bool pushed = gr->CellBoolean();
        // Drawn inside the cell, whatever size it was given.
        gui::TRect br{std::max(d.Left, rect.Left), std::max(d.Top, rect.Top), std::min(d.Right, rect.Right),
                      std::min(d.Bottom, rect.Bottom)};
        // A button with nothing left after the clip restores the brush colour and draws nothing.
        if (br.Right <= br.Left || br.Bottom <= br.Top) {
            canvas->Brush()->SetColor(oldBrush);
            return;
        }
        if (grid.ThemedControls()) {
            // The theme state is chosen from disabled first, then pushed, then normal.
            grid.DrawGridThemePart(canvas, "button", 1, !enabled ? 4 : pushed ? 3 : 1, br);
        } else {
            uint32_t st = gui::DFCS_BUTTONPUSH;
            if (grid.ControlLook()->FlatButton()) st |= gui::DFCS_FLAT;
            if (pushed) st |= gui::DFCS_PUSHED;
            grid.DrawGridFrameControl(canvas, br, gui::DFC_BUTTON, st);
        }
        // The caption area sits 3 pixels in for a pushed button and 2 otherwise.
        const int in = pushed ? 3 : 2;
        br = {br.Left + in, br.Top + in, br.Right - in, br.Bottom - in};
        if (type == TCellType::ctBitButton) {
            // A bit button's glyph sits one pixel into that area, and the caption starts 2 pixels
            // after it.
            if (const auto* glyph = dynamic_cast<const gui::TBitmap*>(gr->CellBitmap()); glyph && glyph->Width() > 0) {
                DrawTransparent(canvas, glyph, br.Left + 1, br.Top + 1);
                br.Left += glyph->Width() + 2;
            }
        }
        // Text containing a carriage return wraps; other text stays on one line. Both are centred
        // and cut with an ellipsis.
        uint32_t flags = gr->CellText().find('\r') != std::string::npos ? gui::DT_WORDBREAK : gui::DT_SINGLELINE;
        flags |= gui::DT_CENTER | gui::DT_VCENTER | gui::DT_END_ELLIPSIS;
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        gui::TRect tr{br.Left + 1, br.Top, br.Right, br.Bottom};
        canvas->DrawText(gr->CellText(), tr, flags);
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(oldBrush);
    }

    // An object that draws itself.
    void Interface()
    {
        // The object draws into the whole cell, grown by one pixel at the left and top.
        if (auto* dr = dynamic_cast<ICellDrawable*>(gr->CellBitmap()))
            dr->Draw(canvas, {rect.Left - 1, rect.Top - 1, rect.Right, rect.Bottom}, rCol, aRow, selected);
    }

    // A node: the tree lines with ShowTree, then its button box.
    void Node()
    {
        NodeTreeLines();
        NodeButton();
    }

    // The line on to the next row of the tree and the one from the row above.
    void NodeTreeLines()
    {
        // Node indents come from GetNodeIndent. The tree line's x is half a NodeIndent into the
        // indent before this row's level, plus 2. For example, indent 40 with NodeIndent 20 gives
        // r.Left + 32.
        const TCellNode* cn = grid.CellNode();
        const int indent = grid.GetNodeIndent(aRow);
        if (cn->ShowTree() && aRow >= grid.FixedRows()) {
            const int x = r.Left + indent - cn->NodeIndent() + cn->NodeIndent() / 2 + 2;
            const int mid = (r.Top + r.Bottom) / 2;
            canvas->Pen()->SetColor(cn->TreeColor());
            canvas->Pen()->SetWidth(1);
            const int nextIndent = aRow + 1 < grid.RowCount() ? grid.GetNodeIndent(aRow + 1) : 0;
            // The line runs down from mid row when the next row is indented at all, unless this
            // row's node state is set and the next row is indented less.
            if (nextIndent > 0 && !(grid.GetNodeState(aRow) && nextIndent < indent)) {
                canvas->MoveTo(x, mid);
                canvas->LineTo(x, r.Bottom);
            }
            // A 6-pixel stub comes down from the top when the row above is indented at least as
            // deep as this one.
            if (aRow > 0 && grid.GetNodeIndent(aRow - 1) >= indent) {
                canvas->MoveTo(x, r.Top);
                canvas->LineTo(x, r.Top + 6);
            }
        }
    }

    // The button box of a node row: a plus for a closed node, a minus for an
    // open one (or the look's glyphs).
    void NodeButton()
    {
        const TCellNode* cn = grid.CellNode();
        const int indent = grid.GetNodeIndent(aRow);
        // The button stands half an indent before the row's level.
        // (A node has a level of 1 at least.)
        const int left = r.Left + std::max(indent, cn->NodeIndent()) - cn->NodeIndent() / 2 - 4;
        // bx and by place an 8-pixel box, centred for rows at least 8 pixels tall. For example,
        // r.Top 0 with r.Bottom 20 gives by 6; shorter rows put it at the top.
        const int bx = left + 4, by = r.Top + std::max(0, r.Bottom - r.Top - 8) / 2;
        const TColor oldBrush = canvas->Brush()->Color();
        switch (cn->NodeType()) {
        case TNodeType::cnLeaf:
            // Leaf and XP nodes draw a resource picked by CellBoolean, centred on an assumed 12-
            // or 10-pixel height.
            grid.DrawGridResource(canvas, gr->CellBoolean() ? "GRDLEAFCLOSE" : "GRDLEAFOPEN", left,
                                  r.Top + (r.Bottom - r.Top - 12) / 2);
            break;
        case TNodeType::cnXP:
            grid.DrawGridResource(canvas, gr->CellBoolean() ? "XPNODEC" : "XPNODEO", left + 4,
                                  r.Top + (r.Bottom - r.Top - 10) / 2);
            break;
        case TNodeType::cnGlyph:
            // Glyph nodes use the contract glyph when CellBoolean is set and the expand glyph
            // otherwise, but only when both glyphs are set. Otherwise they are drawn as the plain
            // box below.
            if (!cn->ExpandGlyph()->Empty() && !cn->ContractGlyph()->Empty()) {
                const gui::TBitmap* gl = gr->CellBoolean() ? cn->ContractGlyph() : cn->ExpandGlyph();
                DrawTransparent(canvas, gl, left, r.Top + (r.Bottom - r.Top - gl->Height()) / 2);
                break;
            }
            [[fallthrough]];
        default: {
            canvas->Brush()->SetColor(cn->Color());
            // The flat box is a 10-pixel outlined square with a bar across it, and CellBoolean
            // adds the upright bar. Any other type fills the 8-pixel box and gives it a raised
            // edge when CellBoolean is set, sunken otherwise.
            if (cn->NodeType() == TNodeType::cnFlat) {
                canvas->Pen()->SetColor(cn->NodeColor());
                canvas->Rectangle(bx - 1, by - 1, bx + 9, by + 9);
                canvas->MoveTo(bx + 1, by + 3 + 1);
                canvas->LineTo(bx + 7, by + 3 + 1);
                if (gr->CellBoolean()) {
                    canvas->MoveTo(bx + 4, by + 1);
                    canvas->LineTo(bx + 4, by + 7);
                }
            } else {
                canvas->FillRect({bx, by, bx + 8, by + 8});
                gui::TRect er{bx, by, bx + 8, by + 8};
                canvas->DrawEdge(er, gr->CellBoolean() ? gui::EDGE_RAISED : gui::EDGE_SUNKEN,
                                 gui::BF_RECT | gui::BF_SOFT);
            }
            break;
        }
        }
        // Only the brush colour is put back; the pen keeps its last colour.
        canvas->Brush()->SetColor(oldBrush);
    }

    TExStringGrid& grid;
    gui::TCanvas* canvas;
    const int rCol, aRow;
    const gui::TRect rect;
    const TGridDrawState state;
    // Every member from here down is set by Place and read by the drawing steps. The defaults hold
    // only before Place.
    TCellGraphic* gr = nullptr;
    TCellType type = TCellType::ctNone;
    gui::TRect r, d;
    TAlignment textHa = TAlignment::taLeftJustify;
    TVAlignment textVa = TVAlignment::vtaTop;
    int t = 0, w = 0, h = 0;
    bool selected = false;
};

void TExStringGrid::DrawCellGraphic(gui::TCanvas* canvas, int rCol, int aRow, const gui::TRect& rect,
                                    TGridDrawState state)
{
    // A new painter is made for each call, so nothing carries over from one cell to the next.
    TCellGraphicPainter(*this, canvas, rCol, aRow, rect, state).Draw();
}

// The start point (the turned text's top-left) of text turned by angle
// degrees: the turned text's bounding box sits in rect by the alignments.
gui::TPoint TExStringGrid::PlaceRotatedText(const gui::TRect& rect, int angle, TVAlignment va, TAlignment ha,
                                           const std::string& text)
{
    gui::TCanvas* canvas = Canvas();
    // The angle is normalised to 0..359, so -90 becomes 270.
    angle %= 360;
    if (angle < 0) angle += 360;
    const double a = angle * 3.14159265358979323846 / 180.0;
    // Empty text is measured by the height of "gh", so it still has a height.
    const int tw = canvas->TextWidth(text), th = canvas->TextHeight(text.empty() ? "gh" : text);
    const auto round = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    // The box's parts along each axis from the text's width and height.
    const int cw = std::abs(round(std::cos(a) * tw)), sh = std::abs(round(std::sin(a) * th));
    const int sw = std::abs(round(std::sin(a) * tw)), ch = std::abs(round(std::cos(a) * th));
    const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
    const bool left = ha == TAlignment::taLeftJustify, right = ha == TAlignment::taRightJustify;
    const bool top = va == TVAlignment::vtaTop, bottom = va == TVAlignment::vtaBottom;
    int x = L, y = T;
    // For example, at 90 degrees with tw 60 and th 14: cw 0, sh 14, sw 60, ch 0. Left and top
    // alignment give x = L and y = T + 60, so the text starts at the bottom-left and runs upward.
    if (angle <= 90) {
        x = left ? L : right ? R - cw - sh : L + (R - L - sh - cw) / 2;
        y = top ? T + sw : bottom ? B - ch : T + sw - (ch + sw + T - B) / 2;
    } else if (angle <= 180) {
        // From 91 to 180 degrees the text starts at the right of its box (cw right of its left
        // edge) and at its bottom edge, so left alignment gives L + cw.
        x = left ? L + cw : right ? R - sh : R - (sh + R - L - cw) / 2;
        y = top ? T + sw + ch : bottom ? B : T + ch + sw - (sw + T + ch - B) / 2;
    } else if (angle <= 270) {
        // From 181 to 270 degrees the start sits at the box's right edge, ch below its top.
        x = left ? L + sh + cw : right ? R : R - (R - L - sh - cw) / 2;
        y = top ? T + ch : bottom ? B - sw : T + ch - (sw + T + ch - B) / 2;
    } else {
        // From 271 degrees up, the start sits sh right of the box's left edge, at its top.
        x = left ? L + sh : right ? R - cw : L + (sh + R - L - cw) / 2;
        y = top ? T : bottom ? B - ch - sw : T - (sw + T + ch - B) / 2;
    }
    return {x, y};
}

} // namespace grid
