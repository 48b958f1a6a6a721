// ExGrid: the text layer of a cell (plain, multi-line, wrapped, URL, HTML,
// rich and password texts, the sort mark and the selection rectangle), the
// shown text of a cell and the size its content needs.
#include <algorithm>
#include <cmath>

#include "grid/ExGrid.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace grid {

using gui::TGridDrawStateItem;
using gui::TGridOption;

namespace {

bool IsNumberKind(int kind)
{
    return kind == gridbase::ntInteger || kind == gridbase::ntDecimal || kind == gridbase::ntExponent;
}

// "." of a formatted number written with the locale's decimal separator.
std::string LocalDecimals(std::string text)
{
    const char sep = rtl::FormatSettings().DecimalSeparator;
    if (sep != '.') std::replace(text.begin(), text.end(), '.', sep);
    return text;
}

} // namespace

// ------------------------------------------------------------ shown text

void TExStringGrid::GetFormattedCellText(int aCol, int aRow, std::string& text)
{
    // The display and format handlers may free the grid: the text ends there.
    const rtl::TFreeWatch self(this);
    text = GetShownCellText(aCol, aRow);
    if (self.Gone() || !OnGetFloatFormat || !IsNumberKind(gridbase::ClassifyNumberText(rtl::Trim(text)))) return;
    bool isFloat = true;
    std::string fmt = FloatFormat();
    const auto handler = OnGetFloatFormat;
    handler(this, aCol, aRow, isFloat, fmt);
    if (self.Gone() || !isFloat) return;
    try {
        // An integer format takes the cell's integer value: a text with
        // decimals is no integer and stays as it is.
        if (fmt.find('d') != std::string::npos) {
            text = rtl::Format(fmt, static_cast<long long>(GetCellInteger(aCol, aRow)));
        } else {
            const long double value = rtl::StrToFloat(gridbase::ExtractNumberText(rtl::Trim(text)));
            text = LocalDecimals(rtl::Format(fmt, value));
        }
    } catch (...) {
        // A format that does not fit the value leaves the text as it is.
    }
}

void TExStringGrid::GetFormulaText(int aCol, int aRow, std::string& text) { text = GetShownCellText(aCol, aRow); }

bool TExStringGrid::CellIsPassword(int aCol, int aRow)
{
    bool pw = false;
    IsPasswordCell(aCol, aRow, pw);
    return pw;
}

// ------------------------------------------------------------ text layer

// The text layer of one cell, in the steps it is drawn in.  A friend of the
// grid: it reads the grid's look fields as the grid's own code would.
class TCellTextPainter {
public:
    using TCellTextContext = TExStringGrid::TCellTextContext;
    TCellTextPainter(TExStringGrid& grid, TCellTextContext& ctx)
        : g(grid), c(ctx), cv(ctx.Canvas), fixed(ctx.State.Contains(TGridDrawStateItem::gdFixed))
    {
    }

    // The text, format, password and colour handlers asked may free the
    // grid, and the canvas with it: the text ends there.
    void Draw()
    {
        SelectionColours();
        if (!ReadText()) return;
        r = c.Rect;
        if (fixed) {
            r.Left += g.GridLineWidth();
            r.Top += g.GridLineWidth();
        }
        ScrolledClip scroll(cv, c.Rect, c.ScrollOffset, alive);
        r.Top -= c.ScrollOffset;
        if (g.DrawFilterButton(cv, c.RCol, c.Row, r)) r.Right -= 16;
        if (alive.Gone() || !DisjunctSelectionColours()) return;
        g.DrawBackgroundPicture(cv, c.Col, c.Row, r);
        SelectionRectangle();
        if (!TextRectangle()) return;
        g.FLastTextWidth = 0;
        if (kind == gridbase::ctHtmlText) DrawMarkup();
        else if (kind == gridbase::ctRtfText) DrawRichText();
        else DrawPlainText();
    }

private:
    // A scrolled text is clipped to its cell while it is drawn; the clip
    // the cell had before comes back after (onto a grid that still stands).
    class ScrolledClip {
    public:
        ScrolledClip(gui::TCanvas* canvas, const gui::TRect& cell, int offset, const rtl::TFreeWatch& alive)
            : cv(offset > 0 ? canvas : nullptr), alive(alive)
        {
            if (!cv) return;
            had = cv->GetClipRgn(saved);
            cv->IntersectClipRect(cell);
        }
        ~ScrolledClip()
        {
            if (cv && !alive.Gone()) cv->SelectClipRgn(had ? &saved : nullptr);
        }

