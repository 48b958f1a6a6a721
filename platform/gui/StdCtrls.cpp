// Standard controls on their native widgets.
#include "platform/gui/StdCtrls.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/ActnList.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ControlsQt.h"
#include "platform/gui/GraphicsQt.h"
#include "platform/gui/QtBridge.h"
#include "platform/gui/StdCtrlsQt.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

using namespace stdctrls;

// ------------------------------------------------------------------ label

TCustomLabel::TCustomLabel(rtl::TComponent* owner) : TGraphicControl(owner)
{
    // Opaque by default, matching FTransparent false. The label takes its parent's colour and
    // starts at 65 x 17.
    FControlStyle.Include(TControlStyleItem::csOpaque);
    FControlStyle.Include(TControlStyleItem::csReplicatable);
    FParentColor = true;
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment a) { FAlignment = a; Invalidate(); }
void TCustomLabel::SetLayout(TTextLayout l) { FLayout = l; Invalidate(); }
// Word wrap and accelerator display change the measured text, so AdjustBounds runs before the
// repaint. SetAutoSize only resizes.
void TCustomLabel::SetWordWrap(bool v) { FWordWrap = v; AdjustBounds(); Invalidate(); }
void TCustomLabel::SetAutoSize(bool v) { FAutoSize = v; AdjustBounds(); }
void TCustomLabel::SetShowAccelChar(bool v) { FShowAccelChar = v; AdjustBounds(); Invalidate(); }

void TCustomLabel::SetTransparent(bool v)
{
    FTransparent = v;
    // csOpaque is kept in step with FTransparent, because only an opaque label fills its client
    // rect in Paint.
    if (v) FControlStyle.Exclude(TControlStyleItem::csOpaque);
    else FControlStyle.Include(TControlStyleItem::csOpaque);
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* c)
{
    FFocusControl = c;
    // Registers for the free notification, so Notification clears the pointer when that control is
    // removed.
    if (c) c->FreeNotification(this);
}

void TCustomLabel::Notification(rtl::TComponent* c, rtl::TOperation op)
{
    TGraphicControl::Notification(c, op);
    if (op == rtl::TOperation::opRemove && c == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::DoDrawText(TRect& r, uint32_t flags)
{
    std::string text = Caption();
    // When measuring, an empty caption or a lone "&" (which draws nothing when prefixes are shown)
    // is measured as a space. The result is then one line high instead of zero.
    if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += " ";
    if (!FShowAccelChar) flags |= DT_NOPREFIX;
    TCanvas* c = Canvas();
    c->SetFont(Font());
    // A disabled label is drawn twice: in the highlight colour one pixel down and right, then in
    // the shadow colour in place. The font is left in the shadow colour.
    if (!Enabled()) {
        OffsetRect(r, 1, 1);
        c->Font()->SetColor(clBtnHighlight);
        c->DrawText(text, r, flags);
        OffsetRect(r, -1, -1);
        c->Font()->SetColor(clBtnShadow);
    }
    c->DrawText(text, r, flags);
}

void TCustomLabel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(Color());
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->FillRect(r);
    }
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    uint32_t flags = DT_EXPANDTABS;
    if (FWordWrap) flags |= DT_WORDBREAK;
    if (FAlignment == TAlignment::taCenter) flags |= DT_CENTER;
    else if (FAlignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
    // Measures a copy of the rect first, then moves the top down. For example, with a 40-pixel
    // client and 16-pixel text, bottom layout shifts by 24 and centre layout by 12.
    if (FLayout != TTextLayout::tlTop) {
        TRect calc = r;
        DoDrawText(calc, flags | DT_CALCRECT);
        const int h = calc.Height();
        const int dy = FLayout == TTextLayout::tlBottom ? r.Height() - h : (r.Height() - h) / 2;
        r.Top += dy;
    }
    DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds()
{
    // Does nothing unless AutoSize is on and the label is not loading.
    if (!FAutoSize || IsLoading()) return;
    // Measured on a 1 x 1 bitmap's canvas, so no canvas of the control is needed.
    TBitmap probe(1, 1);
    TRect r = ClientRect();
    // Without wrapping, the width is opened to 10000 so the line is never broken. With wrapping,
    // the current width stays and the height grows.
    if (!FWordWrap) r.Right = r.Left + 10000;
    std::string text = Caption();
    if (text.empty()) text = " ";
    probe.Canvas()->SetFont(Font());
    uint32_t flags = DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? uint32_t(DT_WORDBREAK) : 0u) | (FShowAccelChar ? 0u : uint32_t(DT_NOPREFIX));
    probe.Canvas()->DrawText(text, r, flags);
    int x = Left();
    // Keeps the anchored edge in place. For example, a right-justified label at Left 10, Width 100
    // whose text now measures 60 moves to x 50.
    if (FAlignment == TAlignment::taRightJustify) x += Width() - r.Width();
    else if (FAlignment == TAlignment::taCenter) x += (Width() - r.Width()) / 2;
    SetBounds(x, Top(), r.Width(), r.Height());
}

void TCustomLabel::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        AdjustBounds();
        Invalidate();
        // Text and font changes resize and repaint, then still reach the base handler.
        TGraphicControl::Dispatch(m);
        return;
    case CM_DIALOGCHAR:
        // The accelerator of the caption focuses the associated control.
        if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(static_cast<char16_t>(m.WParam), Caption()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            // A result of 1 marks the character as used. In every other case the message falls
            // through to the base handler.
            m.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(m);
}

// ---------------------------------------------------------------- buttons

void TButtonControl::SetTextBuf(const std::string& s)
{
    TWinControl::SetTextBuf(s);
    if (auto* b = dynamic_cast<QAbstractButton*>(ControlAccess::Widget(this))) {
        b->setText(Q(s));
        // The accelerator is the program's (CM_DIALOGCHAR), not Qt's own mnemonic.
        b->setShortcut(QKeySequence());
    }
}

// Clicks through CN_COMMAND/BN_CLICKED, the same path a native click takes, so accelerator and
// mouse clicks run the same code.
void TButtonControl::Dispatch(TMessage& m)
{
    if (m.Msg == CM_DIALOGCHAR) {
        // Pressing the accelerator character clicks the button.
        if (IsAccel(static_cast<char16_t>(m.WParam), Caption()) && CanFocus()) {
            const rtl::TFreeWatch self(this);   // an exit handler may free the button or its form
            SetFocus();
            // Clicks only if focus really arrived here, or if there is no parent form. The exit
            // handler of the control that had focus may have kept focus where it was.
            if (!self.Gone() && (Focused() || !GetParentForm())) Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0);
            m.Result = 1;
            return;
        }
    }
    TWinControl::Dispatch(m);
}

