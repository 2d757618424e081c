// The layout of a project file, shared by the reader and the writer.
//
//   kdm_info       (key, value)            "format" = KDMFileFormatName, "version" = 1
//   kdm_databases  (position, name)
//   kdm_tables     (database, position, name, caption, next_id)
//   kdm_fields     (database, table_position, position, name, caption, data_type, kind,
//                   formula, default_value, nested_table, nested_key)
//   kdm_properties (database, table_position, field_position, position, name, value)
//   kdm_model_properties (name, value)   the model's own; absent from older files
//   "<database>.<table>"  ("_seq", one column per stored field, named as the field)
//
// Data columns carry no declared type, so values come back exactly as written: text,
// 8-byte reals, integers (flags as 0/1) or NULL for an empty field. A float that is NaN,
// which SQLite cannot store as a real, is the text KDMFileNaN.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* KDMFileFormatName = "Terrava KDM model";
inline constexpr int KDMFileFormatVersion = 1;
inline constexpr const char* KDMFileNaN = "NaN";
inline constexpr int KDMFileApplicationId = 0x4B444D31;  // "KDM1"
// A save writes "<file>.saving-XXXXXX" beside the file, then renames it over the file.
inline constexpr const char* KDMSavingInfix = ".saving-";

// An SQL identifier in double quotes, inner quotes doubled.
inline std::string KDMQuoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

inline std::string KDMDataTableName(const std::string& database, const std::string& table)
{
    return KDMQuoteIdentifier(database + "." + table);
}

// SQLite reads a name that starts with "file:" as an address, which may name another file.
inline std::string KDMSqlitePath(const std::string& fileName)
{
    return fileName.starts_with("file:") ? "./" + fileName : fileName;
}
