// ExGrid: the paint pass and one cell's layers: the visual properties of a
// cell (font, brush, gradient, bands, fixed look, selection), alignment,
// the content layers in their order, borders and the focus rectangle.
#include <algorithm>

#include "grid/ExGrid.h"
#include "grid/ExGridFixedLook.h"
#include "platform/rtl/Destruction.h"
#include "platform/gui/StdCtrls.h"

namespace grid {

using gui::TGridDrawStateItem;
using gui::TGridOption;

namespace {

// Paints the grid and each cell's content. Paint does nothing while updates are locked; otherwise
// it runs the base paint, then an outline around a cell being edited, the background outside the
// cells, the design helper and the flat scroll bars, and last fires OnPainted. GetVisualProperties
// builds a cell's font, brush, gradient colours, word wrap and alignment in numbered steps: stored
// properties, bands, fixed colours, handlers, then selection. TCellContentPainter runs one cell's
// layers in the fixed order of its table and shares the working rectangle, colours and graphic
// between them through its fields; some layers narrow the rectangle and later ones restore it. A
// TFreeWatch is checked after each call that may reach a caller's handler, and work stops once the
// grid is gone.
TColor Darkened(TColor c)
{
    const TColor rgb = gui::ColorToRGB(c);
    return ((rgb & 0xFF) / 2) | ((((rgb >> 8) & 0xFF) / 2) << 8) | ((((rgb >> 16) & 0xFF) / 2) << 16);
}

bool IsControlType(TCellType t)
{
    // ctVirtCheckBox and ctRowCheckBox are not counted here, unlike in HasClickControl.
    return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctRadio ||
           t == TCellType::ctButton || t == TCellType::ctRadioButton;
}

} // namespace

void TExStringGrid::SetRowIndicator(const gui::TBitmap* v)
{
    // A null bitmap sizes the indicator to 0 by 0, and RowIndicator skips an empty bitmap.
    if (v) FRowIndicator->Assign(v);
    else FRowIndicator->SetSize(0, 0);
    Invalidate();
}

// ------------------------------------------------------------ paint pass

void TExStringGrid::Paint()
{
    // Nothing is painted while updates are locked; the end of the lock
    // repaints the whole grid.
    if (FUpdateCount > 0) return;
    Canvas()->Pen()->SetStyle(gui::TPenStyle::psSolid);
    // A cell's handler may free the grid: the pass ends there.
    const rtl::TFreeWatch self(this);
    TBaseGrid::Paint();
    if (self.Gone()) return;
    gui::TCanvas* cv = Canvas();
    if (FEditing) {
        // The outline around the edited cell takes the grid line colour, or the grid's background
        // colour when lines are zero wide or neither line option is set.
        TColor pen = GridLineWidth() >= 1 ? GridLineColor() : Color();
        if (!Options().Contains(TGridOption::goHorzLine) && !Options().Contains(TGridOption::goVertLine))
            pen = Color();
        cv->Pen()->SetColor(pen);
        // A clear brush makes Rectangle draw only the outline; the solid style is restored right
        // after.
        cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        cv->Rectangle(gui::TCustomGrid::CellRect(Col(), Row()));
        cv->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    }
    cv->Pen()->SetColor(0);
    // The area outside the cells is painted only when a background bitmap or a gradient end colour
    // is set.
    if (!FBackGround->Bitmap()->Empty() || FBackGround->ColorTo() != gui::clNone) PaintBackgroundOutsideCells();
    PaintDesignHelper();
    PaintFlatScrollBars();
    // The flat scroll bars may reach handlers too, so the watch is checked again before OnPainted.
    if (self.Gone()) return;
    if (const rtl::TNotifyEvent handler = OnPainted) handler(this);  // from a copy: it may free the grid
}

bool TExStringGrid::CanBlitScroll() const
{
    // Blitting copies pixels as they stand, so it is refused whenever something drawn would not
    // move with the rows: a lock, an editor, or an OnPainted handler that draws on top.
    if (FUpdateCount > 0 || FEditing || EditorMode() || OnPainted) return false;
    // A picture or gradient stays where it is while the rows move over it.
    const TBackGroundDisplay display = FBackGround->Display();
    const bool gradient =
        display == TBackGroundDisplay::bdGradientHorz || display == TBackGroundDisplay::bdGradientVert;
    if (!FBackGround->Bitmap()->Empty() || (gradient && FBackGround->ColorTo() != gui::clNone)) return false;
    // Any footer shown also turns blitting off.
    if (FFixedFooters > 0 || (FFloatingFooter && FFloatingFooter->Visible()) || SearchFooterShown()) return false;
    if (Designing() && ShowDesignHelper()) return false;
    return TBaseGrid::CanBlitScroll();
}

int TExStringGrid::ScrollFrameWidth() const
{
    // As PaintLookBorder decides.
    const TGridLook look = Look();
    // Bordered looks are glSoft and every look whose ordinal lies from glKVR through glOffice2007,
    // so this test depends on the enum's order.
    const bool bordered = look == TGridLook::glSoft ||
                          (static_cast<int>(look) >= static_cast<int>(TGridLook::glKVR) &&
                           static_cast<int>(look) <= static_cast<int>(TGridLook::glOffice2007));
    // Two pixels only for a bordered look with a border style and no flat mode; 0 in every other
    // case.
    return bordered && BorderStyle() != gui::TBorderStyle::bsNone && !Flat() ? 2 : 0;
}

// ------------------------------------------------------ visual properties

void TExStringGrid::EditorLook(int aCol, int aRow, gui::TBrush& brush, gui::TFont& font)
{
    font.Assign(Font());
    brush.SetColor(Color());
    TColor colorTo = gui::clNone, mirror = gui::clNone, mirrorTo = gui::clNone;
    TAlignment ha = TAlignment::taLeftJustify;
    TVAlignment va = TVAlignment::vtaTop;
    bool ww = false;
    TCellGradientDirection gd = TCellGradientDirection::GradientVertical;
    TGridDrawState state;
    // Print and select are off and map is on; only brush and font are used, the other outputs
    // being thrown away.
    GetVisualProperties(aCol, aRow, state, false, false, true, brush, colorTo, mirror, mirrorTo, font, ha, va, ww, gd);
}

void TExStringGrid::GetVisualProperties(int aCol, int aRow, TGridDrawState& state, bool print, bool select,
                                        bool map, gui::TBrush& brush, TColor& colorTo, TColor& mirrorColor,
                                        TColor& mirrorColorTo, gui::TFont& font, TAlignment& ha,
                                        TVAlignment& va, bool& ww, TCellGradientDirection& gd)
{
    // map picks the real column for property lookups and handlers, while aCol stays the display
    // column for the fixed-area tests; for example, with one fixed column and one fixed row, cell
    // (0, 5) is in the fixed area.
    const int rCol = map ? RealColIndex(aCol) : aCol;
    const int fixedCols = TBaseGrid::FixedCols(), fixedRows = TBaseGrid::FixedRows();
    const bool fixedArea = aCol < fixedCols || aRow < fixedRows;
    // A handler asked below may free the grid: the look ends there.
    const rtl::TFreeWatch self(this);

    // 1. Font.
    if (print && !FPrintSettings->UseDisplayFont())
        font.Assign(fixedArea ? FPrintSettings->FixedFont() : FPrintSettings->Font());
    else font.Assign(fixedArea ? FFixedFont.get() : Font());

    // 2-3. Stored properties.  They decide the colours on screen always;
    // only printing without the display fonts leaves them out.
    brush.SetColor(gui::clNone);
    colorTo = mirrorColor = mirrorColorTo = gui::clNone;
    bool ownColor = false, controlCell = false;
    const bool useStored = !print || FPrintSettings->UseDisplayFont();
    if (const TCellProperties* p = FindCellProperties(rCol, aRow); p && useStored) {
        const TCellType type = GetCellType(aCol, aRow);
        // A cell with a graphic takes its stored brush even when that is clNone and notes whether
        // it is a control; only a plain cell sets ownColor, which later keeps its colour against
        // band and fixed colours.
        if (type != TCellType::ctNone && type != TCellType::ctEmpty) {
            brush.SetColor(p->BrushColor());
            controlCell = IsControlType(type);
        } else if (p->BrushColor() != gui::clNone) {
            ownColor = true;
            brush.SetColor(p->BrushColor());
        }
        if (p->FontColor() != gui::clNone) font.SetColor(p->FontColor());
        if (!p->FontStyle().Empty()) font.SetStyle(p->FontStyle());
        if (p->FontSize() != 0) font.SetSize(p->FontSize());
        if (!p->FontName().empty()) font.SetName(p->FontName());
        ww = p->WordWrap();
        colorTo = p->BrushColorTo();
        gd = p->GradientDirection();
    }
    // 4.
    if (state.Contains(TGridDrawStateItem::gdSelected)) gd = TCellGradientDirection::GradientVertical;

    // 5. Bands and the fixed colour.
    if (brush.Color() == gui::clNone || (controlCell && !ownColor)) {
        if (brush.Color() == gui::clNone) brush.SetColor(Color());
        if (FBands->Active() && (!print || FBands->Print())) {
            // Bands cover only the scrolling body: columns from the fixed ones up to the fixed
            // right columns (hidden ones counted) and rows from the fixed rows up to the footers.
            if (aCol >= fixedCols && aCol < ColCount() + FNumHidden - FFixedRightCols && aRow >= fixedRows &&
                aRow < RowCount() - FFixedFooters) {
                const int period = FBands->TotalLength();
                // For example, with PrimaryLength 2, TotalLength 3 and one fixed row, rows 1 and 2
                // (offsets 0 and 1) get the primary colour, row 3 (offset 2) the secondary, and
                // row 4 wraps to offset 0; a period of 0 leaves the brush as it is.
                if (period > 0)
                    brush.SetColor((aRow - fixedRows) % period < FBands->PrimaryLength() ? FBands->PrimaryColor()
                                                                                        : FBands->SecondaryColor());
            }
        }
        // Cells on any fixed edge then get FixedColor over the band colour.
        if (aCol < fixedCols || aRow < fixedRows || DisplColIndex(aCol) >= ColCount() - FFixedRightCols ||
            aRow >= RowCount() - FFixedFooters)
            brush.SetColor(FixedColor());
    }

    // 6. Fixed cells on screen.
    const bool fixedCell = IsFixed(aCol, aRow) || fixedArea;
    // IsFixed may reach a handler that frees the grid, so the watch is checked before the brush is
    // used again.
    if (self.Gone()) return;
    if (fixedCell && !print) {
        if (!ownColor) brush.SetColor(FixedColor());
        font.Assign(FFixedFont.get());
        state += TGridDrawStateItem::gdFixed;
        // (A look whose gradient colours were cleared keeps the fixed colour.)
        if (!ownColor && FLook > TGridLook::glClassic && FKVRGradFrom != gui::clNone) {
            brush.SetColor(FKVRGradFrom);
            colorTo = FKVRGradTo;
            mirrorColor = FKVRGradMirrorFrom;
            mirrorColorTo = FKVRGradMirrorTo;
        }
    }

    // 7.
    if (OnGetCellGradient) {
        // The handler gets the row before the real column and may change every gradient colour;
        // the brush is read into c and written back after it.
        TColor c = brush.Color();
        const auto handler = OnGetCellGradient;
        handler(this, aRow, rCol, c, colorTo, mirrorColor, mirrorColorTo, gd);
        if (self.Gone()) return;  // the brush went with the grid's canvas
        brush.SetColor(c);
    }

    // 8.
    if (print) GetCellPrintColor(rCol, aRow, state, &brush, &font);
    else GetCellColor(rCol, aRow, state, &brush, &font);
    if (self.Gone()) return;
    // The colours after all handlers are kept so that a disjunct-selected current cell can be set
    // back to them below.
    const TColor unselectedBrush = brush.Color(), unselectedFont = font.Color();
    const TColor unselectedTo = colorTo, unselectedMirror = mirrorColor, unselectedMirrorTo = mirrorColorTo;

    // 9. Selection.
    auto selectLook = [&] {
        // clHighlight stands in when no selection colour is set; the text colour changes only when
        // one is set.
        brush.SetColor(FSelectionColor == gui::clNone ? gui::clHighlight : FSelectionColor);
        colorTo = FSelectionColorTo;
        mirrorColor = FSelectionMirrorColor;
        mirrorColorTo = FSelectionMirrorColorTo;
        if (FSelectionTextColor != gui::clNone) font.SetColor(FSelectionTextColor);
    };
    const bool disjunct = FMouseActions->DisjunctRowSelect() || FMouseActions->DisjunctColSelect();
    const bool showSel = TBaseGrid::ShowSelection();
    if (aCol >= fixedCols && aRow >= fixedRows && !fixedCell) {
        // With persistent disjunct row selection, the display row is mapped to a real row before
        // the lookup; otherwise the display row itself is used.
        const int selRow = FMouseActions->DisjunctRowSelect() && FMouseActions->RowSelectPersistent()
                               ? DisplayToRealRow(aRow)
                               : aRow;
        if (FMouseActions->DisjunctRowSelect() && select && !print && showSel) {
            const bool rowSel = GetRowSelect(selRow);
            // A listed row shows selected except for the current row while the mouse is down;
            // while the mouse is down, a cell already marked selected shows selected even when its
            // row is not listed yet.
            if (((!FMouseDown || aRow != Row()) && rowSel) ||
                (FMouseDown && !rowSel && state.Contains(TGridDrawStateItem::gdSelected))) {
                // The state is replaced with gdSelected alone, dropping gdFocused and any other
                // item.
                state = {TGridDrawStateItem::gdSelected};
                selectLook();
            }
        }
        if (FMouseActions->DisjunctColSelect() && select && !print && showSel) {
            const bool colSel = GetColSelect(aCol);
            if (((!FMouseDown || aCol != Col()) && colSel) ||
                (FMouseDown && !colSel && state.Contains(TGridDrawStateItem::gdSelected))) {
                state = {TGridDrawStateItem::gdSelected};
                selectLook();
            }
        }
        // Plain range selection applies only when neither disjunct row nor column mode is on, or
        // during a mouse drag to a cell already marked selected.
        if ((select && !print && showSel && IsSelected(aCol, aRow) && !disjunct) ||
            (state.Contains(TGridDrawStateItem::gdSelected) && FMouseDown && showSel)) {
            selectLook();
            state += TGridDrawStateItem::gdSelected;
        }
        // Disjunct cells: the listed cells are selected; the current cell
        // shows as selected only when it is listed.
        if (FMouseActions->DisjunctCellSelect() && showSel) {
            if (IsCellInSelectedList(aCol, aRow)) {
                selectLook();
                state += TGridDrawStateItem::gdSelected;
            } else if (aCol == Col() && aRow == Row()) {
                state -= TGridDrawStateItem::gdSelected;
                brush.SetColor(unselectedBrush);
                font.SetColor(unselectedFont);
                colorTo = unselectedTo;
                mirrorColor = unselectedMirror;
                mirrorColorTo = unselectedMirrorTo;
            }
        }
    }

    // 10.
    GetCellWordWrap(rCol, aRow, ww);
    if (self.Gone()) return;
    // The alignment comes packed: the horizontal value in the low byte, the vertical in the high
    // byte.
    const uint16_t align = ResolveCellAlignment(rCol, aRow);
    ha = static_cast<TAlignment>(align & 0xFF);
    va = static_cast<TVAlignment>(align >> 8);
}

uint16_t TExStringGrid::ResolveCellAlignment(int aCol, int aRow)
{
    TAlignment ha = TAlignment::taLeftJustify;
    // The vertical alignment starts from the grid's default; the horizontal one from left.
    TVAlignment va = FVAlignment;
    const rtl::TFreeWatch self(this);  // the text's handlers may free the grid
    if (AutoNumAlign()) {
        std::string text = GetShownCellText(aCol, aRow);
        // If the grid is gone, left alignment is returned without asking anything more.
        if (self.Gone()) return static_cast<uint16_t>(ha);
        // Text starting with '=', or having '|' and '\\' as its first two characters and '=' as
        // its fourth, is replaced by GetFormulaText before it is classed.
        if ((!text.empty() && text[0] == '=') || (text.size() > 3 && text.compare(0, 2, "|\\") == 0 && text[3] == '='))
            GetFormulaText(aCol, aRow, text);
        if (self.Gone()) return static_cast<uint16_t>(ha);
        // Only integer, decimal and exponent texts are right-justified; under AutoNumAlign a
        // stored alignment property is not read at all.
        const int kind = gridbase::ClassifyNumberText(rtl::Trim(text));
        if (kind == gridbase::ntInteger || kind == gridbase::ntDecimal || kind == gridbase::ntExponent)
            ha = TAlignment::taRightJustify;
    } else if (const TCellProperties* p = FindCellProperties(aCol, aRow)) {
        ha = p->Alignment();
    }
    // QueryCellAlignment runs last and may override both values.
    QueryCellAlignment(aCol, aRow, ha, va);
    return static_cast<uint16_t>(static_cast<int>(ha) | (static_cast<int>(va) << 8));
}

void TExStringGrid::GetFontProperties(int aCol, int rCol, bool, gui::TBrush& brush, gui::TFont& font,
                                      TGridDrawState& state, int aRow)
{
    const bool fixedArea = aCol < TBaseGrid::FixedCols() || aRow < TBaseGrid::FixedRows();
    // The stored font fields are applied on top of the fixed or normal font, each only when set.
    font.Assign(fixedArea ? FFixedFont.get() : Font());
    if (const TCellProperties* p = FindCellProperties(rCol, aRow)) {
        if (p->FontColor() != gui::clNone) font.SetColor(p->FontColor());
        if (!p->FontStyle().Empty()) font.SetStyle(p->FontStyle());
        if (p->FontSize() != 0) font.SetSize(p->FontSize());
        if (!p->FontName().empty()) font.SetName(p->FontName());
    }
    // The fixed-cell handler may free the grid: the colours are not asked then.
    const rtl::TFreeWatch self(this);
    const bool fixed = IsFixed(aCol, aRow) || fixedArea;
    if (self.Gone()) return;
    // A fixed cell drops everything set above and takes the fixed font whole.
    if (fixed) font.Assign(FFixedFont.get());
    GetCellColor(rCol, aRow, state, &brush, &font);
}

// ------------------------------------------------------------ cell layers

// The content layers of one cell, one step each, in the order they are
// drawn.  A friend of the grid: it reads the grid's look fields as the
// grid's own code would.
class TCellContentPainter {
public:
    // rCol is mapped once here; cell keeps the rectangle given, while rect is the working copy the
    // layers narrow and widen.
    TCellContentPainter(TExStringGrid& grid, gui::TCanvas* canvas, int aCol, int aRow, const gui::TRect& cellRect,
                        TGridDrawState state)
        : g(grid), cv(canvas), col(aCol), row(aRow), rCol(grid.RealColIndex(aCol)), cell(cellRect), rect(cellRect),
          state(state)
    {
    }

