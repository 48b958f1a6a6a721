// Stored lists, objects by their published properties, and string macros.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "dbgrids/UxMemAppStorage.h"
#include "dbgrids/UxTranslateString.h"
#include "dbgrids/ucl/UclFileUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/DateTime.h"

namespace ux_app_storage_lists_test {

using namespace dbgrids;

namespace storage_test {

class TNested : public rtl::TPersistent {
    RTL_CLASS(TNested, rtl::TPersistent)
public:
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    int FSize = 8;
};
RTL_PUBLISHED(TNested) { c.Property("Size", &TNested::Size, &TNested::SetSize); }

// Gives the object walk one property of each shape it treats differently: values with a declared
// default, a plain string, a 64-bit integer, a color-typed value, a getter-only value, a string
// list, and a nested persistent object.
class TSample : public rtl::TPersistent {
    RTL_CLASS(TSample, rtl::TPersistent)
public:
    // The sample owns its nested object: it is made here, deleted in the destructor, and handed
    // out by Inner without passing ownership.
    TSample() { Nested = new TNested(); }
    ~TSample() override { delete Nested; }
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
    int Fixed() const { return 5; }
    rtl::TStringList* Lines() const { return const_cast<rtl::TStringList*>(&FLines); }
    TNested* Inner() const { return Nested; }
    int FWidth = 100;
    bool FVisible = false;
    std::string FCaption;
    int64_t FBig = 0;
    uint32_t FColor = 0;
    rtl::TStringList FLines;
    TNested* Nested;
};
RTL_PUBLISHED(TSample)
{
    // The declared defaults equal the field initialisers, 100 and false, so a fresh sample holds
    // its default values and DefaultsStoredOrSkipped can see them skipped once default values are
    // no longer stored.
    c.Property("Width", &TSample::Width, &TSample::SetWidth).Default(100);
    c.Property("Visible", &TSample::Visible, &TSample::SetVisible).Default(false);
    c.Property("Caption", &TSample::Caption, &TSample::SetCaption);
    c.Property("Big", &TSample::Big, &TSample::SetBig);
    // Typing the value as a color makes storage write color names rather than numbers: 0 is stored
    // as clBlack and gui::clRed as clRed, and the names read back to the same values.
    c.Property("Color", &TSample::Color, &TSample::SetColor).As(gui::TypeInfoColor());
    // Getter-only value: the tests expect it to be written while default values are stored, and
    // skipped when reading because there is nothing to set.
    c.Property("Fixed", &TSample::Fixed);
    // Getter-only list and nested object: the list's items are written on every walk, the nested
    // object's properties only on a recursive one.
    c.Property("Lines", &TSample::Lines);
    c.Property("Inner", &TSample::Inner);
}

// Collection item with one published integer; collections built from TItem's class info make a
// TItem on each Add.
class TItem : public rtl::TCollectionItem {
    RTL_CLASS(TItem, rtl::TCollectionItem)
public:
    explicit TItem(rtl::TCollection* c) : rtl::TCollectionItem(c) {}
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }
    int FValue = 0;
};
RTL_PUBLISHED(TItem) { c.Property("Value", &TItem::Value, &TItem::SetValue); }

// Persistent with only a name, registered by class name so the object-list readers can rebuild it
// from a stored Classname.
class TListItem : public rtl::TPersistent {
    RTL_CLASS(TListItem, rtl::TPersistent)
public:
    std::string Name() const { return FName; }
    void SetName(std::string v) { FName = std::move(v); }
    std::string FName;
};
RTL_PUBLISHED(TListItem) { c.Property("Name", &TListItem::Name, &TListItem::SetName); }

// Stores itself; with Props set it also wants its published properties.
class TSelfStored : public TNested, public IStoredObjectHandler {
public:
    // Each read or write call appends its verb and path, so a test can count how often storage
    // called the object and where.
    std::vector<std::string> Log;
    std::string Secret = "s";
    void ReadFromAppStorage(TUxCustomAppStorage* st, const std::string& path) override
    {
        Log.push_back("read " + path);
        // Reads the object's own value from the Own subkey under its path, falling back to an
        // empty string when nothing is stored there.
        Secret = st->ReadString(path + "\\Own", "");
    }
    void WriteToAppStorage(TUxCustomAppStorage* st, const std::string& path) override
    {
        Log.push_back("write " + path);
        st->WriteString(path + "\\Own", Secret);
    }
};
class TSelfAndProps : public TSelfStored, public IStoredObjectPublishedProps {};

// Lines, then a limit the object refuses past 10.
class TLinesThenLimit : public rtl::TPersistent {
    RTL_CLASS(TLinesThenLimit, rtl::TPersistent)
public:
    rtl::TStringList* Lines() const { return const_cast<rtl::TStringList*>(&FLines); }
    int Limit() const { return FLimit; }
    void SetLimit(int v)
    {
        // Refusing values above 10 lets a test make a read fail after the list before it has
        // already been filled.
        if (v > 10) throw rtl::Exception("limit refused");
        FLimit = v;
    }
    rtl::TStringList FLines;
    int FLimit = 1;
};
RTL_PUBLISHED(TLinesThenLimit)
{
    // Lines is published before Limit, so a read reaches the list first and the refused Limit
    // afterwards; ARefusedReadPutsTheLinesBack depends on that order.
    c.Property("Lines", &TLinesThenLimit::Lines);
    c.Property("Limit", &TLinesThenLimit::Limit, &TLinesThenLimit::SetLimit);
}

} // namespace storage_test

