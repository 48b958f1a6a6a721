// Typed values of the application storage: the public operations resolve
// the path, the *Resolved operations of the target store convert to and
// from the back-end's primitive forms under the target's options.
#include "dbgrids/UxAppStorage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "dbgrids/UxTranslateString.h"
#include "dbgrids/ucl/UclMime.h"
#include "dbgrids/ucl/UclRTTI.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/IdentMaps.h"
#include "platform/rtl/Strings.h"

namespace dbgrids {

using rtl::TTypeKind;

namespace {

const char kNotKnown[] = " #!@not known@!# ";

// A 32-bit integer read back into the value range of its type (colours
// are unsigned).
int64_t Widen(const rtl::TTypeInfo* type, int32_t v)
{
    // The reverse of a 32-bit store: an otULong type takes the bits as unsigned, so -1 comes back
    // as 4294967295, while every other type sign-extends and keeps -1.
    return type->OrdType == rtl::TOrdType::otULong ? static_cast<int64_t>(static_cast<uint32_t>(v)) : v;
}

// Reads a date-time text the way FormatDateTime wrote it with format: the
// same fields in the same order, the names, separators and am/pm texts of
// the process-wide settings (which the writer uses too).  Four-digit years
// are taken as written (0050 is the year 50); a two-digit year field is
// placed in the century nearest to today.
class TDateTimeReader {
public:
    // Only a reference to text is kept, so the string must outlive the reader. Every field starts
    // at zero and is filled as Read meets its token.
    explicit TDateTimeReader(const std::string& text) : FText(text) {}

    // Walks the tokens of f in order and consumes the text from FPos, stopping at the first field
    // that does not match. Composite tokens (long day forms, date-time, time) recurse with the
    // settings' own formats into the same fields, and Result checks the collected fields
    // afterwards.
    bool Read(std::string_view f)
    {
        using K = rtl::TDateFormatToken;
        const rtl::TFormatSettings& fs = rtl::FormatSettings();
        rtl::TDateFormatTokenizer tokens(f);
        K t;
        while (tokens.Next(t)) {
            bool ok = true;
            switch (t.Kind) {
            case K::tkQuoted:
            case K::tkChar: ok = Literal(std::string(t.Text)); break;
            case K::tkYear: {
                int digits = 0;
                // A run of one or two letters reads at most two digits, a longer run at most four.
                // The year counts as two-digit only when the field is short and no more than two
                // digits were read, so "yy" over "24" is placed by the century rule.
                ok = Number(t.Run <= 2 ? 2 : 4, FYear, &digits);
                FTwoDigitYear = t.Run <= 2 && digits <= 2;
                FHasDate = true;
                break;
            }
            case K::tkMonth:
                // m and mm read a number, mmm matches a short month name, and mmmm or longer
                // matches a long one. Name stores the 1-based index, so the first name gives month
                // 1.
                ok = t.Run <= 2 ? Number(2, FMonth) : Name(t.Run == 3 ? fs.ShortMonthNames : fs.LongMonthNames, FMonth);
                FHasDate = true;
                break;
            case K::tkMinute: ok = Number(2, FMin); break;
            // d and dd read the day number, while ddd and dddd consume a weekday name whose value
            // is dropped. ddddd and longer recurse into the short or long date format.
            case K::tkDay:
                if (t.Run <= 2) {
                    ok = Number(2, FDay);
                    FHasDate = true;
                } else if (t.Run <= 4) {
                    int ignored;
                    ok = Name(t.Run == 3 ? fs.ShortDayNames : fs.LongDayNames, ignored);
                } else {
                    ok = Read(t.Run == 5 ? fs.ShortDateFormat : fs.LongDateFormat);
                }
                break;
            case K::tkHour: ok = Number(2, FHour); break;
            case K::tkSecond: ok = Number(2, FSec); break;
            case K::tkMSec: ok = Number(3, FMSec); break;
            case K::tkAmPm: ok = AmPm(fs.TimeAMString, fs.TimePMString); break;
            case K::tkAP: ok = AmPm("a", "p"); break;
            // The time part is read only when text is left after the date and its blanks, so a
            // date-only text reads as midnight of that day.
            case K::tkDateTime:
                ok = Read(fs.ShortDateFormat);
                SkipBlanks();
                if (ok && FPos < FText.size()) ok = Read(fs.LongTimeFormat);
                break;
            case K::tkTime: ok = Read(t.Run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat); break;
            // A separator token of run n matches n copies of the settings' separator character.
            case K::tkDateSep: ok = Literal(std::string(t.Run, fs.DateSeparator)); break;
            case K::tkTimeSep: ok = Literal(std::string(t.Run, fs.TimeSeparator)); break;
            }
            if (!ok) return false;
        }
        return true;
    }