    // The layers in order.  Most of them ask the grid something a caller's
    // handler answers (look, text, borders, graphic, fixed cells, editors,
    // the owner draw): one that frees the grid, and the canvas with it,
    // ends the cell there.
    void Draw()
    {
        using Layer = void (TCellContentPainter::*)();
        // Later layers rely on this order: Borders (13) restores the right edge saved by
        // EditorButtons (10), BackFromIndicator (14) undoes RowIndicator's shift (7), and Graphic
        // (18) skips what InterfaceGraphicFirst (11) drew.
        static constexpr Layer kLayers[] = {
            &TCellContentPainter::Ctl3D,                     // 1 (multi-line texts: the text layer)
            &TCellContentPainter::CellScrollBar,             // 2
            &TCellContentPainter::VisualProperties,          // 3
            &TCellContentPainter::GraphicLayout,             // 4
            &TCellContentPainter::UnfocusedSelectionAndZoom, // 5
            &TCellContentPainter::FixedLookBackground,       // 6
            &TCellContentPainter::RowIndicator,              // 7
            &TCellContentPainter::ListViewFixedCell,         // 8
            &TCellContentPainter::ModifiedMark,              // 9
            &TCellContentPainter::EditorButtons,             // 10
            &TCellContentPainter::InterfaceGraphicFirst,     // 11
            &TCellContentPainter::Text,                      // 12
            &TCellContentPainter::Borders,                   // 13
            &TCellContentPainter::BackFromIndicator,         // 14
            &TCellContentPainter::FixedLookBorders,          // 15
            &TCellContentPainter::FixedRightColumnLines,     // 16
            &TCellContentPainter::TreeLines,                 // 17
            &TCellContentPainter::Graphic,                   // 18
            &TCellContentPainter::OwnerDraw,                 // 19, 20
            &TCellContentPainter::FocusRectangle,            // 21
        };
        for (const Layer layer : kLayers) {
            (this->*layer)();
            // The watch is checked after every layer, so no layer runs on a freed grid or canvas.
            if (alive.Gone()) return;
        }
    }

private:
    // gdFixed is added by GetVisualProperties in layer 3, so layers before it see only the state
    // passed in.
    bool IsFixed() const { return state.Contains(TGridDrawStateItem::gdFixed); }

