// ExDateTimePicker: the flat border, the kinds and the companion time picker.
#include "gridbase/ExDateTimePicker.h"

#include <cmath>

#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/sys/SystemInfo.h"

namespace gridbase {

using namespace gui;

namespace {

// Common controls with a major version above 5 count as themed; the constructor caches this in
// FIsThemed, while UpdateTimePicker asks again on each layout.
bool IsCommonControls6() { return sys::SystemInfo().ComCtlMajorVersion > 5; }

bool Designing(const rtl::TComponent* c) { return c->ComponentState().Contains(rtl::TComponentStateItem::csDesigning); }

} // namespace

// --- TCustomDateTimePicker ------------------------------------------------------------------

TCustomDateTimePicker::TCustomDateTimePicker(rtl::TComponent* owner)
    : TDateTimePicker(owner), FIsThemed(IsCommonControls6())
{
    SetDoubleBuffered(true);
    // With Ctl3D off, Dispatch paints the border itself on each WM_NCPAINT through DrawBorder.
    SetCtl3D(false);
    SetNonClientPaint(true);
}

void TCustomDateTimePicker::SetBorderStyle(TBorderStyle v)
{
    // Setting the same style again returns before Invalidate, so nothing repaints; SetBorderColor
    // keeps the same rule.
    if (v == FBorderStyle) return;
    FBorderStyle = v;
    Invalidate();
}

void TCustomDateTimePicker::SetBorderColor(TColor v)
{
    if (v == FBorderColor) return;
    FBorderColor = v;
    Invalidate();
}

int TCustomDateTimePicker::MeasureText(const std::string& text)
{
    // Returns the pixel width of at most the first 255 characters in the control's font: with
    // DT_CALCRECT, DrawText resizes the 1000 by 200 rectangle to fit the single line instead of
    // drawing it.
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(Font());
    TRect r(0, 0, 1000, 200);
    probe.Canvas()->DrawText(text.substr(0, 255), r, DT_CALCRECT | DT_SINGLELINE);
    return r.Width();
}

void TCustomDateTimePicker::DrawBorder(TCanvas* c)
{
    // Without a parent the parent colour is clBtnFace; the pen is the parent colour for bsNone
    // with a parent, a fixed colour when themed, and FBorderColor otherwise.
    const TColor parentColor = Parent() ? Parent()->Brush()->Color() : clBtnFace;
    TColor pen;
    if (FBorderStyle == TBorderStyle::bsNone && Parent()) pen = parentColor;
    else if (FIsThemed) pen = RGB(127, 157, 185);
    else pen = FBorderColor;
    const int w = Width(), h = Height();
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(pen);
    // The outer frame runs up the left side, across the top, down the right and back along the
    // bottom, kept inside the control's width and height.
    c->MoveTo(0, h);
    c->LineTo(0, 0);
    c->LineTo(w - 1, 0);
    c->LineTo(w - 1, h - 1);
    c->LineTo(0, h - 1);
    // A second line one pixel inside covers only the left and top: in the parent colour for
    // bsSingle, so a single line shows, and in the frame colour for any other style.
    if (Parent()) {
        c->Pen()->SetColor(FBorderStyle == TBorderStyle::bsSingle ? parentColor : pen);
        c->MoveTo(1, h - 2);
        c->LineTo(1, 1);
        c->LineTo(w - 1, 1);
    }
}

void TCustomDateTimePicker::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    // The base paints first; the border goes over it only when WParam carries a canvas and Ctl3D
    // is off.
    case WM_NCPAINT:
        TDateTimePicker::Dispatch(m);
        if (self.Freed()) return;
        if (m.WParam && !Ctl3D()) DrawBorder(reinterpret_cast<TCanvas*>(m.WParam));
        m.Result = 0;
        return;
    case CM_CTL3DCHANGED:
        TDateTimePicker::Dispatch(m);
        if (self.Freed()) return;
        Invalidate();
        return;
    default: TDateTimePicker::Dispatch(m);
    }
}

// --- TExDateTimePicker ------------------------------------------------------------------------

