// The application storage on its in-memory back-end: paths, sub-storages,
// updates, enumeration, typed values and their options.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "dbgrids/UxMemAppStorage.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "dbgrids/ucl/UclMime.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "dbgrids/UxTranslateString.h"
#include "HangGuard.h"

namespace ux_app_storage_test {

using namespace dbgrids;

namespace {

// Runs f and returns the message of the rtl::Exception it throws, or "(no error)" if it returns
// normally; any other exception type passes through. The callers compare exact message texts, so a
// call that succeeds and one that fails give different results.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// The four members have the ordinals 0 to 3, so pkThree is 3 and pkOne is 1. RTL_ENUM registers
// their names, which lets the storage write and read them by name.
enum class TPick { pkNone, pkOne, pkTwo, pkThree };
RTL_ENUM(TPick, "pkNone", "pkOne", "pkTwo", "pkThree")
using TPicks = rtl::Set<TPick>;
// RTL_SET registers the set type over TPick, so WriteSet and ReadSet can find the member names;
// ToMask gives the bit mask those calls take as uint64_t.
RTL_SET(TPicks, TPick)

const rtl::TTypeInfo* PickType() { return RtlTypeInfoOf(static_cast<TPick*>(nullptr)); }
const rtl::TTypeInfo* PicksType() { return RtlTypeInfoOf(static_cast<TPicks*>(nullptr)); }

// A root that streams the components it owns.
class TStorageHost : public rtl::TComponent {
    // This root passes each component it owns to proc, so WriteComponentToStream writes the
    // storages and the translator that the host owns.
    RTL_CLASS(TStorageHost, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    // The second argument is ignored, and children are reported in ownership order.
    void GetChildren(const std::function<void(rtl::TComponent*)>& proc, rtl::TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
    }
};

} // namespace

// The empty body means the host publishes no properties of its own.
RTL_PUBLISHED(TStorageHost) {}

// The table gives the rules: parts are joined with a backslash, ".." drops one earlier part and
// does nothing at the root, "..." drops two, and a leading backslash starts again from the root.
// Empty parts from doubled or trailing backslashes are dropped, ".b" is an ordinary name, and the
// result has no leading backslash.
TEST(UxAppStorage, ConcatPathsTable)
{
    struct Case {
        std::vector<std::string> in;
        std::string want;
    } cases[] = {
        {{}, ""},           {{""}, ""},         {{".."}, ""},
        {{"a", "..", "b"}, "b"},   {{"a\\b\\.."}, "a"},   {{"x\\y", "...", "z"}, "z"},
        {{"a", "\\b", "c"}, "b\\c"}, {{"a\\b", "c"}, "a\\b\\c"}, {{"a\\b", "\\c"}, "c"},
        {{"\\a\\\\b\\"}, "a\\b"},  {{"a\\.b\\.\\c"}, "a\\.b\\c"},
    };
    for (const auto& c : cases) EXPECT_EQ(TUxCustomAppStorage::ConcatPaths(c.in), c.want) << c.want;
    // SetPath normalises the same way, so "\a\\b\" becomes "a\b". The relative write of "v" then
    // lands at \a\b\v, and the upper-case read shows that names match case-insensitively.
    TUxMemAppStorage st(nullptr);
    st.SetPath("\\a\\\\b\\");
    EXPECT_EQ(st.Path(), "a\\b");
    st.WriteInteger("v", 3);
    EXPECT_EQ(st.ReadInteger("\\A\\B\\V", 0), 3);
}

TEST(UxAppStorage, DelegationByLongestRoot)
{
    TUxMemAppStorage main(nullptr), a(nullptr), ab(nullptr);
    main.SubStorages()->Add("A\\B", &ab);
    main.SubStorages()->Add("A", &a);  // an ancestor of an existing root is accepted
    // The path matches both roots, and the longer one, A\B, wins, so ab stores the value as \x.
    main.WriteInteger("A\\B\\x", 1);
    // This path matches only root A, so a stores the rest of it, \D\x.
    main.WriteInteger("A\\D\\x", 2);
    // The lower-case "a\b" still matches the root A\B.
    main.WriteInteger("a\\b\\y", 3);
    main.WriteInteger("A", 4);  // equal to a root: stays here
    EXPECT_EQ(ab.ReadInteger("\\x", 0), 1);
    EXPECT_EQ(a.ReadInteger("\\D\\x", 0), 2);
    EXPECT_EQ(ab.ReadInteger("\\y", 0), 3);
    EXPECT_EQ(main.RawText("\\A"), "4");
    // The root prefix is stripped only inside the sub-storage, so main holds no \B\x either.
    EXPECT_FALSE(main.ValueStored("\\B\\x"));
    EXPECT_EQ(main.ReadInteger("A\\B\\x", 0), 1);  // read back through the owner
}

TEST(UxAppStorage, SubStorageRootsAndCircles)
{
    TUxMemAppStorage main(nullptr), s1(nullptr), s2(nullptr);
    main.SubStorages()->Add("A", &s1);
    // "A\B\D" lies below the existing root A, so it is refused, and the message quotes the path as
    // it was given.
    EXPECT_EQ(MessageOf([&] { main.SubStorages()->Add("A\\B\\D", &s2); }), "'A\\B\\D' is not a unique root path");
    EXPECT_EQ(main.SubStorages()->Count(), 1);  // the failed item is gone
    TUxAppSubStorage* x = main.SubStorages()->Add("X\\Y", &s2);
    // The same storage s2 may hang under two roots, and an ancestor of X\Y is accepted.
    EXPECT_NO_THROW(main.SubStorages()->Add("X", &s2));  // an ancestor of an existing root
    // "a\q" falls below "A" (compared case-insensitively), so the change is refused and the old
    // root stays.
    EXPECT_EQ(MessageOf([&] { x->SetRootPath("a\\q"); }), "'a\\q' is not a unique root path");
    EXPECT_EQ(x->RootPath(), "X\\Y");
    // s1 already hangs below main, so adding main below s1 would close a loop.
    EXPECT_EQ(MessageOf([&] { s1.SubStorages()->Add("Back", &main); }), "Circular reference of storages");
    EXPECT_EQ(MessageOf([&] { main.SubStorages()->Add("Self", &main); }), "Circular reference of storages");
    // The count goes from three to one: with true, the item at X and the one below it at X\Y both
    // go, and A stays.
    main.SubStorages()->Delete("x", true);
    EXPECT_EQ(main.SubStorages()->Count(), 1);
}

TEST(UxAppStorage, ASubStorageThatGoesIsForgotten)
{
    TUxMemAppStorage main(nullptr);
    // Deleting the storage takes its item out of main's list, so main does not keep a dangling
    // pointer; after that, writes below G stay in main.
    auto* gone = new TUxMemAppStorage(nullptr);
    main.SubStorages()->Add("G", gone);
    delete gone;
    EXPECT_EQ(main.SubStorages()->Count(), 0);
    main.WriteInteger("G\\x", 1);
    EXPECT_TRUE(main.ValueStored("\\G\\x"));
}

namespace {
// Both engines accept every pair of objects, so only the registration order decides which one
// GetEngine returns.
struct TEngineA : TUxAppStoragePropertyBaseEngine {
    bool Supports(rtl::TObject*, rtl::TObject*) override { return true; }
};
struct TEngineB : TUxAppStoragePropertyBaseEngine {
    bool Supports(rtl::TObject*, rtl::TObject*) override { return true; }
};
} // namespace

TEST(UxAppStorage, FirstRegisteredEngineWins)
{
    TUxAppStoragePropertyEngineList list;
    // Each engine is registered with its type id and a factory that makes a new instance.
    list.RegisterEngine(typeid(TEngineA), [] { return new TEngineA(); });
    list.RegisterEngine(typeid(TEngineB), [] { return new TEngineB(); });
    EXPECT_NE(dynamic_cast<TEngineA*>(list.GetEngine(nullptr, nullptr)), nullptr);
    // Unregistering by type id removes A, and the next match is B.
    list.UnregisterEngine(typeid(TEngineA));
    EXPECT_NE(dynamic_cast<TEngineB*>(list.GetEngine(nullptr, nullptr)), nullptr);
    // The threadsafe style runs the child in a fresh process, so the global finalisation done
    // there cannot affect this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // After finalisation, a new registration must not bring the global list back: the child exits
    // with 0 only if RegisteredPropertyEngines() is still null.
    auto afterFinal = [] {
        FinalizePropertyEngines();
        RegisterPropertyEngine<TEngineA>();
        std::exit(RegisteredPropertyEngines() == nullptr ? 0 : 1);
    };
    EXPECT_EXIT(afterFinal(), ::testing::ExitedWithCode(0), "");
}

TEST(UxAppStorage, UpdatesFlushOnceAndNeverGoBelowZero)
{
    TUxMemAppStorage st(nullptr);
    st.SetAutoFlush(true);
    st.BeginUpdate();
    st.BeginUpdate();
    // Only the EndUpdate that brings the depth back to zero flushes with AutoFlush on, so the
    // inner one flushes nothing.
    st.EndUpdate();
    EXPECT_EQ(st.FlushCount, 0);
    st.EndUpdate();
    EXPECT_EQ(st.FlushCount, 1);
    // This call is made at depth zero; it must neither flush nor make the depth negative.
    st.EndUpdate();  // one too many
    EXPECT_FALSE(st.IsUpdating());
    st.BeginUpdate();
    EXPECT_TRUE(st.IsUpdating());
    st.EndUpdate();
    EXPECT_EQ(st.FlushCount, 2);  // the extra one did not flush, and the depth came back to 0
}

TEST(UxAppStorage, ReadOnlyIgnoresWritesAndDeletions)
{
    TUxMemAppStorage st(nullptr);
    st.WriteInteger("\\keep", 1);
    // Setting MediumReadOnly on its own is enough to make ReadOnly() true and block every change
    // below.
    st.MediumReadOnly = true;
    EXPECT_TRUE(st.ReadOnly());
    st.WriteInteger("\\new", 2);
    st.DeleteValue("\\keep");
    // Deleting the whole tree from the root is ignored as well, so \keep is still there
    // afterwards.
    st.DeleteSubTree("\\");
    EXPECT_FALSE(st.ValueStored("\\new"));
    EXPECT_EQ(st.ReadInteger("\\keep", 0), 1);
    st.MediumReadOnly = false;
    // SetReadOnly is a second, separate way to block writes once the medium is writable again.
    st.SetReadOnly(true);
    st.WriteString("\\new", "x");
    EXPECT_FALSE(st.ValueStored("\\new"));
}

TEST(UxAppStorage, StoredValuesRelativeAndRecursive)
{
    TUxMemAppStorage st(nullptr);
    st.WriteInteger("\\P\\top", 1);
    st.WriteInteger("\\P\\f\\v", 2);
    st.WriteInteger("\\P\\f\\g\\w", 3);
    st.SetPath("P");
    rtl::TStringList list;
    using O = TUxAppStorageEnumOption;
    // These options list from the current path P and go down through all folders, so the three
    // values come back as "top", "f\v" and "f\g\w".
    st.GetStoredValues("", list, {O::aeoValues, O::aeoReportRelative, O::aeoRecursive});
    ASSERT_EQ(list.Count(), 3);
    int i = list.IndexOf("f\\v");
    ASSERT_GE(i, 0);
    EXPECT_EQ(StoredValueFlags(list, i), kStoredValue);
    EXPECT_GE(list.IndexOf("f\\g\\w"), 0);
    // Without the relative and recursive options, only the direct children of P are listed, named
    // from the root without a leading backslash, and folders carry kStoredFolder.
    st.GetStoredValues("", list, {O::aeoFolders, O::aeoValues});
    EXPECT_EQ(StoredValueFlags(list, list.IndexOf("P\\f")), kStoredFolder);
    EXPECT_EQ(StoredValueFlags(list, list.IndexOf("P\\top")), kStoredValue);
}

TEST(UxAppStorage, VersionCheck)
{
    TUxMemAppStorage st(nullptr);
    st.WriteInteger("\\Cfg\\x", 5);
    // No version is stored yet, so Cfg is cleared and, because the fourth argument is true,
    // version 2 is written under the name "Version".
    st.CheckDeletePathByVersion("Cfg", 2, false, true, "Version");
    EXPECT_FALSE(st.ValueStored("\\Cfg\\x"));
    EXPECT_EQ(st.ReadInteger("\\Cfg\\Version", 0), 2);
    st.WriteInteger("\\Cfg\\x", 5);
    // With the third argument true, the subtree is deleted only when the stored version differs;
    // here both are 2.
    st.CheckDeletePathByVersion("Cfg", 2, true, true, "Version");  // equal: kept
    EXPECT_TRUE(st.ValueStored("\\Cfg\\x"));
    // With the third argument false, a stored version newer than the one given keeps the subtree,
    // and with the fourth argument false nothing is written.
    st.CheckDeletePathByVersion("Cfg", 1, false, false, "Version");  // newer stored: kept, not written
    EXPECT_EQ(st.ReadInteger("\\Cfg\\Version", 0), 2);
    st.CheckDeletePathByVersion("Cfg", 1, true, true, "Version");  // not equal: deleted
    EXPECT_FALSE(st.ValueStored("\\Cfg\\x"));
    EXPECT_EQ(st.ReadInteger("\\Cfg\\Version", 0), 1);
}

TEST(UxAppStorage, ExistenceAndConversionRules)
{
    TUxMemAppStorage st(nullptr);
    // With the default options, a missing value gives the default without calling the back-end's
    // read.
    EXPECT_EQ(st.ReadInteger("\\missing", 42), 42);
    EXPECT_EQ(st.NativeReadCount, 0);  // the back-end was not asked
    st.WriteString("\\n", "abc");
    // Text that is not a number raises EConvertError unless the options ask for the default.
    EXPECT_THROW(st.ReadInteger("\\n", 7), rtl::EConvertError);
    st.StorageOptions()->SetDefaultIfValueNotExists(false);
    st.StorageOptions()->SetDefaultIfReadConvertError(true);
    EXPECT_EQ(st.ReadInteger("\\n", 7), 7);
    // With DefaultIfValueNotExists off, the back-end is asked even for a missing value, which is
    // why NativeReadCount rises, and the default is still returned.
    EXPECT_EQ(st.ReadInteger("\\missing", 9), 9);
    EXPECT_GT(st.NativeReadCount, 0);
}

TEST(UxAppStorage, Booleans)
{
    TUxMemAppStorage st(nullptr);
    st.WriteBoolean("\\b", true);
    EXPECT_EQ(st.RawText("\\b"), "TRUE");
    struct Case {
        const char* text;
        bool want;
    } cases[] = {{"yes", true}, {"Y", true}, {"true", true}, {"No", false}, {"n", false}, {"7", true}, {"0", false}};
    for (const auto& c : cases) {
        st.WriteString("\\b", c.text);
        EXPECT_EQ(st.ReadBoolean("\\b", !c.want), c.want) << c.text;
    }
    // An empty list of true texts turns BooleanAsString off, so true is then stored as an integer
    // (kind 'i').
    st.StorageOptions()->SetBooleanStringTrueValues("");
    EXPECT_FALSE(st.StorageOptions()->BooleanAsString());
    st.WriteBoolean("\\c", true);
    EXPECT_EQ(st.RawKind("\\c"), 'i');
    EXPECT_TRUE(st.StorageOptions()->IsValueFalseString("no"));
}

TEST(UxAppStorage, EnumerationsColoursAndErrors)
{
    TUxMemAppStorage st(nullptr);
    // The enumeration is stored by its name, read back by ordinal, and also accepted as a numeric
    // string or as a name in any letter case.
    st.WriteEnumeration("\\e", PickType(), 3);
    EXPECT_EQ(st.RawText("\\e"), "pkThree");
    EXPECT_EQ(st.ReadEnumeration("\\e", PickType(), 0), 3);
    st.WriteString("\\e", "2");
    EXPECT_EQ(st.ReadEnumeration("\\e", PickType(), 0), 2);
    st.WriteString("\\e", "pkone");
    EXPECT_EQ(st.ReadEnumeration("\\e", PickType(), 0), 1);
    const rtl::TTypeInfo* colour = gui::TypeInfoColor();
    // Colours with a name are stored as that identifier, including system colours such as
    // clBtnFace. A value with no name, like 0x123456, is stored as an integer.
    st.WriteEnumeration("\\red", colour, gui::clRed);
    EXPECT_EQ(st.RawText("\\red"), "clRed");
    EXPECT_EQ(st.ReadEnumeration("\\red", colour, 0), static_cast<int64_t>(gui::clRed));
    st.WriteEnumeration("\\face", colour, gui::clBtnFace);
    EXPECT_EQ(st.ReadEnumeration("\\face", colour, 0), static_cast<int64_t>(gui::clBtnFace));
    st.WriteEnumeration("\\odd", colour, 0x123456);
    EXPECT_EQ(st.RawKind("\\odd"), 'i');
    EXPECT_EQ(st.ReadEnumeration("\\odd", colour, 0), 0x123456);
    // With TypedIntegerAsString off, even a named colour is stored as its number.
    st.StorageOptions()->SetTypedIntegerAsString(false);
    st.WriteEnumeration("\\red2", colour, gui::clRed);
    EXPECT_EQ(st.RawText("\\red2"), "255");
    // A non-enumeration type is refused for both writing and reading. A set whose base is a plain
    // integer fails with a separate message.
    EXPECT_EQ(MessageOf([&] { st.WriteEnumeration("\\f", rtl::TypeInfoDouble(), 1); }), "Invalid type");
    EXPECT_EQ(MessageOf([&] { st.ReadEnumeration("\\e", rtl::TypeInfoDouble(), 1); }), "Invalid type");
    EXPECT_EQ(MessageOf([&] { st.WriteSet("\\s", rtl::TypeInfoInteger(), 1); }), "Unknown base type for given set");
}

TEST(UxAppStorage, SetsAsTextOrFlags)
{
    TUxMemAppStorage st(nullptr);
    uint64_t v = TPicks{TPick::pkOne, TPick::pkThree}.ToMask();
    // By default, a set is stored as a folder holding a TRUE or FALSE flag under each member's
    // name.
    st.WriteSet("\\s", PicksType(), v);
    EXPECT_EQ(st.RawText("\\s\\pkOne"), "TRUE");
    EXPECT_EQ(st.RawText("\\s\\pkTwo"), "FALSE");
    EXPECT_EQ(st.ReadSet("\\s", PicksType(), 0), v);
    // With SetAsString on, the whole set is one bracketed, comma-separated text, and both forms
    // read back to the same mask.
    st.StorageOptions()->SetSetAsString(true);
    st.WriteSet("\\t", PicksType(), v);
    EXPECT_EQ(st.RawText("\\t"), "[pkOne, pkThree]");
    EXPECT_EQ(st.ReadSet("\\t", PicksType(), 0), v);
    // A missing set returns the default mask it was given.
    EXPECT_EQ(st.ReadSet("\\none", PicksType(), 1), 1u);
}

// A set over a subrange stores a flag for each of its own members only.
TEST(UxAppStorage, SetsOverASubrange)
{
    // The subrange covers ordinals 1 to 2, which are pkOne and pkTwo, so only those two get flags.
    static const rtl::TTypeInfo mid = rtl::TTypeInfo::EnumSubrange("TMidPick", PickType(), 1, 2);
    static const rtl::TTypeInfo mids = rtl::TTypeInfo::SetOf("TMidPicks", &mid);
    TUxMemAppStorage st(nullptr);
    const uint64_t v = TPicks{TPick::pkTwo}.ToMask();
    st.WriteSet("\\s", &mids, v);
    EXPECT_EQ(st.RawText("\\s\\pkOne"), "FALSE");
    EXPECT_EQ(st.RawText("\\s\\pkTwo"), "TRUE");
    EXPECT_FALSE(st.ValueStored("\\s\\pkNone"));
    EXPECT_FALSE(st.ValueStored("\\s\\pkThree"));
    EXPECT_EQ(st.ReadSet("\\s", &mids, 0), v);
    st.StorageOptions()->SetSetAsString(true);
    st.WriteSet("\\t", &mids, v);
    EXPECT_EQ(st.ReadSet("\\t", &mids, 0), v);
}

// Date-times read back with the formats they were written with: 12-hour
// times keep their afternoon, four-digit years below 100 stay there.
TEST(UxAppStorage, DatesRoundTripUnderTheirFormats)
{
    // FormatSettings is global. It is saved here and restored after the loop, so later tests see
    // the original formats; the loop uses only EXPECT, so nothing stops it before the restore.
    rtl::TFormatSettings& fs = rtl::FormatSettings();
    const rtl::TFormatSettings saved = fs;
    struct Formats {
        const char* Date;
        const char* Time;
    };
    // Days before 1899-12-30 count backwards with a positive time of day.
    auto at = [](rtl::TDateTime date, rtl::TDateTime time) { return date >= 0 ? date + time : date - time; };
    // The five pairs cover a 24-hour clock, three 12-hour markers (am/pm, ampm, a/p) and a time
    // with no seconds. Years 1, 50 and 99 are below 100, and hours 0, 6, 12 and 18 cover midnight,
    // noon and both halves of the day.
    const Formats formats[] = {{"yyyy-mm-dd", "hh:nn:ss"}, {"yyyy-mm-dd", "h:nn:ss am/pm"},
                               {"dd/mm/yyyy", "hh:nn:ss ampm"}, {"mmmm d, yyyy", "h:nn a/p"},
                               {"d mmm yyyy", "hh:mm"}};
    for (const Formats& f : formats)
        for (int year : {1, 50, 99, 100, 1999, 9999})
            for (int hour : {0, 6, 12, 18}) {
                fs.ShortDateFormat = f.Date;
                fs.LongTimeFormat = f.Time;
                // Each combination gets a fresh storage, so no value is left over from an earlier
                // format.
                TUxMemAppStorage st(nullptr);
                rtl::TDateTime dt = at(rtl::EncodeDate(year, 6, 1), rtl::EncodeTime(hour, 17, 16, 0));
                st.WriteDateTime("\\d", dt);
                rtl::TDateTime back = st.ReadDateTime("\\d", -1);
                int y, m, d, h, n, sec, ms;
                rtl::DecodeDate(back, y, m, d);
                rtl::DecodeTime(back, h, n, sec, ms);
                // A format without seconds does not lose them: the value
                // is then stored in the full form.
                EXPECT_EQ((std::vector<int>{y, m, d, h, n, sec}), (std::vector<int>{year, 6, 1, hour, 17, 16}))
                    << f.Date << " " << f.Time << ": " << st.RawText("\\d");
            }
    fs = saved;
    // The translator's formats, with a 12-hour time.
    TUxMemAppStorage st(nullptr);
    st.StorageOptions()->SetUseTranslateStringEngineDateTimeFormats(true);
    st.ActiveTranslateStringEngine()->SetTimeFormat("h_nn_ss am/pm");
    rtl::TDateTime dt = at(rtl::EncodeDate(50, 6, 1), rtl::EncodeTime(18, 17, 16, 0));
    st.WriteDateTime("\\d", dt);
    // The translator's format writes the year with four digits (0050) and the time as 6 PM, and it
    // still reads back to the same moment.
    EXPECT_EQ(st.RawText("\\d"), "01_06_0050 6_17_16 PM");
    EXPECT_NEAR(st.ReadDateTime("\\d", 0), dt, 1e-8);
}

// A storage with its options, flags, translator and sub-storages goes
// through the component stream and comes back the same.
TEST(UxAppStorage, StoragesTravelThroughTheComponentStream)
{
    // The classes are registered so that ReadComponentFromStream can create them by name.
    rtl::RegisterClass<TStorageHost>();
    rtl::RegisterClass<TUxMemAppStorage>();
    rtl::RegisterClass<TUxTranslateString>();
    TStorageHost host(nullptr);
    host.SetName("Host");
    // main, grids and tr are owned by the stack host and freed with it, so they are never deleted
    // directly.
    auto* main = new TUxMemAppStorage(&host);
    main->SetName("Main");
    auto* grids = new TUxMemAppStorage(&host);
    grids->SetName("Grids");
    auto* tr = new TUxTranslateString(&host);
    tr->SetName("Tr");
    tr->SetDateFormat("yyyy.mm.dd");
    tr->SetLeftDelimiter("[");
    tr->SetRightDelimiter("]");
    main->SubStorages()->Add("Layout\\Grids", grids);
    main->StorageOptions()->SetSetAsString(true);
    main->StorageOptions()->SetBooleanStringTrueValues("ON, 1");
    main->StorageOptions()->SetUseOldItemNameFormat(false);
    main->SetAutoFlush(true);
    main->SetFlushOnDestroy(false);
    main->SetReadOnly(true);
    main->SetTranslateStringEngine(tr);
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &host);
    ms.SetPosition(0);
    // The copy is read with no owner, and unique_ptr frees it together with its owned components.
    std::unique_ptr<rtl::TComponent> read(rtl::ReadComponentFromStream(ms, nullptr));
    ASSERT_NE(dynamic_cast<TStorageHost*>(read.get()), nullptr);
    auto* m = dynamic_cast<TUxMemAppStorage*>(read->FindComponent("Main"));
    auto* g = dynamic_cast<TUxMemAppStorage*>(read->FindComponent("Grids"));
    auto* t = dynamic_cast<TUxTranslateString*>(read->FindComponent("Tr"));
    ASSERT_TRUE(m && g && t);
    EXPECT_TRUE(m->StorageOptions()->SetAsString());
    EXPECT_EQ(m->StorageOptions()->BooleanStringTrueValues(), "ON, 1");
    EXPECT_FALSE(m->StorageOptions()->UseOldItemNameFormat());
    // BooleanAsString follows from the non-empty list of true texts; it was not set on its own.
    EXPECT_TRUE(m->StorageOptions()->BooleanAsString());
    EXPECT_TRUE(m->AutoFlush());
    EXPECT_FALSE(m->AutoReload());
    EXPECT_FALSE(m->FlushOnDestroy());
    EXPECT_TRUE(m->ReadOnly());
    // The translator reference resolves to the copy t that was read, not to the original tr; the
    // same holds for the sub-storage g below.
    EXPECT_EQ(m->TranslateStringEngine(), t);
    EXPECT_EQ(t->DateFormat(), "yyyy.mm.dd");
    EXPECT_EQ(t->LeftDelimiter(), "[");
    EXPECT_EQ(t->RightDelimiter(), "]");
    ASSERT_EQ(m->SubStorages()->Count(), 1);
    EXPECT_EQ(m->SubStorages()->Items(0)->RootPath(), "Layout\\Grids");
    EXPECT_EQ(m->SubStorages()->Items(0)->AppStorage(), g);
    EXPECT_TRUE(g->StorageOptions()->BooleanAsString());
    // Set by name as well.
    rtl::SetPropValue(g, "AutoReload", rtl::Variant(true));
    EXPECT_TRUE(g->AutoReload());
    rtl::SetPropValue(g->StorageOptions(), "FloatAsString", rtl::Variant(true));
    EXPECT_TRUE(g->StorageOptions()->FloatAsString());
}

// The back-end names its options class; the base honours it.
TEST(UxAppStorage, BackEndChoosesItsOptionsClass)
{
    struct TMyOptions : TUxAppStorageOptions {
        TMyOptions() { SetFloatAsString(true); }
    };
    // The class info is built once, with TUxAppStorageOptions as its parent, and the storage
    // creates its options object from the class its back-end names.
    static const rtl::TClassInfo& cls = rtl::TClassDecl<TMyOptions>::Build(
        "TMyOptions", &TUxAppStorageOptions::StaticClassInfo(), nullptr);
    struct TMyStorage : TUxMemAppStorage {
        using TUxMemAppStorage::TUxMemAppStorage;
        const rtl::TClassInfo& StorageOptionsClass() const override { return cls; }
    };
    TMyStorage st(nullptr);
    EXPECT_NE(dynamic_cast<TMyOptions*>(st.StorageOptions()), nullptr);
    st.WriteFloat("\\f", 1.5L);
    // Kind 's' shows that the option set in TMyOptions' constructor is in force.
    EXPECT_EQ(st.RawKind("\\f"), 's');
    TUxMemAppStorage plain(nullptr);
    EXPECT_EQ(plain.StorageOptions()->ClassType(), &TUxAppStorageOptions::StaticClassInfo());
}

// Listing a folder of 100,000 values is one pass (the time limit is only a
// hang guard: the listing takes well under a second, looking every entry up
// in the list took minutes).
TEST(UxAppStorage, StoredValuesOfALargeFolder)
{
    TUxMemAppStorage st(nullptr);
    for (int i = 0; i < 100000; ++i) st.WriteInteger("\\Big\\v" + std::to_string(i), i);
    // v5 is now both a value and a folder, so it must appear once carrying both flags, which keeps
    // the count at exactly 100,000.
    st.WriteInteger("\\Big\\v5\\inner", 1);  // v5 is a value and a folder
    rtl::TStringList names;
    auto start = tectest::CpuClock::now();
    st.GetStoredValues("\\Big", names, {TUxAppStorageEnumOption::aeoValues, TUxAppStorageEnumOption::aeoFolders,
                                         TUxAppStorageEnumOption::aeoReportRelative});
    double seconds = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
    EXPECT_EQ(names.Count(), 100000);
    int i = names.IndexOf("v5");
    ASSERT_GE(i, 0);
    EXPECT_EQ(StoredValueFlags(names, i), kStoredValue | kStoredFolder);
    EXPECT_LT(seconds, 20.0);
}

// The destruction step flushes once, and only with FlushOnDestroy.
TEST(UxAppStorage, FlushOnDestroyFlushesOnce)
{
    // Log points to a counter outside the object, so the count survives the destructor.
    struct TLogged : TUxMemAppStorage {
        int* Log;
        explicit TLogged(int* log) : TUxMemAppStorage(nullptr), Log(log) {}
        // FlushForDestruction calls Flush only when FlushOnDestroy is set, and at most once.
        ~TLogged() override { FlushForDestruction(); }
        void Flush() override { ++*Log; }
    };
    for (bool flag : {true, false}) {
        int flushes = 0;
        {
            TLogged st(&flushes);
            st.SetFlushOnDestroy(flag);
        }
        EXPECT_EQ(flushes, flag ? 1 : 0) << flag;
    }
}

TEST(UxAppStorage, FloatsAndDates)
{
    TUxMemAppStorage st(nullptr);
    st.WriteFloat("\\f", 1.5L);
    // By default, a float is stored as a number (kind 'f'); FloatAsString turns later writes into
    // text.
    EXPECT_EQ(st.RawKind("\\f"), 'f');
    st.StorageOptions()->SetFloatAsString(true);
    EXPECT_EQ(st.ReadFloat("\\f", 0), 1.5L);  // a stored number still reads
    st.WriteFloat("\\g", 2.25L);
    EXPECT_EQ(st.RawText("\\g"), "2.25");
    EXPECT_EQ(st.ReadFloat("\\g", 0), 2.25L);
    rtl::TDateTime dt = rtl::EncodeDate(2024, 4, 8) + rtl::EncodeTime(18, 17, 16, 0);
    st.WriteDateTime("\\d", dt);
    // The date-time string is written in the form year-month-day hours:minutes:seconds.
    EXPECT_EQ(st.RawText("\\d"), "2024-04-08 18:17:16");
    EXPECT_NEAR(st.ReadDateTime("\\d", 0), dt, 1e-8);
    st.StorageOptions()->SetUseTranslateStringEngineDateTimeFormats(true);
    st.WriteDateTime("\\d2", dt);
    EXPECT_EQ(st.RawText("\\d2"), "08_04_2024 18_17_16");
    EXPECT_NEAR(st.ReadDateTime("\\d2", 0), dt, 1e-8);
    // With DateTimeAsString off, the date is stored as a float and read back from it.
    st.StorageOptions()->SetDateTimeAsString(false);
    st.WriteDateTime("\\d3", dt);
    EXPECT_EQ(st.RawKind("\\d3"), 'f');
    EXPECT_NEAR(st.ReadDateTime("\\d3", 0), dt, 1e-8);
}

TEST(UxAppStorage, EncryptedTextsRoundTrip)
{
    TUxMemAppStorage st(nullptr);
    st.OnEncryptPropertyValue = [](std::string& v) { std::reverse(v.begin(), v.end()); };
    st.OnDecryptPropertyValue = [](std::string& v) { std::reverse(v.begin(), v.end()); };
    st.WriteString("\\plain", "open");
    // Until EnablePropertyValueCrypt is called, the handlers are not used.
    EXPECT_EQ(st.RawText("\\plain"), "open");  // not enabled: unchanged
    st.EnablePropertyValueCrypt();
    st.WriteString("\\secret", "geheim");
    // The encrypt handler's result is stored MIME-encoded, not as raw text.
    EXPECT_EQ(st.RawText("\\secret"), ucl::MimeEncodeText("mieheg"));
    EXPECT_EQ(st.ReadString("\\secret", ""), "geheim");
    st.StorageOptions()->SetDefaultIfValueNotExists(false);
    EXPECT_EQ(st.ReadString("\\absent", "fallback"), "fallback");  // the default survives the trip
    st.DisablePropertyValueCrypt();
    EXPECT_FALSE(st.IsPropertyValueCryptEnabled());
}

TEST(UxAppStorage, WideStringsAndBinaryValues)
{
    TUxMemAppStorage st(nullptr);
    st.WriteWideString("\\w", u"\u00C4rger \u03B1");
    EXPECT_EQ(st.ReadWideString("\\w", u""), u"\u00C4rger \u03B1");
    // The bytes contain a zero, so the length is passed explicitly rather than taken from a
    // terminator.
    const char bytes[] = {1, 0, 2, 3};
    st.WriteBinary("\\bin", bytes, 4);
    char back[8] = {};
    // ReadBinary returns the number of bytes stored (4), even though the buffer holds 8.
    EXPECT_EQ(st.ReadBinary("\\bin", back, 8), 4);
    EXPECT_EQ(back[3], 3);
}

// A path deeper than a storage holds is refused on writing and reading
// alike, quickly and without recursing per folder; the deepest allowed
// path stores, reads, deletes and frees.
TEST(UxAppStorage, PathDepthIsBounded)
{
    // deep(n) builds n folders named "f" with a value "v" at the bottom.
    auto deep = [](int depth) {
        std::string path;
        for (int i = 0; i < depth; ++i) path += "\\f";
        return path + "\\v";
    };
    auto st = std::make_unique<TUxMemAppStorage>(nullptr);
    // 300,000 folders is far above the limit; both calls refuse it with the same message.
    const std::string tooDeep = deep(300000);
    EXPECT_EQ(MessageOf([&] { st->WriteString(tooDeep, "x"); }), "Path too deep: more than 1000 folders");
    EXPECT_EQ(MessageOf([&] { st->ReadString(tooDeep, ""); }), "Path too deep: more than 1000 folders");
    // The refused write leaves no partial folder chain behind.
    EXPECT_FALSE(st->PathExists("\\f"));
    const std::string deepest = deep(TUxCustomAppStorage::kMaxPathDepth - 1);
    st->WriteString(deepest, "deep");
    EXPECT_EQ(st->ReadString(deepest, ""), "deep");
    // Deleting the top folder removes the whole chain, including the deepest value.
    st->DeleteSubTree("\\f");
    EXPECT_FALSE(st->ValueStored(deepest));
    st->WriteString(deepest, "again");
    // The reset destroys a storage that still holds a chain at the full depth.
    st.reset();
}

// A stored text far longer than any number, date or set is refused as
// each of them without walking it, and the message quotes only its start.
TEST(UxAppStorage, LongTextsAreNoTypedValues)
{
    TUxMemAppStorage st(nullptr);
    // One MiB of digits looks numeric, so only a length limit can refuse it without walking all of
    // it.
    const std::string longText(1 << 20, '7');
    st.WriteString("\\t", longText);
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"integer", [&] { st.ReadInteger("\\t", 0); }},
        {"float", [&] { st.ReadFloat("\\t", 0); }},
        {"date", [&] { st.ReadDateTime("\\t", 0); }},
        {"set", [&] { st.ReadSet("\\t", PicksType(), 0); }},
    };
    for (const auto& [kind, read] : reads) {
        SCOPED_TRACE(kind);
        const std::string message = MessageOf(read);
        EXPECT_NE(message, "(no error)");
        EXPECT_LT(message.size(), 200u);
        // The message must begin with a quote and the text's first digits, and stay under 200
        // characters.
        EXPECT_EQ(message.rfind("'7777", 0), 0u) << message.substr(0, 200);
    }
    // Reading it as a string still returns the full text unchanged.
    EXPECT_EQ(st.ReadString("\\t", ""), longText);
}

// A stored float read as an integer rounds to even; one outside the
// integer range, NaN and infinity included, is a conversion error.
TEST(UxAppStorage, FloatsReadAsIntegersStayInRange)
{
    TUxMemAppStorage st(nullptr);
    const long double inf = std::numeric_limits<long double>::infinity();
    const struct {
        long double stored;
        const char* want;  // the integer, or the error
    } cases[] = {
        {2.5L, "2"},
        {-2147483648.0L, "-2147483648"},
        {2147483647.4L, "2147483647"},
        {2147483648.0L, "Invalid integer value"},
        {1e308L, "Invalid integer value"},
        {-inf, "Invalid integer value"},
        {std::numeric_limits<long double>::quiet_NaN(), "Invalid integer value"},
    };
    for (const auto& c : cases) {
        st.WriteFloat("\\f", c.stored);
        std::string got;
        // got is set only when the read succeeds, so the default 7 must never show up: each case
        // gives either the integer or an error.
        const std::string error = MessageOf([&] { got = std::to_string(st.ReadInteger("\\f", 7)); });
        EXPECT_EQ(error == "(no error)" ? got : error, c.want) << static_cast<double>(c.stored);
    }
}

} // namespace ux_app_storage_test
