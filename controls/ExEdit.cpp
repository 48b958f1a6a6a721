// TExEdit: the value model (display text versus value, conversions and
// formatting), the property setters, focus, error, modification and link
// behaviour, and the message routing to the key filter and painting.

#include "controls/ExEdit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>
#include <cstdio>

#include "controls/ExEddd.h"
#include "controls/VersionText.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/SystemInfo.h"

namespace controls {

using namespace gui;

namespace {

const rtl::TFormatSettings& Loc() { return rtl::FormatSettings(); }

// Where the link of a value lies, in bytes: the scheme's start and the
// address behind it.  "mailto:" anywhere (in any letter case) wins over
// "://", whose scheme is the run of scheme characters before it.  A value
// without either has no scheme (Scheme == npos).  SelectAll selects from
// Address on and a click opens from Scheme on, so both see one link.
struct LinkPlace {
    std::size_t Scheme = std::string::npos;
    std::size_t Address = 0;
};

LinkPlace FindLink(const std::string& value)
{
    const std::string upper = rtl::UpperCase(value);
    if (const std::size_t m = upper.find("MAILTO:"); m != std::string::npos) return {m, m + 7};
    const std::size_t s = value.find("://");
    if (s == std::string::npos) return {};
    const auto schemeChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; };
    std::size_t from = s;
    while (from > 0 && schemeChar(value[from - 1])) --from;
    return {from, s + 3};
}

// The address a link value opens.  The desktop's opener takes only an
// address with a scheme: a value with one opens from its scheme on, one
// starting with "www." as a web address, an e-mail address ("x@y") as a
// mail to it.
std::string LinkTarget(const std::string& value)
{
    if (const LinkPlace l = FindLink(value); l.Scheme != std::string::npos) return value.substr(l.Scheme);
    if (rtl::StartsText("www.", value)) return "http://" + value;
    const std::size_t at = value.find('@');
    if (at != std::string::npos && at > 0) return "mailto:" + value;
    return value;
}


std::string Without(std::string s, char c)
{
    s.erase(std::remove(s.begin(), s.end(), c), s.end());
    return s;
}

// A plain decimal text: an optional "-", integer digits (thousand
// separators among them ignored), an optional decimal separator and
// fraction digits; at least one digit.
struct DecimalText {
    bool negative = false;
    std::string whole;      // digits only
    std::string fraction;   // digits only
};

bool SplitDecimal(const std::string& s, DecimalText& d)
{
    d = {};
    const char ts = Loc().ThousandSeparator, ds = Loc().DecimalSeparator;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        d.negative = true;
        ++i;
    }
    bool inFraction = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') (inFraction ? d.fraction : d.whole) += c;
        else if (c == ds && !inFraction) inFraction = true;
        else if (c == ts && !inFraction && ts != ds) continue;
        else return false;
    }
    return !d.whole.empty() || !d.fraction.empty();
}

// Adds one to the last digit of a digit string, carrying; true when the
// carry leaves the front ("99" -> "00").
bool IncrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

// Every digit of a finite double in fixed notation with the locale's
// decimal separator (17 decimals: more than a double holds below 1).
std::string ExactFixed(double x)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.17f", x);
    std::string t = buf;
    std::replace(t.begin(), t.end(), '.', Loc().DecimalSeparator);
    return t;
}

// The text's value with exactly `decimals` decimals (rounded half away
// from zero), thousand-grouped when asked, worked on the digits themselves
// so that no digit the user typed is lost to a double.  A text that is not
// a plain decimal (an exponent, letters) goes through EditTextToFloat.
std::string FixedDecimal(const std::string& text, int decimals, bool grouped)
{
    DecimalText d;
    if (!SplitDecimal(text, d)) {
        const double v = EditTextToFloat(text);
        SplitDecimal(ExactFixed(std::isfinite(v) ? v : 0.0), d);
    }
    const std::size_t n = static_cast<std::size_t>(std::max(0, decimals));
    std::string whole = d.whole.empty() ? "0" : d.whole;
    std::string fraction = d.fraction;
    if (fraction.size() > n) {
        const bool up = fraction[n] >= '5';
        fraction.resize(n);
        if (up && IncrementDigits(fraction) && IncrementDigits(whole)) whole.insert(0, 1, '1');
    }
    fraction.append(n - fraction.size(), '0');
    const std::size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    if (grouped) {
        // One pass: a separator before every group of three from the right.
        std::string g;
        g.reserve(whole.size() + whole.size() / 3);
        for (std::size_t k = 0; k < whole.size(); ++k) {
            if (k > 0 && (whole.size() - k) % 3 == 0) g += Loc().ThousandSeparator;
            g += whole[k];
        }
        whole.swap(g);
    }
    const bool nonzero = whole.find_first_of("123456789") != std::string::npos ||
                         fraction.find_first_of("123456789") != std::string::npos;
    std::string out = d.negative && nonzero ? "-" + whole : whole;
    if (n > 0) out += Loc().DecimalSeparator + fraction;
    return out;
}

