// The data-aware grid's column layout in an application storage, and the
// property engine for its Columns collection.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "dbgrids/UxAppStoragePropertyEngineDB.h"
#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBSortGrid.h"
#include "dbgrids/UxFormPlacement.h"
#include "dbgrids/UxMemAppStorage.h"
#include "dbgrids/UxUtils.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"

namespace ux_dbgrid_storage_test {

using namespace dbgrids;
using namespace gui;

namespace {

// A grid named GridName on the form, over the (open) data set.
TUxDBGrid* NewGridOver(TForm* form, db::TDataSet* data)
{
    auto* source = new db::TDataSource(form);
    source->SetDataSet(data);
    auto* grid = new TUxDBGrid(form);
    grid->SetName("GridName");
    grid->SetParent(form);
    grid->SetDataSource(source);
    return grid;
}

struct StoreFixture : ::testing::Test {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    db::TMemDataSet* Data = nullptr;
    TUxDBGrid* Grid = nullptr;
    TUxMemAppStorage Storage{nullptr};

    void SetUp() override
    {
        Data = new db::TMemDataSet(Form.get());
        Data->SetName("Rows");
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("DT", db::TFieldType::ftString, 12);
        Data->AppendRecord({int64_t(1), std::string("2024 Apr 08")});
        Data->Open();
        Grid = NewGridOver(Form.get(), Data);
    }
    void Customize()
    {
        TColumn* a = Grid->Columns()->Add();
        a->SetFieldName("CatNo");
        a->SetWidth(42);
        TColumn* b = Grid->Columns()->Add();
        b->SetFieldName("DT");
        b->SetWidth(68);
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) out.push_back(Grid->Columns()->Items(i)->FieldName());
        return out;
    }
};

} // namespace

TEST_F(StoreFixture, CustomizedColumnsSaveIndexAndWidthAndComeBack)
{
    Customize();
    ASSERT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csCustomized);
    Storage.WriteString("Sec\\Stale", "x");
    Grid->SaveToAppStore(&Storage, "Sec");
    // Capitals are escaped: the storage compares names regardless of case.
    EXPECT_EQ(Storage.ReadString("Sec\\GridName.%43at%4Eo"), "0,42");
    EXPECT_EQ(Storage.ReadString("Sec\\GridName.%44%54"), "1,68");
    EXPECT_FALSE(Storage.ValueStored("Sec\\Stale"));  // the section is written anew

    Grid->Columns()->Items(1)->SetIndex(0);
    Grid->Columns()->Items(0)->SetWidth(10);
    Grid->LoadFromAppStore(&Storage, "Sec");
    EXPECT_EQ(Order(), (std::vector<std::string>{"CatNo", "DT"}));
    EXPECT_EQ(Grid->Columns()->Items(0)->Width(), 42);
    EXPECT_EQ(Grid->Columns()->Items(1)->Width(), 68);

    // A hidden column is stored with -1 and hidden again; words that are no
    // numbers fall back to the current values.
    Grid->Columns()->Items(1)->SetVisible(false);
    Grid->SaveToAppStore(&Storage, "Sec");
    EXPECT_EQ(Storage.ReadString("Sec\\GridName.%44%54"), "1,-1");
    Grid->Columns()->Items(1)->SetVisible(true);
    Storage.WriteString("Sec\\GridName.%43at%4Eo", "x,y");
    Grid->LoadFromAppStore(&Storage, "Sec");
    EXPECT_FALSE(Grid->Columns()->Items(1)->Visible());
    EXPECT_EQ(Grid->Columns()->Items(1)->Width(), 68);
    EXPECT_EQ(Grid->Columns()->Items(0)->Width(), 42);

    // No path: the grid's storage name; no storage: nothing.
    Grid->SaveToAppStore(&Storage, "");
    EXPECT_TRUE(Storage.ValueStored(TUxCustomAppStorage::ConcatPaths({ComponentStorageName(Grid), std::string("GridName.%43at%4Eo")})));
    Grid->SaveToAppStore(nullptr, "Sec");
    Grid->LoadFromAppStore(nullptr, "Sec");
}

// Columns sharing a field name, or bound to none, each keep their own entry:
// saved and loaded back unchanged, every column is in its place at its width.
TEST_F(StoreFixture, ColumnsSharingAFieldNameComeBackInPlace)
{
    auto shape = [this] {
        std::vector<std::string> out;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) {
            TColumn* c = Grid->Columns()->Items(i);
            out.push_back(c->Title()->Caption() + "/" + c->FieldName() + ":" + std::to_string(c->Width()));
        }
        return out;
    };
    const std::vector<std::vector<std::pair<const char*, int>>> layouts = {
        {{"CatNo", 40}, {"", 80}, {"DT", 70}, {"", 120}},  // two unbound columns
        {{"CatNo", 40}, {"DT", 70}, {"CatNo", 90}},        // a field shown twice
    };
    for (const auto& layout : layouts) {
        Grid->Columns()->Clear();
        for (auto [field, width] : layout) {
            TColumn* c = Grid->Columns()->Add();
            c->SetFieldName(field);
            c->SetWidth(width);
            c->Title()->SetCaption("t" + std::to_string(c->Index()));
        }
        const std::vector<std::string> before = shape();
        Grid->SaveToAppStore(&Storage, "Sec");
        Grid->LoadFromAppStore(&Storage, "Sec");
        EXPECT_EQ(shape(), before);
    }
    // The first column of a name keeps the plain entry, a repeat gets its number.
    EXPECT_EQ(Storage.ReadString("Sec\\GridName.%43at%4Eo"), "0,40");
    EXPECT_EQ(Storage.ReadString("Sec\\GridName.%43at%4Eo#2"), "2,90");

    // A layout stored with one entry for the name is read as it always was:
    // every column of the name takes it.
    Storage.DeleteSubTree("Sec");
    Storage.WriteString("Sec\\GridName.CatNo", "0,55");
    Grid->LoadFromAppStore(&Storage, "Sec");
    EXPECT_EQ(Grid->Columns()->Items(0)->Width(), 55);
    EXPECT_EQ(Grid->Columns()->Items(2)->Width(), 55);
}

