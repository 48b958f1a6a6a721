// What the storage keeps: every typed value written comes back the same,
// on each back-end, as text or as numbers, with encryption on or off; a
// damaged value is refused without touching what the caller holds.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>

#include "dbgrids/UxMemAppStorage.h"
#include "dbgrids/ucl/UclMime.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

namespace ux_app_storage_fidelity_test {

using namespace dbgrids;

namespace fidelity_test {

enum class TPick { pkNone, pkOne, pkTwo, pkThree };
// RTL_ENUM registers the member names, which lets the storage write and read the enumeration by
// name when EnumerationAsString is on.
RTL_ENUM(TPick, "pkNone", "pkOne", "pkTwo", "pkThree")
using TPicks = rtl::Set<TPick>;
// RTL_SET registers the set over TPick; PickType and PicksType return the type info that the
// storage calls take.
RTL_SET(TPicks, TPick)
const rtl::TTypeInfo* PickType() { return RtlTypeInfoOf(static_cast<TPick*>(nullptr)); }
const rtl::TTypeInfo* PicksType() { return RtlTypeInfoOf(static_cast<TPicks*>(nullptr)); }

// set of 0 .. 40 and set of 'a' .. 'z' (bounds on the element types).
const rtl::TTypeInfo* SmallIntsType()
{
    // Built once: the element type is an unsigned byte integer bounded to 0..40, and the set type
    // is built over it. The bounds decide which members WriteSet writes and ReadSet accepts.
    static const rtl::TTypeInfo element = [] {
        rtl::TTypeInfo t = rtl::TTypeInfo::Make("TSmallInt", rtl::TTypeKind::tkInteger);
        t.OrdType = rtl::TOrdType::otUByte;
        t.EnumMin = 0;
        t.EnumMax = 40;
        return t;
    }();
    static const rtl::TTypeInfo set = rtl::TTypeInfo::SetOf("TSmallInts", &element);
    return &set;
}
const rtl::TTypeInfo* LettersType()
{
    // Same construction for a character element bounded to 'a'..'z'.
    static const rtl::TTypeInfo element = [] {
        rtl::TTypeInfo t = rtl::TTypeInfo::Make("TLetter", rtl::TTypeKind::tkChar);
        t.OrdType = rtl::TOrdType::otUByte;
        t.EnumMin = 'a';
        t.EnumMax = 'z';
        return t;
    }();
    static const rtl::TTypeInfo set = rtl::TTypeInfo::SetOf("TLetters", &element);
    return &set;
}

// Runs f and returns the message of any rtl::Exception it raises, or "(no error)" when it raises
// none. Other exception types pass through to the test.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// A medium that keeps only texts, as a settings file does: numbers and
// bytes are written as their texts.
class TTextAppStorage : public TUxMemAppStorage {
public:
    using TUxMemAppStorage::TUxMemAppStorage;
    // Integers become decimal text, and floats the text StoredFloatText gives.
    void NativeWriteInteger(const std::string& path, int32_t value) override
    {
        NativeWriteString(path, std::to_string(value));
    }
    void NativeWriteFloat(const std::string& path, long double value) override
    {
        NativeWriteString(path, StoredFloatText(value));
    }
    // Binary data is stored as its Base64 text.
    void NativeWriteBinary(const std::string& path, const void* buf, int bufSize) override
    {
        NativeWriteString(path, ucl::MimeEncodeText(std::string(static_cast<const char*>(buf), bufSize)));
    }
    // Decodes the stored Base64, copies at most bufSize bytes and returns the number copied. A
    // missing value reads as "" and gives 0.
    int NativeReadBinary(const std::string& path, void* buf, int bufSize) override
    {
        const std::string bytes = ucl::MimeDecodeText(NativeReadString(path, ""));
        const int n = std::min<int>(bufSize, static_cast<int>(bytes.size()));
        std::copy_n(bytes.data(), n, static_cast<char*>(buf));
        return n;
    }
};

// One way of storing: a back-end, its options and encryption.
struct TStoreSetup {
    std::string Name;
    bool TextMedium = false;
    bool Mounted = false;   // the values go to a sub-storage
    bool AllAsText = false; // floats, dates, Booleans, enumerations as text
    bool Crypt = false;
};

// Owns the storages for one setup. St is always the main storage. With Mounted, a second storage
// is added under "Values", the first part of every path the tests use, and it becomes the target.
struct Stores {
    std::unique_ptr<TUxMemAppStorage> Main, Mount;
    TUxCustomAppStorage* St;
    explicit Stores(const TStoreSetup& s)
    {
        auto make = [&]() -> TUxMemAppStorage* {
            if (s.TextMedium) return new TTextAppStorage(nullptr);
            return new TUxMemAppStorage(nullptr);
        };
        Main.reset(make());
        TUxMemAppStorage* target = Main.get();
        if (s.Mounted) {
            Mount.reset(make());
            Main->SubStorages()->Add("Values", Mount.get());
            target = Mount.get();
        }
        // Options and encryption are set on the main storage and on the target alike. When nothing
        // is mounted, both are the same storage and it is set twice.
        for (TUxMemAppStorage* t : {Main.get(), target}) {
            t->StorageOptions()->SetFloatAsString(s.AllAsText);
            t->StorageOptions()->SetDateTimeAsString(s.AllAsText);
            t->StorageOptions()->SetBooleanAsString(s.AllAsText);
            t->StorageOptions()->SetEnumerationAsString(s.AllAsText);
            t->StorageOptions()->SetSetAsString(s.AllAsText);
            if (s.Crypt) {
                // The encryption adds a '~' marker; decryption removes it only when present, so a
                // value written without the marker reads unchanged.
                t->OnEncryptPropertyValue = [](std::string& v) { v = "~" + v; };
                t->OnDecryptPropertyValue = [](std::string& v) {
                    if (!v.empty() && v[0] == '~') v.erase(0, 1);
                };
                t->EnablePropertyValueCrypt();
            }
        }
        St = Main.get();
    }
};

// Three media times native or text times plain or encrypted gives 12 setups, each with a name for
// failure messages.
std::vector<TStoreSetup> StoreSetups()
{
    std::vector<TStoreSetup> out;
    for (int medium = 0; medium < 3; ++medium)
        for (bool text : {false, true})
            for (bool crypt : {false, true}) {
                TStoreSetup s;
                s.TextMedium = medium == 1;
                s.Mounted = medium == 2;
                s.AllAsText = text;
                s.Crypt = crypt;
                s.Name = std::string(medium == 0 ? "memory" : medium == 1 ? "text medium" : "sub-storage") +
                         (text ? ", as text" : ", native") + (crypt ? ", encrypted" : "");
                out.push_back(s);
            }
    return out;
}

// Built once and shared. It covers empty text, blanks around, multi-byte UTF-8, backslash, '=',
// ';', quotes, brackets, a CR LF line break and 3000 characters.
const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = {
        "", "plain", "  blanks around  ", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC",  // Αθήνα 東京
        "e\xCC\x81 a\xCC\x8A\xCC\xA3",                                                                    // combining marks
        "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",                                                 // emoji, skin tone
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "a\\b=c;\"q\" [x]", "line1\r\nline2",
        std::string(3000, 'x'),
    };
    return texts;
}

std::vector<long double> Floats()
{
    // tenth + fifth is summed in double precision, so it yields the double just above 0.3, unlike
    // 0.1L. The list also holds signed zero, extremes, the smallest subnormal, LDBL_MAX and both
    // infinities.
    const double tenth = 0.1, fifth = 0.2;
    return {0.0L, -0.0L, 1.5L, tenth + fifth, 0.1L, 1.0L / 3.0L, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
            2.718281828459045, 123456789.12345678, 1e-300, LDBL_MAX,
            std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity()};
}

// Date-times with years 1 .. 99, before 1899-12-30 (negative values) and
// milliseconds.
std::vector<rtl::TDateTime> Dates()
{
    auto at = [](int y, int m, int d, int h, int n, int s, int ms) {
        rtl::TDateTime date = rtl::EncodeDate(y, m, d), time = rtl::EncodeTime(h, n, s, ms);
        // A negative TDateTime keeps its time as a fraction further from zero, so the time is
        // subtracted: date -1 at 6:00 gives -1.25.
        return date >= 0 ? date + time : date - time;
    };
    return {at(1, 1, 1, 0, 0, 0, 0),        at(1, 6, 1, 12, 30, 15, 1),   at(50, 2, 28, 23, 59, 59, 999),
            at(99, 12, 31, 6, 0, 0, 500),   at(100, 3, 1, 0, 0, 0, 0),    at(1850, 6, 15, 13, 45, 30, 250),
            at(1899, 12, 29, 23, 59, 59, 999), at(1899, 12, 30, 0, 0, 0, 1), at(1900, 1, 1, 0, 0, 0, 0),
            at(1950, 7, 4, 18, 17, 16, 123), at(2024, 4, 8, 18, 17, 16, 0), at(9999, 12, 31, 23, 59, 59, 999)};
}

// Two NaNs count as equal, and the sign bit must also match, which tells -0.0 from 0.0 where ==
// alone would not.
bool SameFloat(long double a, long double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace fidelity_test

using namespace fidelity_test;

// Every stored type round-trips on every back-end, natively or as text,
// with and without encryption.
TEST(UxAppStorageFidelity, EveryTypeRoundTripsOnEveryBackEnd)
{
    // The global format settings are changed for each of the four date formats, so they are saved
    // here and restored at the end.
    rtl::TFormatSettings& fs = rtl::FormatSettings();
    const rtl::TFormatSettings saved = fs;
    for (const char* dateFormat : {"yyyy-mm-dd", "dd/mm/yy", "d/m/y", "mmm d, yyyy"})
        for (const TStoreSetup& s : StoreSetups()) {
            fs.ShortDateFormat = dateFormat;
            Stores stores(s);
            TUxCustomAppStorage& st = *stores.St;
            const std::string where = s.Name + " / " + dateFormat;
            const auto& texts = Texts();
            for (size_t i = 0; i < texts.size(); ++i) {
                // Each text is written under \Values\t<i>, and its wide form under the same path
                // with a "w" suffix.
                const std::string p = "\\Values\\t" + std::to_string(i);
                st.WriteString(p, texts[i]);
                EXPECT_EQ(st.ReadString(p, "?"), texts[i]) << where;
                const std::u16string wide = rtl::UTF8ToUTF16(texts[i]);
                st.WriteWideString(p + "w", wide);
                EXPECT_EQ(st.ReadWideString(p + "w", u"?"), wide) << where;
            }
            for (int32_t v : {0, -1, 1, INT32_MAX, INT32_MIN}) {
                st.WriteInteger("\\Values\\i", v);
                EXPECT_EQ(st.ReadInteger("\\Values\\i", 7), v) << where;
            }
            for (long double v : Floats()) {
                st.WriteFloat("\\Values\\f", v);
                // The default 7 differs from every written value, so a failed read cannot pass by
                // accident.
                const long double back = st.ReadFloat("\\Values\\f", 7);
                EXPECT_TRUE(SameFloat(back, v)) << where << ": " << StoredFloatText(v) << " read back as "
                                                << StoredFloatText(back);
            }
            st.WriteFloat("\\Values\\nan", std::numeric_limits<long double>::quiet_NaN());
            // NaN is checked with isnan because it never compares equal to itself.
            EXPECT_TRUE(std::isnan(st.ReadFloat("\\Values\\nan", 7))) << where;
            for (rtl::TDateTime v : Dates()) {
                st.WriteDateTime("\\Values\\d", v);
                const rtl::TDateTime back = st.ReadDateTime("\\Values\\d", 7);
                // Dates are compared as text down to the millisecond rather than as doubles.
                EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", back),
                          rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v))
                    << where;
            }
            for (bool v : {true, false}) {
                st.WriteBoolean("\\Values\\b", v);
                EXPECT_EQ(st.ReadBoolean("\\Values\\b", !v), v) << where;
            }
            for (int64_t v = 0; v < 4; ++v) {
                st.WriteEnumeration("\\Values\\e", PickType(), v);
                // The default 2 - v/2 is 2 for v 0 and 1 and 1 for v 2 and 3, never the value
                // written.
                EXPECT_EQ(st.ReadEnumeration("\\Values\\e", PickType(), 2 - v / 2), v) << where;
            }
            // The colour type takes named colours as well as plain numbers such as 0x123456 and 0.
            for (uint32_t colour : {uint32_t(gui::clRed), uint32_t(gui::clBtnFace), 0x123456u, 0u}) {
                st.WriteEnumeration("\\Values\\c", gui::TypeInfoColor(), colour);
                EXPECT_EQ(st.ReadEnumeration("\\Values\\c", gui::TypeInfoColor(), 1), colour) << where;
            }
            // Sets are passed as bit masks. For the letter set, bits count from 96, so 'a' is bit
            // 1 and 'z' bit 26.
            const struct {
                const rtl::TTypeInfo* Type;
                uint64_t Mask;
            } sets[] = {{PicksType(), TPicks{TPick::pkNone, TPick::pkThree}.ToMask()},
                        {PicksType(), 0},
                        {SmallIntsType(), (uint64_t(1) << 0) | (uint64_t(1) << 17) | (uint64_t(1) << 40)},
                        {LettersType(), (uint64_t(1) << ('a' - 96)) | (uint64_t(1) << ('z' - 96))}};
            for (const auto& set : sets) {
                st.WriteSet("\\Values\\s" + set.Type->Name(), set.Type, set.Mask);
                // Each set has its own path named after its type. The default has every bit set,
                // so a failed read shows.
                EXPECT_EQ(st.ReadSet("\\Values\\s" + set.Type->Name(), set.Type, ~uint64_t(0)), set.Mask)
                    << where << " " << set.Type->Name();
            }
            // Twelve bytes with nulls and high bytes; the length is given explicitly because the
            // literal holds null bytes.
            const std::string bytes("\0\1\xFF\x80 binary\0", 12);
            st.WriteBinary("\\Values\\bin", bytes.data(), static_cast<int>(bytes.size()));
            char back[32] = {};
            // ReadBinary returns the number of bytes stored, not the buffer size.
            EXPECT_EQ(st.ReadBinary("\\Values\\bin", back, sizeof back), static_cast<int>(bytes.size())) << where;
            EXPECT_EQ(std::string(back, bytes.size()), bytes) << where;
        }
    fs = saved;
}

