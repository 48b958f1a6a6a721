// TextFiles: whole text files as lines, in the system's code page (UTF-8
// without a mark), UTF-16 little-endian with its byte-order mark, or UTF-8
// with its mark.  Lines in memory are UTF-8.
//
// The rule a caller must know: reading recognises the byte-order marks
// (UTF-8, UTF-16 LE and BE) and takes a file without one as UTF-8 when its
// bytes are well-formed UTF-8 and as Windows-1252 otherwise;
// lines split at CR LF, a lone CR or a lone LF.  Writing ends every line
// with CR LF, the last one too.
//
//   rtl::WriteTextFileLines("a.txt", {"x", "y"}, rtl::TTextFileEncoding::tfeUTF16LE);
//   std::vector<std::string> lines = rtl::ReadTextFileLines("a.txt");   // {"x", "y"}
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class TTextFileEncoding { tfeAnsi, tfeUTF16LE, tfeUTF8 };

// Whether the bytes are well-formed UTF-8 (no overlong forms, nothing
// beyond U+10FFFF, and no surrogates unless halves are allowed, in the
// three-byte form this system's texts keep them in).
bool IsWellFormedUTF8(std::string_view s, bool halves = false);

// The text of file bytes as UTF-8, after the byte-order mark (if any).
std::string DecodeTextFileBytes(std::string_view bytes, TTextFileEncoding* found = nullptr);
// The same for the bytes a program reads back as text (string lists and
// script XML documents loaded from streams and files), which may hold the
// unpaired surrogate halves this system's texts keep: UTF-8 with halves is
// UTF-8, taken byte for byte, and halves of UTF-16 stay.
//   DecodeStreamText("caf\xE9");        // "café" (Windows-1252)
//   DecodeStreamText("\xED\xA0\xBDx");   // the same bytes, a high half and "x"
std::string DecodeStreamText(std::string_view bytes, TTextFileEncoding* found = nullptr);
// The bytes of a file holding text (UTF-8) in the encoding, mark included.
std::string EncodeTextFileBytes(std::string_view text, TTextFileEncoding encoding);

// Splits at CR LF, CR or LF; a final line break does not start a line.
std::vector<std::string> SplitTextLines(std::string_view text);
// The lines joined, each ended by CR LF (the form every text file is written in).
std::string JoinTextLines(const std::vector<std::string>& lines);

// Raises the file layer's EFOpenError when the file cannot be read.
std::vector<std::string> ReadTextFileLines(const std::string& fileName, TTextFileEncoding* found = nullptr);
// Creates or replaces the file; EFCreateError when it cannot.
void WriteTextFileLines(const std::string& fileName, const std::vector<std::string>& lines,
                        TTextFileEncoding encoding);

} // namespace rtl