TExDateTimePicker::TExDateTimePicker(rtl::TComponent* owner) : TCustomDateTimePicker(owner)
{
    FBorderStyle = TBorderStyle::bsSingle;
    SetCtl3D(true);
    // The timer has no owner, so the destructor deletes it; it stays disabled until Dispatch
    // enables it.
    FFocusTimer = new TTimer(nullptr);
    FFocusTimer->SetEnabled(false);
    FFocusTimer->SetInterval(20);
    FFocusTimer->OnTimer = [this](rtl::TObject*) { FocusTimerTick(); };
    // The window exists from the start: the stored kind is applied now.
    const TExDateTimeKind kind = FKind;
    // FKind is reset first because SetKind returns early on an unchanged kind, so a stored dkTime
    // or dkDateTime still reaches the base control.
    FKind = TExDateTimeKind::dkDate;
    SetKind(kind);
}

TExDateTimePicker::~TExDateTimePicker()
{
    delete FFocusTimer;
    FFocusTimer = nullptr;
    FTimePicker = nullptr;  // owned: freed with the picker's components
}

std::string TExDateTimePicker::Version() const
{
    const uint32_t v = GetVersionNr();
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

void TExDateTimePicker::SetKind(TExDateTimeKind v)
{
    if (v == FKind) return;
    FKind = v;
    // The base shows a time only for dkTime; for dkDateTime it shows the date and the companion
    // picker holds the time.
    TDateTimePicker::SetKind(v == TExDateTimeKind::dkTime ? TDateTimeKind::dtkTime : TDateTimeKind::dtkDate);
    if (v == TExDateTimeKind::dkDateTime) CreateTimePicker();
    UpdateTimePicker();
}

void TExDateTimePicker::CreateTimePicker()
{
    // At most one companion exists, owned by this picker; while loading at design time it gets no
    // parent, and UpdateTimePicker attaches it later.
    if (FTimePicker) return;
    FTimePicker = new TCustomDateTimePicker(this);
    if (!(Designing(this) && ComponentState().Contains(rtl::TComponentStateItem::csLoading))) FTimePicker->SetParent(this);
    FTimePicker->SetBounds(0, 0, 90, 17);
    FTimePicker->SetVisible(false);
    FTimePicker->SetEnabled(Enabled());
    FTimePicker->SetKind(TDateTimeKind::dtkTime);
    // A companion change fires this picker's OnChange and then OnTimeChange.
    FTimePicker->OnChange = [this](rtl::TObject*) {
        FireChange();
        if (const auto handler = OnTimeChange) handler(this);
    };
    FTimePicker->OnClick = [this](rtl::TObject*) { FireClick(); };
    FTimePicker->OnKeyPress = [this](rtl::TObject* s, char16_t& key) { TimeKeyPress(s, key); };
    // The picker's OnKeyDown sees the companion's keys (its field editing does not).
    FTimePicker->OnKeyDown = [this](rtl::TObject*, uint16_t& key, TShiftState shift) {
        TWinControl::KeyDown(key, shift);
    };
}

void TExDateTimePicker::UpdateTimePicker()
{
    if (!FTimePicker) return;
    if (FTimePicker->Parent() != this) FTimePicker->SetParent(this);
    FTimePicker->SetColor(Color());
    FTimePicker->SetEnabled(Enabled());
    FTimePicker->SetVisible(FKind == TExDateTimeKind::dkDateTime);
    FTimePicker->SetTime(Time());
    FTimePicker->TDateTimePicker::SetDateTime(GetDateTime());
    FTimePicker->SetFormat(FTimeFormat);
    FTimePicker->Font()->Assign(Font());
    // At design time a hidden companion, meaning any kind but dkDateTime, is deleted, so a later
    // CreateTimePicker makes a fresh one.
    if (!FTimePicker->Visible() && Designing(this)) {
        delete FTimePicker;
        FTimePicker = nullptr;
        return;
    }
    // The companion is right-aligned with an offset chosen by system and common-controls version:
    // text 60 wide in a 200-wide control on Vista with version 6 gives w 91 and left 75.
    const int w = MeasureText(FTimePicker->DisplayText()) + 31;
    const sys::TSystemInfo& si = sys::SystemInfo();
    if (si.VistaOrLater) {
        const int b = 0;  // the picker draws no bevels
        if (IsCommonControls6()) FTimePicker->SetBounds(Width() - w - 34 - b, 1, w, Height() - 2 - b);
        else FTimePicker->SetBounds(Width() - w - 23 - b, -2, w, Height() - b);
    } else {
        FTimePicker->SetBounds(Width() - w - 21, -2, w, Height());
    }
}

rtl::TDateTime TExDateTimePicker::Time() const
{
    // In dkDateTime the time of day comes from the companion, otherwise from the base control.
    if (FKind == TExDateTimeKind::dkDateTime && FTimePicker) return FTimePicker->Time();
    return TDateTimePicker::Time();
}

void TExDateTimePicker::SetTime(rtl::TDateTime v)
{
    TDateTimePicker::SetTime(v);
    if (FKind == TExDateTimeKind::dkDateTime && FTimePicker) FTimePicker->SetTime(v);
    UpdateTimePicker();
}

rtl::TDateTime TExDateTimePicker::GetDateTime()
{
    // The companion's time is written into the base first, so the combined value carries the time
    // edited there.
    if (FTimePicker) TDateTimePicker::SetTime(FTimePicker->Time());
    return TDateTimePicker::DateTime();
}

void TExDateTimePicker::SetDateTime(rtl::TDateTime v)
{
    // Whole seconds of the time of day.  Before the epoch day the day number
    // is negative and the time of day counts away from it.
    const double day = std::trunc(v);
    // For example 2.5000101 gives secs 43200 and value 2.5; -1.25 gives day -1, secs 21600 and
    // value -1.25.
    const double secs = std::floor(std::abs(v - day) * 86400.0 + 1e-6);
    const rtl::TDateTime value = v < 0 ? day - secs / 86400.0 : day + secs / 86400.0;
    TDateTimePicker::SetDateTime(value);
    // FNotifiedDay lets Dispatch recognise a later notice for another day; the companion is
    // created if needed and receives the value in every kind.
    FNotifiedDay = day;
    CreateTimePicker();
    FTimePicker->TDateTimePicker::SetDateTime(value);
}

void TExDateTimePicker::SetTimeFormat(const std::string& v)
{
    // The format is stored even without a companion, so one made later receives it in
    // UpdateTimePicker.
    if (FTimePicker) FTimePicker->SetFormat(v);
    FTimeFormat = v;
    UpdateTimePicker();
}

void TExDateTimePicker::SetBorderStyle(TBorderStyle v)
{
    TCustomDateTimePicker::SetBorderStyle(v);
    UpdateTimePicker();
}

void TExDateTimePicker::FireChange()
{
    if (const auto handler = OnChange) handler(this);
}

void TExDateTimePicker::FireClick()
{
    if (const auto handler = OnClick) handler(this);
}

// The timer runs for one tick only: that tick disables it.
void TExDateTimePicker::FocusTimerTick() { FFocusTimer->SetEnabled(false); }

void TExDateTimePicker::Loaded()
{
    TCustomDateTimePicker::Loaded();
    if (Designing(this)) return;
    // At run time the companion is made for every kind and stays hidden unless dkDateTime.
    CreateTimePicker();
    UpdateTimePicker();
    if (!Checked()) SetChecked(false);
}

void TExDateTimePicker::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case CN_NOTIFY: {
        // The record is taken from LParam before the base handles the message; a date change to a
        // new day with the checkbox shown stores the cursor in Fpt and starts the timer.
        const auto* rec = reinterpret_cast<const TNMDateTime*>(m.LParam);
        TCustomDateTimePicker::Dispatch(m);
        if (self.Freed()) return;
        if (rec && rec->code == DTN_DATETIMECHANGE) {
            const rtl::TDateTime day = std::trunc(rec->value);
            if (ShowCheckbox() && day != FNotifiedDay) {
                Fpt = GetCursorPos();
                FFocusTimer->SetEnabled(true);
            }
            FNotifiedDay = day;
        }
        return;
    }
    case CM_ENABLEDCHANGED:
        TCustomDateTimePicker::Dispatch(m);
        if (self.Freed()) return;
        // Companion updates follow the base's handling and happen only while the control still
        // exists.
        if (FTimePicker) FTimePicker->SetEnabled(Enabled());
        return;
    case CM_COLORCHANGED:
    case WM_SIZE:
        TCustomDateTimePicker::Dispatch(m);
        if (self.Freed()) return;
        UpdateTimePicker();
        return;
    default: TCustomDateTimePicker::Dispatch(m);
    }
}

} // namespace gridbase