// Encrypted texts are the Base64 of their UTF-8 bytes; a text stored in
// the ANSI code page by an older writer still reads.
TEST(UxAppStorageFidelity, EncryptedTextsKeepEveryCharacter)
{
    TUxMemAppStorage st(nullptr);
    // The handlers do nothing, so the stored text shows only the storage's own encoding. RawText
    // returns that text as stored.
    st.OnEncryptPropertyValue = [](std::string&) {};
    st.OnDecryptPropertyValue = [](std::string&) {};
    st.EnablePropertyValueCrypt();
    const std::string athens = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC";
    st.WriteString("\\s", athens);
    EXPECT_EQ(st.RawText("\\s"), ucl::MimeEncodeText(athens));
    EXPECT_EQ(st.ReadString("\\s", ""), athens);
    const std::string aerger = "\xC3\x84rger";  // Ärger
    st.DisablePropertyValueCrypt();
    // With encryption off, this stores the Base64 of the text's ANSI code-page bytes, as an older
    // writer did. Reading with encryption on still gives the UTF-8 text back.
    st.WriteString("\\old", ucl::MimeEncodeText(rtl::UTF8ToCodePage(aerger, rtl::AnsiCodePage())));
    st.EnablePropertyValueCrypt();
    EXPECT_EQ(st.ReadString("\\old", ""), aerger);
}

