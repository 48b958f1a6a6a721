// grdspin: the spin cell editor's value kinds, stepping, key filter and layout.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gridbase/grdspin.h"
#include "gridbase/ExUtil.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"

namespace gridbase {

using namespace gui;

namespace {

// The separator is read on each call, so a changed locale takes effect at once.
char DecimalSep() { return rtl::FormatSettings().DecimalSeparator; }

// 1-based position of c in s, 0 when absent.
int Pos(char c, const std::string& s)
{
    // Worked: Pos('/', "12/05/2020") is 3.
    const std::size_t p = s.find(c);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// 1-based position of the next c after 1-based position from, 0 when none.
int NextSeparatorPos(char c, const std::string& s, int from)
{
    // A from of 0 means there is no first separator, so there is no next one either.
    if (from <= 0) return 0;
    // Searching from 0-based index from starts just after the 1-based position. With "12/05/2020"
    // and from = 3, the search begins at '0' and finds the second '/', returning 6.
    const std::size_t p = s.find(c, static_cast<std::size_t>(from));
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// The separator the date text shows: the short date format's own ('/'
// stands for the locale's date separator, any other is written as it is).
char ShownDateSeparator()
{
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    // The first character of the format that is not Y, M or D decides. "dd.mm.yyyy" gives '.', and
    // "dd/mm/yyyy" gives the locale's separator; a format made only of letters falls back to it
    // too.
    for (char f : fs.ShortDateFormat) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(f)));
        if (u == 'Y' || u == 'M' || u == 'D') continue;
        return f == '/' || f == '"' || f == '\'' ? fs.DateSeparator : f;
    }
    return fs.DateSeparator;
}

std::string Trimmed(const std::string& s)
{
    // Every byte up to and including the space counts as blank, control characters included.
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

bool ReadInt(const std::string& s, int& v)
{
    int32_t x = 0;
    if (!rtl::TryStrToInt(Trimmed(s), x)) return false;
    v = x;
    return true;
}

// A number written with the locale's decimal separator.
bool ReadFloat(const std::string& text, double& v)
{
    std::string s = Trimmed(text);
    if (s.empty()) return false;
    const char sep = DecimalSep();
    // With a comma locale, "1,5" reads as 1.5, while "1.5" is refused so that a point can't pass
    // as the separator.
    if (sep != '.') {
        if (s.find('.') != std::string::npos) return false;
        for (char& c : s)
            if (c == sep) c = '.';
    }
    return rtl::TryStrToFloat(s, v);
}

std::string WriteFloat(double v, int precision)
{
    // Precision 0 writes the shortest form; above 0 it writes the fixed form with that many
    // decimals, as in 1.25 at precision 2.
    std::string s = precision == 0 ? rtl::FloatToStr(v)
                                   : rtl::FloatToStrF(v, rtl::TFloatFormat::ffFixed, 15, precision);
    const char sep = DecimalSep();
    // The point in the written number becomes the locale's separator, the form ReadFloat reads
    // back.
    if (sep != '.')
        for (char& c : s)
            if (c == '.') c = sep;
    return s;
}

// A date in the order of the locale's short date format.
bool ReadDate(const std::string& text, rtl::TDateTime& v)
{
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    std::string fmt = rtl::UpperCase(fs.ShortDateFormat);
    // Each field's place in the format fixes its place in the text, and without all three letters
    // no date reads.
    const std::size_t pd = fmt.find('D'), pm = fmt.find('M'), py = fmt.find('Y');
    if (pd == std::string::npos || pm == std::string::npos || py == std::string::npos) return false;
    const char sep = ShownDateSeparator();
    std::vector<std::string> parts;
    std::string cur;
    for (char c : Trimmed(text)) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    // The text needs exactly three parts, so "12/05" and "1/2/3/4" both fail.
    if (parts.size() != 3) return false;
    struct Field {
        std::size_t at;
        int* value;
    };
    int d = 0, m = 0, y = 0;
    Field fields[3] = {{pd, &d}, {pm, &m}, {py, &y}};
    // Sorting by position maps the parts to the fields. With "MM/DD/YYYY", the text "12/05/2020"
    // gives month 12, day 5 and year 2020.
    std::sort(std::begin(fields), std::end(fields), [](const Field& a, const Field& b) { return a.at < b.at; });
    for (int i = 0; i < 3; ++i)
        if (!ReadInt(parts[static_cast<std::size_t>(i)], *fields[i].value)) return false;
    // A year of one or two digits is the platform's date conversion's: 00..49
    // in 2000..2049, 50..99 in 1950..1999; a longer one is as written.
    for (int i = 0; i < 3; ++i)
        if (fields[i].value == &y && y >= 0 && y < 100 && Trimmed(parts[static_cast<std::size_t>(i)]).size() <= 2)
            y += y < 50 ? 2000 : 1900;
    // The encoder refuses impossible days, so February 31 fails rather than rolling over.
    return rtl::TryEncodeDate(y, m, d, v);
}

// A time of day: hours, minutes and optional seconds.
bool ReadTime(const std::string& text, rtl::TDateTime& v)
{
    const char sep = rtl::FormatSettings().TimeSeparator;
    std::vector<std::string> parts;
    std::string cur;
    for (char c : Trimmed(text)) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    // The text takes two or three parts, so "13:05" reads as 13:05:00. The encoder refuses
    // out-of-range fields such as hour 25.
    if (parts.size() < 2 || parts.size() > 3) return false;
    int h = 0, n = 0, s = 0;
    if (!ReadInt(parts[0], h) || !ReadInt(parts[1], n)) return false;
    if (parts.size() == 3 && !ReadInt(parts[2], s)) return false;
    return rtl::TryEncodeTime(h, n, s, 0, v);
}

// The calendar runs from year 1 to year 9999: a step that would leave it
// leaves the date as it is (the date encoding refuses such years).
bool InCalendar(int year) { return year >= 1 && year <= 9999; }

// Same day and month, the year moved; a day the year lacks raises the
// date error.
rtl::TDateTime ShiftYear(int delta, rtl::TDateTime date)
{
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(date, y, m, d);
    if (!InCalendar(y + delta)) return date;
    // The time of day carries over as the date's fraction added back.
    return rtl::EncodeDate(y + delta, m, d) + (date - std::floor(date));
}

rtl::TDateTime ShiftMonth(int delta, rtl::TDateTime date)
{
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(date, y, m, d);
    // The month goes zero-based so that floor division carries the year. January (0) minus one
    // gives -1, the year drops by (11 + 1) / 12 = 1, and the month wraps to 12.
    int month = m - 1 + delta;
    y += month >= 0 ? month / 12 : -((11 - month) / 12);
    if (!InCalendar(y)) return date;
    month = ((month % 12) + 12) % 12 + 1;
    // The day is capped at the target month's length, so January 31 plus one month gives the last
    // day of February.
    d = std::min(d, rtl::DaysInMonth(y, month));
    return rtl::EncodeDate(y, month, d) + (date - std::floor(date));
}

rtl::TDateTime ShiftDay(int delta, rtl::TDateTime date)
{
    const double day = std::floor(date) + delta;
    // A day past either end of the calendar leaves the date as it is.
    if (day < rtl::EncodeDate(1, 1, 1) || day > rtl::EncodeDate(9999, 12, 31)) return date;
    return date + delta;
}

// An integer stepped without overflow: it stops at the ends of int.
int StepInt(int v, int64_t delta)
{
    // The sum is taken in 64 bits, so StepInt(INT32_MAX, 1) stays at INT32_MAX instead of
    // wrapping.
    const int64_t sum = v + delta;
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

} // namespace

TGrdSpinEdit::TGrdSpinEdit(rtl::TComponent* owner) : TCustomMaskEdit(owner)
{
    // The editor owns and parents the strip and makes itself the strip's FocusControl, so pressing
    // an arrow focuses the editor.
    FButton = new TGrdSpinButton(this);
    FButton->SetBounds(0, 0, 15, 17);
    FButton->SetVisible(true);
    FButton->SetParent(this);
    FButton->SetFocusControl(this);
    // Through the virtual slots, so that descendants get the clicks.
    FButton->OnUpClick = [this](rtl::TObject* s) { UpButtonClick(s); };
    FButton->OnDownClick = [this](rtl::TObject* s) { DownButtonClick(s); };
    // The arrows start as SpinFlat and SpinTransparent say (a form stores
    // only values other than these defaults, so their setters may never run).
    for (TExTimerSpeedButton* arrow : {FButton->UpButton(), FButton->DownButton()}) {
        arrow->SetFlat(FSpinFlat);
        arrow->SetTransparent(FSpinTransparent);
    }
    // "0" is a starting text every kind handles: Value, FloatValue and TimeValue give 0, and
    // DateValue gives now.
    SetText("0");
    FControlStyle.Exclude(TControlStyleItem::csSetCaption);
    // This places the strip and the formatting rectangle for the starting size.
    Resized();
}

// Resized tests FButton, so clearing it makes any later resize during teardown skip the strip.
TGrdSpinEdit::~TGrdSpinEdit() { FButton = nullptr; }

bool TGrdSpinEdit::Loading() const { return ComponentState().Contains(rtl::TComponentStateItem::csLoading); }

// --- values -----------------------------------------------------------------------------

int TGrdSpinEdit::CheckValue(int v) const
{
    // Worked: with bounds 0 and 100, 150 becomes 100 and -5 becomes 0. With 0 and 0, the defaults
    // for dates, every value passes.
    if (FMinValue == FMaxValue) return v;
    if (v <= FMinValue) return FMinValue;
    if (v >= FMaxValue) return FMaxValue;
    return v;
}

double TGrdSpinEdit::CheckFloatValue(double v) const
{
    if (FMinFloatValue == FMaxFloatValue) return v;
    if (v <= FMinFloatValue) return FMinFloatValue;
    if (v >= FMaxFloatValue) return FMaxFloatValue;
    return v;
}

rtl::TDateTime TGrdSpinEdit::CheckDateValue(rtl::TDateTime v) const
{
    if (FMinDateValue == FMaxDateValue) return v;
    if (v <= FMinDateValue) return FMinDateValue;
    if (v >= FMaxDateValue) return FMaxDateValue;
    return v;
}

int TGrdSpinEdit::Value()
{
    int v = 0;
    return ReadInt(Text(), v) ? v : FMinValue;
}

void TGrdSpinEdit::SetValue(int v)
{
    // A caller's handler told of the change may free the editor.
    rtl::TFreeWatch self(this);
    // The value is clamped before it is written, so a number set through here always shows within
    // the bounds.
    SetText(std::to_string(CheckValue(v)));
    // With the editor off, the whole text ends up selected.
    if (!self.Gone() && !FEditorEnabled) SelectAll();
}

double TGrdSpinEdit::FloatValue()
{
    double v = 0;
    return ReadFloat(Text(), v) ? v : FMinFloatValue;
}

void TGrdSpinEdit::SetFloatValue(double v) { SetText(WriteFloat(CheckFloatValue(v), FPrecision)); }

rtl::TDateTime TGrdSpinEdit::DateValue()
{
    const std::string t = Text();
    if (t == "0" || t.empty()) return rtl::Now();
    rtl::TDateTime v = 0;
    return ReadDate(t, v) ? v : FMinDateValue;
}

void TGrdSpinEdit::SetDateValue(rtl::TDateTime v)
{
    // While loading, only the value is kept, unclamped; Loaded writes the text later.
    FDateValue = v;
    if (Loading()) return;
    FDateValue = CheckDateValue(v);
    // The caret goes back after the text changes, so a repeated step keeps working on the same
    // field.
    const int caret = SelStart();
    const rtl::TFreeWatch self(this);  // the change's handlers may free the editor
    SetText(rtl::DateToStr(FDateValue));
    if (!self.Gone()) SetSelStart(caret);
}

rtl::TDateTime TGrdSpinEdit::TimeValue()
{
    rtl::TDateTime v = 0;
    return ReadTime(Text(), v) ? v : 0;
}

void TGrdSpinEdit::SetTimeValue(rtl::TDateTime v)
{
    FTimeValue = v;
    if (Loading()) return;
    const int caret = SelStart();
    const rtl::TFreeWatch self(this);  // the change's handlers may free the editor
    // Only the fraction is shown, so a value of 1.5 writes 12:00:00.
    SetText(rtl::TimeToStr(v - std::floor(v)));
    if (!self.Gone()) SetSelStart(caret);
}

void TGrdSpinEdit::SetSpinType(TGrdSpinType v)
{
    // The type is set first, so each branch reads the old text in the new kind and writes it back.
    // For example, "5" turned float at precision 2 becomes "5.00".
    FSpinType = v;
    switch (v) {
    case TGrdSpinType::sptNormal: SetValue(Value()); break;
    case TGrdSpinType::sptFloat: SetFloatValue(FloatValue()); break;
    case TGrdSpinType::sptDate: SetDateValue(DateValue()); break;
    case TGrdSpinType::sptTime: SetTimeValue(TimeValue()); break;
    }
}

void TGrdSpinEdit::SetPrecision(int v)
{
    FPrecision = v;
    // Other kinds ignore the precision, so their text is not touched.
    if (FSpinType == TGrdSpinType::sptFloat) SetFloatValue(FloatValue());
}

// --- stepping -----------------------------------------------------------------------------

void TGrdSpinEdit::StepDate(int delta)
{
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    const std::string fmt = rtl::UpperCase(fs.ShortDateFormat);
    FUsDates = fmt.find('M') < fmt.find('D');
    // The field under the caret, in the order of Y, M and D in the format
    // ("yyyy-mm-dd" as well as "mm/dd/yyyy" and "dd.mm.yyyy").
    std::string order;
    for (char f : fmt)
        if ((f == 'Y' || f == 'M' || f == 'D') && order.find(f) == std::string::npos) order += f;
    // A format that lacks one of the letters falls back to month-day-year or day-month-year order.
    if (order.size() != 3) order = FUsDates ? "MDY" : "DMY";
    const std::string t = Text();
    const int c = SelStart();
    const char sep = ShownDateSeparator();
    const int p1 = Pos(sep, t);
    const int p2 = NextSeparatorPos(sep, t, p1);
    const rtl::TDateTime date = DateValue();
    // The caret's 0-based index, compared with the 1-based separator positions, picks the field.
    // For "12.05.2020", p1 = 3 and p2 = 6, so caret 0..2 selects the first field, 3..5 the second
    // and 6 on the third. Text without a separator steps the year.
    const int field = p1 > 0 && c < p1 ? 0 : p1 > 0 && c < p2 ? 1 : 2;
    const char part = order[static_cast<std::size_t>(field)];
    // For "DD.MM.YYYY" the first field is the day, so caret 1 with delta 1 turns 12.05.2020 into
    // 13.05.2020.
    const rtl::TDateTime next = part == 'M' ? ShiftMonth(delta, date) : part == 'D' ? ShiftDay(delta, date) : ShiftYear(delta, date);
    SetDateValue(next);
}

void TGrdSpinEdit::StepTime(bool up)
{
    const char sep = rtl::FormatSettings().TimeSeparator;
    const std::string t = Text();
    const int c = SelStart();
    const int p1 = Pos(sep, t);
    const int p2 = NextSeparatorPos(sep, t, p1);
    // The same caret rule picks hours or minutes. Seconds are the default, which also covers text
    // with no separator.
    double step = 1.0 / 86400;
    if (p1 > 0 && c < p1) step = 1.0 / 24;
    else if (p1 > 0 && c < p2) step = 1.0 / 1440;
    const rtl::TDateTime time = TimeValue();
    // Down adds a day less the step and then drops the whole day, wrapping at midnight: 10:00
    // minus an hour gives 1.375, then 0.375, which is 09:00. Up past 23:59:59 gives 1.0, whose
    // fraction 0 shows 00:00:00.
    rtl::TDateTime v = up ? time + step : time + 1 - step;
    if (!up && v > 1) v -= 1;
    // Whole seconds, so that the sum shows the second it means.
    SetTimeValue(std::round(v * 86400) / 86400);
}

bool TGrdSpinEdit::HoldsValue()
{
    int i = 0;
    double d = 0;
    switch (FSpinType) {
    case TGrdSpinType::sptNormal: return ReadInt(Text(), i);
    // A number that reads but is not finite counts as no value.
    case TGrdSpinType::sptFloat: return ReadFloat(Text(), d) && std::isfinite(d);
    default: return true;
    }
}

bool TGrdSpinEdit::TextReads()
{
    const std::string t = Text();
    rtl::TDateTime v = 0;
    switch (FSpinType) {
    case TGrdSpinType::sptDate: return t.empty() || t == "0" || ReadDate(t, v);
    case TGrdSpinType::sptTime: return ReadTime(t, v);
    default: return HoldsValue();
    }
}

void TGrdSpinEdit::StepUp(bool page)
{
    // A read-only editor, or text that is not a value, beeps and stays as it is.
    if (ReadOnly() || !HoldsValue()) {
        MessageBeep(0);
        return;
    }
    switch (FSpinType) {
    // page changes only the float step, to 1.0 instead of IncrementFloat; whole numbers, dates and
    // times step the same either way.
    case TGrdSpinType::sptNormal: SetValue(StepInt(Value(), FIncrement)); break;
    case TGrdSpinType::sptFloat: SetFloatValue(FloatValue() + (page ? 1.0 : FIncrementFloat)); break;
    case TGrdSpinType::sptDate: StepDate(1); break;
    case TGrdSpinType::sptTime: StepTime(true); break;
    }
}

void TGrdSpinEdit::StepDown(bool page)
{
    if (ReadOnly() || !HoldsValue()) {
        MessageBeep(0);
        return;
    }
    switch (FSpinType) {
    // The increment is negated in 64 bits, so an increment of INT32_MIN does not overflow.
    case TGrdSpinType::sptNormal: SetValue(StepInt(Value(), -int64_t{FIncrement})); break;
    case TGrdSpinType::sptFloat: SetFloatValue(FloatValue() - (page ? 1.0 : FIncrementFloat)); break;
    case TGrdSpinType::sptDate: StepDate(-1); break;
    case TGrdSpinType::sptTime: StepTime(false); break;
    }
}

// The strip's OnUpClick lands here, and each repeat of a held arrow calls it again.
void TGrdSpinEdit::UpButtonClick(rtl::TObject*) { StepUp(false); }

void TGrdSpinEdit::DownButtonClick(rtl::TObject*) { StepDown(false); }

// --- keys ---------------------------------------------------------------------------------

bool TGrdSpinEdit::AcceptsChar(char16_t& key)
{
    // Backspace (8) passes only while the editor is on.
    if (key == 8) return FEditorEnabled;
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    const char16_t dec = static_cast<unsigned char>(fs.DecimalSeparator);
    const char16_t thou = static_cast<unsigned char>(fs.ThousandSeparator);
    const char16_t tsep = static_cast<unsigned char>(fs.TimeSeparator);
    const char16_t dsep = static_cast<unsigned char>(fs.DateSeparator);
    // A date spin takes the separator its text shows too (its format may
    // write another than the locale's).
    const char16_t shownSep = static_cast<unsigned char>(ShownDateSeparator());
    const bool dateSep = FSpinType == TGrdSpinType::sptDate && key == shownSep;
    auto numberOrMinus = [](char16_t k) { return k == u'-' || rtl::IsNumberChar(k); };
    // A first pass admits the locale's separators, digits, the minus and control characters other
    // than Enter (13); the checks below take keys back out.
    bool ok = key == dec || key == thou || key == tsep || key == dsep || dateSep || numberOrMinus(key) ||
              (key < 32 && key != 13);
    auto special = [&](char16_t sep) { return sep == dec || sep == thou || sep == u'-' || sep == u'+'; };
    // Outside a time spin, a time separator passes only when it doubles as the decimal or
    // thousands separator, the minus or the plus, and never in a date spin. The date separator
    // follows the mirror rule.
    if (key == tsep && FSpinType != TGrdSpinType::sptTime)
        if (!special(tsep) || FSpinType == TGrdSpinType::sptDate) ok = false;
    if (key == dsep && FSpinType != TGrdSpinType::sptDate)
        if (!special(dsep) || FSpinType == TGrdSpinType::sptTime) ok = false;
    const std::string text = Text();
    const std::string sel = SelText();
    // A minus goes only at the start of the text and only once, unless the selection holds the
    // minus it would replace. In a date spin that shows '-' as its separator, the minus counts as
    // the separator instead.
    if (key == u'-' && !dateSep) {
        if (SelStart() != 0) ok = false;
        if (text.find('-') != std::string::npos && sel.find('-') == std::string::npos) ok = false;
    }
    switch (FSpinType) {
    case TGrdSpinType::sptNormal:
        // A whole-number spin keeps only digits and the minus.
        if (!numberOrMinus(key)) ok = false;
        break;
    case TGrdSpinType::sptFloat:
        if (key != 27 && key != 13 && key != 8) {
            if (key == thou) ok = false;
            // A second decimal separator is refused unless the selection holds the first one.
            if (key == dec && text.find(fs.DecimalSeparator) != std::string::npos &&
                sel.find(fs.DecimalSeparator) == std::string::npos)
                ok = false;
            const int p = Pos(fs.DecimalSeparator, text);
            // The decimals are full once the separator's position plus the precision reaches the
            // text's length. At precision 2, "1.25" gives p = 2 and 2 + 2 <= 4, so a digit typed
            // after the separator is refused, while "1.2" still takes one.
            if (FPrecision > 0 && p > 0 && SelStart() >= p && SelLength() == 0 && ok &&
                p + FPrecision <= static_cast<int>(text.size()))
                ok = false;
        }
        break;
    case TGrdSpinType::sptTime:
        // A time takes at most two separators.
        if (key == tsep && std::count(text.begin(), text.end(), fs.TimeSeparator) >= 2) ok = false;
        break;
    default: break;
    }
    // With the editor off, only control characters pass.
    if (!FEditorEnabled && key >= 32) ok = false;
    return ok;
}

void TGrdSpinEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    if (key == VK_RETURN && FReturnIsTab) {
        key = VK_TAB;
        // Posted messages skip the loop's key preprocessing here, so the Tab
        // goes as the key notice that moves the focus.
        PostMessage(Handle(), CN_KEYDOWN, VK_TAB, 0);
    }
    // With the editor off no key deletes text (Ctrl+Backspace included).
    if ((key == VK_DELETE || key == VK_BACK) && !FEditorEnabled) key = 0;
    TCustomMaskEdit::KeyDown(key, shift);
}

void TGrdSpinEdit::KeyPress(char16_t& key)
{
    // A refused character is cleared, with a beep, before the base sees it.
    if (!AcceptsChar(key)) {
        key = 0;
        MessageBeep(0);
        return;
    }
    TCustomMaskEdit::KeyPress(key);
}

void TGrdSpinEdit::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_KEYDOWN:
        switch (m.WParam) {
        // The arrow keys and Page Up and Page Down are consumed here and never reach the base
        // edit; the Page keys use the float page step.
        case VK_UP: StepUp(false); m.Result = 0; return;
        case VK_DOWN: StepDown(false); m.Result = 0; return;
        case VK_PRIOR: StepUp(true); m.Result = 0; return;
        case VK_NEXT: StepDown(true); m.Result = 0; return;
        default: break;
        }
        break;
    case WM_CHAR:
        // The keypad's decimal key (key data bit 22) types the locale's separator.
        if (FExcelStyleDecimalSeparator && m.WParam == '.' && (m.LParam & (LPARAM(1) << 22)))
            m.WParam = static_cast<unsigned char>(DecimalSep());
        break;
    // Every message that changes the text is refused with the editor off
    // or read-only, as typing is.
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        // Returning without calling the base drops the message, so the text stays as it is.
        if (!FEditorEnabled || ReadOnly()) return;
        break;
    case CM_ENTER:
        // On entering, the text is selected unless the left mouse button is down, that is, unless
        // a click brought the focus. With the editor off it is selected either way.
        if (AutoSelect() && (!(GetKeyState(VK_LBUTTON) < 0) || !FEditorEnabled)) SelectAll();
        break;
    case CM_EXIT: {
        // The exit's handlers may free this editor (with the control owning it).
        rtl::TFreeWatch self(this);
        // The base runs first. The text is then rewritten only when clamping changes its value:
        // "150" with bounds 0 and 100 becomes "100", while "50" stays as typed.
        TCustomMaskEdit::Dispatch(m);
        if (self.Gone()) return;
        switch (FSpinType) {
        case TGrdSpinType::sptNormal:
            if (CheckValue(Value()) != Value()) SetValue(Value());
            break;
        case TGrdSpinType::sptFloat:
            if (CheckFloatValue(FloatValue()) != FloatValue()) SetFloatValue(FloatValue());
            break;
        case TGrdSpinType::sptDate:
            if (CheckDateValue(DateValue()) != DateValue()) SetDateValue(DateValue());
            break;
        case TGrdSpinType::sptTime:
            if (CheckDateValue(TimeValue()) != TimeValue()) SetTimeValue(TimeValue());
            break;
        }
        return;
    }
    case WM_SIZE:
        TCustomMaskEdit::Dispatch(m);
        if (self.Freed()) return;
        // The strip is placed again after every resize of the editor.
        Resized();
        return;
    default: break;
    }
    TCustomMaskEdit::Dispatch(m);
}

