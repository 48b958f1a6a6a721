// Set values as member texts and back, over registry enumerations and
// integer subranges.
#include <gtest/gtest.h>

#include "dbgrids/ucl/UclRTTI.h"
#include "platform/rtl/Collections.h"

using namespace ucl;

namespace {

// The five members take ordinals 0 to 4, so a set of them uses bits 0 to 4 of a mask: cpRed is bit
// 0 and cpGrey is bit 4.
enum class TColourPick { cpRed, cpGreen, cpBlue, cpCyan, cpGrey };
// The names are listed in ordinal order. Their place in the list is the ordinal that SetToText
// writes and TextToSet reads back.
RTL_ENUM(TColourPick, "cpRed", "cpGreen", "cpBlue", "cpCyan", "cpGrey")
using TColourPicks = rtl::Set<TColourPick>;
// Registers the set type over TColourPick. SetType hands its record to the text functions, and the
// declaration test shows this set stored as otSLong.
RTL_SET(TColourPicks, TColourPick)

const rtl::TTypeInfo* SetType() { return RtlTypeInfoOf(static_cast<TColourPicks*>(nullptr)); }

// Builds the integer form of a set for the text functions. For example, {cpRed, cpBlue} is bit 0
// plus bit 2, which is 5.
uint64_t Mask(std::initializer_list<TColourPick> picks) { return TColourPicks(picks).ToMask(); }

} // namespace

// The third argument of SetToText wraps the text in brackets. The fourth joins runs of adjacent
// members into "first .. last".
TEST(UclRTTI, SetToTextPlainRangedAndBracketed)
{
    // cpGreen, cpBlue and cpCyan are bits 1 to 3, so v is 0x0E.
    uint64_t v = Mask({TColourPick::cpGreen, TColourPick::cpBlue, TColourPick::cpCyan});
    EXPECT_EQ(SetToText(SetType(), v), "cpGreen, cpBlue, cpCyan");
    // With ranging on, the three adjacent ordinals 1, 2 and 3 collapse to one range.
    EXPECT_EQ(SetToText(SetType(), v, false, true), "cpGreen .. cpCyan");
    EXPECT_EQ(SetToText(SetType(), v, true, false), "[cpGreen, cpBlue, cpCyan]");
    // cpRed (0) and cpBlue (2) are not adjacent, because cpGreen is missing. So ranging leaves
    // them as a list.
    EXPECT_EQ(SetToText(SetType(), Mask({TColourPick::cpRed, TColourPick::cpBlue}), true, true), "[cpRed, cpBlue]");
    // An empty set writes no text at all. Only the bracketed form shows "[]".
    EXPECT_EQ(SetToText(SetType(), 0), "");
    EXPECT_EQ(SetToText(SetType(), 0, true), "[]");
}

TEST(UclRTTI, TextToSetIgnoresCaseAndNamesTheUnknown)
{
    // An empty bracketed list reads back as mask 0.
    EXPECT_EQ(TextToSet(SetType(), "[]"), 0u);
    // Names are matched ignoring letter case. Both upper and lower case resolve to the registered
    // members.
    EXPECT_EQ(TextToSet(SetType(), "[CPRED, cpblue]"), Mask({TColourPick::cpRed, TColourPick::cpBlue}));
    EXPECT_EQ(TextToSet(SetType(), "cpGreen .. cpCyan"),
              Mask({TColourPick::cpGreen, TColourPick::cpBlue, TColourPick::cpCyan}));
    // A range whose first ordinal is above its last yields no members and raises no error.
    EXPECT_EQ(TextToSet(SetType(), "cpCyan .. cpGreen"), 0u);  // reversed range: nothing
    try {
        // cpPink is not a member, so parsing stops with an EUclRTTIError that quotes the unknown
        // name. FAIL only runs if nothing was thrown.
        TextToSet(SetType(), "[cpRed, cpPink]");
        FAIL() << "no error";
    } catch (const EUclRTTIError& e) {
        EXPECT_EQ(e.Message(), "Unknown identifier 'cpPink'.");
    }
    // Five members give 32 possible masks. Each one must survive a round trip through the
    // bracketed, ranged text unchanged.
    for (uint64_t m = 0; m < 32; ++m) EXPECT_EQ(TextToSet(SetType(), SetToText(SetType(), m, true, true)), m);
}

TEST(UclRTTI, SubrangeBitsFollowTheBitRule)
{
    // 7 .. 8: FirstBit 7, member 7 is bit 7 of byte 0, member 8 bit 0 of byte 1.
    TUclSetTypeInfo sub(TUclOrdinalRangeTypeInfo::Subrange("T78", 7, 8));
    // The set covers members 7 and 8. Those span bit 7 of byte 0 and bit 0 of byte 1, so the value
    // takes two bytes.
    EXPECT_EQ(sub.ValueSize(), 2u);
    uint8_t value[2] = {0xFF, 0xFF};
    // Both bytes start as 0xFF. Any bit left over from before would show in the checks that
    // follow.
    TextToSet(sub, value, "8");
    EXPECT_EQ(value[0], 0x00);  // cleared before the members are set
    EXPECT_EQ(value[1], 0x01);
    // Member 7 adds bit 7 of byte 0, which is 0x80. Member 8 stays at bit 0 of byte 1, which is
    // 0x01.
    TextToSet(sub, value, "[7, 8]");
    EXPECT_EQ(value[0], 0x80);
    EXPECT_EQ(value[1], 0x01);
    // Members 7 and 8 are adjacent, so the ranged form joins them.
    EXPECT_EQ(SetToText(sub, value, true, true), "[7 .. 8]");
    // On an integer subrange, a non-numeric member raises rtl::EConvertError rather than
    // EUclRTTIError.
    EXPECT_THROW(TextToSet(sub, value, "x"), rtl::EConvertError);
    // Members outside the base set no bits, however far the range reaches.
    TextToSet(sub, value, "[-9223372036854775807 .. 9223372036854775807, 3]");
    EXPECT_EQ(value[0], 0x80);
    EXPECT_EQ(value[1], 0x01);
}

