// ExUtil: number texts, date texts and steps, name capitalisation and the
// clipboard HTML wrapper.
#include "gridbase/ExUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace gridbase {

namespace {

// Decodes UTF-8 into one element per code point with rtl::NextUTF8, so the routines below can
// index characters rather than bytes; the byte count reserved is an upper bound on the number of
// code points.
std::u32string CodePoints(std::string_view text)
{
    std::u32string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size();) r += rtl::NextUTF8(text, i);
    return r;
}

// Encodes code points back to UTF-8, the inverse of CodePoints, so CapitalizeName can edit
// characters in place and return text again.
std::string Utf8(const std::u32string& s)
{
    std::string r;
    r.reserve(s.size());
    for (char32_t c : s) rtl::AppendUTF8(r, c);
    return r;
}

// Code points 0..32 count as blank: the space and every control character, which ExtractNumberText
// trims from both ends.
bool IsBlankOrControl(char32_t c) { return c <= 32; }

// Month, day and year read from a date text whose parts are separated by
// the first of "/", "." and "-" that occurs; false when the shape is wrong.
bool SplitDateText(std::string_view text, std::string& first, std::string& second, std::string& year)
{
    // The separators are tried in the fixed order "/", ".", "-", not by where they stand:
    // "1.2/3/4" splits at "/" into "1.2", "3" and "4". The year takes everything after the second
    // separator, so "1/2/3/4" gives year "3/4", which ParseDate then fails to read as an integer.
    size_t p = std::string_view::npos;
    char sep = 0;
    for (char s : {'/', '.', '-'}) {
        p = text.find(s);
        if (p != std::string_view::npos) {
            sep = s;
            break;
        }
    }
    if (p == std::string_view::npos) return false;
    size_t q = text.find(sep, p + 1);
    if (q == std::string_view::npos) return false;
    first.assign(text.substr(0, p));
    second.assign(text.substr(p + 1, q - p - 1));
    year.assign(text.substr(q + 1));
    return true;
}

// A year of one or two digits lies in 1926..2025; a longer one is as written.
int FullYear(const std::string& text, int year)
{
    // Only the digit count decides, after blanks and a sign are dropped: "99" gives 1999, "25"
    // gives 2025, "7" gives 2007, and "0099", with four digits, stays 99.
    std::string digits = rtl::Trim(text);
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.erase(0, 1);
    if (digits.size() > 2) return year;
    return year > 25 ? year + 1900 : year + 2000;
}

rtl::TDateTime ParseDate(std::string_view text, bool monthFirst)
{
    std::string first, second, yearText;
    // A text that does not split, or whose parts are not integers, gives 0 instead of raising.
    if (!SplitDateText(text, first, second, yearText)) return 0;
    int32_t a = 0, b = 0, year = 0;
    if (!rtl::TryStrToInt(first, a) || !rtl::TryStrToInt(second, b) || !rtl::TryStrToInt(yearText, year)) return 0;
    year = FullYear(yearText, year);
    // With monthFirst "3/4/21" is read as month 3, day 4 of 2021; otherwise the first part is the
    // day, so it is day 3 of month 4.
    return monthFirst ? rtl::EncodeDate(year, a, b) : rtl::EncodeDate(year, b, a);
}

} // namespace

// --- number texts --------------------------------------------------------------

