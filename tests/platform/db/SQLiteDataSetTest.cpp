// The SQLite data sets on a small catalogue built from a fixture, and their
// errors for missing, damaged and misused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include <sqlite3.h>

#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/rtl/ScopeGuard.h"
#include "tests/platform/db/SQLiteReadLock.h"
#include "TestPaths.h"

using namespace db;

namespace {

// Builds the fixture database once per test into a scratch folder.
class SQLiteDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tectest::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        file = (dir / "be.db").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        std::string sql = tectest::ReadText(tectest::DataFile("platform/db/mini-catalogue.sql"));
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << err;
        sqlite3_close(db);
    }

    // The statement lines of the catalogue dialog's filter.
    static void FilterLines(TSQLiteQuery& q, const std::string& table, const std::vector<std::string>& types,
                            const std::string& saros, const std::string& order)
    {
        q.SQL().Clear();
        q.SQL().Add("SELECT * FROM " + table);
        q.SQL().Add(table == "BE_SE" ? "WHERE ((Type = \"N\")" : "WHERE ((Type = \"M\")");
        for (const auto& t : types) q.SQL().Add("OR (Type = \"" + t + "\")");
        q.SQL().Add(")");
        if (!saros.empty()) q.SQL().Add("AND (Saros = " + saros + ")");
        q.SQL().Add("ORDER BY " + order);
    }

    static std::vector<int> Column(TDataSet& ds, const char* name)
    {
        std::vector<int> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(name)->AsInteger());
        return out;
    }

    std::filesystem::path dir;
    std::string file;
};

} // namespace

TEST_F(SQLiteDataSetTest, TableSortedOnCatNo)
{
    TSQLiteTable table;
    table.SetDatabaseFile(file);
    table.SetTableName("BE_SE");
    table.SetSort("CatNo");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 7);
    EXPECT_EQ(Column(table, "CatNo"), (std::vector<int>{1, 9554, 9555, 9561, 9562, 9563, 9564}));
    EXPECT_EQ(table.FieldByName("CatNo")->DataType(), TFieldType::ftSmallint);
    EXPECT_EQ(table.FieldByName("k")->DataType(), TFieldType::ftInteger);
    EXPECT_EQ(table.FieldByName("Gamma")->DataType(), TFieldType::ftFloat);
    EXPECT_EQ(table.FieldByName("DT")->DataType(), TFieldType::ftString);
    EXPECT_EQ(table.FieldByName("DT")->Size(), 12);

    // Locate without options (the dialog's catalogue number) and with a
    // partial key (its "Go to year").
    ASSERT_TRUE(table.Locate("CatNo", int64_t(9561)));
    EXPECT_EQ(table.FieldByName("DT")->AsString(), "2024 Apr 08");
    EXPECT_NEAR(static_cast<double>(table.FieldByName("Gamma")->AsFloat()), 0.3431, 1e-12);
    EXPECT_EQ(table.FieldByName("Saros")->AsInteger(), 139);
    ASSERT_TRUE(table.Locate("DT", std::string("2025"), {TLocateOption::loPartialKey}));
    EXPECT_EQ(table.FieldByName("CatNo")->AsInteger(), 9563);
    EXPECT_EQ(table.FieldByName("Magnitude")->AsFloat(), 0.0L);   // empty reads 0
    EXPECT_FALSE(table.Locate("DT", std::string("2026"), {TLocateOption::loPartialKey}));
    EXPECT_EQ(table.FieldByName("CatNo")->AsInteger(), 9563);
    ASSERT_TRUE(table.Locate("DT", std::string("-1999"), {TLocateOption::loPartialKey}));
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_THROW(table.FieldByName("MagUmbra"), EDatabaseError);
}

TEST_F(SQLiteDataSetTest, QueryFromTheDialogsStatementLines)
{
    TSQLiteQuery q;
    q.SetDatabaseFile(file);
    struct Case {
        const char* table;
        std::vector<std::string> types;
        std::string saros, order;
        std::vector<int> catNos;
    } cases[] = {
        {"BE_SE", {"P", "T", "A", "H"}, "", "k", {1, 9554, 9555, 9561, 9562, 9563, 9564}},
        {"BE_SE", {"T"}, "", "k", {1, 9561}},
        {"BE_SE", {"T", "A"}, "", "Type,CatNo", {9555, 9562, 1, 9561}},
        {"BE_SE", {"P", "T", "A", "H"}, "139", "k", {9561}},
        {"BE_SE", {"P", "T", "A", "H"}, "-5", "k", {}},
        {"BE_SE", {"P", "T"}, "", "Magnitude,CatNo", {9563, 9564, 9561, 1}},   // null first
        {"BE_SE", {}, "", "k", {}},                                          // only the opening term
        {"BE_LE", {"P", "T"}, "", "MagUmbra,CatNo", {9705, 9706, 9707}},
        {"BE_LE", {"N", "P", "T"}, "", "k", {9704, 9705, 9706, 9707}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.order + " " + c.saros);
        q.Close();
        FilterLines(q, c.table, c.types, c.saros, c.order);
        q.Open();
        EXPECT_EQ(q.RecordCount(), static_cast<int>(c.catNos.size()));
        EXPECT_EQ(Column(q, "CatNo"), c.catNos);
    }
}

TEST_F(SQLiteDataSetTest, SortOnClientOrdersTheLoadedRowsAsTheDatabaseDoes)
{
    // Every order of the dialog, a null magnitude and a descending key: the
    // rows ordered in memory come in the order the statement gives.
    TSQLiteQuery client, server;
    client.SetDatabaseFile(file);
    client.SetSortOnClient(true);
    server.SetDatabaseFile(file);
    FilterLines(client, "BE_SE", {"P", "T", "A", "H"}, "", "k");
    client.Open();
    const std::vector<int> stored = Column(client, "CatNo");  // the statement's own order
    ASSERT_TRUE(client.Locate("CatNo", TFieldValue(int64_t{9561})));
    for (const char* order : {"Type,CatNo", "Magnitude,CatNo", "Gamma,CatNo", "Saros,CatNo", "k", "CatNo",
                              "Type DESC,Magnitude"}) {
        SCOPED_TRACE(order);
        ASSERT_TRUE(client.Locate("CatNo", TFieldValue(int64_t{9561})));
        client.SetSort(order);
        EXPECT_EQ(client.FieldByName("CatNo")->AsInteger(), 9561);  // the cursor keeps its row
        server.Close();
        FilterLines(server, "BE_SE", {"P", "T", "A", "H"}, "", order);
        server.Open();
        const int at = client.RecNo();
        EXPECT_EQ(Column(client, "CatNo"), Column(server, "CatNo"));
        client.SetRecNo(at);
    }
    // The file is not read again: ordering works without it.
    std::filesystem::remove(file);
    client.SetSort("Gamma DESC");
    EXPECT_EQ(client.RecordCount(), static_cast<int>(stored.size()));
    client.SetSort("");
    EXPECT_EQ(Column(client, "CatNo"), stored);
    EXPECT_THROW(client.SetSort("Nowhere"), EDatabaseError);
}