    // 1.
    void Ctl3D() { g.SetCtl3D(!g.FFlat); }

    // 14. Later layers take the cell from its left edge again.
    void BackFromIndicator() { rect.Left -= indicatorShift; }

    // 2. A scroll-bar cell shows its bar inside the right edge, where the
    // bar shown on hover stands; the text scrolls by the bar's position.
    void CellScrollBar()
    {
        // The bar is stored under the real column, so rCol is asked, not col.
        if (!g.HasScrollBar(rCol, row)) return;
        constexpr int kWidth = 17;
        const TScrollProp prop = g.GetScrollProp(rCol, row);
        gui::TScrollBar* bar = g.PaintScrollBar();
        // Every cell sets all of the bar, so nothing of the cell painted
        // before carries over.
        bar->SetPageSize(0);
        bar->SetParams(std::max(0, g.GetScrollPosition(rCol, row)), 0, std::max(0, prop.Range));
        // The page size is kept within 0 and the range: a page of 30 over a range of 20 becomes
        // 20.
        bar->SetPageSize(std::max(0, std::min(prop.PageSize, prop.Range)));
        bar->SetBounds(0, 0, kWidth, std::max(1, rect.Height()));
        bar->PaintTo(cv, rect.Right - kWidth, rect.Top);
        // The text and later layers get the cell without the bar's 17 pixels.
        rect.Right -= kWidth;
        // The offset is read back from the bar after its own clamping and passed to the text
        // layer.
        scrollOffset = bar->Position();
    }

