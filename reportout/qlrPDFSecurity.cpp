// The standard security handler (revision 3, 128-bit key) and the PDF
// string encodings.

#include "reportout/qlrPDFSecurity.h"

#include <cstring>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "reportout/qlrRC4.h"
#include "reportout/qlrmd5.h"

namespace qlr {

namespace {

// The padding string of the PDF standard security handler.
constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Any character that is not a hexadecimal digit counts as 0, so a malformed identifier still
    // yields 16 bytes.
    return 0;
}

std::array<uint8_t, 16> Md5(const std::vector<uint8_t>& bytes)
{
    std::array<uint8_t, 16> out{};
    MD5OfBuffer(bytes.data(), bytes.size(), out.data());
    return out;
}

template <std::size_t N> void Rc4(const uint8_t* key, int keyLength, std::array<uint8_t, N>& data)
{
    // A fresh RC4 state on every call, so each pass starts from its own key and encrypts all N
    // bytes in place.
    TqlrRC4 rc4;
    rc4.Start(key, keyLength);
    rc4.Crypt(data.data(), data.data(), N);
}

// Twenty RC4 passes: the key itself, then the key XOR 1 .. 19.
template <std::size_t N> void Rc4Twenty(const std::array<uint8_t, 16>& key, std::array<uint8_t, N>& data)
{
    // Pass 0 XORs with 0 and so uses the key unchanged; passes 1 to 19 each use a key whose bytes
    // are all XORed with the pass number.
    for (int i = 0; i <= 19; ++i) {
        std::array<uint8_t, 16> k;
        for (int b = 0; b < 16; ++b) k[b] = static_cast<uint8_t>(key[b] ^ i);
        Rc4(k.data(), 16, data);
    }
}

} // namespace

int32_t PermissionValue(TqlrPDFEncBits flags)
{
    // -64 has its low six bits clear and every higher bit set; each permission adds one low bit,
    // e.g. print and copy give -64 + 4 + 16 = -44.
    int32_t p = -64;
    if (flags.Contains(TqlrPDFEncBit::ePrint)) p += 4;
    if (flags.Contains(TqlrPDFEncBit::eModify)) p += 8;
    if (flags.Contains(TqlrPDFEncBit::eCopy)) p += 16;
    if (flags.Contains(TqlrPDFEncBit::eAnnot)) p += 32;
    return p;
}

std::array<uint8_t, 32> PadPassword(std::string_view password)
{
    std::array<uint8_t, 32> out{};
    // A password longer than 32 bytes is cut; a 6-byte one such as "secret" is followed by the
    // first 26 padding bytes.
    const std::size_t n = std::min<std::size_t>(password.size(), 32);
    std::memcpy(out.data(), password.data(), n);
    std::memcpy(out.data() + n, kPadding, 32 - n);
    return out;
}

namespace {

// The characters of the document encoding outside ASCII and Latin-1 at their
// own places: 0x18-0x1F and 0x80-0xA0.
constexpr std::pair<char16_t, uint8_t> kDocEncodingExtras[] = {
    {0x02D8, 0x18}, {0x02C7, 0x19}, {0x02C6, 0x1A}, {0x02D9, 0x1B}, {0x02DD, 0x1C}, {0x02DB, 0x1D},
    {0x02DA, 0x1E}, {0x02DC, 0x1F}, {0x2022, 0x80}, {0x2020, 0x81}, {0x2021, 0x82}, {0x2026, 0x83},
    {0x2014, 0x84}, {0x2013, 0x85}, {0x0192, 0x86}, {0x2044, 0x87}, {0x2039, 0x88}, {0x203A, 0x89},
    {0x2212, 0x8A}, {0x2030, 0x8B}, {0x201E, 0x8C}, {0x201C, 0x8D}, {0x201D, 0x8E}, {0x2018, 0x8F},
    {0x2019, 0x90}, {0x201A, 0x91}, {0x2122, 0x92}, {0xFB01, 0x93}, {0xFB02, 0x94}, {0x0141, 0x95},
    {0x0152, 0x96}, {0x0160, 0x97}, {0x0178, 0x98}, {0x017D, 0x99}, {0x0131, 0x9A}, {0x0142, 0x9B},
    {0x0153, 0x9C}, {0x0161, 0x9D}, {0x017E, 0x9E}, {0x20AC, 0xA0},
};

// The byte of one character, or -1 when the encoding has none.
int DocEncodingByte(char16_t c)
{
    // Tab, LF, CR and printable ASCII keep their own code as their byte.
    if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E)) return c;
    // Latin-1 from 0xA1 to 0xFF keeps its code, except 0xAD.
    if (c >= 0xA1 && c <= 0xFF && c != 0xAD) return c;
    // Linear search over the remaining mapped characters; anything not found has no byte.
    for (const auto& [code, byte] : kDocEncodingExtras)
        if (code == c) return byte;
    return -1;
}

} // namespace

