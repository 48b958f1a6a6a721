#include "script/qs_isysrtti.h"

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <cmath>
#include <random>
#include <utility>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "script/qs_idisp.h"
#include "script/qs_iexpression.h"
#include "script/qs_itools.h"

namespace qs {

std::function<void(const std::string& Msg)> qsShowMessageHook;

namespace {

using rtl::TClassInfo;
using rtl::TObject;
using Handler = Variant (*)(TObject*, const TClassInfo*, const std::string&, TqsMethodHelper*);

// Script texts count UTF-16 code units; a half of a character beyond
// U+FFFF cut from its pair stays one unit (in its three-byte form) until
// it is joined to its other half again.
std::u16string U16(const Variant& v) { return rtl::UTF8ToUTF16KeepHalves(rtl::VarToStr(v)); }
Variant FromU16(const std::u16string& s) { return Variant(rtl::UTF16ToUTF8KeepHalves(s)); }

// The value as a text Variant: a text as it is (sharing its text and its
// worked-out units), any other value as its text.
Variant AsText(const Variant& v) { return v.IsString() ? v : Variant(rtl::VarToStr(v)); }

// The UTF-8 text with the units of a text joined from parts, halves of a
// pair that meet joined into their character.
std::string Joined(std::initializer_list<std::string_view> parts)
{
    std::string r;
    for (std::string_view p : parts) rtl::AppendJoiningHalves(r, p);
    return r;
}

// Whether the text holds an unpaired surrogate half (its three-byte form).
bool HoldsHalf(std::string_view s)
{
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) return true;
    return false;
}

// Each unit in its own UTF-8 form (a pair as its two halves): texts in this
// form match byte for byte where their units match.
std::string UnitForm(const rtl::TextUnits& u)
{
    std::string r;
    r.reserve(u.size() * 3);
    for (size_t i = 0; i < u.size(); ++i) rtl::AppendUTF8AllowSurrogates(r, u[i]);
    return r;
}

// The 0-based unit position of sub in s, or -1.  The search runs over the
// UTF-8 bytes in time linear in their lengths (the C library's two-way
// search); a text with an unpaired half is searched in the one-unit-each
// form, where a half also matches the same half within a pair.
int64_t FindUnits(const Variant& sub, const Variant& s)
{
    std::string_view needle = sub.TextRef(), hay = s.TextRef();
    std::string needleUnits, hayUnits;
    if (HoldsHalf(needle)) {
        needleUnits = UnitForm(sub.Units());
        hayUnits = UnitForm(s.Units());
        needle = needleUnits;
        hay = hayUnits;
    }
    if (needle.empty() || needle.size() > hay.size()) return -1;
    const void* at = memmem(hay.data(), hay.size(), needle.data(), needle.size());
    if (!at) return -1;
    return static_cast<int64_t>(rtl::UTF16LengthKeepHalves(hay.substr(0, static_cast<size_t>(static_cast<const char*>(at) - hay.data()))));
}

[[noreturn]] void RangeError(int32_t pos)
{
    throw rtl::ERangeError("String index out of range (" + std::to_string(pos) + ")");
}

// Refuses a text result of more bytes than a script's text may hold,
// before it is built.
void CheckResultLength(uint64_t bytes)
{
    qsCheckTextBytes(bytes);
}

// The most elements an array a script builds may hold.
constexpr int64_t kMaxArrayCells = 16 * 1024 * 1024;

// --- Format over a list of arguments ---

template <size_t... I>
std::string FormatList(std::string_view fmt, const std::vector<rtl::TFormatArg>& a, std::index_sequence<I...>)
{
    return rtl::Format(fmt, {a[I]...});
}

template <size_t N>
std::string FormatN(std::string_view fmt, const std::vector<rtl::TFormatArg>& a)
{
    return FormatList(fmt, a, std::make_index_sequence<N>{});
}

// A field of a Format directive (an index, a width or a precision) at
// fmt[i]: its digits, or '*' for a number taken from the arguments (at most
// 99999, checked before).  A run of more than five digits is refused rather
// than allocated.
uint64_t ReadFormatField(std::string_view fmt, size_t& i)
{
    if (fmt[i] == '*') {
        ++i;
        return 99999;
    }
    const size_t start = i;
    uint64_t n = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') n = n * 10 + static_cast<uint64_t>(fmt[i++] - '0');
    if (i - start > 5) throw rtl::EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
    return n;
}

// An upper bound of the length of Format's result, without the arguments'
// texts: the literal text, and for each directive the sum of its fields
// (its width and precision among them) and the 512 bytes a number's text
// takes at most.  A "%%" gives one of its own two bytes.
struct TFormatShape {
    uint64_t Bytes = 0;
    uint64_t Directives = 0;
};

TFormatShape ScanFormat(std::string_view fmt)
{
    TFormatShape shape{fmt.size(), 0};
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        size_t j = i + 1;
        if (j < fmt.size() && fmt[j] == '%') {
            i = j;
            continue;
        }
        uint64_t fields = 0;
        while (j < fmt.size() && std::string_view("0123456789:-.*").find(fmt[j]) != std::string_view::npos)
            if (fmt[j] == ':' || fmt[j] == '-' || fmt[j] == '.') ++j;
            else fields += ReadFormatField(fmt, j);
        shape.Bytes += fields + 512;
        ++shape.Directives;
        i = j;
    }
    return shape;
}

