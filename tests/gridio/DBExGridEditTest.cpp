// Editing through the data-aware grid: posting per cell and per row,
// appends, editors by field type, lookup lists, check boxes, failing
// posts; the ORDER BY rewrite on an SQLite query, blob sniffing, column
// positions in an ini file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "platform/db/SQLiteEditTable.h"
#include "DBExGridTestFixture.h"
#include "FailingSaves.h"
#include "grid/ExGridEditors.h"
#include "gridbase/ExUtil.h"
#include "platform/db/SQLiteDataSet.h"
#include "gridio/GridFiles.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"

namespace dbex_grid_edit_test {

using namespace gridio;
using namespace dbexgrid_test;

namespace {

struct EditFixture : DBExFixture {
    void SetUp() override
    {
        DBExFixture::SetUp();
        gui::TGridOptions o = Grid->Options();
        o.Include(gui::TGridOption::goEditing);
        Grid->SetOptions(o);
        Form->Show();
        Grid->SetFocus();
    }
    // Opens the editor on a cell and types text into it.
    void TypeInto(int c, int r, const std::string& text)
    {
        ASSERT_TRUE(Grid->Select(c, r));
        Grid->ShowEditor();
        ASSERT_NE(Grid->InplaceEditor(), nullptr);
        Grid->InplaceEditor()->SetEditText(text);
    }
    // Opens the editor on a cell and types text as the keyboard does.
    void TypeReal(int c, int r, const std::string& text)
    {
        ASSERT_TRUE(Grid->Select(c, r));
        Grid->ShowEditor();
        ASSERT_NE(Grid->InplaceEditor(), nullptr);
        Grid->InplaceEditor()->SelectAll();
        gui::sim::TypeText(text);
    }
    std::string NameOf(int recNo)
    {
        const db::TBookmark bm = Data->GetBookmark();
        Data->SetRecNo(recNo);
        std::string s = Data->FieldByName("Name")->AsString();
        Data->GotoBookmark(bm);
        return s;
    }
};

} // namespace

TEST_F(EditFixture, CellModePostsOnLeavingTheCell)
{
    TypeInto(2, 3, "Zulu");
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(NameOf(3), "Zulu");
    EXPECT_EQ(Data->RecNo(), 4);
    EXPECT_EQ(Grid->GetCellText(2, 3), "Zulu");
}

TEST_F(EditFixture, RowModePostsOnLeavingTheRow)
{
    Grid->SetEditPostMode(TEditPostMode::epRow);
    TypeInto(2, 3, "Yankee");
    ASSERT_TRUE(Grid->Select(1, 3));
    EXPECT_EQ(Data->State(), db::TDataSetState::dsEdit) << "same row: not posted yet";
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(NameOf(3), "Yankee");
    // A typed new record: Up posts it and moves back by one.
    Grid->Navigation()->SetAppendOnArrowDown(true);
    Data->Last();
    Grid->Key(gui::VK_DOWN);
    TypeInto(2, 6, "Foxtrot");
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->RecordCount(), 6);
    EXPECT_EQ(Data->RecNo(), 5);
    EXPECT_EQ(Grid->Row(), 5);
    EXPECT_EQ(NameOf(6), "Foxtrot");
}

TEST_F(EditFixture, DownAppendsAndLeavingUntypedCancels)
{
    Grid->Navigation()->SetAppendOnArrowDown(true);
    Data->Last();
    Grid->Key(gui::VK_DOWN);
    ASSERT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Grid->RowCount(), 7);
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->RecordCount(), 5);
    EXPECT_EQ(Grid->RowCount(), 6);
    // Typed this time: the record stays.
    Data->Last();
    Grid->Key(gui::VK_DOWN);
    TypeInto(2, Grid->Row(), "Foxtrot");
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->RecordCount(), 6);
    EXPECT_EQ(NameOf(6), "Foxtrot");
    EXPECT_EQ(Grid->RowCount(), 7);
}

TEST_F(EditFixture, EditorsByFieldType)
{
    Data->Close();
    Grid->RemoveAllFields();
    db::TMemDataSet* d = Data;
    d->ClearRecords();
    d->AddFieldDef("Key", db::TFieldType::ftAutoInc);
    d->AddFieldDef("Amount", db::TFieldType::ftFloat);
    d->AddFieldDef("When", db::TFieldType::ftDate);
    d->AddFieldDef("At", db::TFieldType::ftTime);
    d->AppendRecord({int64_t(1), std::string("A"), int64_t(1), std::string("Y"), int64_t(1), 2.5L,
                     static_cast<long double>(rtl::EncodeDate(2026, 12, 11)), 0.25L});
    d->Open();
    EXPECT_EQ(Grid->Resolve(7, 1), grid::TEditorType::edDateEdit);
    EXPECT_EQ(Grid->Resolve(8, 1), grid::TEditorType::edTimeEdit);
    Grid->Validate(7, 1, "2027-01-02");
    EXPECT_EQ(d->FieldByName("When")->AsFloat(), rtl::EncodeDate(2027, 1, 2));
    EXPECT_EQ(d->State(), db::TDataSetState::dsBrowse);
    Grid->Columns()->Items(7)->SetEditor(grid::TEditorType::edNormal);
    EXPECT_EQ(Grid->Resolve(7, 1), grid::TEditorType::edDateEdit) << "edNormal yields to the type's editor";
    // Id, Name, Done, Flag, Key, Amount from column 1.
    EXPECT_EQ(Grid->Resolve(1, 1), grid::TEditorType::edNumeric);
    EXPECT_EQ(Grid->Resolve(2, 1), grid::TEditorType::edNormal);
    EXPECT_EQ(Grid->Resolve(5, 1), grid::TEditorType::edNone) << "auto-increment";
    EXPECT_FALSE(Grid->CanEdit(5, 1));
    EXPECT_EQ(Grid->Resolve(6, 1), grid::TEditorType::edFloat);
    Grid->Columns()->Items(6)->SetEditor(grid::TEditorType::edSpinEdit);
    EXPECT_EQ(Grid->Resolve(6, 1), grid::TEditorType::edSpinEdit) << "the column's own editor wins";
    Grid->Columns()->Items(2)->SetReadOnly(true);
    EXPECT_EQ(Grid->Resolve(2, 1), grid::TEditorType::edNone);
    d->SetReadOnly(true);
    EXPECT_EQ(Grid->Resolve(1, 1), grid::TEditorType::edNone);
}