// Years keep their century under a two-digit-year format; milliseconds
// and seconds survive formats that do not show them.
TEST(UxAppStorageFidelity, DateTextsKeepCenturyAndMilliseconds)
{
    rtl::TFormatSettings& fs = rtl::FormatSettings();
    const rtl::TFormatSettings saved = fs;
    // Two-digit years and a time without seconds, to show the stored text loses neither the
    // century nor seconds and milliseconds.
    fs.ShortDateFormat = "dd/mm/yy";
    fs.DateSeparator = '/';
    fs.LongTimeFormat = "hh:nn";
    TUxMemAppStorage st(nullptr);
    for (int year : {1, 50, 1900, 1950, 2049, 2050}) {
        const rtl::TDateTime date = rtl::EncodeDate(year, 3, 4), time = rtl::EncodeTime(5, 6, 7, 89);
        // Negative dates get their time subtracted, as in Dates().
        const rtl::TDateTime v = date >= 0 ? date + time : date - time;
        st.WriteDateTime("\\d", v);
        int y, m, d, h, n, s, ms;
        const rtl::TDateTime back = st.ReadDateTime("\\d", 0);
        rtl::DecodeDate(back, y, m, d);
        rtl::DecodeTime(back, h, n, s, ms);
        EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}), (std::vector<int>{year, 3, 4, 5, 6, 7, 89}))
            << st.RawText("\\d");
    }
    // A value the formats show whole keeps their form, with four-digit years.
    fs.LongTimeFormat = "hh:nn:ss";
    st.WriteDateTime("\\d", rtl::EncodeDate(1950, 3, 4) + rtl::EncodeTime(5, 6, 7, 0));
    EXPECT_EQ(st.RawText("\\d"), "04/03/1950 05:06:07");
    // A text written with a two-digit year by an older writer keeps its rule.
    st.WriteString("\\old", "04/03/24 05:06:07");
    int y, m, d;
    rtl::DecodeDate(st.ReadDateTime("\\old", 0), y, m, d);
    EXPECT_EQ(y, 2024);
    fs = saved;
}