namespace {

// Field names that meet the key scheme: repeat marks, escapes, folder
// separators, steps up the folders, the grid's own prefix; "" is a column
// bound to no field.
const std::vector<std::string> kHostileFields = {
    "CatNo", "CatNo#2", "CatNo#3", "CatNo%232", "%", "%25", "#", "A\\B", "A\\", "A\\\\B",
    "..\\..\\Out", ".", "..", "GridName.CatNo", "Дата #1", "ДАТА #1", "",
};

// A grid over every hostile field, named as the stored layouts expect.
struct HostileGrid {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TUxDBGrid* Grid = nullptr;
    db::TMemDataSet* Data = nullptr;
    explicit HostileGrid(const std::vector<std::string>& fields = kHostileFields)
    {
        Data = new db::TMemDataSet(Form.get());
        Data->SetName("Rows");
        for (const std::string& f : fields)
            if (!f.empty()) Data->AddFieldDef(f, db::TFieldType::ftInteger);
        Data->Open();
        Grid = NewGridOver(Form.get(), Data);
    }
    void AddColumns(const std::vector<std::pair<std::string, int>>& design)
    {
        for (const auto& [field, width] : design) {
            TColumn* c = Grid->Columns()->Add();
            c->SetFieldName(field);
            c->SetWidth(width);
            c->Title()->SetCaption("c" + std::to_string(c->Index()));
        }
    }
    // Caption, field, visibility and (for a shown column) width, in order: a
    // hidden column is stored without its width and keeps the one it has.
    std::vector<std::string> Shape() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) {
            TColumn* c = Grid->Columns()->Items(i);
            out.push_back(c->Title()->Caption() + "/" + c->FieldName() +
                          (c->Visible() ? ":" + std::to_string(c->Width()) : ":hidden"));
        }
        return out;
    }
    // The fields in order with their display widths (the layout default
    // columns keep).
    std::vector<std::string> FieldShape() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < Data->FieldCount(); ++i)
            out.push_back(Data->Fields(i)->FieldName() + ":" + std::to_string(Data->Fields(i)->DisplayWidth()));
        return out;
    }
    // What a user does between a save and a load: moves, resizes, hides.
    void Shuffle(std::mt19937& rng)
    {
        const int n = Grid->Columns()->Count();
        for (int k = 0; k < n; ++k) {
            TColumn* c = Grid->Columns()->Items(static_cast<int>(rng() % n));
            c->SetIndex(static_cast<int>(rng() % n));
            c->SetWidth(static_cast<int>(rng() % 200));
            c->SetVisible(rng() % 4 != 0);
        }
    }
};

} // namespace

// Columns showing one field and fields named like the repeat marks, the
// escapes or folders of the storage: after any moves, every column comes
// back to the saved place and width, in the same grid and in a new one made
// from the same design; nothing is written outside the section.
TEST(ColumnLayoutRoundTrip, RandomOrdersOfRepeatedAndHostileFieldNames)
{
    std::mt19937 rng(126);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::pair<std::string, int>> design;
        const int count = 1 + static_cast<int>(rng() % 10);
        for (int i = 0; i < count; ++i)
            design.emplace_back(kHostileFields[rng() % kHostileFields.size()], 20 + static_cast<int>(rng() % 100));
        HostileGrid g;
        g.AddColumns(design);
        TUxMemAppStorage storage(nullptr);
        g.Shuffle(rng);
        g.Grid->SaveToAppStore(&storage, "Sec");
        const std::vector<std::string> saved = g.Shape();
        EXPECT_FALSE(storage.ValueStored("Out")) << "round " << round;

        g.Shuffle(rng);
        g.Grid->LoadFromAppStore(&storage, "Sec");
        EXPECT_EQ(g.Shape(), saved) << "round " << round;

        HostileGrid fresh;
        fresh.AddColumns(design);
        fresh.Grid->LoadFromAppStore(&storage, "Sec");
        EXPECT_EQ(fresh.Shape(), saved) << "round " << round;
    }
}