int ClassifyNumberText(std::string_view text)
{
    // Each flag stays true until a character rules its form out. At the end the first surviving
    // form wins, in the order integer, decimal, exponent. More than one minus or more than one
    // decimal separator turns any of them into ntOther.
    if (text.empty()) return ntOther;
    const char32_t thousand = static_cast<unsigned char>(rtl::FormatSettings().ThousandSeparator);
    const char32_t decimal = static_cast<unsigned char>(rtl::FormatSettings().DecimalSeparator);
    const std::u32string s = CodePoints(text);
    const int n = static_cast<int>(s.size());
    bool isInteger = true, isDecimal = true, isExponent = true, seenExponent = false;
    int decimals = 0, minuses = 0, lastThousand = -1;
    // i is 1-based, so i > 1 means the character is not the first: integer and decimal forms allow
    // a minus only in front.
    for (int i = 1; i <= n; ++i) {
        const char32_t c = s[static_cast<size_t>(i - 1)];
        const bool digit = rtl::IsNumberChar(c);
        const bool e = c == 'e' || c == 'E';
        if ((!digit && c != '-') || (c == '-' && i > 1)) isInteger = false;
        if (c == '-' && i > 1) isDecimal = false;
        if (!digit && c != '-' && c != thousand && c != decimal) isDecimal = false;
        if (c == thousand) {
            // Thousand separators closer than four positions apart rule out a decimal: in
            // "1,23,456" they stand at 2 and 5, three apart.
            if (lastThousand >= 0 && i - lastThousand < 4) isDecimal = false;
            lastThousand = i;
        }
        if (e) {
            if (seenExponent || i == 1) isExponent = false;
            seenExponent = true;
        }
        // An exponent form may not end in e or a sign, so "1e" and "1e-" are not exponents.
        if (i == n && (e || c == '+' || c == '-')) isExponent = false;
        if (c == thousand || !(digit || c == decimal || e || c == '+' || c == '-')) isExponent = false;
        if (c == decimal) ++decimals;
        if (c == '-') ++minuses;
    }
    int result = ntOther;
    if (isInteger) {
        result = ntInteger;
    } else if (isDecimal && !seenExponent) {
        result = ntDecimal;
    } else if (isExponent && seenExponent) {
        result = ntExponent;
        // "-1.5e-3" holds two minuses and stays an exponent; a third minus still makes it ntOther.
        if (minuses == 2) minuses = 1;  // the mantissa and the exponent may each carry one
    }
    if (minuses > 1 || decimals > 1) result = ntOther;
    return result;
}

std::string ExtractNumberText(std::string_view text)
{
    if (text.empty()) return std::string();
    const char32_t thousand = static_cast<unsigned char>(rtl::FormatSettings().ThousandSeparator);
    const char32_t decimal = static_cast<unsigned char>(rtl::FormatSettings().DecimalSeparator);
    std::u32string s = CodePoints(text);
    size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b])) ++b;
    while (e > b && IsBlankOrControl(s[e - 1])) --e;
    s = s.substr(b, e - b);
    // A text wrapped in parentheses, accounting style, is read as negative, as is one with a "-"
    // among the leading characters skipped below.
    bool negative = !s.empty() && s.front() == '(' && s.back() == ')';
    size_t start = 0;
    // Leading characters are skipped up to the first that can begin a number, but the last
    // character is never skipped.
    while (s.size() - start >= 2) {
        const char32_t c = s[start];
        if (rtl::IsNumberChar(c) || c == thousand || c == decimal || c == 'e' || c == 'E') break;
        if (c == '-') negative = true;
        ++start;
    }
    std::string out;
    // The copy stops at the first character that cannot belong to a number, so trailing units or
    // words are dropped; thousand separators vanish and the decimal separator becomes ".".
    for (size_t i = start; i < s.size(); ++i) {
        const char32_t c = s[i];
        if (c == thousand) continue;
        if (c == decimal) out += '.';
        else if (rtl::IsNumberChar(c) || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')
            rtl::AppendUTF8(out, c);
        else break;
    }
    if (negative) out.insert(0, 1, '-');
    return out;
}

// --- dates -----------------------------------------------------------------------

rtl::TDateTime ParseMDYDate(std::string_view text) { return ParseDate(text, true); }

rtl::TDateTime ParseDMYDate(std::string_view text) { return ParseDate(text, false); }

rtl::TDateTime AddDateStep(int years, int months, int days, rtl::TDateTime date, rtl::TDateTime step)
{
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(date, y, m, d);
    // Exactly one nonzero count picks a calendar step; any other mix, including all zero, adds
    // step instead. A step in days adds whole days to the date value, which keeps the time of day.
    if (days != 0 && years == 0 && months == 0) return date + days;
    // A step in years keeps the month and the day of the month.
    if (years != 0 && months == 0 && days == 0) return rtl::EncodeDate(y + years, m, d);
    if (months != 0 && years == 0 && days == 0) {
        // Steps beyond a year carry whole years instead of giving a month
        // number past 12.
        const int64_t total = int64_t{y} * 12 + (m - 1) + months;
        // A total outside years 0..9999 raises EConvertError instead of reaching EncodeDate.
        if (total < 0 || total >= int64_t{10000} * 12) throw rtl::EConvertError("Invalid date");
        // Example: November 2023 plus 3 months gives total = 2023*12 + 10 + 3 = 24289, so year
        // 24289/12 = 2024 and month 24289 % 12 + 1 = 2, February; the day of the month is kept.
        const int year = static_cast<int>(total / 12), month = static_cast<int>(total % 12) + 1;
        return rtl::EncodeDate(year, month, d);
    }
    return date + step;
}

