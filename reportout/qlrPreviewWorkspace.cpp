// The preview workspace: painting, scrolling, the mouse and the text search.

#include "reportout/qlrPreviewWorkspace.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "platform/rtl/ScopeGuard.h"

namespace qlr {

namespace {

// Margin in pixels added to both scroll ranges and taken off page tops when scrolling to a page,
// so a page scrolled to keeps this band of background above it; CurrentTopPosition adds it back.
constexpr int Gap = 10;

int Round(long double v) { return static_cast<int>(std::nearbyint(v)); }

// Milliseconds of the steady clock cut to 32 bits; the unsigned subtraction in MouseUp still gives
// the elapsed time when the value wraps.
uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

// One search state shared by every workspace in the program, built on first use; all of them read
// and advance the same Text, Found and LastFound fields.
TqlrTextSearch& TextSearch()
{
    static TqlrTextSearch search;
    return search;
}

// Assigning another function here changes the clock that MouseUp reads for double-click timing.
std::function<uint32_t()> TqlrPreviewWorkspace::TickCount = SteadyTicks;
// In MouseUp, two releases at most this many milliseconds apart make a double click.
uint32_t TqlrPreviewWorkspace::DoubleClickTime = 500;

TqlrPreviewWorkspace::TqlrPreviewWorkspace(rtl::TComponent* owner) : TqlrScrollWin(owner)
{
    SetSmallChange(8);
    SetLargeChange(300);
    SetCursor(DefaultCursor);
}

TqlrPreviewWorkspace::~TqlrPreviewWorkspace() = default;

void TqlrPreviewWorkspace::UpdateScrollRanges()
{
    // The ranges cover every page's layout plus Gap; FitPagesToView then adjusts the pages to the
    // current view.
    const gui::TPoint extent = FPageList.TotalExtent();
    SetHorzRange(extent.X + Gap);
    SetVertRange(extent.Y + Gap);
    FitPagesToView();
}

void TqlrPreviewWorkspace::ScrollToPage(int pageNo)
{
    // FDisableUpdate is set while VertPositionChanged and MouseUp report a page change, so a
    // handler that answers by calling this does not pull the view back to the top of the page.
    if (FDisableUpdate) return;
    SetVertPosition(FPageList.PageRect(pageNo - 1, ViewWidth(), FZoom, FRTLLanguage).Top - Gap);
}

void TqlrPreviewWorkspace::ScrollToPosition(int pageN, int top)
{
    long double margin = 0;
    // Does not scroll when no pages are attached or the page's top margin can't be had.
    if (!FPreviewPages || !FPreviewPages->PageTopMargin(pageN - 1, margin)) return;
    // A top of 0 lands on the page top; otherwise the margin is scaled by the constant, the top is
    // added, and the sum is zoomed: margin 10, top 100, zoom 1 gives 37.7953 + 100, so a = 138.
    const int a = top == 0 ? 0 : Round((margin * 3.77953L + top) * FZoom);
    SetVertPosition(FPageList.PageRect(pageN - 1, ViewWidth(), FZoom, FRTLLanguage).Top + a - Gap);
}

int TqlrPreviewWorkspace::CurrentTopPosition()
{
    long double margin = 0;
    if (!FPreviewPages || !FPreviewPages->PageTopMargin(FPageNo - 1, margin)) return 0;
    const int pageTop = FPageList.PageRect(FPageNo - 1, ViewWidth(), FZoom, FRTLLanguage).Top;
    // This undoes ScrollToPosition for the current page: with margin 10 and zoom 1, a view 138
    // below the page top gives 138 - 37.7953 = 100.2, so 100.
    return Round((VertPosition() - pageTop + Gap) / FZoom - margin * 3.77953L);
}

gui::TRect TqlrPreviewWorkspace::ShownPageRect(int index) const
{
    // PageRect gives layout coordinates; taking off the scroll offset turns them into client
    // coordinates.
    gui::TRect r = FPageList.PageRect(index, ViewWidth(), FZoom, FRTLLanguage);
    r.Left -= FOffset.X;
    r.Right -= FOffset.X;
    r.Top -= FOffset.Y;
    r.Bottom -= FOffset.Y;
    return r;
}

void TqlrPreviewWorkspace::Paint() { PaintPageArea(false); }

void TqlrPreviewWorkspace::PaintPageArea(bool framesOnly)
{
    // With framesOnly set, only the background and the current page's frame are painted.
    if (!Visible()) return;
    gui::TCanvas* c = Canvas();
    const gui::TRect client(0, 0, ViewWidth(), ViewHeight());
    // A locked or empty workspace shows only background.
    if (FLocked || FPageList.Count() == 0) {
        c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        c->Brush()->SetColor(BackColor);
        c->FillRect(client);
        return;
    }
    if (!FPreviewPages) return;

    const gui::TRect clip = c->ClipRect();
    // True when r meets the client area vertically and the clip rectangle; bottomExtra 1 lets the
    // second pass include a page whose bottom line is the only part inside.
    auto visible = [&](const gui::TRect& r, int bottomExtra) {
        return r.Top <= client.Bottom && r.Bottom + bottomExtra >= 0 && r.Left <= clip.Right &&
               r.Right >= clip.Left && r.Top <= clip.Bottom && r.Bottom + bottomExtra >= clip.Top;
    };
    gui::TRegion saved;
    // The clip is saved so the page rectangles can be cut out just for the background fill, which
    // then doesn't paint over the pages.
    const bool hadClip = c->GetClipRgn(saved);
    const int first = FPageList.PageAtOffset(FOffset.Y, 0);
    // Only pages within 40 of the one at the top of the view are tested, clamped to the list;
    // pages outside that window are neither cut out nor drawn.
    const int from = std::max(0, first - 40), to = std::min(FPageList.Count() - 1, first + 40);
    for (int i = from; i <= to; ++i) {
        const gui::TRect r = ShownPageRect(i);
        if (visible(r, 0)) c->ExcludeClipRect(r);
    }
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(BackColor);
    c->FillRect(client);
    // Puts back the saved clip, or removes clipping when none was set.
    c->SelectClipRgn(hadClip ? &saved : nullptr);

    // The current page's frame, two pixels wide, just outside the page.
    const gui::TRect cur = ShownPageRect(FPageNo - 1);
    gui::TPen* pen = c->Pen();
    pen->SetColor(ActiveFrameColor);
    pen->SetWidth(2);
    pen->SetStyle(gui::TPenStyle::psSolid);
    pen->SetMode(gui::TPenMode::pmCopy);
    // The last point ends one pixel above the start, so the two-pixel line overlaps at the
    // top-left corner.
    c->Polyline({{cur.Left - 1, cur.Top - 1},
                 {cur.Right + 1, cur.Top - 1},
                 {cur.Right + 1, cur.Bottom + 1},
                 {cur.Left - 1, cur.Bottom + 1},
                 {cur.Left - 1, cur.Top - 2}});
    if (framesOnly) return;

    TqlrTextSearch& search = TextSearch();
    for (int i = from; i <= to; ++i) {
        const gui::TRect r = ShownPageRect(i);
        if (!visible(r, 1)) continue;
        pen->SetColor(FrameColor);
        pen->SetWidth(1);
        pen->SetStyle(gui::TPenStyle::psSolid);
        pen->SetMode(gui::TPenMode::pmCopy);
        c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        c->Brush()->SetColor(gui::clWhite);
        // A white page with a one-pixel frame, then the page content drawn at the zoom on both
        // axes.
        c->Rectangle(r);
        FPreviewPages->DrawPage(i, c, FZoom, FZoom, r.Left, r.Top);
        if (FIsThumbnail) {
            gui::TFont* font = c->Font();
            font->SetName("Arial");
            font->SetSize(8);
            font->SetStyle({});
            font->SetColor(gui::clWhite);
            c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
            c->Brush()->SetColor(BackColor);
            // Thumbnails show the page number, counted from 1, in white on BackColor at the page's
            // top left.
            c->TextOut(r.Left + 1, r.Top + 1, " " + std::to_string(i + 1) + " ");
        }
        // The hit's bounds are in unzoomed page units; each row is XOR-drawn one pixel wider on
        // both sides, which inverts the pixels of the hit.
        if (search.Found && i == SearchPage) {
            const gui::TRect h(Round(search.Bounds.Left * FZoom), Round(search.Bounds.Top * FZoom),
                               Round(search.Bounds.Right * FZoom), Round(search.Bounds.Bottom * FZoom));
            pen->SetColor(gui::clWhite);
            pen->SetWidth(1);
            pen->SetMode(gui::TPenMode::pmXor);
            for (int y = r.Top + h.Top; y <= r.Top + h.Bottom; ++y) {
                c->MoveTo(r.Left + h.Left - 1, y);
                c->LineTo(r.Left + h.Right + 1, y);
            }
            pen->SetMode(gui::TPenMode::pmCopy);
        }
    }
}

void TqlrPreviewWorkspace::Resize()
{
    const rtl::TFreeWatch self(this);
    // While FResizing is set, VertPositionChanged reports no page change; the watch lets
    // FitPagesToView be skipped when the base Resize freed the workspace.
    const rtl::TRestoreWhileThere resizing(self, FResizing, true);
    TqlrScrollWin::Resize();
    if (!self.Gone()) FitPagesToView();
}

bool TqlrPreviewWorkspace::ShowsPage(int pageNo) const
{
    // pageNo counts from 1; true when any row of the page lies inside the view height.
    if (pageNo < 1 || pageNo > FPageList.Count()) return false;
    const gui::TRect r = ShownPageRect(pageNo - 1);
    return r.Bottom > 0 && r.Top < ViewHeight();
}

void TqlrPreviewWorkspace::HorzPositionChanged()
{
    FOffset.X = HorzPosition();
    Invalidate();
}

void TqlrPreviewWorkspace::VertPositionChanged()
{
    FOffset.Y = VertPosition();
    Invalidate();
    // Thumbnails and resizing move the view without changing the current page.
    if (FIsThumbnail || FResizing) return;
    // The current page follows the view, without scrolling back to it; the
    // page change's handler may close the preview.
    const rtl::TFreeWatch self(this);
    rtl::TRestoreWhileThere following(self, FDisableUpdate, true);
    // The handler is copied before the call, so a handler that reassigns OnPageNoChange does not
    // affect this call.
    if (const auto handler = OnPageNoChange) handler(FPageList.PageAtOffset(FOffset.Y, 0) + 1);
}

void TqlrPreviewWorkspace::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    if (OnPreviewMouseDown) {
        // The handler may close the preview.
        const rtl::TFreeWatch self(this);
        if (const auto handler = OnPreviewMouseDown) handler(this, button, shift, x, y);
        if (self.Gone()) return;
    }
    if (FPageList.Count() == 0 || FLocked) return;
    if (button == gui::TMouseButton::mbLeft) {
        // A left press starts a drag; MouseMove pans while FDown holds.
        FDown = true;
        FLastPoint = {x, y};
    }
}

void TqlrPreviewWorkspace::MouseMove(gui::TShiftState shift, int x, int y)
{
    if (FPageList.Count() == 0 || FLocked || FIsThumbnail) return;
    if (FDown) {
        // The view moves opposite to the pointer, so the page follows it: moving 10 pixels right
        // lowers HorzPosition by 10.
        SetHorzPosition(HorzPosition() - (x - FLastPoint.X));
        SetVertPosition(VertPosition() - (y - FLastPoint.Y));
        FLastPoint = {x, y};
        return;
    }
    if (!FPreviewPages) return;
    const int i = FPageList.PageAtOffset(y + FOffset.Y, x + FOffset.X);
    const gui::TRect r = FPageList.PageRect(i, ViewWidth(), FZoom, FRTLLanguage);
    gui::TCursor cursor = DefaultCursor;
    // OnMouseOverObject may close the preview (free this workspace).
    const rtl::TFreeWatch self(this);
    // Passed as a hover, not a click; the page may change the cursor, which is applied only if the
    // workspace survived.
    FPreviewPages->ObjectOver(i, x, y, gui::TMouseButton::mbLeft, {}, FZoom, r.Left - FOffset.X,
                              r.Top - FOffset.Y, false, cursor, false);
    (void)shift;
    if (!self.Gone()) SetCursor(cursor);
}

void TqlrPreviewWorkspace::MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    // The release ends the drag before anything is told of the click: a
    // handler that raises, or pumps messages, leaves no pan behind.
    FDown = false;
    // The click's handlers may close the preview (free this workspace).
    const rtl::TFreeWatch self(this);
    if (!FIsThumbnail) {
        if (const auto handler = OnPreviewClick) handler(this);
    }
    if (self.Gone() || FPageList.Count() == 0 || FLocked) return;
    // Right to left, x is counted from the right edge of the layout: ViewWidth 800, offset 0, x
    // 100 gives 700.
    const int wx = FRTLLanguage ? ViewWidth() - FOffset.X - x : x + FOffset.X;
    const int i = FPageList.PageAtOffset(y + FOffset.Y, wx);
    {
        rtl::TRestoreWhileThere following(self, FDisableUpdate, true);
        // The clicked page becomes current, counted from 1, without the view jumping to its top.
        if (const auto handler = OnPageNoChange) handler(i + 1);
    }
    // Right clicks and thumbnail clicks only change the page; object clicks go on below.
    if (self.Gone() || FIsThumbnail || button == gui::TMouseButton::mbRight || !FPreviewPages) return;
    const gui::TRect r = FPageList.PageRect(i, ViewWidth(), FZoom, FRTLLanguage);
    gui::TCursor cursor = Cursor();
    const uint32_t now = TickCount();
    bool dbClick = false;
    // A release within DoubleClickTime of the recorded one is a double click and clears the
    // record, so a third starts over: releases at 1000, 1300, 1600 give single, double, single.
    if (now - FLastClick > DoubleClickTime) {
        FLastClick = now;
    } else {
        FLastClick = 0;
        dbClick = true;
    }
    FPreviewPages->ObjectOver(i, x, y, button, shift, FZoom, r.Left - FOffset.X, r.Top - FOffset.Y, true, cursor,
                              dbClick);
}