// An upper bound of the length of Format's result: its shape, and the
// arguments' texts, the longest one for each directive where directives
// may name their argument by index and each argument once otherwise.
uint64_t FormatResultBound(std::string_view fmt, const std::vector<rtl::TFormatArg>& a)
{
    const TFormatShape shape = ScanFormat(fmt);
    uint64_t longest = 0, total = 0;
    for (const rtl::TFormatArg& x : a) {
        const uint64_t len = x.kind() == rtl::TFormatArg::Kind::String ? x.AsString().size() : 0;
        longest = std::max(longest, len);
        total += len;
    }
    const bool indexed = fmt.find(':') != std::string_view::npos;
    return shape.Bytes + (indexed ? shape.Directives * longest : total);
}

// The longest name or am/pm text of the date settings.
uint64_t LongestDateName(const rtl::TFormatSettings& fs)
{
    uint64_t name = std::max(fs.TimeAMString.size(), fs.TimePMString.size());
    for (const auto* names : {&fs.LongMonthNames, &fs.ShortMonthNames})
        for (const std::string& n : *names) name = std::max<uint64_t>(name, n.size());
    for (const auto* names : {&fs.LongDayNames, &fs.ShortDayNames})
        for (const std::string& n : *names) name = std::max<uint64_t>(name, n.size());
    return name;
}

// An upper bound of the length of FormatDateTime's result, token by token:
// text as it stands, a separator once for each of its characters, a year
// as the digits of any int, another number as three digits, a name as the
// longest name, and a whole date or time as the bound of the settings'
// pattern it writes (whose own whole dates, which FormatDateTime cannot
// write, count as a name).
uint64_t FormatDateTimeBound(std::string_view pattern, int depth = 0)
{
    using K = rtl::TDateFormatToken;
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    const uint64_t name = LongestDateName(fs);
    auto whole = [&](const std::string& p) { return depth > 0 ? name : FormatDateTimeBound(p, depth + 1); };
    const uint64_t shortDate = whole(fs.ShortDateFormat), longDate = whole(fs.LongDateFormat);
    const uint64_t shortTime = whole(fs.ShortTimeFormat), longTime = whole(fs.LongTimeFormat);
    uint64_t bound = 0;
    rtl::TDateFormatTokenizer tokens(pattern);
    K t;
    while (tokens.Next(t)) {
        switch (t.Kind) {
        case K::tkQuoted:
        case K::tkChar: bound += t.Text.size(); break;
        case K::tkDateSep:
        case K::tkTimeSep: bound += t.Run; break;
        case K::tkYear: bound += 11; break;
        case K::tkMonth: bound += t.Run <= 2 ? 3 : name; break;
        case K::tkDay:
            bound += t.Run <= 2 ? 3 : t.Run <= 4 ? name : t.Run == 5 ? shortDate : longDate;
            break;
        case K::tkAmPm: bound += name; break;
        case K::tkDateTime: bound += shortDate + 1 + longTime; break;
        case K::tkTime: bound += t.Run == 1 ? shortTime : longTime; break;
        default: bound += 3; break;
        }
    }
    return bound;
}

std::string FormatArgs(std::string_view fmt, const std::vector<rtl::TFormatArg>& a)
{
    // A width or precision beyond any text a report shows is refused
    // rather than allocated.
    const uint64_t bound = FormatResultBound(fmt, a);
    if (fmt.find('*') != std::string_view::npos)
        for (const rtl::TFormatArg& x : a)
            if (x.kind() == rtl::TFormatArg::Kind::Int && (x.AsInt() > 99999 || x.AsInt() < -99999))
                throw rtl::EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
    using F = std::string (*)(std::string_view, const std::vector<rtl::TFormatArg>&);
    static const F table[] = {
        FormatN<0>,  FormatN<1>,  FormatN<2>,  FormatN<3>,  FormatN<4>,  FormatN<5>,  FormatN<6>,
        FormatN<7>,  FormatN<8>,  FormatN<9>,  FormatN<10>, FormatN<11>, FormatN<12>, FormatN<13>,
        FormatN<14>, FormatN<15>, FormatN<16>, FormatN<17>, FormatN<18>, FormatN<19>, FormatN<20>,
        FormatN<21>, FormatN<22>, FormatN<23>, FormatN<24>, FormatN<25>, FormatN<26>, FormatN<27>,
        FormatN<28>, FormatN<29>, FormatN<30>, FormatN<31>, FormatN<32>};
    if (a.size() >= std::size(table)) throw rtl::EConvertError("Too many arguments for Format");
    CheckResultLength(bound);
    return table[a.size()](fmt, a);
}

// --- dates ---

