// Panels, shapes, bevels, images, paint boxes; timers on Qt's clock or on
// the manual clock of the tests.
#include "platform/gui/ExtCtrls.h"

#include <QTimer>

#include <algorithm>
#include <map>

#include "platform/gui/ControlsQt.h"

namespace gui {

// ------------------------------------------------------------------ panel

TCustomPanel::TCustomPanel(rtl::TComponent* owner) : TCustomControl(owner)
{
    // Every control style is set here, replacing the ones the base class set.
    FControlStyle = {TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                     TControlStyleItem::csClickEvents, TControlStyleItem::csSetCaption,
                     TControlStyleItem::csOpaque, TControlStyleItem::csDoubleClicks,
                     TControlStyleItem::csReplicatable};
    // Panels start with a raised outer bevel.
    FBevelOuter = TBevelCut::bvRaised;
    // A new panel is 185 by 41 pixels until SetBounds is called again.
    SetBounds(0, 0, 185, 41);
}

// Bevel and border changes alter the client rectangle through AdjustClientRect, so aligned
// children are laid out again; alignment and caption changes only need a repaint.
void TCustomPanel::SetBevelInner(TBevelCut b) { FBevelInner = b; Realign(); Invalidate(); }
void TCustomPanel::SetBevelOuter(TBevelCut b) { FBevelOuter = b; Realign(); Invalidate(); }
void TCustomPanel::SetBevelWidth(int w) { FBevelWidth = w; Realign(); Invalidate(); }
void TCustomPanel::SetBorderStyle(TBorderStyle s) { FBorderStyle = s; Realign(); Invalidate(); }
void TCustomPanel::SetAlignment(TAlignment a) { FAlignment = a; Invalidate(); }
void TCustomPanel::SetShowCaption(bool v) { FShowCaption = v; Invalidate(); }

// Each bevel that is not bvNone takes BevelWidth from each side, and a single border takes one
// more pixel. For example, width 2 with both bevels and bsSingle gives an inset of 5, so 185x41
// becomes 175x31.
void TCustomPanel::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    int w = 0;
    if (FBevelOuter != TBevelCut::bvNone) w += FBevelWidth;
    if (FBevelInner != TBevelCut::bvNone) w += FBevelWidth;
    if (FBorderStyle == TBorderStyle::bsSingle) w += 1;
    InflateRect(rect, -w, -w);
}

void TCustomPanel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == TBevelCut::bvNone) return;
        // A lowered cut has the shadow at the top-left and the highlight at the bottom-right; a
        // raised cut has the reverse.
        const TColor top = cut == TBevelCut::bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor bottom = cut == TBevelCut::bvLowered ? clBtnHighlight : clBtnShadow;
        c->Frame3D(r, top, bottom, FBevelWidth);
    };
    if (FBorderStyle == TBorderStyle::bsSingle) c->Frame3D(r, clWindowFrame, clWindowFrame, 1);
    bevel(FBevelOuter);
    InflateRect(r, -FBorderWidth, -FBorderWidth);
    bevel(FBevelInner);
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(r);
    if (FShowCaption && !Caption().empty()) {
        c->SetFont(Font());
        // A clear brush keeps the caption from painting over the fill just drawn.
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        // Text without a centre or right flag is drawn left-aligned.
        uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
        if (FAlignment == TAlignment::taCenter) flags |= DT_CENTER;
        else if (FAlignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
        c->DrawText(Caption(), r, flags);
    }
}

void TCustomPanel::Dispatch(TMessage& m)
{
    // Caption and font changes repaint the panel before the base class handles the message.
    if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_FONTCHANGED) Invalidate();
    TCustomControl::Dispatch(m);
}

// ------------------------------------------------------------------ shape