void TqlrPreviewWorkspace::DblClick()
{
    if (!FIsThumbnail) {
        // Object double clicks come through the timing in MouseUp; this only forwards to
        // OnPreviewDblClick.
        if (const auto handler = OnPreviewDblClick) handler(this);
    }
}

// The report engine draws a line of text as one record or in pieces (runs
// of one style, words of justified text, single characters): text records
// that follow each other on one line (same top and bottom, the next starting
// where the previous ends) are searched as one text.  A hit is numbered by
// the record of its first character and that character's place in it, and
// its bounds are those of the characters it covers.
bool TqlrPreviewWorkspace::SearchPageRecords(const gui::TMetafile& page)
{
    TqlrTextSearch& s = TextSearch();
    // An empty search text never matches.
    if (s.Text.empty()) return false;
    // Without case sensitivity both sides are upper-cased before comparing.
    const std::string wanted = s.CaseSensitive ? s.Text : rtl::AnsiUpperCase(s.Text);
    const std::vector<gui::TMetaRecord>& recs = page.Records();
    struct Piece {
        std::size_t Offset;
        int RecordNo;
    };
    // The x of the character at byte offset at in record piece's text.
    auto charX = [&](const std::string& text, const Piece& piece, std::size_t at) {
        const gui::TMetaRecord& r = recs[static_cast<std::size_t>(piece.RecordNo)];
        const std::size_t units = rtl::UTF8ToUTF16(text.substr(piece.Offset, at - piece.Offset)).size();
        int x = r.Bounds.Left;
        for (std::size_t k = 0; k < units && k < r.Advances.size(); ++k) x += r.Advances[k];
        return std::min(x, r.Bounds.Right);
    };
    std::size_t i = 0;
    while (i < recs.size()) {
        if (recs[i].Kind != gui::TMetaRecord::TKind::Text) {
            ++i;
            continue;
        }
        // One run of text records on a line.
        std::string text;
        std::vector<Piece> pieces;
        std::size_t j = i;
        for (; j < recs.size() && recs[j].Kind == gui::TMetaRecord::TKind::Text; ++j) {
            if (j > i) {
                const gui::TRect& a = recs[j - 1].Bounds;
                const gui::TRect& b = recs[j].Bounds;
                const int h = std::max(1, a.Bottom - a.Top);
                // A gap wider than the line height ends the run: height 12, previous right 100, a
                // next left of 110 joins, 113 starts a new run.
                if (b.Top != a.Top || b.Bottom != a.Bottom || b.Left < a.Left || b.Left - a.Right > h) break;
            }
            // Offset is where this record's text begins in the joined string.
            pieces.push_back({text.size(), static_cast<int>(j)});
            text += s.CaseSensitive ? recs[j].Text : rtl::AnsiUpperCase(recs[j].Text);
        }
        // Starting the next find one byte on lets overlapping hits count.
        for (std::size_t pos = text.find(wanted); pos != std::string::npos; pos = text.find(wanted, pos + 1)) {
            // The records holding the first and the last character.
            std::size_t first = 0, last = 0;
            // first is the last piece starting at or before the hit; last is the last piece
            // starting before its end.
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                if (pieces[k].Offset <= pos) first = k;
                if (pieces[k].Offset < pos + wanted.size()) last = k;
            }
            const int record = pieces[first].RecordNo;
            const int offset = static_cast<int>(pos - pieces[first].Offset);
            // Hits at or before the one last found are skipped, so each call moves on;
            // LastFoundRecord -1 lets a fresh page start at its first hit.
            if (record < s.LastFoundRecord || (record == s.LastFoundRecord && offset <= s.LastFoundOffset)) continue;
            gui::TRect r = recs[static_cast<std::size_t>(record)].Bounds;
            for (std::size_t k = first + 1; k <= last; ++k) {
                const gui::TRect& b = recs[static_cast<std::size_t>(pieces[k].RecordNo)].Bounds;
                // Height spans every covered record; the sides come from character positions
                // below.
                r.Top = std::min(r.Top, b.Top);
                r.Bottom = std::max(r.Bottom, b.Bottom);
            }
            r.Left = charX(text, pieces[first], pos);
            r.Right = charX(text, pieces[last], pos + wanted.size());
            s.Found = true;
            s.Bounds = r;
            s.RecordNo = record;
            // Remembered so the next call resumes after this hit.
            s.LastFoundRecord = record;
            s.LastFoundOffset = offset;
            return true;
        }
        i = j;
    }
    return false;
}