using namespace storage_test;

namespace {

// Runs f and returns the message of an rtl::Exception it raises, or "(no error)" when it returns
// normally; other exception types pass through to the caller.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// Builds a heap string list holding the given texts in order, owned by the returned pointer.
std::unique_ptr<rtl::TStringList> Lines(std::initializer_list<std::string> l)
{
    auto s = std::make_unique<rtl::TStringList>();
    for (const auto& x : l) s->Add(x);
    return s;
}

} // namespace

TEST(UxAppStorageLists, ShorterListDeletesTheRest)
{
    // Writing five items over eight lowers Count to 5 and deletes Item5 to Item7 from the first
    // write; items are numbered from 0, so Item4 holds the fifth text.
    TUxMemAppStorage st(nullptr);
    auto eight = Lines({"a", "b", "c", "d", "e", "f", "g", "h"});
    st.WriteStringList("\\L", eight.get());
    EXPECT_EQ(st.ReadInteger("\\L\\Count", 0), 8);
    auto five = Lines({"1", "2", "3", "4", "5"});
    st.WriteStringList("\\L", five.get());
    EXPECT_EQ(st.ReadInteger("\\L\\Count", 0), 5);
    EXPECT_EQ(st.RawText("\\L\\Item4"), "5");
    for (const char* gone : {"\\L\\Item5", "\\L\\Item6", "\\L\\Item7"}) EXPECT_FALSE(st.ValueStored(gone)) << gone;
    auto back = Lines({"old"});
    // With ClearFirst false, the five stored items are appended after "old": the call returns 5
    // read, the list holds 6, "old" stays at index 0 and "5" lands at index 5.
    EXPECT_EQ(st.ReadStringList("\\L", back.get(), false), 5);  // appended without ClearFirst
    EXPECT_EQ(back->Count(), 6);
    EXPECT_EQ((*back)[0], "old");
    EXPECT_EQ((*back)[5], "5");
}

TEST(UxAppStorageLists, ItemNameFormats)
{
    TUxMemAppStorage st(nullptr);
    // With the old item name format off, indices are written in brackets, so the second item is
    // stored under Item[1].
    st.StorageOptions()->SetUseOldItemNameFormat(false);
    auto two = Lines({"x", "y"});
    st.WriteStringList("\\L", two.get());
    EXPECT_EQ(st.RawText("\\L\\Item[1]"), "y");
    TUxWideStrings wide;
    wide.Items = {u"\u00E4", u"b"};
    // The wide list's item is stored as narrow text and read back to the same wide string.
    st.WriteWideStringList("\\W", &wide);
    EXPECT_EQ(st.RawText("\\W\\Item0"), "\xC3\xA4");
    TUxWideStrings back;
    EXPECT_EQ(st.ReadWideStringList("\\W", &back), 2);
    EXPECT_EQ(back.Items[0], u"\u00E4");
}

