// The schema part of a project file: its properties, databases, tables and fields, read
// as plain descriptions. Nothing of it is compiled; the shape of every table, the data
// tables included, is checked on the way. Raises TKDMBadFile.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KDMInterface.h"

struct TKDMFileTable {
    TKDMTableInfo Info;
    std::int64_t NextId = 1;
    std::vector<int> StoredFields;  // the fields with a column in the data table, in order
};

struct TKDMFileDatabase {
    std::string Name;
    std::vector<TKDMFileTable> Tables;
};

struct TKDMFileContents {
    std::vector<std::pair<std::string, std::string>> Properties;
    std::vector<TKDMFileDatabase> Databases;
};

TKDMFileContents KDMReadFileSchema(sqlite3* db);
