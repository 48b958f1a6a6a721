/*
 * Builds printf-like texts. FormatImpl walks the format once, copying plain characters and, at
 * each "%", reading an optional index, a "-" flag, a width and a precision before one type letter.
 * It then takes the next argument, or the indexed one, and makes its text through FloatToStrF,
 * IntToHex or the string itself, padded to the width. Both public overloads share FormatImpl and
 * differ only in passing a settings pointer; with none, numbers keep "." and ",".
 */
#include "platform/rtl/Format.h"

#include <cstdio>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

// Raised for every bad specifier, missing argument or kind mismatch; the message quotes the whole
// format, not the failing specifier.
[[noreturn]] void Invalid(std::string_view fmt)
{
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character, so
// counting such bytes counts characters.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Widths and precisions count characters, not the bytes of their UTF-8
// form.
std::size_t CharacterCount(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s) n += StartsCharacter(c) ? 1 : 0;
    return n;
}

// The first count characters of s, never cut inside one.
void KeepCharacters(std::string& s, int count)
{
    // Cuts at the first byte of the character numbered count (from zero). For "héllo" and count 2,
    // "l" at byte 3 is the third start, giving "hé". A text of count characters or fewer is left
    // as it is.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!StartsCharacter(s[i])) continue;
        if (seen++ == static_cast<std::size_t>(count)) {
            s.resize(i);
            return;
        }
    }
}

std::string Pad(std::string s, int width, bool left)
{
    const std::size_t chars = CharacterCount(s);
    // An absent width (-1), a negative one from "*", or one no wider than the text leaves the text
    // unchanged.
    if (width > 0 && static_cast<std::size_t>(width) > chars) {
        std::string fill(static_cast<std::size_t>(width) - chars, ' ');
        s = left ? s + fill : fill + s;
    }
    return s;
}

// Puts the settings' separators into a number text made with "." and ",".
std::string Localise(std::string text, const TFormatSettings* fs)
{
    // A null fs is the plain Format, whose numbers keep "." and ",".
    if (!fs) return text;
    for (char& c : text) {
        if (c == '.') c = fs->DecimalSeparator;
        else if (c == ',') c = fs->ThousandSeparator;
    }
    return text;
}

std::string FormatImpl(std::string_view fmt, std::initializer_list<TFormatArg> argList, const TFormatSettings* fs);

} // namespace

std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> argList)
{
    return FormatImpl(fmt, argList, nullptr);
}

std::string Format(const TFormatSettings& fs, std::string_view fmt, std::initializer_list<TFormatArg> argList)
{
    return FormatImpl(fmt, argList, &fs);
}