TEST(UxAppStorageLists, SingleStringListsSplitIntoLines)
{
    TUxMemAppStorage st(nullptr);
    auto three = Lines({"one", "two", "three"});
    // A first write stores the list as Count and items; once single-string storage is on, the
    // second write removes Count and stores one text value of kind 's', which the read splits back
    // into three lines.
    st.WriteStringList("\\S", three.get());
    st.StorageOptions()->SetStoreStringListAsSingleString(true);
    st.WriteStringList("\\S", three.get());  // replaces the stored list
    EXPECT_FALSE(st.ValueStored("\\S\\Count"));
    EXPECT_EQ(st.RawKind("\\S"), 's');
    rtl::TStringList back;
    EXPECT_EQ(st.ReadStringList("\\S", &back), 3);
    EXPECT_EQ(back[2], "three");
}

TEST(UxAppStorageLists, CollectionsAndMissingOnes)
{
    TUxMemAppStorage st(nullptr);
    rtl::TCollection items(TItem::StaticClassInfo());
    for (int v : {4, 5, 6}) static_cast<TItem*>(items.Add())->SetValue(v);
    // Each collection item is stored under its index with its published properties as subkeys, so
    // the third item's Value of 6 sits at Item2\Value.
    st.WriteCollection("\\C", &items);
    EXPECT_EQ(st.RawText("\\C\\Item2\\Value"), "6");
    rtl::TCollection back(TItem::StaticClassInfo());
    EXPECT_EQ(st.ReadCollection("\\C", &back), 3);
    EXPECT_EQ(static_cast<TItem*>(back.Items(1))->Value(), 5);
    rtl::TCollection untouched(TItem::StaticClassInfo());
    untouched.Add();
    // Reading a path that holds nothing returns 1, the collection's unchanged count, and keeps its
    // single item.
    EXPECT_EQ(st.ReadCollection("\\Nothing", &untouched), 1);
    EXPECT_EQ(untouched.Count(), 1);
}

TEST(UxAppStorageLists, ObjectListsAndAnUnregisteredClass)
{
    // Registration lets ReadObjectList find TListItem by the name stored in Classname.
    rtl::RegisterClass<TListItem>();
    TUxMemAppStorage st(nullptr);
    TListItem a, b;
    a.SetName("first");
    b.SetName("second");
    TUxObjectList list;
    list.Items = {&a, &b};
    st.WriteObjectList("\\O", &list);
    st.WriteString("\\O\\Item0\\Classname", "TListItem");
    // Pointing the second item at an unregistered class makes a read without a creator raise a
    // message naming that class, and the list stays empty.
    st.WriteString("\\O\\Item1\\Classname", "TNoSuchClass");
    TUxObjectList back;
    std::string msg = MessageOf([&] { st.ReadObjectList("\\O", &back, nullptr); });
    EXPECT_NE(msg.find("TNoSuchClass"), std::string::npos) << msg;
    EXPECT_TRUE(back.Items.empty());  // the list as it was; the item made for it is freed
    // With a creator of the caller's.
    TUxObjectList made;
    // The list holds raw pointers, so the items made by the creator are kept alive here; because
    // the creator supplies them, the unknown class name no longer stops the read, and both items
    // are read.
    std::vector<std::unique_ptr<TListItem>> owned;
    EXPECT_EQ(st.ReadObjectList("\\O", &made,
                                [&](TUxCustomAppStorage*, const std::string&, int) {
                                    owned.push_back(std::make_unique<TListItem>());
                                    return owned.back().get();
                                }),
              2);
    EXPECT_EQ(static_cast<TListItem*>(made.Items[1])->Name(), "second");
}

TEST(UxAppStorageLists, StringListsWithObjects)
{
    TUxMemAppStorage st(nullptr);
    TListItem a;
    a.SetName("obj");
    rtl::TStringList sl;
    sl.AddObject("label", &a);
    // Each entry is stored as its text under Itemname and its object's published properties under
    // an Object subkey.
    st.WriteStringObjectList("\\SO", &sl);
    EXPECT_EQ(st.RawText("\\SO\\Item0\\Itemname"), "label");
    EXPECT_EQ(st.RawText("\\SO\\Item0\\Object\\Name"), "obj");
    rtl::TStringList back;
    std::vector<std::unique_ptr<TListItem>> owned;
    st.ReadStringObjectList("\\SO", &back, [&](TUxCustomAppStorage*, const std::string&, int) {
        owned.push_back(std::make_unique<TListItem>());
        return owned.back().get();
    });
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0], "label");
    EXPECT_EQ(static_cast<TListItem*>(back.Objects(0))->Name(), "obj");
}