void TqlrPreviewWorkspace::ContinueTextSearch()
{
    TqlrTextSearch& s = TextSearch();
    // Painting stops highlighting until a new hit is found.
    s.Found = false;
    const int count = FPreviewPages ? FPreviewPages->Count() : 0;
    while (SearchPage < count) {
        // The page is drawn once at zoom 1 into a metafile and kept while the search stays on it.
        if (!FCachedDrawing || FCachedPage != SearchPage) {
            FCachedDrawing = std::make_unique<gui::TMetafile>();
            int w = 794, h = 1123;
            if (SearchPage < FPageList.Count()) {
                // Page size is the layout size divided by the zoom; pages past the layout use the
                // fixed default.
                w = Round(FPageList.Items(SearchPage).Width / FZoom);
                h = Round(FPageList.Items(SearchPage).Height / FZoom);
            }
            {
                // The canvas lives only in this block; the records are read after it ends.
                gui::TMetafileCanvas canvas(FCachedDrawing.get(), std::max(1, w), std::max(1, h));
                FPreviewPages->DrawPage(SearchPage, &canvas, 1, 1, 0, 0);
            }
            FCachedPage = SearchPage;
        }
        if (SearchPageRecords(*FCachedDrawing)) {
            const gui::TRect h(Round(s.Bounds.Left * FZoom), Round(s.Bounds.Top * FZoom),
                               Round(s.Bounds.Right * FZoom), Round(s.Bounds.Bottom * FZoom));
            const gui::TRect p = FPageList.PageRect(SearchPage, ViewWidth(), FZoom, FRTLLanguage);
            // The scroll's page change may close the preview.
            const rtl::TFreeWatch self(this);
            // An out-of-view hit is scrolled to sit 20 pixels above the view's bottom: page top
            // 2000, hit bottom 300, view 600 gives 1720.
            if (p.Top + h.Top < FOffset.Y || p.Top + h.Bottom > FOffset.Y + ViewHeight())
                SetVertPosition(p.Top + h.Bottom - ViewHeight() + 20);
            if (self.Gone()) return;
            if (p.Left + h.Left < FOffset.X || p.Left + h.Right > FOffset.X + ViewWidth())
                SetHorzPosition(p.Left + h.Right - ViewWidth() + 20);
            Invalidate();
            return;
        }
        // No further hit on this page: the next page is searched from its start; SearchPage stays
        // put between calls.
        s.LastFoundRecord = -1;
        ++SearchPage;
    }
    // pump: the last step of the search
    ShowReportInfo(GetResources().Get("clStrNotFound"));
}

} // namespace qlr