    // The whole text must be consumed, though trailing blanks are allowed. Missing fields stay
    // zero, so a format with a year but no month fails in TryEncodeDate.
    bool Result(rtl::TDateTime& result)
    {
        SkipBlanks();
        if (FPos != FText.size()) return false;
        int y = FYear, m = FMonth, d = FDay;
        // A text with no date field takes the fixed day 1899-12-30 and keeps only its time.
        if (!FHasDate) {
            y = 1899, m = 12, d = 30;
        } else if (FTwoDigitYear) {
            int now = 0, mo = 0, dd = 0;
            rtl::DecodeDate(rtl::Date(), now, mo, dd);
            y += now - now % 100;
            if (y > now + 50) y -= 100;
            else if (y <= now - 50) y += 100;
        }
        int h = FHour;
        // With an am/pm field the hour must be 1..12: 12 am gives 0, 12 pm gives 12 and 1 pm gives
        // 13.
        if (FAmPm != 0) {
            if (h < 1 || h > 12) return false;
            h = h % 12 + (FAmPm == 2 ? 12 : 0);
        }
        rtl::TDateTime date = 0, time = 0;
        // The encoders refuse out-of-range fields, such as month 13 or minute 60, and the parse
        // then fails instead of wrapping.
        if (!rtl::TryEncodeDate(y, m, d, date) || !rtl::TryEncodeTime(h, FMin, FSec, FMSec, time)) return false;
        // Before day zero the time is subtracted, so the fraction moves in the same direction as
        // the negative whole-day part.
        result = date >= 0 ? date + time : date - time;
        return true;
    }

private:
    // Only the space character counts as a blank here, not tabs.
    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
    }
    // A space in the format matches any number of spaces in the text, none included. Every other
    // character must match exactly, case included.
    bool Literal(const std::string& lit)
    {
        for (char c : lit) {
            if (c == ' ') {
                SkipBlanks();
                continue;
            }
            if (FPos >= FText.size() || FText[FPos] != c) return false;
            ++FPos;
        }
        return true;
    }
    // Blanks before the number are skipped. value is set even on failure (to 0), and the call
    // fails only when not one digit was read.
    bool Number(int maxDigits, int& value, int* digits = nullptr)
    {
        SkipBlanks();
        int n = 0, v = 0;
        while (n < maxDigits && FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
            v = v * 10 + (FText[FPos++] - '0');
            ++n;
        }
        if (digits) *digits = n;
        value = v;
        return n > 0;
    }
    // Comparison ignores case. When nothing matches, FPos and index are left unchanged. FPos never
    // passes the text's end, so substr stays valid.
    template <std::size_t N>
    bool Name(const std::string (&names)[N], int& index)
    {
        // The longest name that matches wins (May before Ma...).
        std::size_t best = 0;
        for (std::size_t k = 0; k < N; ++k)
            if (names[k].size() > best && rtl::SameText(FText.substr(FPos, names[k].size()), names[k])) {
                best = names[k].size();
                index = static_cast<int>(k) + 1;
            }
        FPos += best;
        return best > 0;
    }
    // The am text is tried before the pm text, and an empty text is never matched. On success
    // FAmPm records which one was read.
    bool AmPm(const std::string& am, const std::string& pm)
    {
        SkipBlanks();
        for (int k = 0; k < 2; ++k) {
            const std::string& t = k == 0 ? am : pm;
            if (!t.empty() && rtl::SameText(FText.substr(FPos, t.size()), t)) {
                FPos += t.size();
                FAmPm = k + 1;
                return true;
            }
        }
        return false;
    }