// A damaged stored list raises and leaves the caller's list as it was, for
// every kind of list; a count far above what is stored reads what is stored.
TEST(UxAppStorageLists, DamagedCountsLeaveTheListAlone)
{
    rtl::RegisterClass<TListItem>();
    TListItem a, b;
    a.SetName("a");
    b.SetName("b");
    // Each kind pairs a writer that stores two items at \L with a reader that reads into a list
    // seeded with one entry, returns what the list holds afterwards, and adds "raised" if the read
    // threw.
    struct Kind {
        const char* Name;
        std::function<void(TUxMemAppStorage&)> Write;
        // Reads into a list that holds one entry; answers its entries after.
        std::function<std::vector<std::string>(TUxMemAppStorage&)> Read;
    };
    auto names = [](const std::vector<rtl::TObject*>& objs) {
        std::vector<std::string> r;
        for (auto* o : objs) r.push_back(static_cast<TListItem*>(o)->Name());
        return r;
    };
    // Owns every object the creator makes, across all kinds and reads, because the lists only
    // point at them.
    std::vector<std::unique_ptr<rtl::TObject>> made;
    auto creator = [&](TUxCustomAppStorage*, const std::string&, int) {
        made.push_back(std::make_unique<TListItem>());
        return static_cast<TListItem*>(made.back().get());
    };
    TListItem keep;
    keep.SetName("keep");
    const std::vector<Kind> kinds = {
        {"strings", [](TUxMemAppStorage& st) { auto l = Lines({"x", "y"}); st.WriteStringList("\\L", l.get()); },
         [](TUxMemAppStorage& st) {
             auto l = Lines({"keep"});
             try { st.ReadStringList("\\L", l.get()); } catch (...) { l->Add("raised"); }
             std::vector<std::string> r;
             for (int i = 0; i < l->Count(); ++i) r.push_back((*l)[i]);
             return r;
         }},
        {"wide strings", [](TUxMemAppStorage& st) { TUxWideStrings w; w.Items = {u"x", u"y"}; st.WriteWideStringList("\\L", &w); },
         [](TUxMemAppStorage& st) {
             TUxWideStrings w;
             w.Items = {u"keep"};
             try { st.ReadWideStringList("\\L", &w); } catch (...) { w.Items.push_back(u"raised"); }
             std::vector<std::string> r;
             for (auto& x : w.Items) r.push_back(rtl::UTF16ToUTF8(x));
             return r;
         }},
        {"objects", [&](TUxMemAppStorage& st) { TUxObjectList o; o.Items = {&a, &b}; st.WriteObjectList("\\L", &o); },
         [&](TUxMemAppStorage& st) {
             TUxObjectList o;
             o.Items = {&keep};
             std::vector<std::string> r;
             try { st.ReadObjectList("\\L", &o, creator); } catch (...) { r.push_back("raised"); }
             auto n = names(o.Items);
             n.insert(n.end(), r.begin(), r.end());
             return n;
         }},
        {"strings with objects", [&](TUxMemAppStorage& st) {
             rtl::TStringList l; l.AddObject("x", &a); l.AddObject("y", &b); st.WriteStringObjectList("\\L", &l); },
         [&](TUxMemAppStorage& st) {
             rtl::TStringList l;
             l.AddObject("keep", &keep);
             try { st.ReadStringObjectList("\\L", &l, creator); } catch (...) { l.Add("raised"); }
             std::vector<std::string> r;
             for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
             return r;
         }},
        {"collection", [](TUxMemAppStorage& st) {
             rtl::TCollection c(TItem::StaticClassInfo());
             for (int v : {1, 2}) static_cast<TItem*>(c.Add())->SetValue(v);
             st.WriteCollection("\\L", &c); },
         [](TUxMemAppStorage& st) {
             rtl::TCollection c(TItem::StaticClassInfo());
             static_cast<TItem*>(c.Add())->SetValue(7);
             std::vector<std::string> r;
             try { st.ReadCollection("\\L", &c); } catch (...) { r.push_back("raised"); }
             std::vector<std::string> v;
             for (int i = 0; i < c.Count(); ++i) v.push_back(std::to_string(static_cast<TItem*>(c.Items(i))->Value()));
             v.insert(v.end(), r.begin(), r.end());
             return v;
         }},
    };
    for (const Kind& k : kinds) {
        // The collection's seed is an item whose Value is 7, so its kept entry shows as "7" rather
        // than "keep".
        const std::string kept = k.Name == std::string("collection") ? "7" : "keep";
        TUxMemAppStorage st(nullptr);
        k.Write(st);
        // "2x" is not a number: the read must raise and leave the seed entry as it was.
        st.WriteString("\\L\\Count", "2x");
        EXPECT_EQ(k.Read(st), (std::vector<std::string>{kept, "raised"})) << k.Name << ": a count that is no number";
        st.WriteInteger("\\L\\Count", -3);
        EXPECT_EQ(k.Read(st), (std::vector<std::string>{kept, "raised"})) << k.Name << ": a negative count";
        // A count far above what is stored: the two stored items, at once.
        st.WriteInteger("\\L\\Count", 2147483647);
        // The read does not raise, and the seeded list ends with exactly the two stored items.
        EXPECT_EQ(k.Read(st).size(), 2u) << k.Name << ": an unbounded count";
        TUxMemAppStorage empty(nullptr);
        // A storage holding only a huge count and no items gives an empty list and no error.
        empty.WriteInteger("\\L\\Count", 2147483647);
        EXPECT_EQ(k.Read(empty).size(), 0u) << k.Name << ": a count with no items";
    }
}