double ParseTime(const std::string& s)
{
    std::vector<std::string> parts = rtl::SplitString(rtl::Trim(s), rtl::FormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3) throw rtl::EConvertError("'" + s + "' is not a valid time");
    int v[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i) {
        int32_t x;
        if (!rtl::TryStrToInt(parts[i], x)) throw rtl::EConvertError("'" + s + "' is not a valid time");
        v[i] = x;
    }
    rtl::TDateTime t;
    if (!rtl::TryEncodeTime(v[0], v[1], v[2], 0, t)) throw rtl::EConvertError("'" + s + "' is not a valid time");
    return t;
}

double ParseDate(const std::string& s)
{
    // The short date format's order of year, month and day, with its
    // separator.
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    std::vector<std::string> parts = rtl::SplitString(rtl::Trim(s), fs.DateSeparator);
    if (parts.size() != 3) throw rtl::EConvertError("'" + s + "' is not a valid date");
    std::string order;
    for (char c : rtl::LowerCase(fs.ShortDateFormat))
        if ((c == 'y' || c == 'm' || c == 'd') && order.find(c) == std::string::npos) order += c;
    if (order.size() != 3) order = "ymd";
    int y = 0, m = 0, d = 0;
    for (size_t i = 0; i < 3; ++i) {
        int32_t x;
        if (!rtl::TryStrToInt(parts[i], x)) throw rtl::EConvertError("'" + s + "' is not a valid date");
        (order[i] == 'y' ? y : order[i] == 'm' ? m : d) = x;
    }
    rtl::TDateTime r;
    if (!rtl::TryEncodeDate(y, m, d, r)) throw rtl::EConvertError("'" + s + "' is not a valid date");
    return r;
}

double ParseDateTime(const std::string& s)
{
    std::string t = rtl::Trim(s);
    size_t blank = t.find(' ');
    if (blank == std::string::npos) {
        if (t.find(rtl::FormatSettings().TimeSeparator) != std::string::npos &&
            t.find(rtl::FormatSettings().DateSeparator) == std::string::npos)
            return ParseTime(t);
        return ParseDate(t);
    }
    double d = ParseDate(t.substr(0, blank));
    double tm = ParseTime(t.substr(blank + 1));
    return d < 0 ? d - tm : d + tm;
}

// A date-time a conversion can show: finite and within the years 1 to
// 9999 (beyond them the parts of a date do not exist, and a wrong date
// would be shown as if it were right).
double DateArg(const Variant& v)
{
    const double d = v.AsDouble();
    rtl::CheckDateTimeRange(d);
    return d;
}

// --- edit masks ---

std::u32string Chars(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) out += rtl::NextUTF8(s, i);
    return out;
}

// One character in upper (caseMode 1) or lower case (-1), or as it is.
std::string CasedChar(char32_t ch, int caseMode)
{
    std::string one;
    rtl::AppendUTF8(one, ch);
    if (caseMode > 0) return rtl::AnsiUpperCase(one);
    if (caseMode < 0) return rtl::AnsiLowerCase(one);
    return one;
}

std::string FormatMaskText(const std::string& mask, const std::string& value)
{
    // Sections: mask;save-literals;blank.  Mask and value are read by
    // characters, never by bytes.
    std::vector<std::string> sect = rtl::SplitString(mask, ';');
    const std::u32string m = Chars(sect.empty() ? std::string() : sect[0]);
    const std::u32string v = Chars(value);
    const bool saveLiterals = sect.size() < 2 || sect[1] != "0";
    const std::u32string blankText = sect.size() >= 3 ? Chars(sect[2]) : std::u32string();
    const char32_t blank = blankText.empty() ? U' ' : blankText[0];
    std::string out;
    size_t vi = 0;
    int caseMode = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        char32_t c = m[i];
        switch (c) {
        case U'!': continue;  // a directive of the editor (blanks leading or trailing), never text
        case U'>': caseMode = 1; continue;
        case U'<':
            if (i + 1 < m.size() && m[i + 1] == U'>') {
                caseMode = 0;
                ++i;
            } else {
                caseMode = -1;
            }
            continue;
        case U'0': case U'9': case U'#': case U'L': case U'l': case U'A': case U'a': case U'C': case U'c':
            out += CasedChar(vi < v.size() ? v[vi++] : blank, caseMode);
            continue;
        case U'\\':
            if (i + 1 < m.size()) c = m[++i];
            [[fallthrough]];
        default:
            rtl::AppendUTF8(out, c);
            if (saveLiterals && vi < v.size() && v[vi] == c) ++vi;
        }
    }
    return out;
}

std::mt19937_64& Rng()
{
    static std::mt19937_64 rng(0x5eed);
    return rng;
}

Variant P(TqsMethodHelper* c, int i) { return c->GetParam(i); }
// A parameter's value, the parameter letting go of it: the caller's
// variable stays the only holder of its text, so a character it changes
// afterwards is changed in place rather than in a copy.
Variant TakeParam(TqsMethodHelper* c, int i)
{
    Variant v = c->GetParam(i);
    if (i < c->Count()) c->Params(i)->ReleaseStoredValue();
    return v;
}
std::string S(TqsMethodHelper* c, int i) { return rtl::VarToStr(c->GetParam(i)); }

