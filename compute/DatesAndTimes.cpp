/*
 * Converts between calendar records and Julian Days on a calendar that is Julian up to the October
 * 1582 gap and Gregorian after it, steps records by calendar units, and turns records and day
 * counts into text and back. Records have no year 0 (1 BC is -1), so the year steps and the Julian
 * Day conversions skip it, while the decimal-year and formatting code work with astronomical
 * years. Stepping and adding units go through DateRecToJD and JDToCivilDateRec, then FixStepResult
 * and CheckDateRange clamp the result and throw when it leaves the supported Julian Day range.
 * FormatDateRec reads a packed option word; DatePresetWord builds such words and the text helpers
 * adjust them.
 */
#include "compute/DatesAndTimes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace compute {

namespace {

const char* const MonthNames[12] = {"January", "February", "March",     "April",
                                    "May",     "June",     "July",      "August",
                                    "September", "October", "November", "December"};

// Keeps the sign of x: Frac(-2.25) is -0.25, because trunc moves toward zero.
long double Frac(long double x) { return x - std::trunc(x); }

// These are the ten day numbers that no calendar date carries; ValidateDateRec reports them as
// code 4.
bool InOctober1582Gap(const TDateTimeRec& r)
{
    return r.Year == 1582 && r.Month == 10 && r.Day >= 5 && r.Day <= 14;
}

// The highest day number of a month.  October 1582 counts 21 days but its
// days are numbered up to 31 (4 October is followed by 15 October).
int LastDayOfMonth(int month, int year)
{
    if (year == 1582 && month == 10)
        return 31;
    return DaysInMonth(month, year);
}

// The clamps shared by the calendar steps: out of the 1582 gap, or onto
// the month's last day.
void FixStepResult(TDateTimeRec& rec)
{
    // Only codes 4 and 3 are repaired. Days 5..9 of the gap fall back to 4 and days 10..14 move on
    // to 15, so a step lands on the nearer side. A day past the end, such as 31 after moving into
    // a 30-day month, becomes that month's last day. Codes 1 and 2 are left as they are.
    int v = ValidateDateRec(rec);
    if (v == 4)
        rec.Day = rec.Day < 10 ? 4 : 15;
    else if (v == 3)
        rec.Day = LastDayOfMonth(rec.Month, rec.Year);
}

// Pads on the left only and never shortens: PadLeft("7", 2) is "07", and PadLeft("123", 2) stays
// "123".
std::string PadLeft(std::string s, std::size_t width, char fill = '0')
{
    if (s.size() < width)
        s.insert(0, width - s.size(), fill);
    return s;
}

std::string FixedText(long double value, int decimals)
{
    return rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 8, decimals);
}

TDateTimeRec JanuaryFirst(int year)
{
    TDateTimeRec r;
    r.Day = 1;
    r.Month = 1;
    r.Year = year;
    return r;
}

} // namespace

void MonthName(int month, std::string& text)
{
    // Months outside 1..12 give an empty string, which FormatDateRec then prints as an empty
    // month.
    text = (month >= 1 && month <= 12) ? MonthNames[month - 1] : "";
}

bool IsLeapYear(int year)
{
    // The Gregorian rule applies after 1582 and the Julian rule from year 1 to 1582. Years before
    // 1 are historical (no year 0), so -1, -5 and -9 are leap years, as astronomical 0, -4 and -8
    // are.
    if (year > 1582)
        return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (year >= 1)
        return year % 4 == 0;
    return (year + 1) % 4 == 0;
}

int DaysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month yields 0 days, so ValidateDateRec then rejects every positive day.
    if (month < 1 || month > 12)
        return 0;
    if (month == 2)
        return IsLeapYear(year) ? 29 : 28;
    // This is the counted length; LastDayOfMonth gives 31 for the same month, because it is the
    // highest day number that matters for validation.
    if (month == 10 && year == 1582)
        return 21;
    return days[month - 1];
}