int32_t Saturated(bool negative, uint64_t magnitude)
{
    if (negative) return magnitude >= 2147483648ull ? INT32_MIN : -static_cast<int32_t>(magnitude);
    return magnitude >= 2147483647ull ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// The runtime's integer reader (leading blanks, a sign, "$" or "0x" for
// hexadecimal), keeping what reads before the first offending character
// ("-12a" -> -12, "1.5" -> 1, "" -> 0).  The sign is part of what was read:
// dropping it would turn a negative entry positive.  A value beyond the
// 32-bit range gives the nearest end of it, never a number with a digit
// dropped; a hexadecimal value of 8 digits is read as 32 bits.
int32_t ReadIntPrefix(const std::string& s)
{
    const rtl::TIntegerPrefix prefix = rtl::ReadIntegerPrefix(s);
    const bool negative = prefix.negative;
    const int base = prefix.base;
    std::size_t i = prefix.digits;
    uint64_t v = 0;
    bool over = false;
    for (; i < s.size(); ++i) {
        const int digit = rtl::IntegerDigit(s[i], base);
        if (digit < 0) break;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (v > 0xFFFFFFFFull) over = true;
        if (over) v = 0xFFFFFFFFull + 1;
    }
    if (base == 16 && !over) {
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(v));
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    return Saturated(negative, v);
}

// An integer read from a number text: a plain decimal by its digits
// (truncated), one in exponent notation by its value, anything else by the
// runtime's reader; always within the 32-bit range.
int32_t ReadInt(const std::string& s)
{
    DecimalText d;
    if (SplitDecimal(s, d)) {
        const std::size_t lead = d.whole.find_first_not_of('0');
        const std::string digits = lead == std::string::npos ? "" : d.whole.substr(lead);
        if (digits.size() > 10) return d.negative ? INT32_MIN : INT32_MAX;
        return Saturated(d.negative, digits.empty() ? 0 : std::stoull(digits));
    }
    const char* const exponentFree = "$xX";
    if (s.find_first_of("eE") != std::string::npos && s.find_first_of(exponentFree) == std::string::npos) {
        const double v = EditTextToFloat(s);
        if (std::isnan(v)) return 0;
        if (v != 0 || s.find_first_of("123456789") == std::string::npos) {
            if (v >= 2147483647.0) return INT32_MAX;
            if (v <= -2147483648.0) return INT32_MIN;
            return static_cast<int32_t>(std::trunc(v));
        }
    }
    return ReadIntPrefix(s);
}

} // namespace

// ------------------------------------------------------- number texts

TNumberTextKind NumberTextKind(const std::string& s)
{
    if (s.empty()) return TNumberTextKind::ntkNone;
    bool isInt = true, isDec = true, isHex = true;
    int minus = 0, decimals = 0;
    int lastThousand = -1;
    const char ts = Loc().ThousandSeparator, ds = Loc().DecimalSeparator;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const int pos = static_cast<int>(i) + 1;
        const bool digit = c >= '0' && c <= '9';
        if (!(c == '-' || digit)) isInt = false;
        if (!(c == ',' || c == '-' || c == '.' || digit || c == ts || c == ds)) isDec = false;
        if (c == ts) {
            if (pos - lastThousand < 3) isDec = false;
            lastThousand = pos;
        }
        if (!(c == '-' || digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) isHex = false;
        if (c == '-') ++minus;
        if (c == ds) ++decimals;
    }
    if (minus > 1 || decimals > 1) return TNumberTextKind::ntkNone;
    if (isInt) return TNumberTextKind::ntkInteger;
    if (isDec) return TNumberTextKind::ntkDecimal;
    if (isHex) return TNumberTextKind::ntkHex;
    return TNumberTextKind::ntkNone;
}

double EditTextToFloat(const std::string& s)
{
    std::string t = Without(s, Loc().ThousandSeparator);
    if (Loc().DecimalSeparator != '.') {
        if (t.find('.') != std::string::npos) return 0;
        std::replace(t.begin(), t.end(), Loc().DecimalSeparator, '.');
    }
    double v = 0;
    return rtl::TryStrToFloat(t, v) ? v : 0;
}

int32_t HexToInt(const std::string& s)
{
    uint32_t sum = 0, weight = 1;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        const char c = *it;
        uint32_t d = 0;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        sum += d * weight;
        weight *= 16;
    }
    return static_cast<int32_t>(sum);
}

std::string ProperCase(const std::string& text)
{
    static const std::string breaks = " ,.-'\\/:*$)\"";
    std::u16string s = rtl::UTF8ToUTF16(text);
    std::u16string out;
    bool cap = true;
    const int len = static_cast<int>(s.size());
    for (int k = 0; k < len; ++k) {
        const char16_t c = s[static_cast<std::size_t>(k)];
        if (c < 0x80 && breaks.find(static_cast<char>(c)) != std::string::npos) {
            out += c;
            cap = true;
        } else {
            const std::string one = rtl::UTF16ToUTF8(std::u16string(1, c));
            const std::u16string mapped = rtl::UTF8ToUTF16(cap ? rtl::AnsiUpperCase(one) : rtl::AnsiLowerCase(one));
            out += mapped.size() == 1 ? mapped : std::u16string(1, c);
            cap = false;
        }
        const int i = k + 1;
        if (out == u"Mc" || out == u"Mac") cap = true;
        const std::size_t mc = out.find(u" Mc");
        if (mc != std::u16string::npos && static_cast<int>(mc) + 3 == i && i > 2) cap = true;
        if (i > len - 3) {
            if (i >= 2 && out.compare(static_cast<std::size_t>(i - 2), 2, u" I") == 0) cap = true;
            if (i >= 3 && out.compare(static_cast<std::size_t>(i - 3), 3, u" II") == 0) cap = true;
        }
    }
    return rtl::UTF16ToUTF8(out);
}

// ----------------------------------------------------------- settings