// A text that is not a date is reported as a date, not as a number.
TEST(UxAppStorageFidelity, BadDateIsReportedAsADate)
{
    // A bad date raises the date-and-time message. With DefaultIfReadConvertError on, the read
    // returns the default, 12.5.
    TUxMemAppStorage st(nullptr);
    st.WriteString("\\d", "31.02.-x");
    EXPECT_EQ(MessageOf([&] { st.ReadDateTime("\\d", 0); }), "'31.02.-x' is not a valid date and time");
    st.StorageOptions()->SetDefaultIfReadConvertError(true);
    EXPECT_EQ(st.ReadDateTime("\\d", 12.5), 12.5);
}

// Floats as text: every digit of a double, and the texts written for NaN
// and the infinities read back.
TEST(UxAppStorageFidelity, FloatTextsKeepEveryDigit)
{
    TUxMemAppStorage st(nullptr);
    // With FloatAsString, 0.1 + 0.2 is written with the 17 digits it needs, 2.25 with no padding
    // digits, and the infinities and NaN as the texts below.
    st.StorageOptions()->SetFloatAsString(true);
    const double sum = 0.1 + 0.2;
    const struct {
        long double Value;
        const char* Text;
    } cases[] = {{sum, "0.30000000000000004"}, {DBL_MAX, "1.7976931348623157e+308"}, {2.25L, "2.25"},
                 {std::numeric_limits<long double>::infinity(), "INF"},
                 {-std::numeric_limits<long double>::infinity(), "-INF"}};
    for (const auto& c : cases) {
        st.WriteFloat("\\f", c.Value);
        EXPECT_EQ(st.RawText("\\f"), c.Text);
        EXPECT_TRUE(SameFloat(st.ReadFloat("\\f", 0), c.Value)) << c.Text;
    }
    st.WriteFloat("\\f", std::numeric_limits<long double>::quiet_NaN());
    EXPECT_EQ(st.RawText("\\f"), "NAN");
    EXPECT_TRUE(std::isnan(st.ReadFloat("\\f", 0)));
    // A number the medium holds natively reads through the text form too.
    st.StorageOptions()->SetFloatAsString(false);
    // This float is written natively while the option is off. Reading with the option on must
    // still accept that form.
    st.WriteFloat("\\n", sum);
    st.StorageOptions()->SetFloatAsString(true);
    EXPECT_EQ(static_cast<double>(st.ReadFloat("\\n", 0)), sum);
}