bool PasswordToDocEncoding(std::string_view utf8, std::string& bytes)
{
    const std::u16string text = rtl::UTF8ToUTF16(std::string(utf8));
    std::string out;
    // The result has one byte per UTF-16 code unit, so this is its exact size when it succeeds.
    out.reserve(text.size());
    for (char16_t c : text) {
        const int byte = DocEncodingByte(c);  // halves of a surrogate pair have none
        if (byte < 0) return false;
        out += static_cast<char>(byte);
    }
    // Invalid UTF-8 does not survive the round trip through UTF-16, so such input is refused even
    // when every decoded unit had a byte.
    if (rtl::UTF16ToUTF8(text) != utf8) return false;  // not UTF-8: bytes that read as no character
    bytes = std::move(out);
    return true;
}

std::string PasswordEncodingMessage()
{
    return "A PDF password can hold only Latin letters, digits and the signs of the PDF document encoding; "
           "this one holds another character.";
}

std::string EscapePDFString(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '(': s += "\\("; break;
        case ')': s += "\\)"; break;
        case '\\': s += "\\\\"; break;
        default: s += c; break;
        }
    }
    return s;
}

std::string UnicodeToPDFHex(std::u16string_view text)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string s = "FEFF";
    for (char16_t u : text)
        for (int shift = 12; shift >= 0; shift -= 4) s += kDigits[(u >> shift) & 15];
    return s;
}

// ---------------------------------------------------------- TPDFSecurity

void TPDFSecurity::Reset()
{
    // FP is left as it was; only the flag and the three computed byte arrays are cleared.
    FProtected = false;
    FOPass.fill(0);
    FUPass.fill(0);
    FEncKey.fill(0);
}

void TPDFSecurity::Prepare(const std::string& userPassword, std::string& ownerPassword, int32_t permissions,
                           std::string_view fileId)
{
    if (ownerPassword.empty()) ownerPassword = userPassword;
    FP = permissions;
    FProtected = true;

    // Owner entry.
    std::string ownerBytes, userBytes;
    // Both passwords are converted before anything is hashed, so one bad character in either
    // refuses the whole preparation.
    if (!PasswordToDocEncoding(ownerPassword, ownerBytes) || !PasswordToDocEncoding(userPassword, userBytes))
        throw EPDFPasswordEncoding(PasswordEncodingMessage());
    const std::array<uint8_t, 32> ownerPad = PadPassword(ownerBytes), userPad = PadPassword(userBytes);
    std::array<uint8_t, 16> h = Md5({ownerPad.begin(), ownerPad.end()});
    // The owner key is the MD5 of the padded owner password, rehashed 50 more times.
    for (int i = 0; i < 50; ++i) h = Md5({h.begin(), h.end()});
    std::array<uint8_t, 32> o = userPad;
    // O is the padded user password after twenty RC4 passes keyed from the owner hash.
    Rc4Twenty(h, o);
    FOPass = o;

    // File key.
    uint8_t id[16] = {};
    // Two hex digits per byte, high digit first; an identifier of 30 digits fills bytes 0 to 14
    // and leaves byte 15 zero.
    for (std::size_t i = 0; i < 16 && 2 * i + 1 < fileId.size(); ++i)
        id[i] = static_cast<uint8_t>(HexValue(fileId[2 * i]) << 4 | HexValue(fileId[2 * i + 1]));
    std::vector<uint8_t> in(userPad.begin(), userPad.end());
    in.insert(in.end(), FOPass.begin(), FOPass.end());
    // The permissions go in low byte first, e.g. -44 (0xFFFFFFD4) adds D4 FF FF FF.
    for (int b = 0; b < 4; ++b) in.push_back(static_cast<uint8_t>(static_cast<uint32_t>(FP) >> (8 * b)));
    in.insert(in.end(), id, id + 16);
    // The file key hashes the padded user password, O, P and the identifier in that order, then 50
    // more MD5 rounds.
    h = Md5(in);
    for (int i = 0; i < 50; ++i) h = Md5({h.begin(), h.end()});
    FEncKey = h;

    // User entry: 16 checked bytes, then 16 zero bytes.
    std::vector<uint8_t> x(kPadding, kPadding + 32);
    x.insert(x.end(), id, id + 16);
    // U starts from the MD5 of the padding string followed by the identifier, then takes twenty
    // RC4 passes keyed from the file key.
    std::array<uint8_t, 16> u = Md5(x);
    Rc4Twenty(FEncKey, u);
    FUPass.fill(0);
    std::memcpy(FUPass.data(), u.data(), 16);
}

