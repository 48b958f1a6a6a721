#include "platform/db/SQLiteDataSet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <system_error>

#include <sqlite3.h>

#include "platform/rtl/Strings.h"

namespace db {

namespace {

TFieldType TypeFromDeclaration(const char* decl, int& size)
{
    size = 0;
    if (!decl) return TFieldType::ftUnknown;
    std::string d = rtl::UpperCase(decl);
    // SMALLINT and BIGINT are tested before INT, since both contain it.
    if (d.find("SMALLINT") != std::string::npos) return TFieldType::ftSmallint;
    if (d.find("BIGINT") != std::string::npos) return TFieldType::ftLargeint;
    if (d.find("INT") != std::string::npos) return TFieldType::ftInteger;
    if (d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos ||
        d.find("CLOB") != std::string::npos) {
        std::size_t open = d.find('(');
        // The size is the number after "("; e.g. "VARCHAR(20)" gives 20, and atoi stops at ")".
        if (open != std::string::npos) size = std::atoi(d.c_str() + open + 1);
        return TFieldType::ftString;
    }
    if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
        d.find("DOUB") != std::string::npos || d.find("NUMERIC") != std::string::npos ||
        d.find("DECIMAL") != std::string::npos)
        return TFieldType::ftFloat;
    if (d.find("BOOL") != std::string::npos) return TFieldType::ftBoolean;
    if (d.find("BLOB") != std::string::npos) return TFieldType::ftBlob;
    return TFieldType::ftUnknown;
}

TFieldType TypeFromValue(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER: return TFieldType::ftLargeint;
    case SQLITE_FLOAT: return TFieldType::ftFloat;
    case SQLITE_BLOB: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
    }
}

// The connection of one load: opened read-only, closed on every path; or
// a connection the data set holds open (a batch's), used and left open.
class Connection {
public:
    // Borrowed handle: FOwnsDb is false, so the destructor finalizes the statement but leaves the
    // connection open.
    Connection(sqlite3* shared, const std::string& file) : FFile(file), FDb(shared), FOwnsDb(false) {}
    explicit Connection(const std::string& file) : FFile(file)
    {
        std::error_code ec;
        if (file.empty())
            throw EDatabaseError("No database file given");
        // The error_code overloads do not throw; a check that fails reads as false and leaves
        // sqlite3_open_v2 to report the problem.
        if (!std::filesystem::exists(file, ec))
            throw EDatabaseError("Cannot open the database file '" + file +
                                 "': the file does not exist");
        if (std::filesystem::is_directory(file, ec))
            throw EDatabaseError("Cannot open the database file '" + file + "': it is a folder");
        // An owned connection is read-only, so nothing loaded through it can change the file.
        int rc = sqlite3_open_v2(file.c_str(), &FDb, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            throw EDatabaseError("Cannot open the database file '" + file + "': " + Message(rc));
    }
    ~Connection()
    {
        if (FStmt) sqlite3_finalize(FStmt);
        if (FOwnsDb) sqlite3_close(FDb);
    }

    std::string Message(int rc) const
    {
        // The handle's own message describes the last failure in detail; without a handle only the
        // code's generic text is left.
        return FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
    }

    [[noreturn]] void Fail(int rc, const std::string& sql) const
    {
        throw EDatabaseError("Database file '" + FFile + "': " + Message(rc) +
                             (sql.empty() ? "" : " (statement: " + sql + ")"));
    }

    // Runs a single read-only statement and hands every row to the data set.
    template <typename Define, typename Add>
    void Load(const std::string& sql, Define define, Add add)
    {
        const char* tail = nullptr;
        // FStmt is a member so that the destructor finalizes it even when a check below throws.
        int rc = sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &FStmt, &tail);
        if (rc != SQLITE_OK) Fail(rc, sql);
        if (!FStmt) throw EDatabaseError("Database file '" + FFile + "': empty statement");
        // Only blanks and semicolons may follow the first statement; e.g. "SELECT 1; SELECT 2" is
        // refused rather than having its second part ignored.
        for (const char* p = tail; p && *p; ++p)
            if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';')
                throw EDatabaseError("Database file '" + FFile +
                                     "': only one statement may be run (statement: " + sql + ")");
        if (!sqlite3_stmt_readonly(FStmt))
            throw EDatabaseError("Database file '" + FFile +
                                 "': the catalogue is read only (statement: " + sql + ")");
        const int columns = sqlite3_column_count(FStmt);
        std::vector<TFieldType> types(columns);
        std::vector<int> sizes(columns);
        // A column declared with no known type stays ftUnknown until a value shows its storage
        // class.
        for (int c = 0; c < columns; ++c)
            types[c] = TypeFromDeclaration(sqlite3_column_decltype(FStmt, c), sizes[c]);
        std::vector<std::vector<TFieldValue>> rows;
        while ((rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
            std::vector<TFieldValue> row(columns);
            for (int c = 0; c < columns; ++c) {
                int kind = sqlite3_column_type(FStmt, c);
                // The first non-null value fixes an undeclared column's type; later rows do not
                // change it.
                if (types[c] == TFieldType::ftUnknown && kind != SQLITE_NULL) types[c] = TypeFromValue(kind);
                row[c] = SQLiteColumnValue(FStmt, c);
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) Fail(rc, sql);
        // Fields are defined only after every row was stepped, so that value-based types are
        // known, and before any row is added; an undeclared column with only nulls, or none,
        // becomes ftString.
        for (int c = 0; c < columns; ++c)
            define(std::string(sqlite3_column_name(FStmt, c)),
                   types[c] == TFieldType::ftUnknown ? TFieldType::ftString : types[c], sizes[c]);
        for (auto& row : rows) add(std::move(row));
    }

    // Runs a read-only statement (a pragma) and hands each row over.
    void Rows(const std::string& sql, const std::function<void(sqlite3_stmt*)>& row)
    {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) Fail(rc, sql);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        // Finalized before Fail, which throws, so a stepping error does not leave the statement
        // open.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) Fail(rc, sql);
    }

