// TDateTime: days since 1899-12-30 00:00 as a double, the fraction being the
// time of day; the process-wide format settings used by date, time and
// number texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

using TDateTime = double;

// The format settings record.  The decimal separator is always "." (files
// and number texts rely on it); the date settings are what date texts use.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '-';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string LongMonthNames[12] = {"January", "February", "March",     "April",
                                      "May",     "June",     "July",      "August",
                                      "September", "October", "November", "December"};
    std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                   "Thursday", "Friday", "Saturday"};
};

// The process-wide settings (GUI thread only).
TFormatSettings& FormatSettings();

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Gregorian calendar, years 1..9999.  Invalid parts raise EConvertError
// "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
// Raises EConvertError unless dt, rounded to the millisecond, falls within
// the years 1 to 9999: what every text of a date or time checks first, so
// no value is shown as a date it is not.
void CheckDateTimeRange(TDateTime dt);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);

// Local time, and the current UTC offset of the local zone in minutes
// (east positive).
TDateTime Now();
TDateTime Date();
TDateTime NowUTC();

// Conversion from and to POSIX time (seconds since 1970-01-01 UTC).
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime dt);

// FormatDateTime with the usual pictures: d dd ddd dddd ddddd dddddd
// m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm a/p ampm c t tt / : and
// literal text in quotes.  "m" right after "h"/"hh" means minutes.
std::string FormatDateTime(std::string_view format, TDateTime dt);

// One element of such a picture.  FormatDateTime and the readers of its
// texts walk a picture with the same tokenizer, so that they agree on it.
struct TDateFormatToken {
    enum TKind {
        tkQuoted,   // literal text in quotes (Text, without the quotes)
        tkYear,     // y / yy (Run <= 2) or yyyy
        tkMonth,    // m mm mmm mmmm
        tkMinute,   // n nn, or m mm right after an hour
        tkDay,      // d dd ddd dddd ddddd dddddd
        tkHour,     // h hh (Run at most 2; a longer run goes on as a new token)
        tkSecond,   // s ss
        tkMSec,     // z zzz
        tkAmPm,     // am/pm or ampm: the am/pm texts of the settings
        tkAP,       // a/p: "a" or "p"
        tkDateTime, // c
        tkTime,     // t tt
        tkDateSep,  // '/' Run times
        tkTimeSep,  // ':' Run times
        tkChar      // any other characters, written as they stand (Text)
    };
    TKind Kind = tkChar;
    std::size_t Run = 0;
    std::string_view Text;
};

class TDateFormatTokenizer {
public:
    explicit TDateFormatTokenizer(std::string_view format) : FFormat(format) {}
    // Fills token with the next element; false at the end of the picture.
    bool Next(TDateFormatToken& token);

private:
    std::string_view FFormat;
    std::size_t FPos = 0;
    bool FLastWasHour = false;
};
// Raise as CheckDateTimeRange does for a value beyond the years 1 to 9999.
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

} // namespace rtl