std::array<uint8_t, 16> TPDFSecurity::ObjectKey(int objectNumber) const
{
    std::vector<uint8_t> in(FEncKey.begin(), FEncKey.end());
    // The low three bytes of the object number, lowest first, then two zero bytes for generation
    // 0.
    for (int b = 0; b < 3; ++b) in.push_back(static_cast<uint8_t>(static_cast<uint32_t>(objectNumber) >> (8 * b)));
    in.push_back(0);
    in.push_back(0);
    // The whole 16-byte digest is the object key, since the 16-byte file key plus 5 would exceed
    // 16.
    return Md5(in);
}

std::string TPDFSecurity::Encrypt(std::string_view bytes, int objectNumber) const
{
    const std::array<uint8_t, 16> key = ObjectKey(objectNumber);
    TqlrRC4 rc4;
    rc4.Start(key.data(), 16);
    std::string out(bytes);
    // out starts as a copy of the input, so RC4 writes exactly as many bytes as it reads.
    rc4.Crypt(reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

void TPDFSecurity::EncryptPDFStream(rtl::TStream& source, rtl::TStream& target, int objectNumber) const
{
    // Only the bytes from the current position to the end are encrypted; an empty remainder reads
    // and writes nothing.
    std::string bytes(static_cast<std::size_t>(source.Size() - source.Position()), '\0');
    if (!bytes.empty()) source.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    const std::string out = Encrypt(bytes, objectNumber);
    if (!out.empty()) target.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

std::string TPDFSecurity::EncryptPDFString(std::string_view text, int objectNumber) const
{
    // Escaping comes after encryption because the ciphertext can hold parentheses, backslashes, CR
    // or LF.
    return EscapePDFString(FProtected ? Encrypt(text, objectNumber) : std::string(text));
}

std::string TPDFSecurity::PDFInfoString(std::string_view text, int objectNumber) const
{
    if (FProtected) {
        // UTF-16BE with its byte-order mark, so that no character is lost.
        std::string bytes = "\xFE\xFF";
        // Each UTF-16 code unit is written high byte first, e.g. é (U+00E9) gives 00 E9; a
        // surrogate pair gives two units.
        for (char16_t c : rtl::UTF8ToUTF16(text)) {
            bytes += static_cast<char>(c >> 8);
            bytes += static_cast<char>(c & 0xFF);
        }
        return "(" + EncryptPDFString(bytes, objectNumber) + ")";
    }
    // Unencrypted hex strings need no escaping, so the unprotected path skips EscapePDFString.
    return "<" + UnicodeToPDFHex(rtl::UTF8ToUTF16(text)) + ">";
}

std::string TPDFSecurity::EncryptDictionary() const
{
    auto bytes = [](const std::array<uint8_t, 32>& a) { return std::string(a.begin(), a.end()); };
    // P is written in decimal, and O and U are escaped because their raw bytes can hold any value.
    return "/Encrypt <<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n/P " + std::to_string(FP) +
           "\r\n/O (" + EscapePDFString(bytes(FOPass)) + ")\r\n/U (" + EscapePDFString(bytes(FUPass)) +
           ")\r\n>>\r\n";
}

} // namespace qlr