    const std::string& FText;
    std::size_t FPos = 0;
    int FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
    bool FHasDate = false, FTwoDigitYear = false;
    int FAmPm = 0;  // 1 am, 2 pm
};

// Each call uses a fresh reader, so a failed attempt with one format leaves no fields behind for
// the next.
bool TryParseDateTime(const std::string& text, const std::string& format, rtl::TDateTime& result)
{
    TDateTimeReader reader(text);
    return reader.Read(format) && reader.Result(result);
}

// The format the storage writes date-times with under fs.
std::string StoredDateTimeFormat(const rtl::TFormatSettings& fs) { return fs.ShortDateFormat + " " + fs.LongTimeFormat; }

// The format with every year field of one or two letters made four
// letters long (quoted texts kept): a stored year keeps its century.
std::string WithFourDigitYears(const std::string& format)
{
    // Quoted texts are copied as they are up to their closing quote, or to the end when unclosed,
    // so a y inside quotes is untouched. For example "d/m/yy hh:nn" becomes "d/m/yyyy hh:nn",
    // while a run of three or more y letters is kept.
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = format.find(c, i + 1);
            const std::size_t stop = end == std::string::npos ? format.size() : end + 1;
            out.append(format, i, stop - i);
            i = stop;
        } else if (c == 'y' || c == 'Y') {
            std::size_t run = 0;
            while (i + run < format.size() && (format[i + run] == 'y' || format[i + run] == 'Y')) ++run;
            out.append(run <= 2 ? std::string("yyyy") : format.substr(i, run));
            i += run;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The form written when the settings' formats would lose part of a value
// (a format without seconds, milliseconds): every field, readable on any
// machine.
const char kFullDateTimeFormat[] = "yyyy-mm-dd hh:nn:ss.zzz";

// Two date-times that name the same millisecond.
bool SameMillisecond(rtl::TDateTime a, rtl::TDateTime b)
{
    // The values are compared field by field after decoding, not as raw floating values, so two
    // values that decode to the same millisecond count as equal.
    int y1, m1, d1, h1, n1, s1, z1, y2, m2, d2, h2, n2, s2, z2;
    rtl::DecodeDate(a, y1, m1, d1);
    rtl::DecodeTime(a, h1, n1, s1, z1);
    rtl::DecodeDate(b, y2, m2, d2);
    rtl::DecodeTime(b, h2, n2, s2, z2);
    return y1 == y2 && m1 == m2 && d1 == d2 && h1 == h2 && n1 == n2 && s1 == s2 && z1 == z2;
}

// The date-time text under fs: its own formats when they keep the whole
// value (years widened to four digits), else the full form.
std::string DateTimeText(const rtl::TFormatSettings& fs, rtl::TDateTime value)
{
    // The text is written, parsed back with the same format and kept only when the same
    // millisecond returns. A time format without seconds loses them and falls back to the full
    // form, for example 12:30:15.250 written as "yyyy-mm-dd hh:nn:ss.zzz".
    const std::string format = WithFourDigitYears(StoredDateTimeFormat(fs));
    const std::string text = rtl::FormatDateTime(format, value);
    rtl::TDateTime back = 0;
    if (TryParseDateTime(text, format, back) && SameMillisecond(back, value)) return text;
    return rtl::FormatDateTime(kFullDateTimeFormat, value);
}

// Reads a text written under fs: the settings' own formats first (texts of
// older files with two-digit years keep their century rule), then the
// widened ones, then the full form.
bool TryDateTimeText(const rtl::TFormatSettings& fs, const std::string& text, rtl::TDateTime& result)
{
    // The first format that parses the whole text wins, and result is written only by a successful
    // attempt.
    const std::string format = StoredDateTimeFormat(fs);
    return TryParseDateTime(text, format, result) || TryParseDateTime(text, WithFourDigitYears(format), result) ||
           TryParseDateTime(text, kFullDateTimeFormat, result);
}

// Checks the UTF-8 byte structure only: lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx start
// sequences of 1 to 4 bytes, and each following byte must be 10xxxxxx. A sequence cut off by the
// end fails, and an empty string passes.
bool IsUTF8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// The range an ordinal of the type may hold: an enumeration's members, an
// integer or character type's width (or its own bounds when it has them).
bool OrdinalInRange(const rtl::TTypeInfo* type, int64_t v)
{
    // An enumeration subrange (EnumBase set) holds EnumMin..EnumMax, and a plain enumeration holds
    // 0 up to its name count minus one.
    if (type->Kind == TTypeKind::tkEnumeration) {
        if (type->EnumBase) return v >= type->EnumMin && v <= type->EnumMax;
        return v >= 0 && v < static_cast<int64_t>(type->EnumNames.size());
    }
    // The type's own bounds are checked first when it has any (EnumMin <= EnumMax), then the width
    // of its kind or ordinal type. For example otUByte refuses 256 and otSWord refuses 40000.
    if (type->EnumMin <= type->EnumMax && (v < type->EnumMin || v > type->EnumMax)) return false;
    if (type->Kind == TTypeKind::tkInt64) return true;
    if (type->Kind == TTypeKind::tkChar) return v >= 0 && v <= 255;
    if (type->Kind == TTypeKind::tkWChar) return v >= 0 && v <= 65535;
    switch (type->OrdType) {
    case rtl::TOrdType::otSByte: return v >= -128 && v <= 127;
    case rtl::TOrdType::otUByte: return v >= 0 && v <= 255;
    case rtl::TOrdType::otSWord: return v >= -32768 && v <= 32767;
    case rtl::TOrdType::otUWord: return v >= 0 && v <= 65535;
    case rtl::TOrdType::otSLong: return v >= INT32_MIN && v <= INT32_MAX;
    case rtl::TOrdType::otULong: return v >= 0 && v <= UINT32_MAX;
    default: return true;
    }
    return true;
}

// A stored ordinal outside its type is a conversion error (the caller's
// variable could not hold it, or would hold no member of the type).
int64_t CheckedOrdinal(const rtl::TTypeInfo* type, int64_t v)
{
    // The thrown EConvertError is the kind UnderConversionRule may turn into the caller's default.
    if (!OrdinalInRange(type, v))
        throw rtl::EConvertError(std::to_string(v) + " is not a valid value of " + type->Name());
    return v;
}

} // namespace

// ------------------------------------------------------------ float texts

std::string StoredFloatText(long double value)
{
    // A value that a double holds exactly is written as the double's shortest round-trip text, and
    // TryStoredFloatText reads that text back as the same double.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[64];
    const double d = static_cast<double>(value);
    if (static_cast<long double>(d) == value) {
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }
    // Only an extended holds it: 18 significant digits or more, so that the
    // reader does not take the text for a double's.
    for (int decimals = 17; decimals <= 20; ++decimals) {
        // Scientific form with 17 decimals gives 18 significant digits, above the 17-digit limit
        // at which the reader switches to a double. The first precision that reads back equal is
        // kept, and 20 is used when none does.
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, decimals);
        long double back = 0;
        std::from_chars(buf, r.ptr, back);
        if (back == value || decimals == 20) return std::string(buf, r.ptr);
    }
    return {};
}

// The longest text a number, date or set is read from: a longer stored
// text is no such value, and is refused before any conversion walks it.
constexpr std::size_t kMaxTypedText = 4096;

// Error texts show at most 64 characters of the value followed by "...", so a huge stored text
// never fills a message.
std::string QuotedValue(const std::string& text)
{
    constexpr std::size_t kShown = 64;
    return "'" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "'";
}

bool TryStoredFloatText(const std::string& text, long double& value)
{
    // The length limit is checked before trimming and parsing, so an oversized text fails without
    // being walked.
    if (text.size() > kMaxTypedText) return false;
    const std::string t = rtl::UpperCase(rtl::Trim(text));
    // The sign of NaN is dropped, while the sign of an infinity is kept.
    if (t == "NAN" || t == "+NAN" || t == "-NAN") {
        value = std::numeric_limits<long double>::quiet_NaN();
        return true;
    }
    if (t == "INF" || t == "+INF" || t == "-INF") {
        value = t[0] == '-' ? -std::numeric_limits<long double>::infinity() : std::numeric_limits<long double>::infinity();
        return true;
    }
    if (!rtl::TryStrToFloat(t, value)) return false;
    // A text of at most 17 significant digits names a double: read it as
    // one, so that the value written comes back bit for bit.
    const std::size_t start = t[0] == '+' || t[0] == '-' ? 1 : 0;
    // The text is upper-cased, so 'E' is the only exponent mark, and the exponent's digits are not
    // counted.
    const std::size_t end = std::min(t.find('E'), t.size());
    int digits = 0;
    bool leading = true;
    // The count skips the sign, the point and leading zeros, so "0.00125" counts 3 digits and
    // "1.2345678901234567E+2" counts 17.
    for (std::size_t i = start; i < end; ++i) {
        if (t[i] < '0' || t[i] > '9') continue;
        if (leading && t[i] == '0') continue;
        leading = false;
        ++digits;
    }
    if (digits <= 17) {
        double d = 0;
        // std::from_chars does not accept a leading '+', so it is stepped over. The double is used
        // only when it parses the whole text; otherwise the TryStrToFloat value stays.
        const char* first = t.data() + (t[0] == '+' ? 1 : 0);
        auto r = std::from_chars(first, t.data() + t.size(), d);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) value = d;
    }
    return true;
}