bool TButtonControl::NativeMessage(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        // Returning true tells the caller the message is answered and needs no further handling.
        m.Result = DLGC_BUTTON;
        return true;
    }
    return false;
}

TButton::TButton(rtl::TComponent* owner) : TButtonControl(owner, TWindowKind::wkButton)
{
    FControlStyle = {TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    FTabStop = true;
    // Qt's auto-default is turned off because the default-button state is driven by SetDefault and
    // the CM_FOCUSCHANGED handling below.
    auto* b = NativeOf<QPushButton>(this);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    const HWND h = Handle();
    // The lambda captures the handle, not this. A native click becomes a CN_COMMAND message sent
    // to that handle.
    QObject::connect(b, &QPushButton::clicked, b, qtw::Guarded([h] { SendMessage(h, CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0); }));
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool v)
{
    FDefault = v;
    // FActive starts equal to FDefault; focus changes then move it.
    FActive = v;
    NativeOf<QPushButton>(this)->setDefault(v);
}

void TButton::Click()
{
    // The form's ModalResult is set before the base Click runs the click handlers.
    if (TCustomForm* f = GetParentForm()) f->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case CN_COMMAND:
        if (HIWORD(m.WParam) == BN_CLICKED) Click();
        return;
    case CM_DIALOGKEY:
        // Return clicks only the active button and Escape only a cancel button. Any Shift, Ctrl or
        // Alt held blocks both.
        if (((m.WParam == VK_RETURN && FActive) || (m.WParam == VK_ESCAPE && FCancel)) &&
            KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
            Click();
            m.Result = 1;
            return;
        }
        break;
    case CM_FOCUSCHANGED: {
        auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
        // When a button gets focus, only that button is active. When any other control gets focus,
        // each button goes back to its Default value. The message does not reach the base.
        FActive = dynamic_cast<TButton*>(sender) ? sender == this : FDefault;
        return;
    }
    case WM_GETDLGCODE:
        // Reports whether this is the default push button right now, following FActive.
        m.Result = FActive ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return;
    default:
        break;
    }
    TButtonControl::Dispatch(m);
}

