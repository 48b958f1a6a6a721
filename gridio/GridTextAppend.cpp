// Appends to text files: the earlier bytes kept, the new text in their form.
#include "gridio/GridTextAppend.h"

#include <algorithm>
#include <cstring>

#include "gridio/GridFiles.h"
#include "grid/ExGridRunScopes.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

namespace {

TTextForm TextFormOf(std::string_view bytes, const std::string& text)
{
    if (bytes.starts_with("\xFF\xFE")) return TTextForm::UTF16LE;
    if (bytes.starts_with("\xFE\xFF")) return TTextForm::UTF16BE;
    if (bytes.starts_with("\xEF\xBB\xBF")) return TTextForm::UTF8Marked;
    // Unmarked bytes decode to themselves exactly when they are UTF-8.
    return text == bytes ? TTextForm::UTF8 : TTextForm::Windows1252;
}

// The first line end of text; CR LF for a text without one.
std::string LineEndOf(const std::string& text)
{
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string::npos || text.compare(at, 2, "\r\n") == 0) return "\r\n";
    return text.substr(at, 1);
}

} // namespace

size_t MarkSizeOf(TTextForm form)
{
    switch (form) {
    case TTextForm::UTF8Marked: return 3;
    case TTextForm::UTF16LE:
    case TTextForm::UTF16BE: return 2;
    default: return 0;
    }
}

const char* CharsetOf(TTextForm form)
{
    switch (form) {
    case TTextForm::UTF16LE:
    case TTextForm::UTF16BE: return "UTF-16";
    case TTextForm::Windows1252: return "windows-1252";
    default: return "UTF-8";
    }
}

std::string EncodedIn(TTextForm form, const std::string& text, const std::string& fileName)
{
    switch (form) {
    case TTextForm::UTF16LE:
    case TTextForm::UTF16BE: {
        std::string b = rtl::EncodeTextFileBytes(text, rtl::TTextFileEncoding::tfeUTF16LE).substr(2);
        if (form == TTextForm::UTF16BE)
            for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
        return b;
    }
    case TTextForm::Windows1252: {
        std::string b = rtl::UTF8ToCodePage(text, 1252);
        if (rtl::CodePageToUTF8(b, 1252) != text)
            throw grid::ZEziDoroZezuz("Cannot append to " + fileName +
                                      ": its Windows-1252 text cannot hold every character of the grid");
        return b;
    }
    default: return rtl::EncodeTextFileBytes(text, rtl::TTextFileEncoding::tfeAnsi);
    }
}

namespace {

// The form an 8-bit (OEM) append writes in: a file with a byte-order mark
// keeps its encoding; one without is read as the ANSI page's bytes, so the
// new lines go in that page.  Unmarked UTF-8 holding more than ASCII would
// then mix two encodings (and read back changed): it is refused.
TTextForm EightBitFormOf(TTextForm form, std::string_view bytes, const std::string& fileName)
{
    if (form != TTextForm::UTF8 && form != TTextForm::Windows1252) return form;
    if (form == TTextForm::UTF8 && std::any_of(bytes.begin(), bytes.end(), [](char ch) { return ch & 0x80; }))
        throw grid::ZEziDoroZezuz("Cannot append to " + fileName +
                                  ": its UTF-8 text without a byte-order mark cannot take 8-bit (OEM) lines");
    return TTextForm::Windows1252;
}

bool IsUTF16(TTextForm form) { return form == TTextForm::UTF16LE || form == TTextForm::UTF16BE; }

} // namespace

std::string AppendedTextFileBytes(const std::string& fileName, const std::string& earlier,
                                  const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding, bool eightBit)
{
    CheckAppendWholeUnits(fileName, earlier);
    // Only a file of no bytes is new; a mark alone keeps its bytes and form.
    if (earlier.empty()) {
        std::string joined;
        for (const std::string& l : lines) joined += l + "\r\n";
        return eightBit ? EncodedIn(TTextForm::Windows1252, joined, fileName) : rtl::EncodeTextFileBytes(joined, encoding);
    }
    const std::string text = rtl::DecodeTextFileBytes(earlier);
    TTextForm form = TextFormOf(earlier, text);
    if (eightBit) form = EightBitFormOf(form, earlier, fileName);
    const std::string end = LineEndOf(text);
    std::string added = text.empty() || text.back() == '\r' || text.back() == '\n' ? "" : end;
    for (const std::string& l : lines) added += l + end;
    return earlier + EncodedIn(form, added, fileName);
}

