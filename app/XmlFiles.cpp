/*
 * Serializes XML documents to bytes and writes them with rtl::WriteFileAtomic, optionally refusing
 * a document over a reader's size limit. Reading is guarded twice. First, stat checks the file's
 * type and size before any parsing. Second, a node-creation hook counts nesting depth and items
 * while the DOM loads. FileStartsWithElement reads the root element's name from the first 64 KB,
 * and two helpers cut or clean text for display.
 */
#include "app/XmlFiles.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "xml/XmlDom.h"

namespace app {

std::string XmlDocumentBytes(xml::TUtf8XmlDom& doc)
{
    rtl::TStringStream stream;
    doc.SaveToStream(stream);
    return stream.DataString();
}

void SaveXmlDocument(xml::TUtf8XmlDom& doc, const std::string& fileName)
{
    rtl::WriteFileAtomic(fileName, XmlDocumentBytes(doc));
}

namespace {

std::string TooLargeMessage(const std::string& fileName, int64_t maxBytes, const std::string& what)
{
    // The limit is shown in whole megabytes by shifting out 20 bits, so 64 << 20 gives "more than
    // 64 MB".
    return "The " + what + " \"" + fileName + "\" is too large (more than " + std::to_string(maxBytes >> 20) + " MB).";
}

} // namespace

void SaveXmlDocument(xml::TUtf8XmlDom& doc, const std::string& fileName, int64_t maxBytes, const std::string& what)
{
    const std::string bytes = XmlDocumentBytes(doc);
    // The size is checked before anything is written, so a too-large document leaves the existing
    // file untouched.
    if (static_cast<int64_t>(bytes.size()) > maxBytes) throw rtl::EWriteError(TooLargeMessage(fileName, maxBytes, what));
    rtl::WriteFileAtomic(fileName, bytes);
}

void CheckFileToRead(const std::string& fileName, int64_t maxBytes, const std::string& what)
{
    struct stat st{};
    // A stat failure or a directory passes without error, leaving the report to whatever opens the
    // file next.
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    if (!S_ISREG(st.st_mode))
        throw rtl::EReadError("The " + what + " \"" + fileName + "\" is not a regular file.");
    if (st.st_size > maxBytes) throw rtl::EReadError(TooLargeMessage(fileName, maxBytes, what));
}

void LoadXmlFileWithin(xml::TUtf8XmlDom& doc, const std::string& fileName, const TXmlReadLimits& limits,
                       const std::string& what)
{
    CheckFileToRead(fileName, limits.MaxBytes, what);
    int items = 0;
    // The depth is counted up the parents, never further than the limit:
    // the check costs the same at any depth of the file.
    doc.OnNodeNew = [&](rtl::TObject*, xml::TUtf8XmlNode* node) {
        int depth = 0;
        // The walk stops after MaxDepth + 1 steps. With MaxDepth 64, a node 100 levels deep counts
        // to 65 and fails without visiting its other 35 ancestors.
        for (const xml::TUtf8XmlNode* p = node; p && depth <= limits.MaxDepth; p = p->Parent()) ++depth;
        if (depth > limits.MaxDepth)
            throw rtl::EReadError("The " + what + " \"" + fileName + "\" nests deeper than " +
                                  std::to_string(limits.MaxDepth) + " levels.");
        // Only normal elements whose direct parent is named ItemsParent count, and an empty
        // ItemsParent turns item counting off.
        if (!limits.ItemsParent.empty() && node->Parent() && node->ElementType() == xml::xeNormal &&
            node->Parent()->Name() == limits.ItemsParent) {
            if (++items > limits.MaxItems) throw rtl::EReadError(limits.TooManyItems);
            if (const auto handler = limits.OnItem) handler(items);
        }
    };
    try {
        doc.LoadFromFile(fileName);
    } catch (...) {
        doc.OnNodeNew = nullptr;
        throw;
    }
    doc.OnNodeNew = nullptr;
}

void LoadXmlFileWithin(xml::TUtf8XmlDom& doc, const std::string& fileName, int64_t maxBytes, const std::string& what)
{
    TXmlReadLimits limits;
    limits.MaxBytes = maxBytes;
    LoadXmlFileWithin(doc, fileName, limits, what);
}

bool FileStartsWithElement(const std::string& fileName, const std::string& name)
{
    // The first 64 KB tell; a file is never read whole for that.
    std::string text;
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string bytes(65536, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // Dropping every zero byte turns UTF-16 text in the ASCII range into single bytes, so the same
    // markers match in either encoding.
    for (char c : bytes)
        if (c != '\0') text += c;
    std::size_t i = 0;
    for (const char* bom : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (text.compare(0, std::string(bom).size(), bom) == 0) {
            i = std::string(bom).size();
            break;
        }
    for (;;) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t end = std::string::npos;
        if (text.compare(i, 2, "<?") == 0) end = text.find("?>", i);
        else if (text.compare(i, 4, "<!--") == 0) end = text.find("-->", i);
        else if (text.compare(i, 2, "<!") == 0) end = text.find('>', i);
        else break;
        if (end == std::string::npos) return false;
        // Scanning resumes after the '>' that closes the skipped item: the '>' of "?>" or "-->",
        // or the '>' itself for "<!".
        i = text.find('>', end) + 1;
    }
    const std::size_t n = name.size();
    if (i + n + 1 > text.size() || text[i] != '<' || !rtl::SameText(text.substr(i + 1, n), name)) return false;
    const char after = i + n + 1 < text.size() ? text[i + n + 1] : '>';
    // The name must end here, so a longer name sharing the prefix, such as "<configs>" tested for
    // "config", gives false.
    return after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after));
}

std::string CappedText(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    // Example: maxBytes 4 and "abc" followed by a two-byte character (5 bytes). text[4] is a
    // continuation byte, so end steps back to 3 and "abc" is returned.
    std::size_t end = maxBytes;
    // Back to the first byte of the character the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string PrintableExcerpt(const std::string& text, std::size_t maxLength)
{
    std::string out;
    std::size_t i = 0, shown = 0;
    while (i < text.size() && shown < maxLength) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A whole, well-formed UTF-8 character beyond ASCII stays (names of
        // files and places); anything else unprintable becomes "?".
        const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
        // The lead byte sets the expected length: 0xC2..0xDF gives 2, 0xE0 and up gives 3, and
        // 0xF0..0xF4 gives 4. Every following byte must be present and be a continuation byte, or
        // the lead byte is handled alone.
        bool whole = length > 1 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole) {
            out.append(text, i, length);
            i += length;
        } else {
            out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
            ++i;
        }
        // A multi-byte character counts as one toward maxLength, so the result can hold more than
        // maxLength bytes before the "...".
        ++shown;
    }
    if (i < text.size()) out += "...";
    return out;
}

} // namespace app