TLookupSettings::TLookupSettings()
    : FDisplayList(std::make_unique<rtl::TStringList>()), FValueList(std::make_unique<rtl::TStringList>())
{
}

void TLookupSettings::Assign(const rtl::TPersistent* source)
{
    const auto* o = dynamic_cast<const TLookupSettings*>(source);
    if (!o) return;
    CaseSensitive = o->CaseSensitive;
    Color = o->Color;
    DisplayCount = o->DisplayCount;
    Enabled = o->Enabled;
    History = o->History;
    Multi = o->Multi;
    Separator = o->Separator;
    FNumChars = o->FNumChars;
    FDisplayList->Assign(o->FDisplayList.get());
    FValueList->Assign(o->FValueList.get());
}

bool TLookupSettings::AddIfTaken(rtl::TStringList& list, const std::string& s)
{
    int at = 0;
    if (list.Sorted() && list.Duplicates() == rtl::TDuplicates::dupError && list.Find(s, at)) return false;
    const int before = list.Count();
    list.Add(s);
    return list.Count() > before;
}

// ------------------------------------------------------------ the edit

TExEdit::TExEdit(rtl::TComponent* owner)
    : TCustomEdit(owner),
      FLabelFont(std::make_unique<TFont>()),
      FLookup(std::make_unique<TLookupSettings>()),
      FPersistence(std::make_unique<TPersistence>())
{
    FIsWinXP = sys::SystemInfo().IsXPOrLater();
    FIsThemed = sys::SystemInfo().ComCtlMajorVersion > 5;
    FLabelFont->OnChange = [this](rtl::TObject*) {
        if (FLabel) UpdateLabel();
        if (Designing()) SetParentFont(false);
    };
    FNormalColor = TControl::Color();
    FFontColor = Font()->Color();
    SetPaintOverNative(true);
    SetNonClientPaint(true);
}

TExEdit::~TExEdit()
{
    // The window goes with the edit: its value is kept now.  A save that
    // fails goes to the application's handler, as a raise while freeing does.
    if (!Designing()) rtl::CallOutWhileDestroying(this, [this] { SavePersist(); });
    HideLookup();
    if (FOleDropTargetAssigned) RevokeDragDrop(this);
    if (TLabel* l = FLabel) {
        FLabel = nullptr;
        l->SetParent(nullptr);
        delete l;
    }
}

void TExEdit::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TCustomEdit::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FLabel) FLabel = nullptr;
}

bool TExEdit::Loading() const { return ComponentState().Contains(rtl::TComponentStateItem::csLoading); }
bool TExEdit::Designing() const { return ComponentState().Contains(rtl::TComponentStateItem::csDesigning); }
bool TExEdit::HasFocus() const { return Focused() || FHasFocus; }
std::string TExEdit::Version() const { return VersionText(GetVersionNr()); }
int TExEdit::PrefixLen() const { return static_cast<int>(rtl::UTF8ToUTF16(FPrefix).size()); }

// Every display text goes through here: one the window cannot hold whole
// (too long, or bytes that are no UTF-8) is refused with ERangeError and
// the text unchanged, since the window would cut or change it (a cut range
// text reads back values never written, a cut suffix eats the value).
void TExEdit::SetDisplayText(const std::string& s)
{
    CheckDisplayFits(s);
    TControl::SetText(s);
}

bool TExEdit::DisplayFits(const std::string& s) const
{
    return rtl::UTF8ToUTF16(s).size() <= static_cast<std::size_t>(TextLimit());
}

void TExEdit::CheckDisplayFits(const std::string& s) const
{
    // The window holds 16-bit text: bytes that are no UTF-8 would come back
    // from Text() as U+FFFD, so they are refused as a text too long is.
    const std::string held = rtl::UTF16ToUTF8(rtl::UTF8ToUTF16(s));
    if (held != s) {
        const auto bad = std::mismatch(held.begin(), held.end(), s.begin(), s.end()).second - s.begin();
        throw rtl::ERangeError(rtl::Format("The text is not valid UTF-8 (byte %d): the edit cannot hold it",
                                           static_cast<int>(bad) + 1));
    }
    if (DisplayFits(s)) return;
    throw rtl::ERangeError(rtl::Format("Text too long for the edit (%d characters, at most %d)",
                                       static_cast<int>(rtl::UTF8ToUTF16(s).size()), TextLimit()));
}

// ------------------------------------------------------------ the value

std::string TExEdit::Text() const
{
    std::u16string d = rtl::UTF8ToUTF16(GetText());
    const std::u16string p = rtl::UTF8ToUTF16(FPrefix);
    if (!p.empty() && d.compare(0, p.size(), p) == 0) d.erase(0, p.size());
    const std::size_t sl = rtl::UTF8ToUTF16(FSuffix).size();
    if (sl > 0 && d.size() >= sl) d.erase(d.size() - sl);
    return rtl::UTF16ToUTF8(d);
}

void TExEdit::SetText(const std::string& value)
{
    std::string v = value;
    const TExEditType t = FEditType;
    if (v.empty() && !FAllowNumericNullValue &&
        (t == TExEditType::etNumeric || t == TExEditType::etFloat || t == TExEditType::etMoney || t == TExEditType::etHex))
        v = "0";
    if (FPrecisionDisplay == TPrecisionDisplay::pdShortest && (t == TExEditType::etFloat || t == TExEditType::etMoney))
        v = rtl::Format(Loc(), "%g", EditTextToFloat(v));
    else if (FPrecision > 0 && !v.empty())
        v = FixedDecimal(v, FPrecision, t == TExEditType::etMoney);
    if (t == TExEditType::etHex) v = rtl::UpperCase(v);
    SetDisplayText(FPrefix + v + FSuffix);
    SetModified(false);
    if (FShowURL) SetURLLook(IsURL());
}

