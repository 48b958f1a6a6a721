// Fuzz target of the application storage's typed reads: a storage is filled
// from the input (see StorageFuzzInput.h; lines of kind 'o' switch the
// reading options on), and every stored value is read as each type
// (integer, float, text, wide text, bytes, date, boolean, enumeration, set),
// then the lists, collections and objects below fixed folders are read.
// The storage's own errors (rtl::Exception) are expected; anything else is
// a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "StorageFuzzInput.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/Strings.h"

using namespace dbgrids;

namespace storagefuzz {

// Registered as an enumeration and as a set type, so ReadEnumeration, ReadSet and the Pick and
// Picks properties have type information to convert names against.
enum class TPick { pkNone, pkOne, pkTwo, pkThree };
RTL_ENUM(TPick, "pkNone", "pkOne", "pkTwo", "pkThree")
using TPicks = rtl::Set<TPick>;
RTL_SET(TPicks, TPick)

class TNested : public rtl::TPersistent {
    RTL_CLASS(TNested, rtl::TPersistent)
public:
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    int FSize = 8;
};

class TItem : public rtl::TCollectionItem {
    RTL_CLASS(TItem, rtl::TCollectionItem)
public:
    explicit TItem(rtl::TCollection* c) : rtl::TCollectionItem(c) {}
    std::string Text() const { return FText; }
    void SetText(std::string v) { FText = std::move(v); }
    std::string FText;
};

// One published property of every kind the storage reads.
class TSample : public rtl::TPersistent {
    RTL_CLASS(TSample, rtl::TPersistent)
public:
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    std::string Caption() const { return FCaption; }
    void SetCaption(std::string v) { FCaption = std::move(v); }
    int64_t Big() const { return FBig; }
    void SetBig(int64_t v) { FBig = v; }
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t v) { FColor = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    double When() const { return FWhen; }
    void SetWhen(double v) { FWhen = v; }
    TPick Pick() const { return FPick; }
    void SetPick(TPick v) { FPick = v; }
    TPicks Picks() const { return FPicks; }
    void SetPicks(TPicks v) { FPicks = v; }
    // These getters hand out pointers to objects owned by the sample, through const_cast. Their
    // properties are published with no setter, so a read fills these objects in place.
    rtl::TStringList* Lines() const { return const_cast<rtl::TStringList*>(&FLines); }
    TNested* Inner() const { return const_cast<TNested*>(&FNested); }
    rtl::TCollection* Items() const { return const_cast<rtl::TCollection*>(&FItems); }
    gui::TFont* Font() const { return const_cast<gui::TFont*>(&FFont); }

    // FWidth starts at 100, the same value as the Default(100) given to its published property.
    int FWidth = 100;
    bool FVisible = false;
    std::string FCaption;
    int64_t FBig = 0;
    uint32_t FColor = 0;
    double FRatio = 0, FWhen = 0;
    TPick FPick = TPick::pkNone;
    TPicks FPicks;
    rtl::TStringList FLines;
    TNested FNested;
    rtl::TCollection FItems{TItem::StaticClassInfo()};
    gui::TFont FFont;
};

RTL_PUBLISHED(TNested) { c.Property("Size", &TNested::Size, &TNested::SetSize); }
RTL_PUBLISHED(TItem) { c.Property("Text", &TItem::Text, &TItem::SetText); }
RTL_PUBLISHED(TSample)
{
    // Color is published with the colour type, so it is stored as a colour name such as clRed in
    // the seeds. When is published with the date-time type.
    c.Property("Width", &TSample::Width, &TSample::SetWidth).Default(100);
    c.Property("Visible", &TSample::Visible, &TSample::SetVisible);
    c.Property("Caption", &TSample::Caption, &TSample::SetCaption);
    c.Property("Big", &TSample::Big, &TSample::SetBig);
    c.Property("Color", &TSample::Color, &TSample::SetColor).As(gui::TypeInfoColor());
    c.Property("Ratio", &TSample::Ratio, &TSample::SetRatio);
    c.Property("When", &TSample::When, &TSample::SetWhen).As(rtl::TypeInfoDateTime());
    c.Property("Pick", &TSample::Pick, &TSample::SetPick);
    c.Property("Picks", &TSample::Picks, &TSample::SetPicks);
    c.Property("Lines", &TSample::Lines);
    c.Property("Inner", &TSample::Inner);
    c.Property("Items", &TSample::Items);
    c.Property("Font", &TSample::Font);
}

} // namespace storagefuzz