// A stored number outside an enumeration or an ordinal type is a
// conversion error: the default with DefaultIfReadConvertError, else
// raised; never a value the type cannot hold.
TEST(UxAppStorageFidelity, OrdinalsOutsideTheirTypeAreRefused)
{
    // TMidPick is the subrange of TPick with ordinals 1..2. The cases are numbers outside an
    // enumeration, a name outside the subrange, and numbers just outside Byte, ShortInt, Word and
    // Char.
    static const rtl::TTypeInfo mid = rtl::TTypeInfo::EnumSubrange("TMidPick", PickType(), 1, 2);
    const struct {
        const rtl::TTypeInfo* Type;
        const char* Stored;
    } cases[] = {{PickType(), "99"},           {PickType(), "-7"},          {PickType(), "4"},
                 {&mid, "0"},                  {&mid, "pkThree"},           {rtl::TypeInfoByte(), "256"},
                 {rtl::TypeInfoShortInt(), "-129"}, {rtl::TypeInfoWord(), "-1"}, {rtl::TypeInfoChar(), "300"}};
    for (const auto& c : cases) {
        // A fresh storage for each case, so the option set in one case does not carry into the
        // next.
        TUxMemAppStorage st(nullptr);
        st.WriteString("\\v", c.Stored);
        // Without the option the read must raise; with it, the same read returns the default 1.
        EXPECT_NE(MessageOf([&] { st.ReadEnumeration("\\v", c.Type, 1); }), "(no error)") << c.Stored;
        st.StorageOptions()->SetDefaultIfReadConvertError(true);
        EXPECT_EQ(st.ReadEnumeration("\\v", c.Type, 1), 1) << c.Stored;
    }
    // In range: read as stored.
    TUxMemAppStorage st(nullptr);
    // "3" is pkThree's ordinal and 255 the top of Byte, both in range.
    st.WriteString("\\v", "3");
    EXPECT_EQ(st.ReadEnumeration("\\v", PickType(), 0), 3);
    st.WriteString("\\v", "255");
    EXPECT_EQ(st.ReadEnumeration("\\v", rtl::TypeInfoByte(), 0), 255);
}