// --- names and the clipboard ---------------------------------------------------

std::string CapitalizeName(std::string_view text)
{
    std::u32string out = CodePoints(text);
    const int n = static_cast<int>(out.size());
    auto at = [&](int i) { return out[static_cast<size_t>(i - 1)]; };  // 1-based
    auto endsAt = [&](int i, std::u32string_view what) {
        int len = static_cast<int>(what.size());
        return i >= len && out.compare(static_cast<size_t>(i - len), what.size(), what) == 0;
    };
    // A character after a space, apostrophe, comma, hyphen or full stop is upper-cased and any
    // other is lower-cased. A mapping that yields more than one code point leaves the character as
    // it was.
    bool capitaliseNext = true;
    for (int i = 1; i <= n; ++i) {
        char32_t c = at(i);
        if (c == ' ' || c == '\'' || c == ',' || c == '-' || c == '.') {
            capitaliseNext = true;
        } else {
            std::string one;
            rtl::AppendUTF8(one, c);
            std::u32string mapped = CodePoints(capitaliseNext ? rtl::AnsiUpperCase(one) : rtl::AnsiLowerCase(one));
            if (mapped.size() == 1) out[static_cast<size_t>(i - 1)] = mapped[0];
            capitaliseNext = false;
        }
        // After "Mc" at the very start, or after the first " Mc" in the text, the next letter is
        // capitalised, so "mcdonald" becomes "McDonald". Positions are 1-based, so the "c" of a "
        // Mc" found at 0-based mc stands at i = mc + 3.
        size_t mc = out.find(U" Mc");
        if ((i == 2 && endsAt(2, U"Mc")) || (mc != std::u32string::npos && static_cast<int>(mc) + 3 == i)) {
            capitaliseNext = true;
        } else if (i > n - 3 && (endsAt(i, U" I") || endsAt(i, U" II"))) {
            capitaliseNext = true;
        }
    }
    return Utf8(out);
}

void WrapClipboardHtml(std::string& html)
{
    static constexpr std::string_view cDocType = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    static constexpr std::string_view cHead =
        "<html><head><META http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head>"
        "<body><!--StartFragment-->";
    static constexpr std::string_view cTail = "<!--EndFragment--></body></html>";
    static_assert(cDocType.size() == 62 && cHead.size() == 110 && cTail.size() == 32);
    // The offsets follow the clipboard HTML header. "Version:1.0\r\n" is 13 bytes and the four
    // lines that follow are 20, 18, 24 and 22 bytes with their eight-digit numbers, so StartHTML
    // is 97. The doctype (62) and the head (110) bring StartFragment to 269, EndFragment is 269
    // plus the fragment length, and the 32-byte tail makes EndHTML len + 301. All are byte counts
    // and hold only while each number fits in eight digits.
    const int len = static_cast<int>(html.size());
    std::string head = "Version:1.0\r\n";
    head += rtl::Format("%s%.8d", "StartHTML:", 97) + "\r\n";
    head += rtl::Format("%s%.8d", "EndHTML:", len + 301) + "\r\n";
    head += rtl::Format("%s%.8d", "StartFragment:", 269) + "\r\n";
    head += rtl::Format("%s%.8d", "EndFragment:", len + 269) + "\r\n";
    head += cDocType;
    head += cHead;
    // The fragment can be tens of megabytes: it is moved once within its own
    // block instead of being copied into a growing one.
    html.reserve(html.size() + head.size() + cTail.size());
    html.insert(0, head);
    html += cTail;
}

} // namespace gridbase
