#include "KDMFileConnection.h"

#include <utility>

#include "KDMFileFormat.h"
#include "KDMFileQuery.h"

TKDMFileConnection::TKDMFileConnection(const std::string& fileName)
{
    // The connection lives within one call on one thread: no locking on every column.
    int rc = sqlite3_open_v2(KDMSqlitePath(fileName).c_str(), &Db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw TKDMBadFile{Db ? sqlite3_errmsg(Db) : "无法打开"};
        // A quoted column the table lacks must be an error, not read back as its own name;
        // nothing the file defines may run functions on our behalf; and the file cannot
        // be altered through this connection.
        for (auto [option, value] : {std::pair{SQLITE_DBCONFIG_DQS_DML, 0},
                                     {SQLITE_DBCONFIG_DQS_DDL, 0},
                                     {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                     {SQLITE_DBCONFIG_DEFENSIVE, 1},
                                     {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                                     {SQLITE_DBCONFIG_ENABLE_VIEW, 0}}) {
            if (sqlite3_db_config(Db, option, value, nullptr) != SQLITE_OK)
                throw TKDMBadFile{sqlite3_errmsg(Db)};
        }
        sqlite3_limit(Db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
        // Whatever a query needs beyond the file stays in memory, never in the temporary
        // folder, and a damaged page is noticed rather than followed.
        char* error = nullptr;
        if (sqlite3_exec(Db, "PRAGMA temp_store=MEMORY; PRAGMA cell_size_check=ON;"
                         " PRAGMA query_only=ON;",
                         nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(Db);
            sqlite3_free(error);
            throw TKDMBadFile{message};
        }
    } catch (...) {
        sqlite3_close(Db);
        Db = nullptr;
        throw;
    }
}

TKDMFileConnection::~TKDMFileConnection()
{
    sqlite3_close(Db);
}
