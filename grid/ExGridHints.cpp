// TExStringGrid: the HTML hint window, cell hints (what CM_HINTSHOW shows
// and where), cell balloons, rich-text cells drawn by the hidden rich
// editor, and sizing with the owner form.
#include "grid/ExGridHints.h"

#include <algorithm>

#include "grid/ExGrid.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/BalloonTip.h"
#include "platform/gui/DateTimePicker.h"
#include "platform/gui/Forms.h"
#include "platform/gui/HintWindow.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/PopupWindows.h"
#include "platform/rtl/Strings.h"

namespace grid {

RTL_PUBLISHED(THTMLHintWindow) {}

// Switches the hint window class for every hint: the HTML window while on, null while off.
void TExGridState::SetUseHTMLHints(bool v)
{
    FUseHTMLHints = v;
    gui::SetHintWindowClass(v ? &THTMLHintWindow::StaticClassInfo() : nullptr);
}

namespace {
// Shared by every HTML hint window, and set from the grid's font each time GetCellHintInfo runs;
// empty leaves the window's own font.
std::string gHintFontName;

bool IsWide(const std::string& s) { return s.size() >= 2 && s[0] == '|' && s[1] == '\\'; }

// Measure and Paint both take these options, so the size measured matches what is drawn.
htmltext::TMarkupOptions HintMarkupOptions()
{
    htmltext::TMarkupOptions opt;
    opt.LinkColor = 0xFF0000;
    opt.ShadowColor = 0x808080;
    opt.HoverColor = gui::clNone;
    opt.HoverFontColor = gui::clNone;
    return opt;
}
} // namespace

void SetHTMLHintFontName(const std::string& name) { gHintFontName = name; }
const std::string& HTMLHintFontName() { return gHintFontName; }

// The limit is counted in UTF-16 units, not bytes: 3000 units become 2045 plus "..." (2048 in
// all), or 2044 plus "..." when unit 2045 is a high surrogate.
std::string PrepareBalloonText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n' || text[i] == '\t')) ++i;
    std::string s = text.substr(i);
    std::replace(s.begin(), s.end(), '\t', ' ');
    std::u16string w = rtl::UTF8ToUTF16(s);
    if (w.size() <= 2048) return s;
    w.resize(2045);
    // Never cut a surrogate pair in two.
    if (!w.empty() && w.back() >= 0xD800 && w.back() <= 0xDBFF) w.pop_back();
    return rtl::UTF16ToUTF8(w) + "...";
}

// Titles get the same cut at 100 units: 97 kept plus "...".
std::string PrepareBalloonTitle(const std::string& title)
{
    std::u16string w = rtl::UTF8ToUTF16(title);
    if (w.size() <= 100) return title;
    w.resize(97);
    if (!w.empty() && w.back() >= 0xD800 && w.back() <= 0xDBFF) w.pop_back();
    return rtl::UTF16ToUTF8(w) + "...";
}

// ------------------------------------------------------------ hint window

THTMLHintWindow::THTMLHintWindow(rtl::TComponent* owner) : gui::THintWindow(owner)
{
    // Drop shadows: wished for, not drawn on this system.
    SetDropShadow(true);
}

// For a wide hint this decodes the text into FWideCaption, which Paint draws later, so Measure has
// to run for a caption before it is painted.
void THTMLHintWindow::Measure(const std::string& hint, gui::TRect r, int& width, int& height)
{
    gui::TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    if (IsWide(hint)) {
        if (!gHintFontName.empty()) c->Font()->SetName(gHintFontName);
        FWideCaption = gridbase::DecodePrefixedWideText(hint);
        gui::TRect m = r;
        // DT_CALCRECT widens m to the text's extent, and the width is read from it.
        height = c->DrawText(FWideCaption, m, gui::DT_NOPREFIX | gui::DT_CALCRECT | gui::DT_SINGLELINE);
        width = m.Right - m.Left;
        return;
    }
    // A markup hint leaves no wide caption behind for Paint to draw.
    FWideCaption.clear();
    if (hint.empty()) {
        width = height = 0;
        return;
    }
    htmltext::TMarkupOptions opt = HintMarkupOptions();
    // HeightCheck makes the markup call measure; the size comes back in XSize and YSize.
    opt.HeightCheck = true;
    htmltext::TMarkupResult res;
    htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *c, hint, r, opt, res);
    width = res.XSize;
    height = res.YSize;
}

