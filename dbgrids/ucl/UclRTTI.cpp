/*
 * Implements the type-information wrappers: choosing a wrapper for a registry record, looking up
 * enumeration names, walking class properties and converting set values between raw bytes and
 * member text. TypeInfoWrapper picks the wrapper class from the record's kind. Each set wrapper
 * shares a base range wrapper whose MinValue and MaxValue fix the byte layout. Text goes out
 * through SetToText, which calls GetAsList and then MemberText. Text comes in through TextToSet,
 * which calls SplitText, then SetAsList, then MemberOf. The mask overloads copy a 64-bit mask into
 * or out of a byte buffer around those calls.
 */
#include "dbgrids/ucl/UclRTTI.h"

#include <algorithm>
#include <cstring>

#include "dbgrids/ucl/UclStrings.h"
#include "platform/rtl/Strings.h"

namespace ucl {

namespace {

// C++ % truncates toward zero, so -3 % 8 is -3; adding 8 gives 5. The result is always 0..7 even
// for negative bounds.
int64_t FloorMod8(int64_t v)
{
    int64_t m = v % 8;
    return m < 0 ? m + 8 : m;
}

} // namespace

std::shared_ptr<TUclOrdinalRangeTypeInfo> TUclOrdinalRangeTypeInfo::Subrange(std::string name, int64_t minValue,
                                                                             int64_t maxValue)
{
    // A null record makes Name and TypeKind fall back to FName and FKind, so both are filled in
    // here.
    auto t = std::make_shared<TUclOrdinalRangeTypeInfo>(nullptr, minValue, maxValue);
    t->FName = std::move(name);
    t->FKind = rtl::TTypeKind::tkInteger;
    return t;
}

int64_t TUclOrdinalRangeTypeInfo::MemberOf(const std::string& text) const
{
    // A plain range member is written as its number.
    return rtl::StrToInt64(text);  // the platform's conversion error for a non-number
}

namespace {

// A subrange's bounds, or every name of a full enumeration.
int64_t EnumMin(const rtl::TTypeInfo* info) { return info->EnumBase ? info->EnumMin : 0; }
// A record with EnumBase is a subrange carrying its own bounds. A full enumeration runs from 0 to
// its name count minus 1, which is -1 when it has no names.
int64_t EnumMax(const rtl::TTypeInfo* info)
{
    return info->EnumBase ? info->EnumMax : static_cast<int64_t>(info->EnumNames.size()) - 1;
}

} // namespace

TUclEnumerationTypeInfo::TUclEnumerationTypeInfo(const rtl::TTypeInfo* info)
    : TUclOrdinalRangeTypeInfo(info, EnumMin(info), EnumMax(info))
{
}

// A subrange's base is the record EnumBase points to. A full enumeration is its own base and gets
// a fresh wrapper of the same record.
std::unique_ptr<IUclEnumerationTypeInfo> TUclEnumerationTypeInfo::BaseType() const
{
    return std::make_unique<TUclEnumerationTypeInfo>(FTypeInfo->EnumBase ? FTypeInfo->EnumBase : FTypeInfo);
}

// The search is clamped to both the member range and the names list, so bounds below 0 or past the
// names never index out of Names. With Min 2, Max 4 and three names, only index 2 is checked. A
// base name outside the subrange yields -1.
int TUclEnumerationTypeInfo::IndexOfName(const std::string& name) const
{
    const int64_t last = std::min<int64_t>(MaxValue(), static_cast<int64_t>(Names().size()) - 1);
    for (int64_t i = std::max<int64_t>(MinValue(), 0); i <= last; ++i)
        if (rtl::AnsiSameText(Names()[static_cast<size_t>(i)], name)) return static_cast<int>(i);
    return -1;
}

// An ordinal with no name falls back to its decimal number, so GetAsList can print any bit.
std::string TUclEnumerationTypeInfo::MemberText(int64_t ordinal) const
{
    return ordinal >= 0 && ordinal < static_cast<int64_t>(Names().size()) ? Names()[static_cast<size_t>(ordinal)]
                                                                          : std::to_string(ordinal);
}

// The found index is returned as the member because names are indexed by ordinal.
int64_t TUclEnumerationTypeInfo::MemberOf(const std::string& text) const
{
    int i = IndexOfName(text);
    if (i < 0) throw EUclRTTIError("Unknown identifier '" + text + "'.");
    return i;
}

// The element record is always wrapped as an enumeration, so only sets over enumerations can be
// built from the registry.
TUclSetTypeInfo::TUclSetTypeInfo(const rtl::TTypeInfo* info) : TUclOrdinalTypeInfo(info)
{
    if (!info || info->Kind != rtl::TTypeKind::tkSet || !info->CompType)
        throw EUclRTTIError("Unknown base type for given set");
    FBase = std::make_shared<TUclEnumerationTypeInfo>(info->CompType);
}

// The base may be any range wrapper, such as one from Subrange. The set has no record, so its name
// and kind are stored here.
TUclSetTypeInfo::TUclSetTypeInfo(std::shared_ptr<TUclOrdinalRangeTypeInfo> base)
    : TUclOrdinalTypeInfo(nullptr), FBase(std::move(base))
{
    FName = "set of " + FBase->Name();
    FKind = rtl::TTypeKind::tkSet;
}

size_t TUclSetTypeInfo::ValueSize() const
{
    // If MaxValue is below MinValue the count is clamped to 0, which leaves at most one byte for
    // the offset.
    int64_t count = FBase->MaxValue() - FBase->MinValue() + 1;
    if (count < 0) count = 0;
    // For base 7..8: FloorMod8(7) is 7 and the count is 2, so (7+2+7)/8 gives 2 bytes holding bits
    // 7 and 8. For base 0..7 it gives 1 byte.
    return static_cast<size_t>((FloorMod8(FBase->MinValue()) + count + 7) / 8);
}

// Results are appended and strings is not cleared. The value must span ValueSize bytes.
void TUclSetTypeInfo::GetAsList(const void* value, bool wantRanges, std::vector<std::string>& strings) const
{
    const auto* bytes = static_cast<const uint8_t*>(value);
    int64_t minV = FBase->MinValue();
    int64_t firstBit = FloorMod8(minV);
    int64_t lastBit = FBase->MaxValue() - minV + firstBit;
    auto test = [&](int64_t bit) { return (bytes[bit / 8] >> (bit % 8)) & 1; };
    int64_t bit = firstBit;
    // The scan covers bits firstBit to lastBit and collects runs of consecutive set bits. For base
    // 7..8 with both bits set, the run covers bits 7..8, giving f 7 and l 8, and wantRanges emits
    // "7 .. 8".
    while (bit <= lastBit) {
        if (!test(bit)) {
            ++bit;
            continue;
        }
        int64_t runStart = bit;
        while (bit + 1 <= lastBit && test(bit + 1)) ++bit;
        int64_t f = runStart - firstBit + minV, l = bit - firstBit + minV;
        if (!wantRanges || f == l) {
            for (int64_t o = f; o <= l; ++o) strings.push_back(FBase->MemberText(o));
        } else {
            strings.push_back(FBase->MemberText(f) + " .. " + FBase->MemberText(l));
        }
        // This steps past the bit that ended the run, which is either clear or past lastBit.
        ++bit;
    }
}

// The value is cleared first, so only the listed members end up set. Entries are trimmed, empty
// ones are skipped, and an entry is split at its first "..".
void TUclSetTypeInfo::SetAsList(void* value, const std::vector<std::string>& strings) const
{
    auto* bytes = static_cast<uint8_t*>(value);
    std::memset(bytes, 0, ValueSize());
    int64_t minV = FBase->MinValue();
    int64_t firstBit = FloorMod8(minV);
    for (const std::string& raw : strings) {
        std::string s = rtl::Trim(raw);
        if (s.empty()) continue;
        std::string first = s, last = s;
        auto dots = s.find("..");
        if (dots != std::string::npos) {
            first = rtl::Trim(s.substr(0, dots));
            last = rtl::Trim(s.substr(dots + 2));
        }
        // Members outside the base have no bit in the value: the range is
        // cut to the base, so a huge range costs no more than the base.
        int64_t f = std::max(FBase->MemberOf(first), minV);
        // An unknown name raises from MemberOf after earlier entries have already set their bits.
        // If first is above last after clamping, the loop sets nothing.
        int64_t l = std::min(FBase->MemberOf(last), FBase->MaxValue());
        for (int64_t o = f; o <= l; ++o) {
            // For base 7..8, member 8 maps to bit 8-7+7 = 8, which is byte 1, bit 0.
            int64_t bit = o - minV + firstBit;
            bytes[bit / 8] = static_cast<uint8_t>(bytes[bit / 8] | (1u << (bit % 8)));
        }
    }
}

// info is dereferenced without a check, so it must not be null.
std::unique_ptr<IUclTypeInfo> TypeInfoWrapper(const rtl::TTypeInfo* info)
{
    using K = rtl::TTypeKind;
    switch (info->Kind) {
    case K::tkEnumeration: return std::make_unique<TUclEnumerationTypeInfo>(info);
    case K::tkFloat: return std::make_unique<TUclFloatTypeInfo>(info);
    case K::tkInt64: return std::make_unique<TUclInt64TypeInfo>(info);
    case K::tkClass:
        // TUclClassTypeInfo dereferences ClassType(), so a class record without a class falls back
        // to the plain wrapper.
        if (info->ClassType()) return std::make_unique<TUclClassTypeInfo>(info);
        return std::make_unique<TUclTypeInfo>(info);
    case K::tkSet: return std::make_unique<TUclSetTypeInfo>(info);
    case K::tkString: return std::make_unique<TUclStringTypeInfo>(info);
    case K::tkMethod: return std::make_unique<TUclEventTypeInfo>(info);
    case K::tkInterface: return std::make_unique<TUclInterfaceTypeInfo>(info);
    case K::tkDynArray: return std::make_unique<TUclDynArrayTypeInfo>(info);
    case K::tkInteger:
    case K::tkChar:
    case K::tkWChar: {
        // Bounds come from the ordinal width and sign. otSLong and any other ordinal type get the
        // signed 32-bit range.
        int64_t lo = 0, hi = 0;
        switch (info->OrdType) {
        case rtl::TOrdType::otSByte: lo = -128; hi = 127; break;
        case rtl::TOrdType::otUByte: lo = 0; hi = 255; break;
        case rtl::TOrdType::otSWord: lo = -32768; hi = 32767; break;
        case rtl::TOrdType::otUWord: lo = 0; hi = 65535; break;
        case rtl::TOrdType::otULong: lo = 0; hi = 0xFFFFFFFFLL; break;
        default: lo = INT32_MIN; hi = INT32_MAX; break;
        }
        return std::make_unique<TUclOrdinalRangeTypeInfo>(info, lo, hi);
    }
    default: return std::make_unique<TUclTypeInfo>(info);
    }
}

std::unique_ptr<IUclTypeInfo> TUclPropInfo::PropType() const
{
    return TypeInfoWrapper(FPropInfo.PropType());
}

TUclPropAccess DecodePropAccess(uint64_t v)
{
    const uint64_t top = v >> 56;
    // A top byte of 0xFE marks a virtual method, with its table offset in the low 16 bits. 0xFF
    // marks a field, with its offset in the low 24 bits. For example, 0xFF00000000000010 decodes
    // to field offset 0x10.
    if (v > 0xFFFFFF && top == 0xFE) return {TUclPropSpecKind::pskVirtualMethod, v & 0xFFFF};
    if (v > 0xFFFFFF && top == 0xFF) return {TUclPropSpecKind::pskField, v & 0xFFFFFF};
    // The values 0 and 1 are the constants False and True. Anything else is treated as a static
    // method address.
    if (v < 2) return {TUclPropSpecKind::pskConstant, v};
    return {TUclPropSpecKind::pskStaticMethod, v};
}

std::unique_ptr<IUclEventParamInfo> TUclEventTypeInfo::Parameters(int index) const
{
    // An index out of range gives nullptr rather than raising.
    if (index < 0 || index >= ParameterCount()) return nullptr;
    return std::make_unique<TUclEventParamInfo>(FTypeInfo->Params[static_cast<size_t>(index)]);
}

std::unique_ptr<IUclInterfaceTypeInfo> TUclInterfaceTypeInfo::Parent() const
{
    return FTypeInfo->IntfParent ? std::make_unique<TUclInterfaceTypeInfo>(FTypeInfo->IntfParent) : nullptr;
}

std::unique_ptr<IUclTypeInfo> TUclDynArrayTypeInfo::ElementType() const
{
    return FTypeInfo->ElementType ? TypeInfoWrapper(FTypeInfo->ElementType) : nullptr;
}

// The property is found by identity in its declaring class's full list. The result is -1 when the
// list does not hold it.
int TUclPropInfo::NameIndex() const
{
    const auto& list = FPropInfo.DeclaringClass()->Properties();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == &FPropInfo) return static_cast<int>(i);
    return -1;
}