    struct TColumn {
        std::string Name, Table, Origin;  // result name; source table and column, if any
    };
    // The result columns of a statement, without running it.
    std::vector<TColumn> Describe(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) Fail(rc, sql);
        std::vector<TColumn> out;
        auto text = [](const char* p) { return p ? std::string(p) : std::string(); };
        // A statement of only blanks or comments prepares to no statement and yields no columns;
        // it is never stepped, so nothing is read.
        for (int c = 0, n = stmt ? sqlite3_column_count(stmt) : 0; c < n; ++c)
            out.push_back({text(sqlite3_column_name(stmt, c)), text(sqlite3_column_table_name(stmt, c)),
                           text(sqlite3_column_origin_name(stmt, c))});
        sqlite3_finalize(stmt);
        return out;
    }

    struct TIndex {
        std::string Name;
        std::vector<std::pair<std::string, bool>> Columns;  // name, descending
        bool Unique = false, Primary = false;
    };
    // The indexes of a table on plain columns (expression indexes left out).
    std::vector<TIndex> Indexes(const std::string& table);

private:
    std::string FFile;
    sqlite3* FDb = nullptr;
    bool FOwnsDb = true;
    sqlite3_stmt* FStmt = nullptr;
};

std::string QuoteIdentifier(const std::string& name)
{
    std::string q = "\"";
    for (char c : name) {
        // Embedded quotes are doubled; e.g. a"b becomes "a""b".
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::vector<Connection::TIndex> Connection::Indexes(const std::string& table)
{
    std::vector<TIndex> out;
    // index_list gives name in column 1, the unique flag in column 2 and the origin in column 3,
    // which is "pk" for a primary key index.
    Rows("PRAGMA index_list(" + QuoteIdentifier(table) + ")", [&](sqlite3_stmt* st) {
        TIndex index;
        const unsigned char* name = sqlite3_column_text(st, 1);
        index.Name = name ? reinterpret_cast<const char*>(name) : "";
        index.Unique = sqlite3_column_int(st, 2) != 0;
        const unsigned char* origin = sqlite3_column_text(st, 3);
        index.Primary = origin && std::string(reinterpret_cast<const char*>(origin)) == "pk";
        out.push_back(std::move(index));
    });
    std::vector<TIndex> plain;
    for (TIndex& index : out) {
        bool expression = false;
        Rows("PRAGMA index_xinfo(" + QuoteIdentifier(index.Name) + ")", [&](sqlite3_stmt* st) {
            // Column 5 of index_xinfo marks key columns; auxiliary entries such as the rowid are
            // skipped.
            if (sqlite3_column_int(st, 5) == 0) return;  // not a key column
            const unsigned char* col = sqlite3_column_text(st, 2);
            // A key column without a name is an expression, so the whole index is left out.
            if (!col) {
                expression = true;
                return;
            }
            index.Columns.emplace_back(reinterpret_cast<const char*>(col), sqlite3_column_int(st, 3) != 0);
        });
        // Indexes with an expression or with no key columns are dropped.
        if (!expression && !index.Columns.empty()) plain.push_back(std::move(index));
    }
    return plain;
}

// Adds an index definition; columns are given under the names the data set
// shows them.
void AddIndexDef(TIndexDefs* defs, const Connection::TIndex& index,
                 const std::vector<std::string>& names)
{
    std::string fields, desc;
    // The names run parallel to index.Columns; e.g. an index on (DT DESC, CatNo) gives fields
    // "DT;CatNo" and desc "DT".
    for (std::size_t i = 0; i < names.size(); ++i) {
        fields += (fields.empty() ? "" : ";") + names[i];
        if (index.Columns[i].second) desc += (desc.empty() ? "" : ";") + names[i];
    }
    TIndexOptions options;
    if (index.Unique) options.Include(TIndexOption::ixUnique);
    if (index.Primary) options.Include(TIndexOption::ixPrimary);
    defs->Add(index.Name, fields, desc, options);
}

// A table's index definitions: its indexes on plain columns.
void ReadTableIndexDefs(TIndexDefs* defs, Connection& connection, const std::string& table)
{
    defs->Clear();
    for (const Connection::TIndex& index : connection.Indexes(table)) {
        std::vector<std::string> names;
        for (const auto& column : index.Columns) names.push_back(column.first);
        AddIndexDef(defs, index, names);
    }
}

// A query's index definitions: the indexes of the source tables whose
// columns are all in the result, under the result's column names.
void ReadQueryIndexDefs(TIndexDefs* defs, Connection& connection, const std::vector<Connection::TColumn>& columns)
{
    defs->Clear();
    // Source tables are gathered once each, in order of first appearance; computed columns have no
    // table and add none.
    std::vector<std::string> tables;
    for (const auto& column : columns)
        if (!column.Table.empty() &&
            std::find(tables.begin(), tables.end(), column.Table) == tables.end())
            tables.push_back(column.Table);
    for (const std::string& table : tables) {
        for (const Connection::TIndex& index : connection.Indexes(table)) {
            std::vector<std::string> names;
            // Each key column is matched to the first result column from that table with the same
            // origin (case ignored), taking the result's name; e.g. "SELECT CatNo AS No, DT FROM
            // T" maps index (DT, CatNo) to "DT;No".
            for (const auto& key : index.Columns) {
                for (const auto& column : columns)
                    if (column.Table == table && rtl::SameText(column.Origin, key.first)) {
                        names.push_back(column.Name);
                        break;
                    }
            }
            // The index is kept only if every key column shows in the result.
            if (names.size() == index.Columns.size()) AddIndexDef(defs, index, names);
        }
    }
}

// The statement without trailing blanks and semicolons, so that it can be
// wrapped.
std::string Unterminated(std::string sql)
{
    // A trailing ";" inside "SELECT * FROM ( ... )" would not parse; e.g. "SELECT 1; \n" becomes
    // "SELECT 1".
    while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';'))
        sql.pop_back();
    return sql;
}

} // namespace