// The user drags the second column of a field before the first: each keeps
// its own entry, named by the order the columns were made in.
TEST(ColumnLayoutRoundTrip, AFieldShownTwiceAfterTheUserSwappedThem)
{
    HostileGrid g;
    g.AddColumns({{"CatNo", 40}, {"#", 70}, {"CatNo", 90}});
    TUxMemAppStorage storage(nullptr);
    g.Grid->SaveToAppStore(&storage, "Sec");
    const std::vector<std::string> saved = g.Shape();
    g.Grid->Columns()->Items(2)->SetIndex(0);
    g.Grid->SaveToAppStore(&storage, "Moved");
    EXPECT_EQ(storage.ReadString("Moved\\GridName.%43at%4Eo"), "1,40");
    EXPECT_EQ(storage.ReadString("Moved\\GridName.%43at%4Eo#2"), "0,90");
    EXPECT_EQ(storage.ReadString("Moved\\GridName.%23"), "2,70");
    g.Grid->LoadFromAppStore(&storage, "Sec");
    EXPECT_EQ(g.Shape(), saved);
}

// Layouts stored before field names were escaped hold the names as they
// are: they are read where no column of another field has the same entry.
TEST(ColumnLayoutRoundTrip, LayoutsStoredWithPlainFieldNamesStillLoad)
{
    HostileGrid g;
    g.AddColumns({{"A\\B", 30}, {"CatNo%232", 30}, {"CatNo", 30}});
    TUxMemAppStorage storage(nullptr);
    storage.WriteString("Sec\\GridName.A\\B", "2,50");
    storage.WriteString("Sec\\GridName.CatNo%232", "1,60");
    storage.WriteString("Sec\\GridName.CatNo", "0,40");
    g.Grid->LoadFromAppStore(&storage, "Sec");
    EXPECT_EQ(g.Shape(), (std::vector<std::string>{"c2/CatNo:40", "c1/CatNo%232:60", "c0/A\\B:50"}));

    // "CatNo#2" was both the field of that name and the second CatNo
    // column: the entry stays with the repeat, the field keeps its own.
    HostileGrid h;
    h.AddColumns({{"CatNo", 30}, {"CatNo#2", 30}, {"CatNo", 30}});
    storage.DeleteSubTree("Sec");
    storage.WriteString("Sec\\GridName.CatNo#2", "2,77");
    h.Grid->LoadFromAppStore(&storage, "Sec");
    EXPECT_EQ(h.Shape(), (std::vector<std::string>{"c0/CatNo:30", "c1/CatNo#2:30", "c2/CatNo:77"}));
}

// Names that differ in letter case alone: two columns of one field, written
// in either case, and two fields the data set keeps apart ("Дата", "ДАТА").
// The storage compares names regardless of case; each keeps its own entry,
// through the customised columns and through the fields' layout.
TEST(LayoutKeysAndLetterCase, NamesDifferingInCaseAloneKeepTheirOwnEntries)
{
    struct Case {
        std::vector<std::string> fields;
        std::vector<std::pair<std::string, int>> columns;  // none: default columns
    } cases[] = {
        {{"CatNo", "DT"}, {{"CatNo", 40}, {"DT", 70}, {"catno", 90}}},
        {{"Дата", "X", "ДАТА"}, {{"Дата", 40}, {"X", 30}, {"ДАТА", 90}}},
        {{"Дата", "X", "ДАТА", "Ǆ", "ǅ", "ǆ", "ſ", "s"}, {}},
    };
    for (const Case& c : cases) {
        HostileGrid g(c.fields);
        g.AddColumns(c.columns);
        for (int i = 0; i < g.Data->FieldCount(); ++i) g.Data->Fields(i)->SetDisplayWidth(3 + i);
        TUxMemAppStorage storage(nullptr);
        g.Grid->SaveToAppStore(&storage, "Sec");
        const std::vector<std::string> saved = c.columns.empty() ? g.FieldShape() : g.Shape();

        if (c.columns.empty()) {
            g.Data->Fields(0)->SetIndex(g.Data->FieldCount() - 1);
            g.Data->Fields(1)->SetDisplayWidth(40);
        } else {
            g.Grid->Columns()->Items(2)->SetIndex(0);
            g.Grid->Columns()->Items(0)->SetWidth(10);
        }
        g.Grid->LoadFromAppStore(&storage, "Sec");
        EXPECT_EQ(c.columns.empty() ? g.FieldShape() : g.Shape(), saved) << c.fields[0];
    }
}

// Layouts stored before capitals were escaped keep the names' letter case;
// they load where no other name has the same entry regardless of case.
TEST(LayoutKeysAndLetterCase, LayoutsStoredInTheNamesOwnCaseStillLoad)
{
    HostileGrid g({"A\\B", "Rows", "DT"});
    TUxMemAppStorage storage(nullptr);
    storage.WriteString("Sec\\RowsA%5CB", "2,5,1");
    storage.WriteString("Sec\\RowsRows", "0,6,1");
    storage.WriteString("Sec\\RowsDT", "1,7,1");
    g.Grid->LoadFromAppStore(&storage, "Sec");
    EXPECT_EQ(g.FieldShape(), (std::vector<std::string>{"Rows:6", "DT:7", "A\\B:5"}));

    // "CatNo" and "catno" shared one entry: the column named as the entry
    // is now spelt in the storage's eyes ("catno") takes it, the other keeps
    // what it has.
    HostileGrid h({"CatNo"});
    h.AddColumns({{"CatNo", 30}, {"catno", 30}});
    storage.WriteString("Sec\\GridName.CatNo", "1,77");
    h.Grid->LoadFromAppStore(&storage, "Sec");
    EXPECT_EQ(h.Shape(), (std::vector<std::string>{"c0/CatNo:30", "c1/catno:77"}));
}

