// XmlPullReader: scanning of tags and texts straight from the document's
// bytes, without a node per element.
#include "gridio/XmlPullReader.h"

#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "xml/XmlDomTexts.h"

namespace gridio {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlankOnly(std::string_view s)
{
    for (char c : s)
        if (!IsBlank(c)) return false;
    return true;
}

bool EndsName(char c) { return IsBlank(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\''; }

std::string_view WithoutPrefix(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AppendResolved(std::string& out, std::string_view raw)
{
    if (raw.find('&') == std::string_view::npos) out.append(raw);
    else out += xml::UnescapeString(raw);
}

} // namespace

TXmlPullReader::TXmlPullReader(std::string_view xml) : FData(xml)
{
    const bool le = xml.size() >= 2 && xml[0] == '\xFF' && xml[1] == '\xFE';
    const bool be = xml.size() >= 2 && xml[0] == '\xFE' && xml[1] == '\xFF';
    if (le || be) {
        std::u16string wide;
        wide.reserve(xml.size() / 2);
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

void TXmlPullReader::SkipPast(std::string_view close)
{
    const size_t at = FData.find(close, FPos);
    if (at == std::string_view::npos) Fail();
    FPos = at + close.size();
}

void TXmlPullReader::SkipDoctype()
{
    // Up to the ">" that ends it, an internal subset in brackets included.
    int brackets = 0;
    char quote = 0;
    for (; FPos < FData.size(); ++FPos) {
        const char c = FData[FPos];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            ++FPos;
            return;
        }
    }
    Fail();
}

void TXmlPullReader::SkipBlanks()
{
    while (FPos < FData.size() && IsBlank(FData[FPos])) ++FPos;
}

std::string_view TXmlPullReader::ReadName()
{
    const size_t from = FPos;
    while (FPos < FData.size() && !EndsName(FData[FPos])) ++FPos;
    if (FPos == from) Fail();
    return FData.substr(from, FPos - from);
}

TXmlPullReader::TToken TXmlPullReader::ReadStartTag()
{
    if (FStack.empty() && FRootSeen) Fail();  // a second root
    ++FPos;                                   // "<"
    FName = ReadName();
    FAttrs.clear();
    for (;;) {
        const size_t before = FPos;
        SkipBlanks();
        if (FPos >= FData.size()) Fail();
        const char c = FData[FPos];
        if (c == '>') {
            ++FPos;
            break;
        }
        if (c == '/') {
            if (FPos + 1 >= FData.size() || FData[FPos + 1] != '>') Fail();
            FPos += 2;
            FPendingEnd = true;
            break;
        }
        if (FPos == before) Fail();  // attributes are set apart by blanks
        const std::string_view name = ReadName();
        SkipBlanks();
        if (FPos >= FData.size() || FData[FPos] != '=') Fail();
        ++FPos;
        SkipBlanks();
        if (FPos >= FData.size() || (FData[FPos] != '"' && FData[FPos] != '\'')) Fail();
        const char quote = FData[FPos++];
        const size_t end = FData.find(quote, FPos);
        if (end == std::string_view::npos) Fail();
        const std::string_view value = FData.substr(FPos, end - FPos);
        if (value.find('<') != std::string_view::npos) Fail();
        FAttrs.emplace_back(name, value);
        FPos = end + 1;
    }
    FStack.push_back(FName);
    FRootSeen = true;
    return tkStart;
}

TXmlPullReader::TToken TXmlPullReader::ReadEndTag()
{
    FPos += 2;  // "</"
    FName = ReadName();
    SkipBlanks();
    if (FPos >= FData.size() || FData[FPos] != '>') Fail();
    ++FPos;
    if (FStack.empty() || FStack.back() != FName) Fail();
    FStack.pop_back();
    return tkEnd;
}

TXmlPullReader::TToken TXmlPullReader::Next()
{
    if (FPendingEnd) {
        FPendingEnd = false;
        FName = FStack.back();
        FStack.pop_back();
        return tkEnd;
    }
    for (;;) {
        if (FPos >= FData.size()) {
            if (!FStack.empty() || !FRootSeen) Fail();  // cut short, or no root at all
            return tkDone;
        }
        if (FData[FPos] != '<') {
            const void* lt = std::memchr(FData.data() + FPos, '<', FData.size() - FPos);
            const size_t end = lt ? static_cast<size_t>(static_cast<const char*>(lt) - FData.data()) : FData.size();
            FText = FData.substr(FPos, end - FPos);
            FPos = end;
            if (FStack.empty()) {
                if (!IsBlankOnly(FText)) Fail();
                continue;
            }
            FCData = false;
            return tkText;
        }
        if (StartsWith("</")) return ReadEndTag();
        if (StartsWith("<?")) {
            SkipPast("?>");
            continue;
        }
        if (StartsWith("<!--")) {
            FPos += 4;
            SkipPast("-->");
            continue;
        }
        if (StartsWith("<![CDATA[")) {
            if (FStack.empty()) Fail();
            FPos += 9;
            const size_t end = FData.find("]]>", FPos);
            if (end == std::string_view::npos) Fail();
            FText = FData.substr(FPos, end - FPos);
            FPos = end + 3;
            FCData = true;
            return tkText;
        }
        if (StartsWith("<!DOCTYPE")) {
            if (FRootSeen) Fail();
            SkipDoctype();
            continue;
        }
        if (StartsWith("<!")) Fail();
        return ReadStartTag();
    }
}

std::string_view TXmlPullReader::LocalName() const { return WithoutPrefix(FName); }

bool TXmlPullReader::Attribute(std::string_view local, std::string& value) const
{
    for (const auto& [name, raw] : FAttrs)
        if (WithoutPrefix(name) == local) {
            value.clear();
            AppendResolved(value, raw);
            return true;
        }
    return false;
}

void TXmlPullReader::AppendText(std::string& out) const
{
    if (FCData) out.append(FText);
    else AppendResolved(out, FText);
}

void TXmlPullReader::SkipElement()
{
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
        if (t == tkText && Depth() == depth) AppendText(text);
        else if (t == tkStart) SkipElement();
        else if (t == tkEnd) return text;
        else if (t == tkDone) Fail();
    }
}

} // namespace gridio