TCheckBox::TCheckBox(rtl::TComponent* owner) : TButtonControl(owner, TWindowKind::wkCheckBox)
{
    FControlStyle = {TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    FTabStop = true;
    auto* b = NativeOf<QCheckBox>(this);
    b->setFocusPolicy(Qt::StrongFocus);
    const HWND h = Handle();
    QObject::connect(b, &QCheckBox::clicked, b, qtw::Guarded([h] { SendMessage(h, CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0); }));
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetAllowGrayed(bool v)
{
    FAllowGrayed = v;
    NativeOf<QCheckBox>(this)->setTristate(v);
}

void TCheckBox::SetState(TCheckBoxState s)
{
    auto* b = NativeOf<QCheckBox>(this);
    const Qt::CheckState qs = s == TCheckBoxState::cbChecked ? Qt::Checked
                              : s == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
    // Grayed turns on tristate even when AllowGrayed is false, so the widget can show it.
    if (s == TCheckBoxState::cbGrayed) b->setTristate(true);
    // The widget is always set, including when FState already matches, so it agrees with FState
    // even after Qt toggled it on a click. Click fires only on a real change.
    b->setCheckState(qs);
    if (FState == s) return;
    FState = s;
    Click();
}

void TCheckBox::Toggle()
{
    // Order of states: unchecked, grayed (only with AllowGrayed), checked, unchecked. Without
    // AllowGrayed, unchecked goes straight to checked.
    switch (FState) {
    case TCheckBoxState::cbUnchecked: SetState(FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked); break;
    case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
    }
}

void TCheckBox::Dispatch(TMessage& m)
{
    if (m.Msg == CN_COMMAND && HIWORD(m.WParam) == BN_CLICKED) {
        // A native click goes through Toggle, so this state machine, not Qt's toggle, picks the
        // new state, and SetState overwrites the widget.
        Toggle();
        return;
    }
    TButtonControl::Dispatch(m);
}

TRadioButton::TRadioButton(rtl::TComponent* owner) : TButtonControl(owner, TWindowKind::wkRadioButton)
{
    FControlStyle = {TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    auto* b = NativeOf<QRadioButton>(this);
    // Qt's exclusivity is off; SetChecked unchecks the siblings instead. No tab stop is set here,
    // because SetChecked gives the tab stop to the checked button.
    b->setAutoExclusive(false);
    b->setFocusPolicy(Qt::StrongFocus);
    const HWND h = Handle();
    QObject::connect(b, &QRadioButton::clicked, b, qtw::Guarded([h] { SendMessage(h, CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0); }));
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool v)
{
    NativeOf<QRadioButton>(this)->setChecked(v);
    if (FChecked == v) return;
    FChecked = v;
    // Only a checked radio button is a tab stop.
    SetTabStop(v);
    if (v) {
        // Unchecks every other TRadioButton with the same parent. Those calls pass false, so only
        // this button's Click fires.
        if (FParent)
            for (int i = 0; i < FParent->ControlCount(); ++i)
                if (auto* r = dynamic_cast<TRadioButton*>(FParent->Controls(i)))
                    if (r != this) r->SetChecked(false);
        Click();
    }
}

void TRadioButton::Dispatch(TMessage& m)
{
    if (m.Msg == CN_COMMAND && HIWORD(m.WParam) == BN_CLICKED) {
        SetChecked(true);
        NativeOf<QRadioButton>(this)->setChecked(true);
        return;
    }
    TButtonControl::Dispatch(m);
}

// ------------------------------------------------------------------ edits

TCustomEdit::TCustomEdit(rtl::TComponent* owner, TWindowKind kind) : TWinControl(owner, kind)
{
    // The focus policy, drop handling, change signal and default size below apply only when the
    // widget is a QLineEdit.
    FControlStyle = {TControlStyleItem::csClickEvents, TControlStyleItem::csSetCaption,
                     TControlStyleItem::csDoubleClicks, TControlStyleItem::csCaptureMouse};
    FTabStop = true;
    FColor = clWindow;
    FBrush->SetColor(clWindow);
    const HWND h = Handle();
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) {
        le->setFocusPolicy(Qt::StrongFocus);
        // A classic edit is no drop target of its own: text comes in only
        // through its messages (typing, WM_PASTE) or a registered target.
        le->setAcceptDrops(false);
        // textChanged also fires for text set from code. Dispatch drops EN_CHANGE while FSetting
        // is true.
        QObject::connect(le, &QLineEdit::textChanged, le, qtw::Guarded([h] {
            SendMessage(h, CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0);
        }));
        SetBounds(0, 0, 121, 21);
    }
}

void TCustomEdit::SetReadOnly(bool v)
{
    FReadOnly = v;
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) le->setReadOnly(v);
    if (auto* pe = dynamic_cast<QPlainTextEdit*>(ControlAccess::Widget(this))) pe->setReadOnly(v);
}

void TCustomEdit::SetMaxLength(int v)
{
    // A negative length is stored as 0.
    FMaxLength = std::max(0, v);
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) LimitTyping(le, TextLimit());
}

void TCustomEdit::SetPasswordChar(char16_t c)
{
    FPasswordChar = c;
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this)))
        le->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TCustomEdit::SetAlignment(TAlignment a)
{
    FAlignment = a;
    const Qt::Alignment qa = a == TAlignment::taCenter ? Qt::AlignHCenter
                             : a == TAlignment::taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
    // The text is always centred vertically, whatever the horizontal alignment.
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) le->setAlignment(qa | Qt::AlignVCenter);
}