namespace {

// A storage whose k-th value read raises, as a failing medium or a
// decryption error would.
struct FailingStorage : TUxMemAppStorage {
    using TUxMemAppStorage::TUxMemAppStorage;
    int FailAt = -1;
    int Reads = 0;
    std::string NativeReadString(const std::string& path, const std::string& def) override
    {
        if (++Reads == FailAt) throw rtl::Exception("the medium failed");
        return TUxMemAppStorage::NativeReadString(path, def);
    }
};

} // namespace

// A load whose k-th read raises leaves every column (customised) or field
// (default columns) as it was, for each k up to the reads of a whole load.
TEST(LayoutLoadFailure, ARaisingReadLeavesTheLayoutAsItWas)
{
    for (const bool customized : {true, false}) {
        const auto design = [customized](HostileGrid& g) {
            if (customized) g.AddColumns({{"A", 50}, {"B", 50}, {"C", 50}});
        };
        const auto shape = [customized](HostileGrid& g) { return customized ? g.Shape() : g.FieldShape(); };
        // The layout stored: C first and narrower, B hidden.
        FailingStorage storage(nullptr);
        HostileGrid saver({"A", "B", "C"});
        design(saver);
        saver.Data->Fields(2)->SetDisplayWidth(3);
        saver.Data->Fields(2)->SetIndex(0);
        if (customized) {
            saver.Grid->Columns()->Items(2)->SetWidth(10);
            saver.Grid->Columns()->Items(2)->SetIndex(0);
            saver.Grid->Columns()->Items(1)->SetVisible(false);
        }
        saver.Grid->SaveToAppStore(&storage, "Sec");

        HostileGrid g({"A", "B", "C"});
        design(g);
        const std::vector<std::string> before = shape(g);
        for (int k = 1;; ++k) {
            storage.Reads = 0;
            storage.FailAt = k;
            try {
                g.Grid->LoadFromAppStore(&storage, "Sec");
            } catch (const rtl::Exception&) {
                EXPECT_EQ(shape(g), before) << (customized ? "columns" : "fields") << ", read " << k << " raised";
                continue;
            }
            EXPECT_EQ(shape(g), shape(saver)) << (customized ? "columns" : "fields") << ", loaded whole";
            break;
        }
    }
}

// A stored field layout of many fields, in the reverse order and with other
// widths, loaded into a grid of default columns: the fields and the columns
// take it whole, and the columns are made again once, with one layout
// change reported (not one per field moved).
TEST(LayoutAtScale, AReversedFieldLayoutLoadsWithOneLayoutChange)
{
    constexpr int kFields = 300;
    std::vector<std::string> names;
    for (int i = 0; i < kFields; ++i) names.push_back("F" + std::to_string(i));
    TUxMemAppStorage storage(nullptr);
    HostileGrid saver(std::vector<std::string>(names.rbegin(), names.rend()));
    saver.Grid->BeginLayout();
    for (int i = 0; i < kFields; ++i) saver.Data->Fields(i)->SetDisplayWidth(5 + i % 7);
    saver.Grid->EndLayout();
    saver.Grid->SaveToAppStore(&storage, "Sec");

    HostileGrid g(names);
    ASSERT_EQ(g.Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    int changes = 0;
    TUxDBGridLayoutChangeLink link;
    link.OnChange = [&changes](TUxDBGrid*, TUxDBGridLayoutChangeKind kind) {
        changes += kind == TUxDBGridLayoutChangeKind::lcLayoutChanged;
    };
    g.Grid->RegisterLayoutChangeLink(&link);
    g.Grid->LoadFromAppStore(&storage, "Sec");
    g.Grid->UnregisterLayoutChangeLink(&link);
    EXPECT_EQ(g.FieldShape(), saver.FieldShape());
    ASSERT_EQ(g.Grid->Columns()->Count(), kFields);
    for (int i = 0; i < kFields; ++i)
        EXPECT_EQ(g.Grid->Columns()->Items(i)->Field(), g.Data->Fields(i)) << "column " << i;
    EXPECT_EQ(changes, 1);
}

TEST_F(StoreFixture, DefaultColumnsKeepTheFieldLayout)
{
    ASSERT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    Grid->SaveToAppStore(&Storage, "Sec");
    EXPECT_EQ(Storage.ReadString("Sec\\Rows%44%54"), "1,12,1");
    Data->FieldByName("DT")->SetIndex(0);
    Grid->LoadFromAppStore(&Storage, "Sec");
    EXPECT_EQ(Data->FieldNames(), (std::vector<std::string>{"CatNo", "DT"}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"CatNo", "DT"}));
}

