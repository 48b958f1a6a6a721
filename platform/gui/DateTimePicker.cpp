// The date and time picker, drawn by the program: fields from the display
// format, keyboard and mouse editing, the check box and the month popup.
#include "platform/gui/DateTimePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gui/PopupWindows.h"
#include "platform/rtl/Destruction.h"

namespace gui {

namespace {

// Pixel sizes: the inset of the frame, the width of the drop-down or spin button at the right, and
// the side of the check box.
constexpr int kBorder = 2;
constexpr int kButton = 16;
constexpr int kCheck = 13;

// Zero-pads to at least two digits, so 7 gives "07" and 12 gives "12".
std::string Pad2(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// The locale's formats in the picker's letters.
std::string DefaultFormat(TDateTimeKind kind)
{
    // Maps the locale's format letters to the picker's: in dates, 'm'/'M' become month 'M', 'D'
    // becomes 'd', 'Y' becomes 'y', and '/' becomes the date separator; in times, 'n'/'N' become
    // minute 'm' and 'h' becomes 24-hour 'H'. With ShortDateFormat "d/m/yyyy" and separator '.',
    // the result is "d.M.yyyy".
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    std::string out;
    if (kind == TDateTimeKind::dtkDate) {
        for (char c : fs.ShortDateFormat) {
            if (c == 'm' || c == 'M') out += 'M';
            else if (c == 'D') out += 'd';
            else if (c == 'Y') out += 'y';
            else if (c == '/') out += fs.DateSeparator;
            else out += c;
        }
    } else {
        for (char c : fs.LongTimeFormat) {
            if (c == 'n' || c == 'N') out += 'm';
            else if (c == 'h') out += 'H';
            else if (c == ':') out += fs.TimeSeparator;
            else out += c;
        }
    }
    return out;
}

// Runs of these letters are fields; every other character outside quotes is literal text.
bool IsFieldLetter(char c) { return std::string("dMyHhmst").find(c) != std::string::npos; }

} // namespace

TDateTimePicker::TDateTimePicker(rtl::TComponent* owner) : TCustomControl(owner)
{
    FTabStop = true;
    SetColor(clWindow);
    FDateTime = rtl::Now();
    SetBounds(0, 0, 186, 21);
}

TDateTimePicker::~TDateTimePicker()
{
    delete FPopup;
    FPopup = nullptr;
    delete FClosedPopup;
    FClosedPopup = nullptr;
}

// --- value ---------------------------------------------------------------------------------

void TDateTimePicker::SetKind(TDateTimeKind v)
{
    // An open popup is closed first because only date pickers have one, and the field index
    // restarts at 0 because the field list changes with the kind.
    if (v == FKind) return;
    if (FPopup) CloseUp();
    FKind = v;
    FField = 0;
    Invalidate();
}

// Sets the value from code: pending typed digits are dropped and no change notification is sent,
// unlike UserChanged.
void TDateTimePicker::SetDateTime(rtl::TDateTime v)
{
    FDateTime = v;
    FTyped = -1;
    Invalidate();
}

// The whole part of the value is the date and the fraction is the time, so 45000.75 splits into
// date 45000 and time 0.75 (18:00); SetDate and SetTime each replace one part and keep the other.
rtl::TDateTime TDateTimePicker::Date() const { return std::floor(FDateTime); }

void TDateTimePicker::SetDate(rtl::TDateTime v) { SetDateTime(std::floor(v) + (FDateTime - std::floor(FDateTime))); }

rtl::TDateTime TDateTimePicker::Time() const { return FDateTime - std::floor(FDateTime); }

void TDateTimePicker::SetTime(rtl::TDateTime v) { SetDateTime(std::floor(FDateTime) + (v - std::floor(v))); }

void TDateTimePicker::SetFormat(const std::string& v)
{
    FFormat = v;
    // Keeps the selected field inside the new format's field count; with no fields it becomes 0.
    FField = std::min(FField, std::max(0, FieldCount() - 1));
    Invalidate();
}

void TDateTimePicker::SetShowCheckbox(bool v)
{
    FShowCheckbox = v;
    Invalidate();
}

void TDateTimePicker::SetChecked(bool v)
{
    FChecked = v;
    Invalidate();
}

void TDateTimePicker::SetDateMode(TDTDateMode v)
{
    FDateMode = v;
    Invalidate();
}

// --- fields ------------------------------------------------------------------------------

std::vector<TDateTimePicker::Segment> TDateTimePicker::Segments() const
{
    // Splits the format into segments: each run of one field letter becomes a field whose token is
    // the run, while quoted text and other characters are merged into literal segments of kind 0.
    // "dd'.'MM yyyy" gives d "dd", literal ".", M "MM", literal " ", y "yyyy". An unclosed quote
    // takes the rest of the format as literal text.
    const std::string f = FFormat.empty() ? DefaultFormat(FKind) : FFormat;
    std::vector<Segment> out;
    auto literal = [&](const std::string& s) {
        if (!out.empty() && out.back().kind == 0) out.back().token += s;
        else out.push_back({0, s});
    };
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == '\'') {
            const std::size_t end = f.find('\'', i + 1);
            literal(f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1));
            i = end == std::string::npos ? f.size() : end + 1;
        } else if (IsFieldLetter(c)) {
            std::size_t j = i;
            while (j < f.size() && f[j] == c) ++j;
            out.push_back({c, f.substr(i, j - i)});
            i = j;
        } else {
            literal(std::string(1, c));
            ++i;
        }
    }
    return out;
}

