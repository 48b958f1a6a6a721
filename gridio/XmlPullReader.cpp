// XmlPullReader: scanning of tags and texts straight from the document's
// bytes, without a node per element.
#include "gridio/XmlPullReader.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "xml/XmlDomTexts.h"

namespace gridio {

namespace {

// Carriage return is a blank here too, so a document with CRLF line ends passes between tags as
// well.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlankOnly(std::string_view s)
{
    for (char c : s)
        if (!IsBlank(c)) return false;
    return true;
}

bool EndsName(char c) { return IsBlank(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\''; }

// Drops everything up to the first colon: "x:row" gives "row", and a name without a colon comes
// back whole.
std::string_view WithoutPrefix(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The library is called only when a reference may be present, so a plain value is appended as it
// stands.
void AppendResolved(std::string& out, std::string_view raw)
{
    if (raw.find('&') == std::string_view::npos) out.append(raw);
    else out += xml::UnescapeString(raw);
}

} // namespace

TXmlPullReader::TXmlPullReader(std::string_view xml) { Begin(xml); }

// FComplete starts false so that ReadPiece is called; reading stops at four bytes held or at the
// source's end, whichever comes first.
TXmlPullReader::TXmlPullReader(TSource source) : FSource(std::move(source)), FComplete(false)
{
    // Enough of the start to know the encoding.
    while (!FComplete && FOwned.size() < 4) ReadPiece();
    FData = FOwned;
    const bool utf16 = FOwned.size() >= 2 && (FOwned.compare(0, 2, "\xFF\xFE") == 0 || FOwned.compare(0, 2, "\xFE\xFF") == 0);
    // A UTF-16 document is read whole and converted in one go; FSource is cleared so that Next's
    // size check no longer applies to it.
    if (utf16) {
        while (!FComplete) ReadPiece();
        // Moved out first, because Begin writes the converted bytes into FOwned while it still
        // reads from whole.
        const std::string whole = std::move(FOwned);
        FOwned.clear();
        FSource = nullptr;
        Begin(whole);  // converts into FOwned
        return;
    }
    // Only the UTF-8 mark is skipped here; FData views FOwned, which ReadOnFrom extends later.
    if (FOwned.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
}

void TXmlPullReader::Begin(std::string_view xml)
{
    // FData views the caller's bytes, so they must outlive the reader unless they are converted
    // below.
    FData = xml;
    FComplete = true;
    const bool le = xml.size() >= 2 && xml[0] == '\xFF' && xml[1] == '\xFE';
    const bool be = xml.size() >= 2 && xml[0] == '\xFE' && xml[1] == '\xFF';
    if (le || be) {
        std::u16string wide;
        wide.reserve(xml.size() / 2);
        // Pairs of bytes after the mark; an odd trailing byte is dropped. Little-endian 0x41 0x00
        // and big-endian 0x00 0x41 both give U+0041.
        for (size_t i = 2; i + 1 < xml.size(); i += 2) {
            const auto a = static_cast<unsigned char>(xml[i]), b = static_cast<unsigned char>(xml[i + 1]);
            wide += static_cast<char16_t>(le ? a | b << 8 : a << 8 | b);
        }
        FOwned = xml::WideToUtf8(wide);
        FData = FOwned;
    } else if (xml.substr(0, 3) == "\xEF\xBB\xBF") {
        FPos = 3;
    }
}

void TXmlPullReader::Fail() { throw rtl::Exception("Malformed XML"); }

void TXmlPullReader::TokenTooLarge() { throw rtl::Exception("XML token too large"); }

void TXmlPullReader::ReadPiece()
{
    const std::string_view piece = FSource ? FSource() : std::string_view();
    // A null source reads as an empty piece, which ends the document.
    if (piece.empty()) FComplete = true;
    else FOwned.append(piece);
}

void TXmlPullReader::ReadOnFrom(size_t start)
{
    // The bytes before the token are done with.
    FOwned.erase(0, start);
    // Offsets restart at the token, and views into the old bytes become invalid; this runs only
    // from HoldWholeToken at the start of Next, before the new token's views are taken.
    FPos = 0;
    const size_t held = FOwned.size();
    // A token that alone fills more than the limit is refused before more is read.
    if (held > kMaxTokenBytes) TokenTooLarge();
    // Reading on until the bytes held have doubled keeps the rescans of a
    // long token within twice the cost of reading it once; one byte past
    // the limit is enough to tell a token beyond it.
    const size_t want = std::min(std::max(2 * held, held + 1), kMaxTokenBytes + 1);
    while (!FComplete && FOwned.size() < want) ReadPiece();
    // FData is aimed at FOwned again, since appending may have moved its bytes. With 100 bytes
    // held, want is 200; with none, 1; with 12 MB, the limit plus one.
    FData = FOwned;
}

bool TXmlPullReader::AtEnd(size_t p) const { return p >= FData.size(); }

size_t TXmlPullReader::Find(std::string_view what, size_t from) const { return FData.find(what, from); }

size_t TXmlPullReader::Find(char what, size_t from) const { return FData.find(what, from); }

void TXmlPullReader::SkipPast(std::string_view close)
{
    const size_t at = Find(close, FPos);
    if (at == std::string_view::npos) Fail();
    FPos = at + close.size();
}

void TXmlPullReader::SkipDoctype()
{
    const size_t end = DoctypeEnd(FPos);
    if (end == std::string_view::npos) Fail();
    FPos = end;
}

void TXmlPullReader::SkipBlanks()
{
    while (!AtEnd(FPos) && IsBlank(FData[FPos])) ++FPos;
}

std::string_view TXmlPullReader::ReadName()
{
    const size_t from = FPos;
    while (!AtEnd(FPos) && !EndsName(FData[FPos])) ++FPos;
    if (FPos == from) Fail();
    return FData.substr(from, FPos - from);
}

TXmlPullReader::TToken TXmlPullReader::ReadStartTag()
{
    if (FStack.empty() && FRootSeen) Fail();  // a second root
    ++FPos;                                   // "<"
    FName = ReadName();
    FAttrs.clear();
    bool selfClosing = false;
    for (;;) {
        // before marks where this round starts, so an attribute name must follow at least one
        // blank: in <a x="1"y="2"> the y fails.
        const size_t before = FPos;
        SkipBlanks();
        if (AtEnd(FPos)) Fail();
        const char c = FData[FPos];
        if (c == '>') {
            ++FPos;
            break;
        }
        if (c == '/') {
            if (AtEnd(FPos + 1) || FData[FPos + 1] != '>') Fail();
            FPos += 2;
            selfClosing = true;
            break;
        }
        if (FPos == before) Fail();  // attributes are set apart by blanks
        const std::string_view name = ReadName();
        SkipBlanks();
        if (AtEnd(FPos) || FData[FPos] != '=') Fail();
        ++FPos;
        SkipBlanks();
        if (AtEnd(FPos) || (FData[FPos] != '"' && FData[FPos] != '\'')) Fail();
        const char quote = FData[FPos++];
        const size_t end = Find(quote, FPos);
        if (end == std::string_view::npos) Fail();
        const std::string_view value = FData.substr(FPos, end - FPos);
        if (value.find('<') != std::string_view::npos) Fail();
        // Name and value are views into FData, valid until the next Next.
        FAttrs.emplace_back(name, value);
        FPos = end + 1;
    }
    // The stack holds copies, since ReadOnFrom may erase the bytes FName views before the end tag
    // comes.
    FStack.emplace_back(FName);
    // A self-closing tag gives tkStart now and its tkEnd on the next call, from EndSelfClosing.
    FPendingEnd = selfClosing;
    FRootSeen = true;
    return tkStart;
}

TXmlPullReader::TToken TXmlPullReader::ReadEndTag()
{
    FPos += 2;  // "</"
    FName = ReadName();
    SkipBlanks();
    if (AtEnd(FPos) || FData[FPos] != '>') Fail();
    ++FPos;
    // Names are compared as written, prefix included, so <x:a></a> fails.
    if (FStack.empty() || FStack.back() != FName) Fail();
    FStack.pop_back();
    return tkEnd;
}

TXmlPullReader::TToken TXmlPullReader::Next()
{
    if (FPendingEnd) return EndSelfClosing();
    for (;;) {
        HoldWholeToken();  // may drop the bytes before the token
        const size_t start = FPos;
        TToken token;
        const bool isToken = Step(token);
        // The distance is counted in held bytes; ReadOnFrom only runs before start is taken, so it
        // is the token's own length.
        if (FSource && FPos - start > kMaxTokenBytes) TokenTooLarge();
        if (isToken) return token;
    }
}

void TXmlPullReader::HoldWholeToken()
{
    // A document held whole, or whose last piece is in, holds every token.
    while (!FComplete && TokenEnd(FPos) == std::string_view::npos) ReadOnFrom(FPos);
}

size_t TXmlPullReader::TokenEnd(size_t p) const
{
    constexpr auto npos = std::string_view::npos;
    if (p >= FData.size()) return npos;
    // A text not yet followed by '<' gives npos, so the reader reads on until the next tag or the
    // source's end.
    if (FData[p] != '<') return FData.find('<', p);  // a text runs up to the next tag
    // Nine bytes tell every kind of tag apart ("<![CDATA[" is the longest).
    if (FData.size() - p < 9) return npos;
    // A short final tag such as "</r>" also gives npos, but once the source has ended
    // HoldWholeToken stops reading on, so it is still read.
    const std::string_view tag = FData.substr(p);
    const auto after = [&](std::string_view close, size_t from) {
        const size_t at = FData.find(close, from);
        return at == npos ? npos : at + close.size();
    };
    if (tag.substr(0, 2) == "<?") return after("?>", p + 2);
    if (tag.substr(0, 4) == "<!--") return after("-->", p + 4);
    if (tag.substr(0, 9) == "<![CDATA[") return after("]]>", p + 9);
    if (tag.substr(0, 9) == "<!DOCTYPE") return DoctypeEnd(p);
    // A start or end tag: the first ">" outside a quoted attribute value.
    for (size_t at = p + 1;;) {
        at = FData.find_first_of(">\"'", at);
        if (at == npos) return npos;
        if (FData[at] == '>') return at + 1;
        at = FData.find(FData[at], at + 1);
        if (at == npos) return npos;
        ++at;
    }
}

size_t TXmlPullReader::DoctypeEnd(size_t p) const
{
    // Up to the ">" that ends it, an internal subset in brackets included.
    int brackets = 0;
    char quote = 0;
    // Quotes hide brackets and '>': in <!DOCTYPE r [<!ENTITY e "a>b">]> only the last '>' ends it,
    // once brackets are back to zero.
    for (; p < FData.size(); ++p) {
        const char c = FData[p];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return p + 1;
        }
    }
    return std::string_view::npos;
}

TXmlPullReader::TToken TXmlPullReader::EndSelfClosing()
{
    FPendingEnd = false;
    // FEndName owns the name, so FName stays valid after the stack entry is gone.
    FEndName = std::move(FStack.back());
    FStack.pop_back();
    FName = FEndName;
    return tkEnd;
}

bool TXmlPullReader::Step(TToken& token)
{
    if (AtEnd(FPos)) {
        if (!FStack.empty() || !FRootSeen) Fail();  // cut short, or no root at all
        token = tkDone;
        return true;
    }
    if (FData[FPos] != '<') {
        const size_t end = Find('<', FPos);
        FText = FData.substr(FPos, (end == std::string_view::npos ? FData.size() : end) - FPos);
        FPos += FText.size();
        // Around the root only blanks may stand; they are passed over, not returned.
        if (FStack.empty()) {
            if (!IsBlankOnly(FText)) Fail();
            return false;
        }
        FCData = false;
        token = tkText;
        return true;
    }
    if (StartsWith("</")) {
        token = ReadEndTag();
        return true;
    }
    if (StartsWith("<?")) {
        SkipPast("?>");
        return false;
    }
    if (StartsWith("<!--")) {
        const size_t at = Find("-->", FPos + 4);
        if (at == std::string_view::npos) Fail();
        FPos = at + 3;
        return false;
    }
    if (StartsWith("<![CDATA[")) {
        // A CDATA section outside the root fails.
        if (FStack.empty()) Fail();
        const size_t end = Find("]]>", FPos + 9);
        if (end == std::string_view::npos) Fail();
        // The section's contents without its markers; FCData tells AppendText to take them as they
        // are.
        FText = FData.substr(FPos + 9, end - FPos - 9);
        FPos = end + 3;
        FCData = true;
        token = tkText;
        return true;
    }
    if (StartsWith("<!DOCTYPE")) {
        // A document type declaration is allowed only before the root.
        if (FRootSeen) Fail();
        SkipDoctype();
        return false;
    }
    // Any other markup opening with "<!" fails; what is left starts an element.
    if (StartsWith("<!")) Fail();
    token = ReadStartTag();
    return true;
}

std::string_view TXmlPullReader::LocalName() const { return WithoutPrefix(FName); }

bool TXmlPullReader::Attribute(std::string_view local, std::string& value) const
{
    // The first attribute whose local name matches wins, so x:r and r both answer "r".
    for (const auto& [name, raw] : FAttrs)
        if (WithoutPrefix(name) == local) {
            value.clear();
            AppendResolved(value, raw);
            return true;
        }
    return false;
}

std::string TXmlPullReader::AttributeValue(int i) const
{
    std::string value;
    AppendResolved(value, FAttrs[static_cast<size_t>(i)].second);
    return value;
}

void TXmlPullReader::AppendAttributeValue(int i, std::string& out) const
{
    AppendResolved(out, FAttrs[static_cast<size_t>(i)].second);
}

void TXmlPullReader::AppendText(std::string& out) const
{
    if (FCData) out.append(FText);
    else AppendResolved(out, FText);
}

void TXmlPullReader::SkipElement()
{
    // Depth counts the element just started, and only its own end tag brings Depth below that. For
    // <c><d/></c> started at depth 3, </d> returns to 3 and </c> to 2.
    const int depth = Depth();
    for (;;) {
        const TToken t = Next();
        if (t == tkEnd && Depth() < depth) return;
        if (t == tkDone) Fail();
    }
}

std::string TXmlPullReader::ElementText()
{
    const int depth = Depth();
    std::string text;
    for (;;) {
        const TToken t = Next();
        // Only texts at the element's own depth count; nested elements are skipped whole, so the
        // next tkEnd is this element's. <v>1<b>x</b>2</v> gives "12".
        if (t == tkText && Depth() == depth) AppendText(text);
        else if (t == tkStart) SkipElement();
        else if (t == tkEnd) return text;
        else if (t == tkDone) Fail();
    }
}

} // namespace gridio