TEST_F(SQLiteDataSetTest, FaultyStatementRaisesAndLeavesTheQueryClosed)
{
    TSQLiteQuery q;
    q.SetDatabaseFile(file);
    FilterLines(q, "BE_SE", {"T"}, "-", "k");   // a lone "-" typed as Saros
    try {
        q.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find(file), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.FieldCount(), 0);

    // Nothing but one reading statement is run on the catalogue.
    const std::string before = tectest::ReadText(file);
    for (const char* sql : {"DELETE FROM BE_SE", "SELECT * FROM BE_SE; DELETE FROM BE_SE",
                            "UPDATE BE_SE SET Type = 'X'", "DROP TABLE BE_LE"}) {
        SCOPED_TRACE(sql);
        q.SQL().SetText(sql);
        EXPECT_THROW(q.Open(), EDatabaseError);
        EXPECT_FALSE(q.Active());
    }
    EXPECT_EQ(tectest::ReadText(file), before);
}

TEST_F(SQLiteDataSetTest, TranslatesDoubleQuotedTexts)
{
    EXPECT_EQ(TSQLiteQuery::TranslateStatement("WHERE ((Type = \"N\")\nOR (Type = \"P\")\n"),
              "WHERE ((Type = 'N')\nOR (Type = 'P')\n");
    EXPECT_EQ(TSQLiteQuery::TranslateStatement("a = \"it's\" AND b = 'say \"x\"'"),
              "a = 'it''s' AND b = 'say \"x\"'");
}

TEST_F(SQLiteDataSetTest, MissingOrDamagedFilesNameTheFile)
{
    auto expectError = [](const std::string& dbFile, const std::string& tableName,
                          const std::string& mentions) {
        TSQLiteTable t;
        t.SetDatabaseFile(dbFile);
        t.SetTableName(tableName);
        try {
            t.Open();
            ADD_FAILURE() << "no error for " << dbFile;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find(dbFile), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(mentions), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(t.Active());
    };
    expectError((dir / "absent.db").string(), "BE_SE", "does not exist");
    expectError(file, "BE_XX", "BE_XX");

    const std::string garbage = (dir / "garbage.db").string();
    std::ofstream(garbage, std::ios::binary) << std::string(4096, 'x');
    expectError(garbage, "BE_SE", "not a database");

    // A catalogue cut short: the first page (with the schema) survives, the
    // table's pages are gone.
    std::string bytes = tectest::ReadText(file);
    const std::string cut = (dir / "cut.db").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(cut.c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE BE_SE (CatNo INTEGER, Pad TEXT);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                          " INSERT INTO BE_SE SELECT i, printf('%0100d', i) FROM n;";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        std::string all = tectest::ReadText(cut);
        ASSERT_GT(all.size(), 65536u);
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << all.substr(0, 8192);
    }
    expectError(cut, "BE_SE", "malformed");

    const std::string folder = (dir / "folder.db").string();
    std::filesystem::create_directories(folder);
    expectError(folder, "BE_SE", "folder");
    expectError(file, "", "No table name");
}

TEST_F(SQLiteDataSetTest, IndexesBecomeIndexDefsAndOrderTheRows)
{
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE INDEX ByDate ON BE_SE (DT DESC, CatNo);"
                               "CREATE UNIQUE INDEX ByCat ON BE_SE (CatNo);"
                               "CREATE INDEX BySaros ON BE_SE (Saros);"
                               "CREATE INDEX ByExpr ON BE_SE (CatNo + 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    TSQLiteTable table;
    table.SetDatabaseFile(file);
    table.SetTableName("BE_SE");
    table.SetIndexName("ByDate");  // closed: resolved when it opens
    table.Open();
    TIndexDef* byDate = table.IndexDefs()->Find("bydate");
    ASSERT_NE(byDate, nullptr);
    EXPECT_EQ(byDate->Fields(), "DT;CatNo");
    EXPECT_EQ(byDate->DescFields(), "DT");
    EXPECT_TRUE(table.IndexDefs()->Find("ByCat")->Options().Contains(TIndexOption::ixUnique));
    EXPECT_EQ(table.IndexDefs()->Find("ByExpr"), nullptr);
    EXPECT_EQ(Column(table, "CatNo"), (std::vector<int>{9564, 9563, 9562, 9561, 9555, 9554, 1}));
    EXPECT_THROW(table.SetIndexName("Nope"), EDatabaseError);

    // A query: only indexes whose columns are all in the result, under the
    // result's names; sorting re-runs it with checked, quoted names.
    TSQLiteQuery q;
    q.SetDatabaseFile(file);
    q.SQL().Add("SELECT CatNo, DT AS \"Odd\"\"Date\" FROM BE_SE WHERE CatNo > 1;");
    q.Open();
    EXPECT_EQ(q.IndexDefs()->Find("BySaros"), nullptr);
    ASSERT_NE(q.IndexDefs()->Find("ByDate"), nullptr);
    EXPECT_EQ(q.IndexDefs()->Find("ByDate")->Fields(), "Odd\"Date;CatNo");
    q.Locate("CatNo", int64_t(9561));
    TBookmark mark = q.GetBookmark();
    q.SetIndexFieldNames("[Odd\"Date] DESC");
    EXPECT_EQ(q.FieldByName("CatNo")->AsInteger(), 9561);
    q.First();
    q.GotoBookmark(mark);  // bookmarks survive the re-run
    EXPECT_EQ(q.FieldByName("CatNo")->AsInteger(), 9561);
    EXPECT_EQ(Column(q, "CatNo"), (std::vector<int>{9564, 9563, 9562, 9561, 9555, 9554}));
    q.SetIndexFieldNames("CatNo ASC");
    EXPECT_EQ(Column(q, "CatNo"), (std::vector<int>{9554, 9555, 9561, 9562, 9563, 9564}));
    q.Locate("CatNo", int64_t(9562));
    q.SetIndexName("ByDate");
    EXPECT_EQ(q.FieldByName("CatNo")->AsInteger(), 9562);  // the cursor stays on its record
    EXPECT_EQ(q.RecNo(), 3);
    for (const char* bad : {"CatNo; DROP TABLE BE_SE", "CatNo) --", "\"CatNo\"", "Saros"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(q.SetIndexFieldNames(bad), EDatabaseError);
        EXPECT_EQ(q.IndexName(), "ByDate");
        EXPECT_EQ(q.RecordCount(), 6);
    }
    table.Close();
    table.SetIndexName("");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 7);  // the table is still there

    // An index made while both are open shows after an update, under the
    // query's own names; the rows stay as they are.
    ExecuteSQLiteScript(file, "CREATE INDEX ByDateOnly ON BE_SE (DT);");
    EXPECT_EQ(table.IndexDefs()->Find("ByDateOnly"), nullptr);
    table.IndexDefs()->Update();
    ASSERT_NE(table.IndexDefs()->Find("ByDateOnly"), nullptr);
    EXPECT_EQ(table.IndexDefs()->Find("ByDateOnly")->Fields(), "DT");
    EXPECT_NE(table.IndexDefs()->Find("ByCat"), nullptr);
    q.IndexDefs()->Update();
    ASSERT_NE(q.IndexDefs()->Find("ByDateOnly"), nullptr);
    EXPECT_EQ(q.IndexDefs()->Find("ByDateOnly")->Fields(), "Odd\"Date");
    EXPECT_EQ(q.RecordCount(), 6);
    EXPECT_EQ(q.IndexName(), "ByDate");
}

namespace {

// A fresh file with table T (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL,
// Pic BLOB) of two rows.
std::string EditableFile(const std::string& test)
{
    const std::string file = (tectest::ScratchDir(test) / "edit.db").string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL, Pic BLOB);"
                           "INSERT INTO T VALUES (1, 'one', x'00FF');"
                           "INSERT INTO T VALUES (2, 'two', NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return file;
}

std::vector<std::string> Names(const std::string& file)
{
    TSQLiteTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("Name")->AsString());
    return out;
}

} // namespace