    private:
        gui::TCanvas* cv;
        const rtl::TFreeWatch& alive;
        gui::TRegion saved;
        bool had = false;
    };

    // A selected non-fixed cell takes the selection colours (or, without
    // ShowSelection, its own colours back while the grid is not focused).
    void SelectionColours()
    {
        urlColor = g.FURLColor;
        const int fixedCols = g.TBaseGrid::FixedCols();
        selected = c.State.Contains(TGridDrawStateItem::gdSelected) ||
                   (g.Options().Contains(TGridOption::goRowSelect) &&
                    g.GetRowSelect(g.MouseActions()->RowSelectPersistent() ? g.DisplayToRealRow(c.Row) : c.Row) &&
                    c.RCol >= fixedCols && c.RCol < g.ColCount() - g.FFixedRightCols);
        if (!selected || fixed) return;
        if (g.TBaseGrid::ShowSelection()) {
            if (g.FSelectionColor != gui::clNone) cv->Brush()->SetColor(g.FSelectionColor);
            if (g.FSelectionTextColor != gui::clNone) {
                cv->Font()->SetColor(g.FSelectionTextColor);
                urlColor = g.FSelectionTextColor;
            }
        } else if (!g.Focused() || g.GetCellType(c.Col, c.Row) == TCellType::ctCheckBox) {
            cv->Brush()->SetColor(c.UnselectedBrush);
            cv->Font()->SetColor(c.UnselectedFont);
        }
    }

    // The shown text and its kind; formulas show their result, password
    // cells one password character per character.  False once a handler
    // freed the grid.
    bool ReadText()
    {
        g.GetFormattedCellText(c.RCol, c.Row, text);
        if (alive.Gone()) return false;
        kind = gridbase::ClassifyCellText(text, g.EnableHTML());
        if (kind == gridbase::ctFormulaText) {
            g.GetFormulaText(c.RCol, c.Row, text);
            if (alive.Gone()) return false;
            kind = gridbase::ClassifyCellText(text, g.EnableHTML());
        }
        if (kind == gridbase::ctWideText) {
            text = gridbase::DecodePrefixedWideText(text);
            kind = gridbase::ctPlainText;
        }
        const bool password = g.CellIsPassword(c.RCol, c.Row);
        if (alive.Gone()) return false;
        if (password) gridbase::FillWithChar(text, static_cast<char32_t>(g.PasswordChar()));
        if (auto* gr = dynamic_cast<TCellGraphic*>(c.Graphic); gr && gr->CellType() == TCellType::ctEmpty) {
            errFrom = gr->CellErrFrom();
            errLen = gr->CellErrLen();
        }
        return true;
    }

    // Cells outside a disjunct row or column selection show their own
    // colours; false once the colour handler freed the grid.
    bool DisjunctSelectionColours()
    {
        const TMouseActions* ma = g.MouseActions();
        if (fixed || g.FMouseDown) return true;
        if (!((ma->DisjunctRowSelect() && !g.GetRowSelect(c.Row)) || (ma->DisjunctColSelect() && !g.GetColSelect(c.Col))))
            return true;
        urlColor = g.FURLColor;
        cv->Brush()->SetColor(g.Color());
        cv->Font()->SetColor(g.Font()->Color());
        g.GetCellColor(c.RCol, c.Row, c.State, cv->Brush(), cv->Font());
        if (alive.Gone()) return false;
        if (g.ZoomFactor() != 0) cv->Font()->SetSize(cv->Font()->Size() + g.ZoomFactor());
        return true;
    }

