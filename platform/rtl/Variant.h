// Variant: the tagged value that scripts, report expressions, report
// variables and property access exchange.  Kinds, operators and conversions
// follow the classic automation Variant rules:
//   - Null propagates through arithmetic; Null = Null is true, Null compared
//     with anything else is unequal (and neither less nor greater);
//   - "+" of two strings concatenates, otherwise a string operand is read as
//     a number ("." is the decimal point);
//   - Boolean True is -1 in numeric contexts; "and", "or", "xor", "not" are
//     logical on Booleans and bitwise on integers;
//   - conversion of a float to an integer rounds halves to the even
//     neighbour.
// The three string kinds (8-bit varString, OLE varOleStr, Unicode
// varUString) keep their kind; all hold UTF-8 text here (an unpaired
// surrogate half in its three-byte form; "+" joins a high half and the
// low half that follows into their character).  Copies of a text
// value share its text until one of them changes it (copy on write), so a
// copy costs no text copy and appending to a text nobody else holds is done
// in place (AppendInPlace).
// An object travels as an integer Variant holding its 32-bit handle
// (ObjectHandle in Classes.h), 0 for none.  Such a value knows that it
// refers to an object (IsObjectRef): only it leads to one, so a number
// that happens to equal a handle never reaches that object.  It reads and
// compares as its number; a value computed from it is a plain number.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace rtl {

class TObject;
class Variant;

using TVarType = uint16_t;

// Variant type codes.
enum : TVarType {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varStrArg = 72,
    varString = 256,
    varAny = 257,
    varUString = 258,
    varTypeMask = 4095,
    varArray = 8192,
    varByRef = 16384,
};

RTL_DECLARE_EXCEPTION(EVariantError, Exception)
// "Could not convert variant of type (<from>) into type (<to>)"
RTL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
// "Invalid variant operation"
RTL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
// "Variant or safe array index out of bounds"
RTL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
// "Arithmetic overflow occurred"
RTL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
// "Invalid argument"
RTL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)
// "Invalid variant type"
RTL_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError)

// A text's UTF-16 code units, read in place (valid until the text changes).
// An unpaired surrogate half, kept in its three-byte form in the UTF-8
// text, is one unit.
class TextUnits {
public:
    TextUnits(const char* bytes, const char16_t* units, std::size_t size) : FBytes(bytes), FUnits(units), FSize(size) {}
    std::size_t size() const { return FSize; }
    // Whether every unit is one byte below 0x80 of the text.
    bool Ascii() const { return FUnits == nullptr; }
    char16_t operator[](std::size_t i) const
    {
        return FUnits ? FUnits[i] : static_cast<char16_t>(static_cast<unsigned char>(FBytes[i]));
    }
    // count units from from (both clipped to the text) as UTF-8, halves kept.
    std::string Substr(std::size_t from, std::size_t count) const;

private:
    const char* FBytes;       // an ASCII text: one unit per byte
    const char16_t* FUnits;   // any other text
    std::size_t FSize;
};

// The text of a string Variant, shared by its copies until one of them
// changes it.  Its UTF-16 units are worked out on their first use and kept
// with the text until it changes, so reading one unit, or the count of
// them, costs no conversion of the whole text each time; a unit changed
// in place is written back to the UTF-8 text when that is next read.  (As
// for the text itself, the values sharing a text are used from one thread.)
class VariantText {
public:
    VariantText() = default;
    explicit VariantText(std::string s);
    const std::string& Get() const;
    // The text for changing: copied first while another holder shares it.
    std::string& Unshared();
    bool Shared() const { return FText && FText.use_count() > 1; }
    // The bytes this holder alone keeps (none while the text is shared).
    std::size_t SoleBytes() const;
    TextUnits Units() const;
    // Replaces unit i (< Units().size()), the text copied first while
    // another holder shares it.
    void SetUnit(std::size_t i, char16_t unit);
    // Appends text (a trailing high half and a leading low half joined),
    // the text copied first while another holder shares it.  The UTF-16
    // form already worked out is carried on, so that a text built by
    // appending is not converted whole again after each append.
    void Append(std::string_view text);
    // Keeps the first count bytes of a text of ASCII characters (count <
    // its size), the text copied first while another holder shares it; it
    // stays known as ASCII, so its units need no new scan.
    void TruncateAscii(std::size_t count);

private:
    struct Data;
    Data* Own();
    std::shared_ptr<Data> FText;
};