TEST_F(EditFixture, HiddenMemoKeepsItsTextAndSetTextHandlersWrite)
{
    Data->Close();
    Grid->RemoveAllFields();
    Data->AddFieldDef("Notes", db::TFieldType::ftMemo);
    Data->ClearRecords();
    Data->AppendRecord({int64_t(1), std::string("A"), int64_t(1), std::string("Y"), std::string("long notes")});
    Data->Open();
    EXPECT_EQ(Grid->GetCellText(5, 1), "(MEMO)");
    Grid->Validate(5, 1, "(MEMO)");
    EXPECT_EQ(Data->FieldByName("Notes")->AsString(), "long notes");
    Grid->SetShowMemoFields(true);
    EXPECT_EQ(Grid->GetCellText(5, 1), "long notes");
    Grid->Validate(5, 1, "short");
    EXPECT_EQ(Data->FieldByName("Notes")->AsString(), "short");
    Data->FieldByName("Name")->OnSetText = [](db::TField* f, const std::string& t) { f->SetAsString("<" + t + ">"); };
    Grid->Validate(2, 1, "x");
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "<x>");
    // A wide text in the "|\" form is written as the text it stands for.
    Data->FieldByName("Name")->OnSetText = nullptr;
    Grid->Validate(2, 1, gridbase::EncodePrefixedWideText("\u03A9mega"));
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "\u03A9mega");
}

TEST_F(EditFixture, LookupListWritesTheKeyField)
{
    auto* colours = new db::TMemDataSet(Form.get());
    colours->AddFieldDef("Code", db::TFieldType::ftString, 1);
    colours->AddFieldDef("Colour", db::TFieldType::ftString, 10);
    colours->AppendRecord({std::string("Y"), std::string("Yellow")});
    colours->AppendRecord({std::string("N"), std::string("Navy")});
    colours->Open();
    Data->Close();
    Grid->RemoveAllFields();
    Data->AddLookupField("FlagName", db::TFieldType::ftString, 10, "Flag", colours, "Code", "Colour");
    Data->Open();
    EXPECT_EQ(Grid->GetCellText(5, 1), "Yellow");
    EXPECT_EQ(Grid->Resolve(5, 2), grid::TEditorType::edComboList);
    ASSERT_EQ(Grid->EditCombo()->Items()->Count(), 2);
    EXPECT_EQ((*Grid->EditCombo()->Items())[1], "Navy");
    Data->SetRecNo(1);
    Grid->Validate(5, 1, "Navy");
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->FieldByName("Flag")->AsString(), "N");
    EXPECT_EQ(Grid->GetCellText(5, 1), "Navy");
    // A closed lookup data set: an empty list, no error.
    colours->Close();
    EXPECT_EQ(Grid->Resolve(5, 2), grid::TEditorType::edComboList);
    EXPECT_EQ(Grid->EditCombo()->Items()->Count(), 0);
}

TEST_F(EditFixture, CheckBoxTogglesWriteTheirTexts)
{
    TDBGridColumnItem* flag = Grid->Columns()->Items(4);
    flag->SetCheckBoxField(true);
    flag->SetCheckTrue("Y");
    flag->SetCheckFalse("N");
    EXPECT_TRUE(Grid->Toggle(4, 1));
    Data->SetRecNo(1);
    EXPECT_EQ(Data->FieldByName("Flag")->AsString(), "N");
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_TRUE(Grid->Toggle(4, 2));
    Data->SetRecNo(2);
    EXPECT_EQ(Data->FieldByName("Flag")->AsString(), "Y");
    // A Boolean field under ShowBooleanFields is negated.
    Grid->SetShowBooleanFields(true);
    EXPECT_TRUE(Grid->Toggle(3, 1));
    Data->SetRecNo(1);
    EXPECT_FALSE(Data->FieldByName("Done")->AsBoolean());
    // A row change refused: no record is toggled or pasted into.
    Grid->OnRowChangingDB = [](rtl::TObject*, int, int, bool& allow) { allow = false; };
    EXPECT_FALSE(Grid->Toggle(4, 3));
    EXPECT_EQ(Data->RecNo(), 1);
    EXPECT_EQ(Data->FieldByName("Flag")->AsString(), "N");
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    Grid->PasteCellText(2, 3, "Pasted");
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Alpha");
    EXPECT_EQ(NameOf(3), "Charlie");
    Grid->OnRowChangingDB = nullptr;
    Grid->PasteCellText(2, 3, "Pasted");
    EXPECT_EQ(NameOf(3), "Pasted");
}

TEST_F(EditFixture, FailingPostCancelsAndKeepsTheGridUsable)
{
    Data->BeforePost = [](rtl::TObject*) { throw db::EDatabaseError("refused"); };
    TypeInto(2, 2, "Nope");
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(NameOf(2), "Bravo");
    Data->BeforePost = nullptr;
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->RecNo(), 4);
    TypeInto(2, 4, "Fine");
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(NameOf(4), "Fine");
}

// --------------------------------------------------- ORDER BY, sniffing, ini

TEST(DBExGridQueryOrder, RewriteTable)
{
    struct Case {
        const char* Sql;
        const char* Field;
        bool Desc;
        const char* Want;
    };
    const Case cases[] = {
        {"SELECT * FROM T", "Name", false, "SELECT * FROM T ORDER BY Name"},
        {"SELECT * FROM T ORDER BY Id", "Name", true, "SELECT * FROM T ORDER BY Name DESC"},
        {"select * from T\norder by Id desc", "Id", false, "select * from T ORDER BY Id"},
        {"SELECT * FROM T WHERE A = 1 ", "[Long Name]", true, "SELECT * FROM T WHERE A = 1 ORDER BY [Long Name] DESC"},
    };
    for (const Case& c : cases) EXPECT_EQ(RewriteOrderBy(c.Sql, c.Field, c.Desc), c.Want) << c.Sql;
}

