// Saving the application's XML documents.  A document is written completely
// into memory first and then put in place of the file through a temporary
// file in the same folder, so a crash or a full disk never leaves a
// truncated file behind: the old file stays until the new one is whole.
#pragma once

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

// Whether the file's first element, after the declaration, comments and
// white space, is named name (case-insensitive). Byte-order marks and the
// zero bytes of UTF-16 are skipped, so that the test holds for every
// encoding the reader accepts.  A reader uses it to tell a damaged file of
// its own kind from a file of another kind.
bool FileStartsWithElement(const std::string& fileName, const std::string& name);

// At most maxLength characters of text with every character that is not
// printable ASCII shown as "?", and "..." where it was cut: what of a
// reader's message (which may quote the file's bytes) reaches the user.
std::string PrintableExcerpt(const std::string& text, std::size_t maxLength = 80);

} // namespace app
