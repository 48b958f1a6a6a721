// The binary component stream: components with their published (and
// defined) properties as tagged values.  Byte format, all integers
// little-endian, a short string being a length byte and that many bytes:
//   "TPF0", class name, component name (short strings), then properties as
//   name (short string; "Font.Name" inside an object property) + value tag
//   + value, vaNull ending them, then the child components and a vaNull
//   ending that list.
// Values equal to their defaults are not written (see IsDefaultPropValue),
// nor read-only properties.  Floats travel as 10-byte extended precision,
// encoded explicitly so that the bytes do not depend on the machine.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"

namespace rtl {

// The flags byte a component's element may start with (its high half all
// ones): the writer marks each child of a root with an ancestor as
// inherited or as the root's own; a child position may follow.
constexpr uint8_t kMarked = 0xF0;
constexpr uint8_t kMarkedInherited = 0x01;
constexpr uint8_t kMarkedPosition = 0x02;

class TReader;
class TWriter;
class TCollection;

enum class TValueType : uint8_t {
    vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
    vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
    vaInt64, vaUTF8String, vaDouble
};

// 10-byte extended precision: 64-bit mantissa with explicit integer bit,
// 15-bit exponent (bias 16383), sign.
void ExtendedToBytes(long double value, uint8_t out[10]);
long double BytesToExtended(const uint8_t in[10]);

// What the string writer chooses for a text: vaString (up to 255 characters
// below 128), vaLString (longer, below 128), vaUTF8String (some character
// at 128 or above and fewer UTF-8 bytes than twice the UTF-16 length),
// vaWString otherwise.
TValueType StringValueType(const std::string& utf8);

class TFiler {
public:
    explicit TFiler(TStream& stream) : FStream(stream) {}
    virtual ~TFiler() = default;
    TStream& Stream() { return FStream; }
    TComponent* Root() const { return FRoot; }
    void SetRoot(TComponent* root) { FRoot = root; }
    // The object whose values the one being written differs from (an
    // inherited template's object), or nullptr.  A defined property that is
    // empty is still written over an ancestor whose value is not, so that
    // the emptied value reads back empty.
    const TPersistent* Ancestor() const { return FAncestor; }
    void SetAncestor(const TPersistent* ancestor) { FAncestor = ancestor; }
    // The largest binary value (vaBinary, in bytes) the stream carries: the
    // writer refuses a larger one with EWriteError and the reader with
    // EReadError, both "Binary data too long", before its room is taken.
    void SetMaxBinaryBytes(int64_t n) { FMaxBinary = n; }
    int64_t MaxBinaryBytes() const { return FMaxBinary; }
    // The longest string the stream carries, in bytes as stored (a wide
    // string's UTF-16 bytes): the writer refuses a longer one with
    // EWriteError and the reader with EReadError, both "String too long",
    // before it is written or its room is taken.
    void SetMaxStringBytes(int64_t n) { FMaxString = n; }

    // Stored data beyond the published properties (called from
    // TPersistent::DefineProperties).  hasData tells the writer whether to
    // write the property at all.
    virtual void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                                const std::function<void(TWriter&)>& writeData, bool hasData) = 0;
    virtual void DefineBinaryProperty(const std::string& name,
                                      const std::function<void(TStream&)>& readData,
                                      const std::function<void(TStream&)>& writeData, bool hasData) = 0;

protected:
    TStream& FStream;
    TComponent* FRoot = nullptr;
    const TPersistent* FAncestor = nullptr;
    int64_t FMaxBinary = INT32_MAX;
    int64_t FMaxString = INT32_MAX;
    // Raises the filer's "Binary data too long" for n bytes beyond FMaxBinary.
    // (EReadError when reading, else EWriteError).
    void CheckBinaryLength(int64_t n, bool reading) const;
    // Raises "String too long" for a string of bytes beyond FMaxString.
    void CheckStringLength(int64_t bytes, bool reading) const;
};

class TWriter : public TFiler {
public:
    using TFiler::TFiler;

    void WriteSignature();
    // Signature, then the root with its children (TComponent::GetChildren).
    void WriteRootComponent(TComponent* root);
    void WriteComponent(TComponent* component);
    // Published properties in declaration order, then defined ones.
    void WriteProperties(const TPersistent* instance);
    // Only the defined ones (DefineProperties), without an end marker.
    void WriteDefinedProperties(const TPersistent* instance);
    void WriteCollection(const TCollection* collection);

    void WriteValue(TValueType type);
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }
    void WriteInteger(int64_t value);  // the smallest of vaInt8/16/32, else vaInt64
    void WriteBoolean(bool value);
    void WriteFloat(long double value);  // vaExtended
    void WriteDouble(double value);
    void WriteSingle(float value);
    void WriteCurrency(int64_t scaled);
    void WriteDate(double value);
    void WriteString(const std::string& utf8);  // kind by StringValueType
    void WriteIdent(const std::string& ident);
    void WriteSet(const TTypeInfo* setType, uint64_t mask);
    void WriteVariant(const Variant& value);
    void WriteBinary(std::string_view bytes);
    // A short string without tag (names).
    void WriteStr(const std::string& s);
    void WritePropName(const std::string& name);

    void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                        const std::function<void(TWriter&)>& writeData, bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                              const std::function<void(TStream&)>& writeData, bool hasData) override;

private:
    void WriteProperty(const TPersistent* instance, const TPropInfo* prop);
    void WriteBytes(const void* p, int64_t n) { FStream.WriteBuffer(p, n); }
    std::string FPropPath;  // prefix of nested property names ("Font.")
};