TEST_F(StoreFixture, ColumnsEngineWritesAndReadsTheCollection)
{
    Customize();
    Grid->Columns()->Items(1)->SetVisible(false);
    TUxAppStoragePropertyDBGridColumnsEngine engine;
    EXPECT_TRUE(engine.Supports(Grid, Grid->Columns()));
    EXPECT_FALSE(engine.Supports(Grid, Grid));
    ASSERT_NE(RegisteredPropertyEngines(), nullptr);
    EXPECT_TRUE(RegisteredPropertyEngines()->WriteProperty(&Storage, "G\\Columns", Grid, Grid->Columns(), true));
    EXPECT_EQ(Storage.ReadInteger("G\\Columns\\Count", 0), 2);

    auto* other = new TUxDBGrid(Form.get());
    other->SetParent(Form.get());
    other->SetDataSource(Grid->DataSource());
    EXPECT_TRUE(RegisteredPropertyEngines()->ReadProperty(&Storage, "G\\Columns", other, other->Columns(), true, true));
    ASSERT_EQ(other->Columns()->Count(), 2);
    EXPECT_EQ(other->Columns()->Items(0)->FieldName(), "CatNo");
    EXPECT_EQ(other->Columns()->Items(0)->Width(), 42);
    EXPECT_FALSE(other->Columns()->Items(1)->Visible());
}

// Storing a grid by its published properties reaches its Columns (through
// the Columns engine), its own settings and those of the sorting grid, and
// reads them back into a fresh grid; the data source it refers to is no
// part of it.
TEST_F(StoreFixture, APersistentGridStoresItsColumnsAndSettings)
{
    Customize();
    Grid->Columns()->Items(1)->SetVisible(false);
    Grid->SetAlternateRowColor(0x00E1E1E1);
    Grid->SetTitleButtons(true);
    Grid->SetMultiSelect(true);
    Grid->SetSelectColumn(TSelectColumn::scGrid);
    Grid->SetReadOnly(true);
    Grid->EditControls()->Add()->SetControlName("NameEdit");
    Storage.WritePersistent("G", Grid);
    EXPECT_EQ(Storage.ReadInteger("G\\Columns\\Count", 0), 2);
    EXPECT_FALSE(Storage.PathExists("G\\DataSource"));

    auto* other = new TUxDBSortGrid(Form.get());
    other->SetParent(Form.get());
    other->SetDataSource(Grid->DataSource());
    other->SetMultiColSort(false);
    Storage.WritePersistent("S", other);
    other->SetMultiColSort(true);
    // Another grid of the same form takes everything but the name.
    rtl::TStringList butName;
    butName.Add("Name");
    Storage.ReadPersistent("G", other, true, true, &butName);
    ASSERT_EQ(other->Columns()->Count(), 2);
    EXPECT_EQ(other->Columns()->Items(0)->FieldName(), "CatNo");
    EXPECT_EQ(other->Columns()->Items(0)->Width(), 42);
    EXPECT_FALSE(other->Columns()->Items(1)->Visible());
    EXPECT_EQ(other->AlternateRowColor(), 0x00E1E1E1u);
    EXPECT_TRUE(other->TitleButtons());
    EXPECT_TRUE(other->MultiSelect());
    EXPECT_EQ(other->SelectColumn(), TSelectColumn::scGrid);
    EXPECT_TRUE(other->ReadOnly());
    ASSERT_EQ(other->EditControls()->Count(), 1);
    EXPECT_EQ(other->EditControls()->Items(0)->ControlName(), "NameEdit");
    EXPECT_EQ(other->DataSource(), Grid->DataSource());
    Storage.ReadPersistent("S", other, true, true, &butName);
    EXPECT_FALSE(other->MultiColSort());
}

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

// A form stream holding the grids writes them by their class names and
// reads them back with their columns, settings and references.
TEST_F(StoreFixture, AFormStreamHoldingGridsReadsBack)
{
    rtl::TMemoryStream stream;
    {
        THostForm host(nullptr);
        host.SetName("Host");
        auto* placement = new TUxFormPlacement(&host);
        placement->SetName("Place");
        auto* grid = new TUxDBGrid(&host);
        grid->SetName("Eclipses");
        grid->SetParent(&host);
        TColumn* col = grid->Columns()->Add();
        col->SetFieldName("CatNo");
        col->SetWidth(55);
        grid->SetIniStorage(placement);
        grid->SetAlternateRowColor(0x00D7D7D7);
        grid->SetClearSelection(false);
        auto* sorting = new TUxDBSortGrid(&host);
        sorting->SetName("Sorted");
        sorting->SetParent(&host);
        sorting->SetSortWith(TSortWith::swFields);
        rtl::WriteComponentToStream(stream, &host);
    }
    stream.SetPosition(0);
    THostForm read(nullptr);
    rtl::ReadComponentFromStream(stream, &read);
    auto* grid = dynamic_cast<TUxDBGrid*>(read.FindComponent("Eclipses"));
    auto* sorting = dynamic_cast<TUxDBSortGrid*>(read.FindComponent("Sorted"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(sorting, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 1);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), "CatNo");
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), 55);
    EXPECT_EQ(grid->AlternateRowColor(), 0x00D7D7D7u);
    EXPECT_FALSE(grid->ClearSelection());
    EXPECT_EQ(grid->IniStorage(), read.FindComponent("Place"));
    EXPECT_EQ(sorting->SortWith(), TSortWith::swFields);
    EXPECT_EQ(rtl::GetClass("TUxExDBGrid"), &TUxExDBGrid::StaticClassInfo());
}