TEST(SQLiteEditTable, PostsInsertsAndDeletesReachTheFile)
{
    const std::string file = EditableFile("SQLiteEditTable-post");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    EXPECT_TRUE(t.CanModify());
    EXPECT_EQ(t.FieldByName("Pic")->DataType(), TFieldType::ftBlob);
    EXPECT_EQ(t.FieldByName("Pic")->AsString(), std::string("\0\xFF", 2));
    t.SetRecNo(2);
    t.Edit();
    t.FieldByName("Name")->SetAsString("TWO");
    t.Post();
    t.Append();
    t.FieldByName("Id")->SetAsInteger(3);
    t.FieldByName("Name")->SetAsString("three");
    t.Post();
    EXPECT_EQ(Names(file), (std::vector<std::string>{"one", "TWO", "three"}));
    t.First();
    t.Delete();
    EXPECT_EQ(Names(file), (std::vector<std::string>{"TWO", "three"}));
    // Refused by the file: nothing changes, Cancel returns to the stored row.
    t.Edit();
    t.FieldByName("Name")->Clear();
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("Name")->AsString(), "TWO");
    EXPECT_EQ(Names(file), (std::vector<std::string>{"TWO", "three"}));
    t.SetReadOnly(true);
    EXPECT_THROW(t.Edit(), EDatabaseError);
}

// The changes of a batch reach the file together at its end: another
// reader sees none of them before, all of them after; nested batches commit
// at the outermost end, and a table freed inside a batch writes nothing.
TEST(SQLiteEditTable, ABatchWritesItsChangesAtItsEnd)
{
    const std::string file = EditableFile("SQLiteEditTable-batch");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    t.BeginBatch();
    t.BeginBatch();
    t.First();
    t.Delete();
    t.Edit();
    t.FieldByName("Name")->SetAsString("TWO");
    t.Post();
    t.EndBatch();
    EXPECT_EQ(Names(file), (std::vector<std::string>{"one", "two"}));
    t.EndBatch();
    EXPECT_EQ(Names(file), (std::vector<std::string>{"TWO"}));
    t.EndBatch();  // unpaired: nothing
    t.Delete();
    EXPECT_TRUE(Names(file).empty());

    // Several deletions in one batch (one statement run again) all reach the file.
    const std::string both = EditableFile("SQLiteEditTable-batch-deletions");
    TSQLiteEditTable b;
    b.SetDatabaseFile(both);
    b.SetTableName("T");
    b.Open();
    b.BeginBatch();
    b.Last();
    b.Delete();
    b.First();
    b.Delete();
    EXPECT_EQ(Names(both), (std::vector<std::string>{"one", "two"}));
    b.EndBatch();
    EXPECT_TRUE(Names(both).empty());

    const std::string other = EditableFile("SQLiteEditTable-batch-freed");
    {
        TSQLiteEditTable u;
        u.SetDatabaseFile(other);
        u.SetTableName("T");
        u.Open();
        u.BeginBatch();
        u.First();
        u.Delete();
    }
    EXPECT_EQ(Names(other), (std::vector<std::string>{"one", "two"}));
}

// Records deleted by bookmarks leave the file in one transaction: when the
// file refuses one row, no row and no record goes (inside a caller's batch
// too, whose other changes still reach the file); otherwise all go.
TEST(SQLiteEditTable, DeletingRecordsByBookmarksIsAllOrNothing)
{
    for (bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "alone");
        const std::string file = EditableFile(inBatch ? "SQLiteEditTable-delete-records-batch" : "SQLiteEditTable-delete-records");
        ExecuteSQLiteScript(file, "INSERT INTO T VALUES (3, 'three', NULL);"
                                  "CREATE TABLE Kept (Id INTEGER);"
                                  "CREATE TRIGGER Keep BEFORE DELETE ON T WHEN old.Id IN (SELECT Id FROM Kept) "
                                  "BEGIN SELECT RAISE(ABORT, 'kept'); END;"
                                  "INSERT INTO Kept VALUES (3);");
        TSQLiteEditTable t;
        t.SetDatabaseFile(file);
        t.SetTableName("T");
        t.Open();
        std::vector<TBookmark> all;
        for (t.First(); !t.Eof(); t.Next()) all.push_back(t.GetBookmark());
        if (inBatch) {
            t.BeginBatch();
            t.First();
            t.Edit();
            t.FieldByName("Name")->SetAsString("ONE");
            t.Post();
        }
        EXPECT_THROW(t.DeleteRecords(all), EDatabaseError);
        EXPECT_EQ(t.RecordCount(), 3);
        if (inBatch) t.EndBatch();
        EXPECT_EQ(Names(file), (std::vector<std::string>{inBatch ? "ONE" : "one", "two", "three"}));
        ExecuteSQLiteScript(file, "DELETE FROM Kept;");
        EXPECT_EQ(t.DeleteRecords({all[0], all[2]}), 2);
        EXPECT_EQ(Names(file), (std::vector<std::string>{"two"}));
        EXPECT_EQ(t.FieldByName("Name")->AsString(), "two");
        t.Delete();
        EXPECT_TRUE(Names(file).empty());
    }
}

// A caller's batch whose commit the file refuses (another connection reads
// the file): the records deleted in it, one by Delete and others by
// bookmarks, come back in memory with their values, places and bookmarks,
// as the file kept their rows; the next deletion reaches the file.
TEST(SQLiteEditTable, ARefusedCommitOfACallersBatchBringsTheDeletedRecordsBack)
{
    const std::string file = EditableFile("SQLiteEditTable-refused-commit");
    ExecuteSQLiteScript(file, "INSERT INTO T VALUES (3, 'three', NULL); INSERT INTO T VALUES (4, 'four', NULL);");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    std::vector<TBookmark> all;
    for (t.First(); !t.Eof(); t.Next()) all.push_back(t.GetBookmark());
    tectest::TSQLiteReadLock reader(file, "T");
    ASSERT_TRUE(reader.Held());
    t.BeginBatch();
    t.GotoBookmark(all[1]);
    t.Delete();
    EXPECT_EQ(t.DeleteRecords({all[0], all[3]}), 2);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_THROW(t.EndBatch(), EDatabaseError);
    reader.Release();
    EXPECT_EQ(Names(file), (std::vector<std::string>{"one", "two", "three", "four"}));
    std::vector<std::string> shown;
    for (t.First(); !t.Eof(); t.Next()) shown.push_back(t.FieldByName("Name")->AsString());
    EXPECT_EQ(shown, Names(file));
    for (const TBookmark& mark : all) EXPECT_TRUE(t.BookmarkValid(mark));
    EXPECT_EQ(t.DeleteRecords({all[1]}), 1);
    EXPECT_EQ(Names(file), (std::vector<std::string>{"one", "three", "four"}));
}

