/*
 * Scans script source text into tokens under a syntax set on the parser: keywords, identifier
 * characters, line and block comment delimiters, a hex prefix, a string quote and backslash
 * escapes, all of which Clear restores to defaults. SetText loads the text, and then each reader
 * takes one token at the 1-based cursor FPosition. Most readers first skip blanks and comments
 * through SkipSpaces when FSkipSpace is set. The string readers return an empty string when no
 * token of their kind is there. When FUseY is set, SetText also records where each line starts, so
 * XYPositionOf and GetPlainPosition can convert between plain positions and line:column.
 */
#include "script/qs_iparser.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace qs {

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits "open,close" at the first comma, so "{,}" gives "{" and "}". With no comma the whole
// value opens and close stays empty. A second comma ends close, so "a,b,c" gives "a" and "b".
void SplitPair(const std::string& v, std::string& open, std::string& close)
{
    size_t comma = v.find(',');
    if (comma == std::string::npos) {
        open = v;
        close.clear();
    } else {
        open = v.substr(0, comma);
        size_t next = v.find(',', comma + 1);
        close = v.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    }
}

// A character code of a text constant (#n, \xn) appended as run time's
// Chr appends it: a surrogate half is kept, and a low half after a high
// half joins it into their character.
void AppendCharacterCode(std::string& text, char32_t code)
{
    std::string one;
    rtl::AppendUTF8AllowSurrogates(one, code);
    rtl::AppendJoiningHalves(text, one);
}

// A character code beyond Unicode written in a literal is refused, as
// Chr refuses it, rather than read as another character.
[[noreturn]] void RefuseCharacterCode(const std::string& written)
{
    throw rtl::ERangeError("Character code out of range (" + written + ")");
}

} // namespace

TqsParser::TqsParser() { Clear(); }

// Defaults are brace and (* *) block comments, // line comments with no second line comment, $ as
// hex prefix, single-quoted strings without backslash escapes, and keywords matched without regard
// to case. FUseY and the loaded text are left as they are.
void TqsParser::Clear()
{
    FKeywords.clear();
    FKeywordsUpper.clear();
    FCaseSensitive = false;
    SetCommentBlock1("{,}");
    SetCommentBlock2("(*,*)");
    FCommentLine1 = "//";
    FCommentLine2.clear();
    FHexSequence = "$";
    ConstructCharset("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_");
    FSkipChar.clear();
    FSkipEOL = true;
    FSkipSpace = true;
    FStringQuotes = "'";
    FSpecStrChar = false;
}

void TqsParser::ConstructCharset(std::string_view chars)
{
    FIdentifierCharset.reset();
    // The byte is cast to unsigned so that bytes of 128 and above index the bitset instead of
    // going negative.
    for (char c : chars) FIdentifierCharset.set(static_cast<unsigned char>(c));
}

void TqsParser::SetCommentBlock1(const std::string& v)
{
    FCommentBlock1 = v;
    SplitPair(v, FCommentBlock11, FCommentBlock12);
}

void TqsParser::SetCommentBlock2(const std::string& v)
{
    FCommentBlock2 = v;
    SplitPair(v, FCommentBlock21, FCommentBlock22);
}

void TqsParser::AddKeyword(const std::string& word)
{
    // FKeywordsUpper stays sorted for the binary search in IsKeyWord. FKeywords gets the same
    // index, so the two lists stay parallel. A duplicate word is inserted again, ahead of the
    // equal entry.
    std::string up = rtl::AnsiUpperCase(word);
    auto it = std::lower_bound(FKeywordsUpper.begin(), FKeywordsUpper.end(), up);
    size_t i = static_cast<size_t>(it - FKeywordsUpper.begin());
    FKeywordsUpper.insert(it, up);
    FKeywords.insert(FKeywords.begin() + static_cast<long>(i), word);
}

void TqsParser::SetText(std::string_view text)
{
    FText.assign(text);
    // The appended '\0' gives a control character one past the last position (FSize + 1), and the
    // string scan stops on it. FSize excludes it.
    FText.push_back('\0');
    FSize = static_cast<int>(text.size());
    FPosition = 1;
    FLastPosition = 1;
    if (FUseY) {
        // Holds 0 and then, for each '\n' at index i, the value i + 1, which is the 1-based
        // position of that '\n'. For "ab\ncd" this gives {0, 3}.
        FYList.assign(1, 0);
        for (int i = 0; i < FSize; ++i)
            if (text[static_cast<size_t>(i)] == '\n') FYList.push_back(i + 1);
    }
}

