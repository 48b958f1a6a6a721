// TUxDBGrid: glyphs that replace the text of Boolean-like fields, the sort
// markers of title buttons, and title and indicator cells in the desktop's
// header theme.
#include "dbgrids/UxDBGrid.h"

#include <memory>
#include <utility>

#include "dbgrids/UxGraphics.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/Strings.h"

namespace dbgrids {

using namespace gui;
using O = TDBGridOption;

namespace {

// Resource names for the cached glyphs, indexed by the integer value of TUxDBGridBitmap, so their
// order must follow that enum's order. The twelve entries match the size of gBitmaps and the bound
// checked in GetDBGridBitmap.
const char* const kBitmapNames[12] = {"UxDBGridBLOB",   "UxDBGridMEMO",     "UxDBGridPICT",    "UxDBGridOLE",
                                      "UxDBGridOBJECT", "UxDBGridDATA",     "UxDBGridNOTEMPTY", "UxDBGridSMDOWN",
                                      "UxDBGridSMUP",   "UxDBGridCHECKED", "UxDBGridUNCHECKED", "UxDBGridPOPUP"};
// One lazily loaded bitmap per name in kBitmapNames. A slot stays empty until its first request
// and is emptied again by FreeDBGridBitmaps.
std::unique_ptr<TBitmap> gBitmaps[12];
// Indicator bitmaps: slot 0 holds the dot resource and slot 1 the arrow resource.
std::unique_ptr<TBitmap> gMarks[2];

} // namespace

// Returns nullptr for any index outside 0..11. Otherwise it loads the bitmap on the first request
// and then returns the same cached pointer until FreeDBGridBitmaps runs. The cache owns the
// bitmap, so a caller must not keep the pointer past that call.
TBitmap* GetDBGridBitmap(TUxDBGridBitmap index)
{
    int i = static_cast<int>(index);
    if (i < 0 || i >= 12) return nullptr;
    if (!gBitmaps[i]) {
        // The bitmap is stored only after its resource has loaded. If loading throws, the slot
        // stays empty and the next request tries again.
        auto b = std::make_unique<TBitmap>(1, 1);
        b->LoadFromResourceName(kBitmapNames[i]);
        gBitmaps[i] = std::move(b);
    }
    return gBitmaps[i].get();
}

// Works like GetDBGridBitmap for the two indicator marks and accepts only index 0 or 1.
TBitmap* GetDBGridIndicatorBitmap(int index)
{
    if (index < 0 || index > 1) return nullptr;
    if (!gMarks[index]) {
        auto b = std::make_unique<TBitmap>(1, 1);
        b->LoadFromResourceName(index == 0 ? "UxDBGridMSDOT" : "UxDBGridMSARROW");
        gMarks[index] = std::move(b);
    }
    return gMarks[index].get();
}

// Releases both caches. Pointers handed out earlier no longer point to live bitmaps, and the next
// request loads the resource again.
void FreeDBGridBitmaps()
{
    for (auto& b : gMarks) b.reset();
    for (auto& b : gBitmaps) b.reset();
}

namespace {

using FT = db::TFieldType;

bool IsStringType(FT t)
{
    return t == FT::ftString || t == FT::ftWideString || t == FT::ftFixedWideChar;
}

// BCD and FMTBcd fields count here, so GetGlyphIndex reads them through AsLargeInt like plain
// integers.
bool IsWholeNumberType(FT t)
{
    switch (t) {
    case FT::ftSmallint: case FT::ftInteger: case FT::ftWord: case FT::ftBCD: case FT::ftLargeint:
    case FT::ftFMTBcd: case FT::ftLongWord: case FT::ftShortint:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns false unless the Boolean editor is on and a field is given. Real Boolean fields always
// qualify. ftFixedWideChar is rejected even though IsStringType accepts it, so such fields never
// get a check glyph. Other text and whole-number fields qualify only when OnCheckIfBooleanField is
// set and returns true. The handler may change the true and false strings, which GetGlyphIndex
// then reads.
bool TUxDBGrid::IsBooleanField(db::TField* field)
{
    if (!FBooleanEditor || !field) return false;
    const FT t = field->DataType();
    if (t == FT::ftBoolean) return true;
    // Texts and whole numbers count as Boolean only when the owner says so.
    if (t == FT::ftFixedWideChar || !(IsStringType(t) || IsWholeNumberType(t)) || !OnCheckIfBooleanField)
        return false;
    // Reset to the defaults before each query, so strings chosen by the handler for an earlier
    // field do not carry over to this one.
    FStringForTrue = "1";
    FStringForFalse = "0";
    return std::function(OnCheckIfBooleanField)(this, field, FStringForTrue, FStringForFalse);
}

// Chooses the glyph that replaces a cell's text, or gpNone when glyphs are off or there is no
// field. For text, only the false string is compared, and without regard to case. With a false
// string of "N", the value "n" shows unchecked, while "yes" or "maybe" shows checked. Null values
// never get a check glyph.
TUxDBGridBitmap TUxDBGrid::GetGlyphIndex(db::TField* field)
{
    using B = TUxDBGridBitmap;
    if (!FShowGlyphs || !field) return B::gpNone;
    const FT t = field->DataType();
    if (IsStringType(t)) {
        if (IsBooleanField(field) && !field->IsNull())
            return rtl::AnsiSameText(field->AsString(), FStringForFalse) ? B::gpUnChecked : B::gpChecked;
        return B::gpNone;
    }
    if (IsWholeNumberType(t)) {
        // Any nonzero value is checked: 5 gives gpChecked and 0 gives gpUnChecked. The true and
        // false strings play no part for numbers.
        if (IsBooleanField(field) && !field->IsNull()) return field->AsLargeInt() != 0 ? B::gpChecked : B::gpUnChecked;
        return B::gpNone;
    }
    switch (t) {
    case FT::ftBoolean:
        if (FBooleanEditor && !field->IsNull()) return field->AsBoolean() ? B::gpChecked : B::gpUnChecked;
        return B::gpNone;
    case FT::ftBytes: case FT::ftVarBytes: case FT::ftBlob: case FT::ftTypedBinary: case FT::ftOraBlob:
    case FT::ftOraClob:
        return B::gpBlob;
    case FT::ftMemo: case FT::ftFmtMemo: case FT::ftWideMemo:
        // The memo glyph appears only when memos are not shown as text.
        return FShowMemos ? B::gpNone : B::gpMemo;
    case FT::ftGraphic: return B::gpPicture;
    case FT::ftParadoxOle: case FT::ftDBaseOle: return B::gpOle;
    case FT::ftCursor: case FT::ftReference: case FT::ftDataSet: return B::gpData;
    default: return B::gpNone;
    }
}

// ------------------------------------------------------- themed headers

namespace {

enum : int { kHeaderRoot = 0, kHeaderItem = 1 };
enum : int { kItemNormal = 1, kItemHot = 2, kItemPressed = 3 };

// Opens the "header" theme for each call and closes it again afterwards. If the theme cannot be
// opened, nothing is drawn and no error is reported.
void DrawHeaderPart(TWinControl* owner, TCanvas* canvas, int part, int state, const TRect& r)
{
    const HTHEME theme = OpenThemeData(owner, "header");
    if (!theme) return;
    DrawThemeBackground(theme, *canvas, part, state, r, nullptr);
    CloseThemeData(theme);
}

} // namespace

// Themes are used only when the grid's own switch is on and the system reports an active theme.
bool TUxDBGrid::ThemesInUse() const { return FUseXPThemes && IsThemeActive(); }

// The before and after handlers bracket the whole paint, including the scroll-bar corner and the
// row focus. Each handler is called only if it is set.
void TUxDBGrid::Paint()
{
    if (const auto handler = OnBeforePaint) handler(this);
    PaintCells();
    FillScrollBarCorner(Canvas());
    DrawRowSelectFocus();
    if (const auto handler = OnAfterPaint) handler(this);
}

// The base grid options are written only when the wanted fixed-line state differs from the current
// one, and always before the inherited Paint draws the cells.
void TUxDBGrid::PaintCells()
{
    // Header items draw their own edges: the fixed cells lose their lines
    // while themes are in use, and get them back as the options say when
    // the themes are switched off again.
    const bool themed = ThemesInUse();
    const bool vert = !themed && Options().Contains(O::dgColLines);
    const bool horz = !themed && Options().Contains(O::dgRowLines);
    TGridOptions go = TCustomGrid::Options();
    if (go.Contains(TGridOption::goFixedVertLine) != vert || go.Contains(TGridOption::goFixedHorzLine) != horz) {
        if (vert) go.Include(TGridOption::goFixedVertLine);
        else go.Exclude(TGridOption::goFixedVertLine);
        if (horz) go.Include(TGridOption::goFixedHorzLine);
        else go.Exclude(TGridOption::goFixedHorzLine);
        TCustomGrid::SetOptions(go);
    }
    TUxExDBGrid::Paint();
}

// Fills only the scroll-bar corner and returns true. The rest of the background is not erased
// here.
bool TUxDBGrid::DoPaintBackground(TCanvas* canvas, LPARAM)
{
    FillScrollBarCorner(canvas);
    return true;
}

// The corner runs from the client size to the full control size. With Width 300 and ClientWidth
// 283, for example, it spans x from 283 to 300. It is filled in the grid's Color.
void TUxDBGrid::FillScrollBarCorner(TCanvas* canvas)
{
    // Below and right of the client area, where the two bars meet.
    if (!ScrollBarVisible(SB_VERT) || !ScrollBarVisible(SB_HORZ)) return;
    const int right = ClientWidth(), bottom = ClientHeight();
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(right, bottom, Width(), Height()));
}

// Does nothing without themes. Title cells from the indicator offset onward become header items.
// In the indicator column, the title row gets a normal item and data rows get the root part, plus
// the current-record arrow.
void TUxDBGrid::DrawThemedFixedCell(int aCol, int aRow, TGridDrawState state, const TRect& rect)
{
    (void)state;
    if (!ThemesInUse()) return;
    TCanvas* c = Canvas();
    const bool designing = ComponentState().Contains(rtl::TComponentStateItem::csDesigning);
    // Items not pressed overlap their neighbours by the edge lines the
    // platform would have drawn.
    const TRect wide(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 2);
    const bool titles = Options().Contains(O::dgTitles);
    if (aRow < TitleOffset() && aCol >= IndicatorOffset() && titles) {
        // The pressed-column comparison needs TitleColumn only when the raw column maps to an
        // existing data column. The range check comes before that call.
        const int dataCol = RawToDataColumn(aCol);
        const bool pressed = (FColPressed && aCol == FColPressedIdx) ||
                             (FPressed && FPressedCol && dataCol < Columns()->Count() &&
                              TitleColumn(aCol, aRow) == FPressedCol);
        const bool hot = !designing && aCol == FMouseCol;
        // A pressed item keeps the exact cell rect and shows the pressed state only when a title
        // click sorts. Otherwise it shows hot or normal. Unpressed items use the enlarged rect: a
        // cell spanning 0,0 to 64,18 is painted over 0,0 to 65,20.
        if (pressed) DrawHeaderPart(this, c, kHeaderItem, TitleClickSorts() ? kItemPressed : hot ? kItemHot : kItemNormal, rect);
        else DrawHeaderPart(this, c, kHeaderItem, hot ? kItemHot : kItemNormal, wide);
        return;
    }
    if (aCol == 0 && Options().Contains(O::dgIndicator)) {
        if (aRow < TitleOffset()) {
            DrawHeaderPart(this, c, kHeaderItem, kItemNormal, wide);
            return;
        }
        DrawHeaderPart(this, c, kHeaderRoot, 0, wide);
        // The current record's arrow, in white and then in black one pixel
        // to the left, so that it reads on light and dark headers.
        const int record = aRow - TitleOffset();
        if (DataLink()->Active() && record == DataLink()->ActiveRecord()) {
            constexpr int size = 5;
            // Each pass fills the triangle (x,y), (x+4,y+4), (x,y+8), a right-pointing arrow 5
            // pixels wide and 9 high, starting 4 and then 3 pixels inside the cell.
            for (const auto& [dx, colour] : {std::pair{4, clWhite}, std::pair{3, clBlack}}) {
                const int x = rect.Left + dx, y = rect.Top + 3;
                c->Brush()->SetStyle(TBrushStyle::bsSolid);
                c->Brush()->SetColor(colour);
                c->Pen()->SetColor(colour);
                c->Polygon({{x, y}, {x + size - 1, y + size - 1}, {x, y + 2 * (size - 1)}});
            }
        }
    }
}

// Keeps FMouseCol on the title column under the mouse, or -1. On a change, both the old and the
// new column's titles are invalidated so each repaints in its new hot state. Nothing happens
// without themes or in design mode.
void TUxDBGrid::TrackHotTitle(int x, int y)
{
    if (!ThemesInUse() || ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return;
    int col = -1;
    if (TitleColumnAt(x, y)) {
        int row = 0;
        MouseToCell(x, y, col, row);
    }
    if (col == FMouseCol) return;
    if (FMouseCol >= 0) InvalidateTitle(FMouseCol);
    if (col >= 0) InvalidateTitle(col);
    FMouseCol = col;
}

void TUxDBGrid::InvalidateTitle(int aCol)
{
    // Covers every title row, since nested columns can stack several title rows.
    for (int r = 0; r < TitleOffset(); ++r) InvalidateCell(aCol, r);
}

void TUxDBGrid::DoMouseEnter(TControl* control)
{
    TUxExDBGrid::DoMouseEnter(control);
    // The enter notification carries no position, so the cursor is read and converted to client
    // coordinates.
    const TPoint p = ScreenToClient(GetCursorPos());
    TrackHotTitle(p.X, p.Y);
}

// Clears the hot and pressed title state so that no title stays lit or pressed after the mouse
// leaves. In design mode it returns at once, and the inherited handler is skipped as well.
void TUxDBGrid::DoMouseLeave(TControl* control)
{
    if (ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return;
    if (FMouseCol >= 0) InvalidateTitle(FMouseCol);
    FMouseCol = -1;
    FColPressed = false;
    FColPressedIdx = -1;
    TUxExDBGrid::DoMouseLeave(control);
}

} // namespace dbgrids

// ------------------------------------------------------------ text output

namespace dbgrids {

// Mirrors left and right for right-to-left text; centred text stays centred. For example,
// taLeftJustify with rightToLeft gives DT_RIGHT together with DT_RTLREADING. DT_NOPREFIX shows '&'
// literally, and word wrap adds DT_WORDBREAK.
uint32_t TUxDBGrid::TextFlags(TAlignment alignment, bool rightToLeft, uint32_t extraFlags) const
{
    // A right-to-left canvas mirrors the alignment.
    if (rightToLeft && alignment != TAlignment::taCenter)
        alignment = alignment == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
    uint32_t flags = alignment == TAlignment::taRightJustify ? DT_RIGHT
                     : alignment == TAlignment::taCenter     ? DT_CENTER
                                                             : DT_LEFT;
    if (rightToLeft) flags |= DT_RTLREADING;
    flags |= DT_NOPREFIX | DT_EXPANDTABS | extraFlags;
    if (FWordWrap) flags |= DT_WORDBREAK;
    return flags;
}

// Draws text inset by dx on the leading side and by dy from the top. For a left-to-right rect 10,0
// to 110,20 with dx 2 and dy 3, the text rect is 12,3 to 109,19. Themed titles are never filled,
// so the header drawn earlier stays visible under the transparent text.
void TUxDBGrid::WriteCellText(const TRect& rect, int dx, int dy, const std::string& text, TAlignment alignment,
                              bool rightToLeft, uint32_t extraFlags, bool isTitle)
{
    TCanvas* c = Canvas();
    const bool themed = ThemesInUse();
    const bool fill = !(isTitle && themed);
    const uint32_t flags = TextFlags(alignment, rightToLeft, extraFlags);
    auto textRect = [&](int left, int top, int right, int bottom) {
        return rightToLeft ? TRect(left + 1, top + dy, right - dx - 1, bottom - dy - 1)
                           : TRect(left + dx, top + dy, right - 1, bottom - 1);
    };
    // Draws directly on the grid canvas when flicker reduction is off or themes are in use.
    if (!FReduceFlicker || themed) {
        if (fill) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->FillRect(rect);
        }
        TRect r = textRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
        c->SetBkMode(TRANSPARENT);
        c->DrawText(text, r, flags);
        return;
    }
    // Off screen: the cell is drawn whole and copied in one step.
    TBitmap buffer(std::max(1, rect.Width()), std::max(1, rect.Height()));
    TCanvas* b = buffer.Canvas();
    b->Lock();
    b->Font()->Assign(c->Font());
    b->Brush()->Assign(c->Brush());
    b->Brush()->SetStyle(TBrushStyle::bsSolid);
    const TRect whole(0, 0, rect.Width(), rect.Height());
    if (fill) b->FillRect(whole);
    else b->CopyRect(whole, c, rect);
    TRect r = textRect(0, 0, rect.Width(), rect.Height());
    b->SetBkMode(TRANSPARENT);
    b->DrawText(text, r, flags);
    c->CopyRect(rect, b, whole);
    b->Unlock();
}

// Measures a line with "^g", which reaches both the top and the bottom of the font. Without word
// wrap, the text is centred on one line: a height of 20 with a line height of 14 gives dy 3. With
// word wrap, the caption is measured in the rect inset by 2. Text too tall to fit falls back to
// one line with an ellipsis. Otherwise the space below the measured text sets the offset. For a
// rect 0 to 40 measured 2 to 30, dy is 5, and multi-line text drops the ellipsis.
void TUxDBGrid::DrawTitleCaption(TCanvas* canvas, const TRect& rect, TColumn* column)
{
    const int lineHeight = canvas->TextHeight("^g");
    const std::string caption = column->Title()->Caption();
    uint32_t flags = DT_END_ELLIPSIS;
    int freeSpace = rect.Height() - lineHeight;
    if (FWordWrap) {
        TRect measured(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2);
        canvas->DrawText(caption, measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        if (measured.Bottom - measured.Top > rect.Height()) {
            flags = DT_END_ELLIPSIS | DT_SINGLELINE;
        } else {
            freeSpace = rect.Bottom - measured.Bottom;
            flags = measured.Bottom - measured.Top > lineHeight ? 0u : uint32_t(DT_END_ELLIPSIS);
        }
    }
    const int dy = std::max(1, freeSpace / 2);
    // Titles always use an inset of 1 and left-to-right output, and are marked as titles so themed
    // headers stay unfilled.
    WriteCellText(rect, 1, dy, caption, column->Title()->Alignment(), false, flags, true);
}

} // namespace dbgrids

// ------------------------------------------------------------ title cells

namespace dbgrids {

// The handler may change the font, the background and the marker in place; with no handler they
// stay unchanged.
void TUxDBGrid::GetBtnParams(db::TField* field, TFont* font, TColor& background, TSortMarker& sortMarker, bool isDown)
{
    if (const auto handler = OnGetBtnParams) handler(this, field, font, background, sortMarker, isDown);
}

// The handler may replace the marker bitmap, move it through offset, or turn off the default
// caption or marker drawing.
void TUxDBGrid::DoDrawColumnTitle(TCanvas* canvas, const TRect& rect, TColumn* column, TBitmap*& sortMarker,
                                  bool isDown, int& offset, bool& defaultDrawText, bool& defaultDrawSortMarker)
{
    if (const auto handler = OnDrawColumnTitle)
        handler(this, canvas, rect, column, sortMarker, isDown, offset, defaultDrawText,
                          defaultDrawSortMarker);
}

// Saves the pen colour and restores it on both exits. A hidden column gets only its separator
// lines. Otherwise the cell gets, in order, the button edges, the title font and colour, the
// marker query, a 1,1 shift while pressed, the fill, the owner's drawing hook, the caption and
// then the marker.
void TUxDBGrid::DrawTitleCell(int aCol, int aRow, const TRect& cell)
{
    TCanvas* c = Canvas();
    const TColor pen = c->Pen()->Color();
    c->Pen()->SetColor(clWindowFrame);
    // own is the data column under aCol, while column, from TitleColumn, may be a parent that
    // supplies the text.
    TColumn* own = Columns()->Items(RawToDataColumn(aCol));
    if (!own->Showing()) {
        DrawHiddenNeighbourLines(aCol, cell, own);
        c->Pen()->SetColor(pen);
        return;
    }
    // A nested column's row shows the title of its parent at that depth,
    // across the columns under that parent.
    TColumn* column = TitleColumn(aCol, aRow);
    db::TField* field = column->Field();
    const bool themed = ThemesInUse();
    const bool isDown = FTitleButtons && FPressed && FPressedCol == column;
    TRect rect = TitleRect(aCol, aRow);
    // The button edge, sunken while pressed.
    if (!themed && (FTitleButtons || (Options().Contains(O::dgColLines) && Options().Contains(O::dgRowLines)))) {
        const uint32_t edge = isDown ? BDR_SUNKENINNER : BDR_RAISEDINNER;
        TRect r = rect;
        c->DrawEdge(r, edge, BF_BOTTOMRIGHT);
        c->DrawEdge(r, edge, BF_TOPLEFT);
        InflateRect(rect, -1, -1);
    }
    c->SetFont(column->Title()->Font());
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(column->Title()->Color());
    // Called after the title colour is set, so a background from the handler is the colour used by
    // the following fills.
    TSortMarker marker = TitleMarker(field, isDown);
    if (isDown) OffsetRect(rect, 1, 1);
    if (!themed) c->FillRect(rect);
    TBitmap* bitmap = marker == TSortMarker::smDown ? GetDBGridBitmap(TUxDBGridBitmap::gpMarkDown)
                      : marker == TSortMarker::smUp ? GetDBGridBitmap(TUxDBGridBitmap::gpMarkUp)
                                                    : nullptr;
    // With a marker 9 pixels wide and rect.Right at 100, offset is 15. The marker then sits at x
    // 88 to 97, and the caption ends at 87.
    int offset = bitmap ? bitmap->Width() + 6 : 1;
    bool defaultDrawText = true, defaultDrawSortMarker = true;
    DoDrawColumnTitle(c, rect, column, bitmap, isDown, offset, defaultDrawText, defaultDrawSortMarker);
    // The caption leaves room for the marker.
    TRect textRect = rect;
    if (bitmap) textRect.Right -= bitmap->Width() + 4;
    if (defaultDrawText) {
        DrawTitleExpandButton(c, column, textRect);
        DrawTitleCaption(c, textRect, column);
    }
    if (defaultDrawSortMarker && bitmap) {
        const int x = rect.Right - offset + 3;
        // Without themes, the strip between the caption and the right edge is filled first so the
        // masked bitmap lands on the title colour.
        if (!themed) c->FillRect(TRect(textRect.Right, rect.Top, rect.Right, rect.Bottom));
        const int y = (rect.Top + rect.Bottom - bitmap->Height()) / 2;
        // Drawn only when the whole bitmap fits inside rect, so a narrow column shows no marker
        // rather than a clipped one.
        if (x > rect.Left && y >= rect.Top && x + bitmap->Width() < rect.Right && y + bitmap->Height() <= rect.Bottom)
            DrawMaskedBitmap(c, x, y, bitmap, 0xFF00FF);
    }
    DrawHiddenNeighbourLines(aCol, cell, own);
    c->Pen()->SetColor(pen);
}

// Two cases apply. When the last fixed column is followed by a column of negative width, a
// vertical line is drawn on its right. When this cell's own column is not showing, a horizontal
// line is drawn at the bottom. Each line goes on the edge pixel when the grid keeps that line, and
// one pixel inside otherwise.
void TUxDBGrid::DrawHiddenNeighbourLines(int aCol, const TRect& cell, TColumn* column)
{
    // A hidden column takes no room, and with it goes the line the grid
    // would draw beside it: the title draws that separator itself, in the
    // grid line's place when the grid keeps one, else on the cell's edge.
    TCanvas* c = Canvas();
    const TGridOptions go = TCustomGrid::Options();
    const bool colLines = FTitleButtons || Options().Contains(O::dgColLines);
    const bool rowLines = FTitleButtons || Options().Contains(O::dgRowLines);
    const int lastFixed = TCustomGrid::FixedCols() - 1;
    if (colLines && aCol == lastFixed && aCol + 1 < ColCount() && ColWidths(aCol + 1) < 0) {
        const bool gap = go.Contains(TGridOption::goVertLine) || go.Contains(TGridOption::goFixedVertLine);
        const int x = gap ? cell.Right : cell.Right - 1;
        c->MoveTo(x, cell.Top);
        c->LineTo(x, cell.Bottom);
    }
    if (rowLines && !column->Showing()) {
        const bool gap = go.Contains(TGridOption::goHorzLine) || go.Contains(TGridOption::goFixedHorzLine);
        const int y = gap ? cell.Bottom : cell.Bottom - 1;
        c->MoveTo(cell.Left, y);
        c->LineTo(cell.Right, y);
    }
}

// Only expandable columns get a button. An empty button rect is skipped, and otherwise the caption
// rect ends at the button's left edge so the text never overlaps it.
void TUxDBGrid::DrawTitleExpandButton(TCanvas* canvas, TColumn* column, TRect& textRect)
{
    if (!column->Expandable()) return;
    const TRect button = ExpandButtonRect(textRect);
    if (button.IsEmpty()) return;
    DrawExpandButton(canvas, button, column->Expanded(), false);
    textRect.Right = button.Left;
}

// Returns smNone without title buttons or a field. A sorted field starts from FSortMarker and any
// other field from smNone, but the handler can set a marker either way. The brush then takes the
// background the handler chose.
TSortMarker TUxDBGrid::TitleMarker(db::TField* field, bool isDown)
{
    // Sort markers belong to title buttons only.
    if (!FTitleButtons || !field) return TSortMarker::smNone;
    TCanvas* c = Canvas();
    TColor background = c->Brush()->Color();
    TSortMarker marker = TSortMarker::smNone;
    if (IsSortedField(field->FieldName())) {
        marker = FSortMarker;
        GetBtnParams(field, c->Font(), background, marker, isDown);
        // Stored without a repaint: this painting already shows it, and the
        // sorting grid sets its own marker again on every paint, so a repaint
        // here would never end.
        SetSortMarkerQuiet(marker);
    } else {
        GetBtnParams(field, c->Font(), background, marker, isDown);
    }
    c->Brush()->SetColor(background);
    return marker;
}

void TUxDBGrid::EditChanged()
{
    if (const auto handler = OnEditChange) handler(this);
}

// Contains code 8, space, plus, comma, minus and period, the digits, both ASCII letter ranges, and
// the fixed list of codes above 127 that follows.
TSysCharSet TUxDBGrid::DefaultCharList()
{
    TSysCharSet set;
    for (int ch : {8, int(' '), int('+'), int(','), int('-'), int('.')}) set.set(static_cast<std::size_t>(ch));
    for (int ch = '0'; ch <= '9'; ++ch) set.set(static_cast<std::size_t>(ch));
    for (int ch = 'A'; ch <= 'Z'; ++ch) set.set(static_cast<std::size_t>(ch));
    for (int ch = 'a'; ch <= 'z'; ++ch) set.set(static_cast<std::size_t>(ch));
    for (int ch : {224, 226, 228, 231, 232, 233, 234, 235, 238, 239, 244, 246, 249, 251})
        set.set(static_cast<std::size_t>(ch));
    return set;
}

} // namespace dbgrids