// --- handlers ---

Variant ConvToStr(TObject*, const TClassInfo*, const std::string& n, TqsMethodHelper* c)
{
    if (n == "INTTOSTR") return Variant(rtl::IntToStr(P(c, 0).AsInt64()));
    if (n == "FLOATTOSTR") return Variant(rtl::FloatToStr(P(c, 0).AsExtended()));
    if (n == "DATETOSTR") return Variant(rtl::DateToStr(DateArg(P(c, 0))));
    if (n == "TIMETOSTR") return Variant(rtl::TimeToStr(DateArg(P(c, 0))));
    if (n == "DATETIMETOSTR") return Variant(rtl::DateTimeToStr(DateArg(P(c, 0))));
    if (n == "BOOLTOSTR") return Variant(std::string(P(c, 0).AsBoolean() ? "-1" : "0"));
    return Variant(0);
}

// A number text as a script's float: a number beyond what a float holds
// is no valid float (it would become infinity).
bool TryFloatText(const std::string& s, double& value)
{
    long double v;
    if (!rtl::TryStrToFloat(s, v)) return false;
    value = static_cast<double>(v);
    return std::isfinite(value) || !std::isfinite(v);
}

Variant ConvFromStr(TObject*, const TClassInfo*, const std::string& n, TqsMethodHelper* c)
{
    std::string s = S(c, 0);
    if (n == "STRTOINT") return Variant(rtl::StrToInt(s));
    if (n == "STRTOINT64") return Variant(static_cast<long long>(rtl::StrToInt64(s)));
    if (n == "STRTOFLOAT") {
        double v;
        if (!TryFloatText(s, v)) throw rtl::EConvertError("'" + s + "' is not a valid floating point value");
        return Variant(v);
    }
    if (n == "STRTODATE") return Variant(ParseDate(s));
    if (n == "STRTOTIME") return Variant(ParseTime(s));
    if (n == "STRTODATETIME") return Variant(ParseDateTime(s));
    if (n == "STRTOBOOL") return Variant(Variant(s).AsBoolean());
    return Variant(0);
}

Variant FormatFn(TObject*, const TClassInfo*, const std::string& n, TqsMethodHelper* c)
{
    if (n == "FORMAT") return Variant(FormatArgs(S(c, 0), VariantToOpenArray(P(c, 1))));
    if (n == "FORMATFLOAT") {
        // The picture's own characters, a separator for every three of its
        // digits, and a double's digits at most.
        const std::string pic = S(c, 0);
        CheckResultLength(uint64_t{pic.size()} * 2 + 512);
        return Variant(rtl::FormatFloat(pic, P(c, 1).AsExtended()));
    }
    if (n == "FORMATDATETIME") {
        const std::string fmt = S(c, 0);
        CheckResultLength(FormatDateTimeBound(fmt));
        return Variant(rtl::FormatDateTime(fmt, DateArg(P(c, 1))));
    }
    if (n == "FORMATMASKTEXT") return Variant(FormatMaskText(S(c, 0), S(c, 1)));
    return Variant(0);
}

Variant DateFn(TObject*, const TClassInfo*, const std::string& n, TqsMethodHelper* c)
{
    if (n == "ENCODEDATE")
        return Variant::FromDate(rtl::EncodeDate(P(c, 0).AsInteger(), P(c, 1).AsInteger(), P(c, 2).AsInteger()));
    if (n == "DECODEDATE") {
        int y, m, d;
        rtl::DecodeDate(DateArg(P(c, 0)), y, m, d);
        c->SetParam(1, Variant(y));
        c->SetParam(2, Variant(m));
        c->SetParam(3, Variant(d));
        return Variant::Null();
    }
    if (n == "ENCODETIME")
        return Variant::FromDate(
            rtl::EncodeTime(P(c, 0).AsInteger(), P(c, 1).AsInteger(), P(c, 2).AsInteger(), P(c, 3).AsInteger()));
    if (n == "DECODETIME") {
        int h, mi, s, ms;
        rtl::DecodeTime(DateArg(P(c, 0)), h, mi, s, ms);
        c->SetParam(1, Variant(h));
        c->SetParam(2, Variant(mi));
        c->SetParam(3, Variant(s));
        c->SetParam(4, Variant(ms));
        return Variant::Null();
    }
    if (n == "DATE") return Variant::FromDate(rtl::Date());
    if (n == "TIME") {
        double now = rtl::Now();
        return Variant::FromDate(now - std::floor(now));
    }
    if (n == "NOW") return Variant::FromDate(rtl::Now());
    if (n == "DAYOFWEEK") return Variant(rtl::DayOfWeek(DateArg(P(c, 0))));
    if (n == "ISLEAPYEAR") return Variant(rtl::IsLeapYear(P(c, 0).AsInteger()));
    if (n == "DAYSINMONTH") {
        // A month outside the year is refused as EncodeDate refuses it.
        const int y = P(c, 0).AsInteger(), m = P(c, 1).AsInteger();
        if (m < 1 || m > 12) throw rtl::EConvertError("Invalid argument to date encode");
        return Variant(rtl::DaysInMonth(y, m));
    }
    return Variant(0);
}

