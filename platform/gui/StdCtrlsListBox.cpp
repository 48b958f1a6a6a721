// The list box on its native widget: items, selection, owner drawing.
#include "platform/gui/StdCtrls.h"

#include <QListWidget>

#include <algorithm>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/QtBridge.h"
#include "platform/gui/StdCtrlsQt.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

using namespace stdctrls;

// --------------------------------------------------------------- list box

TCustomListBox::TCustomListBox(rtl::TComponent* owner)
    : TWinControl(owner, TWindowKind::wkListBox), FItems(std::make_unique<rtl::TStringList>())
{
    FControlStyle = {TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    FTabStop = true;
    FColor = clWindow;
    // The delegate asks OwnerDraws and OwnerItemHeight at each paint and size query, so a later
    // change of Style, OnDrawItem or ItemHeight takes effect without a new delegate.
    auto* w = NativeOf<QListWidget>(this);
    w->setFocusPolicy(Qt::StrongFocus);
    w->setItemDelegate(new OwnerDrawDelegate(
        this, OnDrawItem, [this] { return OwnerDraws(); }, [this] { return OwnerItemHeight(); }, w));
    const HWND h = Handle();
    // Only the handle is captured, and native signals come back as CN_COMMAND notices with the
    // code in the high word; Dispatch turns them into Click or DblClick unless FSyncing is set.
    QObject::connect(w, &QListWidget::itemSelectionChanged, w, qtw::Guarded([h] {
        SendMessage(h, CN_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), 0);
    }));
    QObject::connect(w, &QListWidget::itemDoubleClicked, w, qtw::Guarded([h] {
        SendMessage(h, CN_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), 0);
    }));
    // Every change of FItems re-syncs the widget's rows; the destructor clears this callback
    // first, so a change made during destruction never reaches a half-destroyed control.
    FItems->OnChange = [this](rtl::TObject*) { ItemsChanged(); };
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() { FItems->OnChange = nullptr; }

void TCustomListBox::ItemsChanged()
{
    auto* w = NativeOf<QListWidget>(this);
    // The current row is read before rows are removed or inserted, since those edits can shift or
    // drop it.
    const int index = w->currentRow();
    // FSyncing stays true until the function returns, so selection notices caused by the row edits
    // are dropped in Dispatch instead of firing Click.
    rtl::TRestoreOnExit syncing(FSyncing, true);
    // Only the rows that changed are replaced: an item added costs one row.
    const TRowChange c = SyncRows(w, FShownRows, *FItems);
    // Appending one item to a list of five gives Head 5 and one added row, so RowsAdded(5, 1) is
    // called.
    if (!c.Added.empty()) RowsAdded(c.Head, static_cast<int>(c.Added.size()));
    // The old row comes back only if it still indexes an item, and only in single selection.
    if (index >= 0 && index < FItems->Count() && !FMultiSelect) w->setCurrentRow(index);
}

int TCustomListBox::ItemIndex() const { return NativeOf<QListWidget>(this)->currentRow(); }

void TCustomListBox::SetItemIndex(int i)
{
    auto* w = NativeOf<QListWidget>(this);
    rtl::TRestoreOnExit syncing(FSyncing, true);
    // Any index outside the items, -1 included, clears both the current row and the whole
    // selection.
    if (i < 0 || i >= FItems->Count()) {
        w->setCurrentRow(-1);
        w->clearSelection();
    } else {
        w->setCurrentRow(i);
    }
}