TFieldValue SQLiteColumnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return static_cast<long double>(sqlite3_column_double(statement, column));
    case SQLITE_NULL: return TFieldValue{};
    // Text and blobs are both read as text with the byte count, so embedded zero bytes are kept.
    default: {
        const unsigned char* text = sqlite3_column_text(statement, column);
        return std::string(text ? reinterpret_cast<const char*>(text) : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    }
}

// --- TSQLiteTable -----------------------------------------------------------

void TSQLiteTable::SetDatabaseFile(const std::string& file)
{
    // Setting the same file again keeps the data set open; a different one closes it before the
    // source changes.
    if (file == FDatabaseFile) return;
    CheckSourceChange();
    Close();
    FDatabaseFile = file;
}

void TSQLiteTable::SetTableName(const std::string& name)
{
    if (name == FTableName) return;
    CheckSourceChange();
    Close();
    FTableName = name;
}

std::string TSQLiteTable::DisplayName() const
{
    // The component name comes first, then the table name, then the class name.
    if (!Name().empty()) return Name();
    return FTableName.empty() ? ClassName() : FTableName;
}

namespace {

// The name under which the rowid of a table's rows can be read: the first
// of its three names that no column of the table takes for itself.
std::string FreeRowIdName(Connection& connection, const std::string& table, const std::string& display)
{
    // The statement is only prepared, not run, just to learn the column names.
    const std::vector<Connection::TColumn> columns = connection.Describe("SELECT * FROM " + QuoteIdentifier(table));
    // The first alias no column takes is used; e.g. a table with a column "rowid" is read through
    // "_rowid_".
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const auto& column : columns) taken = taken || rtl::SameText(column.Name, name);
        if (!taken) return name;
    }
    throw EDatabaseError(display + ": the rows of table '" + table +
                         "' cannot be told apart (its columns take every name of the rowid)");
}

} // namespace

