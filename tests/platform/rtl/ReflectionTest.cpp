/*
 * Tests the rtl reflection layer and its binary component stream against sample classes that
 * publish one property of each kind. RTL_PUBLISHED blocks describe the classes, and
 * RegisterTestClasses makes them findable by name. The tests then check property lists and kinds,
 * get and set by name or dotted path, event slots, the class registry, object handles and
 * owner-tree freeing. They also check exact stream bytes, read-back equality, skipped defaults,
 * read errors, size and nesting limits, and collection order and notifications. Golden byte
 * strings are built with S (length-prefixed short string) and B (raw bytes).
 */
#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "platform/rtl/Collections.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

namespace refltest {

using namespace rtl;

enum TShape { shCircle, shSquare, shTriangle };
// Names are listed in ordinal order, so shCircle is 0 and shTriangle is 2; text such as "shSquare"
// converts to ordinal 1, and the stream writes the name, not the number.
RTL_ENUM(TShape, "shCircle", "shSquare", "shTriangle")
enum TStyle { stBold, stItalic, stUnderline };
RTL_ENUM(TStyle, "stBold", "stItalic", "stUnderline")
using TStyles = rtl::Set<TStyle>;
// Registers TStyles as a set over TStyle; its integer form has one bit per ordinal, so {stBold,
// stUnderline} reads as 1 + 4 = 5.
RTL_SET(TStyles, TStyle)

// A nested persistent object ("Font.Name").
class TFontLike : public TPersistent {
    RTL_CLASS(TFontLike, TPersistent)
public:
    const std::string& Name() const { return FName; }
    void SetName(const std::string& v) { FName = v; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }

private:
    std::string FName;
    int FSize = 0;
};

// Item class for TSample's collection; Caption is its only published property, so each streamed
// item holds a single Caption entry.
class TSampleItem : public TCollectionItem {
    RTL_CLASS(TSampleItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }

private:
    std::string FCaption;
};

// One published property of every kind.
class TSample : public TComponent {
    RTL_CLASS(TSample, TComponent)
public:
    // Giving FItems TSampleItem's class info makes every Items()->Add() build a TSampleItem; a
    // class that is not an item class makes the TCollection constructor throw EInvalidOperation.
    explicit TSample(TComponent* owner)
        : TComponent(owner), FItems(TSampleItem::StaticClassInfo())
    {
    }

