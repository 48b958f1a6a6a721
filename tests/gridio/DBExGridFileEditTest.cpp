// Editing a table of an SQLite file through the data-aware string grid as a
// user does it (keys and typing on a shown form): the record typed into is
// the row of the file that changes, Escape leaves nothing behind, Insert
// inserts, and an appended record nobody changed is never written.  On a
// table whose index orders a bare rowid query differently from the rows.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <memory>
#include <string>

#include "DBExGridTestFixture.h"
#include "TableEditModel.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/InputSim.h"

using namespace gridio;
using namespace dbexgrid_test;

namespace {

struct FileEditFixture : ::testing::Test {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    std::string File;
    db::TSQLiteEditTable* Table = nullptr;
    db::TDataSource* Source = nullptr;
    TTestDBGrid* Grid = nullptr;

    void Open(const tectest::TTableShape& shape)
    {
        File = tectest::MakeTableFile(shape, std::string("dbexgrid-file-edit-") +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        Form->SetBounds(0, 0, 520, 360);
        Table = new db::TSQLiteEditTable(Form.get());
        Table->SetDatabaseFile(File);
        Table->SetTableName("T");
        Table->Open();
        Source = new db::TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = new TTestDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 500, 340);
        Grid->SetDataSource(Source);
        gui::TGridOptions o = Grid->Options();
        o.Include(gui::TGridOption::goEditing);
        Grid->SetOptions(o);
        Grid->Navigation()->SetAppendOnArrowDown(true);
        Grid->Navigation()->SetAllowInsertRow(true);
        // The key of a keyed table is not typed into: it names the row.
        for (int c = 0; c < Grid->ColCount(); ++c)
            if (Grid->ColumnField(c) && Grid->ColumnField(c)->FieldName() == "Id") Grid->Columns()->Items(c)->SetReadOnly(true);
        Form->Show();
        Grid->SetFocus();
    }
    int TitleCol()
    {
        for (int c = 0; c < Grid->ColCount(); ++c)
            if (Grid->ColumnField(c) && Grid->ColumnField(c)->FieldName() == "Title") return c;
        return -1;
    }
    // Record recNo's Title cell; the record becomes current.
    void SelectTitle(int recNo)
    {
        Table->SetRecNo(recNo);
        ASSERT_TRUE(Grid->Select(TitleCol(), Grid->Row()));
    }
    void Type(const std::string& text)
    {
        Grid->ShowEditor();
        ASSERT_NE(Grid->InplaceEditor(), nullptr);
        Grid->InplaceEditor()->SelectAll();
        gui::sim::TypeText(text);
    }
    void Key(uint16_t vk) { gui::sim::KeyPress(vk); }
    std::string Row(int64_t id)
    {
        const auto rows = tectest::ReadFileRows(File);
        auto it = rows.find(id);
        return it == rows.end() ? "<missing>" : tectest::RowText(it->second);
    }
    std::size_t Rows() { return tectest::ReadFileRows(File).size(); }
};

} // namespace

// Text typed into record 7 and Up, Up: row 7 takes it, row 6 stays, and no
// record is left in edit.  The same from an appended record.
TEST_F(FileEditFixture, TypedTextReachesOnlyTheRecordTypedInto)
{
    for (const tectest::TTableShape& shape : {tectest::TableShapes[1], tectest::TableShapes[3]}) {
        SCOPED_TRACE(shape.Name);
        Form = std::make_unique<gui::TForm>(nullptr);
        Open(shape);
        SelectTitle(7);
        Type("QQQ");
        Key(gui::VK_UP);
        Key(gui::VK_UP);
        EXPECT_EQ(Row(7), "QQQ|7");
        EXPECT_EQ(Row(6), "M|6");
        EXPECT_EQ(Table->State(), db::TDataSetState::dsBrowse);
        EXPECT_EQ(Table->RecNo(), 5);

        SelectTitle(12);
        Key(gui::VK_DOWN);
        ASSERT_EQ(Table->State(), db::TDataSetState::dsInsert);
        Type("NEW");
        Key(gui::VK_UP);
        Key(gui::VK_UP);
        EXPECT_EQ(Row(13), "NEW|<null>");
        EXPECT_EQ(Row(12), "J|12");
        EXPECT_EQ(Rows(), 13u);
        EXPECT_EQ(Table->State(), db::TDataSetState::dsBrowse);
    }
}