namespace {

std::vector<std::string> Shown(TDataSet& t)
{
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("Name")->AsString());
    return out;
}

} // namespace

// A caller's batch whose commit the file refuses undoes its posts in memory
// too: an edited record reads as stored, an inserted one goes (its rowid,
// which the file hands out again, must name no record), and the next
// changes reach the rows they are made on.
TEST(SQLiteEditTable, ARefusedCommitUndoesTheBatchsPostsAndInserts)
{
    const std::string file = EditableFile("SQLiteEditTable-refused-posts");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    tectest::TSQLiteReadLock reader(file, "T");
    ASSERT_TRUE(reader.Held());
    t.BeginBatch();
    t.First();
    t.Edit();
    t.FieldByName("Name")->SetAsString("ONE");
    t.Post();
    t.Append();
    t.FieldByName("Name")->SetAsString("phantom");
    t.Post();
    t.Edit();
    t.FieldByName("Name")->SetAsString("phantom, edited");
    t.Post();
    EXPECT_THROW(t.EndBatch(), EDatabaseError);
    reader.Release();
    EXPECT_EQ(Shown(t), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Names(file), Shown(t));
    t.Append();
    t.FieldByName("Name")->SetAsString("real");
    t.Post();
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t.FieldByName("Name")->SetAsString(t.FieldByName("Name")->AsString() + "!");
        t.Post();
    }
    EXPECT_EQ(Shown(t), (std::vector<std::string>{"one!", "two!", "real!"}));
    EXPECT_EQ(Names(file), Shown(t));
}

// A commit refused while an edit is open on a record the batch inserted or
// posted: the edit goes with the batch (it never lands on another record),
// and the cursor stands on a record that exists.
TEST(SQLiteEditTable, ARefusedCommitCancelsAnEditOfARecordTheBatchChanged)
{
    for (bool inserted : {true, false}) {
        SCOPED_TRACE(inserted ? "edit of an inserted record" : "edit of a posted record");
        const std::string file = EditableFile(inserted ? "SQLiteEditTable-refused-open-ins" : "SQLiteEditTable-refused-open-post");
        TSQLiteEditTable t;
        t.SetDatabaseFile(file);
        t.SetTableName("T");
        t.Open();
        tectest::TSQLiteReadLock reader(file, "T");
        ASSERT_TRUE(reader.Held());
        t.BeginBatch();
        if (inserted) {
            t.Append();
            t.FieldByName("Name")->SetAsString("phantom");
        } else {
            t.First();
            t.Edit();
            t.FieldByName("Name")->SetAsString("ONE (refused)");
        }
        t.Post();
        t.Edit();
        t.FieldByName("Name")->SetAsString("edited");
        EXPECT_THROW(t.EndBatch(), EDatabaseError);
        reader.Release();
        EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
        EXPECT_GE(t.RecNo(), 1);
        t.Post();  // nothing open: stores nothing
        t.Edit();
        t.Post();
        EXPECT_EQ(Shown(t), (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(Names(file), Shown(t));
    }
}

// While a batch is open the table stays on its file and table: pointing it
// elsewhere is refused (the batch's connection and statements belong to the
// first), and nothing reaches the other file or table.
TEST(SQLiteEditTable, ChangingTheFileOrTableInsideABatchIsRefused)
{
    const std::string file = EditableFile("SQLiteEditTable-switch-a");
    const std::string other = EditableFile("SQLiteEditTable-switch-b");
    ExecuteSQLiteScript(file, "CREATE TABLE U (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL, Pic BLOB);"
                              "INSERT INTO U VALUES (1, 'u1', NULL), (2, 'u2', NULL);");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    t.BeginBatch();
    t.Last();
    t.Delete();
    EXPECT_THROW(t.SetTableName("U"), EDatabaseError);
    EXPECT_THROW(t.SetDatabaseFile(other), EDatabaseError);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.TableName(), "T");
    EXPECT_EQ(t.DatabaseFile(), file);
    t.First();
    t.Edit();
    t.FieldByName("Name")->SetAsString("ONE");
    t.Post();
    t.EndBatch();
    EXPECT_EQ(Names(file), (std::vector<std::string>{"ONE"}));
    EXPECT_EQ(Names(other), (std::vector<std::string>{"one", "two"}));
    t.SetTableName("U");  // the batch is over
    t.Open();
    EXPECT_EQ(Shown(t), (std::vector<std::string>{"u1", "u2"}));
}

// A new record names only the columns given a value: the file fills the
// others with their DEFAULT (a NOT NULL DEFAULT column no longer refuses
// every append), and the record reads the row as stored.
TEST(SQLiteEditTable, AnAppendLeavesTheFileItsColumnDefaults)
{
    const std::string file = (tectest::ScratchDir("SQLiteEditTable-defaults") / "t.db").string();
    ExecuteSQLiteScript(file, "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT, Kind TEXT DEFAULT 'standard',"
                              " N INTEGER NOT NULL DEFAULT 0);");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    t.Append();
    t.FieldByName("Name")->SetAsString("new");
    ASSERT_NO_THROW(t.Post());
    EXPECT_EQ(t.FieldByName("Id")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Kind")->AsString(), "standard");
    EXPECT_EQ(t.FieldByName("N")->AsInteger(), 0);
    EXPECT_FALSE(t.FieldByName("N")->IsNull());
    t.Append();  // nothing given at all
    t.FieldByName("Name")->SetAsString("x");
    t.FieldByName("Name")->Clear();
    ASSERT_NO_THROW(t.Post());
    t.Append();
    t.FieldByName("Kind")->SetAsString("special");
    t.FieldByName("N")->SetAsInteger(5);
    t.Post();
    TSQLiteQuery q;
    q.SetDatabaseFile(file);
    q.SQL().Add("SELECT Id || ':' || ifnull(Name, '-') || ':' || Kind || ':' || N AS R FROM T ORDER BY Id");
    q.Open();
    std::string rows;
    for (q.First(); !q.Eof(); q.Next()) rows += q.FieldByName("R")->AsString() + " ";
    EXPECT_EQ(rows, "1:new:standard:0 2:-:standard:0 3:-:special:5 ");
}

// A view has no rowids: opening it for editing raises EDatabaseError (it
// raised a variant error no caller expects); the table under it still opens.
TEST(SQLiteEditTable, AViewIsRefusedWithADatabaseError)
{
    const std::string file = EditableFile("SQLiteEditTable-view");
    ExecuteSQLiteScript(file, "CREATE VIEW V AS SELECT Id, Name FROM T;");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("V");
    EXPECT_THROW(t.Open(), EDatabaseError);
    EXPECT_FALSE(t.Active());
    t.SetTableName("T");
    t.Open();
    EXPECT_EQ(Shown(t), (std::vector<std::string>{"one", "two"}));
}

// A caller's batch begun before the table opened, or while it was read-only,
// is still one transaction: the table's changes in it reach the file at its
// end, and a deletion of several records the file refuses one of keeps all.
TEST(SQLiteEditTable, ABatchBegunBeforeTheTableCouldWriteIsOneTransaction)
{
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "begun read-only" : "begun closed");
        const std::string file = EditableFile(readOnly ? "SQLiteEditTable-late-batch-ro" : "SQLiteEditTable-late-batch");
        ExecuteSQLiteScript(file, "INSERT INTO T VALUES (3, 'three', NULL); INSERT INTO T VALUES (4, 'four', NULL);"
                                  "CREATE TRIGGER Keep BEFORE DELETE ON T WHEN old.Id = 2 "
                                  "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
        TSQLiteEditTable t;
        t.SetDatabaseFile(file);
        t.SetTableName("T");
        if (readOnly) {
            t.Open();
            t.SetReadOnly(true);
        }
        t.BeginBatch();
        if (readOnly) t.SetReadOnly(false);
        else t.Open();
        std::vector<TBookmark> marks;
        for (int id : {1, 2, 4}) {
            t.SetRecNo(id);
            marks.push_back(t.GetBookmark());
        }
        EXPECT_THROW(t.DeleteRecords(marks), EDatabaseError);
        EXPECT_EQ(Shown(t), (std::vector<std::string>{"one", "two", "three", "four"}));
        EXPECT_EQ(Names(file), Shown(t));
        t.SetRecNo(3);
        t.Delete();
        EXPECT_EQ(Names(file), (std::vector<std::string>{"one", "two", "three", "four"}));
        t.EndBatch();
        EXPECT_EQ(Names(file), (std::vector<std::string>{"one", "two", "four"}));
        EXPECT_EQ(Names(file), Shown(t));
    }
}

// Closed and opened again inside a caller's batch, the table reads its rows
// as the batch left them; the commit stores what it shows, and a refused
// commit shows the rows as the file kept them.
TEST(SQLiteEditTable, ReadingAgainInsideABatchShowsTheBatchsChanges)
{
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "commit refused" : "committed");
        const std::string file = EditableFile(refused ? "SQLiteEditTable-reopen-refused" : "SQLiteEditTable-reopen");
        ExecuteSQLiteScript(file, "INSERT INTO T VALUES (3, 'three', NULL);");
        TSQLiteEditTable t;
        t.SetDatabaseFile(file);
        t.SetTableName("T");
        t.Open();
        t.BeginBatch();
        t.SetRecNo(3);
        t.Delete();
        t.Close();
        t.Open();
        EXPECT_EQ(Shown(t), (std::vector<std::string>{"one", "two"}));
        t.First();
        t.Edit();
        t.FieldByName("Name")->SetAsString("ONE");
        t.Post();
        std::optional<tectest::TSQLiteReadLock> reader;
        if (refused) {
            reader.emplace(file, "T");
            ASSERT_TRUE(reader->Held());
            EXPECT_THROW(t.EndBatch(), EDatabaseError);
            reader.reset();
        } else {
            t.EndBatch();
        }
        EXPECT_EQ(Names(file), refused ? (std::vector<std::string>{"one", "two", "three"})
                                       : (std::vector<std::string>{"ONE", "two"}));
        EXPECT_EQ(Names(file), Shown(t));
    }
}

