// The combo box on its native widget: items, the edit field, the drop-down
// list and owner drawing.
#include "platform/gui/StdCtrls.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/QtBridge.h"
#include "platform/gui/StdCtrlsQt.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

using namespace stdctrls;

namespace {

// The native widget behind each TCustomComboBox. It paints the owner-drawn closed box and turns
// the popup opening and closing into CN_COMMAND notifications, which Dispatch turns into
// OnDropDown and OnCloseUp. It also holds the dropped flag and the rows last shown.
class ComboWidget : public qtw::Bridge<QComboBox> {
public:
    // An owner-drawn closed box: the frame and button by the style, the
    // item field by OnDrawItem.
    void paintEvent(QPaintEvent* e) override
    {
        auto* combo = dynamic_cast<TCustomComboBox*>(Control);
        // Stock painting is used when the control is not a TCustomComboBox, when OwnerDrawn is
        // false (wrong style or no OnDrawItem), or when the box is editable, because an editable
        // box shows its line edit in the field.
        if (!combo || !combo->OwnerDrawn() || isEditable()) {
            qtw::Bridge<QComboBox>::paintEvent(e);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // With the text and icon cleared, the style draws only the frame and the button, and
        // leaves the field empty for OnDrawItem.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // odComboBoxEdit is always in the state, so the handler can tell the closed box's field
        // from a row of the open list; focus adds both odSelected and odFocused.
        TOwnerDrawState state{TOwnerDrawStateItem::odComboBoxEdit};
        if (hasFocus()) state.Include(TOwnerDrawStateItem::odSelected);
        if (hasFocus()) state.Include(TOwnerDrawStateItem::odFocused);
        if (!isEnabled()) state.Include(TOwnerDrawStateItem::odDisabled);
        // With no current item, the frame is still drawn but OnDrawItem is not called.
        if (currentIndex() < 0) return;
        qtw::Guarded([&] {
            DrawOwnerItem(combo, combo->OnDrawItem, &painter, currentIndex(), field, state, width(), height());
        })();
    }
    void showPopup() override
    {
        // CBN_DROPDOWN goes out before the base class shows the popup, so OnDropDown runs while
        // the list is still closed.
        if (Control) SendMessage(Control->Handle(), CN_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), 0);
        qtw::Bridge<QComboBox>::showPopup();
        // The flag is set only after the popup is shown; DroppedDown, CB_GETDROPPEDSTATE and
        // WM_GETDLGCODE read it.
        dropped = true;
    }
    void hidePopup() override
    {
        qtw::Bridge<QComboBox>::hidePopup();
        // Only a popup opened through showPopup sends CBN_CLOSEUP. Because the flag is cleared
        // first, a second hidePopup sends nothing, so each drop-down gets at most one close-up.
        if (dropped && Control) {
            dropped = false;
            SendMessage(Control->Handle(), CN_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), 0);
        }
    }
    bool dropped = false;
    // The items as the widget shows them, so that a change of the item list
    // touches only the rows that changed.
    std::vector<std::string> shown;
};

} // namespace

// The one new object serves as both the widget and its bridge, and both are handed back.
QWidget* CreateComboWidget(TWinControl*, qtw::IBridge*& bridge)
{
    auto* w = new ComboWidget();
    bridge = w;
    return w;
}

struct ComboAccess {
    // The cast holds only for widgets made by CreateComboWidget.
    static ComboWidget* W(const TCustomComboBox* c) { return static_cast<ComboWidget*>(ControlAccess::Widget(c)); }
};