    void SelectionRectangle()
    {
        const gui::TGridRect sel = g.Selection();
        if (!g.FSelectionRectangle || !sel.Contains(c.Col, c.Row)) return;
        const int lw = g.GridLineWidth();
        cv->Pen()->SetColor(g.SelectionRectangleColor());
        cv->Pen()->SetWidth(2);
        const gui::TRect b = c.Rect;
        if (c.Col == sel.Left) {
            cv->MoveTo(b.Left - lw + 1, b.Bottom);
            cv->LineTo(b.Left - lw + 1, b.Top - lw);
        }
        if (c.Col == sel.Right) {
            cv->MoveTo(b.Right - 1, b.Bottom);
            cv->LineTo(b.Right - 1, b.Top - lw);
        }
        const int right = c.Col == sel.Right ? b.Right - 1 : b.Right;
        if (c.Row == sel.Top) {
            cv->MoveTo(b.Left - lw, b.Top - lw + 1);
            cv->LineTo(right, b.Top - lw + 1);
        }
        if (c.Row == sel.Bottom) {
            cv->MoveTo(b.Left - lw, b.Bottom);
            cv->LineTo(right, b.Bottom);
        }
        if (g.FSelectionResizer && c.Col == sel.Right && c.Row == sel.Bottom) {
            const TColor keep = cv->Brush()->Color();
            cv->Brush()->SetColor(g.SelectionRectangleColor());
            cv->FillRect({b.Right - 4, b.Bottom - 4, b.Right, b.Bottom});
            cv->Brush()->SetColor(keep);
        }
        cv->Pen()->SetWidth(1);
    }

    // The text rectangle inside the offsets, with room for the graphic and
    // the node indent; false when the graphic shows no text.
    bool TextRectangle()
    {
        r.Right -= g.FXYOffset.X;
        r.Left += g.FXYOffset.X;
        r.Top += g.FXYOffset.Y;
        if (c.Graphic) {
            const TCellGraphicLayout& lay = c.Layout;
            if (!lay.TextShown) return false;
            if (lay.HAlign == TCellHAlign::haBeforeText) r.Left += lay.Width;
            else if (lay.HAlign == TCellHAlign::haAfterText) r.Right -= lay.Width;
            if (lay.VAlign == TCellVAlign::vaAboveText) r.Top += lay.Height;
            else if (lay.VAlign == TCellVAlign::vaUnderText) r.Bottom -= lay.Height;
        }
        // Column 0 of a grid with nodes: a plain row's text stands at its level.
        if (c.RCol == 0 && g.FNumNodes > 0 && !g.IsNode(c.Row)) r.Left += g.GetNodeIndent(c.Row);
        // A header cell of a sorted column (the primary one or one of the
        // sort index list) in the sort row; its mark shows for the primary
        // column, and for all of them with IndexShow.
        const TSortSettings* ss = g.FSortSettings.get();
        sortedCol = c.RCol == ss->Column() || g.FSortIndexes->FindIndex(c.RCol) >= 0;
        sortHeader = ss->Show() && c.Row == ss->Row() && g.RowCount() > 2 && sortedCol &&
                     g.TBaseGrid::FixedRows() > 0 && (c.RCol >= g.TBaseGrid::FixedCols() || ss->FixedCols());
        sortMark = sortHeader && (c.RCol == ss->Column() || ss->IndexShow());
        return true;
    }

    int SortMarkY(const gui::TRect& t) const
    {
        if (c.VAlign == TVAlignment::vtaCenter) return (t.Top + t.Bottom) / 2;
        if (c.VAlign == TVAlignment::vtaBottom) return t.Bottom - 8;
        return t.Top + 8;
    }