// An automation object reached by late binding (held by varDispatch).
class IDispatchObject {
public:
    virtual ~IDispatchObject() = default;
    virtual Variant GetProperty(const std::string& name, const std::vector<Variant>& args) = 0;
    virtual void SetProperty(const std::string& name, const std::vector<Variant>& args,
                             const Variant& value) = 0;
    virtual Variant Call(const std::string& name, const std::vector<Variant>& args) = 0;
};

// The bytes the texts and arrays of all Variants of the process hold
// together (their storage, not counting copies that share it): what a
// caller that bounds the memory of the values it makes checks.
int64_t VariantHeldBytes();
// Called with the bytes a text is about to take to build its UTF-16 units
// or to copy itself before a change; it may raise to refuse them (the
// script interpreter checks its value budget).  None by default.
using TVariantGrowthCheck = void (*)(uint64_t bytes);
void SetVariantGrowthCheck(TVariantGrowthCheck check);
// Raises EConvertError ("'text' is not a valid floating point value", as
// StrToFloat does) when value, read from text, is finite but beyond the
// range of a double: a value's float never becomes infinity from a text.
void CheckFloatTextRange(std::string_view text, long double value);

class Variant {
public:
    Variant() = default;
    Variant(bool b) : FType(varBoolean) { FV.b = b; }
    Variant(int8_t v) : FType(varShortInt) { FV.i = v; }
    Variant(uint8_t v) : FType(varByte) { FV.i = v; }
    Variant(int16_t v) : FType(varSmallint) { FV.i = v; }
    Variant(uint16_t v) : FType(varWord) { FV.i = v; }
    Variant(int32_t v) : FType(varInteger) { FV.i = v; }
    Variant(uint32_t v) : FType(varLongWord) { FV.i = v; }
    Variant(long v) : FType(varInt64) { FV.i = v; }
    Variant(long long v) : FType(varInt64) { FV.i = v; }
    Variant(float v) : FType(varSingle) { FV.d = v; }
    Variant(double v) : FType(varDouble) { FV.d = v; }
    Variant(long double v) : FType(varDouble) { FV.d = static_cast<double>(v); }
    // Texts become Unicode strings (varUString).
    Variant(const char* s) : FType(varUString), FStr(std::string(s)) {}
    Variant(std::string s) : FType(varUString), FStr(std::move(s)) {}
    Variant(std::string_view s) : FType(varUString), FStr(std::string(s)) {}
    Variant(std::u16string_view s);
    explicit Variant(std::shared_ptr<IDispatchObject> d);

    static Variant Null();
    static Variant Empty() { return {}; }
    static Variant FromDate(double dt);
    static Variant FromCurrency(long double value);   // rounded to 4 decimals, halves to even
    static Variant FromCurrencyScaled(int64_t scaled);  // value * 10000
    static Variant AnsiString(std::string s);           // varString
    static Variant OleStr(std::string s);               // varOleStr
    static Variant UString(std::string s);              // varUString
    // The object's handle as a 32-bit integer Variant (0 for nullptr).
    static Variant FromObject(const TObject* obj);
    // A reference to the object of that handle (0: none), whether or not
    // it is alive: what a number explicitly cast to a class gives.
    static Variant ObjectRef(int32_t handle);

    // The type code (varArray | element type for arrays).
    TVarType VarType() const;
    // An array is never empty, whatever its elements hold.
    bool IsEmpty() const { return FType == varEmpty && !FArray; }
    bool IsNull() const { return FType == varNull; }
    bool IsBoolean() const { return FType == varBoolean; }
    bool IsString() const;    // any of the three string kinds
    bool IsOrdinal() const;   // integer kinds and Boolean
    bool IsInteger() const;   // integer kinds
    bool IsFloat() const;     // Single, Double, Currency, Date
    bool IsNumeric() const;   // integer kinds, floats (Boolean excluded)
    bool IsArray() const { return FArray != nullptr; }
    bool IsDispatch() const { return FType == varDispatch; }
    // Whether the value refers to an object (FromObject, ObjectRef), also
    // one freed since.
    bool IsObjectRef() const { return FObjectRef; }

    // Conversions.  Null (and arrays) raise EVariantTypeCastError, Empty
    // gives 0, False or "".  Integers from floats round halves to even;
    // out-of-range values raise EVariantOverflowError.
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    bool AsBoolean() const;       // numbers: non-zero; texts: "True"/"False" or a number
    double AsDouble() const;
    long double AsExtended() const;
    int64_t AsCurrencyScaled() const;  // value * 10000
    double AsDate() const;        // texts are read as dates (short date format) or numbers
    std::string AsString() const; // UTF-8
    // The text of a string value without copying it ("" for other kinds).
    const std::string& TextRef() const;
    std::u16string AsU16String() const;
    std::shared_ptr<IDispatchObject> AsDispatch() const;
    // The object a reference leads to (nullptr for a freed one); Empty,
    // Null and the number 0 stand for none (nullptr).  Any other value is
    // no object: EVariantInvalidOpError.  Every use of a value as an object
    // goes through here.
    TObject* AsObject() const;