double TExEdit::FloatValue() const
{
    const std::string s = Text();
    switch (FEditType) {
    case TExEditType::etString: {
        long double v = 0;
        return rtl::TryStrToFloat(s, v) ? static_cast<double>(v) : 0;
    }
    case TExEditType::etNumeric:
    case TExEditType::etFloat:
        if (s.empty() || s == "-") return 0;
        return EditTextToFloat(s);
    case TExEditType::etMoney: {
        if (s.empty()) return 0;
        std::string t = Without(s, Loc().ThousandSeparator);
        if (!t.empty() && t.back() == Loc().DecimalSeparator) t.pop_back();
        if (t.empty() || t == "-") return 0;
        return EditTextToFloat(t);
    }
    case TExEditType::etHex:
        return s.empty() ? 0 : HexToInt(s);
    default:
        return 0;
    }
}

void TExEdit::SetFloatValue(double x)
{
    // No text shows NaN or infinity as a number: refused, the text kept.
    if (!std::isfinite(x)) throw rtl::EConvertError("The value is not a finite number");
    WriteValue(ExactFixed(x), x);
}

// The value written again in the current format, from its own digits when
// the text is a plain decimal (a double would lose those past the 17th).
void TExEdit::RewriteValue()
{
    std::string t = Text();
    if (FEditType == TExEditType::etMoney && !t.empty() && t.back() == Loc().DecimalSeparator) t.pop_back();
    DecimalText d;
    const double x = FloatValue();
    WriteValue(SplitDecimal(t, d) ? t : ExactFixed(std::isfinite(x) ? x : 0.0), x);
}

// The FloatValue setter's text for a value given as decimal digits (value)
// and as a number (x, for "%g" and the hexadecimal form).
void TExEdit::WriteValue(const std::string& value, double x)
{
    AllOrNothing([&] { WriteFormatted(value, x); });
    SetModified(true);
}

void TExEdit::WriteFormatted(const std::string& value, double x)
{
    const std::string fixed = FPrecision < 0 ? rtl::Format(Loc(), "%g", x) : FixedDecimal(value, FPrecision, false);
    switch (FEditType) {
    case TExEditType::etString:
    case TExEditType::etFloat:
        SetText(fixed);
        break;
    case TExEditType::etNumeric:
        SetText(FPrecision < 0 ? fixed : FixedDecimal(value, FPrecision, true));
        break;
    case TExEditType::etMoney:
        SetText(fixed);
        UpdateThousandSeparators();
        break;
    case TExEditType::etHex: {
        // Hexadecimal values are 32-bit: a larger one gives the nearest end.
        const double w = std::trunc(x);
        const int32_t n = w >= 2147483647.0 ? INT32_MAX : w <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(w);
        SetText(rtl::IntToHex(static_cast<uint32_t>(n), 0));
        break;
    }
    default:
        break;
    }
}

int32_t TExEdit::IntValue() const
{
    const std::string s = Text();
    switch (FEditType) {
    case TExEditType::etNumeric:
    case TExEditType::etFloat:
    case TExEditType::etMoney:
        // Thousand separators are display only (FloatValue writes them).
        return ReadInt(Without(s, Loc().ThousandSeparator));
    case TExEditType::etHex:
        return s.empty() ? 0 : HexToInt(s);
    default:
        return 0;
    }
}

void TExEdit::SetIntValue(int32_t n)
{
    switch (FEditType) {
    case TExEditType::etNumeric:
    case TExEditType::etFloat:
        SetText(rtl::IntToStr(n));
        break;
    case TExEditType::etMoney:
        SetText(rtl::IntToStr(n));
        UpdateThousandSeparators();
        break;
    case TExEditType::etHex:
        SetText(rtl::IntToHex(static_cast<uint32_t>(n), 0));
        break;
    default:
        break;
    }
    SetModified(true);
}

void TExEdit::UpdateThousandSeparators()
{
    std::string t = Text();
    if (t.empty()) return;
    const int oldLen = static_cast<int>(rtl::UTF8ToUTF16(t).size());
    const int caret = SelStart();
    std::string sign;
    if (t[0] == '-') {
        sign = "-";
        t.erase(0, 1);
    }
    std::string fraction;
    const std::size_t dp = t.find(Loc().DecimalSeparator);
    if (dp != std::string::npos) fraction = t.substr(dp, 255);
    // The integer part from the typed digits themselves: a double would
    // change them from the 17th digit on.
    const std::string typed = Without(t.substr(0, dp), Loc().ThousandSeparator);
    const bool digits = !typed.empty() && typed.find_first_not_of("0123456789") == std::string::npos;
    const std::string whole = digits ? typed : ExactFixed(std::trunc(std::fabs(std::isfinite(FloatValue()) ? FloatValue() : 0.0)));
    std::string intPart = FixedDecimal(whole, 0, FAutoThousandSeparator);
    const std::string value = sign + intPart + fraction;
    const std::string display = FPrefix + value + FSuffix;
    // The rewrite is the edit's own: its change notice is not the user's.
    {
        FBlockChange = display != GetText();
        auto unblock = rtl::OnScopeExit([this] { FBlockChange = false; });
        SetDisplayText(display);
    }
    const int newLen = static_cast<int>(rtl::UTF8ToUTF16(value).size());
    const int pos = std::max(0, caret + newLen - oldLen);
    Perform(EM_SETSEL, static_cast<WPARAM>(pos), pos);
}