    void DrawMarkup()
    {
        gui::TRect hr = r;
        hr.Left -= 1;
        if (sortHeader) hr.Right -= 10;
        htmltext::TMarkupOptions opt;
        opt.ShadowColor = 0x808080;
        opt.LinkColor = urlColor;
        opt.BlinkPhase = g.FGridBlink;
        opt.PictureCache = g.ImageCache();
        opt.WordWrap = c.WordWrap;
        opt.Window = &g;
        if (g.FCtrlDown && g.FCtrlXY.X == c.RCol && g.FCtrlXY.Y == c.Row) {
            // An inline button held down is drawn pressed: the one under the
            // press point.
            opt.PointX = g.FPressPoint.X;
            opt.PointY = g.FPressPoint.Y;
            opt.MouseDown = true;
        }
        htmltext::TMarkupResult res;
        cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *cv, text, hr, opt, res);
        cv->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        g.FLastTextWidth = res.XSize + 2;
        if (sortMark) g.DrawSortIndicator(cv, c.RCol, SortMarkY(hr), hr.Right + 2);
    }

    void DrawRichText()
    {
        cv->Pen()->SetColor(cv->Brush()->Color());
        if (!(selected && !g.Focused() && g.FSelectionColor == gui::clNone)) cv->FillRect(c.Rect);
        cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        g.RenderRichCell(c.RCol, c.Row, r, cv);
        cv->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        cv->Font()->SetColor(0);
    }

    void DrawPlainText()
    {
        RoomForSortMark();
        const bool urlShown = g.URLShow() && gridbase::IsUrlOrMail(g.GetShownCellText(c.RCol, c.Row));
        if (alive.Gone()) return;
        if (urlShown) ShowAsUrl();
        const uint32_t flags = PlainTextFlags();
        if (c.Graphic && !text.empty()) {
            gui::TRect m = r;
            cv->DrawText(text, m, flags | gui::DT_CALCRECT);
            g.FLastTextWidth = m.Width() + 2;
        }
        cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        gui::TRect tr = r;
        cv->DrawText(text, tr, flags);
        cv->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        ErrorMarker();
        if (sortMark) PlainSortMark();
        if (g.URLShow()) {
            gui::TFontStyles st = cv->Font()->Style();
            st -= gui::TFontStyles{gui::TFontStyle::fsUnderline};
            cv->Font()->SetStyle(st);
        }
    }

    void RoomForSortMark()
    {
        const TSortSettings* ss = g.FSortSettings.get();
        if (c.Row == ss->Row() && ss->Show() && c.RCol == ss->Column() && c.HAlign == TAlignment::taCenter)
            r.Left += 10;
        // Room for the mark of any sorted column in row 0.
        const int room = c.Row == 0 && ss->Show() && sortedCol ? 14 : 0;
        if (c.HAlign == TAlignment::taLeftJustify) r.Right -= room;
        else r.Left += room;
    }

    void ShowAsUrl()
    {
        if (!g.URLFull()) gridbase::StripUrlScheme(text);
        gui::TFontStyles st = cv->Font()->Style();
        st += gui::TFontStyle::fsUnderline;
        cv->Font()->SetStyle(st);
        cv->Font()->SetColor(urlColor);
    }

    // A text of one line without word wrap is cut to that line; the flags
    // follow the cell's wrap and alignments.
    uint32_t PlainTextFlags()
    {
        uint32_t flags = gui::DT_EDITCONTROL;
        const int lines = g.Multilinecells() ? gridbase::CountTextLines(text, true) : 1;
        if (lines <= 1 && !c.WordWrap) {
            std::string rest = text;
            text = gridbase::CutFirstLine(rest, false);
            flags = gui::DT_SINGLELINE;
            if (g.EnhTextSize()) flags |= gui::DT_END_ELLIPSIS;
        } else if (c.WordWrap && g.EnhTextSize() && !g.Multilinecells()) {
            flags |= gui::DT_END_ELLIPSIS;
        }
        flags |= gui::DT_NOCLIP | gui::DT_NOPREFIX;
        if (c.WordWrap) flags |= gui::DT_WORDBREAK | gui::DT_EDITCONTROL;
        if (g.EnhTextSize()) flags &= ~gui::DT_NOCLIP;  // an ellipsis needs the cell's bounds
        if (c.HAlign == TAlignment::taRightJustify) flags |= gui::DT_RIGHT;
        else if (c.HAlign == TAlignment::taCenter) flags |= gui::DT_CENTER;
        if (c.VAlign == TVAlignment::vtaCenter) flags |= gui::DT_VCENTER;
        else if (c.VAlign == TVAlignment::vtaBottom) flags |= gui::DT_BOTTOM;
        g.FVAlign = flags & (gui::DT_VCENTER | gui::DT_BOTTOM);
        return flags;
    }

    // The marked characters of a marker cell get a red wavy underline.
    void ErrorMarker()
    {
        if (errLen <= 0) return;
        gridbase::DrawWavyUnderline(&g, cv, text, r, cv->TextHeight("hg"), errFrom, errLen);
    }

    void PlainSortMark()
    {
        const int w = std::max(0, std::min(c.Rect.Width() - 16, cv->TextWidth(text)));
        int x = c.Rect.Left + 8;
        if (c.HAlign == TAlignment::taLeftJustify) x = r.Left + w + 10;
        else if (c.HAlign == TAlignment::taRightJustify) x = c.Rect.Right - w - 10;
        g.DrawSortIndicator(cv, c.RCol, SortMarkY(r), x);
    }

    TExStringGrid& g;
    const rtl::TFreeWatch alive{&g};
    TCellTextContext& c;
    gui::TCanvas* cv;
    const bool fixed;
    bool selected = false, sortHeader = false, sortedCol = false, sortMark = false;
    TColor urlColor = 0;
    std::string text;
    int kind = gridbase::ctPlainText;
    int errFrom = 0, errLen = 0;
    gui::TRect r;
};