// Seventy members need 70 bits, which rounds up to 9 bytes. A uint64_t mask can only carry members
// 0 to 63.
TEST(UclRTTI, AMaskOfAWideSetReadsNoFurtherThanItsValue)
{
    // 70 members: the set's value is 9 bytes, the mask holds the first 64.
    static const rtl::TTypeInfo wide = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 70; ++i) names.push_back("m" + std::to_string(i));
        // The lambda runs once, so the static record and the names it was built from stay fixed
        // for the rest of the run.
        return rtl::TTypeInfo::Enumeration("TWide", names);
    }();
    static const rtl::TTypeInfo wideSet = rtl::TTypeInfo::SetOf("TWideSet", &wide);
    // Bits 3 and 63 are the lowest and highest bits of the mask. Member m63 is the last one a
    // 64-bit mask can reach in this wider set.
    EXPECT_EQ(SetToText(&wideSet, (1ull << 3) | (1ull << 63), true), "[m3, m63]");
    EXPECT_EQ(SetToText(&wideSet, 0, true), "[]");
}

TEST(UclRTTI, OrdinalTextsAndBitArrays)
{
    // This is the enumeration record itself, not the set over it.
    const rtl::TTypeInfo* e = RtlTypeInfoOf(static_cast<TColourPick*>(nullptr));
    EXPECT_EQ(OrdinalToText(e, 2), "cpBlue");
    // An ordinal past the last member (4) gives a message text instead of an exception.
    EXPECT_EQ(OrdinalToText(e, 7), "Value out of range (ordinal=7).");
    uint32_t words[2] = {0, 0};
    // Bit 33 falls in 32-bit word 33 / 32 = 1, at bit 33 % 32 = 1. That word therefore becomes 2.
    SetBitInArray(words, 33);
    EXPECT_EQ(words[1], 2u);
    EXPECT_TRUE(TestBitInArray(words, 33));
    // Bit 32 would be bit 0 of word 1, which was never set.
    EXPECT_FALSE(TestBitInArray(words, 32));
}

TEST(UclRTTI, DumpsAndDeclarations)
{
    auto set = TypeInfoWrapper(SetType());
    TUclStringDumpWriter dump;
    set->WriteDump(dump);
    // The size check comes first, so the indexed reads below cannot run past the end.
    ASSERT_GE(dump.Lines.size(), 6u);
    EXPECT_EQ(dump.Lines[0], "Name: TColourPicks");
    EXPECT_EQ(dump.Lines[1], "Type kind: tkSet");
    // After the set's own lines, the base type's dump follows, indented two spaces under "Based
    // on: ".
    EXPECT_EQ(dump.Lines[4], "Based on: ");
    EXPECT_EQ(dump.Lines[5], "  Name: TColourPick");
    EXPECT_EQ(dump.Lines.back(), "  Names: (cpRed, cpGreen, cpBlue, cpCyan, cpGrey)");
    TUclStringDumpWriter decl;
    set->WriteDeclaration(decl);
    TypeInfoWrapper(RtlTypeInfoOf(static_cast<TColourPick*>(nullptr)))->WriteDeclaration(decl);
    // Float and string types are declared by their record name. Double gives "type Double", while
    // AnsiString gets an unsupported-declaration comment line.
    TypeInfoWrapper(rtl::TypeInfoDouble())->WriteDeclaration(decl);
    TypeInfoWrapper(rtl::TypeInfoAnsiString())->WriteDeclaration(decl);
    ASSERT_EQ(decl.Lines.size(), 4u);
    EXPECT_EQ(decl.Lines[0], "TColourPicks = set of TColourPick; // otSLong");
    EXPECT_EQ(decl.Lines[1], "TColourPick = (cpRed, cpGreen, cpBlue, cpCyan, cpGrey); // otUByte");
    EXPECT_EQ(decl.Lines[2], "Double = type Double;");
    // rfind with start 0 checks that the line begins with the given text.
    EXPECT_EQ(decl.Lines[3].rfind("// Declaration for '", 0), 0u);
    TUclStringDumpWriter cls;
    // Even a class with no published properties of its own writes a full declaration that closes
    // with "end;".
    TUclClassTypeInfo(rtl::TCollectionItem::StaticClassInfo()).WriteDeclaration(cls);
    EXPECT_EQ(cls.Lines.back(), "end;");
}

namespace {

// A small described hierarchy: a pet with two properties, a dog adding
// three of its own (one read-only, one with a default, one with a stored
// test).
class TRttiPet : public rtl::TPersistent {
    // Registers TRttiPet in the class registry with rtl::TPersistent as its parent.
    // TUclClassTypeInfo reads this link back through Parent.
    RTL_CLASS(TRttiPet, rtl::TPersistent)
public:
    int32_t Legs() const { return FLegs; }
    void SetLegs(int32_t v) { FLegs = v; }
    std::string Nick() const { return FNick; }
    void SetNick(std::string v) { FNick = std::move(v); }

private:
    // A new pet has 4 legs and an empty nick.
    int32_t FLegs = 4;
    std::string FNick;
};

class TRttiDog : public TRttiPet {
    RTL_CLASS(TRttiDog, TRttiPet)
public:
    TColourPick Coat() const { return FCoat; }
    void SetCoat(TColourPick v) { FCoat = v; }
    // Age has no setter, so its property is read-only and its writer comes out as the constant 0.
    int32_t Age() const { return 3; }
    bool Barks() const { return FBarks; }
    void SetBarks(bool v) { FBarks = v; }
    // The Barks property is stored only while the dog does not bark. IsStored asks this method on
    // the instance.
    bool BarksStored() const { return !FBarks; }

private:
    // The coat starts at cpGrey, which is ordinal 4. This is the same value the Coat property
    // declares as its default.
    TColourPick FCoat = TColourPick::cpGrey;
    bool FBarks = false;
};

// Accessors of every kind: a field, virtual getters, a stored constant.
class TRttiCat : public TRttiPet {
    RTL_CLASS(TRttiCat, TRttiPet)
public:
    // A public field, so the property reads it by its offset in the object rather than through a
    // getter.
    int32_t Lives = 9;
    // Virtual getters, so these properties read through a virtual-table slot instead of a fixed
    // address.
    virtual bool Purrs() const { return true; }
    virtual int32_t Naps() const { return 2; }
};

// Publishes the cat's three properties. All have readers only, so none of them gets a writer.
RTL_PUBLISHED(TRttiCat)
{
    c.Property("Lives", &TRttiCat::Lives);
    // Stored(false) makes the stored specifier the constant 0, which the dump shows as
    // stored=False.
    c.Property("Purrs", &TRttiCat::Purrs).Stored(false);
    c.Property("Naps", &TRttiCat::Naps);
}

// TRttiPet's list is given after TRttiCat's. The inherited-property tests still reach Legs and
// Nick through the parent.
RTL_PUBLISHED(TRttiPet)
{
    c.Property("Legs", &TRttiPet::Legs, &TRttiPet::SetLegs);
    c.Property("Nick", &TRttiPet::Nick, &TRttiPet::SetNick);
}

RTL_PUBLISHED(TRttiDog)
{
    // Default(cpGrey) records ordinal 4. The Case table below expects exactly that.
    c.Property("Coat", &TRttiDog::Coat, &TRttiDog::SetCoat).Default(TColourPick::cpGrey);
    c.Property("Age", &TRttiDog::Age);
    // A stored method in place of a constant makes StoredType report pskStaticMethod.
    c.Property("Barks", &TRttiDog::Barks, &TRttiDog::SetBarks).Stored(&TRttiDog::BarksStored);
}

} // namespace