void TCustomEdit::SetBorderStyle(TBorderStyle s)
{
    FBorderStyle = s;
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) le->setFrame(s != TBorderStyle::bsNone);
    if (auto* pe = dynamic_cast<QPlainTextEdit*>(ControlAccess::Widget(this)))
        pe->setFrameShape(s == TBorderStyle::bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

bool TCustomEdit::Modified() const
{
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) return le->isModified();
    if (auto* pe = dynamic_cast<QPlainTextEdit*>(ControlAccess::Widget(this))) return pe->document()->isModified();
    return false;
}

void TCustomEdit::SetModified(bool v)
{
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) le->setModified(v);
    if (auto* pe = dynamic_cast<QPlainTextEdit*>(ControlAccess::Widget(this))) pe->document()->setModified(v);
}

// The selection through the message's two out-parameters: its packed
// result holds only 16 bits of each end.
std::pair<int, int> TCustomEdit::Selection() const
{
    int start = 0, end = 0;
    // const_cast is needed because Perform is not const. Pointers to the two locals travel in
    // WPARAM and LPARAM, and NativeMessage's EM_GETSEL writes through them.
    const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

int TCustomEdit::SelStart() const { return Selection().first; }

int TCustomEdit::SelLength() const
{
    const auto [start, end] = Selection();
    return end - start;
}

// Collapses the selection to a caret at v.
void TCustomEdit::SetSelStart(int v) { Perform(EM_SETSEL, static_cast<WPARAM>(v), v); }
// Extends from the current start. For example, start 3 and v 4 send EM_SETSEL(3, 7); EM_SETSEL
// caps the end at the text length.
void TCustomEdit::SetSelLength(int v) { const int s = SelStart(); Perform(EM_SETSEL, static_cast<WPARAM>(s), s + v); }

std::string TCustomEdit::SelText() const
{
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) return le->selectedText().toStdString();
    if (auto* pe = dynamic_cast<QPlainTextEdit*>(ControlAccess::Widget(this)))
        return pe->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n').toStdString();
    return {};
}

void TCustomEdit::SetSelText(const std::string& s)
{
    const std::string copy = s;
    Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

// An end of -1 means the end of the text in the EM_SETSEL handling.
void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }
void TCustomEdit::ClearSelection() { Perform(WM_CLEAR); }
void TCustomEdit::CutToClipboard() { Perform(WM_CUT); }
void TCustomEdit::CopyToClipboard() { Perform(WM_COPY); }
void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE); }
void TCustomEdit::Undo() { Perform(WM_UNDO); }
bool TCustomEdit::CanUndo() const { return const_cast<TCustomEdit*>(this)->Perform(EM_CANUNDO) != 0; }

void TCustomEdit::Change()
{
    // The handler is called from a copy, so reassigning OnChange inside it does not affect the
    // call in progress.
    if (const auto handler = OnChange) handler(this);
}

void TCustomEdit::DoEnter()
{
    // Only a single-line edit entered without a left button press selects all. Entering by click
    // leaves the caret where the click puts it.
    if (FAutoSelect && !FControlState.Contains(TControlStateItem::csLButtonDown) &&
        dynamic_cast<QLineEdit*>(ControlAccess::Widget(this)))
        SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::SetTextBuf(const std::string& s)
{
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) {
        // A caller's handler told of the change may free the control: the
        // widget, in the middle of its change, goes once the event is done.
        rtl::TFreeWatch self(this);
        {
            TNativeHandlingScope native;
            LimitTyping(le, TextLimit(), true);
            le->setText(WithinLimit(s, le->maxLength()));
        }
        // Text set from code does not count as a user edit. The flag is cleared only if the
        // control survived the change handlers.
        if (!self.Gone()) le->setModified(false);
    }
}

std::string TCustomEdit::GetText() const
{
    if (auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this))) return le->text().toStdString();
    return TWinControl::GetText();
}

// The edit's own colours: Color as the background and the font colour as
// the text, what the colour messages give a classic edit.  A disabled edit
// keeps its background and greys its text.
static void ApplyEditColours(QWidget* w, TColor back, TColor text, bool transparent = false)
{
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, transparent ? QColor(Qt::transparent) : ToQColor(back));
    // Only the Active and Inactive text colours are set, so the palette's Disabled text colour
    // still greys a disabled edit.
    p.setColor(QPalette::Active, QPalette::Text, ToQColor(text));
    p.setColor(QPalette::Inactive, QPalette::Text, ToQColor(text));
    w->setPalette(p);
}

void TCustomEdit::SetBackgroundTransparent(bool v)
{
    FBackgroundTransparent = v;
    ApplyEditColours(ControlAccess::Widget(this), FColor, FFont->Color(), v);
    Invalidate();
}