// ---------------------------------------------------------------- helpers

template <typename T, typename F>
T TUxCustomAppStorage::UnderConversionRule(T def, F&& read)
{
    // Only EConvertError is caught; every other exception passes through whatever the options say.
    try {
        return read();
    } catch (const rtl::EConvertError&) {
        if (StorageOptions()->DefaultIfReadConvertError()) return def;
        throw;
    }
}

// The encrypted text is the Base64 of the value's UTF-8 bytes, so that
// every character comes back (an 8-bit code page would turn the others
// into "?").
std::string TUxCustomAppStorage::EncryptValue(std::string value)
{
    // Without a handler, or with encryption off, the value is returned as it is, with no Base64
    // either. TFreeWatch notices when the handler destroys this storage, and the call then throws
    // instead of touching freed members.
    if (!OnEncryptPropertyValue || !IsPropertyValueCryptEnabled()) return value;
    rtl::TFreeWatch self(this);
    // The handler is copied before the call, so the one that runs is the one present at the start.
    if (const auto handler = OnEncryptPropertyValue) handler(value);
    if (self.Gone()) throw EUXLAppStorageFreed();
    return ucl::MimeEncodeText(value);
}

// Bytes that are not UTF-8 were written in the ANSI code page (the form
// older files hold) and are read as such.
std::string TUxCustomAppStorage::DecryptValue(std::string value)
{
    if (!OnDecryptPropertyValue || !IsPropertyValueCryptEnabled()) return value;
    // The steps undo EncryptValue in reverse: Base64 is decoded first, then a non-UTF-8 result is
    // converted from the ANSI code page, and the handler sees the text last.
    std::string v = ucl::MimeDecodeText(value);
    if (!IsUTF8(v)) v = rtl::CodePageToUTF8(v, rtl::AnsiCodePage());
    rtl::TFreeWatch self(this);
    if (const auto handler = OnDecryptPropertyValue) handler(v);
    if (self.Gone()) throw EUXLAppStorageFreed();
    return v;
}

// Outside an update the settings are rebuilt on every call from defaults plus any non-empty date
// or time format of the translate engine, each of which replaces both its short and long form.
// During an update the last built copy is reused. The reference points at a member that the next
// call may change.
const rtl::TFormatSettings& TUxCustomAppStorage::StorageFormatSettings()
{
    if (!IsUpdating()) {
        CachedFormatSettings = rtl::TFormatSettings();
        if (TUxTranslateString* t = ActiveTranslateStringEngine()) {
            if (!t->DateFormat().empty()) CachedFormatSettings.ShortDateFormat = CachedFormatSettings.LongDateFormat = t->DateFormat();
            if (!t->TimeFormat().empty()) CachedFormatSettings.ShortTimeFormat = CachedFormatSettings.LongTimeFormat = t->TimeFormat();
        }
    }
    return CachedFormatSettings;
}

std::string TUxCustomAppStorage::DateTimeToText(rtl::TDateTime value)
{
    const rtl::TFormatSettings& fs =
        StorageOptions()->UseTranslateStringEngineDateTimeFormats() ? StorageFormatSettings() : rtl::FormatSettings();
    return DateTimeText(fs, value);
}

// The length check comes first. The storage's own formats are tried when enabled, then the
// process-wide ones, and only then does the call fail.
rtl::TDateTime TUxCustomAppStorage::TextToDateTime(const std::string& text)
{
    rtl::TDateTime r = 0;
    if (text.size() > kMaxTypedText) throw rtl::EConvertError(QuotedValue(text) + " is not a valid date and time");
    if (StorageOptions()->UseTranslateStringEngineDateTimeFormats() && TryDateTimeText(StorageFormatSettings(), text, r))
        return r;
    if (TryDateTimeText(rtl::FormatSettings(), text, r)) return r;
    throw rtl::EConvertError(QuotedValue(text) + " is not a valid date and time");
}

// Codes 33..122 are named by the character itself, so 'A' gives "Char_A". Others are named by
// their number, so a space gives "Char#32" and '{' gives "Char#123".
std::string TUxCustomAppStorage::GetCharName(char ch) const
{
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 33 && c <= 122) return std::string("Char_") + ch;
    return "Char#" + std::to_string(c);
}

// The number is written in decimal with its sign, so -5 gives "Int_-5".
std::string TUxCustomAppStorage::GetIntName(int32_t value) const
{
    return "Int_" + std::to_string(value);
}

// --------------------------------------------------------- public typed ops

// Every typed call works on the storage that holds its path; a write to a
// read-only storage is dropped there.

int32_t TUxCustomAppStorage::ReadInteger(const std::string& path, int32_t def)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadIntegerResolved(r.Path, def);
}

