// Project files spoiled on purpose: a valid file edited with SQL behind the engine's back,
// for tables of files that a load must refuse. Shared by the tests of every layer that
// reads project files.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <exception>
#include <string>
#include <vector>

#include "KDMInterface.h"

// Runs SQL on a file; fails the test when SQLite refuses it.
inline void EditProjectFile(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    ASSERT_EQ(rc, SQLITE_OK) << (db ? sqlite3_errmsg(db) : "sqlite3_open_v2");
    char* error = nullptr;
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
}

// The data table of a table of the project database, quoted: "EWC.Square".
inline std::string ProjectDataTable(const std::string& table)
{
    return "\"EWC." + table + "\"";
}

// WHERE clauses picking one field's row of the file's schema, by table position and name.
inline std::string FieldRow(int table, const std::string& name)
{
    return " WHERE database = 0 AND table_position = " + std::to_string(table) + " AND name = '" +
           name + "'";
}
inline std::string ProjectFieldRow(const std::string& name)
{
    return FieldRow(0, name);
}
inline std::string SquareFieldRow(const std::string& name)
{
    return FieldRow(1, name);
}

// An UPDATE of the record of a data table that has the given Name.
inline std::string UpdateNamed(const std::string& table, const std::string& name,
                               const std::string& set)
{
    return "UPDATE " + ProjectDataTable(table) + " SET " + set + " WHERE Name = '" + name + "'";
}

// A copy of the records of a data table that match where, appended after the last with
// the next order (and the next ID when the table has IDs), then changed by set (may be
// empty).
inline std::string AppendCopyOf(const std::string& table, const std::string& where,
                                const std::string& set, bool withId = true)
{
    const std::string t = ProjectDataTable(table);
    return "CREATE TEMP TABLE copied AS SELECT * FROM " + t + " WHERE " + where +
           "; UPDATE copied SET _seq = (SELECT max(_seq) + 1 FROM " + t + ")" +
           (withId ? ", ID = (SELECT max(ID) + 1 FROM " + t + ")" : "") +
           (set.empty() ? "" : ", " + set) + "; INSERT INTO " + t +
           " SELECT * FROM copied; DROP TABLE copied";
}

// The message of the EKDMEngine refusing a file that a call raises; fails the test when it
// raises anything else, or nothing.
template <class TCall>
std::string EngineError(TCall call)
{
    try {
        call();
    } catch (const EKDMEngine& e) {
        EXPECT_EQ(e.ErrorCode(), kdmeFile) << e.what();
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an EKDMEngine: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no EKDMEngine raised";
    return {};
}

// One spoiled file: the edit, and the parts its refusal must name.
struct TSpoiledFileCase {
    const char* Name;
    std::string Sql;
    std::vector<std::string> Named;
};

inline void PrintTo(const TSpoiledFileCase& c, std::ostream* os)
{
    *os << c.Name;
}