namespace {

// Every setting of a column item a form or a layout keeps, set away from
// its default on the first column; the second keeps the defaults.
void SetEveryColumnSetting(TCustomDBGrid* grid)
{
    TColumn* a = grid->Columns()->Add();
    a->SetFieldName("CatNo");
    a->SetWidth(42);
    a->SetAlignment(TAlignment::taRightJustify);
    a->SetColor(0x00112233);
    a->SetReadOnly(true);
    a->Title()->SetCaption("\xD0\x97\xD0\xB0\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xF0\x9F\x8C\x91");
    a->Title()->SetAlignment(TAlignment::taCenter);
    a->Title()->SetColor(0x00445566);
    a->PickList()->Add("x");
    a->PickList()->Add("y");
    a->SetDropDownRows(3);
    TColumn* b = grid->Columns()->Add();
    b->SetFieldName("DT");
    b->SetWidth(70);
    b->SetVisible(false);
}

// The settings as the grid shows them; with own, also which of them are
// the column's own rather than taken from the field or the grid.
std::string ColumnSettings(TCustomDBGrid* grid, bool own = true)
{
    std::string s;
    for (int i = 0; i < grid->Columns()->Count(); ++i) {
        TColumn* c = grid->Columns()->Items(i);
        s += "[" + c->FieldName() + " w" + std::to_string(c->Width()) + " v" + std::to_string(c->Visible()) + " a" +
             std::to_string(static_cast<int>(c->Alignment())) + " a" + std::to_string(own && c->IsAlignmentStored()) +
             " c" + std::to_string(c->Color()) + " r" + std::to_string(c->ReadOnly()) + " t" +
             c->Title()->Caption() + " ta" + std::to_string(static_cast<int>(c->Title()->Alignment())) + " tc" +
             std::to_string(!own || c->Title()->IsColorStored() ? c->Title()->Color() : 0) + " p" +
             c->PickList()->Text() + " d" + std::to_string(c->DropDownRows()) + "]";
    }
    return s;
}

} // namespace

// A column item keeps every setting through a form stream and through a
// storage into a fresh grid; in a form stream settings taken from the field
// or the grid stay so (the storage keeps every value as shown).
TEST_F(StoreFixture, ColumnItemsKeepEverySettingThroughStreamsAndStorage)
{
    SetEveryColumnSetting(Grid);
    const std::string want = ColumnSettings(Grid);
    const std::string shown = ColumnSettings(Grid, false);
    EXPECT_NE(want.find("[DT w70 v0 a0 a0"), std::string::npos) << want;

    Storage.WritePersistent("G", Grid);
    auto* fresh = new TUxDBGrid(Form.get());
    fresh->SetParent(Form.get());
    fresh->SetDataSource(Grid->DataSource());
    rtl::TStringList butName;
    butName.Add("Name");
    Storage.ReadPersistent("G", fresh, true, true, &butName);
    EXPECT_EQ(ColumnSettings(fresh, false), shown);

    rtl::TMemoryStream stream;
    {
        THostForm host(nullptr);
        host.SetName("Host");
        auto* grid = new TUxDBGrid(&host);
        grid->SetName("G1");
        grid->SetParent(&host);
        SetEveryColumnSetting(grid);
        rtl::WriteComponentToStream(stream, &host);
    }
    stream.SetPosition(0);
    THostForm read(nullptr);
    rtl::ReadComponentFromStream(stream, &read);
    auto* grid = dynamic_cast<TUxDBGrid*>(read.FindComponent("G1"));
    ASSERT_NE(grid, nullptr);
    // Without a data set the second title shows its field name, as before.
    EXPECT_EQ(ColumnSettings(grid), want);
}

// A stored collection of more columns than a grid takes is refused before
// any is read; the most it takes still reads.
TEST_F(StoreFixture, AStoredCollectionOfTooManyColumnsIsRefused)
{
    Customize();
    for (int i = 0; i < 1001; ++i)
        Storage.WriteString("G\\Columns\\Item" + std::to_string(i) + "\\FieldName", i % 2 ? "DT" : "CatNo");
    Storage.WriteInteger("G\\Columns\\Count", 1001);
    EXPECT_THROW(RegisteredPropertyEngines()->ReadProperty(&Storage, "G\\Columns", Grid, Grid->Columns(), true, true),
                 EUXLAppStorageError);
    EXPECT_EQ(Order(), (std::vector<std::string>{"CatNo", "DT"}));
    Storage.WriteInteger("G\\Columns\\Count", 1000);
    RegisteredPropertyEngines()->ReadProperty(&Storage, "G\\Columns", Grid, Grid->Columns(), true, true);
    EXPECT_EQ(Grid->Columns()->Count(), 1000);
}

// A stored column wider than any screen takes the grid's default width,
// through the Columns engine as through the column layout.
TEST_F(StoreFixture, AStoredColumnTooWideTakesTheDefaultWidth)
{
    Customize();
    ASSERT_TRUE(RegisteredPropertyEngines()->WriteProperty(&Storage, "G\\Columns", Grid, Grid->Columns(), true));
    const int defaultWidth = [&] {
        TColumn* probe = Grid->Columns()->Items(0);
        const int kept = probe->Width();
        probe->SetWidth(-1);
        const int w = probe->Width();
        probe->SetWidth(kept);
        return w;
    }();
    Storage.WriteInteger("G\\Columns\\Item0\\Width", 2147483647);
    Storage.WriteInteger("G\\Columns\\Item1\\Width", 32767);
    RegisteredPropertyEngines()->ReadProperty(&Storage, "G\\Columns", Grid, Grid->Columns(), true, true);
    ASSERT_EQ(Grid->Columns()->Count(), 2);
    EXPECT_EQ(Grid->Columns()->Items(0)->Width(), defaultWidth);
    EXPECT_EQ(Grid->Columns()->Items(1)->Width(), 32767);
    Form->Show();
    Grid->GetImage();
}