void TSQLiteTable::InternalOpen()
{
    if (rtl::Trim(FTableName).empty())
        throw EDatabaseError(DisplayName() + ": No table name given for the database file '" +
                             FDatabaseFile + "'");
    ClearFieldDefs();
    sqlite3* held = HeldConnection();
    // A held connection is reused and left open; otherwise a read-only one is opened for this load
    // and closed when it goes out of scope.
    Connection connection = held ? Connection(held, FDatabaseFile) : Connection(FDatabaseFile);
    if (ReadsRowIds()) {
        // The rowid comes first in each row and is handed over apart.
        bool rowIdColumn = true;
        int stored = 0;
        FRowIdName = FreeRowIdName(connection, FTableName, DisplayName());
        connection.Load(
            "SELECT " + FRowIdName + ", * FROM " + QuoteIdentifier(FTableName),
            [&](const std::string& n, TFieldType t, int s) {
                // The rowid column is the first one defined and is skipped, so field numbers match
                // the row after its front value is erased.
                if (!rowIdColumn) DefineField(n, t, s);
                rowIdColumn = false;
            },
            [&](std::vector<TFieldValue> row) {
                // A view's rows read a null rowid: they cannot be told apart.
                const int64_t* rowid = std::get_if<int64_t>(&row.front());
                // Define runs before any add in Load, so the fields already exist when a rowid
                // turns out to be missing.
                if (!rowid)
                    throw EDatabaseError(DisplayName() + ": the rows of '" + FTableName +
                                         "' have no rowid (a view?) and cannot be edited; open it read-only");
                // Rowids are given by record position, counted from 0 in the order records are
                // added.
                RowIdRead(stored++, *rowid);
                row.erase(row.begin());
                AddRecord(std::move(row));
            });
    } else {
        connection.Load(
            "SELECT * FROM " + QuoteIdentifier(FTableName),
            [this](const std::string& n, TFieldType t, int s) { DefineField(n, t, s); },
            [this](std::vector<TFieldValue> row) { AddRecord(std::move(row)); });
    }
    // Index definitions come from the same connection as the rows.
    ReadTableIndexDefs(IndexDefs(), connection, FTableName);
    TCustomMemDataSet::InternalOpen();
}

void TSQLiteTable::UpdateIndexDefs()
{
    // Without a file or table name there is nothing to read, and the definitions stay as they are.
    if (FDatabaseFile.empty() || rtl::Trim(FTableName).empty()) return;
    Connection connection(FDatabaseFile);
    ReadTableIndexDefs(IndexDefs(), connection, FTableName);
}

// --- TSQLiteQuery -----------------------------------------------------------

void TSQLiteQuery::SetDatabaseFile(const std::string& file)
{
    if (file == FDatabaseFile) return;
    Close();
    FDatabaseFile = file;
}

std::string TSQLiteQuery::DisplayName() const { return Name().empty() ? ClassName() : Name(); }

