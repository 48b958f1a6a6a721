// Drag and drop on Qt's drag events and QDrag.
#include "platform/gui/DragDrop.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <deque>
#include <map>
#include <set>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/Forms.h"

namespace gui {


// Holds the formats of one data object; copies and assignments rebuild it format by format through
// CopyMime, so two TDataObject values never share one QMimeData.
struct TDataObject::Impl {
    QMimeData mime;
};

namespace {

// Maps a clipboard format to the MIME type stored in the QMimeData, so both plain-text formats
// share text/plain. Any other named format has every character except letters, digits, '.', '+'
// and '-' turned into '-', so a name such as "My Format" becomes the suffix "My-Format".
QString MimeOfFormat(TClipboardFormat f)
{
    // Same naming as the clipboard's.
    if (f == CF_TEXT || f == CF_UNICODETEXT) return "text/plain";
    if (f == CF_HDROP) return "text/uri-list";
    const std::string name = ClipboardFormatName(f);
    if (name == "Rich Text Format") return "text/rtf";
    if (name == "HTML Format") return "text/html";
    QString s = QString::fromStdString(name);
    for (QChar& c : s)
        if (!c.isLetterOrNumber() && c != '.' && c != '+' && c != '-') c = '-';
    return "application/x-tolmira-" + s;
}

void CopyMime(const QMimeData& from, QMimeData& to)
{
    // Copies every format's raw bytes; no type is converted, so the two objects report the same
    // formats afterwards.
    for (const QString& f : from.formats()) to.setData(f, from.data(f));
}

int ToEffects(Qt::DropActions a)
{
    // Each Qt action in the set adds its own effect bit; an empty set or IgnoreAction gives
    // DROPEFFECT_NONE.
    int e = 0;
    if (a & Qt::CopyAction) e |= DROPEFFECT_COPY;
    if (a & Qt::MoveAction) e |= DROPEFFECT_MOVE;
    if (a & Qt::LinkAction) e |= DROPEFFECT_LINK;
    return e;
}

Qt::DropAction ToAction(int effect)
{
    // Only one Qt action can be reported, so move wins over copy and copy over link; for example
    // COPY|MOVE becomes MoveAction.
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

std::map<HWND, IDropTarget*>& Targets()
{
    // Registered drop targets by window handle; a second registration for the same handle replaces
    // the first.
    static std::map<HWND, IDropTarget*> targets;
    return targets;
}

std::set<HWND>& FileWindows()
{
    // Windows that take file drops through DragAcceptFiles without a registered target.
    static std::set<HWND> windows;
    return windows;
}

struct DropFiles {
    std::vector<std::string> files;
    TPoint point;
};

// Keeps only URLs that name local files, so a drag of web links yields an empty list; a null mime
// also gives an empty list.
std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile()) files.push_back(u.toLocalFile().toStdString());
    return files;
}

bool AcceptsFiles(TWinControl* c)
{
    // A window takes files if DragAcceptFiles marked its handle or if it is a form whose
    // AcceptFiles is set.
    if (FileWindows().count(c->Handle())) return true;
    auto* f = dynamic_cast<TCustomForm*>(c);
    return f && f->AcceptFiles();
}

bool HandleDrop(TWinControl* c, QEvent* e)
{
    // A registered IDropTarget takes precedence; file-drop handling below runs only for windows
    // without one.
    auto it = Targets().find(c->Handle());
    if (it != Targets().end()) {
        IDropTarget* t = it->second;
        // DragLeave is not a QDropEvent, so it is handled before the cast below.
        if (e->type() == QEvent::DragLeave) {
            t->DragLeave();
            return true;
        }
        // DragEnter, DragMove and Drop events all derive from QDropEvent, so this cast holds for
        // every type left here.
        auto* de = static_cast<QDropEvent*>(e);
        const QPoint p = de->position().toPoint();
        const TShiftState shift = qtw::ShiftFromQt(de->modifiers(), de->buttons());
        // A fresh copy of the dragged data is built for each event, though DragOver is not given
        // it.
        TDataObject data;
        CopyMime(*de->mimeData(), data.Data().mime);
        int effect = DROPEFFECT_NONE;
        const int allowed = ToEffects(de->possibleActions());
        if (e->type() == QEvent::DragEnter) effect = t->DragEnter(data, shift, {p.x(), p.y()}, allowed);
        else if (e->type() == QEvent::DragMove) effect = t->DragOver(shift, {p.x(), p.y()}, allowed);
        else effect = t->Drop(data, shift, {p.x(), p.y()}, allowed);
        // Accepting with an action lets Qt show that action to the user; ignoring makes Qt treat
        // this spot as refusing the drop.
        if (effect != DROPEFFECT_NONE) {
            de->setDropAction(ToAction(effect));
            de->accept();
        } else {
            de->ignore();
        }
        return true;
    }
    // Returning false tells the caller that this window does not handle drops.
    if (!AcceptsFiles(c)) return false;
    if (e->type() == QEvent::DragLeave) return true;
    auto* de = static_cast<QDropEvent*>(e);
    const std::vector<std::string> files = LocalFiles(de->mimeData());
    // Drags with no local files are refused, but the event still counts as handled.
    if (files.empty()) {
        de->ignore();
        return true;
    }
    // File drops are always taken as copies, whatever actions the source allowed.
    de->setDropAction(Qt::CopyAction);
    de->accept();
    if (e->type() == QEvent::Drop) {
        // The point is in the receiving widget's coordinates. The DropFiles lives on this stack
        // frame, so the WPARAM given to WM_DROPFILES is valid only while Perform runs; the
        // DragQuery functions read it during that call.
        DropFiles drop{files, {static_cast<int>(de->position().x()), static_cast<int>(de->position().y())}};
        c->Perform(WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
        // A form's OnFilesDropped runs after the WM_DROPFILES message, with the same file list.
        if (auto* f = dynamic_cast<TCustomForm*>(c))
            if (const auto handler = f->OnFilesDropped) handler(f, files);
    }
    return true;
}

} // namespace

bool qtw::HandleDropEvent(TWinControl* c, QEvent* e) { return HandleDrop(c, e); }

TDataObject::TDataObject() : FImpl(std::make_unique<Impl>()) {}
TDataObject::~TDataObject() = default;
// A deep copy: the new object gets its own Impl and a byte copy of each format.
TDataObject::TDataObject(const TDataObject& other) : FImpl(std::make_unique<Impl>())
{
    CopyMime(other.FImpl->mime, FImpl->mime);
}
TDataObject& TDataObject::operator=(const TDataObject& other)
{
    if (this != &other) {
        // The old formats are dropped by replacing Impl rather than being merged with the copied
        // ones.
        FImpl = std::make_unique<Impl>();
        CopyMime(other.FImpl->mime, FImpl->mime);
    }
    return *this;
}

bool TDataObject::HasText() const { return FImpl->mime.hasText(); }
std::string TDataObject::Text() const { return FImpl->mime.text().toStdString(); }
void TDataObject::SetText(const std::string& text) { FImpl->mime.setText(QString::fromStdString(text)); }
// Only local file URLs count, so non-file URLs report false here.
bool TDataObject::HasFiles() const { return !LocalFiles(&FImpl->mime).empty(); }
std::vector<std::string> TDataObject::Files() const { return LocalFiles(&FImpl->mime); }

void TDataObject::SetFiles(const std::vector<std::string>& files)
{
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    FImpl->mime.setUrls(urls);
}

// Goes through the same MIME mapping as SetData, so CF_TEXT and CF_UNICODETEXT test the same
// format.
bool TDataObject::HasFormat(TClipboardFormat format) const { return FImpl->mime.hasFormat(MimeOfFormat(format)); }

std::vector<uint8_t> TDataObject::Data(TClipboardFormat format) const
{
    const QByteArray b = FImpl->mime.data(MimeOfFormat(format));
    return std::vector<uint8_t>(b.begin(), b.end());
}

void TDataObject::SetData(TClipboardFormat format, const std::vector<uint8_t>& data)
{
    FImpl->mime.setData(MimeOfFormat(format),
                        QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
}

void RegisterDragDrop(TWinControl* window, IDropTarget* target)
{
    Targets()[window->Handle()] = target;
    // The client widget must accept drops, or Qt never delivers drag events to HandleDrop.
    ControlAccess::ClientWidget(window)->setAcceptDrops(true);
}

void RevokeDragDrop(TWinControl* window)
{
    Targets().erase(window->Handle());
    // Drops stay enabled if the window still takes files through DragAcceptFiles.
    if (!AcceptsFiles(window)) ControlAccess::ClientWidget(window)->setAcceptDrops(false);
}

int DoDragDrop(TWinControl* source, const TDataObject& data, int allowedEffects)
{
    // QDrag::exec blocks in Qt's own drag loop until the user drops or cancels.
    auto* drag = new QDrag(ControlAccess::Widget(source));
    auto* mime = new QMimeData();
    CopyMime(data.Data().mime, *mime);
    drag->setMimeData(mime);
    Qt::DropActions actions;
    if (allowedEffects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (allowedEffects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (allowedEffects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    const Qt::DropAction done = drag->exec(actions);
    // A cancelled drag comes back as IgnoreAction and therefore as DROPEFFECT_NONE.
    return ToEffects(done);
}

namespace {

// What the loop sees of the input while it runs: each mouse or key event
// becomes one step, taken in order (several may arrive in one pump).
struct DragStep {
    // The pointer position in screen coordinates.
    TPoint pos;
    TShiftState keys;
    // Set only for the press of Escape, not for its release.
    bool escape = false;
};

struct DragInput : QObject {
    // Steps queue in arrival order so none is lost when several events come in one pump.
    std::deque<DragStep> steps;
    DragStep last;
    // Calls no handler: records the input for the drag's own loop.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint g = me->globalPosition().toPoint();
            last.pos = {g.x(), g.y()};
            last.keys = qtw::ShiftFromQt(me->modifiers(), me->buttons());
            steps.push_back(last);
            // Returning true swallows mouse events for the whole application while the drag runs.
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            DragStep s = last;
            TShiftState k = qtw::ShiftFromQt(ke->modifiers(), Qt::NoButton);
            // Key events carry no buttons, so the left button is carried over from the last mouse
            // step; otherwise a key press would look like the button being released.
            if (last.keys.Contains(TShiftStateItem::ssLeft)) k.Include(TShiftStateItem::ssLeft);
            s.keys = k;
            s.escape = e->type() == QEvent::KeyPress && ke->key() == Qt::Key_Escape;
            steps.push_back(s);
            return true;
        }
        default:
            return false;
        }
    }
};

// The registered target whose window lies under a screen point (the
// innermost one when windows nest).
std::pair<TWinControl*, IDropTarget*> TargetAt(TPoint screen)
{
    // Tests the Width by Height rectangle placed at each control's client origin.
    std::pair<TWinControl*, IDropTarget*> best{nullptr, nullptr};
    for (auto& [h, t] : Targets()) {
        TWinControl* c = FindControl(h);
        // Handles whose control cannot be found or is not showing are skipped.
        if (!c || !c->Showing()) continue;
        const TPoint o = c->ClientToScreen({0, 0});
        if (screen.X < o.X || screen.Y < o.Y || screen.X >= o.X + c->Width() || screen.Y >= o.Y + c->Height()) continue;
        // A candidate replaces the current best only if it lies inside it, so the innermost window
        // wins. Among overlapping windows not nested in one another, the first in handle order
        // stays.
        if (!best.first || best.first->ContainsControl(c) || IsChild(best.first->Handle(), c->Handle())) best = {c, t};
    }
    return best;
}

} // namespace

int DoDragDrop(TWinControl* source, const TDataObject& data, int allowedEffects, IDropSource& dropSource, int& effect)
{
    DragInput in;
    // The loop starts from the current cursor and key state. The left button is counted as held,
    // so the source's first QueryContinueDrag sees the drag still going.
    in.last.pos = GetCursorPos();
    in.last.keys = GetShiftState();
    in.last.keys.Include(TShiftStateItem::ssLeft);
    DragStep step = in.last;
    qApp->installEventFilter(&in);
    if (source) source->SetMouseCapture(true);
    std::pair<TWinControl*, IDropTarget*> current{nullptr, nullptr};
    effect = DROPEFFECT_NONE;
    // Stays at cancel unless a drop returns a nonzero effect.
    int result = DRAGDROP_S_CANCEL;
    // True at the start so the first pass finds the target under the starting point and calls
    // DragEnter.
    bool moved = true;
    for (;;) {
        // The source is asked before each step, including the first one before any input arrives.
        const int r = dropSource.QueryContinueDrag(step.escape, step.keys);
        if (r == DRAGDROP_S_CANCEL) {
            if (current.second) current.second->DragLeave();
            effect = DROPEFFECT_NONE;
            break;
        }
        if (r == DRAGDROP_S_DROP) {
            // A target is dropped on only if its last DragEnter or DragOver accepted something;
            // otherwise it gets DragLeave.
            if (current.second && effect != DROPEFFECT_NONE) {
                const TPoint p = current.first->ScreenToClient(step.pos);
                // The target's answer is masked so it cannot report an effect the caller did not
                // allow.
                effect = current.second->Drop(data, step.keys, p, allowedEffects) & allowedEffects;
                result = effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
            } else {
                if (current.second) current.second->DragLeave();
                effect = DROPEFFECT_NONE;
            }
            break;
        }
        if (moved) {
            auto under = TargetAt(step.pos);
            // When the pointer crosses into another target, the old one gets DragLeave before the
            // new one gets DragEnter, each with points in its own client coordinates.
            if (under.second != current.second) {
                if (current.second) current.second->DragLeave();
                current = under;
                effect = current.second
                             ? current.second->DragEnter(data, step.keys, current.first->ScreenToClient(step.pos), allowedEffects)
                             : DROPEFFECT_NONE;
            } else if (current.second) {
                effect = current.second->DragOver(step.keys, current.first->ScreenToClient(step.pos), allowedEffects);
            }
            effect &= allowedEffects;
            // Feedback is given after each change, with DROPEFFECT_NONE when no target is under
            // the pointer.
            dropSource.GiveFeedback(effect);
        }
        while (in.steps.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        const DragStep next = in.steps.front();
        in.steps.pop_front();
        // Steps that change neither position nor keys skip the hit test, DragOver and feedback.
        moved = next.pos.X != step.pos.X || next.pos.Y != step.pos.Y || !(next.keys == step.keys);
        step = next;
    }
    // Every exit from the loop passes here, so capture and the filter are always released.
    if (source) source->SetMouseCapture(false);
    qApp->removeEventFilter(&in);
    return result;
}

void DragAcceptFiles(HWND window, bool accept)
{
    TWinControl* c = FindControl(window);
    if (!c) return;
    if (accept) FileWindows().insert(window);
    else FileWindows().erase(window);
    // Drops stay enabled while a target is registered, even after file drops are turned off.
    ControlAccess::ClientWidget(c)->setAcceptDrops(accept || Targets().count(window));
    if (auto* f = dynamic_cast<TCustomForm*>(c)) f->SetAcceptFiles(accept);
}

int DragQueryFileCount(WPARAM drop)
{
    return drop ? static_cast<int>(reinterpret_cast<DropFiles*>(drop)->files.size()) : 0;
}

std::string DragQueryFile(WPARAM drop, int index)
{
    auto* d = reinterpret_cast<DropFiles*>(drop);
    if (!d || index < 0 || index >= static_cast<int>(d->files.size())) return {};
    return d->files[static_cast<std::size_t>(index)];
}

TPoint DragQueryPoint(WPARAM drop)
{
    auto* d = reinterpret_cast<DropFiles*>(drop);
    return d ? d->point : TPoint{};
}

// Nothing to free: the DropFiles belongs to HandleDrop's stack frame.
void DragFinish(WPARAM) {}

} // namespace gui