void TExEdit::SetModified(bool v)
{
    if (Loading() || ReadOnly()) return;
    if (FShowModified) ApplyFontColor(v ? FModifiedColor : FFontColor);
    TCustomEdit::SetModified(v);
    FModified = v;
}

namespace {

// The characters (as the edit counts them) in the first bytes of a text.
int CharsIn(const std::string& text, int bytes)
{
    return static_cast<int>(rtl::UTF8ToUTF16(text.substr(0, static_cast<size_t>(bytes))).size());
}

} // namespace

// The value from its start, or with the link look from behind its
// "mailto:" or "://", to its end; never the affixes.
void TExEdit::SelectAll()
{
    const std::string v = Text();
    const int p = PrefixLen();
    const int end = p + static_cast<int>(rtl::UTF8ToUTF16(v).size());
    int start = p;
    // The position found in the text's bytes, counted in the edit's
    // characters.
    if (FShowURL) start = p + CharsIn(v, static_cast<int>(FindLink(v).Address));
    Perform(EM_SETSEL, static_cast<WPARAM>(start), end);
}

void TExEdit::SelectBeforeDecimal()
{
    const std::string v = Text();
    const int i = rtl::Pos(std::string(1, Loc().DecimalSeparator), v);
    const int c = i > 0 ? PrefixLen() + CharsIn(v, i - 1) : PrefixLen();
    Perform(EM_SETSEL, static_cast<WPARAM>(c), c);
}

void TExEdit::SelectAfterDecimal()
{
    const std::string v = Text();
    const int i = rtl::Pos(std::string(1, Loc().DecimalSeparator), v);
    const int c = i > 0 ? PrefixLen() + CharsIn(v, i - 1) + 1 : PrefixLen();
    Perform(EM_SETSEL, static_cast<WPARAM>(c), c);
}

int TExEdit::CharFromPos(TPoint p) { return static_cast<int>(Perform(EM_CHARFROMPOS, 0, MAKELPARAM(p.X, p.Y))); }

TPoint TExEdit::PosFromChar(int index)
{
    if (index == 0) return {0, 0};
    const LRESULT r = Perform(EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
    if (r == -1) return {-1, -1};
    return {static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(r))), static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(r)))};
}

int TExEdit::GetTextSize()
{
    TBitmap b;
    b.Canvas()->SetFont(Font());
    return b.Canvas()->TextWidth(Text());
}

// ----------------------------------------------------- property setters

void TExEdit::SetEditType(TExEditType t)
{
    if (FEditType == t) return;
    FEditType = t;
    if (t == TExEditType::etPassword) {
        SetPasswordChar(u'*');
        FCanUndo = false;
        RecreateWnd();
    } else {
        SetPasswordChar(0);
    }
    const std::string v = Text();
    if (!v.empty() || !FAllowNumericNullValue) {
        const TNumberTextKind k = NumberTextKind(v);
        switch (t) {
        case TExEditType::etNumeric:
            if (k != TNumberTextKind::ntkInteger) SetIntValue(0);
            break;
        case TExEditType::etFloat:
        case TExEditType::etMoney:
            if (k != TNumberTextKind::ntkInteger && k != TNumberTextKind::ntkDecimal) SetFloatValue(0);
            break;
        case TExEditType::etHex:
            if (k != TNumberTextKind::ntkInteger && k != TNumberTextKind::ntkHex) SetIntValue(0);
            break;
        default:
            break;
        }
    }
    if (Designing() && t == TExEditType::etFloat && FPrecision == 0) SetPrecision(2);
}

void TExEdit::SetPrecision(int p)
{
    if (FPrecision == p) return;
    // A precision is a 16-bit number; one the window cannot show with the
    // value is refused by the rewrite below, the old one kept.
    if (p < MinPrecision || p > MaxPrecision)
        throw rtl::ERangeError(rtl::Format("Precision %d out of range (%d..%d)", p, MinPrecision, MaxPrecision));
    if (FEditType != TExEditType::etString && FEditType != TExEditType::etFloat && FEditType != TExEditType::etMoney)
        return;
    AllOrNothing([&] {
        FPrecision = p;
        const std::string v = Text();
        if (v.empty() && FAllowNumericNullValue) return;
        const TNumberTextKind k = NumberTextKind(v);
        if (k == TNumberTextKind::ntkNone || k == TNumberTextKind::ntkHex) SetFloatValue(0);
        else RewriteValue();
    });
}

void TExEdit::SetPrecisionDisplay(TPrecisionDisplay p)
{
    if (FPrecisionDisplay == p) return;
    FPrecisionDisplay = p;
    RewriteValue();
}

void TExEdit::ApplyAlignment(TEditAlign a)
{
    SetAlignment(a == TEditAlign::eaRight    ? TAlignment::taRightJustify
                 : a == TEditAlign::eaCenter ? TAlignment::taCenter
                                             : TAlignment::taLeftJustify);
}

void TExEdit::NudgeWidth()
{
    SetWidth(Width() + 1);
    SetWidth(Width() - 1);
}

void TExEdit::SetEditAlign(TEditAlign a)
{
    if (FEditAlign == a) return;
    FEditAlign = a;
    ApplyAlignment(a);
    NudgeWidth();
}