// Julian Day from a calendar record: the month count g runs from March of
// year -4800 (astronomical), so that leap days fall at the end of a count
// year; L is the Julian-calendar day number, corrected to the Gregorian
// calendar after 14 October 1582 (Julian reckoning).
long double DateRecToJD(const TDateTimeRec& rec)
{
    // Hours as a fraction. rec.Zone is in seconds and is taken off as a day fraction at the end.
    const long double h = rec.Hour + rec.Minute / 60.0L + rec.Second / 3600.0L;
    long double y = rec.Year;
    // Historical to astronomical: -1 becomes 0, the reverse of JDToDateRec's final step.
    if (y < 0)
        y += 1;
    const long double g = (y + 4800) * 12 + rec.Month - 3;
    long double L = std::trunc((2 * (g - 12 * std::trunc(g / 12)) + 365 * g + 7) / 12) + rec.Day +
                    std::trunc(g / 48) - 32083;
    if (L > 2299170)
        L = L + std::trunc(g / 4800) - std::trunc(g / 1200) + 38;
    // Julian Days begin at noon, so the whole day count L less 0.5 is the preceding midnight; h/24
    // then adds the clock time.
    return L + h / 24 - 0.5L - rec.Zone / 86400.0L;
}

// The inverse after Meeus (Astronomical Algorithms, ch. 7), valid for JD > 0.
void JDToDateRec(int zone, TDateTimeRec& rec, long double jd, long double switchJD)
{
    rec.Zone = zone;
    // Undoes the noon offset and adds the zone, so Z is the local civil day number and Frac(d) is
    // its time of day.
    const long double d = jd + 0.5L + zone / 86400.0L;
    long double Z = std::trunc(d);
    int carry = 0;
    // SplitDayFraction can round up to a full day (carry 1). Adding that carry to Z before the
    // date is derived gives 0:00:00 of the next day instead of 24:00:00.
    SplitDayFraction(carry, rec.Hour, rec.Minute, rec.Second, Frac(d));
    Z += carry;
    long double A = Z;
    // Days from switchJD on get the Gregorian correction. JDToCivilDateRec passes
    // GregorianSwitchJD; other callers may pass another switch day.
    if (Z >= switchJD) {
        const long double alpha = std::trunc((Z - 1867216.25L) / 36524.25L);
        A = Z + 1 + alpha - std::trunc(alpha / 4);
    }
    const long double B = A + 1524;
    const long double K = std::trunc((B - 122.1L) / 365.25L);
    const long double Dn = std::trunc(365.25L * K);
    const long double E = std::trunc((B - Dn) / 30.6001L);
    rec.Day = static_cast<int32_t>(B - Dn - std::trunc(30.6001L * E));
    rec.Month = static_cast<int32_t>(E < 14 ? E - 1 : E - 13);
    rec.Year = static_cast<int32_t>(rec.Month > 2 ? K - 4716 : K - 4715);
    // Meeus yields astronomical years; years 0 and below move down by one so that no record holds
    // year 0.
    if (rec.Year <= 0)
        rec.Year -= 1;
}

void JDToCivilDateRec(int zone, TDateTimeRec& rec, long double jd)
{
    JDToDateRec(zone, rec, jd, GregorianSwitchJD);
}

int ValidateDateRec(const TDateTimeRec& rec)
{
    // Codes are 0 valid, 1 year 0, 2 month out of range, 3 day out of range and 4 day in the 1582
    // gap. Later checks overwrite earlier ones, so a bad month with a positive day reports 3 (its
    // month has 0 days), and a gap day reports 4.
    if (rec.Year == 0)
        return 1;
    int result = 0;
    if (rec.Month < 1 || rec.Month > 12)
        result = 2;
    if (rec.Day < 0 || rec.Day > LastDayOfMonth(rec.Month, rec.Year))
        result = 3;
    if (InOctober1582Gap(rec))
        result = 4;
    return result;
}