void TCustomEdit::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
        TWinControl::Dispatch(m);
        // Colours are reapplied after the base handler, unless that handler freed the control.
        if (self.Freed()) return;
        ApplyEditColours(ControlAccess::Widget(this), FColor, FFont->Color(), FBackgroundTransparent);
        return;
    case CN_COMMAND:
        if (HIWORD(m.WParam) == EN_CHANGE && !FSetting) Change();
        return;
    case WM_CHAR:
        // Case folding applies only to characters below 0x10000; anything else passes unchanged.
        // The folded character then goes on to the base handler.
        if (FCharCase != TEditCharCase::ecNormal && m.WParam < 0x10000) {
            const QChar ch(static_cast<char16_t>(m.WParam));
            m.WParam = (FCharCase == TEditCharCase::ecUpperCase ? ch.toUpper() : ch.toLower()).unicode();
        }
        break;
    case WM_LBUTTONDOWN: {
        // OnMouseDown may free the edit: the flag then goes with it.
        const rtl::TFreeWatch self(this);
        FControlState.Include(TControlStateItem::csLButtonDown);
        // The flag is cleared on scope exit even when the base throws, unless the edit is gone.
        auto clear = rtl::OnScopeExit([this, &self] {
            if (!self.Gone()) FControlState.Exclude(TControlStateItem::csLButtonDown);
        });
        TWinControl::Dispatch(m);
        return;
    }
    default:
        break;
    }
    TWinControl::Dispatch(m);
}