TEST(UclRTTI, ClassWrapperEnumeratesOwnThenInheritedProperties)
{
    // The wrapper is built from the class record alone, with no type-info record.
    TUclClassTypeInfo dog(TRttiDog::StaticClassInfo());
    EXPECT_EQ(dog.Name(), "TRttiDog");
    // PropertyCount counts the dog's own three properties. TotalPropertyCount adds the pet's two.
    EXPECT_EQ(dog.PropertyCount(), 3);
    EXPECT_EQ(dog.TotalPropertyCount(), 5);
    ASSERT_NE(dog.Parent(), nullptr);
    EXPECT_EQ(dog.Parent()->Name(), "TRttiPet");
    // The own properties first, then the parent's.
    std::vector<std::string> names;
    // Indices 0 to 2 are the dog's own properties, and 3 and 4 are inherited.
    for (int i = 0; i < dog.TotalPropertyCount(); ++i) names.push_back(dog.Properties(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Coat", "Age", "Barks", "Legs", "Nick"}));
    // An index outside 0 to 4 returns nullptr at either end rather than failing.
    EXPECT_EQ(dog.Properties(5), nullptr);
    EXPECT_EQ(dog.Properties(-1), nullptr);

    // By name, case ignored, inherited included.
    ASSERT_NE(dog.PropNames("legs"), nullptr);
    // A property of type int32_t has its type named "Integer".
    EXPECT_EQ(dog.PropNames("legs")->PropType()->Name(), "Integer");
    EXPECT_EQ(dog.PropNames("Tail"), nullptr);

    // One row per property to check. Properties with no default expect TUclPropInfo::kNone from
    // Default().
    struct Case {
        const char* name;
        std::string typeName;
        bool hasDefault;
        int32_t def;
        TUclPropSpecKind writer, stored;
    } cases[] = {
        {"Coat", "TColourPick", true, 4, TUclPropSpecKind::pskStaticMethod, TUclPropSpecKind::pskConstant},
        // Read-only: the writer is the constant 0.
        {"Age", "Integer", false, TUclPropInfo::kNone, TUclPropSpecKind::pskConstant, TUclPropSpecKind::pskConstant},
        {"Barks", "Boolean", false, TUclPropInfo::kNone, TUclPropSpecKind::pskStaticMethod,
         TUclPropSpecKind::pskStaticMethod},
        {"Nick", "AnsiString", false, TUclPropInfo::kNone, TUclPropSpecKind::pskStaticMethod,
         TUclPropSpecKind::pskConstant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = dog.PropNames(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->PropType()->Name(), c.typeName);
        EXPECT_EQ(p->HasDefault(), c.hasDefault);
        EXPECT_EQ(p->Default(), c.def);
        EXPECT_FALSE(p->HasIndex());
        // Every dog and pet property reads through a getter, so every reader is a static method.
        EXPECT_EQ(p->ReaderType(), TUclPropSpecKind::pskStaticMethod);
        EXPECT_EQ(p->WriterType(), c.writer);
        EXPECT_EQ(p->StoredType(), c.stored);
    }
    // The stored test asks the instance.
    TRttiDog rex;
    auto barks = dog.PropNames("Barks");
    // rex starts with FBarks false, so BarksStored returns true and the property counts as stored.
    EXPECT_TRUE(barks->IsStored(&rex));
    rex.SetBarks(true);
    EXPECT_FALSE(barks->IsStored(&rex));
    // With no Stored call at all, the stored specifier is the constant 1, meaning True.
    EXPECT_EQ(dog.PropNames("Nick")->StoredValue(), 1u);
    // NameIndex is the place within the declaring class's own list. Legs is fourth overall but
    // first in TRttiPet.
    EXPECT_EQ(dog.PropNames("Legs")->NameIndex(), 0);  // in TRttiPet's list

    // The wrapper of a class property's type, and an enumeration's width.
    auto coat = dog.PropNames("Coat")->PropType();
    // PropType returns an owning wrapper, so coat has to stay alive while coatEnum is used.
    auto* coatEnum = dynamic_cast<TUclEnumerationTypeInfo*>(coat.get());
    ASSERT_NE(coatEnum, nullptr);
    // Five members fit in an unsigned byte, and the highest ordinal is 4.
    EXPECT_EQ(coatEnum->OrdinalType(), rtl::TOrdType::otUByte);
    EXPECT_EQ(coatEnum->MaxValue(), 4);
}

TEST(UclRTTI, ShortStringAndOrdinalWrappers)
{
    auto s = TypeInfoWrapper(rtl::TypeInfoShortString());
    auto* str = dynamic_cast<TUclStringTypeInfo*>(s.get());
    ASSERT_NE(str, nullptr);
    // The predefined short string type allows 255 characters.
    EXPECT_EQ(str->MaxLength(), 255);
    TUclStringDumpWriter dump, decl;
    s->WriteDump(dump);
    s->WriteDeclaration(decl);
    EXPECT_EQ(dump.Lines.back(), "Max length: 255");
    // A named short string is declared as string[length].
    EXPECT_EQ(decl.Lines, (std::vector<std::string>{"ShortString = string[255];"}));

    auto w = TypeInfoWrapper(rtl::TypeInfoWord());
    auto* word = dynamic_cast<TUclOrdinalRangeTypeInfo*>(w.get());
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->OrdinalType(), rtl::TOrdType::otUWord);
    // Word spans 0 to 65535 and is stored as an unsigned word.
    EXPECT_EQ(word->MaxValue(), 65535);
    // A set is an ordinal type too: its dump names its width.
    auto set = TypeInfoWrapper(SetType());
    // The set wrapper derives from the ordinal wrapper. That is why its declaration can name a
    // storage width.
    ASSERT_NE(dynamic_cast<TUclOrdinalTypeInfo*>(set.get()), nullptr);
}

namespace {

// Formats an access value the way dumps and declarations print it: "$" followed by 16 upper-case
// hex digits with leading zeros, so 0x28 becomes "$0000000000000028". The 24-byte buffer holds
// those 17 characters and the terminator.
std::string HexAccess(uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%.16llX", static_cast<unsigned long long>(v));
    return buf;
}

// Matches the text anywhere inside a line, so the checks do not depend on line positions or
// surrounding text.
bool HasLine(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// A raw access value is decoded by these rules. 0 and 1 are the constants False and True, and any
// other value without a flag bit is a static method's address. A flag bit marks a field offset or
// a virtual-table offset, and the flag is stripped from Value.
TEST(UclRTTI, AccessValuesDecodeToFieldVirtualStaticAndConstant)
{
    // The decoding rules on raw values.
    struct Row {
        uint64_t v;
        TUclPropSpecKind kind;
        uint64_t value;
    } rows[] = {
        {0, TUclPropSpecKind::pskConstant, 0},
        {1, TUclPropSpecKind::pskConstant, 1},
        {2, TUclPropSpecKind::pskStaticMethod, 2},
        {0x55AA00001234ull, TUclPropSpecKind::pskStaticMethod, 0x55AA00001234ull},
        {rtl::TPropInfo::kAccessField | 0x28, TUclPropSpecKind::pskField, 0x28},
        {rtl::TPropInfo::kAccessVirtual | 0x30, TUclPropSpecKind::pskVirtualMethod, 0x30},
    };
    for (const Row& r : rows) {
        // On failure, the raw value is printed to name the row that failed.
        EXPECT_EQ(DecodePropAccess(r.v).Kind, r.kind) << r.v;
        EXPECT_EQ(DecodePropAccess(r.v).Value, r.value) << r.v;
    }

    // The registry records them from the declarations.
    TUclClassTypeInfo cat(TRttiCat::StaticClassInfo());
    TRttiCat tom;
    auto lives = cat.PropNames("Lives");
    EXPECT_EQ(lives->ReaderType(), TUclPropSpecKind::pskField);
    // The expected value is the byte offset of Lives. It is measured from the object's
    // rtl::TObject part, not from the TRttiCat pointer.
    EXPECT_EQ(lives->ReaderValue(), static_cast<uint64_t>(reinterpret_cast<char*>(&tom.Lives) -
                                                          reinterpret_cast<char*>(static_cast<rtl::TObject*>(&tom))));
    auto purrs = cat.PropNames("Purrs"), naps = cat.PropNames("Naps");
    EXPECT_EQ(purrs->ReaderType(), TUclPropSpecKind::pskVirtualMethod);
    EXPECT_EQ(naps->ReaderType(), TUclPropSpecKind::pskVirtualMethod);
    EXPECT_EQ(naps->ReaderValue() - purrs->ReaderValue(), sizeof(void*));  // the next table slot
    // Purrs declared Stored(false), so its stored specifier is the constant 0.
    EXPECT_EQ(purrs->StoredType(), TUclPropSpecKind::pskConstant);
    EXPECT_EQ(purrs->StoredValue(), 0u);  // False
    auto legs = cat.PropNames("Legs"), nick = cat.PropNames("Nick");
    EXPECT_EQ(legs->ReaderType(), TUclPropSpecKind::pskStaticMethod);
    EXPECT_EQ(legs->WriterType(), TUclPropSpecKind::pskStaticMethod);
    // Each getter and setter is its own function, so each reader and writer holds a different
    // address.
    EXPECT_NE(legs->ReaderValue(), nick->ReaderValue());
    EXPECT_NE(legs->ReaderValue(), legs->WriterValue());

    // The dump and the declaration show them.
    TUclStringDumpWriter dump, decl;
    cat.WriteDump(dump);
    cat.WriteDeclaration(decl);
    // In the dump, each access line of a property is indented four spaces and carries the same hex
    // value that HexAccess prints.
    EXPECT_TRUE(HasLine(dump.Lines, "    [read field " + HexAccess(lives->ReaderValue()) + "]"));
    EXPECT_TRUE(HasLine(dump.Lines, "    [read virtual method " + HexAccess(purrs->ReaderValue()) + "]"));
    EXPECT_TRUE(HasLine(dump.Lines, "    [stored=False]"));
    // Lives and Naps declare no stored test, so they show the default stored=True.
    EXPECT_TRUE(HasLine(dump.Lines, "    [stored=True]"));
    EXPECT_FALSE(HasLine(dump.Lines, "[write"));  // all three are read-only
    // The declaration puts the access kind and value in brackets, followed by the stored value as
    // a word.
    EXPECT_TRUE(HasLine(decl.Lines, "  property Purrs: Boolean read [virtual method " +
                                        HexAccess(purrs->ReaderValue()) + "] stored = False;"));
    EXPECT_TRUE(HasLine(decl.Lines, "  property Lives: Integer read [field " + HexAccess(lives->ReaderValue()) +
                                        "] stored = True;"));
}

TEST(UclRTTI, EventInterfaceAndDynamicArrayWrappers)
{
    using F = rtl::TParamFlag;
    // The parameter list covers each declaration form: a plain Sender, a var Word, const array of
    // TVarRec, array of string, and an untyped out parameter with an empty type name.
    static const rtl::TTypeInfo event = rtl::TTypeInfo::Method(
        "TFindEvent", rtl::TMethodKind::mkFunction,
        {{{}, "Sender", "TObject"}, {{F::pfVar}, "Key", "Word"}, {{F::pfConst, F::pfArray}, "Args", "TVarRec"},
         {{F::pfArray}, "Names", "string"}, {{F::pfOut}, "Found", ""}},
        "Boolean");
    auto w = TypeInfoWrapper(&event);
    auto* ev = dynamic_cast<TUclEventTypeInfo*>(w.get());
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->ParameterCount(), 5);
    // Parameters is zero-based, so 1 is Key and 5 is one past the last.
    EXPECT_EQ(ev->Parameters(1)->RecSize(), 3 + 3 + 4);
    EXPECT_EQ(ev->Parameters(5), nullptr);
    EXPECT_EQ(ev->ResultTypeName(), "Boolean");
    TUclStringDumpWriter decl, dump;
    ev->WriteDeclaration(decl);
    // A const array of TVarRec is written as "array of const". An out parameter with no type name
    // drops its colon.
    EXPECT_EQ(decl.Lines, (std::vector<std::string>{
                              "TFindEvent = function(Sender: TObject; var Key: Word; const Args: array of const; "
                              "Names: array of string; out Found): Boolean of object;"}));
    ev->WriteDump(dump);
    // The first three dump lines hold the name, type kind and record address that every dump
    // starts with. After them, each parameter gives Name, Type and Flags followed by a separator
    // line of two spaces.
    EXPECT_EQ(std::vector<std::string>(dump.Lines.begin() + 3, dump.Lines.end()),
              (std::vector<std::string>{"Method kind: mkFunction", "Parameter count: 5", "  Name: Sender",
                                        "  Type: TObject", "  Flags: []", "  ", "  Name: Key", "  Type: Word",
                                        "  Flags: [pfVar]", "  ", "  Name: Args", "  Type: TVarRec",
                                        "  Flags: [pfConst, pfArray]", "  ", "  Name: Names", "  Type: string",
                                        "  Flags: [pfArray]", "  ", "  Name: Found", "  Type: ", "  Flags: [pfOut]",
                                        "Return type: Boolean"}));
    // A procedure with no parameters is declared without parentheses or a result.
    static const rtl::TTypeInfo proc = rtl::TTypeInfo::Method("TNotify", rtl::TMethodKind::mkProcedure, {});
    TUclStringDumpWriter procDecl;
    TypeInfoWrapper(&proc)->WriteDeclaration(procDecl);
    EXPECT_EQ(procDecl.Lines, (std::vector<std::string>{"TNotify = procedure of object;"}));

    // Interfaces: the parent shows unless it is IUnknown; the GUID inside.
    using I = rtl::TIntfFlag;
    // The root interface has no parent. Its unit name is the last argument.
    static const rtl::TTypeInfo unknown =
        rtl::TTypeInfo::Interface("IUnknown", nullptr, {I::ifHasGuid}, {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, "System");
    static const rtl::TTypeInfo base = rtl::TTypeInfo::Interface(
        "IUclBaseInfo", &unknown, {I::ifHasGuid}, {0x7DAD5220, 0x46EA, 0x11D5, {0xB0, 0xC0, 0x48, 0x54, 0xE8, 0x25, 0xF3, 0x45}},
        "UclRTTI");
    // Derived passes no flags, so its declaration has no GUID line. The final 4 is the property
    // count its dump reports.
    static const rtl::TTypeInfo derived = rtl::TTypeInfo::Interface("IUclTypeInfo", &base, {}, {}, "UclRTTI", 4);
    TUclStringDumpWriter baseDecl, derivedDecl, derivedDump;
    TypeInfoWrapper(&base)->WriteDeclaration(baseDecl);
    // Base's parent is IUnknown, so its declaration leaves the parent out of the parentheses.
    EXPECT_EQ(baseDecl.Lines, (std::vector<std::string>{"IUclBaseInfo = interface // unit UclRTTI",
                                                        "  ['{7DAD5220-46EA-11D5-B0C0-4854E825F345}']", "end;"}));
    auto d = TypeInfoWrapper(&derived);
    d->WriteDeclaration(derivedDecl);
    EXPECT_EQ(derivedDecl.Lines,
              (std::vector<std::string>{"IUclTypeInfo = interface(IUclBaseInfo) // unit UclRTTI", "end;"}));
    d->WriteDump(derivedDump);
    EXPECT_EQ(std::vector<std::string>(derivedDump.Lines.begin() + 3, derivedDump.Lines.end()),
              (std::vector<std::string>{"Flags: []", "Unit name: UclRTTI", "Parent: IUclBaseInfo",
                                        "Property count: 4"}));
    // The declaration leaves IUnknown out, but the parent chain still reaches it.
    EXPECT_EQ(dynamic_cast<TUclInterfaceTypeInfo&>(*d).Parent()->Parent()->Name(), "IUnknown");

    // Dynamic arrays: a named element by name, an anonymous one inline,
    // a missing one as "???".
    static const rtl::TTypeInfo anonEnum = rtl::TTypeInfo::Enumeration(".1", {"a", "b"});
    static const rtl::TTypeInfo ints =
        rtl::TTypeInfo::DynArray("TIntArray", rtl::TypeInfoInteger(), 4, false, 3, "Demo");
    static const rtl::TTypeInfo picks = rtl::TTypeInfo::DynArray("TPickArray", &anonEnum, 1, false, 17, "Demo");
    static const rtl::TTypeInfo none = rtl::TTypeInfo::DynArray("TNoArray", nullptr, 8, true, 0, "Demo");
    auto declOf = [](const rtl::TTypeInfo& t) {
        TUclStringDumpWriter w;
        TypeInfoWrapper(&t)->WriteDeclaration(w);
        return w.Lines;
    };
    EXPECT_EQ(declOf(ints), (std::vector<std::string>{"TIntArray = array of Integer; // Unit Demo"}));
    EXPECT_EQ(declOf(picks), (std::vector<std::string>{"TPickArray = array of (a, b); // Unit Demo"}));
    EXPECT_EQ(declOf(none), (std::vector<std::string>{"TNoArray = array of ???; // Unit Demo"}));
    TUclStringDumpWriter pickDump, noneDump;
    TypeInfoWrapper(&picks)->WriteDump(pickDump);
    EXPECT_EQ(pickDump.Lines[3], "Element size: 1");
    EXPECT_EQ(pickDump.Lines[4], "Element type: ");
    // The anonymous element still gets its full dump, indented two spaces under "Element type: ".
    EXPECT_EQ(pickDump.Lines[5], "  Name: .1");  // the element's own dump, one level deeper
    EXPECT_EQ(pickDump.Lines.back(), "Unit name: Demo");
    TypeInfoWrapper(&none)->WriteDump(noneDump);
    EXPECT_EQ(std::vector<std::string>(noneDump.Lines.begin() + 3, noneDump.Lines.end()),
              (std::vector<std::string>{"Element size: 8", "Element type: ???", "Elements need clean up: True",
                                        "Variant type: 0", "Unit name: Demo"}));
}

TEST(UclRTTI, WrappersAreReachedThroughTheirInterfaces)
{
    // Each wrapper answers its own interface and those of its bases.
    auto e = TypeInfoWrapper(RtlTypeInfoOf(static_cast<TColourPick*>(nullptr)));
    // Starting from the base interface, each dynamic_cast below asks which wider interfaces the
    // wrapper implements.
    const IUclTypeInfo* any = e.get();
    auto* en = dynamic_cast<const IUclEnumerationTypeInfo*>(any);
    ASSERT_NE(en, nullptr);
    // The lookup ignores case and returns the ordinal, 2.
    EXPECT_EQ(en->IndexOfName("CPBLUE"), 2);
    EXPECT_EQ(dynamic_cast<const IUclOrdinalRangeTypeInfo*>(any)->MaxValue(), 4);
    EXPECT_EQ(dynamic_cast<const IUclOrdinalTypeInfo*>(any)->OrdinalType(), rtl::TOrdType::otUByte);
    // An enumeration wrapper does not answer the set interface.
    EXPECT_EQ(dynamic_cast<const IUclSetInfo*>(any), nullptr);

    auto set = TypeInfoWrapper(SetType());
    auto* si = dynamic_cast<const IUclSetInfo*>(set.get());
    ASSERT_NE(si, nullptr);
    uint8_t value = 0;
    // SetAsList sets cpRed (bit 0) and cpCyan (bit 3) in the one-byte value, giving 0x09.
    si->SetAsList(&value, {"cpRed", "cpCyan"});
    EXPECT_EQ(value, 0x09);

    auto i64 = TypeInfoWrapper(rtl::TypeInfoInt64());
    // The Int64 wrapper's minimum is the lowest int64 value.
    EXPECT_EQ(dynamic_cast<const IUclInt64Info&>(*i64).MinValue(), INT64_MIN);
    auto f = TypeInfoWrapper(rtl::TypeInfoExtended());
    EXPECT_EQ(dynamic_cast<const IUclFloatInfo&>(*f).FloatType(), rtl::TFloatType::ftExtended);

    // The identifiers of the family differ in their first field only.
    EXPECT_EQ(GuidToText(IUclTypeInfo::IID), "{7DAD5220-46EA-11D5-B0C0-4854E825F345}");
    // Only the first group of hex digits differs from the IID above.
    EXPECT_EQ(GuidToText(IUclDynArrayInfo::IID), "{7DAD522E-46EA-11D5-B0C0-4854E825F345}");
    EXPECT_EQ(IUclEventParamInfo::IID.D1, 0x7DAD5229u);
}

TEST(UclRTTI, EveryMemberIsReachedThroughTheInterfaces)
{
    // A class property's type: the class wrapper keeps its record.
    const rtl::TTypeInfo* dogType = rtl::TypeInfoOf<TRttiDog*>();
    std::unique_ptr<IUclTypeInfo> w = TypeInfoWrapper(dogType);
    // For a class wrapper, TypeInfo and TypeData both return the same record.
    EXPECT_EQ(w->TypeInfo(), dogType);
    EXPECT_EQ(w->TypeData(), dogType);
    EXPECT_EQ(w->TypeKind(), rtl::TTypeKind::tkClass);
    auto* cls = dynamic_cast<const IUclClassTypeInfo*>(w.get());
    ASSERT_NE(cls, nullptr);
    // Comparing addresses shows that ClassRef is the registry's own record, not a copy.
    EXPECT_EQ(&cls->ClassRef(), &TRttiDog::StaticClassInfo());
    auto parent = cls->Parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->Name(), "TRttiPet");
    EXPECT_EQ(parent->PropertyCount(), 2);
    // The fourth property is the parent's first: its place there is 0.
    auto legs = cls->Properties(3);
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(&legs->PropInfo(), TRttiPet::StaticClassInfo().FindProperty("Legs"));
    EXPECT_EQ(legs->NameIndex(), 0);
    EXPECT_EQ(legs->PropType()->TypeKind(), rtl::TTypeKind::tkInteger);
    // The wrapper's Writer is the raw value from the registry record.
    EXPECT_EQ(legs->Writer(), legs->PropInfo().Writer());
    EXPECT_EQ(legs->WriterValue(), legs->Writer());  // a static method is its address
    auto coat = cls->PropNames("COAT");
    ASSERT_NE(coat, nullptr);
    EXPECT_EQ(coat->Default(), 4);
    EXPECT_EQ(coat->StoredProc(), 1u);  // the constant True
    // A constant stored specifier needs no instance, so a null instance is accepted.
    EXPECT_TRUE(coat->IsStored(nullptr));
    // Made from the class alone, the wrapper still tells its kind.
    EXPECT_EQ(TUclClassTypeInfo(TRttiDog::StaticClassInfo()).TypeKind(), rtl::TTypeKind::tkClass);

    // Method parameters, an interface's parent, a dynamic array's element.
    using F = rtl::TParamFlag;
    static const rtl::TTypeInfo event =
        rtl::TTypeInfo::Method("TKeyEvent", rtl::TMethodKind::mkProcedure, {{{F::pfVar}, "Key", "Word"}});
    auto ev = TypeInfoWrapper(&event);
    auto key = dynamic_cast<const IUclEventInfo&>(*ev).Parameters(0);
    ASSERT_NE(key, nullptr);
    // Param refers to the entry inside the event record itself.
    EXPECT_EQ(&key->Param(), &event.Params[0]);
    EXPECT_EQ(key->RecSize(), 3 + 3 + 4);
    // A procedure's result type name is empty.
    EXPECT_EQ(dynamic_cast<const IUclEventInfo&>(*ev).ResultTypeName(), "");

    static const rtl::TTypeInfo base = rtl::TTypeInfo::Interface("IBase", nullptr, {}, {}, "Demo");
    static const rtl::TTypeInfo derived = rtl::TTypeInfo::Interface("IDerived", &base, {}, {}, "Demo");
    auto intf = TypeInfoWrapper(&derived);
    auto intfParent = dynamic_cast<const IUclInterfaceTypeInfo&>(*intf).Parent();
    ASSERT_NE(intfParent, nullptr);
    EXPECT_EQ(intfParent->Name(), "IBase");
    // An interface created with a null parent has a wrapper whose Parent is nullptr.
    EXPECT_EQ(intfParent->Parent(), nullptr);

    static const rtl::TTypeInfo words = rtl::TTypeInfo::DynArray("TWords", rtl::TypeInfoWord(), 2, false, 18, "Demo");
    auto arr = TypeInfoWrapper(&words);
    auto element = dynamic_cast<const IUclDynArrayInfo&>(*arr).ElementType();
    ASSERT_NE(element, nullptr);
    // The element wrapper is the Word range wrapper, so it has Word's bounds.
    EXPECT_EQ(dynamic_cast<const IUclOrdinalRangeTypeInfo&>(*element).MaxValue(), 65535);

    // A set's base type through its interface.
    auto set = TypeInfoWrapper(SetType());
    // BaseType returns a reference, not an owning pointer.
    const IUclOrdinalRangeTypeInfo& setBase = dynamic_cast<const IUclSetInfo&>(*set).BaseType();
    EXPECT_EQ(setBase.Name(), "TColourPick");
    EXPECT_EQ(setBase.MaxValue(), 4);
}

namespace {

// Collects a declaration as lines whether the wrapper ends its own line or writes an anonymous
// type inline, so both forms can be compared the same way.
std::vector<std::string> DeclarationOf(const rtl::TTypeInfo& t)
{
    TUclStringDumpWriter w;
    TypeInfoWrapper(&t)->WriteDeclaration(w);
    w.WriteLine("");  // ends text written inline; an empty line otherwise
    // If the declaration had already ended its line, WriteLine("") adds an empty one, which is
    // removed here.
    if (w.Lines.back().empty()) w.Lines.pop_back();
    return w.Lines;
}

} // namespace

TEST(UclRTTI, EnumerationSubrangesNarrowTheMembersOfTheirBase)
{
    const rtl::TTypeInfo* picks = RtlTypeInfoOf(static_cast<TColourPick*>(nullptr));
    static const rtl::TTypeInfo mid = [picks] {
        // The subrange covers ordinals 1 to 3 of TColourPick, which are cpGreen, cpBlue and
        // cpCyan.
        rtl::TTypeInfo t = rtl::TTypeInfo::EnumSubrange("TMidPick", picks, 1, 3);
        t.UnitName = "Palette";
        return t;
    }();
    static const rtl::TTypeInfo midSet = rtl::TTypeInfo::SetOf("TMidPicks", &mid);
    TUclEnumerationTypeInfo sub(&mid);
    EXPECT_EQ(sub.MinValue(), 1);
    EXPECT_EQ(sub.MaxValue(), 3);
    EXPECT_EQ(sub.BaseType()->Name(), "TColourPick");
    EXPECT_EQ(sub.BaseType()->MaxValue(), 4);
    // An enumeration that is not a subrange returns its own record as its base.
    EXPECT_EQ(TUclEnumerationTypeInfo(picks).BaseType()->TypeInfo(), picks);  // a full one is its own base
    // IndexOfName returns the ordinal in the base, 2, not the position inside the subrange, which
    // would be 1.
    EXPECT_EQ(sub.IndexOfName("CPBLUE"), 2);
    // cpRed is ordinal 0, which lies below the subrange's minimum of 1, so it is not found.
    EXPECT_EQ(sub.IndexOfName("cpRed"), -1);  // a name of the base, not a member

    // An enumeration subrange is declared by its first and last member names.
    EXPECT_EQ(DeclarationOf(mid), (std::vector<std::string>{"TMidPick = cpGreen .. cpCyan; // otUByte"}));
    TUclStringDumpWriter dump;
    sub.WriteDump(dump);
    ASSERT_GE(dump.Lines.size(), 2u);
    // The unit name set on the record comes just before the names line.
    EXPECT_EQ(dump.Lines[dump.Lines.size() - 2], "Unit name: Palette");
    EXPECT_EQ(dump.Lines.back(), "Names: (cpGreen, cpBlue, cpCyan)");

    // A set over it: FirstBit is 1 mod 8, so member O is bit O.
    EXPECT_EQ(TextToSet(&midSet, "[cpGreen, cpCyan]"), 0x0Au);
    // 0x0E holds bits 1 to 3, which are all members of the subrange, so they join into one range.
    EXPECT_EQ(SetToText(&midSet, 0x0E, true, true), "[cpGreen .. cpCyan]");
    try {
        TextToSet(&midSet, "[cpGreen, cpRed]");
        FAIL() << "no error";
    } catch (const EUclRTTIError& e) {
        EXPECT_EQ(e.Message(), "Unknown identifier 'cpRed'.");
    }
    // 0 is a valid ordinal of the base type but lies outside the subrange.
    EXPECT_EQ(OrdinalToText(&mid, int64_t{0}), "Value out of range (ordinal=0).");
    EXPECT_EQ(OrdinalToText(&mid, int64_t{3}), "cpCyan");
}

TEST(UclRTTI, OrdinalToTextReadsTheValueWithTheEnumerationsWidth)
{
    const rtl::TTypeInfo* picks = RtlTypeInfoOf(static_cast<TColourPick*>(nullptr));
    auto withWidth = [picks](rtl::TOrdType ot) {
        // Each copy keeps the base names and changes only the width that OrdinalToText reads by.
        auto* t = new rtl::TTypeInfo(*picks);  // lives for the program, as records do
        t->OrdType = ot;
        return t;
    };
    struct Row {
        rtl::TOrdType width;
        uint8_t bytes[4];
        const char* text;
    } rows[] = {
        // The bytes after a one-byte value are not part of it.
        {rtl::TOrdType::otUByte, {2, 0xFF, 0xFF, 0xFF}, "cpBlue"},
        {rtl::TOrdType::otUByte, {0xFE, 0, 0, 0}, "Value out of range (ordinal=254)."},
        {rtl::TOrdType::otSByte, {0xFE, 0, 0, 0}, "Value out of range (ordinal=-2)."},
        {rtl::TOrdType::otUWord, {3, 0, 0xFF, 0xFF}, "cpCyan"},
        {rtl::TOrdType::otUWord, {3, 1, 0, 0}, "Value out of range (ordinal=259)."},
        {rtl::TOrdType::otSWord, {0xFF, 0xFF, 0, 0}, "Value out of range (ordinal=-1)."},
        {rtl::TOrdType::otSLong, {1, 0, 0, 0}, "cpGreen"},
        {rtl::TOrdType::otSLong, {1, 0, 0, 0x80}, "Value out of range (ordinal=-2147483647)."},
        {rtl::TOrdType::otULong, {1, 0, 0, 0x80}, "Value out of range (ordinal=2147483649)."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // The value is read from the bytes in little-endian order and only to the record's width.
        // For example, otUWord {3, 1} gives 3 + 256 = 259, and otSLong {1, 0, 0, 0x80} is
        // 0x80000001 read as signed, which is -2147483647.
        EXPECT_EQ(OrdinalToText(withWidth(r.width), r.bytes), r.text);
    }
}

TEST(UclRTTI, ShortStringLengthsAndClassDeclarationsOverTObject)
{
    // A named short string gets a full declaration. The ".8" name makes its partner anonymous, so
    // it is written inline.
    static const rtl::TTypeInfo name20 = rtl::TTypeInfo::ShortString("TName20", 20);
    static const rtl::TTypeInfo anon8 = rtl::TTypeInfo::ShortString(".8", 8);
    EXPECT_EQ(dynamic_cast<const IUclStringInfo&>(*TypeInfoWrapper(&name20)).MaxLength(), 20);
    EXPECT_EQ(DeclarationOf(name20), (std::vector<std::string>{"TName20 = string[20];"}));
    EXPECT_EQ(DeclarationOf(anon8), (std::vector<std::string>{"string[8]"}));  // inline, no line end

    // A parent named TObject in any letter case is left out.
    rtl::TClassInfo root("tobject", nullptr, typeid(void));
    rtl::TClassInfo thing("TThing", &root, typeid(int));
    rtl::TClassInfo gadget("TGadget", &thing, typeid(long));
    TUclStringDumpWriter a, b;
    TUclClassTypeInfo(thing).WriteDeclaration(a);
    TUclClassTypeInfo(gadget).WriteDeclaration(b);
    // Classes with no unit name still end the first line with "// unit " followed by nothing.
    EXPECT_EQ(a.Lines, (std::vector<std::string>{"TThing = class // unit ", "end;"}));
    EXPECT_EQ(b.Lines, (std::vector<std::string>{"TGadget = class(TThing) // unit ", "end;"}));
}

TEST(UclRTTI, DeclarationsAndDumpsOfTheSimpleTypes)
{
    static const rtl::TTypeInfo anonEnum = rtl::TTypeInfo::Enumeration(".7", {"lo", "hi"});
    static const rtl::TTypeInfo anonSet = rtl::TTypeInfo::SetOf(".8", &anonEnum);
    static const rtl::TTypeInfo setOfAnon = rtl::TTypeInfo::SetOf("TLevels", &anonEnum);
    static const rtl::TTypeInfo anonArray = rtl::TTypeInfo::DynArray(".9", &anonEnum, 1, false, 17, "Demo");
    auto declOf = [](const IUclTypeInfo& t) {
        TUclStringDumpWriter w;
        t.WriteDeclaration(w);
        w.WriteLine("");
        if (w.Lines.back().empty()) w.Lines.pop_back();
        return w.Lines;
    };
    struct Row {
        std::shared_ptr<IUclTypeInfo> type;
        std::string declaration;
    } rows[] = {
        // Characters print as themselves from 32 to 126, else as #code.
        {std::make_shared<TUclOrdinalRangeTypeInfo>(rtl::TypeInfoChar(), 65, 90), "Char = 'A'..'Z'; // otUByte"},
        {TypeInfoWrapper(rtl::TypeInfoChar()), "Char = #0..#255; // otUByte"},
        {TypeInfoWrapper(rtl::TypeInfoWideChar()), "WideChar = #0..#65535; // otUWord"},
        {TypeInfoWrapper(rtl::TypeInfoInteger()), "Integer = -2147483648..2147483647; // otSLong"},
        {TypeInfoWrapper(rtl::TypeInfoCardinal()), "Cardinal = 0..4294967295; // otULong"},
        {TypeInfoWrapper(rtl::TypeInfoShortInt()), "ShortInt = -128..127; // otSByte"},
        {TypeInfoWrapper(rtl::TypeInfoInt64()), "Int64 = -9223372036854775808 .. 9223372036854775807;"},
        {TypeInfoWrapper(rtl::TypeInfoCurrency()), "Currency = type Curr;"},
        // Anonymous types are written inline.
        {TypeInfoWrapper(&setOfAnon), "TLevels = set of (lo, hi); // otSLong"},
        {TypeInfoWrapper(&anonSet), "set of (lo, hi)"},
        {TypeInfoWrapper(&anonArray), "array of (lo, hi)"},
        {TypeInfoWrapper(rtl::TypeInfoVariant()), "// Declaration for 'Variant' not supported."},
    };
    // Each declaration is compared as a single line. SCOPED_TRACE labels any failure with the
    // expected text.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.declaration);
        EXPECT_EQ(declOf(*r.type), std::vector<std::string>{r.declaration});
    }

    // The dumps end with each wrapper's own lines, after those of its bases.
    auto tail = [](const IUclTypeInfo& t, size_t from) {
        TUclStringDumpWriter w;
        t.WriteDump(w);
        // Skips the first lines of the dump, which are common to all kinds, and keeps the
        // wrapper's own lines.
        return std::vector<std::string>(w.Lines.begin() + static_cast<long>(from), w.Lines.end());
    };
    char address[32];
    // The dump prints the record's address with %p, so the expected line is formatted the same
    // way.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(rtl::TypeInfoCardinal()));
    EXPECT_EQ(tail(*TypeInfoWrapper(rtl::TypeInfoCardinal()), 0),
              (std::vector<std::string>{"Name: Cardinal", "Type kind: tkInteger", std::string("Type info: ") + address,
                                        "Ordinal type: otULong", "Min value: 0", "Max value: 4294967295"}));
    // After the three common lines, Int64 shows only its bounds. Unlike Cardinal, it has no
    // ordinal-type line.
    EXPECT_EQ(tail(*TypeInfoWrapper(rtl::TypeInfoInt64()), 3),
              (std::vector<std::string>{"Min value: -9223372036854775808", "Max value: 9223372036854775807"}));
    // A float type's own part of the dump is a single line naming its float kind.
    EXPECT_EQ(tail(*TypeInfoWrapper(rtl::TypeInfoSingle()), 3), (std::vector<std::string>{"Float type: ftSingle"}));
}