std::string TDateTimePicker::SegmentText(const Segment& s) const
{
    // The token's length picks the form: "d" gives "5", "dd" gives "05", "ddd" the short day name,
    // and four or more letters the long name, with the day of week less one used as the index. One
    // or two 'y' give the last two digits, so 2024 shows "24". A single 't' shows the first
    // character of the AM or PM string.
    if (s.kind == 0) return s.token;
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    rtl::DecodeDate(FDateTime, y, mo, d);
    rtl::DecodeTime(FDateTime, h, mi, se, ms);
    const std::size_t n = s.token.size();
    switch (s.kind) {
    case 'd':
        if (n >= 4) return fs.LongDayNames[rtl::DayOfWeek(FDateTime) - 1];
        if (n == 3) return fs.ShortDayNames[rtl::DayOfWeek(FDateTime) - 1];
        return n == 2 ? Pad2(d) : std::to_string(d);
    case 'M':
        if (n >= 4) return fs.LongMonthNames[mo - 1];
        if (n == 3) return fs.ShortMonthNames[mo - 1];
        return n == 2 ? Pad2(mo) : std::to_string(mo);
    case 'y': return n <= 2 ? Pad2(y % 100) : std::to_string(y);
    case 'H': return n == 2 ? Pad2(h) : std::to_string(h);
    case 'h': {
        // Hour 0 shows as 12 and hour 13 as 1.
        const int h12 = h % 12 == 0 ? 12 : h % 12;
        return n == 2 ? Pad2(h12) : std::to_string(h12);
    }
    case 'm': return n == 2 ? Pad2(mi) : std::to_string(mi);
    case 's': return n == 2 ? Pad2(se) : std::to_string(se);
    case 't': {
        const std::string& am = h < 12 ? fs.TimeAMString : fs.TimePMString;
        return n == 1 ? am.substr(0, 1) : am;
    }
    default: return {};
    }
}

std::string TDateTimePicker::DisplayText() const
{
    std::string s;
    for (const Segment& seg : Segments()) s += SegmentText(seg);
    return s;
}

int TDateTimePicker::FieldCount() const
{
    int n = 0;
    for (const Segment& s : Segments()) n += s.kind != 0;
    return n;
}

// Maps a field index, which counts only fields, to its index among all segments: for d "." M,
// field 1 is segment 2. An index past the last field gives -1.
int TDateTimePicker::SegmentOfField(int field) const
{
    const std::vector<Segment> segs = Segments();
    int n = 0;
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (segs[i].kind != 0 && n++ == field) return static_cast<int>(i);
    return -1;
}

void TDateTimePicker::SetFieldIndex(int v)
{
    // Clamps rather than wraps, so Left on the first field stays there.
    FField = std::clamp(v, 0, std::max(0, FieldCount() - 1));
    FTyped = -1;
    Invalidate();
}