void NextYear(TDateTimeRec& rec)
{
    // Year 0 is skipped in both directions. FixStepResult then turns day 29 of February into 28 in
    // a common year.
    ++rec.Year;
    if (rec.Year == 0)
        rec.Year = 1;
    FixStepResult(rec);
    CheckDateRange(rec);
}

void PrevYear(TDateTimeRec& rec)
{
    --rec.Year;
    if (rec.Year == 0)
        rec.Year = -1;
    FixStepResult(rec);
    CheckDateRange(rec);
}

void NextMonth(TDateTimeRec& rec)
{
    // Wrapping past December goes through NextYear, whose own range check can throw before this
    // month step finishes.
    ++rec.Month;
    if (rec.Month == 13) {
        rec.Month = 1;
        NextYear(rec);
    }
    FixStepResult(rec);
    CheckDateRange(rec);
}

void PrevMonth(TDateTimeRec& rec)
{
    --rec.Month;
    if (rec.Month == 0) {
        rec.Month = 12;
        PrevYear(rec);
    }
    FixStepResult(rec);
    CheckDateRange(rec);
}

// When the date is out of range, rec is first replaced by the boundary Julian Day itself, time of
// day included, and only then is the exception thrown. A caller that catches it keeps a record at
// the limit.
void CheckDateRange(TDateTimeRec& rec)
{
    const long double jd = DateRecToJD(rec);
    if (jd < MinSupportedJD) {
        JDToCivilDateRec(rec.Zone, rec, MinSupportedJD);
        throw EUnderflow(rtl::Format("date %g underflows range (%g .. %g)", jd, MinSupportedJD,
                                     MaxSupportedJD));
    }
    if (jd > MaxSupportedJD) {
        JDToCivilDateRec(rec.Zone, rec, MaxSupportedJD);
        throw EOverflow(rtl::Format("date %g overflows range (%g .. %g)", jd, MinSupportedJD,
                                    MaxSupportedJD));
    }
}

void AddDateUnits(TDateTimeRec& rec, int unit, int count)
{
    // These are lengths in days per unit. Units 0..2 are 1/86400, 1/1440 and 1/24 of a day, and
    // the others in the table are fixed day counts. Units 8 and 9 have no fixed length and step
    // the calendar instead.
    static const long double lengths[12] = {1.0L / 86400, 1.0L / 1440, 1.0L / 24, 0.99727L, 1.0L,
                                            27.321662037L, 27.321582176L, 29.53058912L, 0, 0,
                                            365.25636024L, 365.24219879L};
    if ((unit >= 0 && unit <= 7) || unit == 10 || unit == 11) {
        // For example, unit 2 with count 36 adds 1.5 days and keeps the record's zone. Other unit
        // numbers change nothing but still pass through the range check.
        const long double jd = DateRecToJD(rec) + count * lengths[unit];
        JDToCivilDateRec(rec.Zone, rec, jd);
    } else if (unit == 8) {
        // Months are stepped one at a time and the day is clamped after each step. Day 31 of
        // January moved two months ends on day 28 or 29 of March, because the February clamp
        // carries on.
        for (int i = 0; i < std::abs(count); ++i)
            count > 0 ? NextMonth(rec) : PrevMonth(rec);
    } else if (unit == 9) {
        for (int i = 0; i < std::abs(count); ++i)
            count > 0 ? NextYear(rec) : PrevYear(rec);
    }
    CheckDateRange(rec);
}

void DateTimeToDateRec(int zone, TDateTimeRec& rec, rtl::TDateTime value)
{
    // Milliseconds are decoded but dropped, as the record has no field for them.
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
    rtl::DecodeDate(value, y, m, d);
    rtl::DecodeTime(value, hh, mm, ss, ms);
    rec.Year = y;
    rec.Month = m;
    rec.Day = d;
    rec.Hour = hh;
    rec.Minute = mm;
    rec.Second = ss;
    rec.Zone = zone;
    CheckDateRange(rec);
}