// What an append needs of a text file: whether it holds any bytes, the
// form and first line end of its text, and whether that text ends in an
// open line (one without its line end) -- as
// AppendedTextFileBytes finds them in the decoded text, found here in one
// pass over pieces of the bytes -- and whether the text ends in a whole
// character.
class TEarlierTextScan {
public:
    // A file without content: no bytes, not even a byte-order mark.
    bool Empty() const { return FNoBytes; }
    TTextForm Form() const { return FForm; }
    std::string LineEnd() const { return FLineEnd.empty() ? (FPendingCR ? "\r" : "\r\n") : FLineEnd; }
    bool LastLineOpen() const { return !FNoText && FLast != '\r' && FLast != '\n'; }

    void Scan(rtl::TStream& file)
    {
        for (std::string piece; !(piece = ReadPiece(file)).empty();) Piece(piece);
        Finish();
    }
    void Scan(std::string_view bytes)
    {
        Piece(bytes);
        Finish();
    }

    // Anything appended behind a text cut inside a character would read
    // back broken: a UTF-16 file of odd length has its last code unit cut
    // in half, one ending in a lone high surrogate (D800-DBFF) its last
    // character; a UTF-8 file may end in the first bytes of a sequence.
    // Either append is refused.
    void CheckWholeUnits(const std::string& fileName) const
    {
        const bool wide = IsUTF16(FForm);
        if (wide ? !FCarry.empty() || (FLast >= 0xD800 && FLast <= 0xDBFF) : FCutUTF8)
            throw grid::ZEziDoroZezuz("Cannot append to " + fileName + ": its " + (wide ? "UTF-16" : "UTF-8") +
                                      " text ends in half a character (the file is cut short)");
    }

private:
    void Piece(std::string_view rest)
    {
        if (!rest.empty()) FNoBytes = false;
        if (FHead) rest.remove_prefix(Mark(rest));
        FHead = false;
        if (IsUTF16(FForm)) return ScanUnits(rest);
        ScanBytes(rest);
        FHighBytes += static_cast<size_t>(std::count_if(rest.begin(), rest.end(), [](char ch) { return ch & 0x80; }));
        FTail += rest.substr(rest.size() - std::min<size_t>(rest.size(), 3));
        if (FTail.size() > 3) FTail.erase(0, FTail.size() - 3);
    }

    // An incomplete sequence at the end is not UTF-8: the file is 8-bit
    // text, unless it holds whole sequences beyond ASCII before it (UTF-8
    // cut short).  Behind a UTF-8 mark the text is UTF-8 whatever it holds.
    void Finish()
    {
        if (FForm == TTextForm::UTF8Marked) FCutUTF8 = CutSequenceStart(FTail) < FTail.size();
        if (FForm != TTextForm::UTF8 || FCarry.empty()) return;
        FCutUTF8 = FHighBytes > FCarry.size();
        FForm = TTextForm::Windows1252;
    }

private:
    static constexpr int64_t kPiece = int64_t{1} << 20;

    static std::string ReadPiece(rtl::TStream& file)
    {
        std::string piece(static_cast<size_t>(kPiece), '\0');
        const int64_t got = file.ReadUpTo(piece.data(), kPiece);
        piece.resize(static_cast<size_t>(got));
        return piece;
    }

    // The byte-order mark's length; sets the form it names.
    size_t Mark(std::string_view bytes)
    {
        if (bytes.starts_with("\xFF\xFE")) return FForm = TTextForm::UTF16LE, 2;
        if (bytes.starts_with("\xFE\xFF")) return FForm = TTextForm::UTF16BE, 2;
        if (bytes.starts_with("\xEF\xBB\xBF")) return FForm = TTextForm::UTF8Marked, 3;
        return 0;
    }