void TUxCustomAppStorage::WriteInteger(const std::string& path, int32_t value)
{
    const TResolvedPath r = Resolve(path);
    // The read-only test applies to the storage the path resolves to, not to this one.
    if (!r.Storage->ReadOnly()) r.Storage->WriteIntegerResolved(r.Path, value);
}

long double TUxCustomAppStorage::ReadFloat(const std::string& path, long double def)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadFloatResolved(r.Path, def);
}

void TUxCustomAppStorage::WriteFloat(const std::string& path, long double value)
{
    const TResolvedPath r = Resolve(path);
    if (!r.Storage->ReadOnly()) r.Storage->WriteFloatResolved(r.Path, value);
}

std::string TUxCustomAppStorage::ReadString(const std::string& path, const std::string& def)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadStringResolved(r.Path, def);
}

void TUxCustomAppStorage::WriteString(const std::string& path, const std::string& value)
{
    const TResolvedPath r = Resolve(path);
    if (!r.Storage->ReadOnly()) r.Storage->WriteStringResolved(r.Path, value);
}

int TUxCustomAppStorage::ReadBinary(const std::string& path, void* buf, int bufSize)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadBinaryResolved(r.Path, buf, bufSize);
}

void TUxCustomAppStorage::WriteBinary(const std::string& path, const void* buf, int bufSize)
{
    const TResolvedPath r = Resolve(path);
    if (!r.Storage->ReadOnly()) r.Storage->WriteBinaryResolved(r.Path, buf, bufSize);
}

rtl::TDateTime TUxCustomAppStorage::ReadDateTime(const std::string& path, rtl::TDateTime def)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadDateTimeResolved(r.Path, def);
}

void TUxCustomAppStorage::WriteDateTime(const std::string& path, rtl::TDateTime value)
{
    const TResolvedPath r = Resolve(path);
    if (!r.Storage->ReadOnly()) r.Storage->WriteDateTimeResolved(r.Path, value);
}

bool TUxCustomAppStorage::ReadBoolean(const std::string& path, bool def)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadBooleanResolved(r.Path, def);
}

void TUxCustomAppStorage::WriteBoolean(const std::string& path, bool value)
{
    const TResolvedPath r = Resolve(path);
    if (!r.Storage->ReadOnly()) r.Storage->WriteBooleanResolved(r.Path, value);
}

int64_t TUxCustomAppStorage::ReadEnumeration(const std::string& path, const rtl::TTypeInfo* type, int64_t def)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadEnumerationResolved(r.Path, type, def);
}

void TUxCustomAppStorage::WriteEnumeration(const std::string& path, const rtl::TTypeInfo* type, int64_t value)
{
    const TResolvedPath r = Resolve(path);
    if (!r.Storage->ReadOnly()) r.Storage->WriteEnumerationResolved(r.Path, type, value);
}

uint64_t TUxCustomAppStorage::ReadSet(const std::string& path, const rtl::TTypeInfo* type, uint64_t def)
{
    const TResolvedPath r = Resolve(path);
    return r.Storage->ReadSetResolved(r.Path, type, def);
}

void TUxCustomAppStorage::WriteSet(const std::string& path, const rtl::TTypeInfo* type, uint64_t value)
{
    const TResolvedPath r = Resolve(path);
    if (!r.Storage->ReadOnly()) r.Storage->WriteSetResolved(r.Path, type, value);
}

std::u16string TUxCustomAppStorage::ReadWideString(const std::string& path, const std::u16string& def)
{
    // Wide strings travel as UTF-8 through ReadString and WriteString, so path resolution and
    // value encryption apply to them as well.
    return NativeReadWideString(path, def);
}

void TUxCustomAppStorage::WriteWideString(const std::string& path, const std::u16string& value)
{
    NativeWriteWideString(path, value);
}

std::u16string TUxCustomAppStorage::NativeReadWideString(const std::string& path, const std::u16string& def)
{
    return rtl::UTF8ToUTF16(ReadString(path, rtl::UTF16ToUTF8(def)));
}

void TUxCustomAppStorage::NativeWriteWideString(const std::string& path, const std::u16string& value)
{
    WriteString(path, rtl::UTF16ToUTF8(value));
}

rtl::TDateTime TUxCustomAppStorage::NativeReadDateTime(const std::string& path, rtl::TDateTime def)
{
    // The native date-time form is the float form, so the stored number is the TDateTime value
    // itself.
    return static_cast<rtl::TDateTime>(NativeReadFloat(path, def));
}

void TUxCustomAppStorage::NativeWriteDateTime(const std::string& path, rtl::TDateTime value)
{
    NativeWriteFloat(path, value);
}

bool TUxCustomAppStorage::NativeReadBoolean(const std::string& path, bool def)
{
    // The native boolean is an integer written as 1 or 0, and any nonzero value reads back as
    // true.
    return NativeReadInteger(path, def ? 1 : 0) != 0;
}

void TUxCustomAppStorage::NativeWriteBoolean(const std::string& path, bool value)
{
    NativeWriteInteger(path, value ? 1 : 0);
}

// ---------------------------------------------------------- resolved ops

int32_t TUxCustomAppStorage::ReadIntegerResolved(const std::string& path, int32_t def)
{
    // A missing value returns def only when the option is on. Otherwise the native read decides,
    // and def is passed to it as well.
    if (!NativeValueExists(path) && StorageOptions()->DefaultIfValueNotExists()) return def;
    return UnderConversionRule(def, [&] { return NativeReadInteger(path, def); });
}