// Sets over integers and characters are stored as one flag per member
// (Int_<n>, Char_<c>) or as one text.
TEST(UxAppStorageFidelity, IntegerAndCharacterSets)
{
    TUxMemAppStorage st(nullptr);
    const uint64_t ints = (uint64_t(1) << 3) | (uint64_t(1) << 40);
    // By default a set is stored as one Boolean per possible member under the set's path: TRUE for
    // members, FALSE for the others, and nothing past the bound 40.
    st.WriteSet("\\i", SmallIntsType(), ints);
    EXPECT_EQ(st.RawText("\\i\\Int_3"), "TRUE");
    EXPECT_EQ(st.RawText("\\i\\Int_4"), "FALSE");
    EXPECT_EQ(st.RawText("\\i\\Int_40"), "TRUE");
    EXPECT_FALSE(st.ValueStored("\\i\\Int_41"));
    EXPECT_EQ(st.ReadSet("\\i", SmallIntsType(), 0), ints);
    const uint64_t letters = (uint64_t(1) << ('a' - 96)) | (uint64_t(1) << ('q' - 96));
    st.WriteSet("\\c", LettersType(), letters);
    EXPECT_EQ(st.RawText("\\c\\Char_a"), "TRUE");
    EXPECT_EQ(st.RawText("\\c\\Char_b"), "FALSE");
    EXPECT_EQ(st.ReadSet("\\c", LettersType(), 0), letters);
    // With SetAsString the set becomes one bracketed text.
    st.StorageOptions()->SetSetAsString(true);
    st.WriteSet("\\it", SmallIntsType(), ints);
    EXPECT_EQ(st.RawText("\\it"), "[3, 40]");
    EXPECT_EQ(st.ReadSet("\\it", SmallIntsType(), 0), ints);
    // A stored text with a member the type does not have is a conversion
    // error: raised, or the default with DefaultIfReadConvertError.
    for (const char* damaged : {"[3, x]", "[pkOne, nosuch]"}) {
        // The second character picks the type: "[3, x]" is read as a small-int set and the other
        // text as a TPicks set.
        const rtl::TTypeInfo* type = damaged[1] == '3' ? SmallIntsType() : PicksType();
        st.WriteString("\\bad", damaged);
        st.StorageOptions()->SetDefaultIfReadConvertError(false);
        EXPECT_THROW(st.ReadSet("\\bad", type, 5), rtl::EConvertError) << damaged;
        st.StorageOptions()->SetDefaultIfReadConvertError(true);
        EXPECT_EQ(st.ReadSet("\\bad", type, 5), 5u) << damaged;
    }
    // A base type a set cannot have stays refused.
    static const rtl::TTypeInfo wide = rtl::TTypeInfo::SetOf("TWideChars", rtl::TypeInfoWideChar());
    EXPECT_EQ(MessageOf([&] { st.WriteSet("\\w", &wide, 1); }), "Unknown base type for given set");
}

namespace fidelity_test {

// A collection item with one published integer, used as the rows of TPanelState.
class TRow : public rtl::TCollectionItem {
    RTL_CLASS(TRow, rtl::TCollectionItem)
public:
    explicit TRow(rtl::TCollection* c) : rtl::TCollectionItem(c) {}
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }
    int FValue = 0;
};

// Published properties of several kinds: integer, string, collection, string list, date-time and
// enumeration. The fields are public, so the tests fill and inspect them directly.
class TPanelState : public rtl::TPersistent {
    RTL_CLASS(TPanelState, rtl::TPersistent)
public:
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    std::string Caption() const { return FCaption; }
    void SetCaption(std::string v) { FCaption = std::move(v); }
    // Rows and Lines have no setter; the storage works on the objects these getters return.
    rtl::TCollection* Rows() const { return const_cast<rtl::TCollection*>(&FRows); }
    rtl::TStringList* Lines() const { return const_cast<rtl::TStringList*>(&FLines); }
    double Born() const { return FBorn; }
    void SetBorn(double v) { FBorn = v; }
    TPick Pick() const { return FPick; }
    void SetPick(TPick v) { FPick = v; }
    int FWidth = 0;
    std::string FCaption;
    // The collection creates TRow items, so Add returns a TRow.
    rtl::TCollection FRows{TRow::StaticClassInfo()};
    rtl::TStringList FLines;
    double FBorn = 0;
    TPick FPick = TPick::pkNone;
};