bool TCustomEdit::NativeMessage(TMessage& m)
{
    auto* le = dynamic_cast<QLineEdit*>(ControlAccess::Widget(this));
    // Only a single-line edit is handled here. Returning false leaves every other message, and
    // every other widget, to the caller.
    if (!le) return false;
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        return true;
    case EM_GETSEL: {
        // Positions count UTF-16 units. With no selection, both ends are the cursor position.
        int start = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
        int end = le->hasSelectedText() ? start + static_cast<int>(le->selectedText().size()) : start;
        if (m.WParam) *reinterpret_cast<int*>(m.WParam) = start;
        if (m.LParam) *reinterpret_cast<int*>(m.LParam) = end;
        // The packed result keeps only 16 bits of each end, so SelStart and SelLength read the
        // out-parameters instead.
        m.Result = MAKELPARAM(start, end);
        return true;
    }
    case EM_SETSEL: {
        const int len = static_cast<int>(le->text().size());
        // WParam goes through intptr_t so that -1 stays negative. A negative start removes the
        // selection. A negative or too large end means the end of the text: with "hello",
        // EM_SETSEL(2, -1) selects 2 to 5.
        int start = static_cast<int>(static_cast<intptr_t>(m.WParam));
        int end = static_cast<int>(m.LParam);
        if (start < 0) { le->deselect(); return true; }
        if (end < 0 || end > len) end = len;
        start = std::min(start, len);
        le->setSelection(start, end - start);
        // An empty range also moves the caret to start.
        if (end == start) le->setCursorPosition(start);
        return true;
    }
    case EM_REPLACESEL:
        // QLineEdit::insert replaces the selected text, if any.
        le->insert(Q(TextArg(m.LParam)));
        return true;
    case EM_GETRECT: {
        TRect r = FFormatRect;
        // A rect stored by EM_SETRECT is returned as stored. Otherwise it is the widget less a
        // 2-pixel frame, the text margins and 2 pixels on each side. For example, a framed 121 x
        // 21 edit with no margins gives 4, 2, 117, 19.
        if (r.IsEmpty()) {
            const QMargins tm = le->textMargins();
            const int frame = le->hasFrame() ? 2 : 0;
            r = Rect(frame + tm.left() + 2, frame + tm.top(), le->width() - frame - tm.right() - 2,
                     le->height() - frame - tm.bottom());
        }
        if (m.LParam) *reinterpret_cast<TRect*>(m.LParam) = r;
        return true;
    }
    case EM_SETRECT:
    case EM_SETRECTNP: {
        // A null rect resets the stored rect and the margins.
        if (!m.LParam) { FFormatRect = {}; le->setTextMargins(0, 0, 0, 0); return true; }
        const TRect r = *reinterpret_cast<const TRect*>(m.LParam);
        FFormatRect = r;
        const int frame = le->hasFrame() ? 2 : 0;
        // The inverse of the EM_GETRECT default: margins chosen so the text area matches r. For
        // example, Left 10 on a framed edit gives a left margin of 6. Negative margins become 0,
        // and only EM_SETRECT repaints.
        le->setTextMargins(std::max(0, r.Left - frame - 2), std::max(0, r.Top - frame),
                           std::max(0, le->width() - frame - 2 - r.Right), std::max(0, le->height() - frame - r.Bottom));
        if (m.Msg == EM_SETRECT) le->update();
        return true;
    }
    case EM_SETMARGINS: {
        QMargins tm = le->textMargins();
        // Left margin from the low word, right margin from the high word, each only when its flag
        // is set.
        if (m.WParam & EC_LEFTMARGIN) tm.setLeft(LOWORD(static_cast<uintptr_t>(m.LParam)));
        if (m.WParam & EC_RIGHTMARGIN) tm.setRight(HIWORD(static_cast<uintptr_t>(m.LParam)));
        le->setTextMargins(tm);
        return true;
    }
    case EM_GETMARGINS:
        m.Result = MAKELPARAM(le->textMargins().left(), le->textMargins().right());
        return true;
    case EM_POSFROMCHAR: {
        const int index = static_cast<int>(m.WParam);
        // An index outside the text gives -1.
        if (index < 0 || index >= static_cast<int>(le->text().size())) { m.Result = -1; return true; }
        const int cur = le->cursorPosition();
        const int ss = le->selectionStart();
        const int sl = static_cast<int>(le->selectedText().size());
        // The cursor is moved to the index to read its rectangle, then the earlier selection or
        // cursor is put back.
        le->setCursorPosition(index);
        const QRect cr = le->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (sl > 0) le->setSelection(ss, sl);
        else le->setCursorPosition(cur);
        // 16 signed bits each: a place far outside stays outside on its side.
        auto word = [](int v) { return std::clamp(v, -32768, 32767); };
        // x is the middle of the cursor rectangle and y its top.
        m.Result = MAKELPARAM(word(cr.left() + cr.width() / 2), word(cr.top()));
        return true;
    }
    case EM_CHARFROMPOS:
        // The whole index (the line, in the high word of a packed result, is
        // always 0 here): a text may be longer than 16 bits count.
        m.Result = le->cursorPositionAt(QPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
        return true;
    case EM_LIMITTEXT:
        SetMaxLength(static_cast<int>(m.WParam));
        return true;
    case EM_SETREADONLY:
        SetReadOnly(m.WParam != 0);
        m.Result = 1;
        return true;
    case EM_GETMODIFY: m.Result = le->isModified() ? 1 : 0; return true;
    case EM_SETMODIFY: le->setModified(m.WParam != 0); return true;
    case EM_CANUNDO: m.Result = le->isUndoAvailable() ? 1 : 0; return true;
    // A read-only edit refuses the messages that change its text (a cut
    // only copies), as it refuses the keys.
    case EM_UNDO: case WM_UNDO:
        if (ReadOnly()) { m.Result = 0; return true; }
        le->undo();
        m.Result = 1;
        return true;
    case EM_SETPASSWORDCHAR: SetPasswordChar(static_cast<char16_t>(m.WParam)); return true;
    case EM_SCROLLCARET: return true;
    case EM_GETLINECOUNT: m.Result = 1; return true;
    case EM_LINEFROMCHAR: case EM_LINEINDEX: m.Result = 0; return true;
    case EM_LINELENGTH: m.Result = static_cast<LRESULT>(le->text().size()); return true;
    // A read-only edit only copies on cut and ignores paste and clear.
    case WM_CUT: if (ReadOnly()) le->copy(); else le->cut(); return true;
    case WM_COPY: le->copy(); return true;
    case WM_PASTE: if (!ReadOnly()) NativePaste(le); return true;
    case WM_CLEAR: if (!ReadOnly()) le->del(); return true;
    // Counts the UTF-8 bytes that toStdString gives, the same string WM_GETTEXT copies, not the
    // QChar count.
    case WM_GETTEXTLENGTH: m.Result = static_cast<LRESULT>(le->text().toStdString().size()); return true;
    case WM_GETTEXT: m.Result = CopyOut(le->text().toStdString(), m.LParam, m.WParam); return true;
    // Goes through SetText and reports success.
    case WM_SETTEXT: SetText(TextArg(m.LParam)); m.Result = 1; return true;
    default: return false;
    }
}

// ------------------------------------------------- owner-drawn list items