void TDateTimePicker::StepField(int delta)
{
    const int si = SegmentOfField(FField);
    if (si < 0) return;
    const char kind = Segments()[static_cast<std::size_t>(si)].kind;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    rtl::DecodeDate(FDateTime, y, mo, d);
    rtl::DecodeTime(FDateTime, h, mi, se, ms);
    // Wraps v cyclically into lo..hi, negatives included: wrap(0, 1, 12) = 1 + ((-1 % 12) + 12) %
    // 12 = 12.
    auto wrap = [](int v, int lo, int hi) { return lo + (((v - lo) % (hi - lo + 1)) + (hi - lo + 1)) % (hi - lo + 1); };
    switch (kind) {
    // Days wrap within the current month, years clamp to 1..9999, and both hour fields step the
    // 24-hour value, so a 12-hour field also passes through the other half of the day. 't' toggles
    // AM/PM by 12 hours, whatever the step's sign.
    case 'd': d = wrap(d + delta, 1, rtl::DaysInMonth(y, mo)); break;
    case 'M': mo = wrap(mo + delta, 1, 12); break;
    case 'y': y = std::clamp(y + delta, 1, 9999); break;
    case 'H':
    case 'h': h = wrap(h + delta, 0, 23); break;
    case 't': h = (h + 12) % 24; break;
    case 'm': mi = wrap(mi + delta, 0, 59); break;
    case 's': se = wrap(se + delta, 0, 59); break;
    default: return;
    }
    // Changing month or year can leave the day past the month's end: stepping Jan 31 to February
    // clamps the day to 28 or 29. Seconds are kept and milliseconds are dropped.
    d = std::min(d, rtl::DaysInMonth(y, mo));
    UserChanged(rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, se, 0));
}

void TDateTimePicker::TypeDigit(int digit)
{
    const int si = SegmentOfField(FField);
    if (si < 0) return;
    const char kind = Segments()[static_cast<std::size_t>(si)].kind;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    rtl::DecodeDate(FDateTime, y, mo, d);
    rtl::DecodeTime(FDateTime, h, mi, se, ms);
    int max = 59;
    switch (kind) {
    case 'd': max = rtl::DaysInMonth(y, mo); break;
    case 'M': max = 12; break;
    case 'y': max = 9999; break;
    case 'H': max = 23; break;
    case 'h': max = 12; break;
    case 'm':
    case 's': break;
    default: return;
    }
    // Digits build up in FTyped until the number would pass the field's maximum; then the new
    // digit starts over. In a month field, typing 1 sets January; a following 3 would make 13, so
    // the month becomes 3.
    int v = FTyped < 0 ? digit : FTyped * 10 + digit;
    if (v > max) v = digit;
    FTyped = v;
    if (kind == 'y') {
        // A year is applied only once it reaches four digits, so 2, 0, 2, 4 sets 2024 and clears
        // the buffer. A leading zero in a day, month or 12-hour field stays pending, so 0 then 5
        // gives 5.
        if (v < 1000) return;  // a year is taken when its four digits are in
        y = v;
        FTyped = -1;
    } else if ((kind == 'd' || kind == 'M' || kind == 'h') && v == 0) {
        return;
    } else if (kind == 'd') {
        d = v;
    } else if (kind == 'M') {
        mo = v;
    } else if (kind == 'H') {
        h = v;
    } else if (kind == 'h') {
        // Keeps the half of the day: at 15:00, typing 9 sets 21:00, and typing 12 sets 12:00
        // because 12 % 12 is 0.
        h = (h >= 12 ? 12 : 0) + v % 12;
    } else if (kind == 'm') {
        mi = v;
    } else {
        se = v;
    }
    d = std::min(d, rtl::DaysInMonth(y, mo));
    // The change notification runs OnChange, whose handler may call SetDateTime, which clears
    // FTyped. The pending digits are put back so the next digit still extends the same number.
    const int typed = FTyped;
    UserChanged(rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, se, 0));
    FTyped = typed;
}

// Every edit by the user comes through here, and its DTN_DATETIMECHANGE reaches Dispatch, which
// raises OnChange.
void TDateTimePicker::UserChanged(rtl::TDateTime v)
{
    FDateTime = v;
    Invalidate();
    Notify(DTN_DATETIMECHANGE);
}