std::string TSQLiteQuery::TranslateStatement(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Doubled quotes '' inside a literal are kept as part of it; an unclosed literal runs to
        // the end of the text.
        if (c == '\'') {   // a single-quoted literal stays as it is
            std::size_t end = i + 1;
            while (end < text.size()) {
                if (text[end] == '\'') {
                    if (end + 1 < text.size() && text[end + 1] == '\'') { end += 2; continue; }
                    break;
                }
                ++end;
            }
            // When no closing quote is found, end is text.size(); append clamps the count and
            // copies the rest.
            out.append(text, i, end - i + 1);
            i = end;
        } else if (c == '"') {
            // A double-quoted part becomes a text literal: doubled "" inside it become one ", and
            // the text goes through rtl::QuotedStr; e.g. "a""b" gives the literal a"b.
            std::string literal;
            std::size_t end = i + 1;
            for (; end < text.size(); ++end) {
                if (text[end] == '"') {
                    if (end + 1 < text.size() && text[end + 1] == '"') { literal += '"'; ++end; continue; }
                    break;
                }
                literal += text[end];
            }
            out += rtl::QuotedStr(literal);
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The statement ordered by the keys, which must name result columns; the
// names go in quoted, never as text of the statement.
std::string OrderedStatement(const std::string& display, const std::string& sql,
                             const std::vector<Connection::TColumn>& columns,
                             const std::vector<TCustomMemDataSet::TSortKey>& keys)
{
    // No keys leaves the statement unchanged.
    if (keys.empty()) return sql;
    std::string order;
    for (const auto& key : keys) {
        const Connection::TColumn* found = nullptr;
        for (const auto& column : columns)
            if (rtl::SameText(column.Name, key.Name)) {
                found = &column;
                break;
            }
        // Keys must name result columns (case ignored); the result's own spelling is quoted into
        // the ORDER BY.
        if (!found) throw EDatabaseError(display + ": Field '" + key.Name + "' not found");
        order += (order.empty() ? "" : ", ") + QuoteIdentifier(found->Name) +
                 (key.Descending ? " DESC" : " ASC");
    }
    // The newline keeps a trailing "--" comment in the statement from swallowing the closing
    // parenthesis; e.g. keys DT descending and No give ORDER BY "DT" DESC, "No" ASC.
    return "SELECT * FROM (" + Unterminated(sql) + "\n) ORDER BY " + order;
}

} // namespace

void TSQLiteQuery::InternalOpen()
{
    std::string sql = TranslateStatement(FSQL.Text());
    ClearFieldDefs();
    Connection connection(FDatabaseFile);
    // The columns serve both the index definitions and the ordered statement, without running the
    // query twice.
    std::vector<Connection::TColumn> columns = connection.Describe(sql);
    ReadQueryIndexDefs(IndexDefs(), connection, columns);
    // Choosing an index orders by its fields, so the definitions are read and the index name
    // resolved before Sort() is read below.
    ResolveIndexName();
    // With client sorting the rows are read unordered; otherwise SQLite orders them.
    connection.Load(
        FSortOnClient ? sql : OrderedStatement(DisplayName(), sql, columns, ParseSort(Sort())),
        [this](const std::string& n, TFieldType t, int s) { DefineField(n, t, s); },
        [this](std::vector<TFieldValue> row) { AddRecord(std::move(row)); });
    TCustomMemDataSet::InternalOpen();
}

void TSQLiteQuery::UpdateIndexDefs()
{
    if (FDatabaseFile.empty()) return;
    const std::string sql = TranslateStatement(FSQL.Text());
    Connection connection(FDatabaseFile);
    ReadQueryIndexDefs(IndexDefs(), connection, connection.Describe(sql));
}

void TSQLiteQuery::Reorder()
{
    if (FSortOnClient) {
        TCustomMemDataSet::Reorder();
        return;
    }
    // Reordering runs the ordered statement again on a fresh connection.
    std::string sql = TranslateStatement(FSQL.Text());
    Connection connection(FDatabaseFile);
    std::string ordered = OrderedStatement(DisplayName(), sql, connection.Describe(sql), ParseSort(Sort()));
    // The rows are read into a side list first: a failure keeps the old ones.
    std::vector<std::vector<TFieldValue>> rows;
    // The define callback does nothing: the fields are already defined.
    connection.Load(
        ordered, [](const std::string&, TFieldType, int) {},
        [&rows](std::vector<TFieldValue> row) { rows.push_back(std::move(row)); });
    // The same rows in another order keep their records (and bookmarks);
    // changed data replaces them.
    if (OrderFromRows(rows)) return;
    // New rows replace all records and the client sort is applied to them.
    ClearRecords();
    for (auto& row : rows) AddRecord(std::move(row));
    ApplySort();
}

} // namespace db