// The published names give the stored paths, such as \P\Born and \P\Rows\Item1\Value.
RTL_PUBLISHED(TRow) { c.Property("Value", &TRow::Value, &TRow::SetValue); }
RTL_PUBLISHED(TPanelState)
{
    c.Property("Width", &TPanelState::Width, &TPanelState::SetWidth);
    c.Property("Caption", &TPanelState::Caption, &TPanelState::SetCaption);
    c.Property("Rows", &TPanelState::Rows);
    c.Property("Lines", &TPanelState::Lines);
    // The double is marked as a date-time, so it is stored and checked as a date; "not a date"
    // then fails as a conversion error.
    c.Property("Born", &TPanelState::Born, &TPanelState::SetBorn).As(rtl::TypeInfoDateTime());
    c.Property("Pick", &TPanelState::Pick, &TPanelState::SetPick);
}

class TVariantHolder : public rtl::TPersistent {
    RTL_CLASS(TVariantHolder, rtl::TPersistent)
public:
    rtl::Variant Value() const { return FValue; }
    void SetValue(rtl::Variant v) { FValue = std::move(v); }
    rtl::Variant FValue;
};
RTL_PUBLISHED(TVariantHolder) { c.Property("Value", &TVariantHolder::Value, &TVariantHolder::SetValue); }

} // namespace fidelity_test

// A float held in a variant property is stored with every digit.
TEST(UxAppStorageFidelity, VariantFloatsKeepEveryDigit)
{
    TUxMemAppStorage st(nullptr);
    TVariantHolder h;
    const double sum = 0.1 + 0.2;
    h.SetValue(rtl::Variant(sum));
    // Each published property is stored under the object's path. A double held in the variant
    // becomes full-precision text.
    st.WritePersistent("\\h", &h);
    EXPECT_EQ(st.RawText("\\h\\Value"), "0.30000000000000004");
    TVariantHolder back;
    st.ReadPersistent("\\h", &back);
    long double v = 0;
    // The variant read back is turned into text, which must parse to the same double.
    ASSERT_TRUE(TryStoredFloatText(rtl::VarToStr(back.Value()), v));
    EXPECT_EQ(static_cast<double>(v), sum);
}

// A damaged value anywhere in an object's stored properties leaves the
// object exactly as it was: no value, no list and no collection item is
// taken until every value was read.
TEST(UxAppStorageFidelity, ObjectIsReadWholeOrNotAtAll)
{
    // fill sets every property, with rows holding width + i. state renders all of them as one
    // string for comparing before and after.
    auto fill = [](TPanelState& s, int width, const std::string& caption, int rows, double born, TPick pick) {
        s.SetWidth(width);
        s.SetCaption(caption);
        s.FRows.Clear();
        for (int i = 0; i < rows; ++i) static_cast<TRow*>(s.FRows.Add())->SetValue(width + i);
        s.FLines.Clear();
        s.FLines.Add(caption);
        s.SetBorn(born);
        s.SetPick(pick);
    };
    auto state = [](const TPanelState& s) {
        std::string t = std::to_string(s.Width()) + "|" + s.Caption() + "|" + std::to_string(s.FBorn) + "|" +
                        std::to_string(static_cast<int>(s.Pick())) + "|rows";
        for (int i = 0; i < s.FRows.Count(); ++i) t += " " + std::to_string(static_cast<TRow*>(s.FRows.Items(i))->Value());
        t += "|lines";
        for (int i = 0; i < s.FLines.Count(); ++i) t += " " + s.FLines[i];
        return t;
    };
    const struct {
        const char* Path;
        const char* Damage;
    } damages[] = {{"\\P\\Born", "not a date"}, {"\\P\\Pick", "99"}, {"\\P\\Rows\\Item1\\Value", "x"}};
    // Each damage goes into a fresh storage holding a complete "stored" object, then overwrites
    // one value: a date, an enumeration out of range, or a value in the second collection item.
    for (const auto& d : damages) {
        TUxMemAppStorage st(nullptr);
        TPanelState stored;
        fill(stored, 300, "stored", 3, 45000.25, TPick::pkTwo);
        st.WritePersistent("\\P", &stored);
        st.WriteString(d.Path, d.Damage);
        TPanelState held;
        fill(held, 100, "held", 2, 100.5, TPick::pkOne);
        const std::string before = state(held);
        // The read must raise, and held must keep all its earlier values, including its two rows,
        // even those read before the damaged value.
        EXPECT_NE(MessageOf([&] { st.ReadPersistent("\\P", &held); }), "(no error)") << d.Path;
        EXPECT_EQ(state(held), before) << d.Path;
        EXPECT_EQ(held.FRows.Count(), 2);
    }
    // Undamaged: every value is taken.
    TUxMemAppStorage st(nullptr);
    TPanelState stored, held;
    fill(stored, 300, "stored", 3, 45000.25, TPick::pkTwo);
    fill(held, 100, "held", 2, 100.5, TPick::pkOne);
    st.WritePersistent("\\P", &stored);
    st.ReadPersistent("\\P", &held);
    // Without damage every value is taken, including the third row.
    EXPECT_EQ(state(held), state(stored));
}