// The array v with its last dimension's high bound at len - 1, refused
// beyond the cells an array may hold; the budget is asked for the cells
// added (a shared array asks for its copy itself).
void Redim(Variant& v, int32_t len)
{
    const int dims = v.DimCount();
    const int64_t high = int64_t{len} - 1;
    int64_t outer = 1;
    for (int d = 1; d < dims; ++d) outer *= int64_t{v.HighBound(d)} - v.LowBound(d) + 1;
    const int64_t cells = std::max<int64_t>(high - v.LowBound(dims) + 1, 0) * outer;
    const int64_t had = std::max<int64_t>(int64_t{v.HighBound(dims)} - v.LowBound(dims) + 1, 0) * outer;
    if (cells > kMaxArrayCells) throw rtl::EOutOfMemory("Out of memory");
    if (cells > had) qsCheckValueBudget(static_cast<uint64_t>(cells - had) * sizeof(Variant));
    v.Redim(static_cast<int32_t>(std::max<int64_t>(high, INT32_MIN)));
}

// A var argument as it is stored: the caller's variable itself when the
// parameter is bound to it, so a change is made in place.
Variant& VarArg(TqsMethodHelper* c, int i) { return *c->Params(i)->Storage(); }

// Changes the text of var argument i: in place where it holds a text;
// otherwise its text form is changed and assigned back through the
// variable's own setter, so a typed variable converts the result (or
// refuses it) instead of holding text.
template <class TChange>
void ChangeTextArg(TqsMethodHelper* c, int i, TChange change)
{
    Variant& stored = VarArg(c, i);
    if (stored.IsString()) {
        change(stored);
        return;
    }
    Variant text = AsText(Variant(stored));
    change(text);
    c->SetParam(i, text);
}

Variant StrFn(TObject*, const TClassInfo*, const std::string& n, TqsMethodHelper* c)
{
    if (n == "LENGTH") {
        Variant v = TakeParam(c, 0);
        if (v.IsArray()) return Variant(v.HighBound(1) - v.LowBound(1) + 1);
        return Variant(static_cast<int32_t>(AsText(v).Units().size()));
    }
    if (n == "COPY") {
        const Variant s = AsText(TakeParam(c, 0));
        const rtl::TextUnits u = s.Units();
        int32_t from = P(c, 1).AsInteger(), count = P(c, 2).AsInteger();
        if (from < 1) from = 1;
        if (count <= 0 || static_cast<size_t>(from) > u.size()) return Variant(std::string());
        return Variant(u.Substr(static_cast<size_t>(from - 1), static_cast<size_t>(count)));
    }
    if (n == "POS") {
        const Variant sub = AsText(TakeParam(c, 0)), s = AsText(TakeParam(c, 1));
        return Variant(static_cast<int32_t>(FindUnits(sub, s) + 1));
    }
    if (n == "DELETE" || n == "DELETESTR") {
        const int32_t from = P(c, 1).AsInteger(), count = P(c, 2).AsInteger();
        ChangeTextArg(c, 0, [from, count](Variant& text) {
            const size_t units = text.Units().size();
            if (from < 1 || static_cast<size_t>(from) > units || count <= 0) return;
            const size_t at = static_cast<size_t>(from - 1);
            const size_t rest = at + std::min(static_cast<size_t>(count), units - at);
            if (rest == units) {
                text.TruncateUnits(at);
            } else {
                const rtl::TextUnits u = text.Units();
                text = Variant(Joined({u.Substr(0, at), u.Substr(rest, u.size() - rest)}));
            }
        });
        return Variant::Null();
    }
    if (n == "INSERT") {
        const Variant sub = AsText(P(c, 0));
        const int32_t pos = P(c, 2).AsInteger();
        ChangeTextArg(c, 1, [&sub, pos](Variant& text) {
            CheckResultLength(uint64_t{sub.TextRef().size()} + text.TextRef().size());
            const size_t units = text.Units().size();
            const size_t at = pos < 1 ? 0 : std::min(static_cast<size_t>(pos - 1), units);
            if (at == units) {
                text.AppendText(sub.TextRef());
            } else {
                const rtl::TextUnits u = text.Units();
                text = Variant(Joined({u.Substr(0, at), sub.TextRef(), u.Substr(at, u.size() - at)}));
            }
        });
        return Variant::Null();
    }
    if (n == "UPPERCASE") return Variant(rtl::AnsiUpperCase(S(c, 0)));
    if (n == "LOWERCASE") return Variant(rtl::AnsiLowerCase(S(c, 0)));
    if (n == "TRIM") return Variant(rtl::Trim(S(c, 0)));
    if (n == "NAMECASE") {
        // The first character of each word in capitals: a character
        // beyond the 16-bit range is its two halves together, and a half
        // alone has no case.
        std::u16string s = U16(Variant(rtl::AnsiLowerCase(S(c, 0))));
        for (size_t i = 0; i < s.size(); ++i) {
            if (i != 0 && s[i - 1] != u' ') continue;
            const bool pair = s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                              s[i + 1] <= 0xDFFF;
            if (!pair && s[i] >= 0xD800 && s[i] <= 0xDFFF) continue;
            const size_t len = pair ? 2 : 1;
            const std::u16string u = rtl::UTF8ToUTF16(rtl::AnsiUpperCase(rtl::UTF16ToUTF8(s.substr(i, len))));
            if (u.size() == len) s.replace(i, len, u);
        }
        return FromU16(s);
    }
    if (n == "COMPARETEXT") return Variant(rtl::AnsiCompareText(S(c, 0), S(c, 1)));
    if (n == "CHR") {
        // A surrogate code gives that half alone, which joins the other
        // half when the two are put together.
        const int32_t code = P(c, 0).AsInteger();
        if (code < 0 || code > 0x10FFFF)
            throw rtl::ERangeError("Character code out of range (" + std::to_string(code) + ")");
        std::string r;
        if (code == 0) r.push_back('\0');
        else rtl::AppendUTF8AllowSurrogates(r, static_cast<char32_t>(code));
        return Variant(r);
    }
    if (n == "ORD") {
        // The first unit; a pair gives its character's code.
        const Variant s = AsText(TakeParam(c, 0));
        const rtl::TextUnits u = s.Units();
        if (u.size() == 0) return Variant(0);
        const char16_t first = u[0];
        if (first >= 0xD800 && first <= 0xDBFF && u.size() > 1 && u[1] >= 0xDC00 && u[1] <= 0xDFFF)
            return Variant(static_cast<int32_t>(0x10000 + ((first - 0xD800) << 10) + (u[1] - 0xDC00)));
        return Variant(static_cast<int32_t>(first));
    }
    if (n == "SETLENGTH") {
        // Changed where the caller's value is stored: growing is amortised
        // and the same length changes nothing.
        Variant& stored = VarArg(c, 0);
        int32_t len = P(c, 1).AsInteger();
        if (stored.IsString()) {
            // Each added character is one byte (#0); a text already longer
            // keeps its first len units.
            CheckResultLength(static_cast<uint64_t>(std::max(len, 0)));
            const size_t want = static_cast<size_t>(std::max(len, 0));
            const size_t units = stored.Units().size();
            if (want < units) {
                stored.TruncateUnits(want);
            } else if (want > units) {
                CheckResultLength(stored.TextRef().size() + (want - units));
                stored.AppendText(std::string(want - units, '\0'));
            }
        } else if (stored.IsArray()) {
            Redim(stored, len);
        } else {
            throw rtl::EVariantInvalidOpError("Invalid variant operation");
        }
        return Variant::Null();
    }
    return Variant(0);
}