// A setup script creates the file and its rows, blobs included; a refused
// script raises naming the file and leaves what an earlier script wrote.
TEST(SQLiteScript, CreatesTheFileAndRaisesNamingItOnAFault)
{
    const std::string file = (tectest::ScratchDir("SQLiteScript") / "script.db").string();
    ExecuteSQLiteScript(file, "CREATE TABLE T (Id INTEGER, Name TEXT, Pic BLOB);"
                              "INSERT INTO T VALUES (1, 'a', X'00FF41'), (2, 'b', NULL);");
    TSQLiteTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("Pic")->AsString(), std::string("\x00\xFF\x41", 3));
    t.Close();
    try {
        ExecuteSQLiteScript(file, "INSERT INTO Missing VALUES (1);");
        FAIL() << "no error raised";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
}

// A query sorted again keeps its records when the rows are the same: equal
// rows keep their stored order, so each bookmark still finds its own
// record; rows changed in the file replace the records.
TEST_F(SQLiteDataSetTest, EqualRowsKeepTheirRecordsWhenSortedAgain)
{
    const std::string own = (dir / "dups.db").string();
    ExecuteSQLiteScript(own, "CREATE TABLE T (A INTEGER, B TEXT);"
                             "INSERT INTO T VALUES (1, 'x'), (2, 'y'), (1, 'x'), (3, 'z'), (1, 'x'), (NULL, 'ж');");
    TSQLiteQuery q;
    q.SetDatabaseFile(own);
    q.SQL().Add("SELECT * FROM T");
    q.Open();
    std::vector<TBookmark> marks;
    for (q.First(); !q.Eof(); q.Next()) marks.push_back(q.GetBookmark());
    q.SetIndexFieldNames("B DESC");
    EXPECT_EQ(q.RecordCount(), 6);
    // x, x, x take the places after ж, z and y in their stored order.
    for (int stored : {0, 2, 4}) {
        q.GotoBookmark(marks[static_cast<std::size_t>(stored)]);
        EXPECT_EQ(q.RecNo(), 4 + stored / 2) << stored;
    }
    q.GotoBookmark(marks[5]);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_TRUE(q.FieldByName("A")->IsNull());

    ExecuteSQLiteScript(own, "UPDATE T SET B = 'w' WHERE A = 2;");
    q.SetIndexFieldNames("B ASC");
    std::vector<std::string> texts;
    for (q.First(); !q.Eof(); q.Next()) texts.push_back(q.FieldByName("B")->AsString());
    EXPECT_EQ(texts, (std::vector<std::string>{"w", "x", "x", "x", "z", "ж"}));
}

namespace {

// Title -> Num of every row of T in the file, read through a connection of
// its own.
std::map<std::string, int64_t> StoredNums(const std::string& file)
{
    TSQLiteQuery q;
    q.SetDatabaseFile(file);
    q.SQL().Add("SELECT Title, Num FROM T");
    q.Open();
    std::map<std::string, int64_t> out;
    for (q.First(); !q.Eof(); q.Next()) out[q.FieldByName("Title")->AsString()] = q.FieldByName("Num")->AsLargeInt();
    return out;
}

// Title:Num of every row of T in rowid order, read through a connection of
// its own.
std::string StoredRows(const std::string& file)
{
    TSQLiteQuery q;
    q.SetDatabaseFile(file);
    q.SQL().Add("SELECT Title, Num FROM T ORDER BY _rowid_");
    q.Open();
    std::string out;
    for (q.First(); !q.Eof(); q.Next())
        out += (out.empty() ? "" : " ") + q.FieldByName("Title")->AsString() + ":" + q.FieldByName("Num")->AsString();
    return out;
}

} // namespace