void TUxCustomAppStorage::WriteIntegerResolved(const std::string& path, int32_t value)
{
    // The lambda holds copies of path and value, so it does not depend on the caller's strings
    // still being alive.
    StageWrite([this, path, value] { NativeWriteInteger(path, value); }, path, TWriteKind::wkInteger);
}

long double TUxCustomAppStorage::ReadFloatResolved(const std::string& path, long double def)
{
    if (!NativeValueExists(path) && StorageOptions()->DefaultIfValueNotExists()) return def;
    // The default text given to the native read is the encrypted text of def, so a missing value
    // decrypts and parses back to def itself.
    auto asText = [&] {
        const std::string s = DecryptValue(NativeReadString(path, EncryptValue(StoredFloatText(def))));
        long double v = 0;
        if (!TryStoredFloatText(s, v)) throw rtl::EConvertError(QuotedValue(s) + " is not a valid floating point value");
        return v;
    };
    // The preferred form is read first and the other form is tried on EConvertError. Only the
    // second attempt's EConvertError reaches the conversion rule.
    return UnderConversionRule(def, [&]() -> long double {
        if (StorageOptions()->FloatAsString()) {
            try {
                return asText();
            } catch (const rtl::EConvertError&) {
                return NativeReadFloat(path, def);
            }
        }
        try {
            return NativeReadFloat(path, def);
        } catch (const rtl::EConvertError&) {
            return asText();
        }
    });
}

void TUxCustomAppStorage::WriteFloatResolved(const std::string& path, long double value)
{
    // As text the value goes through EncryptValue and WriteText; as a number it is written
    // natively with no encryption.
    if (StorageOptions()->FloatAsString()) WriteText(path, EncryptValue(StoredFloatText(value)));
    else StageWrite([this, path, value] { NativeWriteFloat(path, value); }, path, TWriteKind::wkFloat);
}

std::string TUxCustomAppStorage::ReadStringResolved(const std::string& path, const std::string& def)
{
    if (!NativeValueExists(path) && StorageOptions()->DefaultIfValueNotExists()) return def;
    // The default is encrypted too, so the decrypt that follows turns a default returned by the
    // back end into def again.
    return UnderConversionRule(def, [&] { return DecryptValue(NativeReadString(path, EncryptValue(def))); });
}

void TUxCustomAppStorage::WriteStringResolved(const std::string& path, const std::string& value)
{
    WriteText(path, EncryptValue(value));
}

void TUxCustomAppStorage::WriteText(const std::string& path, std::string text)
{
    // The text is moved into the lambda, so the write owns its own copy.
    StageWrite([this, path, text = std::move(text)] { NativeWriteString(path, text); }, path, TWriteKind::wkText);
}

int TUxCustomAppStorage::ReadBinaryResolved(const std::string& path, void* buf, int bufSize)
{
    // Binary reads skip the existence option, encryption and the conversion rule, and return
    // whatever the back end reports.
    return NativeReadBinary(path, buf, bufSize);
}

void TUxCustomAppStorage::WriteBinaryResolved(const std::string& path, const void* buf, int bufSize)
{
    // The bytes are copied when the call is made, and a negative bufSize becomes an empty value.
    StageWrite([this, path, bytes = std::string(static_cast<const char*>(buf), static_cast<size_t>(std::max(0, bufSize)))] {
        NativeWriteBinary(path, bytes.data(), static_cast<int>(bytes.size()));
    }, path, TWriteKind::wkBinary);
}

rtl::TDateTime TUxCustomAppStorage::ReadDateTimeResolved(const std::string& path, rtl::TDateTime def)
{
    if (!NativeValueExists(path) && StorageOptions()->DefaultIfValueNotExists()) return def;
    // The date-text default is the encrypted text of def, so a missing value reads back as def.
    auto asText = [&] { return TextToDateTime(DecryptValue(NativeReadString(path, EncryptValue(DateTimeToText(def))))); };
    // When the text form is preferred but neither form reads, the date error is what the caller
    // sees, not the numeric one.
    return UnderConversionRule(def, [&]() -> rtl::TDateTime {
        if (StorageOptions()->DateTimeAsString()) {
            try {
                return asText();
            } catch (const rtl::EConvertError& dateError) {
                // A stored number still reads; a text that is neither is
                // reported as the date it should have been.
                try {
                    return NativeReadDateTime(path, def);
                } catch (const rtl::EConvertError&) {
                    throw dateError;
                }
            }
        }
        try {
            return NativeReadDateTime(path, def);
        } catch (const rtl::EConvertError&) {
            return asText();
        }
    });
}

void TUxCustomAppStorage::WriteDateTimeResolved(const std::string& path, rtl::TDateTime value)
{
    // The numeric form is written with NativeWriteFloat directly and tagged wkFloat, the same form
    // NativeReadDateTime reads.
    if (StorageOptions()->DateTimeAsString()) WriteText(path, EncryptValue(DateTimeToText(value)));
    else StageWrite([this, path, value] { NativeWriteFloat(path, value); }, path, TWriteKind::wkFloat);
}

bool TUxCustomAppStorage::ReadBooleanResolved(const std::string& path, bool def)
{
    if (!NativeValueExists(path) && StorageOptions()->DefaultIfValueNotExists()) return def;
    // When BooleanAsString is off, only the integer form is read. A stored text that is neither
    // the true nor the false string, or that fails to convert, falls back to the integer form.
    return UnderConversionRule(def, [&]() -> bool {
        if (!StorageOptions()->BooleanAsString()) return NativeReadBoolean(path, def);
        try {
            std::string d = def ? StorageOptions()->DefaultTrueString() : StorageOptions()->DefaultFalseString();
            std::string s = DecryptValue(NativeReadString(path, EncryptValue(d)));
            if (StorageOptions()->IsValueTrueString(s)) return true;
            if (StorageOptions()->IsValueFalseString(s)) return false;
            return NativeReadBoolean(path, def);
        } catch (const rtl::EConvertError&) {
            return NativeReadBoolean(path, def);
        }
    });
}