namespace {

struct SQLiteFixture : ::testing::Test {
    std::string File;
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    db::TSQLiteQuery* Query = nullptr;
    TTestDBGrid* Grid = nullptr;
    void SetUp() override
    {
        File = ::testing::TempDir() + "/dbexgrid-order-" + std::to_string(::getpid()) + ".db";
        std::filesystem::remove(File);
        MakeTable(File);
        Query = new db::TSQLiteQuery(Form.get());
        Query->SetDatabaseFile(File);
        Query->SQL().SetText("SELECT Id, Name, [Long Name] FROM T");
        auto* src = new db::TDataSource(Form.get());
        src->SetDataSet(Query);
        Grid = new TTestDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 400, 300);
        Grid->SetDataSource(src);
        Query->Open();
    }
    void TearDown() override { std::filesystem::remove(File); }
    static void MakeTable(const std::string& file);
};

} // namespace

TEST_F(SQLiteFixture, HeaderClickReSortsTheQuery)
{
    EXPECT_EQ(Grid->GetCellText(2, 1), "b");
    // Ascending settings: the first click sorts descending.
    EXPECT_FALSE(Grid->SortByQueryOrder(2));
    EXPECT_EQ(Query->SQL().Text().find("ORDER BY Name DESC") != std::string::npos, true) << Query->SQL().Text();
    EXPECT_EQ(Grid->GetCellText(2, 1), "c");
    EXPECT_FALSE(Grid->SortByQueryOrder(2));
    EXPECT_EQ(Grid->GetCellText(2, 1), "a");
    EXPECT_EQ(Grid->SortSettings()->Column(), 2);
    // A field name with a blank needs OnSetQueryOrder.
    const std::string before = Query->SQL().Text();
    Grid->SortByQueryOrder(3);
    EXPECT_EQ(Query->SQL().Text(), before);
    Grid->OnSetQueryOrder = [](rtl::TObject*, std::string& sql) {
        const size_t at = sql.rfind("Long Name");
        sql.replace(at, 9, "[Long Name]");
    };
    Grid->SortByQueryOrder(3);
    // The refused sort left the direction ascending: this click sorts descending.
    EXPECT_NE(Query->SQL().Text().find("ORDER BY [Long Name] DESC"), std::string::npos) << Query->SQL().Text();
    EXPECT_EQ(Grid->GetCellText(1, 1), "2") << "Long Name descending sorts Id 2 first";
    // OnCanSort may keep the grid's own sorting.
    Grid->OnCanSortDB = [](rtl::TObject*, int, bool& doSort) { doSort = false; };
    const std::string kept = Query->SQL().Text();
    Grid->SortByQueryOrder(2);
    EXPECT_EQ(Query->SQL().Text(), kept);
    // A field the query lacks: the error reaches the caller, and the query
    // runs on as it was.
    Grid->OnCanSortDB = nullptr;
    Grid->OnSetQueryOrder = nullptr;
    Grid->Columns()->Items(2)->SetFieldName("Missing");
    const grid::TSortDirection direction = Grid->SortSettings()->Direction();
    EXPECT_THROW(Grid->SortByQueryOrder(2), db::EDatabaseError);
    EXPECT_EQ(Query->SQL().Text(), kept);
    EXPECT_TRUE(Query->Active());
    EXPECT_EQ(Grid->RowCount(), 4);
    EXPECT_EQ(Grid->GetCellText(1, 1), "2");
    EXPECT_EQ(Grid->SortSettings()->Direction(), direction);
    // A closed query is not sorted.
    Query->Close();
    EXPECT_TRUE(Grid->SortByQueryOrder(1));
}

// A header sort of a query that does not run (a field name with a blank and
// no OnSetQueryOrder, or an OnSetQueryOrder that raises) leaves the sort
// direction, and so the arrow, as it was: the next click sorts the other
// way round from the order the query still runs in.
TEST_F(SQLiteFixture, ASortThatDoesNotRunLeavesTheDirection)
{
    const grid::TSortDirection direction = Grid->SortSettings()->Direction();
    const std::string sql = Query->SQL().Text();
    Grid->SortByQueryOrder(3);
    EXPECT_EQ(Grid->SortSettings()->Direction(), direction) << "a field with a blank and no handler";
    Grid->OnSetQueryOrder = [](rtl::TObject*, std::string&) { throw std::runtime_error("raised"); };
    EXPECT_THROW(Grid->SortByQueryOrder(2), std::runtime_error);
    EXPECT_EQ(Grid->SortSettings()->Direction(), direction) << "a raising OnSetQueryOrder";
    EXPECT_EQ(Query->SQL().Text(), sql);
    Grid->OnSetQueryOrder = nullptr;
    EXPECT_FALSE(Grid->SortByQueryOrder(2));
    EXPECT_NE(Query->SQL().Text().find("ORDER BY Name DESC"), std::string::npos) << Query->SQL().Text();
    EXPECT_EQ(Grid->GetCellText(2, 1), "c");
}