void CheckFinite(long double r)
{
    if (std::isnan(r)) throw rtl::EInvalidArgument("Invalid floating point operation");
    if (std::isinf(r)) throw rtl::EOverflow("Floating point overflow");
}

// A result that is no number (of an infinite or undefined argument) is
// refused as Tan refuses it, never handed on as if it were one.
long double Defined(long double r)
{
    if (std::isnan(r)) throw rtl::EInvalidArgument("Invalid floating point operation");
    return r;
}

Variant MathFn(TObject*, const TClassInfo*, const std::string& n, TqsMethodHelper* c)
{
    if (n == "PI") return Variant(3.1415926535897932385L);
    long double x = P(c, 0).AsExtended();
    if (n == "ROUND") return Variant(Variant(x).AsInteger());
    if (n == "TRUNC") {
        long double t = std::trunc(x);
        if (!(t >= -2147483648.0L && t <= 2147483647.0L)) throw rtl::EVariantOverflowError("Arithmetic overflow occurred");
        return Variant(static_cast<int32_t>(t));
    }
    if (n == "INT") return Variant(static_cast<double>(std::trunc(x)));
    if (n == "FRAC") return Variant(static_cast<double>(Defined(x - std::trunc(x))));
    if (n == "SQRT") {
        if (x < 0) throw rtl::EInvalidArgument("Invalid floating point operation");
        return Variant(static_cast<double>(std::sqrt(x)));
    }
    if (n == "ABS") return Variant(static_cast<double>(std::fabs(x)));
    if (n == "SIN") return Variant(static_cast<double>(Defined(std::sin(x))));
    if (n == "COS") return Variant(static_cast<double>(Defined(std::cos(x))));
    if (n == "ARCTAN") return Variant(static_cast<double>(std::atan(x)));
    if (n == "TAN") {
        long double r = std::sin(x) / std::cos(x);
        CheckFinite(r);
        return Variant(static_cast<double>(r));
    }
    if (n == "EXP") {
        // Checked as the double it is kept in: exp(1000) is finite in the
        // wider type only.
        const double r = static_cast<double>(std::exp(x));
        CheckFinite(r);
        return Variant(r);
    }
    if (n == "LN") {
        if (x == 0) throw rtl::EZeroDivide("Floating point division by zero");
        if (x < 0) throw rtl::EInvalidArgument("Invalid floating point operation");
        return Variant(static_cast<double>(std::log(x)));
    }
    return Variant(0);
}