// A grid of more columns than a reader takes is refused by the writer first,
// with the reader's message, and nothing of its columns is written; the
// most the reader takes goes through both.
TEST_F(StoreFixture, TheWriterRefusesTheColumnCountTheReaderRefuses)
{
    auto messageOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EUXLAppStorageError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    for (int i = 0; i < 1001; ++i) Grid->Columns()->Add()->SetFieldName(i % 2 ? "DT" : "CatNo");
    const std::string written = messageOf([&] { Storage.WritePersistent("S", Grid); });
    EXPECT_FALSE(Storage.ValueStored("S\\Columns\\Count"));
    EXPECT_FALSE(Storage.ValueStored("S\\Columns\\Item0\\FieldName"));
    // The same collection stored by other means is what the reader refuses.
    for (int i = 0; i < 1001; ++i)
        Storage.WriteString("S\\Columns\\Item" + std::to_string(i) + "\\FieldName", i % 2 ? "DT" : "CatNo");
    Storage.WriteInteger("S\\Columns\\Count", 1001);
    rtl::TStringList butName;
    butName.Add("Name");
    const std::string read = messageOf([&] { Storage.ReadPersistent("S", Grid, true, true, &butName); });
    EXPECT_EQ(written, read);
    EXPECT_NE(written.find("Too many columns (1001)"), std::string::npos) << written;

    Grid->Columns()->Delete(1000);
    Storage.DeleteSubTree("S");
    Storage.WritePersistent("S", Grid);
    Grid->Columns()->Clear();
    Storage.ReadPersistent("S", Grid, true, true, &butName);
    EXPECT_EQ(Grid->Columns()->Count(), 1000);
}

// One limit of a column's width on every path: a column never holds a
// width beyond the widest (it shows its default one instead), so what a
// column shows is what every writer writes and every reader gives back,
// and a damaged stored width read through the published properties gives
// the default width as through the Columns engine.
TEST_F(StoreFixture, AColumnsWidthComesBackAsShownThroughEveryPath)
{
    Customize();
    TColumn* a = Grid->Columns()->Items(0);
    const int defaultWidth = [&] {
        a->SetWidth(-1);
        return a->Width();
    }();
    rtl::TStringList butName;
    butName.Add("Name");
    struct Path {
        const char* name;
        std::function<void()> write, read;
    } paths[] = {
        {"column layout", [&] { Grid->SaveToAppStore(&Storage, "L"); }, [&] { Grid->LoadFromAppStore(&Storage, "L"); }},
        {"published properties", [&] { Storage.WritePersistent("P", Grid); },
         [&] { Storage.ReadPersistent("P", Grid, true, true, &butName); }},
    };
    for (int set : {40000, TColumn::MaxWidth, 0, 57, std::numeric_limits<int>::max(), -5}) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + " " + std::to_string(set));
            a = Grid->Columns()->Items(0);
            a->SetWidth(set);
            const int shown = a->Width();
            EXPECT_LE(shown, TColumn::MaxWidth);
            if (set > TColumn::MaxWidth || set < 0) {
                EXPECT_EQ(shown, defaultWidth);
            }
            path.write();
            Grid->Columns()->Items(0)->SetWidth(50);
            path.read();
            EXPECT_EQ(Grid->Columns()->Items(0)->Width(), shown);
        }
    }
    // A damaged width read through the published properties.
    Grid->Columns()->Items(0)->SetWidth(42);
    Storage.WritePersistent("D", Grid);
    Storage.WriteInteger("D\\Columns\\Item0\\Width", 2147483647);
    Storage.ReadPersistent("D", Grid, true, true, &butName);
    EXPECT_EQ(Grid->Columns()->Items(0)->Width(), defaultWidth);
    Form->Show();
    Grid->GetImage();
}

// A damaged stored column count raises and leaves the grid's columns as
// they were.
TEST_F(StoreFixture, ADamagedColumnCountLeavesTheColumns)
{
    Customize();
    ASSERT_TRUE(RegisteredPropertyEngines()->WriteProperty(&Storage, "G\\Columns", Grid, Grid->Columns(), true));
    Storage.WriteString("G\\Columns\\Count", "2x");
    EXPECT_THROW(RegisteredPropertyEngines()->ReadProperty(&Storage, "G\\Columns", Grid, Grid->Columns(), true, true),
                 rtl::EConvertError);
    EXPECT_EQ(Order(), (std::vector<std::string>{"CatNo", "DT"}));
    EXPECT_EQ(Grid->Columns()->Items(0)->Width(), 42);
}