TEST(DBExGridBlob, SniffTable)
{
    const std::string jpeg("\xFF\xD8\xFF\xE0rest", 8);
    std::string embedded("\x15\x1C", 2);
    embedded += std::string(40, 'x') + "BMxxxx";
    std::string far("\x15\x1C", 2);
    far += std::string(600, 'x') + "BM";
    struct Case {
        std::string Data;
        TBlobPictureKind Kind;
        size_t Offset;
    };
    const Case cases[] = {
        {jpeg, TBlobPictureKind::bpJPEG, 0},
        {"GIF89a...", TBlobPictureKind::bpGIF, 0},
        {"BMxxxx", TBlobPictureKind::bpBitmap, 0},
        {embedded, TBlobPictureKind::bpBitmap, 42},
        {std::string("\x15\x1C\x01G", 4), TBlobPictureKind::bpNone, 0},   // truncated: ends at "G"
        {std::string("\x15\x1CGI", 4), TBlobPictureKind::bpGIF, 2},
        {far, TBlobPictureKind::bpNone, 0},                               // beyond the scan
        {"PNGlike", TBlobPictureKind::bpOther, 0},
        {"", TBlobPictureKind::bpNone, 0},
        {"BM", TBlobPictureKind::bpNone, 0},
    };
    for (const Case& c : cases) {
        const TBlobSniff s = SniffBlobPicture(c.Data);
        EXPECT_EQ(s.Kind, c.Kind) << c.Data.size() << " bytes";
        EXPECT_EQ(s.Offset, c.Offset) << c.Data.size() << " bytes";
    }
}

TEST_F(DBExFixture, EmbeddedBitmapAndTruncatedBlobs)
{
    Data->Close();
    Grid->RemoveAllFields();
    Data->AddFieldDef("Pic", db::TFieldType::ftBlob);
    Data->ClearRecords();
    std::string wrapped("\x15\x1C", 2);
    wrapped += std::string(30, '\0') + SmallBitmapBytes(5, 3, gui::clBlue);
    Data->AppendRecord({int64_t(1), std::string("A"), int64_t(1), std::string("Y"), wrapped});
    Data->AppendRecord({int64_t(2), std::string("B"), int64_t(1), std::string("Y"),
                        SmallBitmapBytes(5, 3, gui::clBlue).substr(0, 30)});
    // A one-pixel red GIF.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    Data->AppendRecord({int64_t(3), std::string("C"), int64_t(1), std::string("Y"),
                        std::string(reinterpret_cast<const char*>(gif), sizeof gif)});
    std::string jpeg;
    {
        gui::TBitmap bmp;
        bmp.SetSize(7, 9);
        gui::TJPEGImage jpg;
        jpg.Assign(&bmp);
        rtl::TMemoryStream ms;
        jpg.SaveToStream(ms);
        jpeg = std::string(ms.View());
    }
    Data->AppendRecord({int64_t(4), std::string("D"), int64_t(1), std::string("Y"), jpeg});
    Data->AppendRecord({int64_t(5), std::string("E"), int64_t(1), std::string("Y"), std::string()});
    Data->Open();
    Grid->Columns()->Items(5)->SetPictureField(true);
    int invalid = 0;
    Grid->OnInvalidPicture = [&](rtl::TObject*, int, int) { ++invalid; };
    Grid->CellGraphicAt(5, 1);
    EXPECT_EQ(Grid->GridPicture()->Width(), 5);
    EXPECT_EQ(invalid, 0);
    Grid->CellGraphicAt(5, 2);
    EXPECT_EQ(invalid, 1) << "a truncated bitmap shows the invalid picture";
    Grid->CellGraphicAt(5, 3);
    EXPECT_EQ(Grid->GridPicture()->Width(), 1) << "GIF";
    Grid->CellGraphicAt(5, 4);
    EXPECT_EQ(Grid->GridPicture()->Width(), 7) << "JPEG";
    Grid->CellGraphicAt(5, 5);
    EXPECT_TRUE(Grid->GridPicture()->Graphic() == nullptr || Grid->GridPicture()->Width() == 0) << "empty blob";
    EXPECT_EQ(invalid, 1);
}

// The positions are written in one rewrite of the file: a disk that fails
// mid-save leaves the file as it was, never a part of the positions.
TEST_F(DBExFixture, ColumnPositionsSaveIsOneRewrite)
{
    const std::string ini = ::testing::TempDir() + "/dbexgrid-pos-once-" + std::to_string(::getpid()) + ".ini";
    const std::string before = "[Other]\nk=v\n";
    std::ofstream(ini, std::ios::binary) << before;
    {
        tectest::TFileSizeLimit limit(before.size() + 20);  // room for a value or two, not for all
        EXPECT_ANY_THROW(Grid->SaveColumnPositions(ini, "Grid"));
    }
    EXPECT_EQ(tectest::ReadText(ini), before);
    Grid->SaveColumnPositions(ini, "Grid");
    EXPECT_EQ(rtl::TMemIniFile(ini).ReadInteger("Grid", "CP4", -1), 4);
    std::filesystem::remove(ini);
}

TEST_F(DBExFixture, ColumnPositionsAllOrNothing)
{
    const std::string ini = ::testing::TempDir() + "/dbexgrid-pos-" + std::to_string(::getpid()) + ".ini";
    std::filesystem::remove(ini);
    Grid->SaveColumnPositions(ini, "Grid");
    {
        rtl::TIniFile f(ini);
        EXPECT_EQ(f.ReadInteger("Grid", "CP3", -1), 3);
    }
    auto write = [&](std::vector<int> v) {
        rtl::TIniFile f(ini);
        f.EraseSection("Grid");
        for (size_t i = 0; i < v.size(); ++i) f.WriteInteger("Grid", "CP" + std::to_string(i), v[i]);
        f.UpdateFile();
    };
    const std::vector<std::vector<int>> spoilt = {
        {0, 1, 2, 3},        // one missing
        {0, 1, 2, 3, 9},     // out of range
        {0, 1, 1, 3, 4},     // repeated
        {0, -1, 2, 3, 4},    // missing marker
    };
    for (const auto& v : spoilt) {
        write(v);
        Grid->LoadColumnPositions(ini, "Grid");
        EXPECT_EQ(Grid->Columns()->Items(1)->FieldName(), "Id");
        EXPECT_EQ(Grid->Columns()->Items(2)->FieldName(), "Name");
        EXPECT_EQ(Grid->GetCellText(1, 1), "1");
    }
    // A complete set reorders: the column shown at 1 was at 2.
    write({0, 2, 1, 3, 4});
    Grid->LoadColumnPositions(ini, "Grid");
    EXPECT_EQ(Grid->Columns()->Items(1)->FieldName(), "Name");
    EXPECT_EQ(Grid->Columns()->Items(2)->FieldName(), "Id");
    EXPECT_EQ(Grid->GetCellText(1, 1), "Alpha");
    std::filesystem::remove(ini);
}