class TReader : public TFiler {
public:
    using TFiler::TFiler;

    // Every string length is also checked against the bytes left (beyond
    // SetMaxStringBytes).
    // Components, collections and lists nest in a stream at most this deep;
    // a deeper one is a damaged or hostile stream, refused with EReadError
    // "Invalid stream format" before its depth can exhaust the stack.
    static constexpr int kMaxNesting = 1000;

    // Raises EReadError "Invalid stream format" unless the stream starts
    // with "TPF0".
    void ReadSignature();
    // Reads a whole component stream.  Without root the component is
    // created from its class name (registered classes only; otherwise
    // EClassNotFound "Class <name> not found") with owner as its owner.
    // Children are created with the root as owner.  After reading, component
    // references are resolved and every component read gets Loaded().
    TComponent* ReadRootComponent(TComponent* root, TComponent* owner = nullptr);
    // Reads properties up to the vaNull that ends them.
    void ReadProperties(TPersistent* instance);
    // Reads one property (name and value): published, dotted or defined.
    // Unknown names raise EReadError "Error reading <object>.<name>:
    // Property <name> does not exist".
    void ReadProperty(TPersistent* instance);
    void ReadCollection(TCollection* collection);

    TValueType ReadValue();
    TValueType NextValue();
    // Whether the next byte is the vaNull ending a list (a property name's
    // length byte may be any value, so it is not checked as a tag).
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    int64_t ReadInteger();
    bool ReadBoolean();
    long double ReadFloat();  // any float or integer value
    std::string ReadString(); // any string value, as UTF-8
    std::string ReadIdent();
    uint64_t ReadSet(const TTypeInfo* setType);
    Variant ReadVariant();
    std::string ReadBinary();
    // A vaBinary value read straight into data (its bytes copied once).
    void ReadBinaryInto(TMemoryStream& data);
    std::string ReadStr();    // a short string without tag
    void SkipValue();

    void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                        const std::function<void(TWriter&)>& writeData, bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                              const std::function<void(TStream&)>& writeData, bool hasData) override;

private:
    struct Fixup {
        TObject* Instance;
        const TPropInfo* Prop;
        std::string Name;
    };
    // One level of nesting for as long as it lives (kMaxNesting).
    class TNestingLevel {
    public:
        explicit TNestingLevel(TReader& reader);
        ~TNestingLevel() { --R.FNesting; }
        TNestingLevel(const TNestingLevel&) = delete;
        TNestingLevel& operator=(const TNestingLevel&) = delete;

    private:
        TReader& R;
    };
    // A component of that name owned by owner is read into; a new one is
    // made with the parent's ChildOwner (else owner) as its owner.  Either
    // is told it is parent's index-th child (ReadAsChild).
    TComponent* ReadComponent(TComponent* component, TComponent* owner, TComponent* parent = nullptr, int index = 0);
    // Reads the children up to the vaNull ending them.
    void ReadChildren(TComponent* owner, TComponent* parent);
    void ReadPropValue(TPersistent* instance, const TPropInfo* prop);
    // Assigns a value read: one the object refuses now is kept and tried
    // again once the object's other properties are read (a sibling later in
    // the stream may be what makes it possible); refused again, it raises.
    void Assign(std::function<void()> set);
    void AssignDeferred();
    void ResolveFixups();
    [[noreturn]] void InvalidValue();
    // The count of a length-prefixed value (string, binary, wide string):
    // damage when negative or when count * unitBytes passes the bytes left,
    // found before any room is taken (four bytes could ask for 2 GB).
    int32_t ReadLength(int unitBytes);
    void ReadBytes(void* p, int64_t n) { FStream.ReadBuffer(p, n); }
    uint8_t ReadByte();
    uint8_t ReadFlags();
    // Names a component whose element's name (taken) another component
    // held, and notes it for the references to taken.
    void NameApart(TComponent* component, const std::string& taken);
    std::set<std::string> CollectStreamNames();
    // The rest of an element marked as inherited that names no component
    // under parent (PlaceUnderGone): its values skipped, its inherited
    // children found left where they are, those not found gone too, its
    // own children read under the place parent gives, or all skipped.
    void ReadUnderGone(TComponent* owner, TComponent* parent, const std::string& gone);
    void ReadChildOfGone(TComponent* owner, TComponent* parent, TComponent* place, const std::string& gone);
    void SkipComponent(std::set<std::string>& names);

    int FNesting = 0;
    std::vector<Fixup> FFixups;
    // Where the root's element starts, the names the stream's elements hold
    // (collected once needed), and the components read under another name
    // than their element's (its name in lower case to theirs).
    int64_t FStart = 0;
    std::optional<std::set<std::string>> FStreamNames;
    std::map<std::string, std::string> FRenamed;
    struct Deferred {
        std::function<void()> Set;
        std::exception_ptr Error;
    };
    std::vector<Deferred>* FDeferred = nullptr;  // the object being read's, while its properties are
    std::vector<TComponent*> FLoaded;
    std::string FPropName;  // the defined property being looked for
    bool FCanHandle = false;
};

// Writes a component stream of instance (TStream.WriteComponent).
void WriteComponentToStream(TStream& stream, TComponent* instance);
// Reads one component stream from the stream's position into instance, or
// into a new component of the stream's class owned by owner.
TComponent* ReadComponentFromStream(TStream& stream, TComponent* instance, TComponent* owner = nullptr);

} // namespace rtl