// Each record is written back to the row it was read from, whatever order
// the database answers a bare rowid query in (an index on Title makes it
// answer in index order), whatever order the records are shown in, and
// whatever a column called "rowid" holds.
TEST(SQLiteEditTable, EditsAndDeletionsReachTheRowTheRecordWasReadFrom)
{
    struct Case {
        const char* name;
        const char* create;
        const char* indexName;
    } cases[] = {
        {"index", "CREATE TABLE T (Title TEXT, Num INTEGER); CREATE INDEX ByTitle ON T (Title);", ""},
        {"primary-key", "CREATE TABLE T (Id INTEGER PRIMARY KEY, Title TEXT, Num INTEGER); CREATE INDEX ByTitle ON T (Title);", ""},
        {"sorted-at-open", "CREATE TABLE T (Title TEXT, Num INTEGER); CREATE INDEX ByTitle ON T (Title);", "ByTitle"},
        {"rowid-column", "CREATE TABLE T (rowid TEXT, Title TEXT, Num INTEGER);", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (tectest::ScratchDir(std::string("SQLiteEditTable-rows-") + c.name) / "t.db").string();
        std::string rows = c.create;
        const bool rowidColumn = std::string(c.name) == "rowid-column";
        for (auto [title, num] : {std::pair{"d", 4}, {"a", 1}, {"c", 3}, {"b", 2}})
            rows += std::string(" INSERT INTO T (") + (rowidColumn ? "rowid, " : "") + "Title, Num) VALUES (" +
                    (rowidColumn ? "'x', " : "") + "'" + title + "', " + std::to_string(num) + ");";
        ExecuteSQLiteScript(file, rows);
        TSQLiteEditTable t;
        t.SetDatabaseFile(file);
        t.SetTableName("T");
        t.SetIndexName(c.indexName);
        t.Open();
        ASSERT_TRUE(t.Locate("Title", TFieldValue(std::string("a"))));
        t.Edit();
        t.FieldByName("Num")->SetAsInteger(100);
        t.Post();
        EXPECT_EQ(StoredRows(file), "d:4 a:100 c:3 b:2");
        ASSERT_TRUE(t.Locate("Title", TFieldValue(std::string("c"))));
        t.Delete();
        EXPECT_EQ(StoredRows(file), "d:4 a:100 b:2");
    }
}

// A posted record holds what the file stored: the rowid given to an
// INTEGER PRIMARY KEY left empty, and after a new key the record's later
// changes still reach its row.  A row another connection removed is
// reported, the record staying in edit.
TEST(SQLiteEditTable, APostedRecordHoldsTheRowAsStored)
{
    const std::string file = (tectest::ScratchDir("SQLiteEditTable-stored") / "t.db").string();
    ExecuteSQLiteScript(file, "CREATE TABLE T (Id INTEGER PRIMARY KEY, Title TEXT, Num INTEGER DEFAULT 7);"
                              "INSERT INTO T VALUES (1, 'a', 1), (2, 'b', 2);");
    TSQLiteEditTable t;
    t.SetDatabaseFile(file);
    t.SetTableName("T");
    t.Open();
    t.Append();
    t.FieldByName("Title")->SetAsString("c");
    t.Post();
    EXPECT_EQ(t.FieldByName("Id")->AsInteger(), 3);
    EXPECT_EQ(t.FieldByName("Num")->AsInteger(), 7) << "a field left empty takes the column's DEFAULT";

    t.First();
    t.Edit();
    t.FieldByName("Id")->SetAsInteger(10);
    t.Post();
    t.Edit();
    t.FieldByName("Num")->SetAsInteger(11);
    t.Post();
    EXPECT_EQ(StoredNums(file)["a"], 11);

    ExecuteSQLiteScript(file, "DELETE FROM T WHERE Title = 'b';");
    ASSERT_TRUE(t.Locate("Title", TFieldValue(std::string("b"))));
    t.Edit();
    t.FieldByName("Num")->SetAsInteger(22);
    EXPECT_THROW(t.Post(), EDatabaseError);
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("Num")->AsInteger(), 2);
}

namespace EditTableModel {

struct Rec {
    int Id;
    int Val;
    std::string Note;
};

// The plain list: records in the order added, shown through the filter
// (Val % 3 != 0) and a stable sort by Val.
struct Model {
    std::vector<Rec> Records;
    bool Sorted = false, Filtered = false;
    std::vector<int> Shown() const
    {
        std::vector<Rec> v;
        for (const Rec& r : Records)
            if (!Filtered || r.Val % 3 != 0) v.push_back(r);
        if (Sorted) std::stable_sort(v.begin(), v.end(), [](const Rec& a, const Rec& b) { return a.Val < b.Val; });
        std::vector<int> out;
        for (const Rec& r : v) out.push_back(r.Id);
        return out;
    }
    Rec& Find(int id) { return *std::find_if(Records.begin(), Records.end(), [id](const Rec& r) { return r.Id == id; }); }
    void Erase(int id) { std::erase_if(Records, [id](const Rec& r) { return r.Id == id; }); }
    std::string ShownText()
    {
        std::string s;
        for (int id : Shown()) s += Text(Find(id));
        return s;
    }
    std::string StoredText() const
    {
        std::vector<Rec> v = Records;
        std::sort(v.begin(), v.end(), [](const Rec& a, const Rec& b) { return a.Id < b.Id; });
        std::string s;
        for (const Rec& r : v) s += Text(r);
        return s;
    }
    static std::string Text(const Rec& r) { return std::to_string(r.Id) + ":" + std::to_string(r.Val) + ":" + r.Note + " "; }
};

std::string ShownText(TDataSet& ds)
{
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next())
        s += Model::Text({static_cast<int>(ds.FieldByName("Id")->AsInteger()), static_cast<int>(ds.FieldByName("Val")->AsInteger()),
                          ds.FieldByName("Note")->AsString()});
    return s;
}

std::string StoredText(const std::string& file)
{
    TSQLiteQuery q;
    q.SetDatabaseFile(file);
    q.SQL().Add("SELECT * FROM T ORDER BY Id");
    q.Open();
    return ShownText(q);
}

// One random session on a data set: appends, edits, deletions by bookmarks
// (stale and hidden ones among them) and single deletions whose BeforeDelete
// handlers stamp the record asked about, edit another one or append without
// posting, walk the records, or refuse; sorts and filters; on a file, batches
// that read the table again inside or whose commit the file refuses (a row
// trigger rolls the whole transaction back).  Memory, the file and the plain
// list are compared after every step.
class Session {
public:
    Session(TCustomMemDataSet& ds, const std::string& file, unsigned seed) : FDs(ds), FFile(file), FRng(seed)
    {
        ds.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("Val")->AsInteger() % 3 != 0; };
    }
    void Step()
    {
        const unsigned op = Draw(FFile.empty() ? 9 : 10);
        if (op >= 8) Meddled();
        else if (op <= 1) Append();
        else if (op == 2) EditOne();
        else if (op == 3) DeleteMarked();
        else if (op == 4) DeleteOne();
        else if (op == 5) Sort();
        else if (op == 6) Filter();
        else if (op == 7 && !FFile.empty()) Batch();
        else Meddled();
    }
    void Check()
    {
        ASSERT_EQ(ShownText(FDs), FModel.ShownText()) << FLog;
        if (!FFile.empty()) {
            ASSERT_EQ(StoredText(FFile), FModel.StoredText()) << FLog;
        }
    }