// --- layout ----------------------------------------------------------------------------------

int TGrdSpinEdit::GetMinHeight()
{
    int sys = 0, own = 0;
    EditTextHeights(Font(), sys, own);
    // Worked: a font measuring 16 pixels both ways gives 16 + 4 + 2 = 22 without a border. A
    // single border adds four times the system border height.
    const int i = std::min(sys, own);
    if (BorderStyle() == TBorderStyle::bsSingle) return own + i / 4 + 4 * GetSystemMetrics(SM_CYBORDER) + 2;
    return own + i / 4 + 2;
}

void TGrdSpinEdit::Resized()
{
    if (!FButton) return;
    // A too-short editor is grown to the minimum height, and placing the strip waits for a call at
    // a height that fits.
    if (Height() < GetMinHeight()) {
        SetBounds(Left(), Top(), Width(), GetMinHeight());
        return;
    }
    if (Ctl3D()) {
        // With Ctl3D the strip sits at the right inside an inset of 1 pixel (no border) or 5.
        // Otherwise it sits flush right, one pixel down and three pixels shorter than the editor.
        const int e = BorderStyle() == TBorderStyle::bsNone ? 1 : 5;
        FButton->SetBounds(Width() - FButton->Width() - e, 0, FButton->Width(), Height() - e);
    } else {
        FButton->SetBounds(Width() - FButton->Width(), 1, FButton->Width(), Height() - 3);
    }
    SetEditRect();
}

