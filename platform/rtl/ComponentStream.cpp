/*
 * Converts a tree of components to and from a binary stream, and converts 80-bit extended floats
 * to and from bytes. TWriter writes a signature, then for each component an optional flags byte,
 * its class name, its name, its property list and its child list. Each list ends with a list-end
 * marker. TReader walks the same layout recursively and creates or reuses components. It defers
 * setters that throw and retries them, records component references as fixups and resolves them
 * after the whole tree is read. A failed read undoes the reading state and deletes only the
 * components it made. DefineProperty callbacks let both sides store unpublished data under a
 * property name.
 */
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/ScopeGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/rtl/Collections.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Strings.h"

namespace rtl {

// --- 10-byte extended ---------------------------------------------------------

void ExtendedToBytes(long double value, uint8_t out[10])
{
    // Builds the x87 80-bit layout: 64-bit mantissa with an explicit integer bit in bytes 0–7,
    // then a 15-bit exponent biased by 16383 plus a sign bit in bytes 8–9, all little-endian. Zero
    // leaves mantissa and exponent at 0, so only the sign survives; negative zero keeps its sign
    // through signbit.
    uint64_t mantissa = 0;
    unsigned exponent = 0;
    bool negative = std::signbit(value);
    long double a = std::fabs(value);
    // A NaN gets the all-ones exponent with the top two mantissa bits set; infinity gets the same
    // exponent with only the integer bit set.
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ULL;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ULL;
    } else if (a != 0) {
        int e = 0;
        // Example: 1.0 gives m = 0.5, e = 1, so biased = 16383 and the mantissa is 0.5·2^64 =
        // 2^63, which is the integer bit alone.
        long double m = std::frexp(a, &e);  // a = m * 2^e, 0.5 <= m < 1
        int biased = e - 1 + 16383;
        // Values too large for a 15-bit exponent are written as infinity of the same sign rather
        // than wrapping.
        if (biased >= 0x7FFF) {
            exponent = 0x7FFF;
            mantissa = 0x8000000000000000ULL;
        } else if (biased <= 0) {
            // Denormal: value = mantissa * 2^(1 - 16383 - 63).
            mantissa = static_cast<uint64_t>(std::ldexp(a, 16382 + 63));
        } else {
            exponent = static_cast<unsigned>(biased);
            mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
        }
    }
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    unsigned top = exponent | (negative ? 0x8000u : 0u);
    out[8] = static_cast<uint8_t>(top & 0xFF);
    out[9] = static_cast<uint8_t>(top >> 8);
}

// Inverse of ExtendedToBytes. The value is mantissa·2^(exponent − 16383 − 63), so 2^63 with
// exponent 16383 gives 1.0. Denormals, with exponent 0, use the smallest normal scale.
long double BytesToExtended(const uint8_t in[10])
{
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | in[i];
    unsigned top = in[8] | (static_cast<unsigned>(in[9]) << 8);
    bool negative = top & 0x8000;
    int exponent = static_cast<int>(top & 0x7FFF);
    long double v;
    if (exponent == 0x7FFF) {
        // Shifting left by one drops the explicit integer bit, so only a mantissa with no fraction
        // bits counts as infinity; anything else is NaN.
        v = (mantissa << 1) == 0 ? HUGE_VALL : NAN;
    } else if (exponent == 0) {
        v = std::ldexp(static_cast<long double>(mantissa), 1 - 16383 - 63);
    } else {
        v = std::ldexp(static_cast<long double>(mantissa), exponent - 16383 - 63);
    }
    return negative ? -v : v;
}

// Picks the narrowest text encoding. Pure ASCII uses the short form if it is at most 255 units
// long, else the long 8-bit form. Otherwise UTF-8 is used when it is smaller than UTF-16.
// Examples: "café" is 5 bytes against 4·2 = 8, so vaUTF8String; "é" is 2 bytes, not less than 2,
// so vaWString.
TValueType StringValueType(const std::string& utf8)
{
    std::u16string units = UTF8ToUTF16(utf8);
    bool high = false;
    for (char16_t c : units)
        if (c >= 128) high = true;
    if (!high) return units.size() <= 255 ? TValueType::vaString : TValueType::vaLString;
    return utf8.size() < 2 * units.size() ? TValueType::vaUTF8String : TValueType::vaWString;
}

namespace {

// Appends the sizeof(T) low bytes of v, least significant first. Negative values sign-extend in
// the uint64_t cast, but the masking keeps the right bytes: int16_t −2 gives FE FF.
template <typename T>
void PutLE(std::string& out, T v)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

// Stored data of the runtime's own string list: its lines as a list.
void DefineListStrings(TPersistent* instance, TFiler& filer)
{
    // Only the runtime's own string list gets this defined property; every other instance passes
    // through unchanged.
    auto* list = dynamic_cast<TStringList*>(instance);
    if (!list) return;
    filer.DefineProperty(
        "Strings",
        [list](TReader& r) {
            // The update bracket and Clear make the stream's lines replace the existing content
            // rather than append to it.
            list->BeginUpdate();
            list->Clear();
            r.ReadListBegin();
            while (!r.EndOfList()) list->Add(r.ReadString());
            r.ReadListEnd();
            list->EndUpdate();
        },
        [list](TWriter& w) {
            w.WriteListBegin();
            for (int i = 0; i < list->Count(); ++i) w.WriteString(list->Strings(i));
            w.WriteListEnd();
        },
        list->Count() > 0);
}

// Both reader and writer call this, so built-in defined properties and the instance's own
// DefineProperties are offered in the same order on both sides.
void DefineAll(TPersistent* instance, TFiler& filer)
{
    DefineListStrings(instance, filer);
    instance->DefineProperties(filer);
}

// Names an object for error messages: a component's non-empty Name, else its class name.
std::string Describe(const TPersistent* obj)
{
    if (auto* c = dynamic_cast<const TComponent*>(obj); c && !c->Name().empty()) return c->Name();
    return obj->ClassType()->Name();
}

} // namespace

// --- TWriter ------------------------------------------------------------------------

void TWriter::WriteSignature() { WriteBytes("TPF0", 4); }

// The root is remembered before anything is written, because WriteComponent and reference naming
// compare against FRoot.
void TWriter::WriteRootComponent(TComponent* root)
{
    root->CheckWritable();
    FRoot = root;
    WriteSignature();
    WriteComponent(root);
}