    // 3. The cell's colours, font and alignment, without selection colours.
    void VisualProperties()
    {
        // The grid's defaults are set first, so GetVisualProperties only overrides them.
        ww = g.FWordWrapEx;
        va = g.FVAlignment;
        TColor mirror = gui::clNone, mirrorTo = gui::clNone;
        TCellGradientDirection gd = TCellGradientDirection::GradientVertical;
        g.GetVisualProperties(col, row, state, false, false, true, *cv->Brush(), colorTo, mirror, mirrorTo,
                              *cv->Font(), ha, va, ww, gd);
        mirrorColor = mirror;
        mirrorColorTo = mirrorTo;
    }

    // 4. The graphic and its room; a node in column 0 takes its level's width.
    void GraphicLayout()
    {
        graphic = g.GetCellGraphic(rCol, row);
        if (graphic) layout = g.GetCellGraphicLayout(rCol, row);
        // A node's room grows with its level: level 2 gives 2 * 12 + 4 = 28 pixels.
        if (rCol == 0 && g.FNumNodes > 0 && g.IsNode(row)) layout.Width = g.GetNodeLevel(row) * 12 + 4;
    }

    // 5. A selected cell of an unfocused grid without a selection colour.
    void UnfocusedSelectionAndZoom()
    {
        if (state.Contains(TGridDrawStateItem::gdSelected) && !state.Contains(TGridDrawStateItem::gdFocused) &&
            g.FSelectionColor == gui::clNone)
            cv->Brush()->SetColor(gui::clHighlight);
        // The zoom adds to the point size: 9 with a zoom of 2 gives 11.
        if (g.ZoomFactor() != 0) cv->Font()->SetSize(cv->Font()->Size() + g.ZoomFactor());
        // These colours are what later layers restore after they draw with others.
        savedBrush = cv->Brush()->Color();
        savedFont = cv->Font()->Color();
    }