void TUxCustomAppStorage::WriteBooleanResolved(const std::string& path, bool value)
{
    // The text written is the options' default true or false string, encrypted like any other
    // string.
    if (StorageOptions()->BooleanAsString())
        WriteText(path, EncryptValue(value ? StorageOptions()->DefaultTrueString() : StorageOptions()->DefaultFalseString()));
    else
        StageWrite([this, path, value] { NativeWriteBoolean(path, value); }, path, TWriteKind::wkInteger);
}

int64_t TUxCustomAppStorage::ReadEnumerationResolved(const std::string& path, const rtl::TTypeInfo* type, int64_t def)
{
    if (!NativeValueExists(path) && StorageOptions()->DefaultIfValueNotExists()) return def;
    return UnderConversionRule(def, [&]() -> int64_t {
        int64_t ord = def;
        // Boolean types, including any whose kind is enumeration, go through the boolean read with
        // def as the flag.
        if (type->IsBoolean()) return ReadBooleanResolved(path, ord != 0) ? 1 : 0;
        switch (type->Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkInt64:
            // While the name is read, DefaultIfReadConvertError is forced on, so a stored value
            // that does not read as a string yields "" instead of throwing. The saved setting is
            // put back both on an exception and on success.
            if (rtl::TIdentToInt toInt = rtl::FindIdentToInt(type)) {
                bool saved = StorageOptions()->DefaultIfReadConvertError();
                StorageOptions()->SetDefaultIfReadConvertError(true);
                std::string s;
                try {
                    s = ReadStringResolved(path, "");
                } catch (...) {
                    StorageOptions()->SetDefaultIfReadConvertError(saved);
                    throw;
                }
                StorageOptions()->SetDefaultIfReadConvertError(saved);
                int32_t v = 0;
                // An empty text or an unknown name falls through to the numeric read below.
                if (!s.empty() && toInt(s, v)) return Widen(type, v);
            }
            // The stored number is widened for unsigned types and then range-checked, so an
            // out-of-range number is a conversion error.
            return CheckedOrdinal(type, Widen(type, ReadIntegerResolved(path, static_cast<int32_t>(ord))));
        case TTypeKind::tkChar:
        case TTypeKind::tkWChar: return CheckedOrdinal(type, ReadIntegerResolved(path, static_cast<int32_t>(ord)));
        case TTypeKind::tkEnumeration: {
            // A name is tried first and must map into the type's range, which matters for
            // subranges. Otherwise the integer read with -1 decides: -1, whether it comes from a
            // missing value or is actually stored, returns def.
            std::string s = ReadStringResolved(path, kNotKnown);
            int64_t v = rtl::GetEnumValue(type, s);
            if (v >= 0 && OrdinalInRange(type, v)) return v;
            v = ReadIntegerResolved(path, -1);
            return v == -1 ? def : CheckedOrdinal(type, v);
        }
        default: throw EUXLAppStorageError("Invalid type");
        }
    });
}

void TUxCustomAppStorage::WriteEnumerationResolved(const std::string& path, const rtl::TTypeInfo* type, int64_t value)
{
    if (type->IsBoolean()) {
        WriteBooleanResolved(path, value != 0);
        return;
    }
    switch (type->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
        std::string name;
        rtl::TIntToIdent toIdent = rtl::FindIntToIdent(type);
        // The name form is used only when the option is on and the type's map has a name for the
        // value. The value is cut to 32 bits in both forms.
        if (StorageOptions()->TypedIntegerAsString() && toIdent && toIdent(static_cast<int32_t>(value), name))
            WriteStringResolved(path, name);
        else
            WriteIntegerResolved(path, static_cast<int32_t>(value));
        return;
    }
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: WriteIntegerResolved(path, static_cast<int32_t>(value)); return;
    case TTypeKind::tkEnumeration:
        // Enumerations are written by member name when EnumerationAsString is on, else by ordinal.
        if (StorageOptions()->EnumerationAsString()) WriteStringResolved(path, rtl::GetEnumName(type, value));
        else WriteIntegerResolved(path, static_cast<int32_t>(value));
        return;
    default: throw EUXLAppStorageError("Invalid type");
    }
}

