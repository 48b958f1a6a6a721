// Saving the application's XML documents.  A document is written completely
// into memory first and then put in place of the file through a temporary
// file in the same folder, so a crash or a full disk never leaves a
// truncated file behind: the old file stays until the new one is whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace xml {
class TUtf8XmlDom;
}

namespace app {

// The bytes SaveToStream gives (byte-order mark, declaration, document).
std::string XmlDocumentBytes(xml::TUtf8XmlDom& doc);
// Writes the document to fileName atomically; raises rtl::EFCreateError
// naming the file when it cannot be written.
void SaveXmlDocument(xml::TUtf8XmlDom& doc, const std::string& fileName);
// The same for a file whose reader takes at most maxBytes: a larger
// document is refused with the reader's message (CheckFileToRead's, what
// naming the file's kind) and the file stays as it was.
void SaveXmlDocument(xml::TUtf8XmlDom& doc, const std::string& fileName, int64_t maxBytes, const std::string& what);

// The largest files the program reads (bytes), far above what it writes:
// the configuration, documents, location lists and the locations database
// (which hold up to MaxLocations locations of about 400 bytes each); a map
// description; the sibling's window layout file.
constexpr int64_t MaxDocumentFileSize = 64LL << 20;
constexpr int64_t MaxMapDescriptionSize = 1LL << 20;
constexpr int64_t MaxLayoutFileSize = 1LL << 20;

// Refuses, before any byte is read, a file that exists but is no regular
// file (a device or a pipe never ends) or is larger than maxBytes: raises
// rtl::EReadError "The <what> "<file>" is too large (more than N MB)." or
// "... is not a regular file.".  A missing file passes (its reader says so).
void CheckFileToRead(const std::string& fileName, int64_t maxBytes, const std::string& what);
// What a reader of the program's XML files takes, checked while the file is
// parsed (before the rest of the file is read): its size, how deep elements
// nest (the program's files nest fewer than 10 levels), and how many
// children an element of one name may have (the reader's items).
struct TXmlReadLimits {
    int64_t MaxBytes = 0;
    int MaxDepth = 64;
    std::string ItemsParent;  // "" for none
    int MaxItems = 0;
    std::string TooManyItems;  // the error's text
    // Called with the number of items read so far after each new one (a
    // long read shows its progress and may stop by raising).
    std::function<void(int)> OnItem;
};
// Refuses the file as CheckFileToRead does, then parses it into doc; a
// file over a limit raises rtl::EReadError ("The <what> "<file>" nests
// deeper than 64 levels.", TooManyItems) at the first element beyond it.
void LoadXmlFileWithin(xml::TUtf8XmlDom& doc, const std::string& fileName, const TXmlReadLimits& limits,
                       const std::string& what);
void LoadXmlFileWithin(xml::TUtf8XmlDom& doc, const std::string& fileName, int64_t maxBytes, const std::string& what);

// Whether the file's first element, after the declaration, comments and
// white space, is named name (case-insensitive). Byte-order marks and the
// zero bytes of UTF-16 are skipped, so that the test holds for every
// encoding the reader accepts.  A reader uses it to tell a damaged file of
// its own kind from a file of another kind.
bool FileStartsWithElement(const std::string& fileName, const std::string& name);

// The most of a text read from a file that the program keeps where it will
// paint it (place names, map descriptions and sources): a longer text is cut
// at a character boundary there, so that no paint measures megabytes and no
// save writes them back.
constexpr std::size_t MaxPaintedTextBytes = 1024;
std::string CappedText(std::string text, std::size_t maxBytes = MaxPaintedTextBytes);
// The caps of a path and of a file name read from a file: no longer name
// can be opened, so that the cut loses nothing that worked.
constexpr std::size_t MaxPathBytes = 4096;
constexpr std::size_t MaxFileNameBytes = 255;

// At most maxLength characters of text with every character that is not
// printable ASCII shown as "?", and "..." where it was cut: what of a
// reader's message (which may quote the file's bytes) reaches the user.
std::string PrintableExcerpt(const std::string& text, std::size_t maxLength = 80);

} // namespace app