void TGrdSpinEdit::SetEditRect()
{
    const int d = BorderStyle() == TBorderStyle::bsNone ? 1 : 0;
    TRect r;
    Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    r.Bottom = ClientHeight() + 1;
    // The formatting rectangle ends two pixels left of the strip, three without a border, so typed
    // text never runs under the arrows.
    r.Right = ClientWidth() - (FButton ? FButton->Width() : 0) - 2 - d;
    r.Top = d;
    r.Left = d;
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
}

// --- look ---------------------------------------------------------------------------------------

void TGrdSpinEdit::SetDirection(TSpinDirection v)
{
    FDirection = v;
    if (FButton) FButton->SetDirection(v);
    // Growing by one pixel and shrinking back forces two resizes, so the strip and the edit
    // rectangle are laid out again for the new direction.
    SetBounds(Left(), Top(), Width() + 1, Height());
    SetBounds(Left(), Top(), Width() - 1, Height());
}

void TGrdSpinEdit::SetEditAlign(TEditAlign v)
{
    FEditAlign = v;
    switch (v) {
    case TEditAlign::eaLeft: SetAlignment(TAlignment::taLeftJustify); break;
    case TEditAlign::eaRight: SetAlignment(TAlignment::taRightJustify); break;
    case TEditAlign::eaCenter: SetAlignment(TAlignment::taCenter); break;
    }
    RecreateWnd();
}