TShape::TShape(rtl::TComponent* owner)
    : TGraphicControl(owner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    FControlStyle.Include(TControlStyleItem::csReplicatable);
    // Changing the pen or brush repaints the shape.
    FPen->OnChange = [this](rtl::TObject*) { Invalidate(); };
    FBrush->OnChange = [this](rtl::TObject*) { Invalidate(); };
    SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType s)
{
    FShape = s;
    Invalidate();
}

void TShape::Paint()
{
    TCanvas* c = Canvas();
    c->SetPen(FPen.get());
    c->SetBrush(FBrush.get());
    // The rectangle is inset by half the pen width so the pen stays inside the control. On a
    // 65-wide shape, pen width 1 gives x=0, w=65; width 3 gives x=1, w=63. Width 0 is brought back
    // to w=65.
    const int pw = FPen->Width();
    const int s2 = pw / 2;
    int x = s2, y = s2, w = Width() - pw + 1, h = Height() - pw + 1;
    if (pw == 0) { --w; --h; }
    if (FShape == TShapeType::stSquare || FShape == TShapeType::stRoundSquare || FShape == TShapeType::stCircle) {
        // Square shapes use the shorter side and centre it. For example, w=100, h=60 gives m=60
        // and moves x right by 20.
        const int m = std::min(w, h);
        x += (w - m) / 2;
        y += (h - m) / 2;
        w = h = m;
    }
    switch (FShape) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case TShapeType::stRoundRect:
    // The corner radius is a quarter of the shorter side.
    case TShapeType::stRoundSquare: c->RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4); break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle: c->Ellipse(x, y, x + w, y + h); break;
    }
}

// ------------------------------------------------------------------ bevel

TBevel::TBevel(rtl::TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle.Include(TControlStyleItem::csReplicatable);
    SetBounds(0, 0, 50, 50);
}