// Escape on an appended record that was typed into, once or twice, and Up:
// nothing is written, and Up only drops the new record.  Escape after
// typing into a stored record leaves it as stored and browsing.
TEST_F(FileEditFixture, EscapeLeavesNothingBehind)
{
    Open(tectest::TableShapes[1]);
    for (auto [mode, escapes] : {std::pair{TEditPostMode::epCell, 1}, {TEditPostMode::epCell, 2},
                                 {TEditPostMode::epRow, 1}, {TEditPostMode::epRow, 2}}) {
        SCOPED_TRACE(std::to_string(escapes) + (mode == TEditPostMode::epRow ? " row" : " cell"));
        Grid->SetEditPostMode(mode);
        SelectTitle(12);
        Key(gui::VK_DOWN);
        ASSERT_EQ(Table->State(), db::TDataSetState::dsInsert);
        Type("ABC");
        for (int i = 0; i < escapes; ++i) Key(gui::VK_ESCAPE);
        Key(gui::VK_UP);
        EXPECT_EQ(Rows(), 12u);
        EXPECT_EQ(Table->RecordCount(), 12);
        EXPECT_EQ(Table->State(), db::TDataSetState::dsBrowse);
        // A second Escape drops the new record, and Up then goes on up.
        EXPECT_EQ(Table->FieldByName("Title")->AsString(), escapes == 1 ? "J" : "G");
    }
    // A stored record: in epCell mode it leaves its edit, in epRow mode the
    // row's edit stays; either way the typing is gone.
    for (TEditPostMode mode : {TEditPostMode::epCell, TEditPostMode::epRow}) {
        Grid->SetEditPostMode(mode);
        SelectTitle(3);
        Type("Z");
        Key(gui::VK_ESCAPE);
        EXPECT_EQ(Table->State(), mode == TEditPostMode::epCell ? db::TDataSetState::dsBrowse : db::TDataSetState::dsEdit);
        EXPECT_EQ(Table->FieldByName("Title")->AsString(), "H");
        Key(gui::VK_DOWN);
        EXPECT_EQ(Row(3), "H|3");
        EXPECT_EQ(Table->State(), db::TDataSetState::dsBrowse);
    }
}

// Insert adds a record at the current one; typed into and left, it is a new
// row of the file.
TEST_F(FileEditFixture, InsertInsertsARecord)
{
    Open(tectest::TableShapes[3]);
    SelectTitle(4);
    Key(gui::VK_INSERT);
    ASSERT_EQ(Table->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Table->RecNo(), 4);
    Type("N");
    Key(gui::VK_UP);
    EXPECT_EQ(Rows(), 13u);
    EXPECT_EQ(Row(13), "N|<null>");
    EXPECT_EQ(Table->State(), db::TDataSetState::dsBrowse);
}

// A text typed, validated and posted is no longer pending: a record then
// appended with Down and left untouched is not written by a second Down.
TEST_F(FileEditFixture, APostedTextDoesNotMakeALaterNewRecordChanged)
{
    Open(tectest::TableShapes[3]);
    SelectTitle(3);
    Type("X");
    Key(gui::VK_RETURN);
    ASSERT_EQ(Row(3), "X|3");
    gui::sim::KeyPress(gui::VK_END, {gui::TShiftStateItem::ssCtrl});
    Key(gui::VK_DOWN);
    ASSERT_EQ(Table->State(), db::TDataSetState::dsInsert);
    Key(gui::VK_DOWN);
    Key(gui::VK_DOWN);
    EXPECT_EQ(Rows(), 12u);
    EXPECT_EQ(Table->State(), db::TDataSetState::dsInsert);
    Key(gui::VK_UP);
    EXPECT_EQ(Rows(), 12u);
    EXPECT_EQ(Table->RecordCount(), 12);
}

namespace {

// What must hold after any step, whatever the grid's editing rules: each
// typed text (unique per typing) is in at most one row of the file and one
// record, and only in the row of the record it was typed into; no row of
// the file is empty (a new record nobody filled is never written); every
// stored record that is not being edited is its row of the file, and no row
// lacks its record.  Keyed tables, so that a record names its row.
std::string Invariants(db::TSQLiteEditTable* table, db::TDataSource* source, const std::string& file,
                       const std::map<std::string, int64_t>& typedInto)
{
    std::string out;
    const auto rows = tectest::ReadFileRows(file);
    struct TRecordSeen {
        int64_t Id;
        tectest::TEditRow Values;
        bool Current;
    };
    std::vector<TRecordSeen> records;
    tectest::TRecordReader reader(source);
    db::TDataSet* ds = table;
    const int current = reader.ActiveRecord();
    for (int i = 0; i < reader.RecordCount(); ++i) {
        reader.SetActiveRecord(i);
        TRecordSeen r{ds->FieldByName("Id")->IsNull() ? 0 : ds->FieldByName("Id")->AsLargeInt(), {}, i == current};
        if (!ds->FieldByName("Title")->IsNull()) r.Values.Title = ds->FieldByName("Title")->AsString();
        if (!ds->FieldByName("Num")->IsNull()) r.Values.Num = ds->FieldByName("Num")->AsLargeInt();
        records.push_back(r);
    }
    reader.SetActiveRecord(current);
    const bool editing = ds->State() != db::TDataSetState::dsBrowse;
    std::size_t stored = 0;
    for (const TRecordSeen& r : records) {
        if (!r.Id) continue;
        ++stored;
        auto it = rows.find(r.Id);
        if (it == rows.end()) out += "record " + std::to_string(r.Id) + " has no row; ";
        else if (!(r.Current && editing) && !(it->second == r.Values))
            out += "record " + std::to_string(r.Id) + " " + tectest::RowText(r.Values) + " but row " +
                   tectest::RowText(it->second) + "; ";
    }
    if (stored != rows.size()) out += std::to_string(rows.size()) + " rows for " + std::to_string(stored) + " records; ";
    for (const auto& [id, row] : rows)
        if (!row.Title && !row.Num) out += "row " + std::to_string(id) + " is empty; ";
    for (const auto& [text, id] : typedInto) {
        int inRows = 0, inRecords = 0;
        for (const auto& [rid, row] : rows)
            if (row.Title == text) {
                ++inRows;
                if (id && rid != id) out += "'" + text + "' typed into " + std::to_string(id) + " is in row " + std::to_string(rid) + "; ";
            }
        for (const TRecordSeen& r : records)
            if (r.Values.Title == text) {
                ++inRecords;
                if (id && r.Id != id) out += "'" + text + "' typed into " + std::to_string(id) + " is in record " + std::to_string(r.Id) + "; ";
            }
        if (inRows > 1 || inRecords > 1) out += "'" + text + "' is in " + std::to_string(inRows) + " rows and " + std::to_string(inRecords) + " records; ";
    }
    return out;
}

} // namespace