// The clock supplies universal time directly, so no daylight bias has to
// be applied here.
void UTCNowDateRec(TDateTimeRec& rec) { DateTimeToDateRec(0, rec, rtl::NowUTC()); }

void NowDateRec(int zone, TDateTimeRec& rec)
{
    UTCNowDateRec(rec);
    // Zone is in seconds, and it must be set before AddDateUnits. DateRecToJD takes the zone off
    // fields that still hold UTC, the added zone seconds cancel that, and converting back with the
    // zone leaves the fields zone seconds ahead of UTC.
    rec.Zone = zone;
    AddDateUnits(rec, 0, zone);
}

long double JDToDecimalYear(long double jd)
{
    // Works in zone 0. The result uses astronomical years, so record year -1 contributes 0. The
    // fraction is the share of the year elapsed: halfway through a year gives the year plus 0.5.
    TDateTimeRec rec;
    JDToCivilDateRec(0, rec, jd);
    const long double ya = rec.Year < 0 ? rec.Year + 1 : rec.Year;
    const long double j1 = DateRecToJD(JanuaryFirst(rec.Year));
    // The year after historical -1 is 1, since year 0 does not exist.
    const long double j2 = DateRecToJD(JanuaryFirst(rec.Year == -1 ? 1 : rec.Year + 1));
    return ya + (jd - j1) / (j2 - j1);
}

long double DecimalYearToJD(long double year)
{
    // trunc moves toward zero, so -0.5 gives Y 0 and Frac -0.5. The result then lies half the
    // length of historical year -2 before the first day of historical year -1.
    const int Y = static_cast<int>(std::trunc(year));
    long double j1, j2;
    if (Y > 0) {
        j1 = DateRecToJD(JanuaryFirst(Y));
        j2 = DateRecToJD(JanuaryFirst(Y + 1));
    } else {
        // Astronomical year Y is historical year Y - 1; negative fractions
        // count backwards from its first day.
        j1 = DateRecToJD(JanuaryFirst(Y - 1));
        j2 = DateRecToJD(JanuaryFirst(Y - 2));
    }
    return j1 + Frac(year) * std::fabs(j2 - j1);
}

void SplitDayFraction(int& days, int& hours, int& minutes, int& seconds, long double x)
{
    days = static_cast<int>(std::trunc(x));
    const long double h = 24 * (x - days);
    hours = static_cast<int>(std::trunc(h));
    const long double m = (h - hours) * 60;
    minutes = static_cast<int>(std::trunc(m));
    seconds = static_cast<int>(rtl::Round((m - minutes) * 60));
    // Rounded seconds can reach 60 and carry upward. For example, 0.9999999 gives 23 h, 59 m and
    // 59.99 s; that rounds to 60 and cascades to days 1 at 0:00:00.
    if (seconds >= 60) {
        seconds = 0;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes = 0;
        ++hours;
    }
    if (hours >= 24) {
        hours = 0;
        ++days;
    }
}