gui::TRect THTMLHintWindow::CalcHintRect(int maxWidth, const std::string& hint, void*)
{
    int w = 0, h = 0;
    // Only the width is bounded, by maxWidth; the height comes from the text.
    Measure(hint, {0, 0, maxWidth, 0}, w, h);
    return {0, 0, w, h};
}

// The window is sized to the measured text plus padding of 16 by 4 pixels (8 by 4 for wide text);
// for example, text 200 by 14 gives a window 216 by 18.
void THTMLHintWindow::ActivateHint(gui::TRect rect, const std::string& hint)
{
    SetCaption(hint);
    int extraW = 16;
    const int extraH = 4;
    // The text is measured against a width of 1008 from the left edge, whatever width came in.
    rect.Right = rect.Left + 1008;
    Measure(hint, rect, FTextWidth, FTextHeight);
    if (IsWide(hint)) extraW = 8;
    rect.Right = rect.Left + FTextWidth + extraW;
    rect.Bottom = rect.Top + FTextHeight + extraH;
    // On the monitor of the top-left corner, 2 pixels inside its edges.
    const gui::TRect mon = gui::MonitorFromPoint({rect.Left, rect.Top}).BoundsRect;
    // A window past the monitor's right edge moves left and keeps its width; on a monitor from 0
    // to 1920, a window from 1850 to 2066 becomes 1702 to 1918.
    if (rect.Right - mon.Left > mon.Width()) {
        const int w = rect.Width();
        rect.Right = mon.Right - 2;
        rect.Left = rect.Right - w;
    }
    // The bottom edge gets the same treatment as the right.
    if (rect.Bottom - mon.Top > mon.Height()) {
        const int h = rect.Height();
        rect.Bottom = mon.Bottom - 2;
        rect.Top = rect.Bottom - h;
    }
    // The window is made a popup only once it has a parent, and only once.
    if (Parent() && !gui::IsPopupWindow(this)) gui::SetPopupWindow(this, gui::TPopupWindowOptions{true, true});
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    Show();
    Invalidate();
}

// The window is filled, then given a bevel (light on the left and top, dark on the bottom and
// right). The text rectangle is inset 4 pixels at each side and centred vertically with
// FTextHeight from the last Measure.
void THTMLHintWindow::Paint()
{
    gui::TCanvas* c = Canvas();
    const gui::TRect r = ClientRect();
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    c->Pen()->SetColor(gui::cl3DLight);
    c->MoveTo(r.Left, r.Bottom - 2);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right - 1, r.Top);
    c->Pen()->SetColor(gui::cl3DDkShadow);
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(r.Right - 1, r.Top - 1);
    gui::TRect t = r;
    t.Left += 4;
    t.Right -= 4;
    // A client height of 18 with text 14 high puts the text's top 2 pixels down.
    t.Top += (r.Height() - FTextHeight) / 2;
    t.Bottom = t.Top + FTextHeight + 8;
    c->Brush()->SetColor(Color());
    c->Font()->Assign(Font());
    if (IsWide(Caption())) {
        if (!gHintFontName.empty()) c->Font()->SetName(gHintFontName);
        // The brush is made clear so the text leaves the filled background as it is.
        c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        c->DrawText(FWideCaption, t, gui::DT_NOPREFIX | gui::DT_SINGLELINE);
        return;
    }
    htmltext::TMarkupOptions opt = HintMarkupOptions();
    htmltext::TMarkupResult res;
    c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *c, Caption(), t, opt, res);
}

// ------------------------------------------------------------ cell hints

