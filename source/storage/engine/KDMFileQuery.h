// Reading one query's rows from a project file, every value's type checked. The reader's
// parts raise TKDMBadFile; the reader turns it into the EKDMEngine that names the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "KDMSqlStatement.h"

struct TKDMBadFile {
    std::string Message;
};

class TKDMFileQuery : public TKDMSqlStatement<TKDMBadFile> {
public:
    // Source names what is read, for the message of a row SQLite cannot read.
    TKDMFileQuery(sqlite3* db, const std::string& sql, std::string source = {})
        : TKDMSqlStatement(db, sql), Source(std::move(source))
    {
    }

    void Bind(int i, std::string_view text)
    {
        if (sqlite3_bind_text(Handle, i, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            Fail();
    }
    bool Next()
    {
        int rc = sqlite3_step(Handle);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        if (Source.empty())
            Fail();
        throw TKDMBadFile{"读取 " + Source + " 失败：" + sqlite3_errmsg(Db)};
    }
    int Type(int i) const { return sqlite3_column_type(Handle, i); }
    std::int64_t Int(int i, const std::string& what) const
    {
        if (Type(i) != SQLITE_INTEGER)
            throw TKDMBadFile{what + " 不是整数"};
        return sqlite3_column_int64(Handle, i);
    }
    // Empty for NULL; anything but well-formed UTF-8 text is refused.
    std::string Text(int i, const std::string& what) const;
    std::string_view TextView(int i) const
    {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(Handle, i));
        return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(Handle, i))};
    }
    double Real(int i) const { return sqlite3_column_double(Handle, i); }
    // The value as it is, its type already checked by the caller.
    std::int64_t RawInt(int i) const { return sqlite3_column_int64(Handle, i); }

private:
    std::string Source;
};