// The unit's finalisation at the end of the program frees the registered
// property engines.
TEST(UxAppStorageDeathTest, EnginesAreFreedWhenTheProgramEnds)
{
    // The death test re-executes the program. The child registers a marker engine and exits
    // normally, and "engine freed" on stderr shows the engine's destructor ran at program end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct TMarkerEngine : TUxAppStoragePropertyBaseEngine {
        ~TMarkerEngine() override { std::fputs("engine freed\n", stderr); }
    };
    EXPECT_EXIT(
        {
            RegisterPropertyEngine<TMarkerEngine>();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "engine freed");
}

// Lists, wide lists and whole objects round-trip on every back-end too.
TEST(UxAppStorageFidelity, ListsAndObjectsRoundTripOnEveryBackEnd)
{
    for (const TStoreSetup& s : StoreSetups()) {
        // SCOPED_TRACE labels every failure with the setup's name.
        SCOPED_TRACE(s.Name);
        Stores stores(s);
        TUxCustomAppStorage& st = *stores.St;
        rtl::TStringList lines, linesBack;
        TUxWideStrings wide, wideBack;
        for (const std::string& t : Texts()) {
            lines.Add(t);
            wide.Items.push_back(rtl::UTF8ToUTF16(t));
        }
        st.WriteStringList("\\Values\\lines", &lines);
        // ReadStringList returns the number of items read.
        EXPECT_EQ(st.ReadStringList("\\Values\\lines", &linesBack), lines.Count());
        ASSERT_EQ(linesBack.Count(), lines.Count());
        for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(linesBack[i], lines[i]);
        st.WriteWideStringList("\\Values\\wide", &wide);
        st.ReadWideStringList("\\Values\\wide", &wideBack);
        EXPECT_EQ(wideBack.Items, wide.Items);

        TPanelState stored, back;
        // Extremes test the object path too: INT32_MIN width, a caption joining two multi-byte
        // texts, rows with INT32_MAX, -1 and 0, and a date before the epoch.
        stored.SetWidth(INT32_MIN);
        stored.SetCaption(Texts()[3] + Texts()[5]);
        for (int v : {INT32_MAX, -1, 0}) static_cast<TRow*>(stored.FRows.Add())->SetValue(v);
        stored.FLines.Add(Texts()[4]);
        stored.SetBorn(Dates()[5]);
        stored.SetPick(TPick::pkThree);
        st.WritePersistent("\\Values\\panel", &stored);
        st.ReadPersistent("\\Values\\panel", &back);
        EXPECT_EQ(back.Width(), INT32_MIN);
        EXPECT_EQ(back.Caption(), stored.Caption());
        ASSERT_EQ(back.FRows.Count(), 3);
        EXPECT_EQ(static_cast<TRow*>(back.FRows.Items(0))->Value(), INT32_MAX);
        ASSERT_EQ(back.FLines.Count(), 1);
        EXPECT_EQ(back.FLines[0], Texts()[4]);
        EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", back.Born()),
                  rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", stored.Born()));
        EXPECT_EQ(back.Pick(), TPick::pkThree);
    }
}

} // namespace ux_app_storage_fidelity_test