// Option word:
//   bits 28..31 date-time separator  0 " ", 1 "  ", 2 "   ", 3 "-", 4 " - ",
//                                    5 ",", 6 ", ", 7 " , ", 8 "/", 9 " / "
//   bits 24..25 month style          0 no date, 1 number, 2 "Apr", 3 "April"
//   bits 20..22 date separator       0 " ", 1 ".", 2 "/", 3 ", ", 4 "-"
//   bits 16..18 order of the parts   0 YMD, 1 YDM, 2 MYD, 3 MDY, 4 DYM, 5 DMY,
//                                    6 and 7 as 0
//   bit  13     astronomical year (1 BC = 0000, 44 BC = -0043)
//   bit  12     two-digit month and day
//   bits  8..10 time style           0 none, 1/2 day fraction with 4/5
//                                    decimals, 3 h:mm, 4 h:mm:ss
//   bits  4..5  time separator       0 " ", 1 ".", 2 ":"
//   bit   0     two-digit hour
void FormatDateRec(const TDateTimeRec& rec, uint32_t options, std::string& text)
{
    static const char* const dateTimeSeps[10] = {" ", "  ", "   ", "-", " - ",
                                                 ",", ", ", " , ", "/", " / "};
    static const char* const dateSeps[5] = {" ", ".", "/", ", ", "-"};
    static const char* const timeSeps[3] = {" ", ".", ":"};

    const unsigned dtSepCode = (options >> 28) & 0xF;
    const int monthStyle = (options >> 24) & 3;
    const unsigned dateSepCode = (options >> 20) & 7;
    // Codes 6 and 7 lay the parts out as 0 but, like every code from 2 on,
    // put "BC" after the year.
    const int orderCode = (options >> 16) & 7;
    const int order = orderCode > 5 ? 0 : orderCode;
    const bool astronomical = options & (1u << 13);
    const bool twoDigits = options & (1u << 12);
    const int timeStyle = (options >> 8) & 7;
    const unsigned timeSepCode = (options >> 4) & 3;
    const bool twoDigitHour = options & 1u;

    // Separator codes outside the tables fall back to a single space.
    const std::string dtSep = dtSepCode < 10 ? dateTimeSeps[dtSepCode] : " ";
    const std::string s = dateSepCode < 5 ? dateSeps[dateSepCode] : " ";
    const std::string ts = timeSepCode < 3 ? timeSeps[timeSepCode] : " ";
    // The time of day as a fraction of a day, used both for fractional-day dates and for time-only
    // output.
    const long double dayFraction = rec.Hour / 24.0L + rec.Minute / 1440.0L + rec.Second / 86400.0L;
    const bool fractionalDay = timeStyle == 1 || timeStyle == 2;
    const int fractionDecimals = timeStyle == 1 ? 4 : 5;

    std::string dateText;
    if (monthStyle != 0) {
        std::string yearText;
        if (astronomical) {
            // Record year -1 maps to 0 here. The minus sign is added after padding, so it does not
            // count toward the four digits.
            const int ya = rec.Year < 0 ? rec.Year + 1 : rec.Year;
            yearText = PadLeft(rtl::IntToStr(std::abs(ya)), 4);
            if (ya < 0)
                yearText = "-" + yearText;
        } else {
            // Historical years are padded to three digits, with the sign replaced by "BC".
            yearText = PadLeft(rtl::IntToStr(std::abs(rec.Year)), 3);
            if (rec.Year < 0)
                yearText = orderCode >= 2 ? yearText + " BC" : "BC " + yearText;
        }

        std::string monthText;
        if (monthStyle == 1) {
            monthText = rtl::IntToStr(rec.Month);
            if (twoDigits && rec.Month < 10)
                monthText = "0" + monthText;
        } else {
            MonthName(rec.Month, monthText);
            // The abbreviation is the first three letters of the full name; an invalid month gives
            // empty text in both name styles.
            if (monthStyle == 2)
                monthText = monthText.substr(0, 3);
        }

        std::string dayText;
        // The time of day is folded into the day number: day 5 at 18:00 with time style 1 gives
        // "5.7500", and the two-digit flag then makes it "05.7500".
        if (fractionalDay)
            dayText = FixedText(rec.Day + dayFraction, fractionDecimals);
        else
            dayText = rtl::IntToStr(rec.Day);
        if (twoDigits && rec.Day < 10)
            dayText = "0" + dayText;

        // With a full month name, a space replaces the date separator where the month comes
        // directly before the day or the year; the other separators remain.
        const bool full = monthStyle == 3;
        const std::string& Y = yearText;
        const std::string& M = monthText;
        const std::string& D = dayText;
        switch (order) {
        case 0: dateText = Y + s + M + (full ? " " : s) + D; break;
        case 1: dateText = Y + s + D + s + M; break;
        case 2: dateText = M + (full ? " " : s) + Y + s + D; break;
        case 3: dateText = M + (full ? " " : s) + D + s + Y; break;
        case 4: dateText = D + s + Y + s + M; break;
        default: dateText = D + s + M + (full ? " " : s) + Y; break;
        }
    }

    std::string timeText;
    if (timeStyle == 3 || timeStyle == 4) {
        timeText = rtl::IntToStr(rec.Hour);
        if (twoDigitHour && rec.Hour < 10)
            timeText = "0" + timeText;
        // Minutes and seconds are always two digits; only the hour depends on bit 0.
        timeText += ts + PadLeft(rtl::IntToStr(rec.Minute), 2);
        if (timeStyle == 4)
            timeText += ts + PadLeft(rtl::IntToStr(rec.Second), 2);
    } else if (fractionalDay && monthStyle == 0) {
        timeText = FixedText(dayFraction, fractionDecimals);
    }

    // The date-time separator appears only when both parts are present.
    if (!dateText.empty() && !timeText.empty())
        text = dateText + dtSep + timeText;
    else
        text = dateText.empty() ? timeText : dateText;
}