namespace {

std::string FormatImpl(std::string_view fmt, std::initializer_list<TFormatArg> argList, const TFormatSettings* fs)
{
    const TFormatArg* const args = argList.begin();
    std::size_t argIndex = 0;
    std::string out;
    std::size_t i = 0;

    // argIndex only moves forward from here, so specifiers without an index take the arguments in
    // order, continuing after the last indexed one.
    auto nextArg = [&]() -> const TFormatArg& {
        if (argIndex >= argList.size()) Invalid(fmt);
        return args[argIndex++];
    };
    // A number in the specifier, or "*" taken from the arguments; -1 when
    // absent.  One beyond kMaxFormatField is a bad format: a width or
    // precision of millions would build a text of that size for every value.
    auto readNumber = [&]() -> int {
        if (i < fmt.size() && fmt[i] == '*') {
            ++i;
            const TFormatArg& a = nextArg();
            if (a.kind() != TFormatArg::Kind::Int && a.kind() != TFormatArg::Kind::UInt) Invalid(fmt);
            if (a.kind() == TFormatArg::Kind::UInt ? a.AsUInt() > kMaxFormatField
                                                   : a.AsInt() > kMaxFormatField || a.AsInt() < -kMaxFormatField)
                Invalid(fmt);
            // Both kinds have passed the range check, so the value fits in an int; a negative one
            // from "*" means no width, or precision 0.
            return static_cast<int>(a.AsInt());
        }
        if (i >= fmt.size() || fmt[i] < '0' || fmt[i] > '9') return -1;
        int n = 0;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
            n = n * 10 + (fmt[i++] - '0');
            // Checked after each digit, so n stays below 41,000 and cannot overflow.
            if (n > kMaxFormatField) Invalid(fmt);
        }
        return n;
    };

    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= fmt.size()) Invalid(fmt);
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type
        int first = readNumber();
        // In "%1:s" the number read first was the index; it is cleared so that the width is read
        // after any "-".
        if (i < fmt.size() && fmt[i] == ':') {
            ++i;
            if (first < 0) first = 0;
            argIndex = static_cast<std::size_t>(first);
            first = -1;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        // With no index the number already read is the width: "%10s" reads 10 here. In "%-10s" the
        // "-" stopped the first read at -1.
        int width = first >= 0 ? first : readNumber();
        int prec = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            prec = readNumber();
            // "%.s" gives precision 0 rather than none.
            if (prec < 0) prec = 0;
        }
        if (i >= fmt.size()) Invalid(fmt);
        // Setting bit 0x20 lower-cases a capital letter, so "%D" acts as "%d"; anything else that
        // is not a known letter is a bad format.
        char type = static_cast<char>(fmt[i] | 0x20);  // lower case
        ++i;
        const TFormatArg& a = nextArg();
        using K = TFormatArg::Kind;
        std::string text;
        switch (type) {
        case 'd':
        case 'u': {
            if (a.kind() != K::Int && a.kind() != K::UInt) Invalid(fmt);
            bool neg;
            std::string digits;
            // %u of -1 gives 4294967295; a value below INT32_MIN keeps its 64-bit unsigned view.
            if (type == 'u' || a.kind() == K::UInt) {
                uint64_t v = a.AsUInt();
                // An unsigned view of a negative 32-bit integer, as %u does.
                if (type == 'u' && a.kind() == K::Int && a.AsInt() < 0 && a.AsInt() >= INT32_MIN)
                    v = static_cast<uint32_t>(a.AsInt());
                neg = false;
                digits = std::to_string(v);
            } else {
                int64_t v = a.AsInt();
                neg = v < 0;
                digits = std::to_string(v);
                // The sign is taken off so that the precision pads only the digits: "%.4d" of -5
                // gives "-0005".
                if (neg) digits.erase(0, 1);
            }
            if (prec > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(prec) - digits.size(), '0');
            text = (neg ? "-" : "") + digits;
            break;
        }
        case 'x': {
            if (a.kind() != K::Int && a.kind() != K::UInt) Invalid(fmt);
            uint64_t v = a.AsUInt();
            // As with %u, a negative 32-bit value is shown by its 32-bit pattern, not its 64-bit
            // one.
            if (a.kind() == K::Int && a.AsInt() < 0 && a.AsInt() >= INT32_MIN)
                v = static_cast<uint32_t>(a.AsInt());
            text = IntToHex(v, prec < 0 ? 0 : prec);
            break;
        }
        case 'e':
            if (a.kind() != K::Float) Invalid(fmt);
            text = Localise(FloatToStrF(a.AsFloat(), TFloatFormat::ffExponent, prec < 0 ? 15 : prec, 3), fs);
            break;
        case 'f':
            if (a.kind() != K::Float) Invalid(fmt);
            // 18 significant digits, the most ToDecimal keeps, so the decimals come from the
            // value's own digits.
            text = Localise(FloatToStrF(a.AsFloat(), TFloatFormat::ffFixed, 18, prec < 0 ? 2 : prec), fs);
            break;
        case 'g':
            if (a.kind() != K::Float) Invalid(fmt);
            text = Localise(FloatToStrF(a.AsFloat(), TFloatFormat::ffGeneral, prec < 0 ? 15 : prec, 0), fs);
            break;
        case 'n':
        case 'm':
            if (a.kind() != K::Float) Invalid(fmt);
            if (fs) {
                // Grouped here: the library's grouping follows the
                // process-wide settings, not the ones given.
                text = Localise(FloatToStrF(a.AsFloat(), TFloatFormat::ffFixed, 18, prec < 0 ? 2 : prec), fs);
                const std::size_t digits0 = text[0] == '-' ? 1 : 0;
                std::size_t end = text.find(fs->DecimalSeparator, digits0);
                if (end == std::string::npos) end = text.size();
                // Inserting from the decimal separator leftwards leaves the positions still to
                // visit unmoved. For "-1234567.89", digits0 is 1 and end is 8, giving inserts at 5
                // then 2: "-1,234,567.89".
                for (std::size_t k = end; k > digits0 + 3; k -= 3) text.insert(k - 3, 1, fs->ThousandSeparator);
            } else {
                text = FloatToStrF(a.AsFloat(), TFloatFormat::ffNumber, 18, prec < 0 ? 2 : prec);
            }
            break;
        case 's':
            if (a.kind() != K::String) Invalid(fmt);
            text = a.AsString();
            // The precision is a maximum of characters and never splits a UTF-8 sequence.
            if (prec >= 0) KeepCharacters(text, prec);
            break;
        case 'p':
            if (a.kind() != K::Pointer && a.kind() != K::UInt && a.kind() != K::Int) Invalid(fmt);
            text = IntToHex(a.AsUInt(), 8);
            break;
        default:
            Invalid(fmt);
        }
        // Padding comes after the precision has cut or padded the text, and counts characters.
        out += Pad(std::move(text), width, left);
    }
    return out;
}

} // namespace

} // namespace rtl