bool TqsParser::StartsAt(int p, std::string_view s) const
{
    // An empty pattern never matches, so an empty second line comment or hex prefix is never
    // found. For example, with FSize 5, "//" at position 5 fails because it would end at 6.
    if (s.empty() || p < 1 || p + static_cast<int>(s.size()) - 1 > FSize) return false;
    return std::string_view(FText).substr(static_cast<size_t>(p - 1), s.size()) == s;
}

// Repeats until no step advances: blanks (bytes up to 32, stopping at '\n' when FSkipEOL is
// false), the skip character followed by a line end, line comments and block comments.
void TqsParser::SkipSpaces()
{
    for (;;) {
        while (FPosition <= FSize && UAt(FPosition) <= 32) {
            if (!FSkipEOL && At(FPosition) == '\n') break;
            ++FPosition;
        }
        if (!FSkipChar.empty() && FPosition <= FSize && At(FPosition) == FSkipChar[0]) {
            ++FPosition;
            GetEOL();
            continue;
        }
        // Comments are only looked for while at least two characters remain, so an opener on the
        // last character is left in place.
        if (FPosition < FSize) {
            if (StartsAt(FPosition, FCommentLine1) || StartsAt(FPosition, FCommentLine2)) {
                // The comment stops before its '\n'. When line ends are kept, a comment that does
                // not start a line also stops at '\r', so the caller still sees the line end.
                bool beginsLine = FPosition == 1 || At(FPosition - 1) == '\n';
                while (FPosition <= FSize && At(FPosition) != '\n') {
                    if (!FSkipEOL && !beginsLine && At(FPosition) == '\r') break;
                    ++FPosition;
                }
                continue;
            }
            const std::string* close = nullptr;
            if (!FCommentBlock1.empty() && StartsAt(FPosition, FCommentBlock11))
                close = &FCommentBlock12;
            else if (!FCommentBlock2.empty() && StartsAt(FPosition, FCommentBlock21))
                close = &FCommentBlock22;
            if (close) {
                FPosition += static_cast<int>(close->size());
                while (FPosition <= FSize && !StartsAt(FPosition, *close)) ++FPosition;
                FPosition = std::min(FPosition + static_cast<int>(close->size()), FSize + 1);
                if (close->empty()) FPosition = std::min(FPosition + 1, FSize + 1);
                continue;
            }
        }
        break;
    }
    FLastPosition = FPosition;
}

bool TqsParser::GetEOL()
{
    // With FSkipEOL set, SkipSpaces already consumes CR and LF, so this returns true only when
    // FSkipEOL is false. A run of CR/LF, including blank lines, counts as one line end.
    SkipSpaces();
    if (FPosition <= FSize && (At(FPosition) == '\r' || At(FPosition) == '\n')) {
        while (FPosition <= FSize && (At(FPosition) == '\r' || At(FPosition) == '\n')) ++FPosition;
        return true;
    }
    return false;
}

std::string TqsParser::ReadWord()
{
    if (FSkipSpace) SkipSpaces();
    int start = FPosition;
    if (FPosition > FSize) return {};
    unsigned char c = UAt(FPosition);
    // A word starts with a charset character that is not a digit, or with any byte of 127 or
    // above, so UTF-8 letters are taken whole. For "x1+" it reads "x1". For "1x" it returns empty
    // with the cursor left after the blanks.
    if (!((FIdentifierCharset[c] && !IsDigit(static_cast<char>(c))) || c >= 127)) return {};
    while (FPosition <= FSize && (FIdentifierCharset[UAt(FPosition)] || UAt(FPosition) >= 127))
        ++FPosition;
    return FText.substr(static_cast<size_t>(start - 1), static_cast<size_t>(FPosition - start));
}

std::string TqsParser::GetWord() { return ReadWord(); }

std::string TqsParser::GetIdent()
{
    std::string w = ReadWord();
    // On a keyword the result is empty, but the cursor stays after the word.
    if (!w.empty() && IsKeyWord(w)) return {};
    return w;
}