using namespace storagefuzz;

namespace {

// Typed reads cover only the first 200 lines. Each of those lines is read eleven ways, so a long
// input does not multiply the run time.
constexpr std::size_t kValuesRead = 200;

using tecfuzz::Guarded;

// The option is named by the line's path. A name that is not listed is ignored. Each option is
// only ever switched on, except TextValues, which switches the five as-string settings off.
void SetOption(TUxMemAppStorage& st, const std::string& name)
{
    TUxCustomAppStorageOptions* o = st.StorageOptions();
    if (name == "OldItemNames") o->SetUseOldItemNameFormat(true);
    else if (name == "DefaultIfConvertError") o->SetDefaultIfReadConvertError(true);
    else if (name == "DefaultIfNotExists") o->SetDefaultIfValueNotExists(true);
    else if (name == "SingleStringLists") o->SetStoreStringListAsSingleString(true);
    else if (name == "Translate") o->SetUseTranslateStringEngineDateTimeFormats(true);
    else if (name == "TextValues") {
        o->SetBooleanAsString(false);
        o->SetEnumerationAsString(false);
        o->SetSetAsString(false);
        o->SetDateTimeAsString(false);
        o->SetFloatAsString(false);
    }
}

// Each read is guarded on its own, so an exception from one type still lets every later type be
// read on the same path.
void ReadAsEveryType(TUxMemAppStorage& st, const std::string& path)
{
    const rtl::TTypeInfo* pick = RtlTypeInfoOf(static_cast<TPick*>(nullptr));
    const rtl::TTypeInfo* picks = RtlTypeInfoOf(static_cast<TPicks*>(nullptr));
    Guarded([&] { st.ReadInteger(path, 1); });
    Guarded([&] { st.ReadFloat(path, 1); });
    Guarded([&] { st.ReadString(path, "d"); });
    Guarded([&] { st.ReadWideString(path, u"d"); });
    Guarded([&] {
        char buf[16];
        // The buffer is 16 bytes, and that size is passed along, so a longer stored value must be
        // cut to fit.
        st.ReadBinary(path, buf, sizeof buf);
    });
    Guarded([&] { st.ReadDateTime(path, 1); });
    Guarded([&] { st.ReadBoolean(path, true); });
    Guarded([&] { st.ReadEnumeration(path, pick, 1); });
    // Reads the path once more as an enumeration of colour names.
    Guarded([&] { st.ReadEnumeration(path, gui::TypeInfoColor(), 1); });
    Guarded([&] { st.ReadSet(path, picks, 1); });
}

// The folders are fixed to the ones the seeds fill: \L, \W, \O, \SO, \C and \P.
void ReadStructures(TUxMemAppStorage& st)
{
    Guarded([&] {
        rtl::TStringList sl;
        st.ReadStringList("\\L", &sl);
    });
    Guarded([&] {
        TUxWideStrings wl;
        st.ReadWideStringList("\\W", &wl);
    });
    Guarded([&] {
        TUxObjectList list;
        st.ReadObjectList("\\O", &list, nullptr);
        // The objects created by the read belong to the caller and are deleted here, as are the
        // objects attached to the string list below.
        for (rtl::TObject* o : list.Items) delete o;
    });
    Guarded([&] {
        rtl::TStringList sl;
        st.ReadStringObjectList("\\SO", &sl, nullptr);
        for (int i = 0; i < sl.Count(); ++i) delete sl.Objects(i);
    });
    Guarded([&] {
        rtl::TCollection items(TItem::StaticClassInfo());
        st.ReadCollection("\\C", &items);
    });
    Guarded([&] {
        TSample sample;
        st.ReadPersistent("\\P", &sample);
    });
    Guarded([&] { st.ReadItemCount("\\L", "Item"); });
}

} // namespace