namespace {

// The members of a set's element type (a subrange holds only its own) and
// their bits in the mask: the layout of the set's value, whose first byte
// holds the first member's byte.  Integer and 8-bit character elements
// count from their bounds (a character type without bounds: 0 .. 255); a
// mask holds 64 bits, so a wider base keeps its first 64 bits' members.
struct TSetMembers {
    // Kind is the element type's kind; members run from First to Last; Shift is the member held by
    // bit 0 of the mask.
    TTypeKind Kind = TTypeKind::tkUnknown;
    int64_t First = 0, Last = -1, Shift = 0;
    explicit TSetMembers(const rtl::TTypeInfo* type)
    {
        const rtl::TTypeInfo* e = type && type->Kind == TTypeKind::tkSet ? type->CompType : nullptr;
        if (!e) throw EUXLAppStorageError("Unknown base type for given set");
        Kind = e->Kind;
        if (Kind == TTypeKind::tkEnumeration) {
            if (e->EnumBase) {
                First = e->EnumMin;
                Last = e->EnumMax;
            } else {
                Last = static_cast<int64_t>(e->EnumNames.size()) - 1;
            }
            // Even a subrange is capped at the last named member of its enumeration.
            Last = std::min<int64_t>(Last, static_cast<int64_t>(e->EnumNames.size()) - 1);
        } else if (Kind == TTypeKind::tkInteger && e->EnumMin <= e->EnumMax) {
            First = e->EnumMin;
            Last = e->EnumMax;
        } else if (Kind == TTypeKind::tkChar) {
            // Character bounds are clamped to 0..255, and a character type without bounds takes
            // the whole range.
            First = e->EnumMin <= e->EnumMax ? std::max<int64_t>(e->EnumMin, 0) : 0;
            Last = e->EnumMin <= e->EnumMax ? std::min<int64_t>(e->EnumMax, 255) : 255;
        } else {
            // Any other element kind is refused: wide characters, 64-bit integers and integers
            // without bounds.
            throw EUXLAppStorageError("Unknown base type for given set");
        }
        // First is rounded down to a multiple of 8, for negatives as well: First 10 gives Shift 8,
        // and First -3 gives Shift -8.
        Shift = First >= 0 ? First / 8 * 8 : First - ((First % 8) + 8) % 8;
        // Only 64 members fit the mask, so Last is capped at Shift + 63.
        Last = std::min<int64_t>(Last, Shift + 63);
    }
    // A member's bit is its offset from Shift, so member 10 with Shift 8 is bit 2.
    uint64_t Bit(int64_t m) const { return uint64_t(1) << (m - Shift); }
};

// The value name of one member of a set stored as flags.
std::string SetElementName(const TUxCustomAppStorage& st, const rtl::TTypeInfo* type, const TSetMembers& members,
                           int64_t m)
{
    switch (members.Kind) {
    case TTypeKind::tkInteger: return st.GetIntName(static_cast<int32_t>(m));
    case TTypeKind::tkChar: return st.GetCharName(static_cast<char>(static_cast<unsigned char>(m)));
    // Enumeration members are indexed by their absolute ordinal, since a subrange's First is its
    // EnumMin.
    default: return type->CompType->EnumNames[static_cast<size_t>(m)];
    }
}

// The set-type wrapper for the text form: members by name for
// enumerations, by number for integer and character bases.
std::unique_ptr<ucl::TUclSetTypeInfo> SetWrapper(const rtl::TTypeInfo* type, const TSetMembers& members)
{
    // Integer and character bases get a subrange named after the element type, covering exactly
    // First..Last, so the text form has the same members as the flag form.
    if (members.Kind == TTypeKind::tkEnumeration) return std::make_unique<ucl::TUclSetTypeInfo>(type);
    return std::make_unique<ucl::TUclSetTypeInfo>(
        ucl::TUclOrdinalRangeTypeInfo::Subrange(type->CompType->Name(), members.First, members.Last));
}

// The mask as the value bytes the wrapper reads and writes.
std::string SetAsText(const ucl::TUclSetTypeInfo& w, uint64_t mask)
{
    // The buffer is at least 8 bytes, and the mask fills its first 8 with the lowest byte first.
    std::vector<uint8_t> bytes(std::max<size_t>(w.ValueSize(), 8), 0);
    for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(mask >> (8 * i));
    return ucl::SetToText(w, bytes.data(), true, false);
}

uint64_t SetFromText(const ucl::TUclSetTypeInfo& w, const std::string& text)
{
    // Only the first 8 bytes are read back into the mask, so members beyond them are lost.
    std::vector<uint8_t> bytes(std::max<size_t>(w.ValueSize(), 8), 0);
    ucl::TextToSet(w, bytes.data(), text);
    uint64_t mask = 0;
    for (size_t i = 0; i < 8; ++i) mask |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return mask;
}

} // namespace

uint64_t TUxCustomAppStorage::ReadSetResolved(const std::string& path, const rtl::TTypeInfo* type, uint64_t def)
{
    TSetMembers members(type);
    // In folder form each member is a boolean value under path\name, and a missing one reads
    // false. def plays no part here, and the mask starts empty.
    if (NativeIsFolder(path, true)) {
        uint64_t mask = 0;
        for (int64_t m = members.First; m <= members.Last; ++m)
            if (ReadBooleanResolved(path + "\\" + SetElementName(*this, type, members, m), false)) mask |= members.Bit(m);
        return mask;
    }
    const auto w = SetWrapper(type, members);
    // The default text is def's set text, so a missing value parses back to def.
    const std::string text = ReadStringResolved(path, SetAsText(*w, def));
    // A member the type does not have is a conversion error of the text.
    return UnderConversionRule(def, [&] {
        // The length check runs inside the rule, so DefaultIfReadConvertError also covers an
        // oversized text.
        if (text.size() > kMaxTypedText) throw rtl::EConvertError(QuotedValue(text) + " is not a valid set");
        try {
            return SetFromText(*w, text);
        } catch (const ucl::EUclRTTIError& e) {
            throw rtl::EConvertError(QuotedValue(text) + " is not a valid set: " + e.Message());
        }
    });
}

void TUxCustomAppStorage::WriteSetResolved(const std::string& path, const rtl::TTypeInfo* type, uint64_t value)
{
    TSetMembers members(type);
    if (StorageOptions()->SetAsString()) {
        WriteStringResolved(path, SetAsText(*SetWrapper(type, members), value));
        return;
    }
    // In flag form every member is written, false ones included, so a later folder read finds an
    // entry for each member.
    for (int64_t m = members.First; m <= members.Last; ++m)
        WriteBooleanResolved(path + "\\" + SetElementName(*this, type, members, m), (value & members.Bit(m)) != 0);
}

} // namespace dbgrids