void TExStringGrid::GetCellHintInfo(std::string& hintStr, bool& /*canShow*/, gui::THintInfo& hintInfo)
{
    // The position defaults to 6 pixels below the cell. Later steps overwrite the hint in this
    // order: an anchor, the whole cell's text, large text, then GetCellHint. The final text's kind
    // picks the window class.
    int aCol = -1, aRow = -1;
    MouseToCell(hintInfo.CursorPos.X, hintInfo.CursorPos.Y, aCol, aRow);
    SetHTMLHintFontName(Font()->Name());
    hintInfo.HintColor = HintColor();
    // Outside any cell only the hint colour is set, and FLastHintPos keeps the last cell.
    if (aCol < 0 || aRow < 0) return;
    FLastHintPos = {aCol, aRow};
    const gui::TRect r = gui::TCustomGrid::CellRect(aCol, aRow);
    const int rc = RealColIndex(aCol);
    gui::TPoint hintPos{r.Left, r.Bottom + 6};
    // A cell with a comment puts its hint at the cell's top-right corner.
    if (IsComment(rc, aRow, hintStr)) hintPos = {r.Right, r.Top};
    const std::string text = GetShownCellText(rc, aRow);
    const int kind = gridbase::ClassifyCellText(text, EnableHTML());

    // An anchor under the cursor of a markup cell.
    if (kind == gridbase::ctHtmlText && AnchorHint()) {
        // The markup is drawn on a 1 by 1 scratch bitmap only to run the hot-spot test at the
        // cursor, so nothing shows.
        htmltext::TMarkupOptions opt;
        opt.PointX = hintInfo.CursorPos.X;
        opt.PointY = hintInfo.CursorPos.Y;
        opt.HotSpotCheck = true;
        opt.PictureCache = ImageCache();
        htmltext::TMarkupResult res;
        gui::TBitmap scratch;
        scratch.SetSize(1, 1);
        scratch.Canvas()->Font()->Assign(Font());
        gui::TRect ar = r;
        ar.Left -= 1;
        ar.Left += FXYOffset.X;
        ar.Top += FXYOffset.Y;
        if (htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *scratch.Canvas(), text, ar, opt, res) &&
            !res.AnchorValue.empty()) {
            // The anchor's title is preferred over its value. OnAnchorHint gets it (row before
            // column) before it becomes the hint, shown next to the cursor.
            std::string anchor = res.AnchorTitle.empty() ? res.AnchorValue : res.AnchorTitle;
            if (const auto handler = OnAnchorHint) handler(this, aRow, aCol, anchor);
            hintStr = anchor;
            hintPos = {hintInfo.CursorPos.X + 8, hintInfo.CursorPos.Y - 16};
        }
    }

    // A normal cell is any cell that is not in the fixed rows or columns, the fixed right columns
    // or the footers.
    const bool normal = aRow >= FixedRows() && aCol >= FixedCols() && aCol < ColCount() - FFixedRightCols &&
                        aRow < RowCount() - FFixedFooters;
    // Wide text is kept as it is, and markup is kept when HTML hints are on; otherwise the text is
    // stripped.
    auto shownText = [&] {
        if (kind == gridbase::ctWideText) return text;
        if (HTMLHint()) return text;
        std::string s;
        GetStrippedCellText(rc, aRow, s);
        return s;
    };
    if (HintShowCells() && normal) {
        hintPos.Y = r.Top;
        hintStr = shownText();
    }
    // This applies to any cell, fixed ones too, but only when the text's size exceeds the cell's.
    if (HintShowLargeText()) {
        gui::TPoint size;
        GetCellTextSize(aCol, aRow, size, true, false);
        if (size.X > r.Width() || size.Y > r.Height()) {
            hintPos.Y = r.Top;
            hintStr = shownText();
        }
    }
    // GetCellHint runs last so it can replace every hint above, except on the floating footer's
    // row.
    if (!(FFloatingFooter->Visible() && aRow == RowCount() - 1)) {
        std::u16string wide;
        GetCellHint(aCol, aRow, hintStr, wide);
    }
    // The hint is classified with HTML always enabled, so a markup hint gets the HTML window even
    // where cells ignore markup.
    const int hintKind = gridbase::ClassifyCellText(hintStr, true);
    if (hintKind == gridbase::ctHtmlText || hintKind == gridbase::ctWideText)
        hintInfo.HintWindowClass = &THTMLHintWindow::StaticClassInfo();
    hintInfo.HintPos = ClientToScreen(hintPos);
}

void TExStringGrid::CMHintShow(gui::TMessage& message)
{
    // LParam carries the hint info record; without one nothing is set.
    auto* info = reinterpret_cast<gui::THintInfo*>(message.LParam);
    if (!info) return;
    bool canShow = true;
    GetCellHintInfo(info->HintStr, canShow, *info);
    // GetCellHintInfo leaves canShow untouched, so the result here is 0.
    message.Result = canShow ? 0 : 1;
}

// ---------------------------------------------------------- notifications

bool TExStringGrid::WMNotify(gui::TMessage& message)
{
    // A message with no record is left unhandled.
    if (!message.LParam) return false;
    // Every notification record starts with the sender and the code.
    const auto* rec = reinterpret_cast<const gui::TNMDateTime*>(message.LParam);
    switch (rec->code) {
    case gui::DTN_DATETIMECHANGE:
        // The handler gets the current cell, with 0.0 when the picker reports no valid value.
        if (const auto handler = OnDateTimeChange) handler(this, Col(), Row(), rec->valid ? rec->value : 0.0);
        return false;
    case gui::TTN_GETDISPINFO:
    case gui::TTN_SHOW:
    case gui::TTN_POP:
        return true;  // the balloon popup is the grid's own
    default:
        return false;
    }
}