// An object that stores itself is called by both walks; its published
// properties are stored only when it asks for them as well.
TEST(UxAppStorageObjects, ObjectsThatStoreThemselves)
{
    TUxMemAppStorage st(nullptr);
    TSelfStored alone;
    alone.Secret = "mine";
    alone.SetSize(3);
    // The object only stores itself, so its Own value is written but its Size of 3 is not.
    st.WritePersistent("\\A", &alone);
    EXPECT_EQ(st.RawText("\\A\\Own"), "mine");
    EXPECT_FALSE(st.ValueStored("\\A\\Size"));
    TSelfAndProps both;
    both.Secret = "ours";
    both.SetSize(4);
    st.WritePersistent("\\B", &both);
    EXPECT_EQ(st.RawText("\\B\\Own"), "ours");
    EXPECT_EQ(st.RawText("\\B\\Size"), "4");
    TSelfAndProps back;
    st.ReadPersistent("\\B", &back);
    // Reading calls the object's handler exactly once, with the object's own path, and also
    // restores the published Size of 4.
    EXPECT_EQ(back.Log, (std::vector<std::string>{"read \\B"}));
    EXPECT_EQ(back.Secret, "ours");
    EXPECT_EQ(back.Size(), 4);
    TSelfStored onlyOwn;
    // Without the marker interface only the handler runs: Size keeps its initial 8 although 4 is
    // stored at \B\Size.
    st.ReadPersistent("\\B", &onlyOwn);
    EXPECT_EQ(onlyOwn.Secret, "ours");
    EXPECT_EQ(onlyOwn.Size(), 8);  // its properties are its own business
}

// A list whose stored count is damaged can be written again: the stale
// items go, and a huge count deletes no more than is stored.
TEST(UxAppStorageLists, WritingOverADamagedCount)
{
    // Both a count that is no number and the largest 32-bit int must be overwritten cleanly by a
    // one-item write.
    for (const char* count : {"3x", "2147483647"}) {
        SCOPED_TRACE(count);
        TUxMemAppStorage st(nullptr);
        auto three = Lines({"a", "b", "c"});
        st.WriteStringList("\\L", three.get());
        st.WriteString("\\L\\Count", count);
        auto one = Lines({"z"});
        // The write sets Count to 1 and removes the stale Item1 and Item2 even though the stored
        // count could not be trusted.
        st.WriteStringList("\\L", one.get());
        EXPECT_EQ(st.ReadInteger("\\L\\Count", -1), 1);
        EXPECT_FALSE(st.ValueStored("\\L\\Item1"));
        EXPECT_FALSE(st.ValueStored("\\L\\Item2"));
        rtl::TStringList back;
        EXPECT_EQ(st.ReadStringList("\\L", &back), 1);
        EXPECT_EQ(back[0], "z");
    }
}