uint32_t DatePresetWord(int preset)
{
    struct Preset {
        uint32_t monthStyle, dateSep, order, timeStyle;
    };
    // Each row gives month style, date separator code, order and time style.
    static const Preset presets[9] = {{1, 4, 0, 3}, {1, 2, 0, 3}, {1, 2, 3, 3},
                                      {1, 2, 5, 3}, {1, 1, 5, 3}, {2, 0, 0, 1},
                                      {3, 0, 0, 3}, {3, 3, 3, 3}, {3, 1, 5, 3}};
    // Out-of-range presets fall back to preset 0.
    if (preset < 0 || preset > 8)
        preset = 0;
    const Preset& p = presets[preset];
    // All presets share the date-time separator code 1, astronomical years, two-digit month, day
    // and hour, and ':' between time parts. Preset 0 thus gives a four-digit year, then -MM-DD,
    // then two spaces and hh:mm.
    return (1u << 28) | (p.monthStyle << 24) | (p.dateSep << 20) | (p.order << 16) | (1u << 13) |
           (1u << 12) | (p.timeStyle << 8) | (2u << 4) | 1u;
}

void DateTimeRecToText(const TDateTimeRec& rec, int preset, bool withSeconds, std::string& text)
{
    // Adding 256 raises the time style by one. h:mm (style 3) becomes h:mm:ss (style 4), and
    // preset 5's four-decimal day fraction (style 1) becomes five decimals (style 2).
    FormatDateRec(rec, DatePresetWord(preset) + (withSeconds ? 256u : 0u), text);
}

void DateRecToText(const TDateTimeRec& rec, int preset, std::string& text)
{
    // Clearing the low twelve bits removes the time style, time separator and two-digit hour flag.
    // The date keeps its astronomical-year and two-digit flags.
    FormatDateRec(rec, DatePresetWord(preset) & ~0xFFFu, text);
}

void DateRecToYMDText(const TDateTimeRec& rec, std::string& text) { DateRecToText(rec, 0, text); }

void TimeRecToText(const TDateTimeRec& rec, bool withSeconds, std::string& text)
{
    // With month style 0 no date is printed. 1057 is time style 4 with ':' and a two-digit hour
    // (hh:mm:ss); 801 is style 3 (hh:mm).
    FormatDateRec(rec, withSeconds ? 1057u : 801u, text);
}

void TimeRecToHMText(const TDateTimeRec& rec, std::string& text) { TimeRecToText(rec, false, text); }