// Layout per component: optional flags byte, class name, name, properties, end marker, children
// written recursively, end marker. csWriting is cleared on both the normal and the exception path.
void TWriter::WriteComponent(TComponent* component)
{
    component->CheckWritable();
    component->SetComponentStateFlag(TComponentStateItem::csWriting, true);
    try {
        // The root never gets a flags byte, and other components get one only when
        // StreamedAsInherited gives a value. The reader's ReadFlags recognises the byte by its
        // high nibble.
        if (const std::optional<bool> inherited = component->StreamedAsInherited(); inherited && component != FRoot) {
            const uint8_t flags = kMarked | (*inherited ? kMarkedInherited : 0);
            WriteBytes(&flags, 1);
        }
        WriteStr(component->ClassType()->Name());
        WriteStr(component->Name());
        WriteProperties(component);
        WriteListEnd();
        component->GetChildren([this](TComponent* child) { WriteComponent(child); }, FRoot);
        WriteListEnd();
    } catch (...) {
        component->SetComponentStateFlag(TComponentStateItem::csWriting, false);
        throw;
    }
    component->SetComponentStateFlag(TComponentStateItem::csWriting, false);
}

// Only properties that pass IsStored are considered. Writable ones go through WriteProperty;
// read-only ones are written only when they hold a non-component persistent object, whose contents
// the reader fills in place.
void TWriter::WriteProperties(const TPersistent* instance)
{
    for (const TPropInfo* p : instance->ClassType()->Properties()) {
        if (!p->IsStored(instance)) continue;
        // Read-only properties are not stored, except owned objects
        // (collections, lists, nested values), which are read in place.
        bool inPlace = false;
        if (!p->IsWritable() && p->Kind() == TTypeKind::tkClass) {
            TObject* obj = p->GetObject(instance);
            inPlace = dynamic_cast<TPersistent*>(obj) && !dynamic_cast<TComponent*>(obj);
        }
        if (p->IsWritable() || inPlace) WriteProperty(instance, p);
    }
    // Defined properties follow the published ones inside the same property list, before the
    // caller writes the list end.
    DefineAll(const_cast<TPersistent*>(instance), *this);
}

void TWriter::WriteDefinedProperties(const TPersistent* instance)
{
    DefineAll(const_cast<TPersistent*>(instance), *this);
}

// Writes one property as its name followed by a typed value. Values at their default, zero floats,
// empty strings without a stored test, empty variants, null objects and unresolvable references
// are omitted, and the reader leaves those properties untouched.
void TWriter::WriteProperty(const TPersistent* instance, const TPropInfo* prop)
{
    const TTypeInfo* t = prop->PropType();
    switch (t->Kind) {
    case TTypeKind::tkInteger: case TTypeKind::tkInt64: case TTypeKind::tkChar:
    case TTypeKind::tkWChar: case TTypeKind::tkEnumeration: case TTypeKind::tkSet: {
        if (IsDefaultPropValue(instance, prop)) return;
        int64_t v = prop->GetOrd(instance);
        WritePropName(prop->Name());
        if (t->Kind == TTypeKind::tkInteger || t->Kind == TTypeKind::tkInt64) {
            WriteInteger(v);
        } else if (t->Kind == TTypeKind::tkChar || t->Kind == TTypeKind::tkWChar) {
            std::string s;
            // Char properties are stored as a one-character string; the reader accepts that or an
            // integer.
            AppendUTF8(s, static_cast<char32_t>(v));
            WriteString(s);
        } else if (t->Kind == TTypeKind::tkSet) {
            WriteSet(t, static_cast<uint64_t>(v));
        } else if (t->IsBoolean()) {
            WriteBoolean(v != 0);
        } else {
            WriteIdent(GetEnumName(t, v));
        }
        return;
    }
    case TTypeKind::tkFloat: {
        long double v = prop->GetFloat(instance);
        if (v == 0) return;
        WritePropName(prop->Name());
        if (t->IsDateTime) WriteDate(static_cast<double>(v));
        else if (t->FloatType == TFloatType::ftSingle) WriteSingle(static_cast<float>(v));
        else if (t->FloatType == TFloatType::ftCurr) WriteCurrency(static_cast<int64_t>(std::nearbyint(v * 10000)));
        else WriteFloat(v);
        return;
    }
    case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString:
    case TTypeKind::tkUString: {
        std::string s = prop->GetStr(instance);
        if (s.empty() && !prop->HasStoredTest()) return;
        WritePropName(prop->Name());
        WriteString(s);
        return;
    }
    case TTypeKind::tkVariant: {
        Variant v = prop->GetVariant(instance);
        if (v.IsEmpty()) return;
        WritePropName(prop->Name());
        WriteVariant(v);
        return;
    }
    case TTypeKind::tkClass: {
        TObject* obj = prop->GetObject(instance);
        if (!obj) return;
        if (auto* c = dynamic_cast<TComponent*>(obj)) {
            // A reference, by name relative to the root.
            std::string name;
            // References are stored as text and resolved by name after reading: the root as
            // "Owner", a component owned by the root by its bare name, and others as
            // "OwnerName.Name". A component that fits none of these is not written.
            if (c == FRoot) name = "Owner";
            else if (c->Owner() == FRoot) name = c->Name();
            else if (c->Owner() && !c->Owner()->Name().empty() && !c->Name().empty())
                name = c->Owner()->Name() + "." + c->Name();
            if (name.empty()) return;
            WritePropName(prop->Name());
            WriteIdent(name);
        } else if (auto* coll = dynamic_cast<TCollection*>(obj)) {
            WritePropName(prop->Name());
            WriteCollection(coll);
        } else if (auto* nested = dynamic_cast<TPersistent*>(obj)) {
            std::string saved = FPropPath;
            // A nested persistent gets no value of its own; its properties are written with a
            // dotted prefix, so Size under a Font property is stored as "Font.Size". ReadProperty
            // walks that path back.
            FPropPath += prop->Name() + ".";
            try {
                WriteProperties(nested);
            } catch (...) {
                FPropPath = saved;
                throw;
            }
            FPropPath = saved;
        }
        return;
    }
    default:
        return;  // events and unknown kinds are not stored
    }
}

// Each item is its own list, started and ended around the item's properties. The dotted prefix is
// cleared inside items because the reader resolves item property names relative to the item.
void TWriter::WriteCollection(const TCollection* collection)
{
    WriteValue(TValueType::vaCollection);
    std::string saved = FPropPath;
    FPropPath.clear();
    for (int i = 0; i < collection->Count(); ++i) {
        WriteListBegin();
        WriteProperties(collection->Items(i));
        WriteListEnd();
    }
    FPropPath = saved;
    WriteListEnd();
}

void TWriter::WriteValue(TValueType type)
{
    uint8_t b = static_cast<uint8_t>(type);
    WriteBytes(&b, 1);
}

