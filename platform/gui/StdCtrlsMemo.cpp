// The multi-line edit on its native plain-text widget: its lines, the
// document kept in step with them, and the edit messages of a memo.
#include "platform/gui/StdCtrls.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <string>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/QtBridge.h"
#include "platform/gui/StdCtrlsQt.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

using namespace stdctrls;

namespace {

// The memo's formatting rectangle is its viewport's margins.
struct MarginAccess : QPlainTextEdit {
    static void Set(QPlainTextEdit* p, int l, int t, int r, int b)
    {
        void (QAbstractScrollArea::*set)(int, int, int, int) = &MarginAccess::setViewportMargins;
        (p->*set)(l, t, r, b);
    }
};

} // namespace

TMemo::TMemo(rtl::TComponent* owner) : TCustomEdit(owner, TWindowKind::wkMemo), FLines(std::make_unique<rtl::TStringList>())
{
    auto* pe = NativeOf<QPlainTextEdit>(this);
    pe->setFocusPolicy(Qt::StrongFocus);
    pe->setTabChangesFocus(true);
    pe->setAcceptDrops(false);
    FAutoSelect = false;
    const HWND h = Handle();
    QObject::connect(pe, &QPlainTextEdit::textChanged, pe, qtw::Guarded([h] { SendMessage(h, CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0); }));
    FLines->OnChange = [this](rtl::TObject*) { LinesChanged(); };
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() { FLines->OnChange = nullptr; }

void TMemo::LinesChanged()
{
    // A change made while the document is being synced (by a handler of
    // the text's change) is found by comparing all lines the next time.
    if (FSyncing) {
        FShownStale = true;
        return;
    }
    rtl::TRestoreOnExit syncing(FSyncing, true);
    QTextDocument* doc = NativeOf<QPlainTextEdit>(this)->document();
    const int shownCount = static_cast<int>(FShownLines.size());
    // A line with a break of its own spans more than one block.
    const bool blockPerLine = doc->blockCount() == std::max(1, shownCount);
    const bool whole = FShownStale || FLines->LastChange().Kind == rtl::TStringsChangeKind::scAll;
    const TRowChange c = FShownStale ? TakeRowChange(FShownLines, *FLines) : TakeListChange(FShownLines, *FLines);
    FShownStale = false;
    if (c.Removed == 0 && c.Added.empty()) return;   // an update that changed nothing
    const bool anywhere = whole ? AnyHasLongRun(FShownLines) : FWrapAnywhere || AnyHasLongRun(c.Added);
    if (anywhere) WrapAnywhere(true);
    if (blockPerLine && std::none_of(c.Added.begin(), c.Added.end(), HasLineBreak))
        ReplaceShownLines(c, shownCount);
    else
        NativeOf<QPlainTextEdit>(this)->setPlainText(Q(JoinLines(FShownLines.begin(), FShownLines.end())));
    if (!anywhere) WrapAnywhere(false);
}

// Changes only the blocks of the document that the lines' change touches
// (resetting the whole text on each change made 10,000 additions take a
// minute). Programmatic changes are no steps to undo and leave the text
// unmodified, as a reset of the text does.
void TMemo::ReplaceShownLines(const TRowChange& c, int shownCount)
{
    QTextDocument* doc = NativeOf<QPlainTextEdit>(this)->document();
    const auto start = [doc](int line) { return doc->findBlockByNumber(line).position(); };
    const int docEnd = doc->characterCount() - 1;
    const int next = c.Head + c.Removed;   // the first line kept after the change
    int from = 0, to = 0;
    QString text = Q(JoinLines(c.Added.begin(), c.Added.end()));
    if (c.Removed == 0) {
        from = to = c.Head < shownCount ? start(c.Head) : docEnd;
        if (c.Head < shownCount) text += '\n';
        else if (shownCount > 0) text.prepend('\n');
    } else if (!c.Added.empty()) {
        from = start(c.Head);
        to = next < shownCount ? start(next) - 1 : docEnd;
    } else {
        from = next < shownCount || c.Head == 0 ? start(c.Head) : start(c.Head) - 1;
        to = next < shownCount ? start(next) : docEnd;
    }
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

// While the memo shows a line with a run longer than any window line, it
// wraps anywhere, which takes linear time for such a run; other texts wrap
// at word boundaries.  A line removed one by one leaves the mode until the
// text is next set whole.  The mode changes before a change of the text
// that brings such a run and after one that takes the last away, so that
// the run is never laid out at word boundaries.
void TMemo::WrapAnywhere(bool anywhere)
{
    if (anywhere == FWrapAnywhere) return;
    FWrapAnywhere = anywhere;
    NativeOf<QPlainTextEdit>(this)->setWordWrapMode(anywhere ? QTextOption::WrapAnywhere
                                                             : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TMemo::SetTextBuf(const std::string& s)
{
    const bool anywhere = HasLongRun(s);
    if (anywhere) WrapAnywhere(true);
    NativeOf<QPlainTextEdit>(this)->setPlainText(Q(s));
    if (!anywhere) WrapAnywhere(false);
}

std::string TMemo::GetText() const
{
    return NativeOf<QPlainTextEdit>(this)->toPlainText().toStdString();
}

void TMemo::SetWordWrap(bool v)
{
    FWordWrap = v;
    NativeOf<QPlainTextEdit>(this)->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle s)
{
    FScrollBars = s;
    auto* pe = NativeOf<QPlainTextEdit>(this);
    const bool h = s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth;
    const bool v = s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth;
    pe->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    pe->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

TPoint TMemo::CaretPos() const
{
    const QTextCursor c = NativeOf<QPlainTextEdit>(this)->textCursor();
    return {c.positionInBlock(), c.blockNumber()};
}

// The text the user edited becomes the lines; the document holds them
// already, so the shown lines are brought up to them without a sync.
void TMemo::TakeUserText()
{
    rtl::TRestoreOnExit syncing(FSyncing, true);
    {
        FLines->BeginUpdate();
        auto endUpdate = rtl::OnScopeExitCallingOut([this] { FLines->EndUpdate(); });  // fires OnChange
        FLines->SetText(GetText());
        TakeRowChange(FShownLines, *FLines);
    }
    FShownStale = false;
    WrapAnywhere(AnyHasLongRun(FShownLines));
}

void TMemo::Dispatch(TMessage& m)
{
    if (m.Msg == CN_COMMAND && HIWORD(m.WParam) == EN_CHANGE) {
        if (!FSyncing) TakeUserText();
        if (!FSetting) Change();
        return;
    }
    TCustomEdit::Dispatch(m);
}

bool TMemo::NativeMessage(TMessage& m)
{
    auto* pe = NativeOf<QPlainTextEdit>(this);
    QTextDocument* doc = pe->document();
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
        if (FWantTabs) m.Result |= DLGC_WANTTAB;
        if (!FWantReturns) m.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        return true;
    case EM_GETSEL: {
        const QTextCursor c = pe->textCursor();
        const int s = c.selectionStart(), e = c.selectionEnd();
        if (m.WParam) *reinterpret_cast<int*>(m.WParam) = s;
        if (m.LParam) *reinterpret_cast<int*>(m.LParam) = e;
        m.Result = MAKELPARAM(s, e);
        return true;
    }
    case EM_SETSEL: {
        QTextCursor c = pe->textCursor();
        const int len = doc->characterCount() - 1;
        int s = static_cast<int>(static_cast<intptr_t>(m.WParam));
        int e = static_cast<int>(m.LParam);
        if (s < 0) { c.clearSelection(); pe->setTextCursor(c); return true; }
        if (e < 0 || e > len) e = len;
        c.setPosition(std::min(s, len));
        c.setPosition(e, QTextCursor::KeepAnchor);
        pe->setTextCursor(c);
        return true;
    }
    case EM_REPLACESEL: pe->insertPlainText(Q(TextArg(m.LParam))); return true;
    case EM_GETLINECOUNT: m.Result = doc->blockCount(); return true;
    case EM_LINEINDEX: {
        const int line = static_cast<int>(static_cast<intptr_t>(m.WParam)) < 0 ? pe->textCursor().blockNumber()
                                                                              : static_cast<int>(m.WParam);
        const QTextBlock b = doc->findBlockByNumber(line);
        m.Result = b.isValid() ? b.position() : -1;
        return true;
    }
    case EM_LINEFROMCHAR: {
        const int pos = static_cast<int>(static_cast<intptr_t>(m.WParam));
        m.Result = pos < 0 ? pe->textCursor().blockNumber() : doc->findBlock(pos).blockNumber();
        return true;
    }
    case EM_LINELENGTH: m.Result = doc->findBlock(static_cast<int>(m.WParam)).length() - 1; return true;
    case EM_GETFIRSTVISIBLELINE: m.Result = pe->cursorForPosition(QPoint(0, 0)).blockNumber(); return true;
    case EM_LINESCROLL:
        pe->verticalScrollBar()->setValue(pe->verticalScrollBar()->value() + static_cast<int>(m.LParam));
        m.Result = 1;
        return true;
    case EM_SCROLLCARET: pe->ensureCursorVisible(); return true;
    case EM_POSFROMCHAR: {
        QTextCursor c(doc);
        c.setPosition(std::clamp(static_cast<int>(m.WParam), 0, doc->characterCount() - 1));
        const QRect r = pe->cursorRect(c);
        const QPoint p = pe->viewport()->mapTo(pe, r.topLeft());
        m.Result = MAKELPARAM(p.x(), p.y());
        return true;
    }
    case EM_CHARFROMPOS: {
        const QPoint p = pe->viewport()->mapFrom(pe, QPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
        const QTextCursor c = pe->cursorForPosition(p);
        m.Result = MAKELPARAM(c.position(), c.blockNumber());
        return true;
    }
    case EM_GETRECT: {
        const QRect v = pe->viewport()->geometry();
        if (m.LParam) *reinterpret_cast<TRect*>(m.LParam) = Rect(v.left(), v.top(), v.right() + 1, v.bottom() + 1);
        return true;
    }
    case EM_SETRECT:
    case EM_SETRECTNP: {
        if (!m.LParam) { MarginAccess::Set(pe, 0, 0, 0, 0); return true; }
        const TRect r = *reinterpret_cast<const TRect*>(m.LParam);
        MarginAccess::Set(pe, r.Left, r.Top, std::max(0, pe->width() - r.Right), std::max(0, pe->height() - r.Bottom));
        return true;
    }
    case EM_GETMODIFY: m.Result = doc->isModified() ? 1 : 0; return true;
    case EM_SETMODIFY: doc->setModified(m.WParam != 0); return true;
    case EM_CANUNDO: m.Result = doc->isUndoAvailable() ? 1 : 0; return true;
    // As the one-line edit: read-only refuses what changes the text.
    case EM_UNDO: case WM_UNDO:
        if (ReadOnly()) { m.Result = 0; return true; }
        pe->undo();
        m.Result = 1;
        return true;
    case WM_CUT: if (ReadOnly()) pe->copy(); else pe->cut(); return true;
    case WM_COPY: pe->copy(); return true;
    case WM_PASTE: if (!ReadOnly()) NativePaste(pe); return true;
    case WM_CLEAR: if (!ReadOnly()) pe->textCursor().removeSelectedText(); return true;
    case WM_GETTEXTLENGTH: m.Result = static_cast<LRESULT>(GetText().size()); return true;
    case WM_GETTEXT: m.Result = CopyOut(GetText(), m.LParam, m.WParam); return true;
    case WM_SETTEXT: SetText(TextArg(m.LParam)); m.Result = 1; return true;
    default: return false;
    }
}

} // namespace gui