    // Converts to the given type code (element type codes only).
    Variant AsType(TVarType type) const;

    // Whether "*this + b" concatenates texts (a text and a text or Empty,
    // or Empty and a text) rather than computing a number or Null.
    bool ConcatenatesWith(const Variant& b) const;
    // Appends b in place when "*this + b" concatenates (a text and a text or
    // Empty, or Empty and a text), giving the kind "+" gives; the text is
    // copied first only while another Variant shares it, so a loop of
    // appends to one holder grows in amortised linear time.  Returns false,
    // changing nothing, when "+" would compute a number or Null instead.
    bool AppendInPlace(const Variant& b);
    // Appends text to a string value in place, keeping its kind (string
    // values only; EVariantInvalidOpError otherwise).
    void AppendText(std::string_view text);
    // Keeps the first count UTF-16 units of a string value: in place for
    // a text of ASCII characters (string values only).
    void TruncateUnits(std::size_t count);
    // Whether another Variant shares this value's text.
    bool SharesText() const { return FStr.Shared(); }
    // The UTF-16 units of a string value (none for other kinds), and unit
    // i (0-based, < Units().size()) replaced in place.
    TextUnits Units() const;
    void SetUnit(std::size_t i, char16_t unit);

    // Variant arrays.  Indexes are checked against the bounds
    // (EVariantBadIndexError); dimension numbers are 1-based.
    int DimCount() const;
    int32_t LowBound(int dim) const;
    int32_t HighBound(int dim) const;
    Variant GetElement(const std::vector<int32_t>& indexes) const;
    void SetElement(const std::vector<int32_t>& indexes, const Variant& value);
    Variant operator[](int32_t index) const { return GetElement({index}); }
    // Sets the last dimension's high bound, keeping the elements that stay.
    void Redim(int32_t highBound);
    // The bytes that letting go of this value would give back: its text or
    // array, with what the array's cells hold, where no other value shares
    // them.
    uint64_t SoleHeldBytes() const;
    // Empties every cell of an array no other value shares, keeping its
    // bounds and room; false (nothing changed) for a shared array or none.
    bool BlankCellsInPlace();

    friend bool SameValue(const Variant& a, const Variant& b);  // same type and value
    friend Variant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elementType);

private:
    friend struct VariantAccess;
    struct ArrayData;

    TVarType FType = varEmpty;
    bool FObjectRef = false;   // an integer holding an object's handle
    union {
        int64_t i;
        double d;
        bool b;
    } FV{0};
    VariantText FStr;
    std::shared_ptr<ArrayData> FArray;
    std::shared_ptr<IDispatchObject> FDispatch;

    ArrayData& MutableArray();
    void CutShared(int32_t highBound);
    int64_t IntegerOf(TVarType target) const;
};

// Variant arrays: bounds lists low and high bound per dimension.
Variant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elementType);
Variant VarArrayOf(const std::vector<Variant>& values);   // 0-based, varVariant elements
int VarArrayDimCount(const Variant& v);
int32_t VarArrayLowBound(const Variant& v, int dim);
int32_t VarArrayHighBound(const Variant& v, int dim);
void VarArrayRedim(Variant& v, int32_t highBound);

// Helpers in the customary form.
inline TVarType VarType(const Variant& v) { return v.VarType(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
inline bool VarIsStr(const Variant& v) { return v.IsString(); }
// The text of a value; Null gives "".
std::string VarToStr(const Variant& v);
std::string VarToStrDef(const Variant& v, const std::string& def);
Variant VarAsType(const Variant& v, TVarType type);
// "Integer", "UnicodeString", "Array of Variant", ...
std::string VarTypeAsText(TVarType type);

// Operators.  Null operands give Null (and/or follow three-valued logic);
// arrays raise EVariantInvalidOpError.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);  // always a float
Variant operator-(const Variant& a);
Variant VarIntDiv(const Variant& a, const Variant& b);  // div
Variant VarMod(const Variant& a, const Variant& b);     // mod
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);

enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// vrNotEqual when exactly one side is Null.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);

bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

} // namespace rtl