// The table for the query tests: three rows whose Name and "Long Name"
// orders differ.
void SQLiteFixture::MakeTable(const std::string& file)
{
    db::ExecuteSQLiteScript(file, "CREATE TABLE T (Id INTEGER, Name TEXT, \"Long Name\" TEXT);"
                                  "INSERT INTO T VALUES (2, 'b', 'z');"
                                  "INSERT INTO T VALUES (1, 'a', 'm');"
                                  "INSERT INTO T VALUES (3, 'c', 'y');");
}

TEST_F(EditFixture, TabPastTheLastRowAndCurrentText)
{
    Data->Last();
    ASSERT_TRUE(Grid->Select(Grid->ColCount() - 1, 5));
    EXPECT_EQ(Grid->GetCurrentCellText(), "Y");
    // Browsing: the string grid's wrap to the first row, and the record follows.
    Grid->Wrap();
    EXPECT_EQ(Data->RecNo(), 1);
    EXPECT_EQ(Grid->Row(), 1);
    // Editing the last record: Tab moves on to a new record.
    Data->Last();
    Data->Edit();
    Grid->Wrap();
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Grid->RowCount(), 7);
    // An untouched record inserted at the last row is not posted empty.
    Grid->Key(gui::VK_UP);
    Data->Last();
    Data->Insert();
    Grid->Wrap();
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert) << "the appended record";
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->RecordCount(), 5);
    for (int r = 1; r <= 5; ++r) EXPECT_NE(NameOf(r), "") << r;
}

TEST_F(EditFixture, EscCancelsAndInsertAddsARecord)
{
    int keyDowns = 0;
    Grid->OnKeyDown = [&](rtl::TObject*, uint16_t&, gui::TShiftState) { ++keyDowns; };
    Data->SetRecNo(2);
    Data->Edit();
    Data->FieldByName("Name")->SetAsString("changed");
    Grid->Key(gui::VK_ESCAPE);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Bravo");
    EXPECT_EQ(keyDowns, 1) << "Esc fires OnKeyDown once";
    // Insert needs AllowInsertRow, and OnCanInsertRow may refuse.
    Grid->Key(gui::VK_INSERT);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    Grid->Navigation()->SetAllowInsertRow(true);
    Grid->OnCanInsertRow = [](rtl::TObject*, int, bool& allow) { allow = false; };
    Grid->Key(gui::VK_INSERT);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    Grid->OnCanInsertRow = nullptr;
    std::vector<int> inserted;
    Grid->OnAutoInsertRow = [&](rtl::TObject*, int row) { inserted.push_back(row); };
    Grid->Key(gui::VK_INSERT);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(inserted, (std::vector<int>{2}));
    EXPECT_EQ(Grid->RowCount(), 7);
    EXPECT_EQ(Grid->Row(), 2) << "the new record stands at the current row";
    EXPECT_EQ(Grid->GetCellText(2, 3), "Bravo");
    Grid->Key(gui::VK_ESCAPE);
    EXPECT_EQ(Grid->RowCount(), 6);
    EXPECT_EQ(Data->RecordCount(), 5);
}

// Enter from the editor in the last cell with AdvanceOnEnter and
// AdvanceInsert: the value is written and the row the string grid adds is
// a new record, which the next typed value fills.
TEST_F(EditFixture, EnterPastTheLastRecordAppendsOne)
{
    Grid->Navigation()->SetAdvanceOnEnter(true);
    Grid->Navigation()->SetAdvanceInsert(true);
    Data->Last();
    TypeReal(Grid->ColCount() - 1, 5, "N");
    gui::sim::KeyPress(gui::VK_RETURN);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Grid->RowCount(), 7);
    EXPECT_EQ(Grid->Row(), 6);
    TypeInto(2, 6, "Golf");
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->RecordCount(), 6);
    EXPECT_EQ(Grid->RowCount(), 7);
    Data->SetRecNo(5);
    EXPECT_EQ(Data->FieldByName("Flag")->AsString(), "N");
    EXPECT_EQ(NameOf(6), "Golf");
    EXPECT_EQ(Grid->GetCellText(2, 6), "Golf");
}


// Enter past the last record stopped by a raising handler is a refused
// advance: the row appended for the new record goes again, so that every
// row has a record behind it.
TEST_F(EditFixture, EnterPastTheLastRecordStoppedByARaiseLeavesNoRowWithoutARecord)
{
    Grid->Navigation()->SetAdvanceOnEnter(true);
    Grid->Navigation()->SetAdvanceInsert(true);
    Data->Last();
    Grid->OnAutoAdvance = [](rtl::TObject*, int, int, int&, int&, bool&) { throw std::runtime_error("advance"); };
    auto saved = gui::Application->OnException;
    gui::Application->OnException = [](rtl::TObject*, const std::exception&) {};
    TypeReal(Grid->ColCount() - 1, 5, "N");
    try {
        gui::sim::KeyPress(gui::VK_RETURN);
    } catch (const std::runtime_error&) {
    }
    gui::Application->OnException = saved;
    EXPECT_EQ(Data->RecordCount(), 5);
    EXPECT_EQ(Grid->RowCount(), 6);
    EXPECT_EQ(Grid->Row(), 5);
}