void TGrdSpinEdit::SetSpinFlat(bool v)
{
    FSpinFlat = v;
    if (!FButton) return;
    FButton->UpButton()->SetFlat(v);
    FButton->DownButton()->SetFlat(v);
}

void TGrdSpinEdit::SetSpinTransparent(bool v)
{
    FSpinTransparent = v;
    if (!FButton) return;
    FButton->UpButton()->SetTransparent(v);
    FButton->DownButton()->SetTransparent(v);
    // The same one-pixel nudge as SetDirection lays the editor out again after the arrows' look
    // has changed.
    SetBounds(Left(), Top(), Width() + 1, Height());
    SetBounds(Left(), Top(), Width() - 1, Height());
}

void TGrdSpinEdit::SetIsWinXP(bool v)
{
    FIsWinXP = v;
    if (FButton) FButton->SetIsWinXP(v);
}

void TGrdSpinEdit::Loaded()
{
    TCustomMaskEdit::Loaded();
    // During loading, the date and time setters kept only the value. The text is written now, and
    // SetSpinType reads it back and clamps it wherever that kind's setter clamps.
    if (FSpinType == TGrdSpinType::sptDate) SetText(rtl::DateToStr(FDateValue));
    if (FSpinType == TGrdSpinType::sptTime) SetText(rtl::TimeToStr(FTimeValue - std::floor(FTimeValue)));
    SetSpinType(FSpinType);
}

void TGrdSpinEdit::GetChildren(const std::function<void(rtl::TComponent*)>&, rtl::TComponent*)
{
    // The arrow strip is part of the editor, never saved with a form.
}

} // namespace gridbase