private:
    int Draw(int n) { return static_cast<int>(FRng() % static_cast<unsigned>(n)); }
    int CurrentId() { return static_cast<int>(FDs.FieldByName("Id")->AsInteger()); }
    // Puts the cursor on a random shown record; false when none is shown.
    bool GoToAny()
    {
        if (FDs.IsEmpty()) return false;
        FDs.SetRecNo(1 + Draw(FDs.RecordCount()));
        return true;
    }
    void PostNew(int val)
    {
        FDs.Append();
        FDs.FieldByName("Id")->SetAsInteger(FNext);
        FDs.FieldByName("Val")->SetAsInteger(val);
        FModel.Records.push_back({FNext++, val, ""});
    }
    void Append()
    {
        PostNew(Draw(10));
        FDs.Post();
        FLog += "A ";
    }
    void EditOne()
    {
        if (!GoToAny()) return;
        const int id = CurrentId(), val = Draw(10);
        FDs.Edit();
        FDs.FieldByName("Val")->SetAsInteger(val);
        FDs.Post();
        FModel.Find(id).Val = val;
        FLog += "E" + std::to_string(id) + " ";
    }
    void DeleteMarked()
    {
        if (FDs.IsEmpty()) return;
        std::vector<TBookmark> marks;
        std::vector<int> ids;
        for (int i = 0, k = 1 + Draw(4); i < k; ++i) {
            GoToAny();
            marks.push_back(FDs.GetBookmark());
            ids.push_back(CurrentId());
            FHistory.emplace_back(ids.back(), marks.back());
        }
        // An earlier bookmark: of a deleted record, a hidden one or a shown one.
        if (!FHistory.empty()) {
            const auto& [id, mark] = FHistory[static_cast<std::size_t>(Draw(static_cast<int>(FHistory.size())))];
            marks.push_back(mark);
            ids.push_back(id);
        }
        const std::vector<int> shown = FModel.Shown();
        std::vector<int> asked;  // in the order shown
        for (int id : shown)
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) asked.push_back(id);
        int other = -1;
        for (int id : shown)
            if (std::find(asked.begin(), asked.end(), id) == asked.end()) other = id;
        const int mode = Draw(4), refuseAt = Draw(static_cast<int>(asked.size()) + 2), val = Draw(10);
        TBookmark otherMark;
        if (other >= 0) {
            for (int r = 0; r < static_cast<int>(shown.size()); ++r)
                if (shown[static_cast<std::size_t>(r)] == other) FDs.SetRecNo(r + 1);
            otherMark = FDs.GetBookmark();
        }
        int calls = 0;
        FDs.BeforeDelete = [&](rtl::TObject*) {
            ++calls;
            if (calls == refuseAt) throw EDatabaseError("refused");
            if (mode == 1) {
                FDs.Edit();
                FDs.FieldByName("Note")->SetAsString("s" + std::to_string(calls));
            } else if (mode == 2 && calls == 1) {
                PostNew(val);
            } else if (mode == 3 && calls == 1 && other >= 0) {
                FDs.GotoBookmark(otherMark);
                FDs.Edit();
                FDs.FieldByName("Note")->SetAsString("o");
            }
        };
        GoToAny();
        const bool refused = refuseAt >= 1 && refuseAt <= static_cast<int>(asked.size());
        if (refused) EXPECT_THROW(FDs.DeleteRecords(marks), EDatabaseError);
        else EXPECT_EQ(FDs.DeleteRecords(marks), static_cast<int>(asked.size()));
        FDs.BeforeDelete = nullptr;
        const int done = refused ? refuseAt - 1 : static_cast<int>(asked.size());
        if (mode == 1)
            for (int i = 0; i < done; ++i) FModel.Find(asked[static_cast<std::size_t>(i)]).Note = "s" + std::to_string(i + 1);
        if (mode == 3 && done > 0 && other >= 0) FModel.Find(other).Note = "o";
        if (!refused)
            for (int id : asked) FModel.Erase(id);
        FLog += "D" + std::to_string(mode) + (refused ? "r" + std::to_string(refuseAt) : "") + " ";
        EXPECT_EQ(FDs.State(), TDataSetState::dsBrowse) << FLog;
    }
    void DeleteOne()
    {
        if (!GoToAny()) return;
        const int id = CurrentId(), mode = Draw(4), val = Draw(10);
        const std::vector<int> shown = FModel.Shown();
        const int other = shown.front() != id ? shown.front() : shown.back();
        FDs.BeforeDelete = [&](rtl::TObject*) {
            if (mode == 1) {
                for (FDs.First(); !FDs.Eof(); FDs.Next()) {
                }
            } else if (mode == 2 && other != id) {
                FDs.First();
                if (CurrentId() != other) FDs.Last();
                FDs.Edit();
                FDs.FieldByName("Note")->SetAsString("o");
            } else if (mode == 3) {
                PostNew(val);
            }
        };
        FDs.Delete();
        FDs.BeforeDelete = nullptr;
        if (mode == 2 && other != id) FModel.Find(other).Note = "o";
        FModel.Erase(id);
        FLog += "X" + std::to_string(mode) + " ";
        EXPECT_EQ(FDs.State(), TDataSetState::dsBrowse) << FLog;
    }
    // Handlers on every Before / After event that look at another record and
    // come back (as a duplicate check does) and, on BeforeScroll, stamp the
    // record being left and leave the edit open; then one of Post, Cancel,
    // a move, Insert or Edit.  Only the stamps may change a record.
    void Meddled()
    {
        std::vector<int> stamped;
        bool busy = false;
        const int lookFor = 1 + Draw(FNext);
        // Only a handler run while the edit ends may end it itself.
        auto lookAround = [&](bool whileEnding) {
            return [&, whileEnding](rtl::TObject*) {
            if (busy || (FDs.State() != TDataSetState::dsBrowse && !whileEnding)) return;
            const rtl::TRestoreOnExit<bool> inHandler(busy, true);
            const TBookmark back = FDs.GetBookmark();
            if (Draw(2) == 0) FDs.Locate("Id", TFieldValue(int64_t(lookFor)));
            else for (FDs.First(); !FDs.Eof(); FDs.Next()) {}
            if (FDs.BookmarkValid(back)) FDs.GotoBookmark(back);
            };
        };
        const bool stamps = Draw(3) == 0;
        TDataSet& ds = FDs;
        for (rtl::TNotifyEvent* event : {&ds.BeforePost, &ds.AfterPost, &ds.BeforeCancel, &ds.AfterCancel, &ds.BeforeScroll,
                                         &ds.AfterScroll, &ds.BeforeInsert, &ds.AfterInsert, &ds.BeforeEdit, &ds.AfterEdit,
                                         &ds.BeforeDelete, &ds.AfterDelete})
            if (Draw(2) == 0) *event = lookAround(event == &ds.BeforePost || event == &ds.BeforeCancel);
        if (stamps)
            FDs.BeforeScroll = [&](rtl::TObject*) {
                if (busy || FDs.IsEmpty() || FDs.State() != TDataSetState::dsBrowse) return;
                stamped.push_back(CurrentId());
                FDs.Edit();
                FDs.FieldByName("Note")->SetAsString("l");
            };
        const int op = Draw(6), val = Draw(10);
        const bool any = GoToAny();
        const int id = any ? CurrentId() : -1;
        std::string log = "M" + std::to_string(op) + (stamps ? "s" : "") + " ";
        if (op == 0 && any) {  // Edit, Post
            FDs.Edit();
            FDs.FieldByName("Val")->SetAsInteger(val);
            FDs.Post();
            FModel.Find(id).Val = val;
        } else if (op == 1 && any) {  // Edit, Cancel
            FDs.Edit();
            FDs.FieldByName("Val")->SetAsInteger(val);
            FDs.Cancel();
        } else if (op == 2 && any) {  // Edit, then a move posts it
            FDs.Edit();
            FDs.FieldByName("Val")->SetAsInteger(val);
            FModel.Find(id).Val = val;
            const int distance = std::array<int, 5>{1, -1, INT_MAX, INT_MIN, 0}[static_cast<std::size_t>(Draw(5))];
            if (distance == 0) FDs.Post();
            else FDs.MoveBy(distance);
        } else if (op == 3) {  // Insert, Post
            FDs.Insert();
            FDs.FieldByName("Id")->SetAsInteger(FNext);
            FDs.FieldByName("Val")->SetAsInteger(val);
            const auto at = any ? std::find_if(FModel.Records.begin(), FModel.Records.end(), [id](const Rec& r) { return r.Id == id; })
                                : FModel.Records.end();
            FModel.Records.insert(at, {FNext++, val, ""});
            FDs.Post();
        } else if (op == 4) {  // Insert, Cancel
            FDs.Insert();
            FDs.FieldByName("Val")->SetAsInteger(val);
            FDs.Cancel();
        } else if (any) {  // moves
            FDs.MoveBy(std::array<int, 4>{INT_MAX, INT_MIN, 2, -2}[static_cast<std::size_t>(Draw(4))]);
            GoToAny();
        }
        for (rtl::TNotifyEvent* event : {&ds.BeforePost, &ds.AfterPost, &ds.BeforeCancel, &ds.AfterCancel, &ds.BeforeScroll,
                                         &ds.AfterScroll, &ds.BeforeInsert, &ds.AfterInsert, &ds.BeforeEdit, &ds.AfterEdit,
                                         &ds.BeforeDelete, &ds.AfterDelete})
            *event = nullptr;
        for (int s : stamped) FModel.Find(s).Note = "l";
        FLog += log;
        EXPECT_EQ(FDs.State(), TDataSetState::dsBrowse) << FLog;
    }
    void Sort()
    {
        FModel.Sorted = !FModel.Sorted;
        FDs.SetSort(FModel.Sorted ? "Val" : "");
        FLog += FModel.Sorted ? "S1 " : "S0 ";
    }
    void Filter()
    {
        FModel.Filtered = !FModel.Filtered;
        FDs.SetFiltered(FModel.Filtered);
        FLog += FModel.Filtered ? "F1 " : "F0 ";
    }
    void Batch()
    {
        const Model before = FModel;
        const bool reread = Draw(3) == 0, refused = Draw(2) == 0;
        FDs.BeginBatch();
        for (int i = 0, k = 1 + Draw(3); i < k; ++i) {
            const int op = Draw(3);
            if (op == 0) Append();
            else if (op == 1) EditOne();
            else if (GoToAny()) {
                FModel.Erase(CurrentId());
                FDs.Delete();
            }
            if (reread && i == 0) {
                FDs.Close();
                FDs.Open();
                FHistory.clear();
                // Read again in the file's order: by rowid, which follows the Ids.
                std::stable_sort(FModel.Records.begin(), FModel.Records.end(),
                                 [](const Rec& a, const Rec& b) { return a.Id < b.Id; });
            }
        }
        if (refused && GoToAny()) {
            FDs.Edit();
            FDs.FieldByName("Note")->SetAsString("rollback");
            EXPECT_THROW(FDs.Post(), EDatabaseError);
            FDs.Cancel();
            EXPECT_THROW(FDs.EndBatch(), EDatabaseError);
            FModel = before;
            FHistory.clear();
            if (reread)
                std::stable_sort(FModel.Records.begin(), FModel.Records.end(),
                                 [](const Rec& a, const Rec& b) { return a.Id < b.Id; });
        } else {
            FDs.EndBatch();
        }
        FLog += std::string("B") + (reread ? "o" : "") + (refused ? "r" : "") + " ";
    }

    TCustomMemDataSet& FDs;
    std::string FFile;
    std::mt19937 FRng;
    Model FModel;
    int FNext = 1;
    std::vector<std::pair<int, TBookmark>> FHistory;
    std::string FLog;
};

} // namespace EditTableModel

