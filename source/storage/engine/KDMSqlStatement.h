// A prepared SQLite statement, finalised with its owner: what the file reader and writer
// share. Each raises its own error type, TError{message}, so that it can say whether a
// file could not be read or not be written.
#pragma once

#include <sqlite3.h>

#include <string>

template <class TError>
class TKDMSqlStatement {
public:
    TKDMSqlStatement(sqlite3* db, const std::string& sql) : Db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &Handle, nullptr) !=
            SQLITE_OK)
            Fail();
    }
    ~TKDMSqlStatement() { sqlite3_finalize(Handle); }
    TKDMSqlStatement(const TKDMSqlStatement&) = delete;
    TKDMSqlStatement& operator=(const TKDMSqlStatement&) = delete;

protected:
    [[noreturn]] void Fail() const { throw TError{sqlite3_errmsg(Db)}; }

    sqlite3* Db;
    sqlite3_stmt* Handle = nullptr;
};