    // 6. The look's background of a fixed cell: hovered, active header,
    // sorted header or the look's gradient.
    void FixedLookBackground()
    {
        const TGridLook look = g.FLook;
        // Only non-flat fixed cells in these five looks get a background here.
        if (!IsFixed() || g.FFlat ||
            !(look == TGridLook::glKVR || look == TGridLook::glXP || look == TGridLook::glVista ||
              look == TGridLook::glWin7 || look == TGridLook::glOffice2007))
            return;
        const gui::TRect r = rect;
        const int fc = g.TBaseGrid::FixedCols(), fr = g.TBaseGrid::FixedRows();
        const TSortSettings* ss = g.FSortSettings.get();
        if (DrawHotFixedCell(g, cv, col, row, rect)) {
            // The hovered cell's gradients stand for the others.
        } else if (g.FActiveCellShow &&
                   ((fc > 0 && col == fc - 1 && row == g.Row()) || (fr >= 1 && row == fr - 1 && col == g.Col()))) {
            gridbase::DrawGradient(cv, g.FActiveCellColor, g.FActiveCellColorTo, 64, r, false);
        } else if (ss->Column() != -1 && ss->Column() == rCol && ss->HeaderColor() != gui::clNone && row == fr - 1 &&
                   (col >= fc || ss->FixedCols())) {
            gridbase::DrawMirrorGradient(cv, r, ss->HeaderColor(), ss->HeaderColorTo(), ss->HeaderMirrorColor(),
                                         ss->HeaderMirrorColorTo(), true, gui::clNone, true, true);
        } else if (colorTo != gui::clNone) {
            // The background below already holds this gradient: only the
            // side lines are added.
            gridbase::DrawMirrorGradient(cv, r, savedBrush, colorTo, mirrorColor, mirrorColorTo, true,
                                         look == TGridLook::glVista ? gui::clWhite : gui::clNone, true,
                                         mirrorColor != gui::clNone);
        }
        // The brush goes back to the cell's colour, whatever gradient was drawn.
        cv->Brush()->SetColor(savedBrush);
    }