// An editor opened on a record and left without a change, by any way out
// of it, writes nothing into the record: the grid's cells hold no field
// values, so nothing the grid holds may stand for the field's.
TEST_F(EditFixture, AnEditorLeftWithoutAChangeLeavesTheRecordAsItWas)
{
    using E = grid::TEditorType;
    enum class Leave { Down, Up, Tab, Enter, Esc, ClickElsewhere, FocusElsewhere, Hide };
    const struct Case {
        int col;
        E editor;
        Leave leave;
    } cases[] = {
        {2, E::edNormal, Leave::Down},      {2, E::edNormal, Leave::Tab},
        {2, E::edNormal, Leave::Enter},     {2, E::edNormal, Leave::Esc},
        {2, E::edNormal, Leave::ClickElsewhere}, {2, E::edNormal, Leave::Hide},
        {2, E::edNormal, Leave::Up},        {2, E::edNormal, Leave::FocusElsewhere},
        {1, E::edNormal, Leave::Down},      {1, E::edSpinEdit, Leave::Down},
        {1, E::edSpinEdit, Leave::Enter},   {1, E::edSpinEdit, Leave::Tab},
        {1, E::edSpinEdit, Leave::ClickElsewhere}, {2, E::edComboEdit, Leave::Down},
        {2, E::edComboEdit, Leave::Enter},  {2, E::edComboEdit, Leave::ClickElsewhere},
    };
    auto records = [&] {
        std::string s;
        const db::TBookmark bm = Data->GetBookmark();
        for (Data->First(); !Data->Eof(); Data->Next())
            s += Data->FieldByName("Id")->AsString() + "|" + Data->FieldByName("Name")->AsString() + " ";
        Data->GotoBookmark(bm);
        return s;
    };
    auto* elsewhere = new gui::TEdit(Form.get());
    elsewhere->SetParent(Form.get());
    elsewhere->SetBounds(0, 340, 100, 20);
    const std::string before = records();
    for (TEditPostMode mode : {TEditPostMode::epCell, TEditPostMode::epRow})
        for (const Case& c : cases) {
            SCOPED_TRACE("column " + std::to_string(c.col) + " editor " + std::to_string(int(c.editor)) + " leave " +
                         std::to_string(int(c.leave)) + (mode == TEditPostMode::epRow ? " epRow" : " epCell"));
            Grid->SetEditPostMode(mode);
            Grid->Columns()->Items(c.col)->SetEditor(c.editor);
            const gui::TRect rc = Grid->CellRect(c.col, 2);
            gui::sim::Click(Grid, (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
            gui::sim::KeyPress(gui::VK_F2);
            gui::Application->ProcessMessages();
            ASSERT_TRUE(Grid->EditorMode() || (Grid->EditCtrl() && Grid->EditCtrl()->Visible()));
            switch (c.leave) {
            case Leave::Down: gui::sim::KeyPress(gui::VK_DOWN); break;
            case Leave::Up: gui::sim::KeyPress(gui::VK_UP); break;
            case Leave::Tab: gui::sim::KeyPress(gui::VK_TAB); break;
            case Leave::Enter: gui::sim::KeyPress(gui::VK_RETURN); break;
            case Leave::Esc: gui::sim::KeyPress(gui::VK_ESCAPE); break;
            case Leave::ClickElsewhere: {
                const gui::TRect other = Grid->CellRect(c.col, 4);
                gui::sim::Click(Grid, (other.Left + other.Right) / 2, (other.Top + other.Bottom) / 2);
                break;
            }
            case Leave::FocusElsewhere: elsewhere->SetFocus(); break;
            case Leave::Hide: Grid->HideInplaceEdit(); break;
            }
            gui::Application->ProcessMessages();
            if (Grid->EditorMode()) Grid->HideInplaceEdit();
            Grid->Key(gui::VK_UP);  // leaves the row (epRow posts it)
            if (Data->State() != db::TDataSetState::dsBrowse) Data->Post();
            EXPECT_EQ(records(), before);
            if (records() != before) {  // the next case starts from the records as they were
                Data->SetRecNo(2);
                Data->Edit();
                Data->FieldByName("Id")->SetAsString("2");
                Data->FieldByName("Name")->SetAsString("Bravo");
                Data->Post();
            }
            Grid->Columns()->Items(c.col)->SetEditor(E::edNormal);
            Grid->SetFocus();
        }
}

// Leaving a new record for another row: a typed one is posted, an
// untouched one dropped, and the record the chosen row showed becomes
// current (below a dropped inserted row, the records move up by one).
TEST_F(EditFixture, LeavingANewRecordGoesToTheChosenRecord)
{
    Grid->Navigation()->SetAppendOnArrowDown(true);
    Data->Last();
    Grid->Key(gui::VK_DOWN);
    TypeInto(2, 6, "Foxtrot");
    EXPECT_TRUE(Grid->Select(2, 2));
    EXPECT_EQ(Data->RecordCount(), 6);
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Bravo");

    Data->Last();
    Grid->Key(gui::VK_DOWN);
    ASSERT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_TRUE(Grid->Select(2, 3));
    EXPECT_EQ(Data->RecordCount(), 6);
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Charlie");
    EXPECT_EQ(Grid->RowCount(), 7);

    Grid->Navigation()->SetAllowInsertRow(true);
    Grid->Key(gui::VK_INSERT);
    ASSERT_EQ(Data->State(), db::TDataSetState::dsInsert);
    ASSERT_EQ(Grid->GetCellText(2, 5), "Delta");
    Grid->Select(2, 5);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Delta");
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_EQ(Data->RecordCount(), 6);
}

// Esc in the editor of a cell goes back to its text and, in epCell mode,
// takes the record out of the edit state the editor put it in.
TEST_F(EditFixture, EscInTheEditorEndsTheRecordsEdit)
{
    ASSERT_TRUE(Grid->Select(2, 2));
    Grid->ShowEditor();
    ASSERT_EQ(Data->State(), db::TDataSetState::dsEdit);
    gui::sim::TypeText("x");
    gui::sim::KeyPress(gui::VK_ESCAPE);
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(NameOf(2), "Bravo");
    Grid->SetEditPostMode(TEditPostMode::epRow);
    Grid->ShowEditor();
    gui::sim::KeyPress(gui::VK_ESCAPE);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsEdit) << "epRow keeps the row's edit";
}

namespace {

// Forty records without record numbers: the grid shows them as a window.
struct UnnumberedEditFixture : EditFixture {
    db::TMemDataSet* MakeData() override { return new TUnnumberedData(Form.get()); }
    void SetUp() override
    {
        EditFixture::SetUp();
        for (int i = 6; i <= 40; ++i)
            Data->AppendRecord({int64_t(i), "Rec" + std::to_string(i), int64_t(0), std::string("N")});
        Data->First();
    }
};

} // namespace

// Without record numbers a new record and an edit keep the rows as they
// are until posted (counting the rows walks the records, which would end
// the insert or the edit).
TEST_F(UnnumberedEditFixture, AppendInsertAndEditWithoutRecordNumbers)
{
    ASSERT_EQ(Grid->DataSetType(), TDataSetType::dtNonSequenced);
    Grid->Navigation()->SetAppendOnArrowDown(true);
    Grid->Key(gui::VK_END, gui::TShiftState{gui::TShiftStateItem::ssCtrl});
    Grid->Key(gui::VK_DOWN);
    ASSERT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Grid->RowCount(), 42);
    EXPECT_EQ(Grid->GetCellText(2, Grid->Row() - 1), "Rec40");
    TypeInto(2, Grid->Row(), "New");
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->RecordCount(), 41);
    EXPECT_EQ(Grid->GetCellText(2, Grid->Row() + 1), "New");

    Grid->Key(gui::VK_HOME, gui::TShiftState{gui::TShiftStateItem::ssCtrl});
    Grid->Key(gui::VK_DOWN);
    Grid->Key(gui::VK_DOWN);
    Grid->Navigation()->SetAllowInsertRow(true);
    Grid->Key(gui::VK_INSERT);
    ASSERT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Grid->GetCellText(2, Grid->Row() + 1), "Charlie");
    TypeInto(2, Grid->Row(), "Ins");
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->RecordCount(), 42);
    EXPECT_EQ(Grid->RowCount(), 43);
    EXPECT_EQ(Grid->GetCellText(2, Grid->Row() - 1), "Ins");
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Charlie");

    Grid->SetEditPostMode(TEditPostMode::epRow);
    TypeInto(2, Grid->Row(), "Changed");
    ASSERT_TRUE(Grid->Select(1, Grid->Row()));
    EXPECT_EQ(Data->State(), db::TDataSetState::dsEdit) << "the row's edit goes on";
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Changed");
}