Variant OtherFn(TObject*, const TClassInfo*, const std::string& n, TqsMethodHelper* c)
{
    if (n == "INC") {
        Variant a = P(c, 0), b = P(c, 1);
        if (a.IsString() || b.IsString()) CheckResultLength(uint64_t{rtl::VarToStr(a).size()} + rtl::VarToStr(b).size());
        c->SetParam(0, a + b);
        return Variant::Null();
    }
    if (n == "DEC") {
        c->SetParam(0, P(c, 0) - P(c, 1));
        return Variant::Null();
    }
    if (n == "RAISEEXCEPTION") throw rtl::Exception(S(c, 0));
    if (n == "SHOWMESSAGE") {
        if (qsShowMessageHook) qsShowMessageHook(S(c, 0));
        return Variant::Null();
    }
    if (n == "RANDOMIZE") {
        Rng().seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        return Variant::Null();
    }
    if (n == "RANDOM") return Variant(std::uniform_real_distribution<double>(0.0, 1.0)(Rng()));
    if (n == "VALIDINT") {
        int32_t v;
        return Variant(rtl::TryStrToInt(S(c, 0), v));
    }
    if (n == "VALIDFLOAT") {
        double v;
        return Variant(TryFloatText(S(c, 0), v));
    }
    if (n == "VALIDDATE") {
        Variant v = P(c, 0);
        std::string s = v.VarType() == rtl::varDate ? rtl::DateToStr(v.AsDouble()) : rtl::VarToStr(v);
        try {
            ParseDate(s);
            return Variant(true);
        } catch (const rtl::Exception&) {
            return Variant(false);
        }
    }
    if (n == "EXTRACTFILEPATH") return Variant(rtl::ExtractFilePath(S(c, 0)));
    if (n == "CREATEOLEOBJECT") return CreateOleObject(S(c, 0));
    if (n == "VARARRAYCREATE") {
        Variant b = P(c, 0);
        std::vector<int32_t> bounds;
        if (b.IsArray())
            for (int32_t i = b.LowBound(1); i <= b.HighBound(1); ++i) bounds.push_back(b.GetElement({i}).AsInteger());
        if (bounds.size() < 2 || bounds.size() % 2 != 0 || bounds.size() > 6)
            throw rtl::EVariantInvalidArgError("Invalid argument");
        int64_t cells = 1;
        for (size_t k = 0; k < bounds.size(); k += 2) {
            int64_t len = static_cast<int64_t>(bounds[k + 1]) - bounds[k] + 1;
            cells *= len < 0 ? 0 : len;
            if (cells > kMaxArrayCells) throw rtl::EOutOfMemory("Out of memory");
        }
        qsCheckValueBudget(static_cast<uint64_t>(cells) * sizeof(Variant));
        return rtl::VarArrayCreate(bounds, static_cast<rtl::TVarType>(P(c, 1).AsInteger()));
    }
    if (n == "VARTYPE") return Variant(static_cast<int32_t>(P(c, 0).VarType()));
    if (n == "VARTOSTR") return Variant(rtl::VarToStr(P(c, 0)));
    return Variant(0);
}

} // namespace

Variant qsCharAt(const Variant& text, int32_t pos)
{
    const rtl::TextUnits u = text.Units();
    if (pos < 1 || static_cast<size_t>(pos) > u.size()) RangeError(pos);
    return Variant(u.Substr(static_cast<size_t>(pos - 1), 1));
}

void qsSetCharAt(Variant& text, int32_t pos, const Variant& ch)
{
    if (pos < 1 || static_cast<size_t>(pos) > text.Units().size()) RangeError(pos);
    const Variant c = AsText(ch);
    const rtl::TextUnits cu = c.Units();
    if (cu.size() == 0) return;
    text.SetUnit(static_cast<size_t>(pos - 1), cu[0]);
}