TUclClassTypeInfo::TUclClassTypeInfo(const rtl::TClassInfo& cls) : TUclTypeInfo(nullptr), FClass(cls)
{
    FKind = rtl::TTypeKind::tkClass;
}

TUclClassTypeInfo::TUclClassTypeInfo(const rtl::TTypeInfo* info) : TUclTypeInfo(info), FClass(*info->ClassType()) {}

std::unique_ptr<IUclClassTypeInfo> TUclClassTypeInfo::Parent() const
{
    return FClass.Parent() ? std::make_unique<TUclClassTypeInfo>(*FClass.Parent()) : nullptr;
}

// Inherited properties are excluded by comparing each one's declaring class with this class.
int TUclClassTypeInfo::PropertyCount() const
{
    int n = 0;
    for (const rtl::TPropInfo* p : FClass.Properties())
        if (p->DeclaringClass() == &FClass) ++n;
    return n;
}

// own counts only this class's properties because && short-circuits. With two own properties,
// index 3 ends the loop with own 2 and asks the parent for index 1.
std::unique_ptr<IUclPropInfo> TUclClassTypeInfo::Properties(int index) const
{
    if (index < 0) return nullptr;
    int own = 0;
    for (const rtl::TPropInfo* p : FClass.Properties())
        if (p->DeclaringClass() == &FClass && own++ == index) return std::make_unique<TUclPropInfo>(*p);
    std::unique_ptr<IUclClassTypeInfo> parent = Parent();
    return parent ? parent->Properties(index - own) : nullptr;
}