namespace stdctrls {

// Diffs by common head and tail. For example, shown [a,b,c,d] and items [a,x,y,d] give Head 1,
// Removed 2, Added [x,y]. Afterwards shown equals items.
TRowChange TakeRowChange(std::vector<std::string>& shown, const rtl::TStringList& items)
{
    const int n = items.Count(), m = static_cast<int>(shown.size());
    int head = 0;
    while (head < n && head < m && shown[static_cast<std::size_t>(head)] == items.Strings(head)) ++head;
    int tail = 0;
    // The tail is capped at what the head left on both sides, so the two never overlap. For
    // example, shown [a,a] and items [a] give Head 1, tail 0, Removed 1.
    while (tail < n - head && tail < m - head &&
           shown[static_cast<std::size_t>(m - 1 - tail)] == items.Strings(n - 1 - tail))
        ++tail;
    TRowChange c;
    c.Head = head;
    c.Removed = m - tail - head;
    c.Added.reserve(static_cast<std::size_t>(n - tail - head));
    for (int i = head; i < n - tail; ++i) c.Added.push_back(items.Strings(i));
    shown.erase(shown.begin() + head, shown.begin() + (m - tail));
    shown.insert(shown.begin() + head, c.Added.begin(), c.Added.end());
    return c;
}

// Uses the list's last recorded change when the counts match a single insert, delete or change at
// a valid index; anything else falls back to the full diff. For example, 3 shown rows, an
// insertion at 1 and 4 items give Head 1, Added item 1, Removed 0.
TRowChange TakeListChange(std::vector<std::string>& shown, const rtl::TStringList& items)
{
    using K = rtl::TStringsChangeKind;
    const rtl::TStringsChange& change = items.LastChange();
    const int i = change.Index, m = static_cast<int>(shown.size()), n = items.Count();
    const auto at = [&shown, i] { return shown.begin() + i; };
    TRowChange c;
    c.Head = i;
    if (change.Kind == K::scInserted && n == m + 1 && i >= 0 && i <= m) {
        c.Added.push_back(items.Strings(i));
        shown.insert(at(), c.Added.front());
        return c;
    }
    if (change.Kind == K::scDeleted && n == m - 1 && i >= 0 && i < m) {
        c.Removed = 1;
        shown.erase(at());
        return c;
    }
    if (change.Kind == K::scChanged && n == m && i >= 0 && i < m) {
        c.Removed = 1;
        c.Added.push_back(items.Strings(i));
        *at() = c.Added.front();
        return c;
    }
    return TakeRowChange(shown, items);
}

QStringList QtRows(const std::vector<std::string>& rows)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& r : rows) out.append(Q(r));
    return out;
}

void DrawOwnerItem(TWinControl* control, const TDrawItemEvent& draw, QPainter* painter, int index, const QRect& qr,
                   TOwnerDrawState state, int width, int height)
{
    // No canvas or no handler means nothing is drawn.
    TCanvas* canvas = control->GetCanvas();
    if (!canvas || !draw) return;
    QWidget* shown = ControlAccess::Widget(control);
    QWidget* window = shown ? shown->window() : nullptr;
    BeginPaintUnderWay(window);
    // Begin and EndPaintUnderWay stay paired on every exit, including a throw.
    auto painted = rtl::OnScopeExitCallingOut([window] { EndPaintUnderWay(window); });
    // The painter's state is saved so the item's drawing does not leak into Qt's later painting.
    painter->save();
    qt::AttachPainter(*canvas, painter, width, height);
    // Painter coordinates, and nothing drawn outside the item.
    const TRect r(qr.left(), qr.top(), qr.left() + qr.width(), qr.top() + qr.height());
    // Origins reset and the clip cut to the item, so the handler gets painter coordinates and
    // cannot draw outside the item.
    canvas->SetWindowOrg(0, 0);
    canvas->SetViewportOrg(0, 0);
    canvas->SelectClipRgn(nullptr);
    canvas->IntersectClipRect(r);
    canvas->Font()->Assign(control->Font());
    // The handler may free the control, and its canvas with it; the handler
    // runs from a copy, as the control's own may go with it.
    const rtl::TFreeWatch alive(control);
    const TDrawItemEvent handler = draw;
    // Restores on the normal path and on the exception path, which then rethrows. After the
    // control is freed, its canvas is not touched and only the painter is restored.
    auto giveBack = [&] {
        if (!alive.Freed()) {
            canvas->SelectClipRgn(nullptr);
            qt::DetachPainter(*canvas);
        }
        painter->restore();
    };
    try {
        handler(control, index, r, state);
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A freed control draws nothing.
    if (FAlive.Freed()) return;
    // A list that is not owner-drawn, or an empty item rect, gets Qt's standard item painting.
    if (!FOwnerDrawn() || option.rect.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    TOwnerDrawState state;
    if (option.state & QStyle::State_Selected) state.Include(TOwnerDrawStateItem::odSelected);
    if (option.state & QStyle::State_HasFocus) state.Include(TOwnerDrawStateItem::odFocused);
    const QPaintDevice* d = painter->device();
    qtw::Guarded([&] {
        DrawOwnerItem(FControl, FDraw, painter, index.row(), option.rect, state,
                      d ? d->width() : option.rect.right() + 1, d ? d->height() : option.rect.bottom() + 1);
    })();
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Only a positive ItemHeight on an owner-drawn list replaces the standard height.
    if (!FAlive.Freed() && FOwnerDrawn() && FItemHeight() > 0) s.setHeight(FItemHeight());
    return s;
}

} // namespace stdctrls

// -------------------------------------------------------------- group box

TGroupBox::TGroupBox(rtl::TComponent* owner) : TWinControl(owner, TWindowKind::wkGroupBox)
{
    FControlStyle = {TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                     TControlStyleItem::csClickEvents, TControlStyleItem::csSetCaption,
                     TControlStyleItem::csDoubleClicks, TControlStyleItem::csReplicatable};
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::SetTextBuf(const std::string& s)
{
    TWinControl::SetTextBuf(s);
    NativeOf<QGroupBox>(this)->setTitle(Q(s));
}

void TGroupBox::AdjustClientRect(TRect& rect)
{
    TWinControl::AdjustClientRect(rect);
    // Reserves one line of caption text, measured with the font on a 1 x 1 bitmap, then a 1-pixel
    // border, or 2 with Ctl3D. For example, text 13 high on 0, 0, 185, 105 gives 1, 14, 184, 104,
    // and 2, 15, 183, 103 with Ctl3D.
    TBitmap probe(1, 1);
    probe.Canvas()->SetFont(Font());
    rect.Top += probe.Canvas()->TextHeight("0");
    InflateRect(rect, -1, -1);
    if (FCtl3D) InflateRect(rect, -1, -1);
}

// -------------------------------------------------------------- scroll bar

struct ScrollBarAccess {
    static void Moved(TScrollBar* s, int action, int value)
    {
        // Any action not listed, such as no action, is reported as scPosition.
        TScrollCode code = TScrollCode::scPosition;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
        case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::scLineUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::scPageDown; break;
        case QAbstractSlider::SliderPageStepSub: code = TScrollCode::scPageUp; break;
        case QAbstractSlider::SliderToMinimum: code = TScrollCode::scTop; break;
        case QAbstractSlider::SliderToMaximum: code = TScrollCode::scBottom; break;
        case QAbstractSlider::SliderMove: code = TScrollCode::scTrack; break;
        default: break;
        }
        int pos = value;
        // OnScroll receives the position before SetPosition applies it.
        if (const auto handler = s->OnScroll) handler(s, code, pos);
        s->SetPosition(pos);
    }
};

TScrollBar::TScrollBar(rtl::TComponent* owner) : TWinControl(owner, TWindowKind::wkScrollBar)
{
    FTabStop = true;
    auto* sb = NativeOf<QScrollBar>(this);
    sb->setOrientation(Qt::Horizontal);
    // Qt emits actionTriggered with sliderPosition already moved by the action and the value not
    // yet changed. FSyncing keeps Sync's own updates from being reported as user scrolls.
    QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, qtw::Guarded<int>([this, sb](int action) {
        if (!FSyncing) ScrollBarAccess::Moved(this, action, sb->sliderPosition());
    }));
    Sync();
    SetBounds(0, 0, 121, 17);
}

