// What a project file holds, checked in its SQLite catalogue before any of it is read:
// only plain tables (and the indexes SQLite makes for their keys), each of the columns
// the reader expects. A view, a trigger, a virtual table or a computed column is code
// the file would run on the reader's behalf, and is refused. Raises TKDMBadFile.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

class TKDMFileShape {
public:
    explicit TKDMFileShape(sqlite3* db);

    bool HasTable(const std::string& name) const;
    // Every table of the file must be asked for once; one left over is refused.
    void CheckNoOtherTables() const;

    // The table exists and has exactly these plain columns, in this order (names match
    // regardless of case, as in SQL).
    void CheckTable(const std::string& name, const std::vector<std::string>& columns);
    // A data table: these plain columns among others (a column the schema no longer
    // stores is left unread), the first one the row number, so that reading in its order
    // needs no sorting.
    void CheckRowTable(const std::string& name, const std::vector<std::string>& columns);

private:
    void CheckColumns(const std::string& name, const std::vector<std::string>& columns,
                      bool exactly);

    sqlite3* Db;
    std::vector<std::string> Tables;
    std::vector<bool> Checked;
};