TEST(UxAppStorageObjects, DefaultsStoredOrSkipped)
{
    TUxMemAppStorage st(nullptr);
    TSample s;
    // The third argument turns off the recursive walk; default values are stored at the start, so
    // Width, Visible, the getter-only Fixed and the color are all written, Visible as the text
    // FALSE and color 0 as clBlack.
    st.WritePersistent("\\A", &s, false);
    EXPECT_EQ(st.RawText("\\A\\Width"), "100");
    EXPECT_EQ(st.RawText("\\A\\Visible"), "FALSE");
    EXPECT_EQ(st.RawText("\\A\\Fixed"), "5");  // no setter, written with StoreDefaultValues
    EXPECT_EQ(st.RawText("\\A\\Color"), "clBlack");
    // Once defaults are not stored, Width and Visible equal their declared defaults and are
    // skipped; the test expects Big at 0, which declares no default, and getter-only Fixed to be
    // skipped as well.
    st.StorageOptions()->SetStoreDefaultValues(false);
    st.WritePersistent("\\B", &s, false);
    EXPECT_FALSE(st.ValueStored("\\B\\Width"));
    EXPECT_FALSE(st.ValueStored("\\B\\Visible"));
    EXPECT_FALSE(st.ValueStored("\\B\\Fixed"));
    EXPECT_FALSE(st.ValueStored("\\B\\Big"));
    s.SetWidth(120);
    // A value that differs from its default, 120 here, is written even with default values turned
    // off.
    st.WritePersistent("\\B", &s, false);
    EXPECT_EQ(st.RawText("\\B\\Width"), "120");
}

TEST(UxAppStorageObjects, ListsAlwaysNestedObjectsOnlyRecursive)
{
    TUxMemAppStorage st(nullptr);
    TSample s;
    s.FLines.Add("line");
    s.Nested->SetSize(12);
    // A non-recursive write still stores the list's items but nothing under Inner; the recursive
    // write at \R adds Inner\Size, and a recursive read restores both the nested 12 and the single
    // line.
    st.WritePersistent("\\N", &s, false);
    EXPECT_EQ(st.RawText("\\N\\Lines\\Item0"), "line");
    EXPECT_FALSE(st.ValueStored("\\N\\Inner\\Size"));
    st.WritePersistent("\\R", &s, true);
    EXPECT_EQ(st.RawText("\\R\\Inner\\Size"), "12");
    TSample back;
    st.ReadPersistent("\\R", &back, true);
    EXPECT_EQ(back.Nested->Size(), 12);
    EXPECT_EQ(back.FLines.Count(), 1);
}

TEST(UxAppStorageObjects, IgnoredAndRenamedProperties)
{
    TUxMemAppStorage st(nullptr);
    TSample s;
    s.SetCaption("Hello");
    s.SetColor(gui::clRed);
    auto ignore = Lines({"Caption"});
    // Renames Width to W for storage in both directions; the bool argument is not used here.
    st.OnTranslatePropertyName = [](TUxCustomAppStorage*, rtl::TPersistent*, std::string& name, bool) {
        if (name == "Width") name = "W";
    };
    // The ignore list keeps Caption out of the write, so only the renamed W and the other
    // properties are stored.
    st.WritePersistent("\\T", &s, false, ignore.get());
    EXPECT_FALSE(st.ValueStored("\\T\\Caption"));
    EXPECT_EQ(st.RawText("\\T\\W"), "100");
    EXPECT_FALSE(st.ValueStored("\\T\\Width"));
    EXPECT_EQ(st.RawText("\\T\\Color"), "clRed");
    st.WriteString("\\T\\Caption", "Stored");
    st.WriteInteger("\\T\\W", 77);
    st.WriteInteger("\\T\\Fixed", 9);  // no setter: skipped on reading
    TSample back;
    // The same ignore list skips the stored "Stored" on reading, so Caption stays empty; W
    // supplies 77 to Width and the stored color name supplies clRed.
    st.ReadPersistent("\\T", &back, false, true, ignore.get());
    EXPECT_EQ(back.Caption(), "");
    EXPECT_EQ(back.Width(), 77);
    EXPECT_EQ(back.Color(), gui::clRed);
}

TEST(UxAppStorageObjects, SixtyFourBitTexts)
{
    TUxMemAppStorage st(nullptr);
    TSample s;
    s.SetBig(1234567890123LL);
    st.WritePersistent("\\I", &s, false);
    // A 64-bit value is stored as its full decimal text, beyond the int range.
    EXPECT_EQ(st.RawText("\\I\\Big"), "1234567890123");
    st.WriteString("\\I\\Big", "not a number");
    TSample back;
    EXPECT_THROW(st.ReadProperty("\\I\\Big", &back, "Big", false, true), rtl::EConvertError);
    // With this option on, an unconvertible text no longer raises, and the property keeps the
    // value it held before the read, 5 here.
    st.StorageOptions()->SetDefaultIfReadConvertError(true);
    back.SetBig(5);
    st.ReadProperty("\\I\\Big", &back, "Big", false, true);
    EXPECT_EQ(back.Big(), 5);
}