    // 7. The row indicator in column 0 of the current row; later layers
    // start right of it.
    void RowIndicator()
    {
        gui::TBitmap* bmp = g.FRowIndicator.get();
        // Only the current row's real column 0 shows the indicator, and only when fixed columns
        // exist and the bitmap is not empty.
        if (rCol != 0 || row != g.Row() || g.TBaseGrid::FixedCols() <= 0 || bmp->Empty()) return;
        const int bh = bmp->Height();
        int y = rect.Top;
        // For example, a 20-pixel row and a 16-pixel bitmap centred draw it 2 pixels below the
        // top.
        if (va == TVAlignment::vtaCenter) y = rect.Top + (rect.Height() - bh) / 2;
        else if (va == TVAlignment::vtaBottom) y = rect.Bottom - bh;
        bmp->SetTransparent(true);
        cv->Draw(rect.Left + 2, y, bmp);
        // The shift is kept so that layer 14 can take it back after the text.
        indicatorShift = bmp->Width() + 2;
        rect.Left += indicatorShift;
    }

    // 8.
    void ListViewFixedCell()
    {
        if (IsFixed() && !g.FFlat && g.FLook == TGridLook::glListView) DrawListViewFixedCell(g, cv, col, row, rect);
    }

    // 9. A modified row shows a bar at the right of its first column.
    void ModifiedMark()
    {
        const TShowModified* sm = g.ShowModified();
        // col here is the display column; the bar is 4 pixels wide at the cell's right.
        if (col != 0 || !sm->Enabled() || !g.GetRowModified(row)) return;
        const TColor brush = cv->Brush()->Color(), pen = cv->Pen()->Color();
        cv->Brush()->SetColor(sm->Color());
        cv->Pen()->SetColor(sm->Color());
        cv->Rectangle({rect.Right - 4, rect.Top, rect.Right, rect.Bottom});
        cv->Brush()->SetColor(brush);
        cv->Pen()->SetColor(pen);
    }

    // 10. Drop-down and spin buttons shown without an editor.
    void EditorButtons()
    {
        // The right edge is saved before any button narrows it, fixed cells included, so Borders
        // can restore it.
        savedRight = rect.Right;
        if (IsFixed()) return;
        // The editor handlers asked may free the grid.
        const bool combo = g.ControlLook()->DropDownAlwaysVisible() && g.HasCombo(rCol, row);
        if (alive.Gone()) return;
        if (combo) {
            // The combo button takes the rightmost 16 pixels; a spin button drawn after it takes
            // the 16 to their left.
            gridbase::DrawComboButton(cv, g.Handle(), {rect.Right - 16, rect.Top - 1, rect.Right + 1, rect.Bottom},
                                      g.FIsWinXP && g.FIsComCtl6);
            rect.Right -= 16;
        }
        const bool spin = g.ControlLook()->SpinButtonsAlwaysVisible() && g.HasSpinEdit(rCol, row);
        if (alive.Gone()) return;
        if (spin) {
            gridbase::DrawSpinButtons(cv, g.Handle(), {rect.Right - 16, rect.Top - 1, rect.Right + 1, rect.Bottom},
                                      g.FIsWinXP);
            rect.Right -= 16;
        }
    }

    ICellDrawable* InterfaceGraphic() const
    {
        // graphic is kept as a plain object, so both casts are needed; the result is null for any
        // other type or an object that is not drawable.
        auto* gr = dynamic_cast<TCellGraphic*>(graphic);
        return gr && gr->CellType() == TCellType::ctInterface ? dynamic_cast<ICellDrawable*>(gr->CellBitmap())
                                                              : nullptr;
    }

    // 11. An interface object that goes under the text.
    void InterfaceGraphicFirst()
    {
        ICellDrawable* d = InterfaceGraphic();
        if (!d || !d->DrawFirst()) return;
        gui::TRect r = rect;
        // The drawable gets the cell grown by one pixel on each side, and drawnFirst keeps layer
        // 18 from drawing it again.
        gui::InflateRect(r, 1, 1);
        d->Draw(cv, r, rCol, row, state.Contains(TGridDrawStateItem::gdSelected));
        drawnFirst = true;
    }

    // 12.
    void Text()
    {
        // Under NoImageAndText a cell with any graphic shows no text.
        if (graphic && g.NoImageAndText()) return;
        // An owner-draw handler with NoDefaultDraw replaces the text entirely.
        if ((g.OnDrawCell || g.OnCustomCellDraw) && g.NoDefaultDraw()) return;
        TCellTextContext ctx{cv, col, rCol, row, rect, state, ha, va, ww, savedBrush, savedFont, graphic, layout,
                             scrollOffset};
        g.DrawCellTextLayer(ctx);
    }