void TBevel::Paint()
{
    TCanvas* c = Canvas();
    const TColor c1 = FStyle == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor c2 = FStyle == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
    auto line = [&](int x1, int y1, int x2, int y2, TColor col) {
        c->Pen()->SetColor(col);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    const int w = Width(), h = Height();
    TRect r = ClientRect();
    switch (FShape) {
    case TBevelShape::bsBox: c->Frame3D(r, c1, c2, 1); break;
    case TBevelShape::bsFrame: {
        // Two one-pixel frames, the second offset by one pixel, in the two colours of the style.
        TRect a = Rect(0, 0, w - 1, h - 1), b = Rect(1, 1, w, h);
        c->Frame3D(a, c1, c1, 1);
        c->Frame3D(b, c2, c2, 1);
        break;
    }
    case TBevelShape::bsTopLine: line(0, 0, w, 0, c1); line(0, 1, w, 1, c2); break;
    // The bottom and right lines use the last two pixel rows or columns.
    case TBevelShape::bsBottomLine: line(0, h - 2, w, h - 2, c1); line(0, h - 1, w, h - 1, c2); break;
    case TBevelShape::bsLeftLine: line(0, 0, 0, h, c1); line(1, 0, 1, h, c2); break;
    case TBevelShape::bsRightLine: line(w - 2, 0, w - 2, h, c1); line(w - 1, 0, w - 1, h, c2); break;
    case TBevelShape::bsSpacer: break;
    }
}

// ------------------------------------------------------------------ image

TImage::TImage(rtl::TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>())
{
    FControlStyle.Include(TControlStyleItem::csReplicatable);
    FPicture->OnChange = [this](rtl::TObject*) { PictureChanged(); };
    SetBounds(0, 0, 105, 105);
}

// Keeps changes made while the picture member is torn down from calling back into this destroyed
// image.
TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::PictureChanged()
{
    // AutoSize follows only pictures with a nonzero size.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    // The transparency flag is applied again because the change may have brought a new graphic.
    if (TGraphic* g = FPicture->Graphic()) g->SetTransparent(FTransparent);
    Invalidate();
}

void TImage::SetTransparent(bool v)
{
    FTransparent = v;
    if (TGraphic* g = FPicture->Graphic()) g->SetTransparent(v);
    Invalidate();
}

void TImage::SetAutoSize(bool v)
{
    FAutoSize = v;
    PictureChanged();
}

// An empty bitmap is first sized to the control so drawing has somewhere to go.
TCanvas* TImage::Canvas()
{
    TBitmap* b = FPicture->Bitmap();
    if (b->Empty()) b->SetSize(Width(), Height());
    return b->Canvas();
}

// Painting uses the control's own canvas, not the picture canvas returned by Canvas().
TCanvas* TImage::GetCanvas() { return TGraphicControl::Canvas(); }

TRect TImage::DestRect() const
{
    int w = FPicture->Width(), h = FPicture->Height();
    const int cw = Width(), ch = Height();
    // Proportional shrinks a picture that is too big but never enlarges one unless Stretch is set.
    // For example, a 200x100 picture in a 100x100 control has xy=2 and 100/2=50 ≤ 100, giving
    // 100x50; with Center on, y becomes 25.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            const double xy = static_cast<double>(w) / h;
            if (cw / xy <= ch) { w = cw; h = static_cast<int>(cw / xy); }
            else { h = ch; w = static_cast<int>(ch * xy); }
        } else {
            w = cw;
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (FCenter) {
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return Bounds(x, y, w, h);
}

void TImage::Paint()
{
    TGraphic* g = FPicture->Graphic();
    // Nothing is drawn with no graphic or an empty one.
    if (!g || g->Empty()) return;
    TGraphicControl::Canvas()->StretchDraw(DestRect(), g);
}

// -------------------------------------------------------------- paint box

TPaintBox::TPaintBox(rtl::TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle.Include(TControlStyleItem::csReplicatable);
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    TCanvas* c = Canvas();
    // The canvas gets the box's font and colour before the handler draws.
    c->SetFont(Font());
    c->Brush()->SetColor(Color());
    // Run from a copy: a handler freeing the box frees its own closure.
    if (auto handler = OnPaint) handler(this);
}

// ------------------------------------------------------------------ timers

namespace {

// due is used only on the manual clock and qt only on the real one.
struct TimerEntry {
    std::function<void()> fire;
    unsigned interval = 0;
    bool active = false;
    uint64_t due = 0;          // manual clock
    QTimer* qt = nullptr;      // real clock
};

bool gManual = false;
// Milliseconds on the manual clock; it moves only in AdvanceClock.
uint64_t gNow = 0;

std::vector<TimerEntry*>& Entries()
{
    static std::vector<TimerEntry*> list;
    return list;
}

void Configure(TimerEntry* e)
{
    // Stopping first means each reconfiguration restarts the interval; inactive entries and zero
    // intervals stay stopped.
    if (e->qt) e->qt->stop();
    if (!e->active || e->interval == 0) return;
    if (gManual) {
        // For example, gNow=500 with interval 200 falls due at 700.
        e->due = gNow + e->interval;
        return;
    }
    EnsureQtApp();
    // The QTimer is created once, on first use, and reused on later starts.
    if (!e->qt) {
        e->qt = new QTimer();
        QObject::connect(e->qt, &QTimer::timeout, e->qt, qtw::Guarded([e] { e->fire(); }));
    }
    e->qt->start(static_cast<int>(e->interval));
}

void Register(TimerEntry* e) { Entries().push_back(e); }
void Unregister(TimerEntry* e)
{
    auto& l = Entries();
    l.erase(std::remove(l.begin(), l.end(), e), l.end());
    if (e->qt) {
        e->qt->stop();
        // Deleted later because the QTimer may be the one emitting now.
        e->qt->deleteLater();   // it may be the timer firing now
    }
    e->qt = nullptr;
}

} // namespace

struct TTimer::Impl {
    TimerEntry entry;
};

TTimer::TTimer(rtl::TComponent* owner) : rtl::TComponent(owner), FImpl(std::make_unique<Impl>())
{
    // Firing goes through the virtual Timer so subclasses can override it.
    FImpl->entry.fire = [this] { Timer(); };
    Register(&FImpl->entry);
    // With the defaults, enabled with 1000 ms, a new timer starts at once.
    UpdateTimer();
}

TTimer::~TTimer() { Unregister(&FImpl->entry); }

void TTimer::SetEnabled(bool v)
{
    FEnabled = v;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned ms)
{
    FInterval = ms;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    FImpl->entry.interval = FInterval;
    FImpl->entry.active = FEnabled && FInterval > 0 && static_cast<bool>(OnTimer || true);
    Configure(&FImpl->entry);
}

void TTimer::Timer()
{
    if (const auto handler = OnTimer) handler(this);
}

void TTimer::UseManualClock(bool on)
{
    gManual = on;
    // Every registered timer is reconfigured for the new clock: manual gets a due time from gNow,
    // real gets its QTimer started.
    for (TimerEntry* e : std::vector<TimerEntry*>(Entries())) Configure(e);
}

bool TTimer::ManualClock() { return gManual; }
uint64_t TTimer::ClockNow() { return gNow; }

void TTimer::AdvanceClock(unsigned ms)
{
    // Each round fires the single earliest due entry, with ties going to the first in the list,
    // and rescans so handlers that add or stop timers are seen. For example, timers of 100 and 250
    // ms advanced by 300 fire at 100, 200, 250 and 300.
    const uint64_t target = gNow + ms;
    for (;;) {
        TimerEntry* next = nullptr;
        for (TimerEntry* e : Entries())
            if (e->active && e->interval > 0 && e->due <= target && (!next || e->due < next->due)) next = e;
        if (!next) break;
        gNow = next->due;
        // The next due time is set before firing, so a handler that reconfigures the timer
        // overrides it.
        next->due += next->interval;
        try {
            next->fire();
        } catch (...) {
            // An exception from one handler does not stop later timers from firing.
            Application->HandleException(nullptr);
        }
    }
    // The clock ends at the target even if nothing was due there.
    gNow = target;
}

// -------------------------------------------------------- window timers

namespace {
// One entry per window handle and id pair.
std::map<std::pair<HWND, uintptr_t>, std::unique_ptr<TimerEntry>>& WindowTimers()
{
    static std::map<std::pair<HWND, uintptr_t>, std::unique_ptr<TimerEntry>> timers;
    return timers;
}
} // namespace

bool SetTimer(HWND handle, uintptr_t id, unsigned ms)
{
    auto& timers = WindowTimers();
    auto key = std::make_pair(handle, id);
    auto it = timers.find(key);
    // A repeated SetTimer for the same pair reuses its entry, changing the interval and restarting
    // it.
    if (it == timers.end()) {
        auto e = std::make_unique<TimerEntry>();
        e->fire = [handle, id] {
            // A timer whose window no longer exists removes itself instead of sending.
            if (!IsWindow(handle)) KillTimer(handle, id);   // the window is gone
            else SendMessage(handle, WM_TIMER, id, 0);
        };
        Register(e.get());
        it = timers.emplace(key, std::move(e)).first;
    }
    it->second->interval = ms;
    it->second->active = true;
    Configure(it->second.get());
    // Always reports success; an ms of 0 leaves the entry registered but not running.
    return true;
}

bool KillTimer(HWND handle, uintptr_t id)
{
    auto& timers = WindowTimers();
    auto it = timers.find(std::make_pair(handle, id));
    // Unknown pairs return false.
    if (it == timers.end()) return false;
    // The entry may be firing right now: stop it and free it later.
    TimerEntry* e = it->second.release();
    timers.erase(it);
    // Marking it inactive keeps AdvanceClock from choosing it again.
    e->active = false;
    Unregister(e);
    // Deletion is deferred to the main-thread queue, after the current firing has returned.
    QueueInMainThread([e] { delete e; });
    return true;
}

} // namespace gui