void TCustomListBox::SetMultiSelect(bool v)
{
    FMultiSelect = v;
    NativeOf<QListWidget>(this)->setSelectionMode(v ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int index) const
{
    QListWidgetItem* it = NativeOf<QListWidget>(this)->item(index);
    if (!it) throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return it->isSelected();
}

void TCustomListBox::SetSelected(int index, bool v)
{
    QListWidgetItem* it = NativeOf<QListWidget>(this)->item(index);
    if (!it) throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    rtl::TRestoreOnExit syncing(FSyncing, true);
    it->setSelected(v);
}

int TCustomListBox::SelCount() const
{
    // A single-selection list answers -1 rather than a count.
    return FMultiSelect ? static_cast<int>(NativeOf<QListWidget>(this)->selectedItems().size()) : -1;
}

int TCustomListBox::TopIndex() const
{
    auto* w = NativeOf<QListWidget>(this);
    // The item under viewport point (2, 2) is the first visible row; an empty list or an empty
    // spot there gives 0.
    QListWidgetItem* it = w->itemAt(2, 2);
    return it ? w->row(it) : 0;
}

void TCustomListBox::SetTopIndex(int i)
{
    auto* w = NativeOf<QListWidget>(this);
    if (QListWidgetItem* it = w->item(i)) w->scrollToItem(it, QAbstractItemView::PositionAtTop);
}

int TCustomListBox::ItemHeight() const
{
    auto* w = NativeOf<QListWidget>(this);
    // This is the size hint of row 0; with no rows or a zero hint, the font's height is used
    // instead.
    const int h = w->sizeHintForRow(0);
    return h > 0 ? h : w->fontMetrics().height();
}

void TCustomListBox::SetItemHeight(int h)
{
    // A negative height counts as 0, the style's height; only a positive fixed height makes rows
    // uniform.
    FOwnerItemHeight = std::max(h, 0);
    NativeOf<QListWidget>(this)->setUniformItemSizes(h > 0);
}

bool TCustomListBox::OwnerDraws() const
{
    // An owner-draw style without an OnDrawItem handler is still painted by the style.
    return OnDrawItem && (FStyle == TListBoxStyle::lbOwnerDrawFixed || FStyle == TListBoxStyle::lbOwnerDrawVariable ||
                          FStyle == TListBoxStyle::lbVirtualOwnerDraw);
}

TCanvas* TCustomListBox::GetCanvas()
{
    if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
    return FCanvas.get();
}

int TCustomListBox::ItemAtPos(TPoint p, bool existing) const
{
    auto* w = NativeOf<QListWidget>(this);
    // p is in widget coordinates, but itemAt expects viewport coordinates, so the frame's offset
    // is removed first.
    const QPoint vp = w->viewport()->mapFrom(w, QPoint(p.X, p.Y));
    if (QListWidgetItem* it = w->itemAt(vp)) return w->row(it);
    // With existing false, a point below the last row answers Count, e.g. 3 for three items.
    return existing ? -1 : FItems->Count();
}

TRect TCustomListBox::ItemRect(int index) const
{
    auto* w = NativeOf<QListWidget>(this);
    QListWidgetItem* it = w->item(index);
    if (!it) return {};
    QRect r = w->visualItemRect(it);
    r.moveTopLeft(w->viewport()->mapTo(w, r.topLeft()));
    // QRect's right and bottom are inclusive, so adding 1 gives exclusive edges: a 20-pixel row at
    // top 0 ends at Bottom 20.
    return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

void TCustomListBox::Dispatch(TMessage& m)
{
    if (m.Msg == CN_COMMAND) {
        if (FSyncing) return;
        if (HIWORD(m.WParam) == LBN_SELCHANGE) Click();
        else if (HIWORD(m.WParam) == LBN_DBLCLK) DblClick();
        // Notices end here and never reach TWinControl::Dispatch.
        return;
    }
    TWinControl::Dispatch(m);
}

bool TCustomListBox::NativeMessage(TMessage& m)
{
    switch (m.Msg) {
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
    case LB_GETCOUNT: m.Result = FItems->Count(); return true;
    case LB_GETCURSEL: m.Result = ItemIndex(); return true;
    // The cast through intptr_t keeps a WParam of -1 negative, which clears the selection; the
    // result is the row that is current afterwards.
    case LB_SETCURSEL: SetItemIndex(static_cast<int>(static_cast<intptr_t>(m.WParam))); m.Result = ItemIndex(); return true;
    case LB_GETTOPINDEX: m.Result = TopIndex(); return true;
    case LB_SETTOPINDEX: SetTopIndex(static_cast<int>(m.WParam)); return true;
    case LB_GETITEMHEIGHT: m.Result = ItemHeight(); return true;
    case LB_GETSEL: {
        const int i = static_cast<int>(m.WParam);
        // Out-of-range indexes answer LB_ERR before Selected could throw.
        m.Result = i >= 0 && i < FItems->Count() ? (Selected(i) ? 1 : 0) : LB_ERR;
        return true;
    }
    case LB_SETSEL: {
        const int i = static_cast<int>(static_cast<intptr_t>(m.LParam));
        // An LParam of -1 applies the state to every item.
        if (i < 0) { for (int k = 0; k < FItems->Count(); ++k) SetSelected(k, m.WParam != 0); }
        else if (i < FItems->Count()) SetSelected(i, m.WParam != 0);
        return true;
    }
    case LB_GETSELCOUNT: m.Result = SelCount(); return true;
    case LB_GETTEXTLEN: {
        const int i = static_cast<int>(m.WParam);
        // The length is the UTF-8 string's byte count.
        m.Result = i >= 0 && i < FItems->Count() ? static_cast<LRESULT>(FItems->Strings(i).size()) : LB_ERR;
        return true;
    }
    case LB_GETTEXT: {
        const int i = static_cast<int>(m.WParam);
        // With a size of 0, CopyOut copies the whole string and its terminating zero.
        m.Result = i >= 0 && i < FItems->Count() ? CopyOut(FItems->Strings(i), m.LParam, 0) : LB_ERR;
        return true;
    }
    // The new row appears through OnChange and ItemsChanged; the result is the value Add returns.
    case LB_ADDSTRING: m.Result = FItems->Add(TextArg(m.LParam)); return true;
    case LB_DELETESTRING: FItems->Delete(static_cast<int>(m.WParam)); m.Result = FItems->Count(); return true;
    case LB_RESETCONTENT: FItems->Clear(); return true;
    case LB_GETITEMRECT:
        // An index with no item writes an empty rectangle, yet the result is still 1.
        if (m.LParam) *reinterpret_cast<TRect*>(m.LParam) = ItemRect(static_cast<int>(m.WParam));
        m.Result = 1;
        return true;
    case LB_ITEMFROMPOINT: {
        const int i = ItemAtPos({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}, true);
        // The high word is 1 when no item lies under the point, e.g. MAKELPARAM(0, 1).
        m.Result = i < 0 ? MAKELPARAM(0, 1) : MAKELPARAM(i, 0);
        return true;
    }
    // Item data is the object stored with the string at index WParam.
    case LB_GETITEMDATA: return (m.Result = reinterpret_cast<LRESULT>(FItems->Objects(static_cast<int>(m.WParam)))), true;
    case LB_SETITEMDATA: FItems->SetObjects(static_cast<int>(m.WParam), reinterpret_cast<rtl::TObject*>(m.LParam)); return true;
    default: return false;
    }
}

} // namespace gui