    void Character(char32_t ch)
    {
        FNoText = false;
        if (FPendingCR) {
            FLineEnd = ch == '\n' ? "\r\n" : "\r";
            FPendingCR = false;
        } else if (FLineEnd.empty() && ch == '\r') {
            FPendingCR = true;
        } else if (FLineEnd.empty() && ch == '\n') {
            FLineEnd = "\n";
        }
        FLast = ch;
    }

    void ScanUnits(std::string_view bytes)
    {
        const std::string joined = FCarry + std::string(bytes);
        const bool little = FForm == TTextForm::UTF16LE;
        size_t i = 0;
        for (; i + 1 < joined.size(); i += 2) {
            const auto lo = static_cast<uint8_t>(joined[little ? i : i + 1]);
            const auto hi = static_cast<uint8_t>(joined[little ? i + 1 : i]);
            Character(static_cast<char32_t>(lo | (hi << 8)));
        }
        FCarry = joined.substr(i);  // an odd byte at the very end is dropped, as the decoder drops it
    }

    void ScanBytes(std::string_view bytes)
    {
        NoteLineEnds(bytes);
        if (FForm == TTextForm::UTF8) CheckUTF8(bytes);
    }

    // As Character of each byte: CR and LF are the same bytes in UTF-8 and
    // Windows-1252, and no UTF-8 sequence holds them.  Only the first line
    // end is looked for.
    void NoteLineEnds(std::string_view bytes)
    {
        if (bytes.empty()) return;
        FNoText = false;
        FLast = static_cast<unsigned char>(bytes.back());
        if (!FLineEnd.empty()) return;
        if (FPendingCR) {
            FLineEnd = bytes.front() == '\n' ? "\r\n" : "\r";
            FPendingCR = false;
            return;
        }
        const void* cr = std::memchr(bytes.data(), '\r', bytes.size());
        const size_t crAt = cr ? static_cast<size_t>(static_cast<const char*>(cr) - bytes.data()) : bytes.size();
        const void* lf = std::memchr(bytes.data(), '\n', crAt);
        if (lf) FLineEnd = "\n";
        else if (crAt + 1 < bytes.size()) FLineEnd = bytes[crAt + 1] == '\n' ? "\r\n" : "\r";
        else if (crAt + 1 == bytes.size()) FPendingCR = true;
    }

    // Unmarked bytes are UTF-8 when well formed.  A sequence cut by the
    // piece's end is completed from the next piece's first bytes.
    void CheckUTF8(std::string_view bytes)
    {
        size_t done = 0;
        if (!FCarry.empty()) {
            while (done < bytes.size() && done < 3 && (static_cast<uint8_t>(bytes[done]) & 0xC0) == 0x80) ++done;
            FCarry.append(bytes.substr(0, done));
            const bool whole = WellFormedUTF8(FCarry);
            FCarry.clear();
            if (!whole) return void(FForm = TTextForm::Windows1252);
        }
        const std::string_view rest = bytes.substr(done);
        const size_t keep = CutSequenceStart(rest);
        FCarry.assign(rest.substr(keep));
        if (!WellFormedUTF8(rest.substr(0, keep))) FForm = TTextForm::Windows1252;
    }

    // rtl::IsWellFormedUTF8's rule, with runs of ASCII passed over a word
    // at a time and each other sequence checked by that rule.
    static bool WellFormedUTF8(std::string_view s)
    {
        size_t i = 0;
        while (i < s.size()) {
            uint64_t w;
            if (i + 8 <= s.size() && (std::memcpy(&w, s.data() + i, 8), (w & 0x8080808080808080ull) == 0)) {
                i += 8;
                continue;
            }
            const auto b = static_cast<uint8_t>(s[i]);
            const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (len > s.size() - i || (b >= 0x80 && !rtl::IsWellFormedUTF8(s.substr(i, len), false))) return false;
            i += len;
        }
        return true;
    }