void TDateTimePicker::Notify(int code)
{
    TNMDateTime rec;
    rec.hwndFrom = Handle();
    rec.code = code;
    // The value is reported as invalid while a shown check box is unchecked.
    rec.valid = !FShowCheckbox || FChecked;
    rec.value = FDateTime;
    Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&rec));
}

void TDateTimePicker::Change()
{
    if (const auto handler = OnChange) handler(this);
}

// --- popup --------------------------------------------------------------------------------

void TDateTimePicker::DropDown()
{
    // Opens only for date pickers, only once at a time, and only when the picker has a parent. The
    // popup closed earlier is freed here, outside its own mouse handler.
    if (FKind != TDateTimeKind::dtkDate || FPopup || !Parent()) return;
    delete FClosedPopup;
    FClosedPopup = nullptr;
    FPopup = new TMonthPopup(this, FDateTime);
    Notify(DTN_DROPDOWN);
}

void TDateTimePicker::CloseUp(rtl::TDateTime chosen)
{
    if (!FPopup) return;
    // Hidden now and freed later: the popup may be inside its own mouse handler.
    FPopup->SetVisible(false);
    delete FClosedPopup;
    FClosedPopup = FPopup;
    FPopup = nullptr;
    // A chosen value of zero leaves the date alone; otherwise the chosen day is combined with the
    // current time of day. The hidden popup is freed at the next DropDown or in the destructor.
    if (chosen != 0) UserChanged(std::floor(chosen) + Time());
    Notify(DTN_CLOSEUP);
}

// --- input -------------------------------------------------------------------------------

void TDateTimePicker::KeyDown(uint16_t& key, TShiftState shift)
{
    // Setting key to 0 marks a key as handled. Escape is kept only when it closes the popup, so
    // otherwise it still reaches the form.
    const rtl::TFreeWatch self(this);   // OnKeyDown may free the control
    TCustomControl::KeyDown(key, shift);
    if (self.Gone()) return;
    switch (key) {
    case VK_LEFT: SetFieldIndex(FField - 1); key = 0; break;
    case VK_RIGHT: SetFieldIndex(FField + 1); key = 0; break;
    case VK_UP: StepField(1); key = 0; break;
    case VK_DOWN:
        if (shift.Contains(TShiftStateItem::ssAlt)) DropDown();
        else StepField(-1);
        key = 0;
        break;
    case VK_F4: DroppedDown() ? CloseUp() : DropDown(); key = 0; break;
    case VK_ESCAPE:
        if (DroppedDown()) {
            CloseUp();
            key = 0;
        }
        break;
    default: break;
    }
}

void TDateTimePicker::KeyPress(char16_t& key)
{
    const rtl::TFreeWatch self(this);   // OnKeyPress may free the control
    TCustomControl::KeyPress(key);
    if (self.Gone()) return;
    if (key >= u'0' && key <= u'9') {
        TypeDigit(key - u'0');
        key = 0;
    } else if (key == u' ' && FShowCheckbox) {
        FChecked = !FChecked;
        Invalidate();
        Notify(DTN_DATETIMECHANGE);
        key = 0;
    }
}

// Centered vertically at the left inside the border, and empty when there is no check box.
TRect TDateTimePicker::CheckboxRect() const
{
    if (!FShowCheckbox) return TRect();
    const int top = (Height() - kCheck) / 2;
    return TRect(kBorder + 2, top, kBorder + 2 + kCheck, top + kCheck);
}