void TScrollBar::SetKind(TScrollBarKind k)
{
    FKind = k;
    NativeOf<QScrollBar>(this)->setOrientation(k == TScrollBarKind::sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    // A bar made vertical while wider than tall has its width and height swapped. Nothing is
    // swapped on the way back to horizontal.
    if (k == TScrollBarKind::sbVertical && Width() > Height()) SetBounds(Left(), Top(), Height(), Width());
}

void TScrollBar::SetParams(int position, int min, int max)
{
    // The position is clamped into the range: with 0 to 100, 150 becomes 100. OnChange fires after
    // Sync, and only when the position really moved.
    if (max < min) throw rtl::EInvalidOperation("Scroll bar property out of range");
    position = std::clamp(position, min, max);
    const bool changed = position != FPosition;
    FMin = min; FMax = max; FPosition = position;
    Sync();
    if (changed) {
        if (const auto handler = OnChange) handler(this);
    }
}

void TScrollBar::SetPageSize(int v) { FPageSize = v; Sync(); }
void TScrollBar::SetSmallChange(int v) { FSmallChange = v; Sync(); }
void TScrollBar::SetLargeChange(int v) { FLargeChange = v; Sync(); }

void TScrollBar::Sync()
{
    auto* sb = NativeOf<QScrollBar>(this);
    // FSyncing is true for the rest of the call and restored on exit.
    rtl::TRestoreOnExit syncing(FSyncing, true);
    // Qt's maximum is FMax minus PageSize-1, so the thumb's far edge reaches FMax. For example,
    // Min 0, Max 100 and PageSize 10 give 0 to 91. The maximum is never below FMin.
    sb->setRange(FMin, std::max(FMin, FMax - std::max(0, FPageSize - 1)));
    // The page step is PageSize, or LargeChange when PageSize is 0, and never below 1.
    sb->setPageStep(std::max(1, FPageSize > 0 ? FPageSize : FLargeChange));
    sb->setSingleStep(FSmallChange);
    sb->setValue(FPosition);
}

} // namespace gui
