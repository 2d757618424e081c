// A project file opened for reading: read only, nothing in it trusted to run, no value
// longer than the reader accepts, and scratch space for queries kept in memory.
#pragma once

#include <sqlite3.h>

#include <string>

class TKDMFileConnection {
public:
    // The longest single value (a text, a name, a formula) a file may hold.
    static constexpr int MaxValueBytes = 1 << 20;

    // Raises TKDMBadFile; the handle is closed again when the file cannot be used.
    explicit TKDMFileConnection(const std::string& fileName);
    ~TKDMFileConnection();
    TKDMFileConnection(const TKDMFileConnection&) = delete;
    TKDMFileConnection& operator=(const TKDMFileConnection&) = delete;
    sqlite3* Get() const { return Db; }

private:
    sqlite3* Db = nullptr;
};