void TExStringGrid::DrawCellTextLayer(TCellTextContext& ctx) { TCellTextPainter(*this, ctx).Draw(); }

namespace {
// A glyph with the colour of its bottom-left pixel left out.
void DrawGlyphTransparent(gui::TCanvas* canvas, const gui::TBitmap* bmp, int x, int y)
{
    if (!bmp || bmp->Width() <= 0 || bmp->Height() <= 0) return;
    const TColor key = const_cast<gui::TBitmap*>(bmp)->Canvas()->Pixels(0, bmp->Height() - 1);
    canvas->BrushCopy({x, y, x + bmp->Width(), y + bmp->Height()}, bmp, {0, 0, bmp->Width(), bmp->Height()}, key);
}

bool HasPicture(const gui::TBitmap* bmp) { return bmp && bmp->Width() > 0 && bmp->Height() > 0; }
} // namespace

void TExStringGrid::DrawSortIndicator(gui::TCanvas* canvas, int aCol, int y, int x)
{
    const TSortSettings& ss = *FSortSettings;
    const int index = ss.IndexShow() ? FSortIndexes->FindIndex(aCol) : -1;
    if (index >= 0) {
        // A numbered mark of the sort index list on IndexColor.
        const TColor brush = canvas->Brush()->Color();
        const auto bstyle = canvas->Brush()->Style();
        auto font = std::make_unique<gui::TFont>();
        font->Assign(canvas->Font());
        canvas->Brush()->SetColor(ss.IndexColor());
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        const bool ascending = FSortIndexes->IsAscending(index);
        if (!ascending) {
            if (HasPicture(ss.IndexUpGlyph())) DrawGlyphTransparent(canvas, ss.IndexUpGlyph(), x - 7, y - 7);
            else canvas->Polygon({{x - 7, y - 5}, {x + 7, y - 5}, {x, y + 8}});
        } else {
            if (HasPicture(ss.IndexDownGlyph())) DrawGlyphTransparent(canvas, ss.IndexDownGlyph(), x - 7, y - 7);
            else canvas->Polygon({{x - 6, y + 8}, {x + 6, y + 8}, {x, y - 4}});
        }
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        canvas->Font()->SetColor(gui::clBlack);
        canvas->Font()->SetSize(6);
        canvas->TextOut(x - 2, ascending ? y - 2 : y - 4, std::to_string(index + 1));
        canvas->Font()->Assign(font.get());
        canvas->Brush()->SetColor(brush);
        canvas->Brush()->SetStyle(bstyle);
        return;
    }
    const bool descending = ss.Direction() == TSortDirection::sdDescending;
    if (HasPicture(ss.UpGlyph()) && HasPicture(ss.DownGlyph())) {
        const gui::TBitmap* g = descending ? ss.DownGlyph() : ss.UpGlyph();
        DrawGlyphTransparent(canvas, g, x - g->Width() / 2, y - g->Height() / 2);
        return;
    }
    const TColor pen = canvas->Pen()->Color();
    if (descending) {
        canvas->Pen()->SetColor(gui::clWhite);
        canvas->MoveTo(x + 4, y - 4);
        canvas->LineTo(x, y + 4);
        canvas->Pen()->SetColor(0x808080);
        canvas->LineTo(x - 4, y - 4);
        canvas->Pen()->SetColor(0);
        canvas->LineTo(x + 4, y - 4);
    } else {
        canvas->Pen()->SetColor(gui::clWhite);
        canvas->MoveTo(x - 4, y + 4);
        canvas->LineTo(x + 4, y + 4);
        canvas->Pen()->SetColor(0x808080);
        canvas->LineTo(x, y - 4);
        canvas->Pen()->SetColor(0);
        canvas->LineTo(x - 4, y + 4);
    }
    canvas->Pen()->SetColor(pen);
}