void ParseDHMS(const std::string& text, long double& days)
{
    static const char* const badFormat = "Invalid DHMS format ([Dd] hh:mm[:ss]).";
    std::string s = rtl::Trim(text);
    long double plain = 0;
    // A plain number such as "1.5" is taken directly as days. Anything else must follow an
    // optional minus, an optional "N d" part, then h:mm[:ss].
    if (rtl::TryStrToFloat(s, plain)) {
        if (!std::isfinite(plain))  // a number that overflowed
            throw rtl::EConvertError(badFormat);
        days = plain;
        return;
    }
    // A single remaining character cannot be a valid time text.
    if (s.size() < 2)
        throw rtl::EConvertError(badFormat);

    long double sign = 1;
    // Only a leading minus counts as a sign, and it applies to the whole sum. Positions from
    // rtl::Pos are used as 1-based, with 0 meaning absent.
    if (s[0] == '-') {
        sign = -1;
        s.erase(0, 1);
    }
    long double d = 0;
    const int dPos = rtl::Pos("d", s);
    if (dPos > 0) {
        // Whole days may pass the 32-bit range (a plain number of days may too).
        d = static_cast<long double>(rtl::StrToInt64(rtl::Trim(rtl::Copy(s, 1, dPos - 1))));
        s = rtl::Trim(rtl::Copy(s, dPos + 1));
    }

    int h = 0, m = 0, sec = 0;
    const int c1 = rtl::Pos(":", s);
    // A days-only text such as "3d" leaves s empty and parses as 3 days; leftover text without a
    // colon is rejected.
    if (c1 == 0) {
        if (!s.empty())
            throw rtl::EConvertError(badFormat);
    } else {
        h = rtl::StrToInt(rtl::Copy(s, 1, c1 - 1));
        const std::string rest = rtl::Copy(s, c1 + 1);
        const int c2 = rtl::Pos(":", rest);
        if (c2 == 0) {
            // For example, "1d 12:30" gives 1 + 12/24 + 30/1440 = 1.5208333 days. "12:30:" takes
            // its empty seconds as 0.
            m = rtl::StrToInt(rest);
        } else {
            m = rtl::StrToInt(rtl::Copy(rest, 1, c2 - 1));
            const std::string secText = rtl::Copy(rest, c2 + 1);
            sec = secText.empty() ? 0 : rtl::StrToInt(secText);
        }
        // This range check also rejects a negative hour written after a day part, such as "1d
        // -3:00".
        if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
            throw rtl::EConvertError(badFormat);
    }
    days = sign * (d + h / 24.0L + m / 1440.0L + sec / 86400.0L);
}

namespace {

// Every digit of a whole number as large as a long double holds (up to
// 4933 of them): the text is sized by a first count.
std::string WholeDigits(long double whole)
{
    const int length = std::snprintf(nullptr, 0, "%.0Lf", whole);
    std::string digits(static_cast<std::size_t>(length), '\0');
    std::snprintf(digits.data(), digits.size() + 1, "%.0Lf", whole);
    return digits;
}

} // namespace

void FormatDHMS(std::string& text, long double days)
{
    // Infinity and NaN are printed in %Lg form.
    if (!std::isfinite(days)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%Lg", days);
        text = buf;
        return;
    }
    // The whole days stay a floating number: a count typed by the user can
    // lie far beyond the integer range; only the fraction is split.
    const long double x = std::fabs(days);
    long double whole = std::trunc(x);
    int carry = 0, h = 0, m = 0, s = 0;
    // For example, -1.5 days gives "-1d 12:00:00", and 0.25 gives "6:00:00" with no day part. A
    // fraction that rounds up to a full day raises the whole count.
    SplitDayFraction(carry, h, m, s, x - whole);
    whole += carry;
    text = days < 0 ? "-" : "";
    if (whole > 0) text += WholeDigits(whole) + "d ";
    text += rtl::IntToStr(h) + ":" + PadLeft(rtl::IntToStr(m), 2) + ":" +
            PadLeft(rtl::IntToStr(s), 2);
}

} // namespace compute