// AddAllFields without a data source or without a data set says so and
// changes nothing.
TEST_F(DBExFixture, AddAllFieldsNeedsASourceAndADataSet)
{
    struct TDialogs {
        gui::TScriptedDialogService* Service = nullptr;
        std::unique_ptr<gui::IDialogService> Previous;
        TDialogs()
        {
            auto s = std::make_unique<gui::TScriptedDialogService>();
            Service = s.get();
            Previous = gui::SetDialogService(std::move(s));
        }
        ~TDialogs() { gui::SetDialogService(std::move(Previous)); }
    } dialogs;
    TTestDBGrid loose(Form.get());
    loose.SetParent(Form.get());
    const int cols = loose.ColCount();
    loose.AddAllFields();
    auto* empty = new db::TDataSource(Form.get());
    loose.SetDataSource(empty);
    loose.AddAllFields();
    ASSERT_EQ(dialogs.Service->Calls.size(), 2u);
    EXPECT_EQ(dialogs.Service->Calls[0].Text, "Cannot add fields. No datasource assigned");
    EXPECT_EQ(dialogs.Service->Calls[1].Text, "Cannot add fields. No dataset specified for datasource");
    EXPECT_EQ(loose.ColCount(), cols);
    EXPECT_EQ(loose.Columns()->Items(1)->FieldName(), "");
}

// The editor's text comes from the field and passes OnGetEditText; a
// picture column may read its blob through OnFieldToStream.
TEST_F(EditFixture, EditTextAndFieldStreamHooks)
{
    std::vector<int> cols;
    Grid->OnGetEditText = [&](rtl::TObject*, int c, int, std::string& text) {
        cols.push_back(c);
        text += "!";
    };
    ASSERT_TRUE(Grid->Select(2, 3));
    Grid->ShowEditor();
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_EQ(Grid->InplaceEditor()->EditText(), "Charlie!");
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.back(), 2) << "the real column";
    Grid->HideEditor();

    TDBGridColumnItem* flag = Grid->Columns()->Items(4);
    flag->SetPictureField(true);
    const std::string bmp = SmallBitmapBytes(6, 4, gui::clRed);
    int streamed = 0;
    Grid->OnFieldToStream = [&](rtl::TObject*, int, int, db::TField* f, rtl::TMemoryStream& ms) {
        EXPECT_EQ(f->FieldName(), "Flag");
        ++streamed;
        ms.Write(bmp.data(), static_cast<int64_t>(bmp.size()));
    };
    gui::TPoint size;
    EXPECT_TRUE(Grid->LoadBlobPicture(Data->FieldByName("Flag"), size, 1, 4));
    EXPECT_EQ(streamed, 1);
    EXPECT_EQ(size.X, 6);
    EXPECT_EQ(size.Y, 4);
}