    // 13. The cell's own borders, each side with its pen.
    void Borders()
    {
        rect.Right = savedRight;
        cv->Brush()->SetColor(savedBrush);
        cv->Font()->SetColor(savedFont);
        // The rectangle is grown by one pixel so the borders fall on the grid lines.
        gui::InflateRect(rect, 1, 1);
        gui::TPen saved;
        saved.Assign(cv->Pen());
        TCellBorders borders;
        g.GetCellBorder(rCol, row, cv->Pen(), borders);
        if (alive.Gone()) return;
        // When the borders are empty the saved pen is restored straight away; a false from
        // DrawBorders means the grid is gone and nothing is touched.
        if (!borders.Empty() && !DrawBorders(borders)) return;
        cv->Pen()->Assign(&saved);
    }

    // False once the pens' handler freed the grid.
    bool DrawBorders(const TCellBorders& borders)
    {
        // Each side starts as a copy of the border pen, and the handler may change any of the
        // four.
        gui::TPen lp, tp, rp, bp;
        lp.Assign(cv->Pen());
        tp.Assign(cv->Pen());
        rp.Assign(cv->Pen());
        bp.Assign(cv->Pen());
        if (const auto handler = g.OnGetCellBorderProp) handler(&g, row, rCol, &lp, &tp, &rp, &bp);
        if (alive.Gone()) return false;
        // Half the pen width, rounded up: a width of 3 gives 2; it moves the lines inward only on
        // axes where grid lines are drawn.
        const int half = (cv->Pen()->Width() + 1) / 2;
        const int hv = g.Options().Contains(TGridOption::goVertLine) ? half : 0;
        const int hh = g.Options().Contains(TGridOption::goHorzLine) ? half : 0;
        const gui::TRect b{rect.Left + hv, rect.Top + hh, rect.Right - hv, rect.Bottom - hh};
        const int glw = g.GridLineWidth();
        auto line = [&](gui::TPen& pen, int x1, int y1, int x2, int y2) {
            cv->Pen()->Assign(&pen);
            cv->MoveTo(x1, y1);
            cv->LineTo(x2, y2);
        };
        if (borders.Contains(TCellBorder::cbLeft)) line(lp, b.Left - hv, b.Top - hh, b.Left - hv, b.Bottom);
        if (borders.Contains(TCellBorder::cbRight)) line(rp, b.Right - 1, b.Top, b.Right - 1, b.Bottom);
        if (borders.Contains(TCellBorder::cbTop)) {
            // With no grid lines the top border sits one pixel inside; otherwise it sits on the
            // line width above.
            const int y = glw == 0 ? b.Top + 1 : b.Top - glw;
            line(tp, b.Left, y, b.Right, y);
        }
        if (borders.Contains(TCellBorder::cbBottom)) line(bp, b.Left - glw - 1, b.Bottom - 1, b.Right, b.Bottom - 1);
        return true;
    }

    // 15. The 3-D edges of fixed cells in the classic, KVR, XP and soft looks.
    void FixedLookBorders()
    {
        if (IsFixed() && !g.FFlat) {
            if (g.FLook == TGridLook::glClassic) ClassicEdges();
            else if (g.FLook == TGridLook::glKVR || g.FLook == TGridLook::glXP || g.FLook == TGridLook::glSoft)
                SoftEdges();
        }
        if (IsFixed()) DrawPushedFixedCell(g, cv, col, row, cell);
    }

    void ClassicEdges()
    {
        gui::TRect e1{rect.Left + 1, rect.Top, rect.Right, rect.Bottom + 1}, e2 = e1, e3 = e1;
        cv->DrawEdge(e1, gui::BDR_RAISEDINNER, gui::BF_LEFT);
        cv->DrawEdge(e2, gui::BDR_RAISEDINNER, gui::BF_TOP);
        cv->DrawEdge(e3, gui::EDGE_RAISED, gui::BF_RIGHT | gui::BF_BOTTOM);
        cv->Pen()->SetColor(0);
        cv->MoveTo(rect.Right - 1, rect.Top);
        cv->LineTo(rect.Right - 1, rect.Bottom - 1);
        cv->LineTo(rect.Left - 1, rect.Bottom - 1);
    }

    void SoftEdges()
    {
        const gui::TGridOptions opt = g.Options();
        // The dark shade halves each channel of the fixed colour: 0xC0C0C0 becomes 0x606060.
        const TColor dark = Darkened(g.FixedColor());
        gui::TRect e = rect;
        e.Bottom += 1;
        // glSoft spans one more pixel to the right and alone draws the vertical edges below.
        if (g.FLook == TGridLook::glSoft) e.Right += 1;
        if (opt.Contains(TGridOption::goFixedHorzLine)) {
            cv->Pen()->SetColor(dark);
            cv->MoveTo(e.Left, e.Bottom - 1);
            cv->LineTo(e.Right - 1, e.Bottom - 1);
            cv->Pen()->SetColor(gui::clWhite);
            cv->MoveTo(e.Right, e.Top + 1);
            cv->LineTo(e.Left + 1, e.Top + 1);
            cv->LineTo(e.Left + 1, e.Bottom - 1);
        }
        if (g.FLook == TGridLook::glSoft && opt.Contains(TGridOption::goFixedVertLine)) {
            cv->Pen()->SetColor(dark);
            cv->MoveTo(e.Right - 2, e.Top);
            cv->LineTo(e.Right - 2, e.Bottom - 1);
            cv->Pen()->SetColor(gui::clWhite);
            cv->MoveTo(e.Right - 1, e.Top);
            cv->LineTo(e.Right - 1, e.Bottom - 1);
        }
    }