bool TqsParser::IsKeyWord(std::string_view word) const
{
    // Case-sensitive lookup scans FKeywords as added. Otherwise the uppercased word is
    // binary-searched in the list that AddKeyword keeps sorted.
    if (FCaseSensitive)
        return std::find(FKeywords.begin(), FKeywords.end(), word) != FKeywords.end();
    return std::binary_search(FKeywordsUpper.begin(), FKeywordsUpper.end(), rtl::AnsiUpperCase(word));
}

std::string TqsParser::GetChar()
{
    if (FPosition > FSize) return {};
    unsigned char c = UAt(FPosition);
    // These are the ASCII punctuation ranges, so '_' counts as a symbol here even though it is an
    // identifier character. Blanks are not skipped, and ":=" takes two calls.
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126)) {
        ++FPosition;
        return std::string(1, static_cast<char>(c));
    }
    return {};
}

bool TqsParser::ReadInteger()
{
    int start = FPosition;
    // A hex prefix must be followed by at least one hex digit, so a lone "$" restores the cursor
    // and fails. No sign is read.
    if (StartsAt(FPosition, FHexSequence)) {
        FPosition += static_cast<int>(FHexSequence.size());
        int digits = FPosition;
        while (FPosition <= FSize && IsHexDigit(At(FPosition))) ++FPosition;
        if (FPosition == digits) {
            FPosition = start;
            return false;
        }
        return true;
    }
    while (FPosition <= FSize && IsDigit(At(FPosition))) ++FPosition;
    return FPosition > start;
}

std::string TqsParser::GetNumber()
{
    if (FSkipSpace) SkipSpaces();
    int start = FPosition;
    if (!ReadInteger()) {
        FPosition = start;
        return {};
    }
    // A fraction is taken only when a digit follows the dot, so "1..5" reads "1". An 'E' with no
    // exponent digits is left, so "2.5e+3x" reads "2.5e+3" and "3e" reads "3".
    if (FPosition <= FSize && At(FPosition) == '.' && FPosition + 1 <= FSize && IsDigit(At(FPosition + 1))) {
        ++FPosition;
        while (FPosition <= FSize && IsDigit(At(FPosition))) ++FPosition;
    }
    if (FPosition <= FSize && (At(FPosition) == 'E' || At(FPosition) == 'e')) {
        int save = FPosition;
        ++FPosition;
        if (FPosition <= FSize && (At(FPosition) == '+' || At(FPosition) == '-')) ++FPosition;
        int digits = FPosition;
        while (FPosition <= FSize && IsDigit(At(FPosition))) ++FPosition;
        if (FPosition == digits) FPosition = save;
    }
    std::string r = FText.substr(static_cast<size_t>(start - 1), static_cast<size_t>(FPosition - start));
    // Another hex prefix is rewritten to "$", so with "0x" the text "0x1F" returns "$1F".
    if (FHexSequence != "$" && !FHexSequence.empty()) r = rtl::StringReplace(r, FHexSequence, "$");
    return r;
}