    int32_t Count() const { return FCount; }
    void SetCount(int32_t v) { FCount = v; }
    int64_t Big() const { return FBig; }
    void SetBig(int64_t v) { FBig = v; }
    uint16_t Col() const { return FCol; }
    void SetCol(uint16_t v) { FCol = v; }
    char Letter() const { return FLetter; }
    void SetLetter(char v) { FLetter = v; }
    TShape Shape() const { return FShape; }
    void SetShape(TShape v) { FShape = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TStyles Styles() const { return FStyles; }
    void SetStyles(TStyles v) { FStyles = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    float Scale() const { return FScale; }
    void SetScale(float v) { FScale = v; }
    long double Price() const { return FPrice; }
    void SetPrice(long double v) { FPrice = v; }
    double When() const { return FWhen; }
    void SetWhen(double v) { FWhen = v; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    std::u16string Wide() const { return FWide; }
    void SetWide(const std::u16string& v) { FWide = v; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    Variant Value() const { return FValue; }
    void SetValue(const Variant& v) { FValue = v; }
    // Returns the embedded FFont itself, so writes through this pointer, including "Font.Name"
    // paths, change the sample directly.
    TFontLike* Font() const { return const_cast<TFontLike*>(&FFont); }
    // Copies only Name and Size out of v and never keeps v; v must be non-null.
    void SetFont(TFontLike* v) { FFont.SetName(v->Name()); FFont.SetSize(v->Size()); }
    TComponent* Buddy() const { return FBuddy; }
    void SetBuddy(TComponent* v) { FBuddy = v; }
    // No setter is published for Items, so the collection is always changed through this pointer
    // and never replaced.
    TCollection* Items() const { return const_cast<TCollection*>(&FItems); }
    TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }
    // Assign copies v's strings into the embedded list, so the caller keeps ownership of v.
    void SetLines(TStringList* v) { FLines.Assign(v); }
    // Always 99 and published without a setter, which makes it the read-only property in the error
    // tests.
    int ReadOnlyCount() const { return 99; }

    // Published as an event; the stream never writes it, and SetPropValue refuses text for it.
    TNotifyEvent OnChange;

    // Stored like a form: the owned components follow as children.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override
    {
        // root is ignored; every owned component is handed to proc in index order, so the writer
        // puts them after the properties as child records.
        for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
    }

private:
    int32_t FCount = 0;
    int64_t FBig = 0;
    uint16_t FCol = 0;
    // Starts at 'A' to match the published Default('A'), so a fresh sample does not write Letter.
    char FLetter = 'A';
    TShape FShape = shCircle;
    // Starts true, but Visible has no declared default, so it is written even when unchanged.
    bool FVisible = true;
    TStyles FStyles;
    double FRatio = 0;
    float FScale = 0;
    long double FPrice = 0;
    double FWhen = 0;
    std::string FCaption, FTitle;
    std::u16string FWide;
    Variant FValue;
    TFontLike FFont;
    TComponent* FBuddy = nullptr;
    TCollection FItems;
    TStringList FLines;
};

// Redeclares Count with a default: it keeps its place.
class TSample2 : public TSample {
    RTL_CLASS(TSample2, TSample)
public:
    using TSample::TSample;
};

// A grid cell record of the binary cell stream.
class TTestCellIO : public TComponent {
    RTL_CLASS(TTestCellIO, TComponent)
public:
    using TComponent::TComponent;
    uint16_t Col() const { return FCol; }
    void SetCol(uint16_t v) { FCol = v; }
    uint16_t Row() const { return FRow; }
    void SetRow(uint16_t v) { FRow = v; }
    const std::string& Cell() const { return FCell; }
    void SetCell(const std::string& v) { FCell = v; }
    bool HasProp() const { return FHasProp; }
    void SetHasProp(bool v) { FHasProp = v; }

private:
    // Col 3 fits one value byte and Row 300 needs two, so the cell record exercises both integer
    // widths.
    uint16_t FCol = 0, FRow = 0;
    std::string FCell;
    bool FHasProp = false;
};

// Stores data beyond its published properties.
class TWithData : public TComponent {
    RTL_CLASS(TWithData, TComponent)
public:
    using TComponent::TComponent;
    // Filled by the "Extra" reader below, which appends, so a read adds to whatever the vector
    // already holds.
    std::vector<std::string> extra;
    std::string blob;
    // Calling the base first keeps the inherited defined properties; "Extra" and "Blob" then
    // follow in the stream.
    void DefineProperties(TFiler& filer) override
    {
        TComponent::DefineProperties(filer);
        // The last argument tells the writer whether to store the value; an empty vector writes no
        // "Extra" entry at all.
        filer.DefineProperty(
            "Extra",
            [this](TReader& r) {
                // The stored list is read until its end marker, one string per entry, in the same
                // order WriteString put them.
                r.ReadListBegin();
                while (!r.EndOfList()) extra.push_back(r.ReadString());
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (const auto& e : extra) w.WriteString(e);
                w.WriteListEnd();
            },
            !extra.empty());
        // Stored as a length-prefixed binary value; the reader hands over the raw stream and
        // ReadAll takes the whole blob, including zero bytes.
        filer.DefineBinaryProperty(
            "Blob", [this](TStream& s) { blob = s.ReadAll(); },
            [this](TStream& s) { s.WriteString(blob); }, !blob.empty());
    }
};

// Size defaults to 0, so a font left at size 0 writes only Name; Name has no default and is
// compared as a string.
RTL_PUBLISHED(TFontLike)
{
    c.Property("Name", &TFontLike::Name, &TFontLike::SetName);
    c.Property("Size", &TFontLike::Size, &TFontLike::SetSize).Default(0);
}

// Nothing published: TWithData's data travels only through DefineProperties.
RTL_PUBLISHED(TWithData) {}

RTL_PUBLISHED(TSampleItem)
{
    c.Property("Caption", &TSampleItem::Caption, &TSampleItem::SetCaption);
}

// The order of these calls becomes the declaration order after the inherited Name and Tag, and it
// is also the order written to the stream.
RTL_PUBLISHED(TSample)
{
    c.Property("Count", &TSample::Count, &TSample::SetCount);
    c.Property("Big", &TSample::Big, &TSample::SetBig);
    c.Property("Col", &TSample::Col, &TSample::SetCol);
    // Letter, Shape and Styles declare defaults and are skipped when equal to them; the other
    // ordinals are always written.
    c.Property("Letter", &TSample::Letter, &TSample::SetLetter).Default('A');
    c.Property("Shape", &TSample::Shape, &TSample::SetShape).Default(shCircle);
    c.Property("Visible", &TSample::Visible, &TSample::SetVisible);
    c.Property("Styles", &TSample::Styles, &TSample::SetStyles).Default(TStyles{});
    c.Property("Ratio", &TSample::Ratio, &TSample::SetRatio);
    c.Property("Scale", &TSample::Scale, &TSample::SetScale);
    // As() keeps the C++ type but reports the property as Currency, which rounds to four decimals
    // and uses its own stream tag.
    c.Property("Price", &TSample::Price, &TSample::SetPrice).As(TypeInfoCurrency());
    c.Property("When", &TSample::When, &TSample::SetWhen).As(TypeInfoDateTime());
    c.Property("Caption", &TSample::Caption, &TSample::SetCaption);
    c.Property("Wide", &TSample::Wide, &TSample::SetWide);
    // Declared as WideString, so although the field is a UTF-8 std::string its value reads back as
    // an OLE string.
    c.Property("Title", &TSample::Title, &TSample::SetTitle).As(TypeInfoWideString());
    c.Property("Value", &TSample::Value, &TSample::SetValue);
    c.Property("Font", &TSample::Font, &TSample::SetFont);
    c.Property("Buddy", &TSample::Buddy, &TSample::SetBuddy);
    // Getter only, yet the collection is still streamed, because its items are written through the
    // pointer.
    c.Property("Items", &TSample::Items);
    c.Property("Lines", &TSample::Lines, &TSample::SetLines);
    c.Property("ReadOnlyCount", &TSample::ReadOnlyCount);
    c.Event("OnChange", &TSample::OnChange);
}

RTL_PUBLISHED(TSample2)
{
    // Redeclaring Count only sets a default of 5; the test expects it to keep index 2 and the same
    // property count as TSample.
    c.Property("Count", &TSample2::Count, &TSample2::SetCount).Default(5);
}

RTL_PUBLISHED(TTestCellIO)
{
    c.Property("Col", &TTestCellIO::Col, &TTestCellIO::SetCol);
    c.Property("Row", &TTestCellIO::Row, &TTestCellIO::SetRow);
    c.Property("Cell", &TTestCellIO::Cell, &TTestCellIO::SetCell);
    c.Property("HasProp", &TTestCellIO::HasProp, &TTestCellIO::SetHasProp);
}

// Short string: length byte and the characters.
std::string S(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// Each int is cast to char, so 0xFF lands as one byte with that bit pattern; values are meant to
// be 0 to 255.
std::string B(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// Registering lets FindClass and ReadComponentFromStream create these classes from names found in
// the stream.
void RegisterTestClasses()
{
    RegisterClasses({&TComponent::StaticClassInfo(), &TSample::StaticClassInfo(),
                     &TTestCellIO::StaticClassInfo(), &TSampleItem::StaticClassInfo(),
                     &TWithData::StaticClassInfo()});
}

// A sample with a value in every property, owning "Child1" as its buddy.
TSample* MakeFilledSample()
{
    // The caller owns the result; the child is owned by s and freed with it, and it appears in the
    // stream as the one child record.
    auto* s = new TSample(nullptr);
    s->SetName("Sample1");
    auto* child = new TComponent(s);
    child->SetName("Child1");
    s->SetTag(7);
    s->SetCount(1000);
    s->SetBig(5000000000LL);
    s->SetCol(65535);
    s->SetLetter('Q');
    s->SetShape(shTriangle);
    s->SetVisible(false);
    s->SetStyles(TStyles{stBold, stUnderline});
    s->SetRatio(1.5);
    s->SetScale(0.5f);
    s->SetPrice(12.34L);
    // A date-only value, so its fractional part is zero.
    s->SetWhen(EncodeDate(2000, 1, 1));
    s->SetCaption("Hello");
    s->SetWide(u"Gr\u00fc\u00dfe");
    // Stored as UTF-8 bytes, but the Title property reports WideString, so it streams as UTF-16.
    s->SetTitle("\u03a9\u03bc\u03ad\u03b3\u03b1");
    s->SetValue(42);
    s->Font()->SetName("Arial");
    s->Font()->SetSize(10);
    s->SetBuddy(child);
    // Add returns a TCollectionItem; the cast holds because the collection was built with
    // TSampleItem's class info.
    static_cast<TSampleItem*>(s->Items()->Add())->SetCaption("a");
    static_cast<TSampleItem*>(s->Items()->Add())->SetCaption("b");
    s->Lines()->Add("x");
    s->Lines()->Add("y");
    return s;
}

} // namespace refltest

using namespace rtl;
using namespace refltest;

TEST(Reflection, DescriptorsListPropertiesInBothOrders)
{
    // TSample's own info names its parent, TComponent, which is where Name and Tag come from.
    const TClassInfo& cls = TSample::StaticClassInfo();
    EXPECT_EQ(cls.Name(), "TSample");
    EXPECT_EQ(cls.Parent(), &TComponent::StaticClassInfo());
    std::vector<std::string> decl;
    // Declaration order puts inherited properties first, then TSample's in RTL_PUBLISHED order,
    // events included.
    for (const TPropInfo* p : cls.PropList(TPropOrder::Declaration)) decl.push_back(p->Name());
    const std::vector<std::string> expectedDecl = {
        "Name", "Tag", "Count", "Big", "Col", "Letter", "Shape", "Visible", "Styles", "Ratio",
        "Scale", "Price", "When", "Caption", "Wide", "Title", "Value", "Font", "Buddy", "Items",
        "Lines", "ReadOnlyCount", "OnChange"};
    EXPECT_EQ(decl, expectedDecl);
    std::vector<std::string> alpha;
    // Alphabetical order sorts by name, so "Big" comes before "Buddy" and "Wide" is last.
    for (const TPropInfo* p : cls.PropList(TPropOrder::Alphabetical)) alpha.push_back(p->Name());
    EXPECT_EQ(alpha.front(), "Big");
    EXPECT_EQ(alpha[1], "Buddy");
    EXPECT_EQ(alpha.back(), "Wide");

    // A redeclared property keeps its first place and takes the new default.
    const TClassInfo& cls2 = TSample2::StaticClassInfo();
    // Index 2 is right after the inherited Name and Tag, where TSample declared Count.
    EXPECT_EQ(cls2.Properties()[2]->Name(), "Count");
    EXPECT_TRUE(cls2.Properties()[2]->HasDefault());
    EXPECT_EQ(cls2.Properties()[2]->Default(), 5);
    EXPECT_EQ(cls2.Properties().size(), cls.Properties().size());

    struct KindCase {
        const char* name;
        TTypeKind kind;
        const char* typeName;
    };
    // Integer widths map to different type names, with Word for uint16_t, while bool reports an
    // enumeration named Boolean.
    const std::vector<KindCase> kinds = {
        {"Count", TTypeKind::tkInteger, "Integer"},   {"Big", TTypeKind::tkInt64, "Int64"},
        {"Col", TTypeKind::tkInteger, "Word"},        {"Letter", TTypeKind::tkChar, "Char"},
        {"Shape", TTypeKind::tkEnumeration, "TShape"}, {"Visible", TTypeKind::tkEnumeration, "Boolean"},
        {"Styles", TTypeKind::tkSet, "TStyles"},      {"Ratio", TTypeKind::tkFloat, "Double"},
        {"Scale", TTypeKind::tkFloat, "Single"},      {"Price", TTypeKind::tkFloat, "Currency"},
        {"When", TTypeKind::tkFloat, "TDateTime"},    {"Caption", TTypeKind::tkLString, "AnsiString"},
        {"Wide", TTypeKind::tkUString, "UnicodeString"}, {"Title", TTypeKind::tkWString, "WideString"},
        {"Value", TTypeKind::tkVariant, "Variant"},   {"Font", TTypeKind::tkClass, "TFontLike"},
        {"Buddy", TTypeKind::tkClass, "TComponent"},  {"Items", TTypeKind::tkClass, "TCollection"},
        {"Lines", TTypeKind::tkClass, "TStringList"}, {"OnChange", TTypeKind::tkMethod, "TNotifyEvent"},
        {"Tag", TTypeKind::tkInteger, "Integer"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const TPropInfo* p = cls.FindProperty(k.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind(), k.kind);
        EXPECT_EQ(p->PropType()->Name(), k.typeName);
    }
    // The lower-case lookup passes, so property names are matched without regard to case.
    EXPECT_TRUE(cls.FindProperty("visible")->PropType()->IsBoolean());
    EXPECT_FALSE(cls.FindProperty("ReadOnlyCount")->IsWritable());
    // CompType is the set's element enumeration, and index 2 holds the third name of TStyle.
    EXPECT_EQ(cls.FindProperty("Styles")->PropType()->CompType->EnumNames[2], "stUnderline");
}

TEST(Reflection, EveryKindWrittenAndReadByNameAndPath)
{
    TSample s(nullptr);
    // Owned by s and freed with it; used as a valid Buddy value.
    auto* child = new TComponent(&s);
    struct Case {
        const char* path;
        Variant in;
        Variant out;  // type and value read back
    };
    // Each input goes through conversion: "12" becomes 12, "Quiz" keeps its first char, "shSquare"
    // becomes 1, "[stBold, stUnderline]" becomes 1 + 4 = 5, 1.23456 rounds to the currency 1.2346,
    // and 9.6 rounds to the integer 10.
    const std::vector<Case> cases = {
        {"Count", "12", 12},
        {"Big", 5000000000.0, Variant(5000000000LL)},
        {"Col", 65535, 65535},
        {"Letter", "Quiz", "Q"},
        {"Shape", "shSquare", 1},
        {"shape", 2, 2},
        {"Visible", false, false},
        {"Visible", "True", true},
        {"Visible", 0, false},
        {"Styles", "[stBold, stUnderline]", 5},
        {"Styles", 2, 2},
        {"Ratio", "2.5", 2.5},
        {"Scale", 0.25, 0.25},
        {"Price", 1.23456, Variant::FromCurrency(1.2346)},
        {"When", "2024-03-05", Variant::FromDate(EncodeDate(2024, 3, 5))},
        {"Caption", 12, Variant::AnsiString("12")},
        {"Wide", "\u00fc", Variant::UString("\u00fc")},
        {"Title", "t", Variant::OleStr("t")},
        {"Value", Variant::Null(), Variant::Null()},
        {"Value", Variant::OleStr("kept"), Variant::OleStr("kept")},
        {"Font.Name", "Courier", Variant::AnsiString("Courier")},
        {"Font.Size", 9.6, 10},
        {"Buddy", Variant::FromObject(child), Variant::FromObject(child)},
        {"Buddy", 0, 0},
        {"Tag", -3, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SetPropValue(&s, c.path, c.in);
        Variant v = GetPropValue(&s, c.path);
        // SameValue compares both the variant type and the value, so Caption must come back as an
        // AnsiString variant and not only as the text "12".
        EXPECT_TRUE(SameValue(v, c.out)) << VarTypeAsText(v.VarType()) << " " << VarToStr(v);
    }
    EXPECT_EQ(s.Font()->Name(), "Courier");
    // The extra argument asks for text, so the enumeration reads back as its name and not as
    // ordinal 2.
    EXPECT_EQ(GetPropValue(&s, "Shape", true).AsString(), "shTriangle");
    SetPropValue(&s, "Styles", "[stItalic]");
    EXPECT_EQ(GetPropValue(&s, "Styles", true).AsString(), "[stItalic]");
    SetPropValue(&s, "Buddy", Variant::FromObject(child));
    EXPECT_EQ(GetPropValue(&s, "Buddy").AsObject(), child);

    // Errors: unknown names, read-only, wrong class, bad enumeration values.
    struct ErrCase {
        const char* path;
        Variant value;
        const char* message;
    };
    TStringList other;
    // "Caption.X" fails because a string property has no sub-properties; 3 is out of range because
    // TShape has ordinals 0 to 2; a TStringList is refused as Buddy because it is not a
    // TComponent.
    const std::vector<ErrCase> errors = {
        {"Nope", 1, "Property Nope does not exist"},
        {"Font.Nope", 1, "Property Font.Nope does not exist"},
        {"Caption.X", 1, "Property Caption.X does not exist"},
        {"ReadOnlyCount", 1, "Property ReadOnlyCount is read-only"},
        {"Buddy", Variant::FromObject(&other), "Invalid property value"},
        {"Shape", "shHexagon", "Could not convert variant of type (UnicodeString) into type (Integer)"},
        {"Shape", 3, "Invalid property value"},
        {"Styles", "[stBold,stNone]", "Invalid property element: stNone"},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.path);
        try {
            SetPropValue(&s, e.path, e.value);
            ADD_FAILURE() << "no error";
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.Message(), e.message);
        }
    }
    // Reading a missing path throws too, with the EPropertyError type.
    EXPECT_THROW(GetPropValue(&s, "Font.Nope"), EPropertyError);
    EXPECT_EQ(GetPropValue(&s, "ReadOnlyCount").AsInteger(), 99);
}

TEST(Reflection, EventPropertiesAreTypedSlots)
{
    TSample s(nullptr);
    const TPropInfo* p = GetPropInfo(&s, "OnChange");
    ASSERT_NE(p, nullptr);
    // EventSlot hands out a slot only when the asked type matches the declared TNotifyEvent;
    // another signature gives nullptr instead of a cast.
    EXPECT_EQ(p->EventSlot<std::function<void(int)>>(&s), nullptr);  // another signature
    TNotifyEvent* slot = p->EventSlot<TNotifyEvent>(&s);
    ASSERT_NE(slot, nullptr);
    TObject* seen = nullptr;
    *slot = [&](TObject* sender) { seen = sender; };
    EXPECT_TRUE(p->IsEventAssigned(&s));
    s.OnChange(&s);
    EXPECT_EQ(seen, &s);
    p->ClearEvent(&s);
    EXPECT_FALSE(static_cast<bool>(s.OnChange));
    EXPECT_FALSE(p->IsEventAssigned(&s));
    // Event properties take handlers only through their slot; a string value cannot be converted
    // into one.
    EXPECT_THROW(SetPropValue(&s, "OnChange", "Handler"), EPropertyConvertError);
}

TEST(Reflection, RegistryCreatesByNameAndTestsIsA)
{
    RegisterTestClasses();
    // Lookup ignores case, and it returns the same static info object, not a copy.
    const TClassInfo& cls = FindClass("tsample");
    EXPECT_EQ(&cls, &TSample::StaticClassInfo());
    TComponent owner(nullptr);
    // Create runs the class factory with the given owner; owner frees the sample at the end of the
    // test.
    TObject* obj = cls.Create(&owner);
    auto* sample = dynamic_cast<TSample*>(obj);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Owner(), &owner);
    EXPECT_TRUE(obj->InheritsFrom("TComponent"));
    EXPECT_TRUE(obj->InheritsFrom(TPersistent::StaticClassInfo()));
    EXPECT_FALSE(obj->InheritsFrom(TCollection::StaticClassInfo()));
    EXPECT_TRUE(cls.InheritsFrom(TComponent::StaticClassInfo()));
    EXPECT_FALSE(TComponent::StaticClassInfo().InheritsFrom(cls));

    try {
        FindClass("TNoSuchThing");
        ADD_FAILURE();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNoSuchThing not found");
    }
    EXPECT_EQ(GetClass("TNoSuchThing"), nullptr);
    // TCollection has no factory that can run without arguments, so Create refuses it instead of
    // building one.
    EXPECT_THROW(TCollection::StaticClassInfo().Create(), EInvalidOperation);

    // Undescribed classes report their nearest described ancestor.
    struct TLocal : TSample {
        using TSample::TSample;
    } local(nullptr);
    // TLocal has no RTL_CLASS, so ClassType walks up to TSample, its nearest described ancestor.
    EXPECT_EQ(local.ClassType(), &TSample::StaticClassInfo());
    TStringList list;
    EXPECT_EQ(list.ClassType()->Name(), "TStringList");
    EXPECT_TRUE(list.InheritsFrom("TPersistent"));
    TComponent plain(nullptr);
    EXPECT_EQ(plain.ClassType(), &TComponent::StaticClassInfo());

    // Collection items are made by their class's factory.
    TCollection coll(TSampleItem::StaticClassInfo());
    TCollectionItem* item = coll.Add();
    EXPECT_NE(dynamic_cast<TSampleItem*>(item), nullptr);
    EXPECT_EQ(item->Collection(), &coll);
    // TSample is not a collection item class, so a collection of it cannot be made.
    EXPECT_THROW(TCollection(TSample::StaticClassInfo()), EInvalidOperation);
}

TEST(ObjectHandles, FreedObjectReadsBackAsNil)
{
    // Handle 0 stands for nil both ways.
    EXPECT_EQ(ObjectHandle(nullptr), 0);
    EXPECT_EQ(HandleToObject(0), nullptr);
    auto* a = new TComponent(nullptr);
    auto* b = new TComponent(a);
    // Handles are nonzero and different per object, and asking again returns the same handle.
    int32_t ha = ObjectHandle(a), hb = ObjectHandle(b);
    EXPECT_NE(ha, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(ObjectHandle(a), ha);  // stable
    EXPECT_EQ(HandleToObject(ha), a);
    Variant v = Variant::FromObject(b);
    // A variant holding an object stores only its integer handle, so it sees the object freed
    // through the handle table.
    EXPECT_EQ(VarType(v), varInteger);
    EXPECT_EQ(v.AsObject(), b);
    // Deleting the owner frees b, so both handles resolve to nil afterwards and the variant now
    // reads back nullptr.
    delete a;  // frees b too
    EXPECT_EQ(HandleToObject(ha), nullptr);
    EXPECT_EQ(HandleToObject(hb), nullptr);
    EXPECT_EQ(v.AsObject(), nullptr);
    // A new object never takes an old handle.
    TStringList c;
    // Handles of freed objects are never reused, so a stale handle cannot point at a new object.
    EXPECT_NE(ObjectHandle(&c), ha);
    EXPECT_NE(ObjectHandle(&c), hb);
}

namespace {

struct Watcher : TComponent {
    using TComponent::TComponent;
    std::vector<std::string> heard;
    void Notification(TComponent* c, TOperation op) override
    {
        // Appends the name and "+" if the component's handle still resolved when the notice
        // arrived, "-" if it was already cleared.
        if (op == TOperation::opRemove) heard.push_back(c->Name() + (HandleToObject(ObjectHandle(c)) ? "+" : "-"));
        TComponent::Notification(c, op);
    }
};

} // namespace

TEST(ObjectHandles, OwnerTreeFreedWithNoticesDeliveredOnce)
{
    Watcher watcher(nullptr);
    auto* root = new TComponent(nullptr);
    root->SetName("Root");
    auto* a = new TComponent(root);
    a->SetName("A");
    auto* a1 = new TComponent(a);
    a1->SetName("A1");
    // Asks each of the three components to notify watcher when it is freed; watcher is not their
    // owner.
    a->FreeNotification(&watcher);
    a1->FreeNotification(&watcher);
    root->FreeNotification(&watcher);
    // Global registration lets FindGlobalComponent find root by name, without regard to case.
    AddGlobalComponent(root);
    EXPECT_EQ(FindGlobalComponent("root"), root);
    int32_t h = ObjectHandle(a1);
    // Frees root, then A, then A1 through ownership; the expected list shows one opRemove notice
    // each, in that order.
    delete root;
    // One notice per freed component; by then the handle already reads nil.
    std::vector<std::string> expected = {"Root-", "A-", "A1-"};
    // All three end in "-": each handle is cleared before the notice is sent.
    EXPECT_EQ(watcher.heard, expected);
    EXPECT_EQ(HandleToObject(h), nullptr);
    // Freeing root also drops it from the global list.
    EXPECT_EQ(FindGlobalComponent("Root"), nullptr);
}

TEST(ComponentStream, ExtendedEncodingIsExplicit)
{
    struct Case {
        long double value;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {0.0L, B({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {1.0L, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
        {1.5L, B({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F})},
        {-2.0L, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0})},
        {static_cast<long double>(0.1), B({0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F})},
        {HUGE_VALL, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})},
    };
    for (const auto& c : cases) {
        uint8_t out[10];
        // Each value must give exactly the ten expected bytes, and reading those bytes back must
        // give the same long double.
        ExtendedToBytes(c.value, out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), c.bytes) << static_cast<double>(c.value);
        EXPECT_EQ(BytesToExtended(reinterpret_cast<const uint8_t*>(c.bytes.data())), c.value);
    }
    // Every double, from the smallest normal to the largest, must come back unchanged from its
    // ten-byte form.
    for (double d : {DBL_MIN, DBL_MAX, -1e-300, 36526.75, 1.0 / 3}) {
        uint8_t out[10];
        ExtendedToBytes(d, out);
        EXPECT_EQ(static_cast<double>(BytesToExtended(out)), d);
    }
}

TEST(ComponentStream, StringKindChoice)
{
    struct Case {
        std::string text;
        TValueType type;
    };
    const std::vector<Case> cases = {
        {"abc", TValueType::vaString},
        {std::string(255, 'a'), TValueType::vaString},
        {std::string(256, 'a'), TValueType::vaLString},
        {"Gr\u00fc\u00dfe", TValueType::vaUTF8String},          // 7 bytes < 2 x 5
        {"\u03a9\u03bc\u03ad\u03b3\u03b1", TValueType::vaWString},  // 10 bytes, not fewer than 2 x 5
        {"\u65e5\u672c", TValueType::vaWString},
        {"a\u00e9", TValueType::vaUTF8String},
        {"\U0001F600", TValueType::vaWString},                      // 4 bytes, two UTF-16 units
    };
    for (const auto& c : cases) EXPECT_EQ(StringValueType(c.text), c.type) << c.text.substr(0, 10);
}

TEST(ComponentStream, CellRecordMatchesGoldenBytes)
{
    RegisterTestClasses();
    TComponent grid(nullptr);
    TTestCellIO rec(&grid);
    rec.SetCol(3);
    rec.SetRow(300);
    rec.SetCell("Hi");
    rec.SetHasProp(true);
    TMemoryStream ms;
    WriteComponentToStream(ms, &rec);
    // The record is the signature, class name and empty component name, then one name and value
    // per property, then a 0 ending the properties and a 0 ending the children.
    const std::string golden = "TPF0" + S("TTestCellIO") + S("") +  //
                               S("Col") + B({0x02, 0x03}) +          // vaInt8 3
                               S("Row") + B({0x03, 0x2C, 0x01}) +    // vaInt16 300
                               S("Cell") + B({0x06, 0x02}) + "Hi" +  // vaString
                               S("HasProp") + B({0x09}) +            // vaTrue
                               B({0x00, 0x00});
    EXPECT_EQ(std::string(ms.View()), golden);

    // Two records back to back are read one after the other into the same
    // receiving component; a property a record lacks keeps its value.
    rec.SetCol(4);
    // An empty Cell matches the skipped default, so the second record has no Cell entry.
    rec.SetCell("");
    rec.SetHasProp(false);
    // Appends the second record after the first; the stream position is at its end until it is
    // rewound.
    WriteComponentToStream(ms, &rec);
    ms.SetPosition(0);
    TTestCellIO in(&grid);
    in.SetCell("stale");
    // Each call reads one whole record and leaves the position at the start of the next.
    ReadComponentFromStream(ms, &in);
    EXPECT_EQ(in.Col(), 3);
    EXPECT_EQ(in.Row(), 300);
    EXPECT_EQ(in.Cell(), "Hi");
    EXPECT_TRUE(in.HasProp());
    ReadComponentFromStream(ms, &in);
    EXPECT_EQ(in.Col(), 4);
    // The second record carries no Cell, so the "Hi" from the first read survives.
    EXPECT_EQ(in.Cell(), "Hi");  // empty text not written: the old value stays
    EXPECT_FALSE(in.HasProp());
    // Both records are used up and nothing trails them.
    EXPECT_EQ(ms.Position(), ms.Size());
    // The loading state is cleared once each read ends.
    EXPECT_FALSE(in.IsLoading());
}

TEST(ComponentStream, EveryKindMatchesGoldenBytesAndReadsBackEqual)
{
    RegisterTestClasses();
    std::unique_ptr<TSample> s(MakeFilledSample());
    TMemoryStream ms;
    WriteComponentToStream(ms, s.get());

    // Count 1000 takes the same two-byte tag as Row 300 in the cell record. Shape and Buddy share
    // a tag and store an identifier by name. Font is written as dotted sub-properties, Items as a
    // collection of item blocks each ended by 0, and Lines as a "Lines.Strings" list.
    const std::string golden =
        "TPF0" + S("TSample") + S("Sample1") +
        S("Tag") + B({0x02, 0x07}) +
        S("Count") + B({0x03, 0xE8, 0x03}) +
        S("Big") + B({0x13, 0x00, 0xF2, 0x05, 0x2A, 0x01, 0x00, 0x00, 0x00}) +
        S("Col") + B({0x04, 0xFF, 0xFF, 0x00, 0x00}) +
        S("Letter") + B({0x06, 0x01}) + "Q" +
        S("Shape") + B({0x07}) + S("shTriangle") +
        S("Visible") + B({0x08}) +
        S("Styles") + B({0x0B}) + S("stBold") + S("stUnderline") + S("") +
        S("Ratio") + B({0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}) +
        S("Scale") + B({0x0F, 0x00, 0x00, 0x00, 0x3F}) +
        S("Price") + B({0x10, 0x08, 0xE2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}) +
        S("When") + B({0x11, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xD5, 0xE1, 0x40}) +
        S("Caption") + B({0x06, 0x05}) + "Hello" +
        S("Wide") + B({0x14, 0x07, 0x00, 0x00, 0x00, 0x47, 0x72, 0xC3, 0xBC, 0xC3, 0x9F, 0x65}) +
        S("Title") + B({0x12, 0x05, 0x00, 0x00, 0x00, 0xA9, 0x03, 0xBC, 0x03, 0xAD, 0x03, 0xB3, 0x03, 0xB1, 0x03}) +
        S("Value") + B({0x02, 0x2A}) +
        S("Font.Name") + B({0x06, 0x05}) + "Arial" +
        S("Font.Size") + B({0x02, 0x0A}) +
        S("Buddy") + B({0x07}) + S("Child1") +
        S("Items") + B({0x0E}) +
            B({0x01}) + S("Caption") + B({0x06, 0x01}) + "a" + B({0x00}) +
            B({0x01}) + S("Caption") + B({0x06, 0x01}) + "b" + B({0x00}) +
        B({0x00}) +
        S("Lines.Strings") + B({0x01, 0x06, 0x01}) + "x" + B({0x06, 0x01}) + "y" + B({0x00}) +
        B({0x00}) +                                  // end of properties
        S("TComponent") + S("Child1") + B({0x00, 0x00}) +  // the owned child
        B({0x00});                                   // end of children
    EXPECT_EQ(std::string(ms.View()), golden);

    // Read back by class name into a new component: equal in every property.
    ms.SetPosition(0);
    // Passing nullptr makes the reader create the root from the class name in the stream; the
    // unique_ptr owns it.
    std::unique_ptr<TComponent> read(ReadComponentFromStream(ms, nullptr));
    auto* r = dynamic_cast<TSample*>(read.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name(), "Sample1");
    for (const TPropInfo* p : TSample::StaticClassInfo().Properties()) {
        // Object and event properties are skipped here because they compare by identity; the
        // checks below test them by content.
        if (p->Kind() == TTypeKind::tkClass || p->Kind() == TTypeKind::tkMethod) continue;
        SCOPED_TRACE(p->Name());
        EXPECT_TRUE(SameValue(GetPropValue(r, p->Name()), GetPropValue(s.get(), p->Name())));
    }
    EXPECT_EQ(r->Font()->Name(), "Arial");
    EXPECT_EQ(r->Font()->Size(), 10);
    ASSERT_EQ(r->ComponentCount(), 1);
    // The stored name "Child1" is looked up among the new root's children after the read, so Buddy
    // points at the copy and not at the original child.
    EXPECT_EQ(r->Buddy(), r->Components(0));  // the reference is resolved to the new child
    EXPECT_EQ(r->Buddy()->Name(), "Child1");
    ASSERT_EQ(r->Items()->Count(), 2);
    EXPECT_EQ(static_cast<TSampleItem*>(r->Items()->Items(1))->Caption(), "b");
    EXPECT_EQ(r->Lines()->Text(), "x\ny\n");
    EXPECT_FALSE(r->IsLoading());

    // Written again, the copy gives the same bytes.
    TMemoryStream again;
    WriteComponentToStream(again, r);
    // Equal bytes show the read lost nothing that the writer stores.
    EXPECT_EQ(std::string(again.View()), golden);
}

TEST(ComponentStream, DefaultsAreSkipped)
{
    TSample s(nullptr);
    TMemoryStream ms;
    // A freshly built sample is written, so only values that differ from their default or that
    // have no default appear.
    WriteComponentToStream(ms, &s);
    std::string bytes(ms.View());
    for (const char* absent : {"Tag", "Letter", "Shape", "Styles", "Ratio", "Scale", "Caption", "Title",
                               "Value", "Font", "Buddy", "Lines", "ReadOnlyCount", "OnChange", "Name"})
        EXPECT_EQ(bytes.find(S(absent)), std::string::npos) << absent;
    // Ordinals without a declared default are always written.
    for (const char* present : {"Count", "Big", "Col", "Visible"})
        EXPECT_NE(bytes.find(S(present)), std::string::npos) << present;
    // An empty collection is still a collection value.
    EXPECT_NE(bytes.find(S("Items") + B({0x0E, 0x00})), std::string::npos);
}

TEST(ComponentStream, ReadErrors)
{
    RegisterTestClasses();
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // Each stream is well formed up to the damage named in its case, so the message shows which
    // check caught it. A truncated Cell claims 9 bytes but only 3 follow.
    const std::vector<Case> cases = {
        {"signature", "TPF1" + S("TTestCellIO") + S("") + B({0, 0}), "Invalid stream format"},
        {"unknown class", "TPF0" + S("TNoSuchRecord") + S("") + B({0, 0}), "Class TNoSuchRecord not found"},
        {"unknown property", "TPF0" + S("TTestCellIO") + S("") + S("Bogus") + B({0x02, 0x01, 0, 0}),
         "Error reading TTestCellIO.Bogus: Property Bogus does not exist"},
        {"wrong value type", "TPF0" + S("TTestCellIO") + S("") + S("HasProp") + B({0x06, 0x01}) + "x" + B({0, 0}),
         "Invalid property value"},
        {"bad tag", "TPF0" + S("TTestCellIO") + S("") + S("Col") + B({0x77, 0, 0}), "Invalid property value"},
        {"truncated", "TPF0" + S("TTestCellIO") + S("") + S("Cell") + B({0x06, 0x09}) + "abc",
         "Stream read error"},
        // A name longer than the highest tag number is still read as a name.
        {"long property name", "TPF0" + S("TTestCellIO") + S("") + S("NameLongerThanTwentyOne") + B({0x02, 0x01, 0, 0}),
         "Error reading TTestCellIO.NameLongerThanTwentyOne: Property NameLongerThanTwentyOne does not exist"},
        {"unknown child class", "TPF0" + S("TSample") + S("") + B({0x00}) + S("TMissing") + S("X") + B({0, 0, 0}),
         "Class TMissing not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringStream ss(c.bytes);
        try {
            std::unique_ptr<TComponent> r(ReadComponentFromStream(ss, nullptr));
            // Reached only if no exception was thrown; the unique_ptr frees anything read.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// A length-prefixed value whose count passes the bytes left is damage, found
// before any room is taken: four bytes asking for 2 GB once made the reader
// take and zero 2 GB before it found the stream short.
TEST(ComponentStream, ALengthPastTheBytesLeftIsRefusedBeforeAnyRoomIsTaken)
{
    struct Case {
        const char* name;
        TValueType tag;
        std::function<void(TReader&)> read;
    };
    const std::vector<Case> cases = {
        {"binary", TValueType::vaBinary, [](TReader& r) { r.ReadBinary(); }},
        {"long string", TValueType::vaLString, [](TReader& r) { r.ReadString(); }},
        {"UTF-8 string", TValueType::vaUTF8String, [](TReader& r) { r.ReadString(); }},
        {"wide string", TValueType::vaWString, [](TReader& r) { r.ReadString(); }},
        {"skipped binary", TValueType::vaBinary, [](TReader& r) { r.SkipValue(); }},
        {"skipped wide string", TValueType::vaWString, [](TReader& r) { r.SkipValue(); }},
    };
    // ru_maxrss is the peak resident size so far, in kilobytes here; a rise shows memory taken by
    // the read.
    auto peakKb = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u.ru_maxrss;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tag is followed by a count asking for far more than the 64 bytes that follow, so the
        // reader must refuse it before allocating.
        TStringStream ss(B({static_cast<uint8_t>(c.tag), 0xFF, 0xFF, 0xFF, 0x7F}) + std::string(64, 'x'));
        TReader r(ss);
        const long before = peakKb();
        try {
            c.read(r);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid property value");
        }
        // Peak memory may rise by under 256 MB, far less than the claimed length.
        EXPECT_LT(peakKb() - before, 256 * 1024) << "room taken for the length read";
    }
}

// Children, skipped lists and skipped collections nested deeper than the
// reader takes are refused as a damaged stream (100,000 levels ran out of
// stack); a nesting within the limit reads as before.
TEST(ComponentStream, NestingBeyondTheLimitIsRefused)
{
    RegisterTestClasses();
    const std::string root = "TPF0" + S("TSample") + S("");
    // Builds depth copies of open, then inner, then depth copies of close, so the stream nests
    // exactly depth levels.
    const auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int depth) {
        std::string bytes;
        for (int i = 0; i < depth; ++i) bytes += open;
        bytes += inner;
        for (int i = 0; i < depth; ++i) bytes += close;
        return bytes;
    };
    const struct {
        const char* name;
        std::function<std::string(int)> stream;
    } kinds[] = {
        {"children", [&](int d) { return root + B({0}) + nested(S("TComponent") + S("") + B({0}), "", B({0}), d) + B({0}); }},
        {"skipped lists",
         [&](int d) { return root + S("ReadOnlyCount") + nested(B({0x01}), "", B({0}), d) + B({0, 0}); }},
        {"skipped collections",
         [&](int d) {
             // A collection with one item holding an unknown name "X" is skipped the same way,
             // nesting collections in items.
             return root + S("ReadOnlyCount") + nested(B({0x0E, 0x01}) + S("X"), B({0}), B({0, 0}), d) + B({0, 0});
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Depths up to one below kMaxNesting must read without error.
        for (int depth : {1, 100, TReader::kMaxNesting - 1}) {
            TStringStream ss(kind.stream(depth));
            std::unique_ptr<TComponent> r;
            EXPECT_NO_THROW(r.reset(ReadComponentFromStream(ss, nullptr))) << depth;
        }
        // One past kMaxNesting and far past it must both give "Invalid stream format" before the
        // stack runs out.
        for (int depth : {TReader::kMaxNesting + 1, 100000}) {
            TStringStream ss(kind.stream(depth));
            try {
                std::unique_ptr<TComponent> r(ReadComponentFromStream(ss, nullptr));
                ADD_FAILURE() << "no error at depth " << depth;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Invalid stream format");
            }
        }
    }
}

namespace {

// A collection that counts its change reports and notes each item
// notification: the item's ID and +, d or x (added, deleting, extracting).
struct TCountingCollection : TCollection {
    using TCollection::TCollection;
    int updates = 0;
    std::vector<std::string> notes;
    // Counts change reports only; the base Update is not called.
    void Update(TCollectionItem*) override { ++updates; }
    void Notify(TCollectionItem* item, TCollectionNotification n) override
    {
        // cnAdded maps to "+", cnDeleting to "d", and any other kind to "x", which the deleting
        // tests show as extraction.
        notes.push_back(std::to_string(item->ID()) + (n == TCollectionNotification::cnAdded      ? "+"
                                                      : n == TCollectionNotification::cnDeleting ? "d"
                                                                                                 : "x"));
    }
};

} // namespace

TEST(Collections, OrderIdsAndUpdates)
{
    TCountingCollection coll(TSampleItem::StaticClassInfo());
    auto* a = static_cast<TSampleItem*>(coll.Add());
    auto* b = static_cast<TSampleItem*>(coll.Add());
    // Insert(0) puts c first, giving c, a, b; IDs keep creation order, so a is 0, b is 1 and c is
    // 2.
    auto* c = static_cast<TSampleItem*>(coll.Insert(0));
    EXPECT_EQ(c->Index(), 0);
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(c->ID(), 2);
    EXPECT_EQ(coll.FindItemID(1), b);
    int before = coll.updates;
    // Within Begin/EndUpdate the moves and deletes add no reports; EndUpdate sends one.
    coll.BeginUpdate();
    // Moving b to index 0 gives b, c, a; Delete(2) then removes a.
    b->SetIndex(0);
    coll.Delete(2);
    coll.EndUpdate();
    EXPECT_EQ(coll.updates, before + 1);  // reported once by EndUpdate
    EXPECT_EQ(coll.Count(), 2);
    EXPECT_EQ(coll.Items(0), b);
    // Index 2 is past the two remaining items, so Items throws instead of returning garbage.
    EXPECT_THROW(coll.Items(2), EListError);
    // Deleting an item directly removes it from its collection, leaving only c.
    delete b;  // an item freed alone leaves its collection
    EXPECT_EQ(coll.Count(), 1);
    EXPECT_EQ(coll.Items(0), c);
}

TEST(Collections, DeleteItemsFreesManyAtOnceAndReportsOnce)
{
    TCountingCollection coll(TSampleItem::StaticClassInfo()), other(TSampleItem::StaticClassInfo());
    std::vector<TCollectionItem*> items;
    for (int i = 0; i < 6; ++i) items.push_back(coll.Add());
    TCollectionItem* foreign = other.Add();
    const int before = coll.updates;
    coll.notes.clear();
    // Repeats, a null and another collection's item are passed over.
    coll.DeleteItems({items[4], items[1], nullptr, items[4], foreign, items[2]});
    EXPECT_EQ(coll.updates, before + 1);
    EXPECT_EQ(coll.notes, (std::vector<std::string>{"4d", "4x", "1d", "1x", "2d", "2x"}));
    ASSERT_EQ(coll.Count(), 3);
    EXPECT_EQ(coll.Items(0), items[0]);
    EXPECT_EQ(coll.Items(1), items[3]);
    EXPECT_EQ(coll.Items(2), items[5]);
    // Indices are renumbered after the removal, so items[5] moves from 5 to 2.
    EXPECT_EQ(items[5]->Index(), 2);
    EXPECT_EQ(other.Count(), 1);
    EXPECT_EQ(foreign->Collection(), &other);
    // Nothing of this collection: no report.
    coll.DeleteItems({foreign, nullptr});
    EXPECT_EQ(coll.updates, before + 1);
    // Many at once, then the rest by Clear.
    for (int i = 0; i < 20000; ++i) coll.Add();
    std::vector<TCollectionItem*> odd;
    for (int i = 1; i < coll.Count(); i += 2) odd.push_back(coll.Items(i));
    coll.DeleteItems(odd);
    EXPECT_EQ(coll.Count(), 10002);
    // Index 1 held items[3], an odd index, so items[5] moves into its place.
    EXPECT_EQ(coll.Items(1), items[5]);
    coll.Clear();
    EXPECT_EQ(coll.Count(), 0);
}

TEST(ComponentStream, DefinedPropertiesTravelBesideThePublishedOnes)
{
    RegisterTestClasses();
    TWithData d(nullptr);
    d.extra = {"one", "\u00e9t\u00e9"};
    // Holds a zero byte and 0xFF, so the blob must travel by length and not as text.
    d.blob = std::string("\x00\x01\xFF", 3);
    TMemoryStream ms;
    WriteComponentToStream(ms, &d);
    // Extra is a list holding one short string and one wide string, chosen as in StringKindChoice;
    // Blob is a binary tag, a four-byte length, then the raw bytes.
    const std::string golden = "TPF0" + S("TWithData") + S("") +
                               S("Extra") + B({0x01, 0x06, 0x03}) + "one" +
                               B({0x14, 0x05, 0, 0, 0}) + "\u00e9t\u00e9" + B({0x00}) +
                               S("Blob") + B({0x0A, 0x03, 0, 0, 0, 0x00, 0x01, 0xFF}) + B({0x00, 0x00});
    EXPECT_EQ(std::string(ms.View()), golden);
    ms.SetPosition(0);
    std::unique_ptr<TComponent> r(ReadComponentFromStream(ms, nullptr));
    auto* back = dynamic_cast<TWithData*>(r.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->extra, d.extra);
    EXPECT_EQ(back->blob, d.blob);
}

// A filer's binary limit holds both ways: the writer refuses a value
// beyond it, the reader refuses a claim beyond it (read or skipped) before
// taking its room, and a value at the limit travels.
TEST(ComponentStream, BinaryDataBeyondTheFilersLimitIsRefusedBothWays)
{
    RegisterTestClasses();
    // Writes a TWithData with the given blob through a writer capped at limit bytes, and returns
    // the stream bytes.
    const auto write = [](const std::string& blob, int64_t limit) {
        TWithData d(nullptr);
        d.blob = blob;
        TMemoryStream ms;
        TWriter w(ms);
        w.SetMaxBinaryBytes(limit);
        w.WriteRootComponent(&d);
        return std::string(ms.View());
    };
    // Eight bytes with a limit of 8 are allowed on both sides.
    const std::string atLimit = write("12345678", 8);
    TStringStream in(atLimit);
    TReader r(in);
    r.SetMaxBinaryBytes(8);
    TWithData back(nullptr);
    r.ReadRootComponent(&back);
    EXPECT_EQ(back.blob, "12345678");

    try {
        // Nine bytes exceed the limit, so the writer throws with both sizes in the message.
        write("123456789", 8);
        ADD_FAILURE() << "written";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Binary data too long: 9 bytes, more than 8");
    }
    // Written with a high limit so the reader sees a nine-byte claim it must refuse.
    const std::string beyond = write("123456789", INT32_MAX);
    // find gives the "Blob" text after its length byte; adding 4 lands on the value's tag, where
    // SkipValue starts.
    const size_t at = beyond.find("Blob") + 4;
    const struct {
        const char* Name;
        std::function<void(TReader&)> Read;
    } reads[] = {
        {"read", [](TReader& rd) { TWithData d(nullptr); rd.ReadRootComponent(&d); }},
        {"skipped", [at](TReader& rd) { rd.Stream().SetPosition(int64_t(at)); rd.SkipValue(); }},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.Name);
        TStringStream ss(beyond);
        TReader rd(ss);
        // The cap must hold both for a full read and for a skipped value.
        rd.SetMaxBinaryBytes(8);
        try {
            c.Read(rd);
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Binary data too long: 9 bytes, more than 8");
        }
    }
}

// A filer's string limit, in bytes as stored, holds both ways for each
// kind of long string: a wide one is measured by its UTF-16 bytes, as the
// reader measures it.  At the limit a string travels; one unit beyond, the
// writer refuses it before writing a byte, with the reader's message.
TEST(ComponentStream, StringsBeyondTheFilersLimitAreRefusedBothWays)
{
    const int64_t limit = 300;
    // Three UTF-8 bytes but one UTF-16 unit, that is two stored bytes, so 150 copies make exactly
    // 300 and 151 make 302.
    const std::string cjk = "\xE4\xB8\x80";  // 3 UTF-8 bytes, one UTF-16 unit
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const struct {
        const char* Name;
        std::string AtLimit, Beyond;
        TValueType Type;
    } cases[] = {
        {"8-bit", std::string(300, 'a'), std::string(301, 'a'), TValueType::vaLString},
        {"UTF-8", std::string(298, 'a') + "\xC3\xA9", std::string(299, 'a') + "\xC3\xA9", TValueType::vaUTF8String},
        {"wide", repeat(cjk, 150), repeat(cjk, 151), TValueType::vaWString},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Checks that each at-limit string really takes the kind the case names, so each stored
        // form is tested.
        ASSERT_EQ(StringValueType(c.AtLimit), c.Type);
        TMemoryStream ms;
        TWriter w(ms);
        w.SetMaxStringBytes(limit);
        w.WriteString(c.AtLimit);
        ms.SetPosition(0);
        TReader r(ms);
        r.SetMaxStringBytes(limit);
        EXPECT_EQ(r.ReadString(), c.AtLimit);

        // The refused write must leave the stream size as it was.
        const int64_t before = ms.Size();
        try {
            w.WriteString(c.Beyond);
            ADD_FAILURE() << "written";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "String too long");
        }
        EXPECT_EQ(ms.Size(), before);
        TMemoryStream unlimited;
        // A writer without a limit stores the too-long string so the capped reader can be tested
        // on it.
        TWriter(unlimited).WriteString(c.Beyond);
        unlimited.SetPosition(0);
        TReader rd(unlimited);
        rd.SetMaxStringBytes(limit);
        try {
            rd.ReadString();
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "String too long");
        }
    }
}

// A stream may give fewer bytes than asked on each read (a pipe): the
// reader takes a whole component from one that gives a byte at a time,
// its signature included, and still refuses one without the signature.
TEST(ComponentStream, AStreamReadByteByByteReadsWhole)
{
    RegisterTestClasses();
    struct TTrickle : TStringStream {
        using TStringStream::TStringStream;
        // Gives at most one byte per call, so the reader must loop until it has the count it asked
        // for.
        int64_t Read(void* buffer, int64_t count) override { return TStringStream::Read(buffer, std::min<int64_t>(count, 1)); }
    };
    TWithData d(nullptr);
    d.blob = "blob";
    TMemoryStream ms;
    TWriter(ms).WriteRootComponent(&d);
    TTrickle in{std::string(ms.View())};
    TWithData back(nullptr);
    TReader(in).ReadRootComponent(&back);
    EXPECT_EQ(back.blob, "blob");
    // The reader stopped exactly at the end and did not read past the component.
    EXPECT_EQ(in.Position(), in.Size());

    // "TPF" is one byte short and "TPFX" has a wrong fourth byte; both must fail the signature
    // check.
    for (const std::string& bad : {std::string("TPF"), std::string("TPFX") + std::string(ms.View()).substr(4)}) {
        TTrickle wrong(bad);
        try {
            TReader(wrong).ReadSignature();
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Invalid stream format");
        }
    }
}

TEST(ComponentStream, DefinedPropertiesAloneReadOneByOne)
{
    // The form a serializer keeps beside its own attributes: defined
    // properties only, read property by property until the data ends.
    TWithData d(nullptr);
    d.extra = {"x"};
    TMemoryStream ms;
    TWriter w(ms);
    // Writes only the defined properties, with no signature, class name or end marker, as the
    // expected bytes show.
    w.WriteDefinedProperties(&d);
    EXPECT_EQ(std::string(ms.View()), S("Extra") + B({0x01, 0x06, 0x01}) + "x" + B({0x00}));
    ms.SetPosition(0);
    TWithData back(nullptr);
    TReader r(ms);
    while (ms.Position() < ms.Size()) r.ReadProperty(&back);
    EXPECT_EQ(back.extra, d.extra);
}