std::unique_ptr<IUclPropInfo> TUclClassTypeInfo::PropNames(const std::string& name) const
{
    const rtl::TPropInfo* p = FClass.FindProperty(name);
    return p ? std::make_unique<TUclPropInfo>(*p) : nullptr;
}

std::string SetToText(const TUclSetTypeInfo& type, const void* value, bool wantBrackets, bool wantRanges)
{
    std::vector<std::string> list;
    type.GetAsList(value, wantRanges, list);
    std::string s;
    for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + list[i];
    return wantBrackets ? "[" + s + "]" : s;
}

// SplitText works on UTF-16, so the text is converted there and back. A leading '[' is removed
// from the first piece and the last character of the last piece is dropped. SetAsList then trims
// each piece.
void TextToSet(const TUclSetTypeInfo& type, void* value, const std::string& text)
{
    std::vector<std::u16string> pieces;
    SplitText(rtl::UTF8ToUTF16(text), u",", pieces, true);
    std::vector<std::string> list;
    for (const auto& p : pieces) list.push_back(rtl::UTF16ToUTF8(p));
    if (!list.empty() && !list.front().empty() && list.front()[0] == '[') {
        list.front().erase(0, 1);
        if (!list.back().empty()) list.back().pop_back();
    }
    type.SetAsList(value, list);
}

