// The lookup list's scroll bar, pictures, focus and dialog codes, and the
// pop-up variant of the list.
#include <algorithm>

#include "dbgrids/UxDBLookup.h"
#include "dbgrids/UxGraphics.h"
#include "platform/gui/Monitors.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"

namespace dbgrids {

using namespace gui;

// --- TUxLookupControl: pictures, colours, focus ------------------------------------

TGraphic* TUxLookupControl::GetPicture(bool isEmpty, int& textMargin)
{
    // Graphic and margin start as none and 0, so without an OnGetImage handler a row gets no
    // picture and no margin; the handler is copied first, so one that reassigns OnGetImage keeps
    // running.
    textMargin = 0;
    TGraphic* graphic = nullptr;
    if (const auto handler = OnGetImage) handler(this, isEmpty, graphic, textMargin);
    return graphic;
}

void TUxLookupControl::SetEmptyItemColor(TColor value)
{
    // Setting the same colour does nothing; only a shown empty row uses this colour, so the list
    // repaints only when DisplayEmpty is non-empty.
    if (value == FEmptyItemColor) return;
    FEmptyItemColor = value;
    if (!FDisplayEmpty.empty()) Invalidate();
}

void TUxLookupControl::AdjustDialogCodes(TDialogCodeFlags& codes)
{
    // Arrow keys and typed characters must reach the list's own KeyDown and KeyPress, which move
    // the selection and drive the typed search.
    codes += TDialogCodeFlag::dcfWantArrows;
    codes += TDialogCodeFlag::dcfWantChars;
    codes -= TDialogCodeFlag::dcfNative;
}

void TUxLookupControl::DoFocusReceived(HWND previousWindow)
{
    // The flag is set before the base call and the repaint, so Paint already sees the new focus
    // state.
    FFocused = true;
    TUxExCustomControl::DoFocusReceived(previousWindow);
    Invalidate();
}

void TUxLookupControl::DoFocusLost(HWND nextWindow)
{
    FFocused = false;
    TUxExCustomControl::DoFocusLost(nextWindow);
    Invalidate();
}

// --- TUxDBLookupList: the scroll bar -----------------------------------------------

// a * b / c in 64 bits: over millions of records a position times the
// track's pixels leaves the 32-bit range.
int TUxDBLookupList::MulDivPos(int a, int b, int c)
{
    // A zero range gives 0 rather than a division by zero. Example: 3,000,000 times a 1,000-pixel
    // track exceeds 32 bits, but divided by 4,000,000 it gives 750.
    return c == 0 ? 0 : static_cast<int>(static_cast<int64_t>(a) * b / c);
}

int TUxDBLookupList::ScrollBarWidth() const
{
    // The bar is at most half the width inside the frame. Example: client width 30 and a 2-pixel
    // frame give (30-4)/2 = 13, so a 17-pixel system bar shrinks to 13.
    return std::min(GetSystemMetrics(SM_CXVSCROLL), std::max(0, (ClientWidth() - 2 * BorderSize()) / 2));
}

void TUxDBLookupList::PaintBorder(TCanvas* c)
{
    // A frame of 0 draws nothing, 2 draws the sunken edge, and 1 draws a solid line in
    // clWindowFrame.
    const int b = BorderSize();
    if (b == 0) return;
    TRect r = ClientRect();
    if (b >= 2) {
        c->DrawEdge(r, EDGE_SUNKEN, BF_RECT);
        return;
    }
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
}

void TUxDBLookupList::UpdateScrollBar()
{
    // When the list is not scrollable the bar stays 0..0 (disabled). Example: RowCount 7 with an
    // empty row gives 6 rows; with UseRecordCount, 20 records and RecNo 5, the range is 0..19 and
    // the position 4.
    int lo = 0, hi = 0, pos = 0;
    db::TDataSet* ds = FListActive ? ListLink()->DataSet() : nullptr;
    if (ds && ds->Active()) {
        const int rows = FRowCount - EmptyRows();
        const bool scrollable = FUseRecordCount ? rows < FRecordCount : rows == ListLink()->RecordCount();
        if (scrollable && FUseRecordCount && ds->RecNo() > 0) {
            hi = FRecordCount - 1;
            pos = ds->RecNo() - 1;
        } else if (scrollable) {
            hi = 4;
            pos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
        }
    }
    // The list repaints only when range or position changed.
    if (lo == FScrollMin && hi == FScrollMax && pos == FScrollPos) return;
    FScrollMin = lo;
    FScrollMax = hi;
    FScrollPos = pos;
    Invalidate();
}

void TUxDBLookupList::Scroll(int code, int pos)
{
    db::TDataSet* ds = FListActive ? ListLink()->DataSet() : nullptr;
    // Every scroll request drops the typed search text.
    FSearchText.clear();
    if (!ds || !ds->Active()) return;
    const int rows = FRowCount - EmptyRows();
    const bool recordRange = FUseRecordCount && FScrollMax > 4 && ds->RecNo() > 0;
    switch (code) {
    // Moves are relative to the current row FRecordIndex. Example with 6 rows and index 2: LINEUP
    // moves -3, one row above the top; LINEDOWN moves +4, one below the last; PAGEUP moves -7, so
    // the old top row becomes the last; PAGEDOWN moves +8, so the old last row becomes the top.
    case SB_LINEUP: ds->MoveBy(-FRecordIndex - 1); break;
    case SB_LINEDOWN: ds->MoveBy(rows - FRecordIndex); break;
    case SB_PAGEUP: ds->MoveBy(1 - FRecordIndex - rows); break;
    case SB_PAGEDOWN: ds->MoveBy(2 * rows - FRecordIndex - 2); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    case SB_THUMBPOSITION:
        if (recordRange) {
            // On the record-number range the thumb names a record.
            ds->MoveBy(std::clamp(pos, 0, FScrollMax) + 1 - ds->RecNo());
            break;
        }
        // On the 0..4 range, 0 and 4 go to the ends, 1 and 3 page, and 2 does nothing.
        switch (pos) {
        case 0: ds->First(); break;
        case 1: ds->MoveBy(1 - FRecordIndex - rows); break;
        case 3: ds->MoveBy(2 * rows - FRecordIndex - 2); break;
        case 4: ds->Last(); break;
        default: break;
        }
        break;
    default: break;
    }
    // A move that does not scroll the buffer (First on the first record)
    // still changes where the data set stands.
    ListSourceChanged();
}

bool TUxDBLookupList::ScrollBarMouseDown(int x, int y)
{
    const int bw = ScrollBarWidth();
    const TRect rows = RowsRect();
    // False lets the caller treat the press as a row click; true takes the press, even on a
    // disabled bar.
    if (bw == 0 || x < rows.Right || x >= rows.Right + bw || y < rows.Top || y >= rows.Bottom) return false;
    y -= rows.Top;
    const int h = rows.Height();
    if (FScrollMax <= FScrollMin) return true;  // a disabled bar
    // The same layout as PaintScrollBar: arrow squares at both ends, a square thumb, and the track
    // between them scaled by position. Example: h 100 and bw 17 give a track of 49; position 2 of
    // 0..4 puts the thumb top at 17+24 = 41.
    const int arrow = std::min(bw, h / 2);
    const int track = h - 2 * arrow - bw;
    const int thumbTop = arrow + (track > 0 ? MulDivPos(track, FScrollPos - FScrollMin, FScrollMax - FScrollMin) : 0);
    if (y < arrow) Scroll(SB_LINEUP, 0);
    else if (y >= h - arrow) Scroll(SB_LINEDOWN, 0);
    else if (y < thumbTop) Scroll(SB_PAGEUP, 0);
    else if (y >= thumbTop + bw) Scroll(SB_PAGEDOWN, 0);
    else {
        // Capturing the mouse keeps thumb drags coming to the list after the pointer leaves it.
        FThumbTracking = true;
        FThumbPos = FScrollPos;
        SetMouseCapture(true);
    }
    return true;
}

void TUxDBLookupList::PaintScrollBar(TCanvas* c)
{
    const int bw = ScrollBarWidth();
    if (bw == 0) return;
    const TRect rows = RowsRect();
    const int h = rows.Height(), left = rows.Right, y0 = rows.Top;
    const bool enabled = FScrollMax > FScrollMin;
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clScrollBar);
    c->FillRect({left, y0, left + bw, y0 + h});
    const int arrow = std::min(bw, h / 2);
    // An empty range greys both arrows, and no thumb is drawn.
    const uint32_t state = enabled ? 0u : static_cast<uint32_t>(DFCS_INACTIVE);
    TRect up{left, y0, left + bw, y0 + arrow};
    TRect down{left, y0 + h - arrow, left + bw, y0 + h};
    c->DrawFrameControl(up, DFC_SCROLL, static_cast<uint32_t>(DFCS_SCROLLUP) | state);
    c->DrawFrameControl(down, DFC_SCROLL, static_cast<uint32_t>(DFCS_SCROLLDOWN) | state);
    const int track = h - 2 * arrow - bw;
    if (!enabled || track <= 0) return;
    const int top = y0 + arrow + MulDivPos(track, FScrollPos - FScrollMin, FScrollMax - FScrollMin);
    TRect thumb{left, top, left + bw, top + bw};
    c->DrawFrameControl(thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
}

void TUxDBLookupList::DoFontChange()
{
    TUxLookupControl::DoFontChange();
    // Setting the same row count again recomputes the item height from the new font and resizes
    // the list.
    SetRowCount(FRowCount);
}

void TUxDBLookupList::WndProc(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    if (m.Msg == WM_VSCROLL) {
        // The low word of WParam is the request and the high word the thumb position; the base
        // never sees this message.
        Scroll(static_cast<int>(m.WParamLo()), static_cast<int>(static_cast<uint16_t>(m.WParam >> 16)));
        m.Result = 0;
        return;
    }
    if (m.Msg == WM_CANCELMODE) {
        // Drag scrolling and thumb tracking end before the base handles the cancel.
        StopTracking();
        FThumbTracking = false;
    }
    TUxLookupControl::WndProc(m);
    if (self.Freed()) return;
    // The frame follows the 3-D look and counts in the height.
    if (m.Msg == CM_CTL3DCHANGED) {
        SetRowCount(FRowCount);
        Invalidate();
    }
}

// --- TUxPopupDataList ------------------------------------------------------------------

TUxPopupDataList::TUxPopupDataList(rtl::TComponent* owner) : TUxDBLookupList(owner)
{
    // The pop-up list is no tab stop and has no 3-D frame, since its window draws the frame. The
    // window has no owner and is deleted in the destructor.
    FPopup = true;
    SetTabStop(false);
    SetCtl3D(false);
    SetShowHint(false);
    FWindow = new TPopupWindow(nullptr);
    FWindow->SetVisible(false);
    FWindow->OnHide = [this](rtl::TObject*) {
        // A press outside or the focus going elsewhere: closed, nothing taken.
        if (!FClosing) {
            if (const auto handler = OnCloseUp) handler(this, false);
        }
    };
}

TUxPopupDataList::~TUxPopupDataList()
{
    // The handler is cleared first so that deleting the window reports no close-up, and the list
    // leaves the window before it goes.
    FWindow->OnHide = nullptr;
    if (Parent() == FWindow) SetParent(nullptr);
    delete FWindow;
}

TUxLookupControl* TUxPopupDataList::LookupOwner() const { return dynamic_cast<TUxLookupControl*>(Owner()); }

bool TUxPopupDataList::DroppedDown() const { return FWindow->Visible(); }

void TUxPopupDataList::DropDown(TControl* below)
{
    // Dropping down again while shown does nothing, and the list is at least as wide as the host.
    if (DroppedDown()) return;
    if (Parent() != FWindow) SetParent(FWindow);
    const int width = below ? std::max(below->Width(), Width()) : Width();
    SetBounds(0, 0, width, Height());  // snaps the height to whole rows
    // The frame adds its one-pixel border on each side.
    const int frameW = width + 2, frameH = Height() + 2;
    TPoint p = below ? below->ClientToScreen({0, below->Height()}) : TPoint{Left(), Top()};
    if (below) {
        TRect work = WorkAreaNearest(below);
        // Without room below in the work area, the frame goes above the host. If it runs past the
        // right edge it is shifted left, but not past the left edge. Example: right 1000, frame
        // 200 and X 900 give X 800.
        if (p.Y + frameH > work.Bottom) p.Y = below->ClientToScreen({0, 0}).Y - frameH;
        if (p.X + frameW > work.Right) p.X = std::max(work.Left, work.Right - frameW);
    }
    FWindow->SetBounds(p.X, p.Y, frameW, frameH);
    SetBounds(0, 0, width, Height());
    FWindow->Show();
    Invalidate();
}

void TUxPopupDataList::CloseUp(bool accept)
{
    if (!DroppedDown()) return;
    {
        // FClosing is true only around Hide and is restored even if Hide raises.
        rtl::TRestoreOnExit closing(FClosing, true);
        FWindow->Hide();
    }
    if (const auto handler = OnCloseUp) handler(this, accept);
}

void TUxPopupDataList::KeyDown(uint16_t& key, TShiftState shift)
{
    // Enter accepts and Escape cancels; the key is cleared so nothing else acts on it.
    if (DroppedDown() && (key == VK_RETURN || key == VK_ESCAPE)) {
        CloseUp(key == VK_RETURN);
        key = 0;
        return;
    }
    TUxDBLookupList::KeyDown(key, shift);
}

void TUxPopupDataList::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Whether the release picks a row is read before the base call, which may change the tracking
    // state.
    const bool picked = button == TMouseButton::mbLeft && Tracking() && RowsRect().Contains({x, y});
    const rtl::TFreeWatch self(this);   // OnMouseUp may free the control
    TUxDBLookupList::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    if (picked) CloseUp(true);
}

} // namespace dbgrids
