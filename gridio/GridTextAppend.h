// Appends to text files: the earlier file's encoding as its bytes tell it,
// the check that its text ends in a whole character, and the new text
// written behind its bytes, which are kept exactly as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

// How a text file's bytes are encoded, as far as an append needs it.
enum class TTextForm { UTF8, UTF8Marked, UTF16LE, UTF16BE, Windows1252 };

// The bytes of the form's byte-order mark.
size_t MarkSizeOf(TTextForm form);
// The charset name an HTML document in the form declares.
const char* CharsetOf(TTextForm form);
// text (UTF-8) in the form, without a mark; text Windows-1252 cannot hold
// is refused, naming the file.
std::string EncodedIn(TTextForm form, const std::string& text, const std::string& fileName);

class TEarlierTextScan;

// The form of the file an append writes behind, scanned from the stream's
// start piece by piece and refused as CheckAppendWholeUnits refuses it;
// hasContent is false only for a file of no bytes (a mark alone is
// content: its bytes are kept and name the form).
TTextForm ScanAppendTarget(const std::string& fileName, rtl::TStream& file, bool& hasContent);

// The file a text export writes, with the earlier file of an append opened
// and scanned up front (a folder or device raises before the export runs).
// The earlier bytes are copied piece by piece, never held whole: a text
// export without a reader takes a file of any size.
class TTextFileBehind {
public:
    TTextFileBehind(const std::string& fileName, bool append);
    ~TTextFileBehind();

    // Writes the lines behind the earlier bytes, in their form and with
    // their line ends, or as a new file in encoding when the earlier file
    // has no bytes; the file is replaced only when the whole of it is written.
    void Write(const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding);

private:
    void WriteNew(rtl::TStream& out, const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding);
    void WriteBehindEarlier(rtl::TStream& out, const std::vector<std::string>& lines);

    const std::string& FFileName;
    std::unique_ptr<rtl::TFileStream> FEarlierFile;
    std::unique_ptr<TEarlierTextScan> FEarlier;
};

} // namespace gridio