void TExEdit::SetCanUndo(bool v)
{
    if (FEditType == TExEditType::etPassword) v = false;
    if (FCanUndo == v) return;
    FCanUndo = v;
    NudgeWidth();
}

void TExEdit::SetPrefix(const std::string& s) { SetAffixes(s, FSuffix); }

void TExEdit::SetSuffix(const std::string& s) { SetAffixes(FPrefix, s); }

// The value read with the old affixes is written between the new ones.
void TExEdit::SetAffixes(const std::string& prefix, const std::string& suffix)
{
    const std::string v = Text();
    AllOrNothing([&] {
        FPrefix = prefix;
        FSuffix = suffix;
        SetText(v);
    });
}

// Runs a change of the format and the text; when the window cannot hold a
// text it writes (ERangeError), the affixes, the precision and the display
// text are put back as they were before the error goes on.
void TExEdit::AllOrNothing(const std::function<void()>& change)
{
    const std::string display = GetText(), prefix = FPrefix, suffix = FSuffix;
    const int precision = FPrecision;
    try {
        change();
    } catch (const rtl::ERangeError&) {
        FPrefix = prefix;
        FSuffix = suffix;
        FPrecision = precision;
        if (GetText() != display) TControl::SetText(display);
        throw;
    }
}

void TExEdit::SetAutoThousandSeparator(bool v)
{
    FAutoThousandSeparator = v;
    if (FEditType == TExEditType::etFloat || FEditType == TExEditType::etMoney) UpdateThousandSeparators();
}

void TExEdit::SetColor(TColor c)
{
    TControl::SetColor(c);
    FNormalColor = c;
}

void TExEdit::ApplyFontColor(TColor c) { Font()->SetColor(c); }

void TExEdit::SetFlat(bool v)
{
    if (Loading()) {
        FFlat = v;
        return;
    }
    if (FFlat == v) return;
    FFlat = v;
    if (v) {
        const TColor c = TControl::Color();
        if (FFlatParentColor && Parent()) {
            TControl::SetColor(Parent()->Brush()->Color());
            FFocusColor = Parent()->Brush()->Color();
        } else {
            TControl::SetColor(FNormalColor);
        }
        FNormalColor = c;
        SetBorderStyle(TBorderStyle::bsNone);
        SetFlatRect(true);
    } else {
        TControl::SetColor(FNormalColor);
        SetBorderStyle(FOldBorder);
        SetFlatRect(false);
    }
    Invalidate();
}

void TExEdit::SetSoftBorder(bool v)
{
    if (FSoftBorder == v) return;
    FSoftBorder = v;
    Invalidate();
}

void TExEdit::SetTransparent(bool v)
{
    if (FTransparent == v) return;
    FTransparent = v;
    SetBackgroundTransparent(v);
    Invalidate();
}

void TExEdit::SetFlatRect(bool flat)
{
    const int d = Ctl3D() ? 0 : 2;
    const TRect r = ClientRect();
    TRect fr = flat ? Rect(d + 4 + FIndentL, 3, r.Right - 4 - FIndentR - d, r.Bottom - 4)
                    : Rect(d + FIndentL, 0, r.Right - FIndentR - d, r.Bottom);
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&fr));
}

void TExEdit::CreateWnd()
{
    TCustomEdit::CreateWnd();
    SetFlatRect(FFlat);
}

void TExEdit::SetIsError(bool v)
{
    if (Designing() || Loading() || FIsError == v) return;
    FIsError = v;
    if (!FShowError) return;
    if (v) {
        TControl::SetColor(FErrorColor);
        ApplyFontColor(FErrorFontColor);
    } else if (HasFocus()) {
        TControl::SetColor(FFocusColor != clNone ? FFocusColor : FNormalColor);
        if (FFocusFontColor != clNone) ApplyFontColor(FFocusFontColor);
    } else {
        TControl::SetColor(FNormalColor);
        ApplyFontColor(FFontColor);
    }
}

void TExEdit::SetVisible(bool v)
{
    TCustomEdit::SetVisible(v);
    if (FLabel) FLabel->SetVisible(v);
}

void TExEdit::SetEnabled(bool v)
{
    const bool old = Enabled();
    TCustomEdit::SetEnabled(v);
    if (Loading() || Designing() || old == v) return;
    if (v) {
        TControl::SetColor(FNormalColor);
    } else {
        FNormalColor = TControl::Color();
        TControl::SetColor(FDisabledColor);
    }
    if (FLabel && !FLabelAlwaysEnabled) FLabel->SetEnabled(v);
}

void TExEdit::Init()
{
    FNormalColor = TControl::Color();
    FFontColor = Font()->Color();
    FOldBorder = BorderStyle();
    FFlat = !FFlat;
    SetFlat(!FFlat);
    if (FLabel) UpdateLabel();
    if (!Enabled()) {
        FNormalColor = TControl::Color();
        TControl::SetColor(FDisabledColor);
    }
}

void TExEdit::Loaded()
{
    TCustomEdit::Loaded();
    if (!Designing()) Init();
    if (!Designing()) LoadPersist();
    if (FLabel) {
        if (!FLabelAlwaysEnabled) FLabel->SetEnabled(Enabled());
        UpdateLabel();
        if (ParentFont()) FLabel->SetFont(Font());
    }
    FParentFnt = ParentFont();
    if (FLabel) UpdateLabel();
}

// ---------------------------------------------------- validation, links

bool TExEdit::ValidateValue(const std::string& value)
{
    if (FIsValidating) return true;
    rtl::TRestoreOnExit validating(FIsValidating, true);
    bool ok = true;
    DoValueValidate(value, ok);
    return ok;
}