    // 16. Grey lines around the fixed right columns of a flat grid.
    void FixedRightColumnLines()
    {
        const int fixedRight = g.FFixedRightCols;
        // Only the last fixedRight real columns pass: with ten columns, none hidden and two fixed
        // right, rCol 8 gives 2 < 2, false, so it draws, while rCol 7 gives 2 < 3 and returns.
        if (fixedRight <= 0 || fixedRight < g.ColCount() + g.FNumHidden - rCol || g.FLook == TGridLook::glClassic ||
            !g.FFlat)
            return;
        cv->Pen()->SetColor(0x808080);
        cv->Pen()->SetWidth(1);
        if (g.Options().Contains(TGridOption::goFixedHorzLine)) {
            cv->MoveTo(rect.Left - 1, rect.Top - 1);
            cv->LineTo(rect.Right + 1, rect.Top - 1);
            cv->MoveTo(rect.Left - 1, rect.Bottom + 1);
            cv->LineTo(rect.Right + 1, rect.Bottom + 1);
        }
        if (g.Options().Contains(TGridOption::goFixedVertLine)) {
            cv->MoveTo(rect.Left - 1, rect.Top - 1);
            cv->LineTo(rect.Left - 1, rect.Bottom + 1);
            cv->MoveTo(rect.Right + 1, rect.Top - 1);
            cv->LineTo(rect.Right + 1, rect.Bottom + 1);
        }
    }

    // 17.
    void TreeLines()
    {
        // Tree lines go only in real column 0 of non-fixed rows while ShowTree is on.
        if (rCol == 0 && g.FNumNodes > 0 && row >= g.FixedRows() && g.CellNode()->ShowTree())
            g.DrawNodeTreeLines(cv, row, rect);
    }

    // 18. Every graphic but an interface object drawn under the text.
    void Graphic()
    {
        // The graphic is drawn after text and borders; only an interface object flagged DrawFirst
        // went before.
        if (graphic && !drawnFirst) g.DrawCellGraphic(cv, rCol, row, rect, state);
    }

    // 19, 20.
    void OwnerDraw()
    {
        // Each from a copy: it may free the grid, and the event with it.
        if (const auto drawCell = g.OnDrawCell) {
            const int lw = g.GridLineWidth();
            // OnDrawCell gets the real column and a rectangle inside the grid lines, while
            // OnCustomCellDraw below gets the display column and the working rect.
            drawCell(&g, rCol, row, {rect.Left + 1, rect.Top + 1, rect.Right - lw, rect.Bottom - lw}, state);
            if (alive.Gone()) return;
        }
        if (const auto customDraw = g.OnCustomCellDraw) customDraw(&g, cv, col, row, state, rect, false);
    }

    // 21. Around the current cell (or the merged block holding it).
    void FocusRectangle()
    {
        if (g.HideFocusRect()) return;
        const gui::TPoint base = g.BaseCell(col, row);
        // The rectangle is drawn only for a focused grid, outside row-select mode, when the
        // current cell is not fixed and is the base cell of the cell being painted.
        if (base.X != g.Col() || base.Y != g.Row() || !g.Focused() || g.Options().Contains(TGridOption::goRowSelect) ||
            g.Row() < g.TBaseGrid::FixedRows() || g.Col() < g.TBaseGrid::FixedCols())
            return;
        // A line width of 1 leaves the rectangle as it is; a width of 3 grows it by 2 at the left
        // and top and by 1 at the right and bottom.
        const int d = g.GridLineWidth() - 1;
        cv->DrawFocusRect({rect.Left - d, rect.Top - d, rect.Right + d - 1, rect.Bottom + d - 1});
    }

    TExStringGrid& g;
    // Members start up in the order they are declared, and g comes before this watch, so &g is
    // already bound when it is made.
    const rtl::TFreeWatch alive{&g};
    gui::TCanvas* cv;
    const int col, row, rCol;
    const gui::TRect cell;
    gui::TRect rect;
    TGridDrawState state;
    bool ww = false;
    TAlignment ha = TAlignment::taLeftJustify;
    TVAlignment va = TVAlignment::vtaTop;
    TColor colorTo = gui::clNone, mirrorColor = gui::clNone, mirrorColorTo = gui::clNone;
    TColor savedBrush = 0, savedFont = 0;
    rtl::TObject* graphic = nullptr;
    TCellGraphicLayout layout;
    int scrollOffset = 0, indicatorShift = 0, savedRight = 0;
    bool drawnFirst = false;
};

void TExStringGrid::DrawCellText(gui::TCanvas* canvas, int aCol, int aRow, const gui::TRect& cellRect,
                                 TGridDrawState state)
{
    // A fresh painter is made for each cell, so no state carries from one cell to the next.
    TCellContentPainter(*this, canvas, aCol, aRow, cellRect, state).Draw();
}

gui::TScrollBar* TExStringGrid::PaintScrollBar()
{
    // One bar is made on first use and then shared by every scroll-bar cell; CellScrollBar resets
    // its settings for each cell.
    if (!FPaintScrollBar) {
        FPaintScrollBar = new gui::TScrollBar(this);
        FPaintScrollBar->SetKind(gui::TScrollBarKind::sbVertical);
    }
    return FPaintScrollBar;
}

} // namespace grid