    // Where a UTF-8 sequence that the bytes' end cuts short starts
    // (bytes.size() when none is).
    static size_t CutSequenceStart(std::string_view bytes)
    {
        const size_t n = bytes.size();
        for (size_t back = 1; back <= std::min<size_t>(3, n); ++back) {
            const auto b = static_cast<uint8_t>(bytes[n - back]);
            if ((b & 0xC0) == 0x80) continue;
            const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return need > back ? n - back : n;
        }
        return n;
    }

    bool FNoBytes = true;
    bool FNoText = true;
    TTextForm FForm = TTextForm::UTF8;
    std::string FLineEnd;
    bool FPendingCR = false;
    char32_t FLast = 0;
    std::string FCarry;
    bool FHead = true;
    size_t FHighBytes = 0;  // bytes beyond ASCII in 8-bit or UTF-8 text
    std::string FTail;      // its last three bytes
    bool FCutUTF8 = false;
};

namespace {

// Writes text in form, in pieces of about a megabyte.
class TEncodedTextWriter {
public:
    TEncodedTextWriter(rtl::TStream& out, TTextForm form, const std::string& fileName)
        : FOut(out), FForm(form), FFileName(fileName) {}
    void Add(const std::string& text)
    {
        FText += text;
        if (FText.size() >= (size_t{1} << 20)) Flush();
    }
    void Flush()
    {
        FOut.WriteString(EncodedIn(FForm, FText, FFileName));
        FText.clear();
    }

private:
    rtl::TStream& FOut;
    TTextForm FForm;
    const std::string& FFileName;
    std::string FText;
};

} // namespace

void CheckAppendWholeUnits(const std::string& fileName, std::string_view earlier)
{
    TEarlierTextScan scan;
    scan.Scan(earlier);
    scan.CheckWholeUnits(fileName);
}

TTextForm ScanAppendTarget(const std::string& fileName, rtl::TStream& file, bool& hasContent)
{
    TEarlierTextScan scan;
    scan.Scan(file);
    scan.CheckWholeUnits(fileName);
    hasContent = !scan.Empty();
    return scan.Form();
}

TTextFileBehind::TTextFileBehind(const std::string& fileName, bool append)
    : FFileName(fileName), FEarlier(std::make_unique<TEarlierTextScan>())
{
    if (!append || !rtl::FileExists(fileName)) return;
    FEarlierFile = std::make_unique<rtl::TFileStream>(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
    FEarlier->Scan(*FEarlierFile);
    FEarlier->CheckWholeUnits(fileName);
}

TTextFileBehind::~TTextFileBehind() = default;

void TTextFileBehind::Write(const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding)
{
    rtl::WriteFileAtomic(FFileName, [&](rtl::TStream& out) {
        if (FEarlier->Empty()) WriteNew(out, lines, encoding);
        else WriteBehindEarlier(out, lines);
    });
}

// As WriteGridTextLines writes it: UTF-16 after its mark, else the system page.
void TTextFileBehind::WriteNew(rtl::TStream& out, const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding)
{
    const bool wide = encoding == rtl::TTextFileEncoding::tfeUTF16LE;
    if (wide) out.WriteString("\xFF\xFE");
    TEncodedTextWriter text(out, wide ? TTextForm::UTF16LE : TTextForm::UTF8, FFileName);
    for (const std::string& l : lines) text.Add(l + "\r\n");
    text.Flush();
}

void TTextFileBehind::WriteBehindEarlier(rtl::TStream& out, const std::vector<std::string>& lines)
{
    FEarlierFile->SetPosition(0);
    // A failed read raises: the earlier lines are never cut short.
    std::string piece(size_t{1} << 20, '\0');
    for (int64_t n; (n = FEarlierFile->ReadUpTo(piece.data(), static_cast<int64_t>(piece.size()))) > 0;)
        out.WriteBuffer(piece.data(), n);
    const std::string end = FEarlier->LineEnd();
    TEncodedTextWriter text(out, FEarlier->Form(), FFileName);
    if (FEarlier->LastLineOpen()) text.Add(end);
    for (const std::string& l : lines) text.Add(l + end);
    text.Flush();
}

} // namespace gridio