// ----------------------------------------------------------------- macros

TEST(UxTranslateString, MacroTable)
{
    TUxTranslateString t(nullptr);
    // Macro names match case-insensitively; the date is formatted with underscores between its
    // parts, and the read must match a date taken just before it.
    std::string date = rtl::FormatDateTime("dd_mm_yyyy", rtl::Now());
    EXPECT_EQ(t.TranslateString("%date%"), date);
    // Spaces inside the percent signs are trimmed, and the time comes back as eight characters
    // with an underscore at index 2.
    std::string time = t.TranslateString("% TIME %");
    EXPECT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], '_');
    // A lone percent sign with no closing one is left as it is.
    EXPECT_EQ(t.TranslateString("50% off"), "50% off");
    // An unknown macro loses only its opening percent sign; the rest stays.
    EXPECT_EQ(t.TranslateString("%NOSUCH%"), "NOSUCH%");
    // Without an owner form, the form name macro becomes an empty text.
    EXPECT_EQ(t.TranslateString("a %FORMNAME% b"), "a  b");
    EXPECT_EQ(t.TranslateString("%APPL_NAME%"), "Tolmira Eclipse Calculator");
    bool changed = false;
    // The changed flag stays false when nothing is replaced and turns true once a macro is.
    EXPECT_EQ(t.TranslateString("plain", changed), "plain");
    EXPECT_FALSE(changed);
    t.TranslateString("%DATE%", changed);
    EXPECT_TRUE(changed);
}

TEST(UxTranslateString, FormNamesAndProcessCommand)
{
    gui::TForm form(nullptr);
    form.SetName("MainForm");
    form.SetCaption("Eclipses");
    auto* t = new TUxTranslateString(&form);
    // The owner form supplies the form name and caption, and mixed-case macro names still match.
    EXPECT_EQ(t->TranslateString("%FORMNAME%/%FormCaption%"), "MainForm/Eclipses");
    // The handler receives the macro name upper-cased, as "%user%" matching "USER" shows; clearing
    // changed for DATE makes DATE come out like an unknown macro, so the handler's answer
    // overrides the built-in date.
    t->OnProcessCommand = [](rtl::TObject*, const std::string& cmd, std::string& result, bool& changed) {
        if (cmd == "USER") {
            result = "ada";
            changed = true;
        } else if (cmd == "DATE") {
            changed = false;
        }
    };
    EXPECT_EQ(t->TranslateString("%user% %DATE%"), "ada DATE%");
}

TEST(UxTranslateString, MissingVersionInformationIsToldOncePerValue)
{
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* dialogs = scripted.get();
    // Swaps in a scripted dialog service that records each message instead of showing it; the
    // previous service is put back at the end.
    auto previous = gui::SetDialogService(std::move(scripted));
    TUxTranslateString t(nullptr);
    t.VersionSource = []() -> std::unique_ptr<ucl::TUclFileVersionInfo> {
        throw ucl::EUclFileVersionInfoError("File contains no version information");
    };
    // With no version information, fallback values are used, and the message count shows one
    // message per fallen-back value, not one per occurrence: APPL_NAME appears twice but is told
    // once.
    EXPECT_EQ(t.TranslateString("%APPL_NAME% %APPL_NAME% %FILEVERSION%"), "MyUXLApplication MyUXLApplication 0.0.0.0");
    ASSERT_EQ(dialogs->Calls.size(), 2u);
    EXPECT_EQ(dialogs->Calls[0].Text,
              "The Default Root Value \"APPL_NAME\" has been replaced with \"MyUXLApplication\".\n"
              "Please change the value in the FileVersionInfo Project Properties.");
    gui::SetDialogService(std::move(previous));
}