// Lines are applied in input order, so an option line affects only the stores and reads after it.
// Each line is guarded, so a rejected line does not stop the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TUxMemAppStorage st(nullptr);
    const std::vector<TLine> lines = Lines(std::string(reinterpret_cast<const char*>(data), size));
    for (const TLine& l : lines)
        Guarded([&] {
            if (l.Kind == 'o') SetOption(st, l.Path);
            else Store(st, l);
        });
    // Paths are read in input order, including the paths of option lines.
    for (std::size_t i = 0; i < lines.size() && i < kValuesRead; ++i) ReadAsEveryType(st, lines[i].Path);
    ReadStructures(st);
    return 0;
}

// Every structure the target reads, stored by the storage itself (so each
// seed starts from a sound layout), then damaged: counts and values at the
// extreme numbers, a million items, a 300 MB text, and an object list item
// of every registered class.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    // Each line holds a kind letter, a path and a value, covering every folder that ReadStructures
    // reads.
    const std::string sound =
        "i\\L\\Count=2\ns\\L\\Item0=first\ns\\L\\Item1=second\n"
        "i\\W\\Count=1\ns\\W\\Item0=wide\n"
        "i\\C\\Count=2\ns\\C\\Item0\\Text=a\ns\\C\\Item1\\Text=b\n"
        "i\\O\\Count=1\ns\\O\\Item0\\Classname=TNested\ni\\O\\Item0\\Size=3\n"
        "i\\SO\\Count=1\ns\\SO\\Item0\\Itemname=x\ns\\SO\\Item0\\Classname=TNested\n"
        "i\\P\\Width=5\ns\\P\\Visible=True\ns\\P\\Caption=c\ns\\P\\Big=123\ns\\P\\Color=clRed\nf\\P\\Ratio=0.5\n"
        "s\\P\\When=2024-04-08 18:17:00\ns\\P\\Pick=pkTwo\ns\\P\\Picks=[pkOne,pkThree]\ni\\P\\Lines\\Count=1\n"
        "s\\P\\Lines\\Item0=l\ni\\P\\Inner\\Size=4\ni\\P\\Items\\Count=1\ns\\P\\Items\\Item0\\Text=t\n"
        "s\\P\\Font\\Name=Arial\ni\\P\\Font\\Size=10\ns\\P\\Font\\Style=[fsBold]\nb\\V=00ff7f80\n";
    add("sound.txt", sound);
    // Only five of the options are set here before the sound layout.
    add("sound-options.txt", "oOldItemNames=\noDefaultIfConvertError=\noDefaultIfNotExists=\noTranslate=\n"
                             "oTextValues=\n" + sound);
    AddNumberVariants(add, "numbers.txt", sound);
    // A count of 1,000,000 paired with kManyItems item lines.
    add("many-items.txt", "i\\L\\Count=1000000\n" + [] {
        std::string s;
        for (std::size_t i = 0; i < kManyItems; ++i) s += "s\\L\\Item" + std::to_string(i) + "=x\n";
        return s;
    }());
    // Every counted folder claims 2147483647 items, the largest 32-bit int, ahead of the otherwise
    // sound layout.
    add("huge-count.txt", "i\\L\\Count=2147483647\ni\\C\\Count=2147483647\ni\\O\\Count=2147483647\n"
                          "i\\W\\Count=2147483647\ni\\SO\\Count=2147483647\ni\\P\\Items\\Count=2147483647\n" + sound);
    add("huge-text.txt", "s\\P\\Caption=" + std::string(kHugeToken, 'c') + "\n");
    add("huge-binary.txt", "b\\V=" + std::string(kHugeToken / 4, 'f') + "\n");
    add("deep-path.txt", "s" + Repeat("\\a", kDeepNesting) + "=x\n");
    // One seed for each registered class. In its file name every character other than a letter, a
    // digit, '-' or '.' becomes '_', so "class-a::B.txt" would become "class-a__B.txt".
    for (const rtl::TClassInfo* cls : rtl::RegisteredClasses()) {
        std::string s = "i\\O\\Count=1\ns\\O\\Item0\\Classname=" + cls->Name() + "\n"
                        "i\\SO\\Count=1\ns\\SO\\Item0\\Itemname=x\ns\\SO\\Item0\\Classname=" + cls->Name() + "\n";
        std::string name = "class-" + cls->Name() + ".txt";
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.') ch = '_';
        add(name, s);
    }
}