void TExEdit::DoValueValidate(const std::string& value, bool& isValid)
{
    if (const auto handler = OnValueValidate) handler(this, value, isValid);
}

void TExEdit::Change()
{
    const rtl::TFreeWatch self(this);   // OnChange may free the control
    TCustomEdit::Change();
    if (self.Gone()) return;
    if (Loading() || !FShowError) return;
    try {
        SetIsError(!ValidateValue(Text()));
    } catch (...) {
        // A validator that raised has not accepted the value: it shows in
        // error, and the fault goes on to the caller.
        SetIsError(true);
        throw;
    }
}

bool TExEdit::IsURL() const
{
    const std::string v = Text();
    if (v.find("://") != std::string::npos) return true;
    const std::size_t at = v.find('@');
    if (at != std::string::npos && at > 0) return true;
    return rtl::StartsText("www.", v);
}

void TExEdit::SetURLLook(bool on)
{
    if (on) {
        FParentFnt = false;
        { TFontStyles st = Font()->Style(); st += TFontStyle::fsUnderline; Font()->SetStyle(st); }
        ApplyFontColor(FURLColor);
        FIsUrl = true;
        SetCursor(crHandPoint);
    } else {
        { TFontStyles st = Font()->Style(); st -= TFontStyle::fsUnderline; Font()->SetStyle(st); }
        ApplyFontColor(FFontColor);
        FIsUrl = false;
        SetCursor(crDefault);
    }
    Invalidate();
}

// ----------------------------------------------------------------- focus

void TExEdit::DoEnter()
{
    // The value (not the affixes) is selected on focus entry.
    TWinControl::DoEnter();
}

void TExEdit::WMSetFocus(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TCustomEdit::Dispatch(m);
    if (self.Freed()) return;
    FHasFocus = true;
    if (Loading()) return;
    FOldString = Text();
    if (FFocusColor != clNone) {
        TControl::SetColor(FFocusColor);
        if (FIsWinXP) NudgeWidth();
    }
    if (!((FIsError && FShowError) || FShowModified)) {
        if (Font()->Color() != FFontColor && Font()->Color() != FFocusFontColor) FFontColor = Font()->Color();
        if (!(IsURL() && FShowURL) && FFocusFontColor != clNone) ApplyFontColor(FFocusFontColor);
    }
    if (AutoSelect()) SelectAll();
    if (FFocusLabel && FLabel) { TFontStyles st = FLabel->Font()->Style(); st += TFontStyle::fsBold; FLabel->Font()->SetStyle(st); }
    // What focus changes of the look is remembered as applied, so that the
    // focus exit takes back exactly that, whatever raised in between.
    if (FFocusWidthInc > 0 && !FAlignChanging && FFocusWidened == 0) {
        SetWidth(Width() + FFocusWidthInc);
        FFocusWidened = FFocusWidthInc;
    }
    FOldEditAlign = FEditAlign;
    if (FFocusAlign != FEditAlign && FFocusAlign != TEditAlign::eaDefault) {
        rtl::TRestoreWhileThere changing(self, FAlignChanging, true);
        SetEditAlign(FFocusAlign);
    }
    if ((!FEmptyText.empty() && Text().empty()) || FFocusBorder || FFocusBorderColor != clNone) {
        if (BorderStyle() == TBorderStyle::bsNone) SetFlatRect(true);
        Invalidate();
    }
}

void TExEdit::WMKillFocus(TMessage& m)
{
    FHasFocus = false;
    if (Loading()) {
        TCustomEdit::Dispatch(m);
        return;
    }
    // The lookup list goes, unless the focus goes into it.
    const TWinControl* to = FindControl(static_cast<HWND>(m.WParam));
    if (!(to && FLookupList && to == LookupListBox())) HideLookup();
    // The focus look goes however the exit ends: a validator or a colour
    // handler raising below must not leave the edit wide or realigned.
    const rtl::TFreeWatch self(this);
    auto lookBack = rtl::OnScopeExitCallingOut([this, &self] {  // the width and alignment fire resizes
        if (!self.Gone()) TakeBackFocusLook();
    });
    if (!FIsError && TControl::Color() != FNormalColor) {
        TControl::SetColor(FNormalColor);
        if (FIsWinXP) NudgeWidth();
    }
    if (!((FIsError && FShowError) || FShowModified || (FShowURL && FIsUrl))) ApplyFontColor(FFontColor);
    if (FFocusLabel && FLabel) { TFontStyles st = FLabel->Font()->Style(); st -= TFontStyle::fsBold; FLabel->Font()->SetStyle(st); }
    const bool emptyNull = Text().empty() && FAllowNumericNullValue;
    if ((FEditType == TExEditType::etFloat || FEditType == TExEditType::etMoney) && FPrecision > 0 && !emptyNull) {
        const bool mod = FModified;
        RewriteValue();
        SetModified(mod);
    }
    if (Text().empty() && !FAllowNumericNullValue) {
        if (FEditType == TExEditType::etNumeric) SetText("0");
        else if (FEditType == TExEditType::etFloat || FEditType == TExEditType::etMoney) SetFloatValue(0);
    }
    ValidateValue(Text());
    TCustomEdit::Dispatch(m);
    if (self.Freed()) return;
    if (FFocusBorder) Invalidate();
    if (FAlignChanging) return;
    if (!FEmptyText.empty() && Text().empty()) Invalidate();
    AddLeftValueToHistory();
    if (FFocusBorderColor != clNone || FErrorMarkerLen > 0) Invalidate();
}