// A read whose later value is refused puts the lines it had read back, in each form a
// list is stored in (items, one text, none with clearFirst).
TEST(UxAppStorageLists, ARefusedReadPutsTheLinesBack)
{
    // Form 0 keeps the written items, form 1 replaces them with one text value, and form 2 removes
    // the stored list entirely.
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        TUxMemAppStorage st(nullptr);
        TLinesThenLimit written;
        written.Lines()->Add("new 1");
        written.Lines()->Add("new 2");
        st.WritePersistent("O", &written);
        if (form == 1) {
            st.DeleteSubTree("O\\Lines");
            st.WriteString("O\\Lines", "one text");
        } else if (form == 2) {
            st.DeleteSubTree("O\\Lines");
        }
        // Eleven passes the setter's limit of 10, so the read raises after the lines have already
        // been handled.
        st.WriteInteger("O\\Limit", 11);
        TLinesThenLimit target;
        target.Lines()->Add("old");
        EXPECT_ANY_THROW(st.ReadPersistent("O", &target, true, true));
        // In every form the target still holds only its own "old" line, including form 2, where
        // nothing stored could have refilled it.
        ASSERT_EQ(target.Lines()->Count(), 1);
        EXPECT_EQ((*target.Lines())[0], "old");
    }
}

// A change handler that refuses (on its first call, or always) makes a read
// raise the handler's error with the lines as they were, or, refused once and
// tried again, read the lines once: never ends the program.
TEST(UxAppStorageLists, AChangeHandlerThatRaisesLeavesTheListWhole)
{
    struct TCase {
        const char* name;
        // always makes the handler refuse every change instead of only the first; read is the
        // expected list, joined with "|", when the read succeeds.
        bool always, clearFirst, withObjects;
        const char* read;
    };
    for (const TCase& c : {TCase{"once, cleared", false, true, false, "a|b|"},
                           TCase{"once, appended", false, false, false, "x|a|b|"},
                           TCase{"always", true, true, false, ""},
                           TCase{"with objects, once", false, true, true, "a|b|"},
                           TCase{"with objects, always", true, false, true, ""}}) {
        SCOPED_TRACE(c.name);
        TUxMemAppStorage st(nullptr);
        rtl::TStringList stored{"a", "b"};
        if (c.withObjects) st.WriteStringObjectList("L", &stored);
        else st.WriteStringList("L", &stored);
        rtl::TStringList sl{"x"};
        int calls = 0;
        sl.OnChange = [&](rtl::TObject*) {
            // The handler throws on its first call, or on every call when always is set, and the
            // read is then checked to see whether it tolerates that.
            if (c.always || ++calls == 1) throw std::runtime_error("refused by the handler");
        };
        std::string error;
        try {
            if (c.withObjects) st.ReadStringObjectList(
                "L", &sl, [](TUxCustomAppStorage*, const std::string&, int) -> rtl::TPersistent* { return nullptr; },
                c.clearFirst);
            else st.ReadStringList("L", &sl, c.clearFirst);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // Removed before the list is inspected so that reading the result cannot trigger the
        // handler again.
        sl.OnChange = nullptr;
        std::string lines;
        for (int i = 0; i < sl.Count(); ++i) lines += sl[i] + "|";
        // After an error the list must be back to its original "x|"; after a read that succeeded
        // it must match the expected list, for example "x|a|b|" when the lines were appended to
        // the seed entry.
        EXPECT_EQ(lines, error.empty() ? c.read : "x|") << error;
        // Cases that refuse every change must end in the handler's own error, passed through
        // unchanged.
        EXPECT_TRUE(!c.always || error == "refused by the handler") << error;
    }
}

// An object whose deeper values lie past the storage's path depth is refused
// before any of its values is written.
TEST(UxAppStorageLists, AnObjectTooDeepIsRefusedBeforeAnythingIsWritten)
{
    TUxMemAppStorage st(nullptr);
    std::string path = "a";
    // The path gets kMaxPathDepth - 1 segments; if kMaxPathDepth were 6, "a" plus four more gives
    // 5, Width lands at 6 and is allowed, but deeper values such as those under Lines would reach
    // 7.
    for (int i = 1; i < TUxCustomAppStorage::kMaxPathDepth - 1; ++i) path += "\\a";
    storage_test::TSample sample;
    sample.SetWidth(7);  // one level down: within the depth
    EXPECT_THROW(st.WritePersistent(path, &sample), EUXLAppStorageError);
    // Not even the allowed Width was stored, so the check happens before any value is written.
    EXPECT_FALSE(st.ValueStored(path + "\\Width"));
}

} // namespace ux_app_storage_lists_test