TRect TDateTimePicker::ButtonRect() const
{
    return TRect(Width() - kBorder - kButton, kBorder, Width() - kBorder, Height() - kBorder);
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TCustomControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft) return;
    // Focus is taken first so that the selected field is highlighted; Paint highlights only while
    // focused.
    if (CanFocus() && !Focused()) SetFocus();
    const TPoint p{x, y};
    if (FShowCheckbox && PtInRect(CheckboxRect(), p)) {
        FChecked = !FChecked;
        Invalidate();
        Notify(DTN_DATETIMECHANGE);
        return;
    }
    if (PtInRect(ButtonRect(), p)) {
        if (FKind == TDateTimeKind::dtkDate && FDateMode == TDTDateMode::dmComboBox) {
            DroppedDown() ? CloseUp() : DropDown();
        } else {
            const TRect b = ButtonRect();
            // The spin button's upper half steps up and its lower half steps down, the same split
            // Paint draws.
            StepField(y < b.Top + b.Height() / 2 ? 1 : -1);
        }
        return;
    }
    // The field under the point.
    TBitmap probe(1, 1);
    // Text is measured on a 1x1 bitmap with the control's font, starting at the same left edge
    // Paint uses, so a hit lands on the field drawn there.
    probe.Canvas()->Font()->Assign(Font());
    int left = kBorder + (FShowCheckbox ? kCheck + 6 : 2), field = 0;
    for (const Segment& s : Segments()) {
        const int w = probe.Canvas()->TextWidth(SegmentText(s));
        if (s.kind != 0) {
            if (x < left + w) {
                SetFieldIndex(field);
                return;
            }
            ++field;
        }
        left += w;
    }
    // A click right of all the text selects the last field; with no fields, -1 is clamped to 0.
    SetFieldIndex(field - 1);
}

void TDateTimePicker::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    // The control asks for arrow keys and characters, so a dialog does not use them to move focus.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    // Notifications sent by Notify come back here and become the OnChange, OnDropDown and
    // OnCloseUp events. They are not passed to the base class.
    case CN_NOTIFY: {
        const auto* rec = reinterpret_cast<const TNMDateTime*>(m.LParam);
        if (!rec) return;
        if (rec->code == DTN_DATETIMECHANGE) Change();
        else if (rec->code == DTN_DROPDOWN) {
            if (const auto handler = OnDropDown) handler(this);
        } else if (rec->code == DTN_CLOSEUP) {
            if (const auto handler = OnCloseUp) handler(this);
        }
        return;
    }
    case WM_KILLFOCUS:
        // Losing focus drops half-typed digits, so the next digit starts a new number.
        FTyped = -1;
        Invalidate();
        break;
    case WM_SETFOCUS: Invalidate(); break;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TDateTimePicker::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    if (Ctl3D()) {
        // BF_ADJUST shrinks r to inside the sunken edge; the flat frame shrinks it by one pixel
        // instead.
        c->DrawEdge(r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    } else {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        InflateRect(r, -1, -1);
    }
    if (FShowCheckbox) {
        TRect cb = CheckboxRect();
        c->DrawFrameControl(cb, DFC_BUTTON, DFCS_BUTTONCHECK | (FChecked ? uint32_t(DFCS_CHECKED) : 0u));
    }
    TRect b = ButtonRect();
    if (FKind == TDateTimeKind::dtkDate && FDateMode == TDTDateMode::dmComboBox) {
        c->DrawFrameControl(b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FPopup ? uint32_t(DFCS_PUSHED) : 0u));
    } else {
        TRect up(b.Left, b.Top, b.Right, b.Top + b.Height() / 2);
        TRect down(b.Left, up.Bottom, b.Right, b.Bottom);
        c->DrawFrameControl(up, DFC_SCROLL, DFCS_SCROLLUP);
        c->DrawFrameControl(down, DFC_SCROLL, DFCS_SCROLLDOWN);
    }
    c->Font()->Assign(Font());
    // Text is greyed while a shown check box is unchecked or the control is disabled. The current
    // field is highlighted only when focused and not grey.
    const bool grey = (FShowCheckbox && !FChecked) || !Enabled();
    int x = kBorder + (FShowCheckbox ? kCheck + 6 : 2), field = 0;
    const int th = c->TextHeight("0");
    const int y = (Height() - th) / 2;
    c->SetBkMode(TRANSPARENT);
    for (const Segment& s : Segments()) {
        const std::string text = SegmentText(s);
        const int w = c->TextWidth(text);
        const bool current = s.kind != 0 && field == FField && Focused() && !grey;
        if (current) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Brush()->SetColor(clHighlight);
            c->FillRect(TRect(x, y, x + w, y + th));
        }
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Font()->SetColor(current ? clHighlightText : (grey ? clGrayText : Font()->Color()));
        c->TextOut(x, y, text);
        if (s.kind != 0) ++field;
        x += w;
    }
}

// --- month popup ------------------------------------------------------------------------------