TEST_F(StoreFixture, SaveAndLoadThroughAFormPlacement)
{
    Customize();
    auto* placement = new TUxFormPlacement(Form.get());
    placement->SetAppStorage(&Storage);
    placement->SetAppStoragePath("Place");
    Grid->Save();  // no placement yet: nothing
    Grid->SetIniStorage(placement);
    EXPECT_EQ(Grid->IniStorage(), placement);
    placement->SaveFormPlacement();
    const std::string section = TUxCustomAppStorage::ConcatPaths({std::string("Place"), ComponentStorageName(Grid)});
    EXPECT_EQ(Storage.ReadString(TUxCustomAppStorage::ConcatPaths({section, std::string("GridName.%44%54")})), "1,68");
    Grid->Columns()->Items(1)->SetIndex(0);
    placement->RestoreFormPlacement();
    EXPECT_EQ(Order(), (std::vector<std::string>{"CatNo", "DT"}));
    Grid->SetIniStorage(nullptr);
    placement->SaveFormPlacement();
}

// Damaged stored layouts: every column stays in the grid, a word that is no
// usable number keeps the current value, and a place that no column can
// take leaves the columns where they are.
TEST_F(StoreFixture, DamagedLayoutsLoseNoColumn)
{
    Customize();
    struct Case {
        const char* catNo;
        const char* dt;
        std::vector<int> widths;  // in column order after loading
        std::vector<std::string> order;
        std::vector<bool> visible;
    } cases[] = {
        {"99,40", "-4,50", {40, 50}, {"CatNo", "DT"}, {true, true}},
        {"1,40", "1,50", {50, 40}, {"DT", "CatNo"}, {true, true}},
        {" 1 , 40 ", "0", {68, 40}, {"DT", "CatNo"}, {true, true}},
        {"", ",", {42, 68}, {"CatNo", "DT"}, {true, true}},
        {"0,-5", "1,-1,extra", {42, 68}, {"CatNo", "DT"}, {true, false}},
        {"0,2147483648", "1,99999999999", {42, 68}, {"CatNo", "DT"}, {true, true}},
        {"0,2147483647", "1,32768", {42, 68}, {"CatNo", "DT"}, {true, true}},  // no screen is that wide
        {"0,32767", "1,0", {32767, 0}, {"CatNo", "DT"}, {true, true}},
        {"0,1e3", "1,$20", {42, 32}, {"CatNo", "DT"}, {true, true}},
        {"０,４０", "1,６８", {42, 68}, {"CatNo", "DT"}, {true, true}},
    };
    for (const Case& c : cases) {
        // The grid as the user left it before each load.
        if (Grid->Columns()->Items(0)->FieldName() != "CatNo") Grid->Columns()->Items(1)->SetIndex(0);
        Grid->Columns()->Items(0)->SetWidth(42);
        Grid->Columns()->Items(1)->SetWidth(68);
        for (int i = 0; i < 2; ++i) Grid->Columns()->Items(i)->SetVisible(true);
        Storage.DeleteSubTree("Sec");
        if (*c.catNo) Storage.WriteString("Sec\\GridName.CatNo", c.catNo);
        if (*c.dt) Storage.WriteString("Sec\\GridName.DT", c.dt);
        EXPECT_NO_THROW(Grid->LoadFromAppStore(&Storage, "Sec")) << c.catNo << " " << c.dt;
        std::vector<int> widths;
        std::vector<bool> visible;
        ASSERT_EQ(Grid->Columns()->Count(), 2);
        for (int i = 0; i < 2; ++i) {
            widths.push_back(Grid->Columns()->Items(i)->Width());
            visible.push_back(Grid->Columns()->Items(i)->Visible());
        }
        EXPECT_EQ(widths, c.widths) << c.catNo << " " << c.dt;
        EXPECT_EQ(Order(), c.order) << c.catNo << " " << c.dt;
        EXPECT_EQ(visible, c.visible) << c.catNo << " " << c.dt;
    }
    // Painted in bounded time after the widest load.
    Form->Show();
    Grid->GetImage();
}

// Field names in any script, blanks included, make their own entries.
TEST_F(StoreFixture, FieldNamesInAnyScript)
{
    Data->Close();
    Data->AddFieldDef("Дата затмения", db::TFieldType::ftString, 12);
    Data->AddFieldDef("№", db::TFieldType::ftInteger);
    Data->Open();
    for (const char* name : {"Дата затмения", "№", "CatNo"}) Grid->Columns()->Add()->SetFieldName(name);
    Grid->Columns()->Items(0)->SetWidth(90);
    Grid->Columns()->Items(1)->SetVisible(false);
    Grid->SaveToAppStore(&Storage, "Раздел");
    EXPECT_EQ(Storage.ReadString("Раздел\\GridName.%D0%94ата затмения"), "0,90");
    EXPECT_EQ(Storage.ReadString("Раздел\\GridName.№"), "1,-1");
    Grid->Columns()->Items(2)->SetIndex(0);
    Grid->Columns()->Items(1)->SetWidth(10);
    Grid->Columns()->Items(2)->SetVisible(true);
    Grid->LoadFromAppStore(&Storage, "Раздел");
    EXPECT_EQ(Order(), (std::vector<std::string>{"Дата затмения", "№", "CatNo"}));
    EXPECT_EQ(Grid->Columns()->Items(0)->Width(), 90);
    EXPECT_FALSE(Grid->Columns()->Items(1)->Visible());
}

} // namespace ux_dbgrid_storage_test