// An export run ends a pending edit as leaving the row does (an untouched
// new record goes, a changed record is posted) and leaves the grid
// working: the run used to come back to a record that no longer existed
// and leave the data set's controls disabled.
TEST_F(EditFixture, ExportEndsAPendingEdit)
{
    Grid->Navigation()->SetAppendOnArrowDown(true);
    Data->Last();
    Grid->Key(gui::VK_DOWN);
    ASSERT_EQ(Data->State(), db::TDataSetState::dsInsert);
    const std::string file = ::testing::TempDir() + "/dbexgrid-pending-" + std::to_string(::getpid()) + ".csv";
    gridio::TGridFiles(*Grid).SaveToCSV(file, false);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_FALSE(Data->ControlsDisabled());
    EXPECT_EQ(Data->RecordCount(), 5);
    EXPECT_EQ(Grid->RowCount(), 6);
    EXPECT_EQ(Data->RecNo(), 5);
    Grid->Key(gui::VK_UP);
    EXPECT_EQ(Data->RecNo(), 4) << "keys work after the run";

    Data->SetRecNo(3);
    Data->Edit();
    Data->FieldByName("Name")->SetAsString("Edited");
    gridio::TGridFiles(*Grid).SaveToCSV(file, false);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->RecNo(), 3);
    rtl::TStringList lines;
    lines.LoadFromFile(file);
    std::filesystem::remove(file);
    ASSERT_EQ(lines.Count(), 6);
    EXPECT_NE(lines[3].find("Edited"), std::string::npos) << lines[3];
    EXPECT_EQ(NameOf(3), "Edited");

    // A post the data set refuses drops the change, and the run goes on.
    Data->BeforePost = [](rtl::TObject*) { throw db::EDatabaseError("refused"); };
    Data->Edit();
    Data->FieldByName("Name")->SetAsString("Refused");
    EXPECT_NO_THROW(gridio::TGridFiles(*Grid).SaveToCSV(file, false));
    Data->BeforePost = nullptr;
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_FALSE(Data->ControlsDisabled());
    EXPECT_EQ(NameOf(3), "Edited");
    std::filesystem::remove(file);
}

// Text typed into the editor is what leaving the cell writes, whether by
// a click on another cell or by a key (the editor's own text, not its
// window caption, which stays empty and emptied the field).
TEST_F(EditFixture, TypedTextIsWrittenWhenTheCellIsLeft)
{
    TypeReal(2, 3, "Zulu");
    const gui::TRect other = Grid->CellRect(2, 1);
    gui::sim::Click(Grid, other.Left + 4, other.Top + 4);
    EXPECT_EQ(Grid->Row(), 1);
    EXPECT_EQ(NameOf(3), "Zulu");
    TypeReal(2, 4, "Yolo");
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(NameOf(4), "Yolo");
    EXPECT_EQ(Data->RecNo(), 5);
}

// The editor asks before its first change: in epCell mode only a record
// still in edit state may change; in epRow mode the first key puts the
// record into edit state, and the link's write-back stores the text when
// the cell is left.
TEST_F(EditFixture, TheEditorAsksBeforeItsFirstChange)
{
    ASSERT_TRUE(Grid->Select(2, 2));
    Grid->ShowEditor();
    ASSERT_EQ(Data->State(), db::TDataSetState::dsEdit);
    Data->Cancel();
    Grid->InplaceEditor()->SelectAll();
    gui::sim::TypeText("Q");
    EXPECT_EQ(Grid->InplaceEditor()->EditText(), "Bravo") << "a record no longer edited is not typed into";
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    Grid->HideEditor();

    Grid->SetEditPostMode(TEditPostMode::epRow);
    Grid->ShowEditor();
    Data->Cancel();
    Grid->InplaceEditor()->SelectAll();
    gui::sim::TypeText("Kilo");
    EXPECT_EQ(Grid->InplaceEditor()->EditText(), "Kilo");
    EXPECT_EQ(Data->State(), db::TDataSetState::dsEdit);
    EXPECT_TRUE(Grid->DataLink()->IsModified());
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Bravo") << "not written while typing";
    ASSERT_TRUE(Grid->Select(1, 2));
    EXPECT_EQ(Data->State(), db::TDataSetState::dsEdit) << "same row: written, not posted";
    EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Kilo");
    EXPECT_FALSE(Grid->DataLink()->IsModified());
    Grid->Key(gui::VK_DOWN);
    EXPECT_EQ(NameOf(2), "Kilo");
}

// The grid's OnExit refusing a focus change made from code (the editor open
// with a typed text) leaves the focus in the grid, the form, the screen and
// the keyboard agreeing, and the raise reaches the caller; the next change
// goes through.
TEST_F(EditFixture, AGridExitRefusingSetFocusKeepsTheFocusInTheGrid)
{
    auto* other = new gui::TEdit(Form.get());
    other->SetParent(Form.get());
    other->SetBounds(10, 300, 100, 24);
    bool armed = true;
    Grid->OnExit = [&armed](rtl::TObject*) {
        if (std::exchange(armed, false)) throw std::runtime_error("exit refused");
    };
    TypeReal(2, 2, "Zed");
    EXPECT_THROW(other->SetFocus(), std::runtime_error);
    gui::TWinControl* const focused = Form->FocusedControl();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused == Grid || Grid->ContainsControl(focused));
    EXPECT_EQ(Form->ActiveControl(), focused);
    EXPECT_EQ(gui::Screen->ActiveControl(), focused);
    other->SetFocus();
    EXPECT_EQ(Form->FocusedControl(), other);
    EXPECT_EQ(gui::Screen->ActiveControl(), other);
    gui::sim::TypeText("k");
    EXPECT_EQ(other->Text(), "k");
}

// Esc in the editor of an appended record keeps the record; an empty value
// validated next does not post it, a value does.
TEST_F(EditFixture, EscMarksAnAppendedRecordNotToPostEmpty)
{
    Grid->Navigation()->SetAppendOnArrowDown(true);
    Data->Last();
    Grid->Key(gui::VK_DOWN);
    ASSERT_EQ(Data->State(), db::TDataSetState::dsInsert);
    const int row = Grid->Row();
    ASSERT_TRUE(Grid->Select(2, row));
    Grid->ShowEditor();
    gui::sim::TypeText("x");
    gui::sim::KeyPress(gui::VK_ESCAPE);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    Grid->Validate(2, row, "");
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert) << "an empty value does not post it";
    Grid->Validate(2, row, "Golf");
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->RecordCount(), 6);
    EXPECT_EQ(NameOf(6), "Golf");
}

} // namespace dbex_grid_edit_test