TCustomComboBox::TCustomComboBox(rtl::TComponent* owner)
    : TWinControl(owner, TWindowKind::wkComboBox), FItems(std::make_unique<rtl::TStringList>())
{
    FControlStyle = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csSetCaption,
                     TControlStyleItem::csDoubleClicks};
    FTabStop = true;
    FColor = clWindow;
    auto* w = ComboAccess::W(this);
    w->setFocusPolicy(Qt::StrongFocus);
    w->setInsertPolicy(QComboBox::NoInsert);
    const HWND h = Handle();
    // A user's pick from the list is routed as CBN_SELCHANGE through Dispatch. There, FSyncing
    // screens out changes made by code.
    QObject::connect(w, QOverload<int>::of(&QComboBox::activated), w, qtw::Guarded<int>([h](int) {
        SendMessage(h, CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
    }));
    // Every change of Items resyncs the widget's rows. The destructor clears this handler, so a
    // later change of Items does not call ItemsChanged on this object.
    FItems->OnChange = [this](rtl::TObject*) { ItemsChanged(); };
    // SetStyle runs here so that the default csDropDown makes the widget editable and wires up its
    // line edit.
    SetStyle(TComboBoxStyle::csDropDown);
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() { FItems->OnChange = nullptr; }

void TCustomComboBox::ItemsChanged()
{
    auto* w = ComboAccess::W(this);
    // The text and index are saved before SyncRows, because replacing rows can move the widget's
    // current item.
    const QString text = w->currentText();
    const int index = w->currentIndex();
    // The widget's signals while its rows are replaced are no user's change.
    rtl::TRestoreOnExit<bool> syncing(FSyncing, true);
    // Only the rows between the unchanged head and tail are replaced: adding
    // items one by one stays linear per item (rebuilding every row on each
    // change made 10,000 additions take a minute).
    SyncRows(w, w->shown, *FItems);
    // An editable box keeps what was typed rather than a row, so the index is cleared and the
    // saved text is restored. A list box keeps its index only if it still exists: index 5 becomes
    // -1 after Items shrinks to 3.
    if (w->isEditable()) {
        w->setCurrentIndex(-1);
        w->setEditText(text);
    } else {
        w->setCurrentIndex(index < FItems->Count() ? index : -1);
    }
}

TCanvas* TCustomComboBox::GetCanvas()
{
    // Created on first use, the canvas lives as long as the control.
    if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
    return FCanvas.get();
}

void TCustomComboBox::SetStyle(TComboBoxStyle s)
{
    FStyle = s;
    auto* w = ComboAccess::W(this);
    const bool ownerDraw = s == TComboBoxStyle::csOwnerDrawFixed || s == TComboBoxStyle::csOwnerDrawVariable;
    // The delegate is installed only once and is kept if the style later changes. Its lambdas ask
    // OwnerDrawn and ItemHeight on each use, so later changes take effect without a new delegate.
    if (ownerDraw && !dynamic_cast<OwnerDrawDelegate*>(w->itemDelegate()))
        w->setItemDelegate(new OwnerDrawDelegate(
            this, OnDrawItem, [this] { return OwnerDrawn(); }, [this] { return ItemHeight(); }, w));
    const bool editable = s == TComboBoxStyle::csDropDown || s == TComboBoxStyle::csSimple;
    // Nothing more is done when editability already matches and an editable box has its line edit.
    // Otherwise setEditable can bring a new line edit, which needs the filter, mouse tracking,
    // edit signal and length limit again.
    if (editable == w->isEditable() && (!editable || w->lineEdit())) return;
    w->setEditable(editable);
    if (editable) {
        QLineEdit* le = w->lineEdit();
        Data().filter = std::make_unique<qtw::ChildInputFilter>(this);
        le->installEventFilter(Data().filter.get());
        le->setMouseTracking(true);
        const HWND h = Handle();
        // textEdited fires for typing only, not for setEditText, so text set by code raises no
        // CBN_EDITCHANGE.
        QObject::connect(le, &QLineEdit::textEdited, le, qtw::Guarded([h] { SendMessage(h, CN_COMMAND, MAKEWPARAM(0, CBN_EDITCHANGE), 0); }));
        if (FMaxLength > 0) le->setMaxLength(FMaxLength);
    }
}

int TCustomComboBox::ItemIndex() const { return ComboAccess::W(this)->currentIndex(); }

void TCustomComboBox::SetItemIndex(int i)
{
    auto* w = ComboAccess::W(this);
    // An index out of range becomes -1: for example 7 with three items, or -5.
    if (i < -1 || i >= FItems->Count()) i = -1;
    rtl::TRestoreOnExit syncing(FSyncing, true);
    w->setCurrentIndex(i);
    // An editable box also clears its edit text, so no item selected means no text shown.
    if (i < 0 && w->isEditable()) w->setEditText(QString());
}

void TCustomComboBox::SetDropDownCount(int n)
{
    FDropDownCount = n;
    // The widget gets at least one row, while DropDownCount still returns the stored value, even
    // if it is 0 or negative.
    ComboAccess::W(this)->setMaxVisibleItems(std::max(1, n));
}

bool TCustomComboBox::DroppedDown() const { return ComboAccess::W(this)->dropped; }

void TCustomComboBox::SetDroppedDown(bool v)
{
    if (v == DroppedDown()) return;
    if (v) ComboAccess::W(this)->showPopup();
    else ComboAccess::W(this)->hidePopup();
}

void TCustomComboBox::SetMaxLength(int v)
{
    // A negative length is stored as 0, which makes TextLimit fall back to DefaultTextLimit.
    FMaxLength = std::max(0, v);
    if (QLineEdit* le = ComboAccess::W(this)->lineEdit()) LimitTyping(le, TextLimit());
}

int TCustomComboBox::SelStart() const
{
    QLineEdit* le = ComboAccess::W(this)->lineEdit();
    if (!le) return 0;
    // With no selection, the caret position is returned, so start plus a length of 0 names the
    // caret.
    return le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
}

int TCustomComboBox::SelLength() const
{
    QLineEdit* le = ComboAccess::W(this)->lineEdit();
    // The length is counted in UTF-16 units, as QString counts them.
    return le ? static_cast<int>(le->selectedText().size()) : 0;
}

void TCustomComboBox::SetSelStart(int v)
{
    if (QLineEdit* le = ComboAccess::W(this)->lineEdit()) le->setCursorPosition(v);
}

void TCustomComboBox::SetSelLength(int v)
{
    if (QLineEdit* le = ComboAccess::W(this)->lineEdit()) le->setSelection(SelStart(), v);
}

void TCustomComboBox::SelectAll()
{
    if (QLineEdit* le = ComboAccess::W(this)->lineEdit()) le->selectAll();
}

// Clearing Items alone keeps typed text in an editable box (see ItemsChanged), so the text is
// cleared as a second step.
void TCustomComboBox::Clear()
{
    FItems->Clear();
    SetText("");
}

void TCustomComboBox::SetTextBuf(const std::string& s)
{
    auto* w = ComboAccess::W(this);
    rtl::TRestoreOnExit<bool> syncing(FSyncing, true);
    if (w->isEditable()) {
        // IndexOf selects the matching item, if any, before the edit text is set to the string cut
        // to the line edit's limit.
        const int i = FItems->IndexOf(s);
        w->setCurrentIndex(i);
        if (w->lineEdit()) LimitTyping(w->lineEdit(), TextLimit(), true);
        w->setEditText(w->lineEdit() ? WithinLimit(s, w->lineEdit()->maxLength()) : Q(s));
    } else {
        w->setCurrentIndex(FItems->IndexOf(s));
    }
}

std::string TCustomComboBox::GetText() const { return ComboAccess::W(this)->currentText().toStdString(); }

void TCustomComboBox::Change()
{
    // The handler is copied before the call, so a handler that reassigns OnChange does not destroy
    // the function that is running.
    if (const auto handler = OnChange) handler(this);
}
void TCustomComboBox::Select()
{
    // Without OnSelect, a pick from the list falls back to Change, so OnChange handlers see it.
    if (const auto handler = OnSelect) handler(this);
    else Change();
}
void TCustomComboBox::DropDown()
{
    if (const auto handler = OnDropDown) handler(this);
}
void TCustomComboBox::CloseUp()
{
    if (const auto handler = OnCloseUp) handler(this);
}

void TCustomComboBox::Dispatch(TMessage& m)
{
    if (m.Msg == CN_COMMAND) {
        switch (HIWORD(m.WParam)) {
        case CBN_SELCHANGE:
            if (!FSyncing) {
                // CM_TEXTCHANGED comes before Select, so the text change is handled before
                // OnSelect runs.
                Perform(CM_TEXTCHANGED);
                Select();
            }
            return;
        case CBN_EDITCHANGE:
            if (!FSyncing) Change();
            return;
        case CBN_DROPDOWN: DropDown(); return;
        case CBN_CLOSEUP: CloseUp(); return;
        // Every other CN_COMMAND code is swallowed here rather than passed to
        // TWinControl::Dispatch.
        default: return;
        }
    }
    TWinControl::Dispatch(m);
}

bool TCustomComboBox::NativeMessage(TMessage& m)
{
    auto* w = ComboAccess::W(this);
    QLineEdit* le = w->lineEdit();
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS | (le ? DLGC_WANTCHARS | DLGC_HASSETSEL : 0);
        // While the list is open, the box asks for all keys, so Enter and Escape close the list
        // instead of reaching the form's default or cancel button.
        if (w->dropped) m.Result |= DLGC_WANTALLKEYS;
        return true;
    case CB_SHOWDROPDOWN: SetDroppedDown(m.WParam != 0); m.Result = 1; return true;
    case CB_GETDROPPEDSTATE: m.Result = w->dropped ? 1 : 0; return true;
    case CB_SETDROPPEDWIDTH:
        FDroppedWidth = static_cast<int>(m.WParam);
        w->view()->setMinimumWidth(FDroppedWidth);
        // The result is the effective width, never below the control's own: 80 on a box 145 wide
        // gives 145.
        m.Result = std::max(FDroppedWidth, Width());
        return true;
    case CB_GETDROPPEDWIDTH: m.Result = std::max(FDroppedWidth, Width()); return true;
    case CB_SETITEMHEIGHT:
        // A negative WParam is ignored; any other value sets the single height FItemHeight,
        // whatever the item.
        if (static_cast<intptr_t>(m.WParam) >= 0) FItemHeight = static_cast<int>(m.LParam);
        return true;
    case CB_GETITEMHEIGHT: m.Result = FItemHeight; return true;
    case CB_SETEDITSEL:
        if (le) {
            // Both halves are read as signed 16-bit values, so -1 stays -1. A start of -1
            // deselects, an end of -1 means the end of the text, and both are clamped to the
            // length: "hello" with 2 and -1 selects 2..5.
            const int s = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(m.LParam)));
            const int e = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(m.LParam)));
            const int len = static_cast<int>(le->text().size());
            if (s < 0) le->deselect();
            else le->setSelection(std::min(s, len), (e < 0 ? len : std::min(e, len)) - std::min(s, len));
        }
        // A list-style box has no line edit and answers CB_ERR.
        m.Result = le ? 1 : CB_ERR;
        return true;
    case CB_GETEDITSEL: {
        const int s = SelStart(), e = s + SelLength();
        // Non-null pointers in WParam and LParam receive the start and end as full ints; the
        // result packs them into 16-bit halves.
        if (m.WParam) *reinterpret_cast<int*>(m.WParam) = s;
        if (m.LParam) *reinterpret_cast<int*>(m.LParam) = e;
        m.Result = MAKELPARAM(s, e);
        return true;
    }
    case CB_LIMITTEXT: SetMaxLength(static_cast<int>(m.WParam)); m.Result = 1; return true;
    case EM_CHARFROMPOS: {
        // The character of the edit field under a point of the combo's client
        // area; -1 for a list-style combo or a point beside the field.
        m.Result = -1;
        if (!le) return true;
        // The point is mapped from the combo's client area into the line edit's coordinates; the
        // character index goes in the low word.
        const QPoint p = le->mapFrom(w, QPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
        if (le->rect().contains(p)) m.Result = MAKELPARAM(le->cursorPositionAt(p), 0);
        return true;
    }
    case CB_GETCOUNT: m.Result = FItems->Count(); return true;
    case CB_GETCURSEL: m.Result = ItemIndex(); return true;
    // SetItemIndex clamps the index, so the result is the index actually set: -1 for a request out
    // of range.
    case CB_SETCURSEL: SetItemIndex(static_cast<int>(static_cast<intptr_t>(m.WParam))); m.Result = ItemIndex(); return true;
    case CB_GETLBTEXTLEN: {
        const int i = static_cast<int>(m.WParam);
        m.Result = i >= 0 && i < FItems->Count() ? static_cast<LRESULT>(FItems->Strings(i).size()) : CB_ERR;
        return true;
    }
    case CB_GETLBTEXT: {
        const int i = static_cast<int>(m.WParam);
        m.Result = i >= 0 && i < FItems->Count() ? CopyOut(FItems->Strings(i), m.LParam, 0) : CB_ERR;
        return true;
    }
    case CB_ADDSTRING: m.Result = FItems->Add(TextArg(m.LParam)); return true;
    case CB_INSERTSTRING: {
        int i = static_cast<int>(static_cast<intptr_t>(m.WParam));
        // A negative index appends; the result is the index used.
        if (i < 0) i = FItems->Count();
        FItems->Insert(i, TextArg(m.LParam));
        m.Result = i;
        return true;
    }
    case CB_DELETESTRING: {
        const int i = static_cast<int>(m.WParam);
        if (i < 0 || i >= FItems->Count()) { m.Result = CB_ERR; return true; }
        FItems->Delete(i);
        // On success, the result is the number of items left.
        m.Result = FItems->Count();
        return true;
    }
    case CB_RESETCONTENT: FItems->Clear(); return true;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        const QString want = Q(TextArg(m.LParam));
        const int n = FItems->Count();
        const int start = static_cast<int>(static_cast<intptr_t>(m.WParam));
        m.Result = CB_ERR;
        // The search starts just after WParam, wraps around, tests each item once and ends with
        // the start item itself: with four items and start 1 it visits 2, 3, 0, 1; with start -1
        // it visits 0, 1, 2, 3.
        for (int k = 1; k <= n; ++k) {
            const int i = (start + k + n) % n;
            const QString item = Q(FItems->Strings(i));
            // CB_FINDSTRINGEXACT compares whole strings, the others compare prefixes, all ignoring
            // case.
            const bool hit = m.Msg == CB_FINDSTRINGEXACT ? item.compare(want, Qt::CaseInsensitive) == 0
                                                         : item.startsWith(want, Qt::CaseInsensitive);
            if (hit) { m.Result = i; break; }
        }
        // CB_SELECTSTRING also makes a hit the current item.
        if (m.Msg == CB_SELECTSTRING && m.Result != CB_ERR) SetItemIndex(static_cast<int>(m.Result));
        return true;
    }
    case CB_GETITEMDATA: {
        const int i = static_cast<int>(m.WParam);
        m.Result = i >= 0 && i < FItems->Count() ? reinterpret_cast<LRESULT>(FItems->Objects(i)) : CB_ERR;
        return true;
    }
    case CB_SETITEMDATA: {
        const int i = static_cast<int>(m.WParam);
        if (i < 0 || i >= FItems->Count()) { m.Result = CB_ERR; return true; }
        // The LParam value is stored as the item's object, which CB_GETITEMDATA hands back.
        FItems->SetObjects(i, reinterpret_cast<rtl::TObject*>(m.LParam));
        return true;
    }
    case WM_CUT: if (le) le->cut(); return true;
    case WM_COPY: if (le) le->copy(); return true;
    case WM_PASTE: if (le) NativePaste(le); return true;
    case WM_CLEAR: if (le) le->del(); return true;
    // The length is counted in bytes of the UTF-8 text that GetText returns.
    case WM_GETTEXTLENGTH: m.Result = static_cast<LRESULT>(GetText().size()); return true;
    case WM_GETTEXT: m.Result = CopyOut(GetText(), m.LParam, m.WParam); return true;
    case WM_SETTEXT: SetText(TextArg(m.LParam)); m.Result = 1; return true;
    // Unlisted messages return false and are left to the caller.
    default: return false;
    }
}

} // namespace gui
