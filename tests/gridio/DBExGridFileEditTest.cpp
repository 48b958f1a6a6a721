// Editing a table of an SQLite file through the data-aware string grid as a
// user does it (keys and typing on a shown form): the record typed into is
// the row of the file that changes, Escape leaves nothing behind, Insert
// inserts, and an appended record nobody changed is never written.  On a
// table whose index orders a bare rowid query differently from the rows.
#include <gtest/gtest.h>

#include <map>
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
        auto* source = new db::TDataSource(Form.get());
        source->SetDataSet(Table);
        Grid = new TTestDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 500, 340);
        Grid->SetDataSource(source);
        gui::TGridOptions o = Grid->Options();
        o.Include(gui::TGridOption::goEditing);
        Grid->SetOptions(o);
        Grid->Navigation()->SetAppendOnArrowDown(true);
        Grid->Navigation()->SetAllowInsertRow(true);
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