TqsSysFunctions::TqsSysFunctions(TqsScript* AScript) : TqsRTTIModule(AScript)
{
    TqsScript* s = AScript;
    for (const char* t : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor"}) s->AddType(t, fvtInt);
    s->AddType("Boolean", fvtBool);
    for (const char* t : {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
        s->AddType(t, fvtFloat);
    s->AddType("Char", fvtChar);
    s->AddType("String", fvtString);
    s->AddType("Variant", fvtVariant);
    s->AddType("Pointer", fvtVariant);
    s->AddType("Array", fvtArray);
    s->AddType("Constructor", fvtConstructor);

    s->AddConst("True", "Boolean", Variant(true));
    s->AddConst("False", "Boolean", Variant(false));
    s->AddConst("nil", "Variant", Variant(0));
    s->AddConst("Null", "Variant", Variant::Null());
    static const std::pair<const char*, int> codes[] = {
        {"varEmpty", 0},     {"varNull", 1},     {"varSmallint", 2}, {"varInteger", 3}, {"varSingle", 4},
        {"varDouble", 5},    {"varCurrency", 6}, {"varDate", 7},     {"varOleStr", 8},  {"varDispatch", 9},
        {"varError", 10},    {"varBoolean", 11}, {"varVariant", 12}, {"varUnknown", 13}, {"varShortInt", 16},
        {"varByte", 17},     {"varWord", 18},    {"varLongWord", 19}, {"varInt64", 20}, {"varStrArg", 72},
        {"varString", 256},  {"varAny", 257},    {"varTypeMask", 4095}, {"varArray", 8192}, {"varByRef", 16384}};
    for (auto& [name, value] : codes) s->AddConst(name, "Integer", Variant(value));

    s->AddVariable("ExceptionClassName", "String", Variant(std::string()));
    s->AddVariable("ExceptionMessage", "String", Variant(std::string()));
    s->Add("__StringHelper", new TqsStringHelper());
    s->Add("__ArrayHelper", new TqsArrayHelper("__ArrayHelper", -1, fvtVariant, ""));
    s->Add("__ElementHelper", new TqsElementHelper());

    auto add = [s](const char* syntax, Handler h, const std::string& cat) { s->AddMethod(syntax, TqsCallMethodNewEvent(h), cat); };
    for (const char* d : {"function IntToStr(i: Integer): String", "function FloatToStr(e: Extended): String",
                          "function DateToStr(e: Extended): String", "function TimeToStr(e: Extended): String",
                          "function DateTimeToStr(e: Extended): String", "function BoolToStr(B: Boolean): string;"})
        add(d, ConvToStr, FCatConv);
    add("function VarToStr(v: Variant): String", OtherFn, FCatConv);
    for (const char* d : {"function StrToInt(s: String): Integer", "function StrToInt64(s: String): Integer",
                          "function StrToFloat(s: String): Extended", "function StrToDate(s: String): Extended",
                          "function StrToTime(s: String): Extended", "function StrToDateTime(s: String): Extended",
                          "function StrToBool(const S: string): Boolean;"})
        add(d, ConvFromStr, FCatConv);
    for (const char* d : {"function Format(Fmt: String; Args: array): String",
                          "function FormatFloat(Fmt: String; Value: Extended): String",
                          "function FormatDateTime(Fmt: String; DateTime: TDateTime): String",
                          "function FormatMaskText(EditMask: string; Value: string): string"})
        add(d, FormatFn, FCatFormat);
    for (const char* d : {"function EncodeDate(Year, Month, Day: Word): TDateTime",
                          "procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)",
                          "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime",
                          "procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)",
                          "function Date: TDateTime", "function Time: TDateTime", "function Now: TDateTime",
                          "function DayOfWeek(aDate: TDateTime): Integer", "function IsLeapYear(Year: Word): Boolean",
                          "function DaysInMonth(nYear, nMonth: Integer): Integer"})
        add(d, DateFn, FCatDate);
    for (const char* d : {"function Length(s: Variant): Integer",
                          "function Copy(s: String; from, count: Integer): String",
                          "function Pos(substr, s: String): Integer",
                          "procedure Delete(var s: String; from, count: Integer)",
                          "procedure DeleteStr(var s: String; from, count: Integer)",
                          "procedure Insert(s: String; var s2: String; pos: Integer)",
                          "function Uppercase(s: String): String", "function Lowercase(s: String): String",
                          "function Trim(s: String): String", "function NameCase(s: String): String",
                          "function CompareText(s, s1: String): Integer", "function Chr(i: Integer): Char",
                          "function Ord(ch: Char): Integer", "procedure SetLength(var S: Variant; L: Integer)"})
        add(d, StrFn, FCatStr);
    for (const char* d : {"function Round(e: Extended): Integer", "function Trunc(e: Extended): Integer",
                          "function Int(e: Extended): Integer", "function Frac(X: Extended): Extended",
                          "function Sqrt(e: Extended): Extended", "function Abs(e: Extended): Extended",
                          "function Sin(e: Extended): Extended", "function Cos(e: Extended): Extended",
                          "function ArcTan(X: Extended): Extended", "function Tan(X: Extended): Extended",
                          "function Exp(X: Extended): Extended", "function Ln(X: Extended): Extended",
                          "function Pi: Extended"})
        add(d, MathFn, FCatMath);
    for (const char* d : {"procedure Inc(var i: Integer; incr: Integer = 1)",
                          "procedure Dec(var i: Integer; decr: Integer = 1)",
                          "procedure RaiseException(Param: String)", "procedure ShowMessage(Msg: Variant)",
                          "procedure Randomize", "function Random: Extended", "function ValidInt(cInt: String): Boolean",
                          "function ValidFloat(cFlt: String): Boolean", "function ValidDate(cDate: String): Boolean",
                          "function ExtractFilePath(const FileName: string): string;",
                          "function CreateOleObject(ClassName: String): Variant",
                          "function VarArrayCreate(Bounds: Array; Typ: Integer): Variant",
                          "function VarType(V: Variant): Integer"})
        add(d, OtherFn, FCatOther);
}

} // namespace qs