TEST(DataSetModel, RandomDeletionsWithMeddlingHandlersAndRefusedBatchesMatchAPlainList)
{
    using namespace EditTableModel;
    for (bool onFile : {false, true}) {
        for (unsigned seed = 1; seed <= (onFile ? 12u : 200u) && !HasFailure(); ++seed) {
            SCOPED_TRACE((onFile ? "file, seed " : "memory, seed ") + std::to_string(seed));
            std::unique_ptr<TCustomMemDataSet> ds;
            std::string file;
            if (onFile) {
                file = (tectest::ScratchDir("DataSetModel-" + std::to_string(seed)) / "t.db").string();
                ExecuteSQLiteScript(file, "CREATE TABLE T (Id INTEGER, Val INTEGER, Note TEXT);"
                                          "CREATE TRIGGER RollBack BEFORE UPDATE ON T WHEN new.Note = 'rollback' "
                                          "BEGIN SELECT RAISE(ROLLBACK, 'rolled back'); END;");
                auto table = std::make_unique<TSQLiteEditTable>();
                table->SetDatabaseFile(file);
                table->SetTableName("T");
                ds = std::move(table);
            } else {
                auto mem = std::make_unique<TMemDataSet>();
                mem->AddFieldDef("Id", TFieldType::ftInteger);
                mem->AddFieldDef("Val", TFieldType::ftInteger);
                mem->AddFieldDef("Note", TFieldType::ftString, 10);
                ds = std::move(mem);
            }
            ds->Open();
            Session session(*ds, file, seed);
            for (int step = 0; step < 30 && !HasFailure(); ++step) {
                session.Step();
                session.Check();
            }
        }
    }
}