// -------------------------------------------------------------- measuring

void TExStringGrid::GetCellTextSize(int aCol, int aRow, gui::TPoint& size, bool reserveGraphic, bool wordWrapped)
{
    CalcCellTextSize(RealColIndex(aCol), aCol, size, reserveGraphic, wordWrapped, aRow);
}

void TExStringGrid::CalcCellTextSize(int rCol, int dCol, gui::TPoint& size, bool reserveGraphic,
                                     bool wordWrapped, int aRow)
{
    // The text, font and formula handlers may free the grid: nothing is
    // measured then (an empty size), nothing of the grid read after.
    const rtl::TFreeWatch self(this);
    size = {0, 0};
    gui::TCanvas* cv = Canvas();
    std::string text;
    GetFormattedCellText(rCol, aRow, text);
    if (self.Gone()) return;
    int kind = gridbase::ClassifyCellText(text, EnableHTML());
    TGridDrawState state;
    GetFontProperties(rCol, dCol, true, *cv->Brush(), *cv->Font(), state, aRow);
    if (self.Gone()) return;
    if (FZoomFactor != 0) cv->Font()->SetSize(cv->Font()->Size() + FZoomFactor);
    if (kind == gridbase::ctFormulaText) GetFormulaText(rCol, aRow, text);
    if (self.Gone()) return;
    if (kind == gridbase::ctWideText) {
        text = gridbase::DecodePrefixedWideText(text);
        kind = gridbase::ctPlainText;
    }

    // Only mini-HTML is laid out at the cell's place; every other text needs
    // the cell's size alone, which costs no walk over the rows above it
    // (sizing a whole column would cost O(rows^2) otherwise).
    gui::TRect r;
    if (kind == gridbase::ctHtmlText) r = CalcCellRect(dCol, aRow);
    else if (dCol >= 0 && dCol < StoreColCount() && aRow >= 0 && aRow < RowCount())
        r = {0, 0, std::max(ColWidths(dCol), 0), std::max(RowHeights(aRow), 0)};
    r = {r.Left + FXYOffset.X, r.Top + FXYOffset.Y, r.Right - FXYOffset.X, r.Bottom - FXYOffset.Y};
    if (reserveGraphic) r.Right -= 17;

    if (kind == gridbase::ctHtmlText) {
        if (!wordWrapped) r.Right = 65535;
        r.Bottom = 65535;
        htmltext::TMarkupOptions opt;
        opt.HeightCheck = true;
        opt.LinkColor = FURLColor;
        opt.ShadowColor = 0x808080;
        opt.PictureCache = FImageCache.get();
        htmltext::TMarkupResult res;
        gui::TBitmap scratch(1, 1);
        scratch.Canvas()->SetFont(cv->Font());
        htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *scratch.Canvas(), text, r, opt, res);
        size = {res.XSize + 2 * FXYOffset.X + 2, res.YSize + 2 * FXYOffset.Y + 2};
        return;
    }

    int w = 0, h = 0;
    if (wordWrapped) {
        gui::InflateRect(r, -2, -2);
        // A trailing line break opens a line only in the editor (where the
        // caret stands on it); elsewhere it adds nothing.
        if (!text.empty() && text.back() == '\n') {
            if (FEditing && Col() == DisplColIndex(rCol) && Row() == aRow) text += "w";
            else {
                text.pop_back();
                if (!text.empty() && text.back() == '\r') text.pop_back();
            }
        }
        gui::TRect m = r;
        int th = 0;
        // A single line that fits is not wrapped: one measure of it gives the
        // size wrapping would (which measures the line's every prefix).
        int width = 0;
        if (!text.empty() && text.find_first_of("\r\n") == std::string::npos &&
            (width = cv->TextWidth(text)) <= std::max(1, r.Width())) {
            std::string shown = text;  // trailing blanks take no room
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            th = cv->GetTextMetrics().tmHeight;
            m.Right = m.Left + (shown.size() == text.size() ? width : cv->TextWidth(shown));
        } else {
            th = cv->DrawText(text, m, gui::DT_EDITCONTROL | gui::DT_NOPREFIX | gui::DT_CALCRECT | gui::DT_WORDBREAK);
        }
        h = th + 2 * FXYOffset.Y;
        w = m.Width() + 2 * FXYOffset.X;
    } else {
        std::vector<std::string> lines;
        if (FMultilinecells) {
            // Each line is cut from the text where it starts (copying the
            // rest per line made a long cell quadratic).
            std::size_t from = 0;
            while (true) {
                const std::size_t cr = text.find_first_of("\r\n", from);
                if (cr == std::string::npos) {
                    lines.push_back(text.substr(from));
                    break;
                }
                lines.push_back(text.substr(from, cr - from));
                from = cr + 1;
                if (text[cr] == '\r' && from < text.size() && text[from] == '\n') ++from;
            }
        } else {
            lines.push_back(text);
        }
        int widest = 0;
        for (std::string line : lines) {
            if (URLShow() && !URLFull() && gridbase::IsUrlOrMail(line)) gridbase::StripUrlScheme(line);
            widest = std::max(widest, cv->TextWidth(line));
        }
        w = widest + 2 * FXYOffset.X;
        h = static_cast<int>(lines.size()) * cv->TextHeight("gh") + 2 * FXYOffset.Y;
    }

    int angle = 0;
    if (IsRotated(rCol, aRow, angle)) {
        const double a = angle * 3.14159265358979323846 / 180.0;
        const long hs = std::labs(static_cast<long>(h * std::sin(a)));
        const long wc = std::labs(static_cast<long>(w * std::cos(a)));
        const long hc = std::labs(static_cast<long>(h * std::cos(a)));
        const long ws = std::labs(static_cast<long>(w * std::sin(a)));
        w = static_cast<int>(std::labs(hs - wc)) + 12;
        h = static_cast<int>(std::labs(hc - ws)) + 12;
    }
    size = {w, h};
}

} // namespace grid