// Uses the smallest signed width that holds the value: 100 takes vaInt8 plus 1 byte, 200 takes
// vaInt16 plus 2 bytes, and 3000000000 takes vaInt64 plus 8 bytes.
void TWriter::WriteInteger(int64_t value)
{
    std::string out;
    if (value >= -128 && value <= 127) {
        WriteValue(TValueType::vaInt8);
        PutLE(out, static_cast<int8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(TValueType::vaInt16);
        PutLE(out, static_cast<int16_t>(value));
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteValue(TValueType::vaInt32);
        PutLE(out, static_cast<int32_t>(value));
    } else {
        WriteValue(TValueType::vaInt64);
        PutLE(out, value);
    }
    WriteBytes(out.data(), static_cast<int64_t>(out.size()));
}

void TWriter::WriteBoolean(bool value) { WriteValue(value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteFloat(long double value)
{
    uint8_t bytes[10];
    ExtendedToBytes(value, bytes);
    WriteValue(TValueType::vaExtended);
    WriteBytes(bytes, 10);
}

// Raw IEEE bits are copied out with memcpy and written little-endian. WriteSingle and WriteDate
// use the same scheme with a different type tag.
void TWriter::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::string out;
    PutLE(out, bits);
    WriteValue(TValueType::vaDouble);
    WriteBytes(out.data(), 8);
}

void TWriter::WriteSingle(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    std::string out;
    PutLE(out, bits);
    WriteValue(TValueType::vaSingle);
    WriteBytes(out.data(), 4);
}

void TWriter::WriteCurrency(int64_t scaled)
{
    std::string out;
    PutLE(out, scaled);
    WriteValue(TValueType::vaCurrency);
    WriteBytes(out.data(), 8);
}

void TWriter::WriteDate(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::string out;
    PutLE(out, bits);
    WriteValue(TValueType::vaDate);
    WriteBytes(out.data(), 8);
}

// The payload is built first and written after the type byte. vaString has a 1-byte byte count.
// The 8-bit long and UTF-8 forms have a 4-byte byte count. vaWString has a 4-byte count of UTF-16
// units followed by each unit as 2 bytes.
void TWriter::WriteString(const std::string& utf8)
{
    TValueType type = StringValueType(utf8);
    std::string out;
    switch (type) {
    case TValueType::vaString:
        out += static_cast<char>(utf8.size());
        out += utf8;
        break;
    case TValueType::vaLString: case TValueType::vaUTF8String:
        // Length limits are checked before anything is written, so an over-long string throws
        // without leaving a partial value.
        CheckStringLength(static_cast<int64_t>(utf8.size()), false);
        PutLE(out, static_cast<int32_t>(utf8.size()));
        out += utf8;
        break;
    default: {
        std::u16string units = UTF8ToUTF16(utf8);
        CheckStringLength(2 * static_cast<int64_t>(units.size()), false);
        PutLE(out, static_cast<int32_t>(units.size()));
        for (char16_t c : units) PutLE(out, static_cast<uint16_t>(c));
        break;
    }
    }
    WriteValue(type);
    WriteBytes(out.data(), static_cast<int64_t>(out.size()));
}

// The four special words, compared case-insensitively, get their own one-byte tags; ReadIdent maps
// them back to fixed spellings.
void TWriter::WriteIdent(const std::string& ident)
{
    if (SameText(ident, "False")) WriteValue(TValueType::vaFalse);
    else if (SameText(ident, "True")) WriteValue(TValueType::vaTrue);
    else if (SameText(ident, "nil")) WriteValue(TValueType::vaNil);
    else if (SameText(ident, "Null")) WriteValue(TValueType::vaNull);
    else {
        WriteValue(TValueType::vaIdent);
        WriteStr(ident);
    }
}

// Writes one name per set bit from 0 to 63, then an empty name as terminator. Mask 0b101 writes
// the element names for ordinals 0 and 2. Without a component type the ordinal is written as
// decimal text.
void TWriter::WriteSet(const TTypeInfo* setType, uint64_t mask)
{
    WriteValue(TValueType::vaSet);
    for (int i = 0; i < 64; ++i)
        if (mask & (uint64_t{1} << i))
            WriteStr(setType->CompType ? GetEnumName(setType->CompType, i) : IntToStr(i));
    WriteStr("");
}

// Only scalar variant types are written; arrays and any other type throw EWriteError with the
// type's name.
void TWriter::WriteVariant(const Variant& value)
{
    if (value.IsArray()) throw EWriteError("Unsupported variant type: " + VarTypeAsText(value.VarType()));
    switch (value.VarType()) {
    case varEmpty: WriteValue(TValueType::vaNil); break;
    case varNull: WriteValue(TValueType::vaNull); break;
    case varBoolean: WriteBoolean(value.AsBoolean()); break;
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger:
    case varLongWord: case varInt64:
        WriteInteger(value.AsInt64());
        break;
    case varSingle: WriteSingle(static_cast<float>(value.AsDouble())); break;
    case varDouble: WriteFloat(value.AsExtended()); break;
    case varCurrency: WriteCurrency(value.AsCurrencyScaled()); break;
    case varDate: WriteDate(value.AsDouble()); break;
    case varString: case varOleStr: case varUString: WriteString(value.AsString()); break;
    default: throw EWriteError("Unsupported variant type: " + VarTypeAsText(value.VarType()));
    }
}

// Shared by reader and writer. The same limit throws EReadError or EWriteError depending on the
// direction.
void TFiler::CheckBinaryLength(int64_t n, bool reading) const
{
    if (n <= FMaxBinary) return;
    const std::string why = "Binary data too long: " + std::to_string(n) + " bytes, more than " + std::to_string(FMaxBinary);
    if (reading) throw EReadError(why);
    throw EWriteError(why);
}

void TFiler::CheckStringLength(int64_t bytes, bool reading) const
{
    if (bytes <= FMaxString) return;
    if (reading) throw EReadError("String too long");
    throw EWriteError("String too long");
}

// Layout is the vaBinary tag, a 4-byte length, then the raw bytes. ReadBinaryInto and SkipValue
// expect exactly this.
void TWriter::WriteBinary(std::string_view bytes)
{
    CheckBinaryLength(static_cast<int64_t>(bytes.size()), false);
    std::string out;
    PutLE(out, static_cast<int32_t>(bytes.size()));
    WriteValue(TValueType::vaBinary);
    WriteBytes(out.data(), 4);
    WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Writes a 1-byte-length short string, used for class names, component names, property names and
// set elements. Anything over 255 bytes throws, quoting its first 32 characters.
void TWriter::WriteStr(const std::string& s)
{
    if (s.size() > 255) throw EWriteError("Name too long: " + s.substr(0, 32) + "...");
    uint8_t n = static_cast<uint8_t>(s.size());
    WriteBytes(&n, 1);
    WriteBytes(s.data(), n);
}

// Prefixes the current nested-object path, which is empty at top level and inside collection
// items.
void TWriter::WritePropName(const std::string& name) { WriteStr(FPropPath + name); }

// The read callback is ignored here. Nothing is written when there is no data, so the reader never
// sees the name.
void TWriter::DefineProperty(const std::string& name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& writeData, bool hasData)
{
    if (!hasData || !writeData) return;
    WritePropName(name);
    writeData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>&,
                                   const std::function<void(TStream&)>& writeData, bool hasData)
{
    if (!hasData || !writeData) return;
    // The callback writes into a scratch memory stream; its full content is then stored as one
    // binary value.
    TMemoryStream data;
    writeData(data);
    WritePropName(name);
    WriteBinary(data.View());
}

// --- TReader ------------------------------------------------------------------------

uint8_t TReader::ReadByte()
{
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

void TReader::InvalidValue() { throw EReadError("Invalid property value"); }

void TReader::ReadSignature()
{
    // The stream must start with the 4-byte signature that WriteSignature writes; a short read
    // also counts as a bad format.
    char sig[4];
    if (FStream.ReadUpTo(sig, 4) != 4 || std::memcmp(sig, "TPF0", 4) != 0)
        throw EReadError("Invalid stream format");
}

TValueType TReader::ReadValue()
{
    uint8_t b = ReadByte();
    // Any byte above the value of vaDouble is rejected before it is cast to the enum.
    if (b > static_cast<uint8_t>(TValueType::vaDouble)) InvalidValue();
    return static_cast<TValueType>(b);
}

bool TReader::EndOfList()
{
    // Peeks one byte and steps back. A zero byte ends the list, and it is left for ReadListEnd to
    // consume.
    const uint8_t b = ReadByte();
    FStream.Seek(-1, TSeekOrigin::soCurrent);
    return b == 0;
}

TValueType TReader::NextValue()
{
    // Reads and validates a value tag, then steps back so the caller's reader method consumes it
    // again. An invalid tag throws before the step back.
    TValueType t = ReadValue();
    FStream.Seek(-1, TSeekOrigin::soCurrent);
    return t;
}

void TReader::ReadListBegin()
{
    if (ReadValue() != TValueType::vaList) InvalidValue();
}

void TReader::ReadListEnd()
{
    if (ReadValue() != TValueType::vaNull) InvalidValue();
}

namespace {
// Rebuilds a little-endian value and narrows it to T. For int8_t, the byte FE becomes 254 and then
// −2. ReadBuffer fills all sizeof(T) bytes before assembly.
template <typename T>
T GetLE(TReader& r, TStream& s)
{
    uint8_t b[sizeof(T)];
    s.ReadBuffer(b, sizeof(T));
    uint64_t v = 0;
    for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i) v = (v << 8) | b[i];
    return static_cast<T>(v);
}
} // namespace

int64_t TReader::ReadInteger()
{
    switch (ReadValue()) {
    case TValueType::vaInt8: return GetLE<int8_t>(*this, FStream);
    case TValueType::vaInt16: return GetLE<int16_t>(*this, FStream);
    case TValueType::vaInt32: return GetLE<int32_t>(*this, FStream);
    case TValueType::vaInt64: return GetLE<int64_t>(*this, FStream);
    default: InvalidValue();
    }
}

bool TReader::ReadBoolean()
{
    switch (ReadValue()) {
    case TValueType::vaTrue: return true;
    case TValueType::vaFalse: return false;
    default: InvalidValue();
    }
}

// Accepts any integer width as well as the float tags. Integers are peeked first so that
// ReadInteger can consume the tag itself.
long double TReader::ReadFloat()
{
    switch (NextValue()) {
    case TValueType::vaInt8: case TValueType::vaInt16: case TValueType::vaInt32:
    case TValueType::vaInt64:
        return static_cast<long double>(ReadInteger());
    default:
        break;
    }
    switch (ReadValue()) {
    case TValueType::vaExtended: {
        uint8_t b[10];
        ReadBytes(b, 10);
        return BytesToExtended(b);
    }
    case TValueType::vaDouble: case TValueType::vaDate: {
        uint64_t bits = GetLE<uint64_t>(*this, FStream);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case TValueType::vaSingle: {
        uint32_t bits = GetLE<uint32_t>(*this, FStream);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Currency comes back unscaled: a stored 12346 reads as 1.2346.
    case TValueType::vaCurrency: return static_cast<long double>(GetLE<int64_t>(*this, FStream)) / 10000.0L;
    default: InvalidValue();
    }
}

namespace {
// 8-bit texts from other writers may hold characters above 127; they are
// taken as Latin-1 so that the result stays valid UTF-8.
std::string EightBitToUTF8(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) AppendUTF8(out, c);
    return out;
}
} // namespace

std::string TReader::ReadStr()
{
    // The length byte caps the result at 255 bytes; a zero length reads nothing further.
    uint8_t n = ReadByte();
    std::string s(n, '\0');
    if (n) ReadBytes(s.data(), n);
    return s;
}

std::string TReader::ReadString()
{
    TValueType type = ReadValue();
    switch (type) {
    case TValueType::vaString: case TValueType::vaIdent: return EightBitToUTF8(ReadStr());
    case TValueType::vaLString: case TValueType::vaUTF8String: {
        bool utf8 = type == TValueType::vaUTF8String;
        // ReadLength has already checked that the bytes are in the stream, so the string is sized
        // from a length that cannot exceed the remaining data.
        const int32_t n = ReadLength(1);
        CheckStringLength(n, true);
        std::string s(static_cast<std::size_t>(n), '\0');
        if (n) ReadBytes(s.data(), n);
        return utf8 ? s : EightBitToUTF8(s);
    }
    case TValueType::vaWString: {
        const int32_t n = ReadLength(2);
        CheckStringLength(2 * static_cast<int64_t>(n), true);
        std::u16string units;
        // UTF-16 units are read one at a time and converted as a whole, so surrogate pairs are
        // joined by UTF16ToUTF8.
        for (int32_t i = 0; i < n; ++i) units += static_cast<char16_t>(GetLE<uint16_t>(*this, FStream));
        return UTF16ToUTF8(units);
    }
    default: InvalidValue();
    }
}

std::string TReader::ReadIdent()
{
    switch (ReadValue()) {
    case TValueType::vaIdent: return ReadStr();
    case TValueType::vaFalse: return "False";
    case TValueType::vaTrue: return "True";
    case TValueType::vaNil: return "nil";
    case TValueType::vaNull: return "Null";
    default: InvalidValue();
    }
}

// Reads names until the empty terminator and sets the bit for each name's ordinal. A name not in
// the component type, an ordinal outside 0–63, or a set type with no component type rejects the
// value.
uint64_t TReader::ReadSet(const TTypeInfo* setType)
{
    if (ReadValue() != TValueType::vaSet) InvalidValue();
    uint64_t mask = 0;
    for (;;) {
        std::string name = ReadStr();
        if (name.empty()) break;
        int64_t v = setType->CompType ? GetEnumValue(setType->CompType, name) : -1;
        if (v < 0 || v >= 64) InvalidValue();
        mask |= uint64_t{1} << v;
    }
    return mask;
}

// Peeks the tag to choose the variant type: the three smaller integer widths become 32-bit,
// vaInt64 becomes 64-bit, and each text encoding keeps its own variant string kind. Currency is
// read raw so that it keeps its scaled integer exactly.
Variant TReader::ReadVariant()
{
    switch (NextValue()) {
    case TValueType::vaNil: ReadValue(); return Variant();
    case TValueType::vaNull: ReadValue(); return Variant::Null();
    case TValueType::vaFalse: case TValueType::vaTrue: return Variant(ReadBoolean());
    case TValueType::vaInt8: case TValueType::vaInt16: case TValueType::vaInt32:
        return Variant(static_cast<int32_t>(ReadInteger()));
    case TValueType::vaInt64: return Variant(static_cast<long long>(ReadInteger()));
    case TValueType::vaExtended: case TValueType::vaDouble: return Variant(static_cast<double>(ReadFloat()));
    case TValueType::vaSingle: return Variant(static_cast<float>(ReadFloat()));
    case TValueType::vaCurrency: {
        ReadValue();
        return Variant::FromCurrencyScaled(GetLE<int64_t>(*this, FStream));
    }
    case TValueType::vaDate: return Variant::FromDate(static_cast<double>(ReadFloat()));
    case TValueType::vaString: case TValueType::vaLString: return Variant::AnsiString(ReadString());
    case TValueType::vaWString: return Variant::OleStr(ReadString());
    case TValueType::vaUTF8String: return Variant::UString(ReadString());
    default: InvalidValue();
    }
}

// Rejects a negative length or one whose unitBytes·n exceeds the bytes left after the length
// field. A vaWString with n = 5 needs 10 bytes remaining.
int32_t TReader::ReadLength(int unitBytes)
{
    const int32_t n = GetLE<int32_t>(*this, FStream);
    if (n < 0 || unitBytes * static_cast<int64_t>(n) > FStream.Size() - FStream.Position()) InvalidValue();
    return n;
}

std::string TReader::ReadBinary()
{
    TMemoryStream data;
    ReadBinaryInto(data);
    return std::string(data.View());
}

// Fills the caller's memory stream with exactly the stored bytes and rewinds it, so a
// DefineBinaryProperty callback reads from the start.
void TReader::ReadBinaryInto(TMemoryStream& data)
{
    if (ReadValue() != TValueType::vaBinary) InvalidValue();
    const int32_t n = ReadLength(1);
    CheckBinaryLength(n, true);
    data.SetSize(n);
    if (n) ReadBytes(data.Memory(), n);
    data.SetPosition(0);
}

void TReader::SkipValue()
{
    // Fixed-size payloads are at most 10 bytes, so the 16-byte buffer always suffices.
    auto skip = [this](int64_t n) {
        char buf[16];
        if (n) ReadBytes(buf, n);
    };
    // A length-prefixed value's bytes, which ReadLength found there: passed
    // over, not read into memory.
    auto pass = [this](int64_t n) { FStream.Seek(n, TSeekOrigin::soCurrent); };
    switch (ReadValue()) {
    case TValueType::vaNull: case TValueType::vaFalse: case TValueType::vaTrue: case TValueType::vaNil:
        break;
    // Nested lists are skipped recursively, and the nesting guard bounds how deep a malformed
    // stream can drive that recursion.
    case TValueType::vaList: {
        const TNestingLevel level(*this);
        while (!EndOfList()) SkipValue();
        ReadListEnd();
        break;
    }
    case TValueType::vaInt8: skip(1); break;
    case TValueType::vaInt16: skip(2); break;
    case TValueType::vaInt32: case TValueType::vaSingle: skip(4); break;
    case TValueType::vaInt64: case TValueType::vaDouble: case TValueType::vaCurrency:
    case TValueType::vaDate:
        skip(8);
        break;
    case TValueType::vaExtended: skip(10); break;
    case TValueType::vaString: case TValueType::vaIdent: ReadStr(); break;
    case TValueType::vaBinary: {
        const int32_t n = ReadLength(1);
        CheckBinaryLength(n, true);
        pass(n);
        break;
    }
    case TValueType::vaLString: case TValueType::vaUTF8String:
        pass(ReadLength(1));
        break;
    case TValueType::vaWString: {
        pass(2 * static_cast<int64_t>(ReadLength(2)));
        break;
    }
    case TValueType::vaSet:
        while (!ReadStr().empty()) {}
        break;
    // Each collection item may be preceded by an integer, which is dropped; then comes a list of
    // name/value pairs. This mirrors the layout ReadCollection accepts.
    case TValueType::vaCollection: {
        const TNestingLevel level(*this);
        while (!EndOfList()) {
            TValueType t = NextValue();
            if (t == TValueType::vaInt8 || t == TValueType::vaInt16 || t == TValueType::vaInt32) ReadInteger();
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        break;
    }
    }
}

// Per-read state is reset first because one reader could read more than one root. FStart marks the
// first byte after the signature, so CollectStreamNames can rescan the tree later.
TComponent* TReader::ReadRootComponent(TComponent* root, TComponent* owner)
{
    ReadSignature();
    FLoaded.clear();
    FFixups.clear();
    FStart = FStream.Position();
    FStreamNames.reset();
    FRenamed.clear();
    ReadFlags();
    std::string className = ReadStr();
    std::string name = ReadStr();
    bool created = false;
    if (!root) {
        // Without a supplied root, the class named in the stream is created under owner. An object
        // that is not a component is deleted before the format error is thrown.
        TObject* obj = FindClass(className).Create(owner);
        root = dynamic_cast<TComponent*>(obj);
        if (!root) {
            delete obj;
            throw EReadError("Invalid stream format");
        }
        created = true;
    }
    FRoot = root;
    try {
        root->SetComponentStateFlag(TComponentStateItem::csLoading, true);
        root->SetComponentStateFlag(TComponentStateItem::csReading, true);
        FLoaded.push_back(root);
        if (!created) root->BeginReadAsRoot();
        if (!name.empty() && root->Name() != name) {
            // A name already taken in the owner gets a number.
            std::string unique = name;
            // The suffix is appended to the original name, not to the previous try. If "Form1" and
            // "Form1_1" both belong to other components, the loop ends with "Form1_2".
            for (int i = 1; root->Owner() && root->Owner()->FindComponent(unique) &&
                            root->Owner()->FindComponent(unique) != root;
                 ++i)
                unique = name + "_" + std::to_string(i);
            root->SetName(unique);
        }
        ReadProperties(root);
        ReadChildren(root, root);
        // Fixups run only after every component exists, so a reference may point to a component
        // that appears later in the stream.
        ResolveFixups();
    } catch (...) {
        // On failure every component marked during this read has its reading and loading flags
        // cleared. A root made here is deleted; a supplied root is told the read failed.
        for (TComponent* c : FLoaded) {
            c->SetComponentStateFlag(TComponentStateItem::csReading, false);
            c->SetComponentStateFlag(TComponentStateItem::csLoading, false);
        }
        FLoaded.clear();
        FFixups.clear();
        if (created) delete root;
        else root->EndReadAsRoot(true);
        throw;
    }
    // The list is moved out of the member first, so FLoaded is empty while Loaded runs. All
    // components leave the reading state before any Loaded call, and Loaded follows stream order
    // with the root first.
    std::vector<TComponent*> loaded = std::move(FLoaded);
    FLoaded.clear();
    for (TComponent* c : loaded) c->SetComponentStateFlag(TComponentStateItem::csReading, false);
    for (TComponent* c : loaded) c->Loaded();
    if (!created) root->EndReadAsRoot(false);
    return root;
}

// Each guarded recursion level adds to FNesting, and once it reaches kMaxNesting the stream is
// rejected instead of exhausting the call stack.
TReader::TNestingLevel::TNestingLevel(TReader& reader) : R(reader)
{
    if (R.FNesting >= kMaxNesting) throw EReadError("Invalid stream format");
    ++R.FNesting;
}

// ReadComponent returns null for an element it handed to ReadUnderGone, and the index is not
// advanced then. The next child therefore takes that unused position.
void TReader::ReadChildren(TComponent* owner, TComponent* parent)
{
    // An element left unread takes no place among the children.
    for (int index = 0; !EndOfList();)
        if (ReadComponent(nullptr, owner, parent, index)) ++index;
    ReadListEnd();
}

namespace {

bool IsTextValue(TValueType type)
{
    return type == TValueType::vaString || type == TValueType::vaLString || type == TValueType::vaWString ||
           type == TValueType::vaUTF8String;
}

} // namespace

// Handles a stream element for an inherited component that no longer exists here. Its text-valued
// properties are collected by name and all other values skipped. The parent then chooses a place
// for its children, and with no place every child is skipped.
void TReader::ReadUnderGone(TComponent* owner, TComponent* parent, const std::string& gone)
{
    std::map<std::string, std::string> texts;
    while (!EndOfList()) {
        std::string prop = ReadStr();
        if (IsTextValue(NextValue())) texts[prop] = ReadString();
        else SkipValue();
    }
    ReadListEnd();
    // The names collected while skipping are discarded; skipping here only consumes the bytes.
    TComponent* place = parent->PlaceUnderGone(gone, texts);
    while (!EndOfList()) {
        if (place) {
            ReadChildOfGone(owner, parent, place, gone);
            continue;
        }
        std::set<std::string> names;
        SkipComponent(names);
    }
    ReadListEnd();
}

// The header is peeked and the position restored, so ReadComponent reads the same header again.
void TReader::ReadChildOfGone(TComponent* owner, TComponent* parent, TComponent* place, const std::string& gone)
{
    const int64_t at = FStream.Position();
    const uint8_t flags = ReadFlags();
    const std::string className = ReadStr();
    const std::string name = ReadStr();
    FStream.SetPosition(at);
    if (flags & kMarkedInherited) {
        // Found, it stays where the ancestor put it; else it is gone too.
        TComponent* held = name.empty() ? nullptr : owner->FindComponent(name);
        const bool found = held && SameText(held->ClassType()->Name(), className) &&
                           !held->StandsApartFrom(className, false);
        // Passing null as parent makes ReadComponent reuse the component already in the owner.
        // Passing the parent sends it through the gone-element path again, because the lookup
        // finds nothing.
        ReadComponent(nullptr, owner, found ? nullptr : parent);
        return;
    }
    // An own child is appended after the place's existing children (INT_MAX index), and the place
    // is told where it came from.
    if (TComponent* child = ReadComponent(nullptr, owner, place, INT_MAX)) place->KeptUnderGone(child, gone);
}

// The flags byte that may stand before a component's class name: marked
// (the writer tells inherited from own), inherited, a child position follows.
uint8_t TReader::ReadFlags()
{
    // A first byte whose high nibble is not kMarked is a class name's length byte, so the reader
    // steps back and reports no flags. A stored child position is read and not used.
    const uint8_t prefix = ReadByte();
    if ((prefix & 0xF0) != kMarked) {
        FStream.Seek(-1, TSeekOrigin::soCurrent);
        return 0;
    }
    if (prefix & kMarkedPosition) ReadInteger();
    return prefix;
}

namespace {

// Deletes a component a failed read made, and takes out of the loaded list
// it and whatever of the list went with it: the children read under it were
// listed after it, and a failed read must not touch them again.
void DeleteMadeComponent(std::vector<TComponent*>& loaded, TComponent* component)
{
    // Later entries are watched before the delete, because deleting the component can free the
    // children it owns. Entries that survive are put back in their original order.
    const auto at = std::find(loaded.begin(), loaded.end(), component);
    std::vector<std::unique_ptr<TFreeWatch>> after;
    if (at != loaded.end())
        for (auto it = std::next(at); it != loaded.end(); ++it) after.push_back(std::make_unique<TFreeWatch>(*it));
    loaded.erase(at, loaded.end());
    delete component;
    for (const auto& watch : after)
        if (!watch->Freed()) loaded.push_back(watch->Watched());
}

} // namespace

// Returns the component read, or null when the element was handed to ReadUnderGone. Children are
// always read with the root as owner, whatever component contains them.
TComponent* TReader::ReadComponent(TComponent* component, TComponent* owner, TComponent* parent, int index)
{
    const TNestingLevel level(*this);
    const uint8_t flags = ReadFlags();
    const bool markedOwn = flags && !(flags & kMarkedInherited);
    std::string className = ReadStr();
    std::string name = ReadStr();
    bool created = false;
    bool apart = false;
    // An existing component of the same name and class is read onto in place. One that
    // StandsApartFrom the element keeps its own identity, and a new component is made for the
    // element and renamed by NameApart.
    if (!component && owner && !name.empty()) {
        TComponent* existing = owner->FindComponent(name);
        // One read this time already: a second element of its name would
        // be read onto it and one component lost.
        if (existing && existing->ComponentState().Contains(TComponentStateItem::csReading))
            throw EReadError("Invalid stream format: two components are named \"" + name + "\"");
        apart = existing && existing->StandsApartFrom(className, markedOwn);
        if (existing && !apart && SameText(existing->ClassType()->Name(), className)) component = existing;
    }
    // A component marked inherited that is not found by name, and that has a parent, no longer
    // exists here. Its element is consumed by ReadUnderGone.
    if (!component && (flags & kMarkedInherited) && parent) {
        ReadUnderGone(owner, parent, name);
        return nullptr;
    }
    if (!component) {
        TComponent* childOwner = parent ? parent->ChildOwner() : nullptr;
        // A parent may nominate a different owner for components created as its children;
        // otherwise the given owner is used.
        TObject* obj = FindClass(className).Create(childOwner ? childOwner : owner);
        component = dynamic_cast<TComponent*>(obj);
        if (!component) {
            delete obj;
            throw EReadError("Invalid stream format");
        }
        created = true;
    }
    try {
        // The stream's name is set before the component joins FLoaded. If SetName throws, a
        // component created here is still deleted.
        if (!apart && component->Name() != name) component->SetName(name);
        component->SetComponentStateFlag(TComponentStateItem::csLoading, true);
        component->SetComponentStateFlag(TComponentStateItem::csReading, true);
        FLoaded.push_back(component);
        // The component is attached to its parent before its properties are read, so setters
        // already see it in place.
        if (parent) component->ReadAsChild(parent, index);
        if (apart) NameApart(component, name);
        ReadProperties(component);
        ReadChildren(FRoot, component);
    } catch (...) {
        // Only a component made by this call is deleted; one that already existed stays, and the
        // root's failure handler clears its flags.
        if (created) DeleteMadeComponent(FLoaded, component);
        throw;
    }
    return component;
}

// While the list is read, FDeferred points at this call's list, so a setter that throws is kept
// for later. Nested calls for collection items use their own lists.
void TReader::ReadProperties(TPersistent* instance)
{
    std::vector<Deferred> deferred;
    {
        TRestoreOnExit keep(FDeferred, &deferred);
        while (!EndOfList()) ReadProperty(instance);
        ReadListEnd();
    }
    // Deferred setters are retried in passes until all succeed. A pass in which every one fails
    // again rethrows the first stored error. Example: with three deferred setters, if pass 1 sets
    // two and pass 2 fails the third again, 1 == 1 and its error is rethrown.
    while (!deferred.empty()) {
        std::vector<Deferred> refused;
        for (Deferred& d : deferred) {
            try {
                d.Set();
            } catch (...) {
                refused.push_back({std::move(d.Set), std::current_exception()});
            }
        }
        if (refused.size() == deferred.size()) std::rethrow_exception(refused.front().Error);
        deferred = std::move(refused);
    }
}

// Outside ReadProperties, when FDeferred is null, a throwing setter propagates at once.
void TReader::Assign(std::function<void()> set)
{
    try {
        set();
    } catch (...) {
        if (!FDeferred) throw;
        FDeferred->push_back({std::move(set), std::current_exception()});
    }
}

void TReader::ReadProperty(TPersistent* instance)
{
    std::string path = ReadStr();
    TPersistent* obj = instance;
    std::string_view rest = path;
    auto notFound = [&](const std::string& part) {
        throw EReadError("Error reading " + Describe(instance) + "." + path + ": Property " + part +
                         " does not exist");
    };
    // Walks a dotted path one class-typed property at a time. "Font.Size" moves to the Font object
    // and then looks up Size on it. A missing or non-object step throws a "does not exist" error
    // that names the full path.
    for (auto dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        std::string part(rest.substr(0, dot));
        const TPropInfo* p = GetPropInfo(obj, part);
        if (!p || p->Kind() != TTypeKind::tkClass) notFound(part);
        auto* next = dynamic_cast<TPersistent*>(p->GetObject(obj));
        if (!next) notFound(part);
        obj = next;
        rest.remove_prefix(dot + 1);
    }
    std::string last(rest);
    const TPropInfo* p = GetPropInfo(obj, last);
    if (p) {
        ReadPropValue(obj, p);
        return;
    }
    // Not published: one of the object's defined properties?
    bool handled = false;
    {
        // FPropName and FCanHandle are set only for this block. A DefineProperty whose name
        // matches reads the value and clears FCanHandle, which is how a match is detected.
        rtl::TRestoreOnExit name(FPropName, last);
        rtl::TRestoreOnExit canHandle(FCanHandle, true);
        DefineAll(obj, *this);
        handled = !FCanHandle;
    }
    if (!handled) notFound(last);
}

void TReader::ReadPropValue(TPersistent* instance, const TPropInfo* prop)
{
    const TTypeInfo* t = prop->PropType();
    // Peeking is safe here because every property value begins with a tag. A read-only class
    // property may still receive a collection, which is filled in place.
    bool inPlace = t->Kind == TTypeKind::tkClass && NextValue() == TValueType::vaCollection;
    if (!prop->IsWritable() && !inPlace) {
        SkipValue();  // read-only properties are never stored; ignore one that is
        return;
    }
    switch (t->Kind) {
    case TTypeKind::tkInteger: case TTypeKind::tkInt64: {
        const int64_t v = ReadInteger();
        Assign([=] { prop->SetOrd(instance, v); });
        break;
    }
    case TTypeKind::tkChar: case TTypeKind::tkWChar: {
        TValueType next = NextValue();
        if (next == TValueType::vaInt8 || next == TValueType::vaInt16 || next == TValueType::vaInt32) {
            const int64_t v = ReadInteger();
            Assign([=] { prop->SetOrd(instance, v); });
        } else {
            std::string s = ReadString();
            std::size_t i = 0;
            // A string value supplies its first code point; an empty string gives 0.
            const int64_t v = s.empty() ? 0 : static_cast<int64_t>(NextUTF8(s, i));
            Assign([=] { prop->SetOrd(instance, v); });
        }
        break;
    }
    case TTypeKind::tkEnumeration: {
        TValueType next = NextValue();
        if (next == TValueType::vaInt8 || next == TValueType::vaInt16 || next == TValueType::vaInt32) {
            int64_t v = ReadInteger();
            // An integer ordinal must index an existing enum name; a name must be known, since
            // GetEnumValue's negative result is rejected.
            if (v < 0 || v >= static_cast<int64_t>(t->EnumNames.size())) InvalidValue();
            Assign([=] { prop->SetOrd(instance, v); });
        } else {
            int64_t v = GetEnumValue(t, ReadIdent());
            if (v < 0) InvalidValue();
            Assign([=] { prop->SetOrd(instance, v); });
        }
        break;
    }
    case TTypeKind::tkSet: {
        const auto v = static_cast<int64_t>(ReadSet(t));
        Assign([=] { prop->SetOrd(instance, v); });
        break;
    }
    case TTypeKind::tkFloat: {
        const auto v = ReadFloat();
        Assign([=] { prop->SetFloat(instance, v); });
        break;
    }
    case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString:
    case TTypeKind::tkUString:
        Assign([instance, prop, v = ReadString()] { prop->SetStr(instance, v); });
        break;
    case TTypeKind::tkVariant: Assign([instance, prop, v = ReadVariant()] { prop->SetVariant(instance, v); }); break;
    case TTypeKind::tkClass:
        switch (NextValue()) {
        // A nil reference is set at once, not through Assign, so it is never deferred.
        case TValueType::vaNil:
            ReadValue();
            prop->SetObject(instance, nullptr);
            break;
        case TValueType::vaIdent:
            // The reference is only recorded here; ResolveFixups sets it once the whole tree has
            // been read.
            FFixups.push_back({instance, prop, ReadIdent()});
            break;
        case TValueType::vaCollection: {
            auto* coll = dynamic_cast<TCollection*>(prop->GetObject(instance));
            if (!coll) InvalidValue();
            ReadCollection(coll);
            break;
        }
        default: InvalidValue();
        }
        break;
    case TTypeKind::tkMethod:
        // Handlers are bound by the program, not by name from a stream.
        SkipValue();
        break;
    default: InvalidValue();
    }
}

// Clear runs inside the update bracket, so the stream's items replace the existing ones. EndUpdate
// runs on both the normal and the exception path.
void TReader::ReadCollection(TCollection* collection)
{
    if (ReadValue() != TValueType::vaCollection) InvalidValue();
    const TNestingLevel level(*this);
    collection->BeginUpdate();
    try {
        collection->Clear();
        while (!EndOfList()) {
            TValueType t = NextValue();
            // An item may be preceded by an integer; it is consumed and ignored.
            if (t == TValueType::vaInt8 || t == TValueType::vaInt16 || t == TValueType::vaInt32) ReadInteger();
            ReadListBegin();
            TCollectionItem* item = collection->Add();
            ReadProperties(item);
        }
        ReadListEnd();
    } catch (...) {
        collection->EndUpdate();
        throw;
    }
    collection->EndUpdate();
}

// Stream names are gathered once per root read, since ReadRootComponent resets them. The new name
// must avoid every name anywhere in the stream. The taken name maps in lower case to the new one,
// so ResolveFixups redirects references.
void TReader::NameApart(TComponent* component, const std::string& taken)
{
    if (!FStreamNames) FStreamNames = CollectStreamNames();
    component->TakeNameApart(taken, [this](const std::string& name) { return FStreamNames->count(name) > 0; });
    FRenamed[LowerCase(taken)] = component->Name();
}

// The names every element of the stream holds (lower case): read from the
// root's element on, the position kept.
std::set<std::string> TReader::CollectStreamNames()
{
    const int64_t at = FStream.Position();
    std::set<std::string> names;
    // The tree is scanned from just after the signature, and the caller's position is restored on
    // both paths.
    FStream.SetPosition(FStart);
    try {
        SkipComponent(names);
    } catch (...) {
        FStream.SetPosition(at);
        throw;
    }
    FStream.SetPosition(at);
    return names;
}

// Consumes one component element in the same layout ReadComponent reads. It collects lower-cased
// names of the element and all its descendants without creating anything.
void TReader::SkipComponent(std::set<std::string>& names)
{
    const TNestingLevel level(*this);
    ReadFlags();
    ReadStr();
    if (std::string name = ReadStr(); !name.empty()) names.insert(LowerCase(name));
    while (!EndOfList()) {
        ReadStr();
        SkipValue();
    }
    ReadListEnd();
    while (!EndOfList()) SkipComponent(names);
    ReadListEnd();
}

void TReader::ResolveFixups()
{
    for (const Fixup& f : FFixups) {
        TComponent* target = nullptr;
        // "Owner" always means the root. "A.B" looks up A as the root or a global component and
        // then finds B in it. A bare name goes through the rename map and is searched in the root,
        // falling back to the root itself.
        if (SameText(f.Name, "Owner")) {
            target = FRoot;
        } else if (auto dot = f.Name.find('.'); dot != std::string::npos) {
            std::string ownerName = f.Name.substr(0, dot);
            TComponent* owner = SameText(FRoot->Name(), ownerName) ? FRoot : FindGlobalComponent(ownerName);
            if (owner) target = owner->FindComponent(f.Name.substr(dot + 1));
        } else {
            // The stream's references to a component read under another
            // name meant that component.
            auto renamed = FRenamed.find(LowerCase(f.Name));
            target = FRoot->FindComponent(renamed == FRenamed.end() ? f.Name : renamed->second);
            if (!target && SameText(FRoot->Name(), f.Name)) target = FRoot;
        }
        // A name that finds nothing leaves the property as it was.
        if (target) {
            try {
                f.Prop->SetObject(f.Instance, target);
            } catch (const EPropertyConvertError&) {
                // A target of the wrong type for the property becomes the generic invalid-value
                // error.
                InvalidValue();
            }
        }
    }
    FFixups.clear();
}

void TReader::DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                             const std::function<void(TWriter&)>&, bool)
{
    // Only the first matching definition consumes the value; clearing FCanHandle makes later
    // definitions with the same name do nothing.
    if (FCanHandle && readData && SameText(name, FPropName)) {
        FCanHandle = false;
        readData(*this);
    }
}

void TReader::DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                                   const std::function<void(TStream&)>&, bool)
{
    if (FCanHandle && readData && SameText(name, FPropName)) {
        FCanHandle = false;
        TMemoryStream data;
        // The binary payload is copied into a rewound memory stream before the callback runs, so
        // the callback cannot read past it.
        ReadBinaryInto(data);
        readData(data);
    }
}

// --- whole components ---------------------------------------------------------------

void WriteComponentToStream(TStream& stream, TComponent* instance)
{
    // Convenience wrapper: a fresh writer per call writes the signature and the whole tree under
    // instance.
    TWriter writer(stream);
    writer.WriteRootComponent(instance);
}

TComponent* ReadComponentFromStream(TStream& stream, TComponent* instance, TComponent* owner)
{
    // Convenience wrapper: with a null instance the stream's root class is created under owner;
    // otherwise the stream is read onto instance.
    TReader reader(stream);
    return reader.ReadRootComponent(instance, owner);
}

} // namespace rtl
