// The data-aware lookup list: value model, typed search with its clock,
// configuration errors, rows, keys, wheel and painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "dbgrids/UxDBLookup.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"

namespace ux_dblookup_test {

using namespace dbgrids;
using namespace gui;

namespace {

struct LookupFixture : ::testing::Test {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    db::TMemDataSet* Types = nullptr;
    db::TMemDataSet* Rows = nullptr;
    db::TDataSource* TypesSource = nullptr;
    db::TDataSource* RowsSource = nullptr;
    TUxDBLookupList* List = nullptr;
    int64_t Now = 100000;
    std::function<int64_t()> SavedClock;

    void SetUp() override
    {
        SavedClock = LookupTickCount;
        LookupTickCount = [this] { return Now; };
        Form->SetBounds(0, 0, 400, 300);
        Types = new db::TMemDataSet(Form.get());
        Types->AddFieldDef("Code", db::TFieldType::ftString, 4);
        Types->AddFieldDef("Text", db::TFieldType::ftString, 12);
        const char* texts[] = {"alpha", "abacus", "abc", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta",
                               "iota", "kappa", "lambda", "mu"};
        int i = 0;
        for (const char* t : texts) Types->AppendRecord({std::string("K") + std::to_string(i++), std::string(t)});
        Types->Open();
        TypesSource = new db::TDataSource(Form.get());
        TypesSource->SetDataSet(Types);
        Rows = new db::TMemDataSet(Form.get());
        Rows->AddFieldDef("TypeCode", db::TFieldType::ftString, 4);
        Rows->AppendRecord({std::string("K3")});
        Rows->Open();
        RowsSource = new db::TDataSource(Form.get());
        RowsSource->SetDataSet(Rows);
        List = new TUxDBLookupList(Form.get());
        List->SetParent(Form.get());
        List->SetLookupSource(TypesSource);
        List->SetLookupField("Code");
        List->SetLookupDisplay("Text");
    }
    void TearDown() override { LookupTickCount = SavedClock; }
    void Type(char16_t k) { List->KeyPress(k); }
};

} // namespace

namespace {

// A form whose stream holds the components it owns, as a form file does.
class THostForm : public gui::TForm {
public:
    using gui::TForm::TForm;
    void GetChildren(const std::function<void(rtl::TComponent*)>& proc, rtl::TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
    }
};

} // namespace

// The lookup list's published settings travel through a form stream by its
// class name; an empty EmptyValue stays out of it.
TEST(UxDBLookupListStream, PublishedSettingsRoundTrip)
{
    std::vector<std::string> names;
    for (const rtl::TPropInfo* p : TUxDBLookupList::StaticClassInfo().Properties()) names.push_back(p->Name());
    for (const char* name : {"BorderStyle", "DataField", "DataSource", "DisplayEmpty", "EmptyItemColor", "EmptyValue",
                             "EmptyStrIsNull", "FieldsDelimiter", "IgnoreCase", "IndexSwitch", "ItemHeight", "ListStyle",
                             "LookupField", "LookupDisplay", "LookupDisplayIndex", "LookupFormat", "LookupSource",
                             "ReadOnly", "UseRecordCount", "OnGetImage"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    rtl::TMemoryStream stream;
    {
        THostForm host(nullptr);
        host.SetName("Host");
        auto* list = new TUxDBLookupList(&host);
        list->SetName("Places");
        list->SetParent(&host);
        list->SetLookupField("Code");
        list->SetLookupDisplay("Name;Code");
        list->SetLookupDisplayIndex(1);
        list->SetListStyle(TLookupListStyle::lsDelimited);
        list->SetFieldsDelimiter(u';');
        list->SetDisplayEmpty("(none)");
        list->SetIgnoreCase(false);
        list->SetBorderStyle(TBorderStyle::bsNone);
        rtl::WriteComponentToStream(stream, &host);
    }
    const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    EXPECT_EQ(bytes.find("EmptyValue"), std::string::npos);
    stream.SetPosition(0);
    THostForm read(nullptr);
    rtl::ReadComponentFromStream(stream, &read);
    auto* list = dynamic_cast<TUxDBLookupList*>(read.FindComponent("Places"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->LookupField(), "Code");
    EXPECT_EQ(list->LookupDisplay(), "Name;Code");
    EXPECT_EQ(list->LookupDisplayIndex(), 1);
    EXPECT_EQ(list->ListStyle(), TLookupListStyle::lsDelimited);
    EXPECT_EQ(list->FieldsDelimiter(), u';');
    EXPECT_EQ(list->DisplayEmpty(), "(none)");
    EXPECT_FALSE(list->IgnoreCase());
    EXPECT_EQ(list->BorderStyle(), TBorderStyle::bsNone);
}

TEST_F(LookupFixture, TypedSearchWithinTwoSeconds)
{
    ASSERT_TRUE(List->ListActive());
    Type(u'a');
    EXPECT_EQ(List->Value(), "K0");  // alpha
    Now += 1500;
    Type(u'b');
    EXPECT_EQ(List->SearchText(), "ab");
    EXPECT_EQ(List->Value(), "K1");  // abacus
    EXPECT_EQ(List->DisplayValue(), "abacus");
    Now += 3000;  // a pause: a new search
    Type(u'b');
    EXPECT_EQ(List->SearchText(), "b");
    EXPECT_EQ(List->Value(), "K3");  // beta
    Type(8);  // back to nothing: the first record
    EXPECT_EQ(List->SearchText(), "");
    EXPECT_EQ(List->Value(), "K0");
    Type(u'q');  // not found: the text stays
    EXPECT_EQ(List->SearchText(), "");
}

// Typed search in any script: every character searches, the search text
// counts characters (a backspace takes one off whole, 32 at most), a
// character beyond 16 bits comes as two halves, and a found text is kept
// as the record spells it.
TEST_F(LookupFixture, TypedSearchInAnyScript)
{
    auto* names = new db::TMemDataSet(Form.get());
    names->AddFieldDef("Code", db::TFieldType::ftString, 4);
    names->AddFieldDef("Text", db::TFieldType::ftString, 80);
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "ж";
    int n = 0;
    for (const std::string& t : {std::string("альфа"), std::string("бета"), std::string("бегемот"),
                                 std::string("\xF0\x9D\x94\xB8 ось"), longText, std::string("日食")})
        names->AppendRecord({"N" + std::to_string(n++), t});
    names->Open();
    auto* source = new db::TDataSource(Form.get());
    source->SetDataSet(names);
    List->SetLookupSource(source);
    auto typeText = [&](const std::u16string& keys) {
        for (char16_t k : keys) Type(k);
    };

    typeText(u"БЕ");
    EXPECT_EQ(List->Value(), "N1");
    EXPECT_EQ(List->SearchText(), "бе");
    typeText(u"Г");
    EXPECT_EQ(List->Value(), "N2");
    Type(8);
    EXPECT_EQ(List->SearchText(), "бе");
    Type(8);
    EXPECT_EQ(List->SearchText(), "б");
    EXPECT_EQ(List->Value(), "N2");  // the current record still fits

    Now += 3000;
    typeText(u"日");
    EXPECT_EQ(List->Value(), "N5");
    Now += 3000;
    typeText(u"\xD835\xDD38");  // U+1D538 in two halves
    EXPECT_EQ(List->Value(), "N3");
    EXPECT_EQ(List->SearchText(), "\xF0\x9D\x94\xB8");

    Now += 3000;
    for (int i = 0; i < 32; ++i) Type(u'ж');
    EXPECT_EQ(List->Value(), "N4");
    EXPECT_EQ(rtl::UTF8Length(List->SearchText()), 32);
    Type(u'ж');  // a 33rd character: a new, empty search on the first record
    EXPECT_EQ(List->SearchText(), "");
    EXPECT_EQ(List->Value(), "N0");

    List->SetIgnoreCase(false);  // case counts now
    Now += 3000;
    typeText(u"Б");
    EXPECT_EQ(List->SearchText(), "");
    EXPECT_EQ(List->Value(), "N0");
    typeText(u"б");
    EXPECT_EQ(List->Value(), "N1");
}

TEST_F(LookupFixture, EmptyValueAndKeyValue)
{
    List->SetValue("");
    EXPECT_TRUE(List->IsEmptyValue());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(List->KeyValue()));
    List->SetEmptyStrIsNull(false);
    EXPECT_EQ(List->KeyValue(), db::TFieldValue(std::string()));
    List->SetKeyValue(std::string("K2"));
    EXPECT_EQ(List->Value(), "K2");
    List->SetKeyValue(db::TFieldValue{});
    EXPECT_EQ(List->Value(), "");

    // Bound to a field: picking writes the key; the empty value stores
    // null with EmptyStrIsNull, an empty text without.
    List->SetDataSource(RowsSource);
    List->SetDataField("TypeCode");
    EXPECT_EQ(List->Value(), "K3");
    uint16_t down = VK_DOWN;
    List->KeyDown(down, {});
    EXPECT_EQ(Rows->FieldByName("TypeCode")->AsString(), "K4");
    List->SetEmptyStrIsNull(true);
    List->SetValue("");
    EXPECT_TRUE(Rows->FieldByName("TypeCode")->IsNull());
    List->SetEmptyStrIsNull(false);
    List->SetValue("K1");
    List->SetValue("");
    EXPECT_FALSE(Rows->FieldByName("TypeCode")->IsNull());
    EXPECT_EQ(Rows->FieldByName("TypeCode")->AsString(), "");
    Rows->Cancel();
}

TEST_F(LookupFixture, ConfigurationErrors)
{
    try {
        List->SetLookupFormat("%s (%d)");
        FAIL() << "no error";
    } catch (const EUXLException& e) {
        EXPECT_EQ(std::string(e.Message()), "Invalid format: '%d' not allowed");
    }
    EXPECT_THROW(List->SetLookupFormat("50%"), EUXLException);
    try {
        List->SetLookupFormat("%s — %ж");
        FAIL() << "no error";
    } catch (const EUXLException& e) {
        EXPECT_EQ(std::string(e.Message()), "Invalid format: '%ж' not allowed");
    }
    EXPECT_EQ(CheckLookupFormat("%s - %S (100%%)"), 2);
    List->SetLookupFormat("%s / %s");  // two fields, one list field: cleared
    EXPECT_EQ(List->LookupFormat(), "");
    List->SetLookupDisplay("Text;Code");
    List->SetLookupFormat("%s / %s");
    EXPECT_EQ(List->LookupFormat(), "%s / %s");

    auto* other = new TUxDBLookupList(Form.get());
    other->SetDataSource(TypesSource);
    other->SetDataField("Code");
    other->SetLookupField("Code");
    try {
        other->SetLookupSource(TypesSource);
        FAIL() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.Message()), "Zirkuläre Datenverbindungen sind nicht erlaubt");
    }
    other->SetLookupSource(nullptr);

}

TEST_F(LookupFixture, RowsKeysAndWheel)
{
    List->SetRowCount(80);
    EXPECT_EQ(List->RowCount(), 50);
    List->SetRowCount(0);
    EXPECT_EQ(List->RowCount(), 1);
    List->SetRowCount(7);
    EXPECT_EQ(List->Height(), 7 * List->ItemHeight() + 2 * List->BorderSize());

    // A wheel step down, current record in row 0: 7 + 3 - 0 - 1 = 9.
    Types->First();
    List->SetValue("K0");
    ASSERT_EQ(List->RecordIndex(), 0);
    List->DoMouseWheelDown({}, {0, 0});
    EXPECT_EQ(Types->RecNo(), 10);

    // With an empty row Page Down moves by RowCount - 2.
    List->SetDisplayEmpty("(none)");
    List->SetBounds(List->Left(), List->Top(), List->Width(), List->Height());
    List->SetValue("K0");
    Types->First();
    uint16_t next = VK_NEXT;
    List->KeyDown(next, {});
    EXPECT_EQ(List->Value(), "K5");
    uint16_t home = VK_HOME;
    List->KeyDown(home, {});
    EXPECT_EQ(List->Value(), "K0");
    uint16_t up = VK_UP;
    List->KeyDown(up, {});  // at the beginning: the empty row
    EXPECT_TRUE(List->IsEmptyValue());

    Form->Show();
    List->SetListStyle(TLookupListStyle::lsDelimited);
    List->SetLookupDisplay("Text;Code");
    List->SetValue("K2");
    auto img = List->GetImage();
    auto shots = std::filesystem::path(TEC_RUNTIME_DIR).parent_path() / "tests" / "screenshots";
    std::filesystem::create_directories(shots);
    img->SaveToFile((shots / "dbgrids-lookup-list.bmp").string());
    // The selected row is highlighted, the empty row is not.
    const int h = List->ItemHeight();
    const TRect rows = List->RowsRect();
    int selectedRow = -1;
    for (int r = 0; r < List->RowCount(); ++r)
        if (img->Canvas()->Pixels(rows.Right - 3, rows.Top + r * h + h / 2) == ColorToRGB(clHighlight))
            selectedRow = r;
    EXPECT_GT(selectedRow, 0);
}

TEST_F(LookupFixture, DraggingOutsideScrollsByTimer)
{
    Form->Show();  // a press acts once the list has the focus
    Types->First();
    List->SetValue("K0");
    List->MouseDown(TMouseButton::mbLeft, {}, 5, 2);
    ASSERT_TRUE(List->Tracking());
    const int bottom = List->RowsRect().Bottom;  // inside the frame
    List->MouseMove({}, 5, bottom + 9);  // 10 pixels below
    EXPECT_TRUE(List->ScrollTimer()->Enabled());
    EXPECT_EQ(List->ScrollTimer()->Interval(), 50u);
    List->MouseMove({}, 5, bottom + 20);
    EXPECT_EQ(List->ScrollTimer()->Interval(), 0u);
    const std::string before = List->Value();
    List->ScrollTimer()->OnTimer(List->ScrollTimer());
    EXPECT_NE(List->Value(), before);
    List->MouseMove({}, 5, 2);  // back inside: no timer
    EXPECT_FALSE(List->ScrollTimer()->Enabled());
    List->MouseUp(TMouseButton::mbLeft, {}, 5, 2);
    EXPECT_FALSE(List->Tracking());
}

// DisplayEmpty set on an active list refits the record buffer to the rows
// left beside the empty row: after six Downs the current record is on a
// painted row.  EmptyStrIsNull writes the current value again, as null or
// as an empty text.
TEST_F(LookupFixture, DisplayEmptyAndEmptyStrIsNullOnAnActiveList)
{
    List->SetRowCount(7);
    List->SetValue("K0");
    List->SetDisplayEmpty("(none)");
    for (int i = 0; i < 6; ++i) {
        uint16_t down = VK_DOWN;
        List->KeyDown(down, {});
    }
    EXPECT_EQ(List->Value(), "K6");
    EXPECT_LT(List->RecordIndex() + 1, List->RowCount());
    Form->Show();
    auto img = List->GetImage();
    const int h = List->ItemHeight();
    const TRect rows = List->RowsRect();
    int selectedRow = -1;
    for (int r = 0; r < List->RowCount(); ++r)
        if (img->Canvas()->Pixels(rows.Right - 3, rows.Top + r * h + h / 2) == ColorToRGB(clHighlight))
            selectedRow = r;
    EXPECT_EQ(selectedRow, List->RowCount() - 1);
    // Without the empty row the buffer grows again.
    List->SetDisplayEmpty("");
    List->SetValue("K0");
    for (int i = 0; i < 6; ++i) {
        uint16_t down = VK_DOWN;
        List->KeyDown(down, {});
    }
    EXPECT_EQ(List->RecordIndex(), 6);

    List->SetDataSource(RowsSource);
    List->SetDataField("TypeCode");
    List->SetEmptyStrIsNull(false);
    List->SetValue("");
    ASSERT_FALSE(Rows->FieldByName("TypeCode")->IsNull());
    List->SetEmptyStrIsNull(true);
    EXPECT_TRUE(Rows->FieldByName("TypeCode")->IsNull());
    List->SetEmptyStrIsNull(false);
    EXPECT_FALSE(Rows->FieldByName("TypeCode")->IsNull());
    EXPECT_EQ(Rows->FieldByName("TypeCode")->AsString(), "");
    Rows->Cancel();
}

// Bound to a lookup field the list takes its lookup data set, key and shown
// field from the field, refuses its own lookup settings, and writes a pick
// into the field's key field; bound to a data field again it lets them go.
TEST_F(LookupFixture, ALookupFieldDefinesTheList)
{
    Rows->Close();
    Rows->AddLookupField("TypeText", db::TFieldType::ftString, 12, "TypeCode", Types, "Code", "Text");
    Rows->Open();
    auto* list = new TUxDBLookupList(Form.get());
    list->SetParent(Form.get());
    list->SetLookupDisplay("Code");
    list->SetDataSource(RowsSource);
    list->SetDataField("TypeText");
    EXPECT_TRUE(list->ListActive());
    EXPECT_EQ(list->LookupField(), "");
    EXPECT_EQ(list->LookupSource(), nullptr);
    EXPECT_EQ(list->KeyField(), Types->FieldByName("Code"));
    EXPECT_EQ(list->DisplayField(), Types->FieldByName("Text"));  // the result field, shown first
    ASSERT_EQ(list->ListFields().size(), 2u);
    EXPECT_EQ(list->ListFields()[1], Types->FieldByName("Code"));
    EXPECT_EQ(list->Value(), "K3");
    EXPECT_EQ(list->DisplayValue(), "beta");
    for (auto set : {std::function<void()>([&] { list->SetLookupField("Code"); }),
                     std::function<void()>([&] { list->SetLookupSource(TypesSource); })}) {
        try {
            set();
            ADD_FAILURE() << "no error";
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(std::string(e.Message()), "Eigenschaft bereits durch Lookup-Feld definiert");
        }
    }
    uint16_t down = VK_DOWN;
    list->KeyDown(down, {});
    EXPECT_EQ(Rows->FieldByName("TypeCode")->AsString(), "K4");
    EXPECT_EQ(Rows->FieldByName("TypeText")->AsString(), "gamma");
    EXPECT_EQ(list->Value(), "K4");
    Rows->Cancel();
    EXPECT_EQ(list->Value(), "K3");

    list->SetDataField("TypeCode");
    EXPECT_FALSE(list->ListActive());  // no lookup source of its own
    list->SetLookupSource(TypesSource);
    list->SetLookupField("Code");
    EXPECT_TRUE(list->ListActive());
    EXPECT_EQ(list->Value(), "K3");
    EXPECT_EQ(list->DisplayField(), Types->FieldByName("Code"));
}

// The value settings: a shown text picks its record (and, bound, writes its
// key), a new empty value replaces a value equal to the old one, the shown
// field follows LookupDisplayIndex, and the rows are never lower than the
// font.
TEST_F(LookupFixture, DisplayValueEmptyValueAndItemHeight)
{
    std::vector<std::string> changes;
    List->OnChange = [&](rtl::TObject*) { changes.push_back(List->Value() + "/" + List->DisplayValue()); };
    List->SetDisplayValue("gamma");
    EXPECT_EQ(List->Value(), "K4");
    EXPECT_EQ(changes, (std::vector<std::string>{"K4/gamma"}));
    EXPECT_EQ(Types->FieldByName("Code")->AsString(), "K4");
    List->SetDisplayValue("no such text");
    EXPECT_EQ(Types->RecNo(), 1);  // not found: the first record
    EXPECT_EQ(List->Value(), "K4");

    List->SetDataSource(RowsSource);
    List->SetDataField("TypeCode");
    List->SetDisplayValue("delta");
    EXPECT_EQ(Rows->FieldByName("TypeCode")->AsString(), "K5");
    Rows->Cancel();

    List->SetDataSource(nullptr);
    List->SetValue("");
    List->SetEmptyValue("-");
    EXPECT_EQ(List->Value(), "-");
    EXPECT_EQ(List->KeyValue(), db::TFieldValue(std::string("-")));
    List->SetValue("K2");
    List->SetEmptyValue("?");
    EXPECT_EQ(List->Value(), "K2");

    List->SetLookupDisplay("Code;Text");
    EXPECT_EQ(List->DisplayField(), Types->FieldByName("Code"));
    List->SetLookupDisplayIndex(1);
    EXPECT_EQ(List->DisplayField(), Types->FieldByName("Text"));
    List->SetLookupDisplayIndex(7);  // out of range: the first
    EXPECT_EQ(List->DisplayField(), Types->FieldByName("Code"));

    const int textHeight = List->ItemHeight();
    List->SetItemHeight(2);
    EXPECT_EQ(List->ItemHeight(), textHeight);
    List->SetItemHeight(textHeight + 9);
    EXPECT_EQ(List->ItemHeight(), textHeight + 9);
    EXPECT_EQ(List->Height(), List->RowCount() * (textHeight + 9) + 2 * List->BorderSize());
}

// A pick by the user is a click of the control; only a value set by the
// program is a change.
TEST_F(LookupFixture, APickClicksAndASetValueChanges)
{
    std::vector<std::string> seen;
    List->OnClick = [&](rtl::TObject*) { seen.push_back("click " + List->Value()); };
    List->OnChange = [&](rtl::TObject*) { seen.push_back("change " + List->Value()); };
    List->SetValue("K1");
    uint16_t down = VK_DOWN;
    List->KeyDown(down, {});
    List->SetDisplayEmpty("(none)");
    uint16_t home = VK_HOME, up = VK_UP;
    List->KeyDown(home, {});
    List->KeyDown(up, {});  // to the empty row
    EXPECT_EQ(seen, (std::vector<std::string>{"change K1", "click K2", "click K0", "click "}));
    List->KeyDown(home, {});  // from the empty value Home stays on the empty row
    EXPECT_TRUE(List->IsEmptyValue());
    uint16_t end = VK_END;
    List->KeyDown(end, {});
    EXPECT_EQ(List->Value(), "K13");
}

// Sources and data sets that go away leave a list that is inactive and
// safe to use: no reference to them stays behind.
TEST_F(LookupFixture, FreedSourcesAndDataSets)
{
    Form->Show();
    List->SetDataSource(RowsSource);
    List->SetDataField("TypeCode");
    List->SetValue("K2");
    Rows->Cancel();
    delete TypesSource;
    EXPECT_EQ(List->LookupSource(), nullptr);
    EXPECT_FALSE(List->ListActive());
    delete RowsSource;
    EXPECT_EQ(List->DataSource(), nullptr);
    EXPECT_EQ(List->Field(), nullptr);
    auto useIt = [&] {
        uint16_t down = VK_DOWN;
        List->KeyDown(down, {});
        Type(u'a');
        List->SetDisplayValue("beta");
        List->SetValue("K1");
        List->DoMouseWheelDown({}, {0, 0});
        List->Scroll(SB_PAGEDOWN, 0);
        List->GetImage();
    };
    useIt();
    EXPECT_EQ(List->Value(), "K1");

    // A lookup data set freed under a live source.
    auto* other = new db::TMemDataSet(Form.get());
    other->AddFieldDef("Code", db::TFieldType::ftString, 4);
    other->AddFieldDef("Text", db::TFieldType::ftString, 4);
    other->AppendRecord({std::string("Z"), std::string("zed")});
    other->Open();
    auto* source = new db::TDataSource(Form.get());
    source->SetDataSet(other);
    List->SetLookupSource(source);
    ASSERT_TRUE(List->ListActive());
    delete other;
    EXPECT_FALSE(List->ListActive());
    useIt();
}

namespace {

// A locate object that notes the index switch it is given at each search.
class TNotingLocate : public TUxLocateObject {
public:
    static inline std::vector<bool> Seen;

protected:
    bool UseKey() override
    {
        Seen.push_back(IndexSwitch());
        return false;
    }
};

} // namespace

// IndexSwitch reaches the locate object of every search.
TEST_F(LookupFixture, IndexSwitchReachesTheLocateObject)
{
    auto saved = CreateLocateObjectRoutine;
    CreateLocateObjectRoutine = [] { return std::make_unique<TNotingLocate>(); };
    auto* list = new TUxDBLookupList(Form.get());
    CreateLocateObjectRoutine = saved;
    list->SetLookupSource(TypesSource);
    list->SetLookupField("Code");
    list->SetLookupDisplay("Text");
    EXPECT_TRUE(list->IndexSwitch());
    TNotingLocate::Seen.clear();
    list->SetDisplayValue("zeta");
    list->SetIndexSwitch(false);
    list->SetDisplayValue("iota");
    ASSERT_FALSE(TNotingLocate::Seen.empty());
    EXPECT_TRUE(TNotingLocate::Seen.front());
    EXPECT_FALSE(TNotingLocate::Seen.back());
    EXPECT_EQ(list->Value(), "K10");
}

// The pop-up list keeps its typed text over any pause: it lives only
// while the user types into it.
TEST_F(LookupFixture, ThePopupKeepsItsTypedTextOverPauses)
{
    auto* popup = new TUxPopupDataList(Form.get());
    popup->SetLookupSource(TypesSource);
    popup->SetLookupField("Code");
    popup->SetLookupDisplay("Text");
    char16_t a = u'a', b = u'b';
    popup->KeyPress(a);
    Now += 5000;
    popup->KeyPress(b);
    EXPECT_EQ(popup->SearchText(), "ab");
    EXPECT_EQ(popup->Value(), "K1");  // abacus
}

// A list field of any display width takes the row to its end: its width in
// pixels is not computed in 32 bits, where a width that wraps round to a few
// pixels drew the field's separator line near the left edge.
TEST_F(LookupFixture, AHugeDisplayWidthTakesTheRowToItsEnd)
{
    List->SetLookupDisplay("Text;Code");
    List->SetListStyle(TLookupListStyle::lsFixed);
    List->SetRowCount(3);
    Form->Show();
    const TRect rows = List->RowsRect();
    // Columns 5 .. 40 of the first row that are all one non-white colour: a
    // separator line (the text is not that tall).
    auto linesNearTheLeft = [&] {
        List->Repaint();
        auto img = List->GetImage();
        int lines = 0;
        for (int x = rows.Left + 5; x < rows.Left + 40; ++x) {
            const TColor top = img->Canvas()->Pixels(x, rows.Top + 1) & 0xFFFFFF;
            bool line = top != 0xFFFFFF;
            for (int y = rows.Top + 1; y < rows.Top + List->ItemHeight() - 1 && line; ++y)
                line = (img->Canvas()->Pixels(x, y) & 0xFFFFFF) == top;
            lines += line;
        }
        return lines;
    };
    ASSERT_EQ(linesNearTheLeft(), 0);
    // For each width an "M" may have: a display width whose pixel width,
    // taken in 32 bits, wraps round to 10 .. 10 + m.
    for (int64_t m = 4; m <= 20; ++m) {
        Types->FieldByName("Text")->SetDisplayWidth(static_cast<int>(((int64_t(1) << 32) + 10 + m - 1) / m));
        EXPECT_EQ(linesNearTheLeft(), 0) << "M width " << m;
    }
}

} // namespace ux_dblookup_test