// The buffer is at least 8 bytes to take the whole mask, and at least ValueSize so GetAsList stays
// inside it.
std::string SetToText(const rtl::TTypeInfo* setType, uint64_t mask, bool wantBrackets, bool wantRanges)
{
    TUclSetTypeInfo t(setType);
    // The whole value is read: members past the mask's 64 bits are absent.
    std::vector<uint8_t> bytes(std::max<size_t>(t.ValueSize(), 8), 0);
    for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(mask >> (8 * i));
    return SetToText(t, bytes.data(), wantBrackets, wantRanges);
}

uint64_t TextToSet(const rtl::TTypeInfo* setType, const std::string& text)
{
    TUclSetTypeInfo t(setType);
    uint8_t bytes[8] = {};
    // A set wider than 64 bits cannot be held in the mask, so it raises.
    if (t.ValueSize() > sizeof bytes) throw EUclRTTIError("Unknown base type for given set");
    TextToSet(t, bytes, text);
    uint64_t mask = 0;
    for (int i = 0; i < 8; ++i) mask |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return mask;
}

std::string OrdinalToText(const rtl::TTypeInfo* enumType, int64_t value)
{
    const TUclEnumerationTypeInfo type(enumType);
    // The value must also be below the name count, so bounds that reach past the names give the
    // out-of-range text instead of an index fault.
    if (value >= type.MinValue() && value <= type.MaxValue() && value < static_cast<int64_t>(type.Names().size()))
        return type.Names()[static_cast<size_t>(value)];
    return "Value out of range (ordinal=" + std::to_string(value) + ").";
}

// memcpy reads the value whatever its alignment. otULong is read unsigned, so values above
// INT32_MAX stay positive.
std::string OrdinalToText(const rtl::TTypeInfo* enumType, const void* value)
{
    auto read = [value](auto sample) {
        decltype(sample) v;
        std::memcpy(&v, value, sizeof v);
        return static_cast<int64_t>(v);
    };
    switch (enumType->OrdType) {
    case rtl::TOrdType::otSByte: return OrdinalToText(enumType, read(int8_t()));
    case rtl::TOrdType::otUByte: return OrdinalToText(enumType, read(uint8_t()));
    case rtl::TOrdType::otSWord: return OrdinalToText(enumType, read(int16_t()));
    case rtl::TOrdType::otUWord: return OrdinalToText(enumType, read(uint16_t()));
    case rtl::TOrdType::otULong: return OrdinalToText(enumType, read(uint32_t()));
    default: return OrdinalToText(enumType, read(int32_t()));
    }
}

// bit / 32 picks the word and bit % 32 the bit within it, so bit 33 is word 1, bit 1. The array
// must reach that word.
void SetBitInArray(uint32_t* words, int bit)
{
    words[bit / 32] |= 1u << (bit % 32);
}

bool TestBitInArray(const uint32_t* words, int bit)
{
    return (words[bit / 32] & (1u << (bit % 32))) != 0;
}

} // namespace ucl