namespace {
// Cell size of a day, the height of the month title and day-name rows, and the padding around the
// grid.
constexpr int kCellW = 24, kCellH = 16, kHead = 36, kPad = 4;
}

TMonthPopup::TMonthPopup(TDateTimePicker* picker, rtl::TDateTime date) : TCustomControl(nullptr), FPicker(picker)
{
    int d = 0;
    rtl::DecodeDate(date, FYear, FMonth, d);
    SetColor(clWindow);
    SetVisible(false);
    SetParent(picker);
    SetPopupWindow(this, TPopupWindowOptions{true, false});
    const TPoint at = picker->ClientToScreen(TPoint{0, picker->Height()});
    // Opens just below the picker in screen coordinates, seven cells wide and six rows high, which
    // is the most weeks a month can span.
    SetBounds(at.X, at.Y, 7 * kCellW + 2 * kPad, kHead + 6 * kCellH + kPad);
    SetVisible(true);
}

void TMonthPopup::ShowMonth(int delta)
{
    // Moves by delta months and carries into the year: January with -1 gives m = -1, the year
    // falls by (11 + 1) / 12 = 1 and the month becomes 12; December with +1 gives m = 12, the next
    // year and month 1.
    int m = FMonth - 1 + delta;
    FYear += m >= 0 ? m / 12 : -((11 - m) / 12);
    FMonth = ((m % 12) + 12) % 12 + 1;
    Invalidate();
}

TRect TMonthPopup::DayRect(int day) const
{
    // The weekday of the 1st, less one, is the column of day 1. If that offset is 3, day 10 has
    // index 12: column 5, row 1.
    const int first = rtl::DayOfWeek(rtl::EncodeDate(FYear, FMonth, 1)) - 1;
    const int i = first + day - 1;
    const int x = kPad + (i % 7) * kCellW, y = kHead + (i / 7) * kCellH;
    return TRect(x, y, x + kCellW, y + kCellH);
}

void TMonthPopup::Paint()
{
    TCanvas* c = Canvas();
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    TRect r = ClientRect();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    c->Font()->Assign(FPicker->Font());
    c->SetBkMode(TRANSPARENT);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    // The title band runs from y 2 to 18, and MouseDown treats clicks above 18 as clicks on the
    // "<" and ">" arrows.
    TRect head(kPad, 2, Width() - kPad, 18);
    c->DrawText(fs.LongMonthNames[FMonth - 1] + " " + std::to_string(FYear), head, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    c->DrawText("<", head, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    c->DrawText(">", head, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    for (int i = 0; i < 7; ++i) {
        TRect cell(kPad + i * kCellW, 18, kPad + (i + 1) * kCellW, kHead);
        c->DrawText(fs.ShortDayNames[i].substr(0, 2), cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    int sy = 0, sm = 0, sd = 0;
    rtl::DecodeDate(FPicker->DateTime(), sy, sm, sd);
    for (int day = 1; day <= rtl::DaysInMonth(FYear, FMonth); ++day) {
        TRect cell = DayRect(day);
        // Only the picker's current date is highlighted, and only when the month shown contains
        // it.
        const bool selected = sy == FYear && sm == FMonth && sd == day;
        if (selected) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Brush()->SetColor(clHighlight);
            c->FillRect(cell);
            c->Brush()->SetStyle(TBrushStyle::bsClear);
        }
        c->Font()->SetColor(selected ? clHighlightText : FPicker->Font()->Color());
        c->DrawText(std::to_string(day), cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void TMonthPopup::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TCustomControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft) return;
    if (y < 18) {
        // The arrows are hit within one cell's width of either edge; clicks elsewhere in the title
        // do nothing.
        if (x < kPad + kCellW) ShowMonth(-1);
        else if (x >= Width() - kPad - kCellW) ShowMonth(1);
        return;
    }
    for (int day = 1; day <= rtl::DaysInMonth(FYear, FMonth); ++day)
        if (PtInRect(DayRect(day), TPoint{x, y})) {
            // CloseUp hides this popup while its handler is still running, which is why the picker
            // defers freeing it.
            FPicker->CloseUp(rtl::EncodeDate(FYear, FMonth, day));
            return;
        }
}

} // namespace gui