// Joins adjacent quoted pieces and #n codes with no blanks between them. For example, 'ab'#65
// returns 'abA'. The result is always wrapped in single quotes. It is empty when the first
// character is neither a quote nor a '#' with a number.
std::string TqsParser::GetString()
{
    if (FSkipSpace) SkipSpaces();
    std::string value;
    bool any = false;
    const char quote = FStringQuotes.empty() ? '\'' : FStringQuotes[0];
    for (;;) {
        if (FPosition > FSize) break;
        char c = At(FPosition);
        if (c == quote) {
            int open = FPosition;
            int p = FPosition + 1;
            std::string piece;
            bool ok = false;
            // Reaching the '\0' past the end, or any control character other than tab, ends the
            // scan without a string, so a string never spans lines.
            while (p <= FSize + 1) {
                char d = At(p);
                unsigned char ud = static_cast<unsigned char>(d);
                if (ud < 32 && d != '\t') break;  // control character: no string
                if (d == quote) {
                    // A doubled quote stands for one quote only when backslash escapes are off.
                    // With them on, the quote always closes.
                    if (!FSpecStrChar && p + 1 <= FSize && At(p + 1) == quote) {
                        piece += quote;
                        p += 2;
                        continue;
                    }
                    ok = true;
                    ++p;
                    break;
                }
                if (FSpecStrChar && d == '\\') {
                    char e = At(p + 1);
                    if (static_cast<unsigned char>(e) < 32 && e != '\t') break;
                    switch (e) {
                    case 'n': case 'N': piece += '\n'; p += 2; break;
                    case 'r': case 'R': piece += '\r'; p += 2; break;
                    case 'x': case 'X': {
                        p += 2;
                        unsigned code = 0;
                        std::string digits;
                        while (p <= FSize && IsHexDigit(At(p))) {
                            char h = At(p);
                            digits += h;
                            // "| 0x20" lowercases A to F. Because the range is checked after each
                            // digit, the value never grows past 0x10FFFF * 16 + 15 and cannot
                            // wrap. For example, \x41 appends 'A'.
                            code = code * 16 + static_cast<unsigned>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                            if (code > 0x10FFFF) RefuseCharacterCode("\\x" + digits);
                            ++p;
                        }
                        if (!digits.empty()) AppendCharacterCode(piece, static_cast<char32_t>(code));
                        break;
                    }
                    default: piece += e; p += 2; break;
                    }
                    continue;
                }
                piece += d;
                ++p;
            }
            if (!ok) {
                // An unterminated piece puts the cursor back on its opening quote. Pieces read
                // before it are kept.
                FPosition = open;
                break;
            }
            rtl::AppendJoiningHalves(value, piece);
            any = true;
            FPosition = p;
        } else if (c == '#') {
            int save = FPosition;
            ++FPosition;
            int numStart = FPosition;
            if (!ReadInteger()) {
                FPosition = save;
                break;
            }
            std::string num = FText.substr(static_cast<size_t>(numStart - 1), static_cast<size_t>(FPosition - numStart));
            // The hex prefix is rewritten to "$" before parsing. A code that does not parse or
            // lies outside 0 to 0x10FFFF throws ERangeError.
            if (!FHexSequence.empty() && num.compare(0, FHexSequence.size(), FHexSequence) == 0)
                num = "$" + num.substr(FHexSequence.size());
            int64_t code = 0;
            if (!rtl::TryStrToInt64(num, code) || code < 0 || code > 0x10FFFF) RefuseCharacterCode(num);
            AppendCharacterCode(value, static_cast<char32_t>(code));
            any = true;
        } else {
            break;
        }
    }
    if (!any) return {};
    return "'" + value + "'";
}

// Reads up to the bracket that closes an already consumed opener, with depth starting at 1. '<'
// and '[' nest, and anything inside quotes is ignored. The closer is neither returned nor
// consumed. For example, "a[b]c]x" returns "a[b]c" with the cursor on the second ']'.
std::string TqsParser::GetFRString()
{
    int start = FPosition;
    int depth = 1;
    bool inDouble = false, inSingle = false;
    while (FPosition <= FSize) {
        char c = At(FPosition);
        if (!inDouble && !inSingle) {
            if (c == '<' || c == '[') ++depth;
            else if (c == '>' || c == ']') {
                if (--depth == 0) break;
            }
        }
        if (c == '"' && !inSingle) inDouble = !inDouble;
        else if (c == '\'' && !inDouble) inSingle = !inSingle;
        ++FPosition;
    }
    return FText.substr(static_cast<size_t>(start - 1), static_cast<size_t>(FPosition - start));
}

// Finds the line as the index of the first line start that is at or past the position. For
// "ab\ncd", position 4 gives "2:1" and position 3 (the '\n') gives "1:3". FUseY must be set before
// SetText.
std::string TqsParser::XYPositionOf(int position) const
{
    auto it = std::lower_bound(FYList.begin(), FYList.end(), position);
    size_t k = static_cast<size_t>(it - FYList.begin());
    if (k < 1) k = 1;
    int col = position - (FYList[k - 1] + 1) + 1;
    if (col < 1) col = 1;
    return std::to_string(k) + ":" + std::to_string(col);
}

int TqsParser::GetPlainPosition(int x, int y) const
{
    if (y - 1 < 0 || y - 1 >= static_cast<int>(FYList.size())) return -1;
    return FYList[static_cast<size_t>(y - 1)] + x;
}

} // namespace qs
