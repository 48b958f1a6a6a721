// TSQLiteEditTable: an SQLite table that can be edited through the data set
// (Edit / Insert / Append / Post / Delete); every posted change and every
// deletion is written to the file at once, by the row's rowid.
//
// The rule a caller must know: a change that the database refuses (a
// constraint, a locked or read-only file) raises EDatabaseError from Post
// or Delete and leaves the records as they were, so Cancel returns to the
// stored values.  ReadOnly makes it behave as TSQLiteTable.
//
//   db::TSQLiteEditTable t;
//   t.SetDatabaseFile("/tmp/a.db"); t.SetTableName("T"); t.Open();
//   t.Edit(); t.FieldByName("Name")->SetAsString("x"); t.Post();  // UPDATE
#pragma once

#include <map>
#include <memory>

#include "platform/db/SQLiteDataSet.h"

namespace db {

class TSQLiteEditTable : public TSQLiteTable {
public:
    explicit TSQLiteEditTable(rtl::TComponent* owner = nullptr) : TSQLiteTable(owner) {}

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool CanModify() const override { return Active() && !FReadOnly; }

    std::string ClassName() const override { return "TSQLiteEditTable"; }

    // From the outermost BeginBatch to its EndBatch every post and deletion
    // runs in one transaction on one connection, committed by EndBatch (a
    // batch begun while the table was closed or read-only takes its
    // connection at its first change).  Rows read again inside the batch
    // are read over that connection.  EndBatch raises EDatabaseError when
    // the database refuses the commit or had already rolled the transaction
    // back; the records then read as the file kept them (posts undone,
    // records inserted gone, records deleted back), and an edit left open on
    // a record the batch changed is cancelled.  While a batch is open the
    // table keeps its file and table: changing DatabaseFile or TableName
    // raises EDatabaseError.
    void BeginBatch() override;
    void EndBatch() override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalDelete(int index) override;
    // Every row in one savepoint of the batch's transaction (a batch of its
    // own when none is open): a row the file refuses undoes the rows before
    // it, and the records stay.
    void InternalDeleteRecords(const std::vector<int>& indexes) override;
    // The record takes the row as the file stored it (a rowid the file gave
    // an INTEGER PRIMARY KEY, default values, the column's kind).  A new
    // record names only the columns it holds a value for, so that the file
    // gives the others their DEFAULT.  A row
    // that is no longer in the file raises EDatabaseError.
    int InternalPost(int index, const std::vector<TFieldValue>& values) override;
    bool ReadsRowIds() const override { return true; }
    void RowIdRead(int storedRecord, int64_t rowid) override { FRowIds[storedRecord] = rowid; }

private:
    // Stored record -> rowid of its row in the file, read with the row.
    std::map<int64_t, int64_t> FRowIds;
    bool FReadOnly = false;
    struct TBatch;
    // Before a change: opens the connection of a caller's batch begun while
    // the table could not write; raises when the file already rolled the
    // batch back (the change would reach the file outside it).
    void TakeBatchConnection();
    sqlite3* HeldConnection() const override;
    void CheckSourceChange() const override;
    // Deletes the row from the file inside the open batch.
    void DeleteRow(int64_t rowid);
    // Notes, before a change in a caller's batch, how each record stood
    // when the batch first changed it: the commit may still be refused.
    void NoteTouched(const std::vector<int64_t>& stored);
    // A refused commit: the file kept the rows as they were, so the records
    // go back to how they stood (values, rowids, bookmarks; those inserted
    // in the batch go); rows read again inside the batch are read anew.
    void RestoreTouched();
    struct TTouched {
        int64_t RowId;  // -1: the record had no row (inserted in the batch)
        std::vector<TFieldValue> Values;
    };
    std::map<int64_t, TTouched> FTouched;  // by stored record
    // The rows were read again inside the batch: FTouched no longer covers it.
    bool FReadInBatch = false;
    std::shared_ptr<TBatch> FBatch;
    int FBatchDepth = 0;
};

// Runs a script of SQL statements (separated by ";") on a database file,
// creating the file when it is missing; raises EDatabaseError naming the
// file and the script when the database refuses it.  Blobs go in as
// X'...' literals.  For setting up databases (tests, tools).
void ExecuteSQLiteScript(const std::string& fileName, const std::string& sql);

} // namespace db