// Seeded random sessions of keys, typing and clicks on keyed tables, with
// and without an index, in both post modes: the invariants hold after every
// step.
TEST_F(FileEditFixture, RandomSessionsKeepTheFileTrue)
{
    const gui::TShiftState none{}, ctrl{gui::TShiftStateItem::ssCtrl};
    struct TKey {
        const char* name;
        uint16_t vk;
        gui::TShiftState shift;
    } keys[] = {{"Up", gui::VK_UP, none},         {"Up", gui::VK_UP, none},          {"Down", gui::VK_DOWN, none},
                {"Down", gui::VK_DOWN, none},     {"PgDn", gui::VK_NEXT, none},      {"PgUp", gui::VK_PRIOR, none},
                {"Ctrl+End", gui::VK_END, ctrl},  {"Ctrl+Home", gui::VK_HOME, ctrl}, {"Tab", gui::VK_TAB, none},
                {"Tab", gui::VK_TAB, none},       {"Esc", gui::VK_ESCAPE, none},     {"Esc", gui::VK_ESCAPE, none},
                {"Enter", gui::VK_RETURN, none},  {"Insert", gui::VK_INSERT, none},  {"Delete", gui::VK_DELETE, none}};
    for (int shapeIndex : {2, 3}) {
        for (TEditPostMode mode : {TEditPostMode::epCell, TEditPostMode::epRow}) {
            for (unsigned seed : {5u, 17u}) {
                const std::string trace = std::string(tectest::TableShapes[shapeIndex].Name) +
                                          (mode == TEditPostMode::epRow ? " row" : " cell") + " seed " + std::to_string(seed);
                SCOPED_TRACE(trace);
                Form = std::make_unique<gui::TForm>(nullptr);
                Open(tectest::TableShapes[shapeIndex]);
                Grid->SetEditPostMode(mode);
                Grid->Navigation()->SetAllowDeleteRow(true);
                std::mt19937 rng(seed);
                std::map<std::string, int64_t> typedInto;
                std::string log;
                int typed = 0;
                for (int i = 0; i < 60; ++i) {
                    const unsigned r = rng() % 20;
                    if (r < 15) {
                        const TKey& k = keys[r];
                        log += std::string(k.name) + " ";
                        gui::sim::KeyPress(k.vk, k.shift);
                    } else if (r < 18) {
                        // A text of its own into the Title cell of the current record.
                        std::string text = "Q";
                        for (int n = ++typed; n > 0; n /= 8) text += static_cast<char>('A' + n % 8);
                        const int64_t id = Table->FieldByName("Id")->IsNull() ? 0 : Table->FieldByName("Id")->AsLargeInt();
                        if (Grid->Col() != TitleCol()) {
                            Grid->HideEditor();
                            ASSERT_TRUE(Grid->Select(TitleCol(), Grid->Row()));
                        }
                        log += "Type(" + text + ") ";
                        Type(text);
                        typedInto[text] = id;
                    } else {
                        const int row = Grid->FixedRows() + static_cast<int>(rng() % static_cast<unsigned>(std::max(1, Grid->VisibleRowCount())));
                        const gui::TRect cell = Grid->CellRect(TitleCol(), row);
                        log += "Click(" + std::to_string(row) + ") ";
                        if (!cell.IsEmpty()) gui::sim::Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
                    }
                    const std::string broken = Invariants(Table, Source, File, typedInto);
                    if (!broken.empty()) {
                        ADD_FAILURE() << "after step " << i + 1 << ": " << broken << "\nsteps: " << log;
                        break;
                    }
                }
            }
        }
    }
}