// --------------------------------------------------------------- balloons

gui::TBalloonTip* TExStringGrid::BalloonTip()
{
    // The tip is created once. Its alpha is taken from the transparency only then: a transparency
    // of 55 gives 200. The delays are reapplied on each call, so changed settings take effect.
    if (!FBalloonTip) {
        FBalloonTip = new gui::TBalloonTip(this);
        FBalloonTip->SetAlphaBlendValue(255 - FBalloon->Transparency());
    }
    FBalloonTip->SetInitialDelay(FBalloon->InitialDelay());
    FBalloonTip->SetReshowDelay(FBalloon->ReshowDelay());
    FBalloonTip->SetAutoHideDelay(FBalloon->AutoHideDelay());
    return FBalloonTip;
}

// The default text comes from the cell's kind, with markup, rich text and wide text turned plain.
// A balloon kept for the cell then replaces the title, text and icon, and OnCellBalloon may change
// all three.
bool TExStringGrid::GetBalloonInfo(gui::TPoint clientPos, std::string& title, std::string& text, int& icon)
{
    if (!FBalloon->Enable()) return false;
    int aCol = -1, aRow = -1;
    MouseToCell(clientPos.X, clientPos.Y, aCol, aRow);
    text.clear();
    if (aCol != -1 && aRow != -1) {
        const int rc = RealColIndex(aCol);
        const std::string s = gridbase::TBaseGrid::GetCellText(rc, aRow);
        switch (gridbase::ClassifyCellText(s, EnableHTML())) {
        case gridbase::ctHtmlText: text = htmltext::MarkupToPlainText(htmltext::TMarkupDialect::mdGrid, s); break;
        case gridbase::ctRtfText: {
            TExRichEdit* re = RichEdit();
            CellToRich(rc, aRow, re);
            text = re->PlainText();
            break;
        }
        case gridbase::ctWideText: text = gridbase::DecodePrefixedWideText(s); break;
        default: text = s;
        }
    }
    // Only this default text is trimmed and capped; a cell's own balloon text or a handler's text
    // goes to the tip as given.
    text = PrepareBalloonText(text);
    icon = 1;
    if (title.empty()) title.assign(1, ' ');
    if (aCol >= 0 && aRow >= 0) {
        std::string t, x;
        TBalloonIcon bi = TBalloonIcon::biInfo;
        if (IsBalloon(RealColIndex(aCol), aRow, t, x, bi)) {
            title = t;
            text = x;
            icon = static_cast<int>(bi);
        }
        if (const auto handler = OnCellBalloon) handler(this, aCol, aRow, title, text, icon);
    }
    // The cell is recorded even when it is -1, -1, and BalloonMouseMove compares against it.
    FLastBalloonPos = {aCol, aRow};
    title = PrepareBalloonTitle(title);
    gui::TBalloonTip* tip = BalloonTip();
    tip->SetTextColor(FBalloon->TextColor());
    tip->SetBackColor(FBalloon->BackgroundColor());
    tip->SetIcon(icon);
    tip->SetTitle(title);
    tip->SetText(text);
    return true;
}

// The balloon is left alone while the cursor stays on the recorded cell and the tip shows or waits
// to. Otherwise it is popped, rebuilt, and popped up at the cursor only when there is text.
void TExStringGrid::BalloonMouseMove(int x, int y)
{
    if (!FBalloon->Enable()) {
        if (FBalloonTip) FBalloonTip->Pop();
        return;
    }
    int aCol = -1, aRow = -1;
    MouseToCell(x, y, aCol, aRow);
    if (gui::TPoint{aCol, aRow} == FLastBalloonPos && FBalloonTip && (FBalloonTip->Showing() || FBalloonTip->Pending()))
        return;
    if (FBalloonTip) FBalloonTip->Pop();
    std::string title, text;
    int icon = 1;
    if (!GetBalloonInfo({x, y}, title, text, icon) || text.empty()) return;
    BalloonTip()->Popup(ClientToScreen({x, y}));
}

// The title and icon here are placeholders; GetBalloonInfo replaces them for each cell.
void TExGridStructure::BalloonInit()
{
    TExStringGrid& g = Self();
    gui::TBalloonTip* tip = g.BalloonTip();
    tip->Pop();
    tip->SetTitle("ToolTipText");
    tip->SetIcon(gui::TTI_ERROR);
    tip->SetAlphaBlendValue(255 - FBalloon->Transparency());
}

