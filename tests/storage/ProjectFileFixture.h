// Project files made by a test and spoilt through SQL behind the program's back: the
// fixture of the tables of malformed files. A row names the SQL that spoils a valid file
// and a part of the refusal's message (the record or field at fault); add rows freely.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "ProjectModelSupport.h"

struct TSpoiltFileCase {
    const char* Name;
    std::string Sql;     // run on a valid project file
    std::string Reason;  // a part of the refusal's message
};

inline void PrintTo(const TSpoiltFileCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Runs SQL on a project file as any SQLite tool could.
inline void SpoilProjectFile(const std::string& file, const std::string& sql)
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

// A valid project: a 2 x 3 grid with elevations, one square subdivided 2 x 2.
inline TProjectModel ValidProjectModel()
{
    auto site = TProjectModel::Empty();
    site.AddGrid(2, 3, 20);
    site.ProjectField("H0")->SetAsString("10.5");
    for (int r = 0; r < site.Square->RecordCount(); ++r) {
        auto square = site.Square->RecordAt(r);
        square->FieldByName("NaturalHA")->SetAsString("9.25");
        square->FieldByName("NaturalHC")->SetAsString("10.125");
        square->FieldByName("ExcavationVolume")->SetAsFloat(-100.5);
        square->FieldByName("FillingVolume")->SetAsFloat(30.25);
    }
    site.AddChildren("FG2_2", 2);
    return site;
}

inline void WriteValidProjectFile(const std::string& file)
{
    ValidProjectModel().Save(file);
}

// WHERE clauses picking one field's row of the schema, by table position and name.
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