// The width and alignment the focus gave, taken back (not while the
// alignment itself is being changed: the window is made anew then, with
// the focus going and coming back).
void TExEdit::TakeBackFocusLook()
{
    if (FAlignChanging) return;
    if (FFocusWidened > 0) {
        const int widened = FFocusWidened;
        FFocusWidened = 0;
        SetWidth(Width() - widened);
    }
    if (FEditAlign != FOldEditAlign && FFocusAlign != TEditAlign::eaDefault) SetEditAlign(FOldEditAlign);
}

// -------------------------------------------------------------- messages

void TExEdit::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_CHAR: WMChar(m); return;
    case WM_KEYDOWN: WMKeyDown(m); return;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(m); return;
    case WM_COPY: WMCopy(m); return;
    case WM_CUT: WMCut(m); return;
    case WM_PASTE: WMPaste(m); return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_LBUTTONDOWN: WMLButtonDown(m); return;
    case WM_MOUSEMOVE: WMMouseMove(m); return;
    case WM_GETDLGCODE:
        // A multi-line edit window (all but passwords): Return and Esc come
        // to the edit, which forwards them as DefaultHandling says.
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        if (FEditType != TExEditType::etPassword) m.Result |= DLGC_WANTALLKEYS;
        return;
    case WM_KILLFOCUS: WMKillFocus(m); return;
    case CN_COMMAND:
        if (HIWORD(m.WParam) == EN_CHANGE) {
            if (FBlockChange) {
                FBlockChange = false;
                return;
            }
            if (FTransparent) Invalidate();
            if (FShowURL) {
                const bool url = IsURL();
                if (url && !FIsUrl) SetURLLook(true);
                else if (!url && FIsUrl) SetURLLook(false);
            }
        }
        TCustomEdit::Dispatch(m);
        return;
    case WM_PAINT:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        if (m.WParam) {
            auto* c = reinterpret_cast<TCanvas*>(m.WParam);
            PaintExtras(c);
        }
        return;
    case WM_NCPAINT:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        // The focus border shows while the mouse is over the edit: entering
        // and leaving repaint the edit, border band included.
        if (m.WParam && (FBorder3D || FFocusBorderColor != clNone || (!Enabled() && FDisabledBorder) ||
                         (FFocusBorder && FMouseInControl && Enabled())))
            DrawBorder(reinterpret_cast<TCanvas*>(m.WParam));
        return;
    case WM_LBUTTONUP: {
        if (FButtonDown) {
            const int c = CharFromPos({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
            Perform(EM_SETSEL, static_cast<WPARAM>(c), c);
        }
        FButtonDown = false;
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        if (FIsUrl && FShowURL && HasFocus()) {
            bool show = true;
            if (const auto handler = OnURLClick) handler(this, Text(), show);
            // A value the opener cannot open is said so, not dropped.
            if (show) ShellOpenOrTell(LinkTarget(Text()));
            return;
        }
        const int p = PrefixLen();
        const int end = p + static_cast<int>(rtl::UTF8ToUTF16(Text()).size());
        const int ss = SelStart(), sl = SelLength();
        if (!FPrefix.empty() && ss < p) {
            Perform(EM_SETSEL, static_cast<WPARAM>(p), end);
        } else if (!FSuffix.empty()) {
            if (ss > end) Perform(EM_SETSEL, static_cast<WPARAM>(end), end);
            else if (ss + sl > end) Perform(EM_SETSEL, static_cast<WPARAM>(ss), end);
        }
        return;
    }
    case CM_MOUSEENTER:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        if (FAutoFocus && !Designing() && CanFocus()) SetFocus();
        if (Enabled() && !FMouseInControl) {
            FMouseInControl = true;
            if (FFocusBorder) Invalidate();
        }
        return;
    case CM_MOUSELEAVE:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        if (FMouseInControl && Enabled()) {
            FMouseInControl = false;
            if (FFocusBorder) Invalidate();
        }
        return;
    case CM_FONTCHANGED:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        SetFlatRect(FFlat);
        if ((Designing() || Loading()) && FLabel && ParentFont()) FLabel->SetFont(Font());
        return;
    case CM_PARENTFONTCHANGED:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        if (FLabel && ParentFont()) FLabel->SetFont(Font());
        return;
    case CM_SHOWINGCHANGED:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        if (FLabel) FLabel->SetVisible(Visible());
        return;
    case CM_HINTSHOW:
        // A value wider than the edit shows whole in the hint.
        if (FHintShowLargeText && m.LParam && GetTextSize() > Width()) {
            auto* info = reinterpret_cast<THintInfo*>(m.LParam);
            info->HintStr = Text();
            info->HintPos = ClientToScreen({0, 0});
        }
        TCustomEdit::Dispatch(m);
        return;
    case CM_CANCELMODE:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        HideLookup();
        return;
    case WM_DESTROY:
        if (!Designing()) SavePersist();
        TCustomEdit::Dispatch(m);
        return;
    default:
        TCustomEdit::Dispatch(m);
        return;
    }
}

bool TExEdit::RangeStrToList(TRangeList& list) { return list.StrToList(Text()); }

// The range text goes between the affixes, like any value, so that Text()
// and RangeStrToList read back the list written.
void TExEdit::ListToRangeStr(TRangeList& list) { SetDisplayText(FPrefix + list.ToRangeStr() + FSuffix); }

} // namespace controls
