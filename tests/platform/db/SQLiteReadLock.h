#pragma once
// A second connection that holds a shared read lock on a database file for
// as long as it lives, so that a writer's commit on the file is refused
// ("database is locked"): the refused-commit paths of the edit table and of
// the grids over it are driven with it.
#include <sqlite3.h>

#include <string>

namespace tectest {

class TSQLiteReadLock {
public:
    // Opens `file` and steps into a read of `table` inside a transaction;
    // Held() tells whether the lock was taken.
    TSQLiteReadLock(const std::string& file, const std::string& table)
    {
        if (sqlite3_open(file.c_str(), &FDb) != SQLITE_OK) return;
        sqlite3_exec(FDb, "BEGIN", nullptr, nullptr, nullptr);
        const std::string sql = "SELECT * FROM " + table;
        sqlite3_prepare_v2(FDb, sql.c_str(), -1, &FReading, nullptr);
        FHeld = FReading && sqlite3_step(FReading) == SQLITE_ROW;
    }
    TSQLiteReadLock(const TSQLiteReadLock&) = delete;
    TSQLiteReadLock& operator=(const TSQLiteReadLock&) = delete;
    ~TSQLiteReadLock() { Release(); }

    bool Held() const { return FHeld; }

    // Ends the read and closes the connection (at once, rather than at the
    // end of the scope).
    void Release()
    {
        if (FReading) sqlite3_finalize(FReading);
        if (FDb) {
            sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(FDb);
        }
        FReading = nullptr;
        FDb = nullptr;
        FHeld = false;
    }

private:
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FReading = nullptr;
    bool FHeld = false;
};

} // namespace tectest