// The position resets to -1, -1 so the next move over any cell builds a new balloon.
void TExGridStructure::BalloonDone()
{
    TExStringGrid& g = Self();
    if (!g.FBalloonTip) return;
    g.FBalloonTip->Pop();
    delete g.FBalloonTip;
    g.FBalloonTip = nullptr;
    g.FLastBalloonPos = {-1, -1};
}

void TExGridStructure::BalloonSettingsChanged()
{
    // While loading, settings changes are ignored.
    if (Self().Loading()) return;
    if (FBalloon->Enable()) BalloonInit();
    else BalloonDone();
}

// --------------------------------------------------------------- rich cells

void TExStringGrid::RenderRichCell(int rCol, int aRow, const gui::TRect& rect, gui::TCanvas* canvas)
{
    if (Designing() || !canvas) return;
    TExRichEdit* re = RichEdit();
    // The shared rich editor is loaded with the cell, and its selection is cleared before any
    // selection colouring.
    CellToRich(rCol, aRow, re);
    re->SetSelection(0, 0);
    // With a persistent row selection, the row selected is looked up by its real row.
    const int selRow = FMouseActions->RowSelectPersistent() ? DisplayToRealRow(aRow) : aRow;
    const int dCol = DisplColIndex(rCol);
    const gui::TGridRect sel = Selection();
    const bool disjunctRows = FMouseActions->DisjunctRowSelect();
    const bool inSel = dCol >= sel.Left && dCol <= sel.Right && aRow >= sel.Top && aRow <= sel.Bottom;
    const bool focusedCurrent = dCol == Col() && aRow == Row() &&
                                !Options().Contains(gui::TGridOption::goDrawFocusSelected);
    // A cell counts as selected in three cases: it lies in the rectangular selection and is not
    // the focused cell (without disjunct rows), its row is selected in disjunct row mode, or its
    // column is selected in disjunct column mode.
    bool selected = (inSel && !focusedCurrent && !disjunctRows) || (disjunctRows && GetRowSelect(selRow)) ||
                    (FMouseActions->DisjunctColSelect() && GetColSelect(dCol));
    // Selection colours only on the screen: a printout keeps the cell's own.
    if (selected && !SelectionRTFKeep() && canvas->MapMode() == gui::MM_TEXT) {
        // All the text is selected so the selection colour covers the whole cell.
        re->SetSelection(0, 65535);
        if (FSelectionTextColor != gui::clNone) {
            gui::TRichCharFormat f;
            f.Color = gui::ColorToRGB(FSelectionTextColor);
            re->SetSelFormat(f, {gui::TRichFormatPart::rfColor});
        }
    }
    // The rectangle in device units, the offset in logical ones.
    gui::TPoint corners[2] = {{rect.Left, rect.Top}, {rect.Right, rect.Bottom}};
    canvas->LPtoDP(corners, 2);
    gui::TPoint off = FXYOffset;
    canvas->DPtoLP(&off, 1);
    // Each dpi is at least 1, so the divisions below never divide by zero.
    const int lx = std::max(1, canvas->GetDeviceCaps(gui::LOGPIXELSX));
    const int ly = std::max(1, canvas->GetDeviceCaps(gui::LOGPIXELSY));
    // The offset is scaled from 96 dpi: an offset of 2 becomes 3 at 144 dpi.
    const int ox = off.X * lx / 96, oy = off.Y * ly / 96;
    // Pixels become twips rounded: 96 pixels at 96 dpi give 1440.
    auto twips = [](int v, int dpi) { return static_cast<int>(static_cast<double>(v) / dpi * 1440.0 + 0.5); };
    gui::TRect tw;
    tw.Left = twips(corners[0].X + ox, lx);
    tw.Top = twips(corners[0].Y + oy, ly);
    // The width and height lose the offset on both sides.
    tw.Right = tw.Left + twips(corners[1].X - corners[0].X - 2 * ox, lx);
    tw.Bottom = tw.Top + twips(corners[1].Y - corners[0].Y - 2 * oy, ly);
    // FormatRange runs in MM_TEXT, and the caller's mapping mode is restored after.
    const int oldMode = canvas->SetMapMode(gui::MM_TEXT);
    re->FormatRange(canvas, tw);
    canvas->SetMapMode(oldMode);
}

} // namespace grid
