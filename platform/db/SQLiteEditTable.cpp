// TSQLiteEditTable: the rows are read as by TSQLiteTable, each with its
// rowid from the same statement; each post or deletion runs one statement
// on the file by that rowid.
#include "platform/db/SQLiteEditTable.h"

#include <sqlite3.h>

#include <memory>

#include "platform/rtl/ScopeGuard.h"

namespace db {

namespace {

std::string Quote(const std::string& name)
{
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// One read-write connection for one statement, closed on every path; or
// one statement on the connection of a batch, which stays open.
class Writer {
public:
    explicit Writer(const std::string& file) : FFile(file), FOwnsDb(true)
    {
        const int rc = sqlite3_open_v2(file.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) Fail(rc, "");
        sqlite3_busy_timeout(FDb, 2000);
    }
    Writer(sqlite3* shared, const std::string& file) : FFile(file), FDb(shared), FOwnsDb(false) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer()
    {
        if (FStmt) sqlite3_finalize(FStmt);
        if (FOwnsDb) sqlite3_close(FDb);
    }
    sqlite3* Db() const { return FDb; }
    void Exec(const std::string& sql)
    {
        const int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Fail(rc, sql);
    }
    void Prepare(const std::string& sql)
    {
        if (FStmt) sqlite3_finalize(FStmt);
        FStmt = nullptr;
        FSql = sql;
        const int rc = sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &FStmt, nullptr);
        if (rc != SQLITE_OK) Fail(rc, sql);
    }
    void Bind(int i, const TFieldValue& v)
    {
        int rc = SQLITE_OK;
        if (auto n = std::get_if<int64_t>(&v)) rc = sqlite3_bind_int64(FStmt, i, *n);
        else if (auto f = std::get_if<long double>(&v)) rc = sqlite3_bind_double(FStmt, i, static_cast<double>(*f));
        else if (auto s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_blob(FStmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else rc = sqlite3_bind_null(FStmt, i);
        if (rc != SQLITE_OK) Fail(rc, FSql);
    }
    // Text fields go in as text, so that the file keeps its column kinds.
    void BindText(int i, const std::string& s)
    {
        const int rc = sqlite3_bind_text(FStmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) Fail(rc, FSql);
    }
    // Makes the prepared statement ready to run again.
    void Reset()
    {
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
    }
    void Run()
    {
        const int rc = sqlite3_step(FStmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(rc, FSql);
    }
    // Runs a statement that returns at most one row; false when it
    // returned none.
    bool RunReturning(std::vector<TFieldValue>& row)
    {
        row.clear();
        int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(FStmt); c < n; ++c) row.push_back(SQLiteColumnValue(FStmt, c));
            rc = sqlite3_step(FStmt);
        }
        if (rc != SQLITE_DONE) Fail(rc, FSql);
        return !row.empty();
    }

private:
    [[noreturn]] void Fail(int rc, const std::string& sql) const
    {
        throw EDatabaseError("Database file '" + FFile + "': " + (FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc)) +
                             (sql.empty() ? "" : " (statement: " + sql + ")"));
    }
    std::string FFile, FSql;
    sqlite3* FDb = nullptr;
    bool FOwnsDb;
    sqlite3_stmt* FStmt = nullptr;
};

bool IsText(TFieldType t)
{
    return t == TFieldType::ftString || t == TFieldType::ftMemo || t == TFieldType::ftWideString;
}

} // namespace

// The connection that holds a batch's transaction.
struct TSQLiteEditTable::TBatch {
    explicit TBatch(const std::string& file) : Conn(file)
    {
        // Pages changed by a long batch stay in memory until the commit
        // instead of spilling to the file on the way.
        Conn.Exec("PRAGMA cache_size = -32768");
        Conn.Exec("BEGIN IMMEDIATE");
    }
    ~TBatch()
    {
        Delete.reset();
        // A batch left without EndBatch (the table freed) writes nothing.
        if (!sqlite3_get_autocommit(Conn.Db())) sqlite3_exec(Conn.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Writer Conn;
    // The deletion statement, prepared once for all the batch's deletions.
    std::unique_ptr<Writer> Delete;
};

void TSQLiteEditTable::BeginBatch()
{
    if (FBatchDepth == 0) {
        FReadInBatch = false;
        if (!FReadOnly && Active()) FBatch = std::make_shared<TBatch>(DatabaseFile());
    }
    ++FBatchDepth;
}

void TSQLiteEditTable::TakeBatchConnection()
{
    if (FBatchDepth > 0 && !FBatch && !FReadOnly && Active()) FBatch = std::make_shared<TBatch>(DatabaseFile());
    // A statement that failed badly enough rolled the batch back: a change
    // now would reach the file at once, outside it.
    if (FBatch && sqlite3_get_autocommit(FBatch->Conn.Db()))
        throw EDatabaseError("Database file '" + DatabaseFile() + "': the changes of the batch were rolled back");
}

sqlite3* TSQLiteEditTable::HeldConnection() const
{
    return FBatch ? FBatch->Conn.Db() : nullptr;
}

void TSQLiteEditTable::CheckSourceChange() const
{
    // The batch's transaction, and the statements prepared on it, belong
    // to the file and table it began on.
    if (FBatchDepth > 0)
        throw EDatabaseError(DisplayName() + ": Cannot change the database file or table while a batch is open");
}

void TSQLiteEditTable::EndBatch()
{
    if (FBatchDepth == 0 || --FBatchDepth > 0) return;
    std::shared_ptr<TBatch> batch = std::move(FBatch);
    if (!batch) {
        FTouched.clear();
        return;
    }
    try {
        // A statement that failed badly enough makes the database roll the
        // whole transaction back; the changes before it are then not stored.
        if (sqlite3_get_autocommit(batch->Conn.Db()))
            throw EDatabaseError("Database file '" + DatabaseFile() + "': the changes of the batch were rolled back");
        batch->Conn.Exec("COMMIT");
    } catch (...) {
        batch.reset();  // rolls back what the commit left open
        RestoreTouched();
        throw;
    }
    FTouched.clear();
}

void TSQLiteEditTable::NoteTouched(const std::vector<int64_t>& stored)
{
    for (int64_t key : stored) {
        if (FTouched.count(key)) continue;
        auto row = FRowIds.find(key);
        FTouched[key] = {row == FRowIds.end() ? -1 : row->second, StoredValues(key)};
    }
}

void TSQLiteEditTable::RestoreTouched()
{
    std::map<int64_t, TTouched> touched = std::move(FTouched);
    FTouched.clear();
    if (!Active()) return;
    if (FReadInBatch) {
        // The records were read over the batch's connection: read them as
        // the file kept them.
        Close();
        Open();
        return;
    }
    if (touched.empty()) return;
    const int64_t current = CurrentIndex() >= 0 ? InternalBookmarkKey(CurrentIndex()) : -1;
    // The values being edited were begun on a record the file did not keep
    // as it stood: the edit goes with the batch.
    if (State() == TDataSetState::dsEdit && touched.count(current)) AbandonEdit();
    std::vector<std::pair<int64_t, std::vector<TFieldValue>>> records;
    std::vector<int64_t> inserted;
    for (auto& [stored, was] : touched) {
        if (was.RowId < 0) {
            FRowIds.erase(stored);
            inserted.push_back(stored);
            continue;
        }
        FRowIds[stored] = was.RowId;
        records.emplace_back(stored, std::move(was.Values));
    }
    InternalRestoreRecords(records, inserted);
    const int at = current >= 0 ? InternalBookmarkIndex(current) : -1;
    DataChanged(at >= 0 ? at : 0);
}

void TSQLiteEditTable::InternalOpen()
{
    FRowIds.clear();
    FTouched.clear();
    // Read inside a batch: a refused commit must read the rows anew.
    if (FBatch) FReadInBatch = true;
    TSQLiteTable::InternalOpen();
}

void TSQLiteEditTable::InternalClose()
{
    FRowIds.clear();
    FTouched.clear();
    TSQLiteTable::InternalClose();
}

void TSQLiteEditTable::InternalDelete(int index)
{
    const int64_t stored = InternalBookmarkKey(index);
    auto it = FRowIds.find(stored);
    if (it != FRowIds.end()) {
        TakeBatchConnection();
        if (FBatch) {
            NoteTouched({stored});
            DeleteRow(it->second);
        } else {
            Writer w(DatabaseFile());
            w.Prepare("DELETE FROM " + Quote(TableName()) + " WHERE " + RowIdName() + " = ?");
            w.Bind(1, it->second);
            w.Run();
        }
        FRowIds.erase(it);
    }
    TSQLiteTable::InternalDelete(index);
}

void TSQLiteEditTable::DeleteRow(int64_t rowid)
{
    if (!FBatch->Delete) {
        FBatch->Delete = std::make_unique<Writer>(FBatch->Conn.Db(), DatabaseFile());
        FBatch->Delete->Prepare("DELETE FROM " + Quote(TableName()) + " WHERE " + RowIdName() + " = ?");
    }
    FBatch->Delete->Reset();
    FBatch->Delete->Bind(1, rowid);
    FBatch->Delete->Run();
}

void TSQLiteEditTable::InternalDeleteRecords(const std::vector<int>& indexes)
{
    BeginBatch();
    auto endBatch = rtl::OnScopeExitCallingOut([this] { EndBatch(); });
    TakeBatchConnection();
    // The rows go first, the records only once the file took every one:
    // a refusal (of a row or of the commit) leaves both as they were.
    std::vector<std::pair<int64_t, int64_t>> gone;  // stored record, rowid
    // Noted for a caller's batch, whose commit comes later.
    if (FBatchDepth > 1) {
        std::vector<int64_t> stored;
        stored.reserve(indexes.size());
        for (int index : indexes) stored.push_back(InternalBookmarkKey(index));
        NoteTouched(stored);
    }
    FBatch->Conn.Exec("SAVEPOINT delete_records");
    try {
        for (int index : indexes) {
            auto it = FRowIds.find(InternalBookmarkKey(index));
            if (it == FRowIds.end()) continue;
            DeleteRow(it->second);
            gone.push_back(*it);
            FRowIds.erase(it);
        }
        FBatch->Conn.Exec("RELEASE delete_records");
        endBatch.Run();
    } catch (...) {
        // After a failed commit the batch is gone and the file rolled back.
        if (FBatch)
            sqlite3_exec(FBatch->Conn.Db(), "ROLLBACK TO delete_records; RELEASE delete_records", nullptr, nullptr,
                         nullptr);
        FRowIds.insert(gone.begin(), gone.end());
        throw;
    }
    TSQLiteTable::InternalDeleteRecords(indexes);
}

int TSQLiteEditTable::InternalPost(int index, const std::vector<TFieldValue>& values)
{
    const int64_t stored = InternalBookmarkKey(index);
    const auto& defs = FieldDefs();
    TakeBatchConnection();
    if (FBatch) NoteTouched({stored});
    Writer w = FBatch ? Writer(FBatch->Conn.Db(), DatabaseFile()) : Writer(DatabaseFile());
    auto bindAll = [&](int first) {
        for (size_t i = 0; i < defs.size(); ++i) {
            const TFieldValue v = i < values.size() ? values[i] : TFieldValue{};
            if (IsText(defs[i].DataType) && std::holds_alternative<std::string>(v))
                w.BindText(first + static_cast<int>(i), std::get<std::string>(v));
            else
                w.Bind(first + static_cast<int>(i), v);
        }
    };
    // Both statements return the row as stored, its rowid first.
    std::vector<TFieldValue> row;
    auto it = FRowIds.find(stored);
    if (it != FRowIds.end()) {
        std::string sql = "UPDATE " + Quote(TableName()) + " SET ";
        for (size_t i = 0; i < defs.size(); ++i) sql += (i ? ", " : "") + Quote(defs[i].Name) + " = ?";
        w.Prepare(sql + " WHERE " + RowIdName() + " = ? RETURNING " + RowIdName() + ", *");
        bindAll(1);
        w.Bind(static_cast<int>(defs.size()) + 1, it->second);
        if (!w.RunReturning(row))
            throw EDatabaseError(DisplayName() + ": the row is no longer in the database file '" + DatabaseFile() +
                                 "'");
    } else {
        // Only the columns given a value: the file fills the others with
        // their DEFAULT (or NULL).
        std::string cols, marks;
        std::vector<std::size_t> given;
        for (size_t i = 0; i < defs.size() && i < values.size(); ++i) {
            if (std::holds_alternative<std::monostate>(values[i])) continue;
            cols += (given.empty() ? "" : ", ") + Quote(defs[i].Name);
            marks += given.empty() ? "?" : ", ?";
            given.push_back(i);
        }
        const std::string what = given.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + marks + ")";
        w.Prepare("INSERT INTO " + Quote(TableName()) + what + " RETURNING " + RowIdName() + ", *");
        for (std::size_t k = 0; k < given.size(); ++k) {
            const std::size_t i = given[k];
            const int at = static_cast<int>(k) + 1;
            if (IsText(defs[i].DataType) && std::holds_alternative<std::string>(values[i]))
                w.BindText(at, std::get<std::string>(values[i]));
            else
                w.Bind(at, values[i]);
        }
        w.RunReturning(row);
    }
    FRowIds[stored] = std::get<int64_t>(row.front());
    row.erase(row.begin());
    return TSQLiteTable::InternalPost(index, row);
}

void ExecuteSQLiteScript(const std::string& fileName, const std::string& sql)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string reason = message ? message : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_free(message);
        sqlite3_close(db);
        throw EDatabaseError("Database file '" + fileName + "': " + reason + " (statement: " + sql + ")");
    }
    sqlite3_close(db);
}

} // namespace db
