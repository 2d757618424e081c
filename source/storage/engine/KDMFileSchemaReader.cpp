/*
 * Reads and checks the schema tables of a project file into plain descriptions, in a fixed order:
 * catalogue shape, format and version, optional model properties, databases, tables, fields, field
 * properties, and finally each table's data columns. Each schema table is read whole with its
 * position columns and capped at MaxSchemaRows rows. It is then sorted in memory by position and
 * attached, so positions must run 0, 1, 2… within each parent and name a parent already read. All
 * checks go through one TKDMFileShape, which at the end refuses any table nobody asked for.
 */
#include "KDMFileSchemaReader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>

#include "KDMFileFormat.h"
#include "KDMFileQuery.h"
#include "KDMFileShape.h"
#include "KDMTableSchema.h"

namespace {

// Far more than any schema has; a file cannot make the reader collect without end.
constexpr std::size_t MaxSchemaRows = 100000;
// The limit is counted in bytes, not characters: 43 three-byte UTF-8 characters (129 bytes)
// already exceed it.
constexpr std::size_t MaxDatabaseNameBytes = 128;

// Rows of a schema table, sorted by their leading position columns. The tables are read
// in file order and sorted here, so that a file without its keys costs no sorting on disk.
template <std::size_t Keys, class TRow>
struct TKeyed {
    // std::array's operator< compares the positions lexicographically, so (0,2) sorts before
    // (1,0).
    std::array<std::int64_t, Keys> Key;
    TRow Row;
};

// The sort is stable, so rows with equal keys keep file order. A duplicated position then fails
// the contiguity checks: the second copy of 0 meets a count of 1.
template <std::size_t Keys, class TRow>
void SortByKey(std::vector<TKeyed<Keys, TRow>>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.Key < b.Key; });
}

// The count is raised before the row is stored, so row MaxSchemaRows+1 throws and at most
// MaxSchemaRows rows are kept.
void CountRow(std::size_t& count, const char* table)
{
    if (++count > MaxSchemaRows)
        throw TKDMBadFile{std::string(table) + " 的行数过多"};
}

// A position that must lie in [0, limit); checked as the full 64-bit value.
std::size_t Index(std::int64_t v, std::size_t limit, const char* what)
{
    // Negative values are refused first, so the unsigned cast compares the whole 64-bit value. For
    // example, 2^32 against a limit of 3 is refused instead of wrapping in a narrower type.
    if (v < 0 || static_cast<std::uint64_t>(v) >= limit)
        throw TKDMBadFile{std::string(what) + " " + std::to_string(v) + " 超出范围"};
    return static_cast<std::size_t>(v);
}

// Enum codes get the same range check; with a limit of 4, only 0 to 3 pass.
int SmallEnum(std::int64_t v, int limit, const char* what)
{
    return static_cast<int>(Index(v, static_cast<std::size_t>(limit), what));
}

void CheckFormat(sqlite3* db, TKDMFileShape& shape)
{
    // A missing or misshapen kdm_info means the file is not a project file at all, and the message
    // says so.
    try {
        shape.CheckTable("kdm_info", {"key", "value"});
    } catch (const TKDMBadFile& e) {
        throw TKDMBadFile{"不是工程文件（" + e.Message + "）"};
    }
    std::map<std::string, std::string> info;
    TKDMFileQuery q(db, "SELECT key, value FROM kdm_info", "kdm_info");
    std::size_t count = 0;
    while (q.Next()) {
        CountRow(count, "kdm_info");
        // A repeated key overwrites its earlier value; the row cap still bounds the loop.
        info[q.Text(0, "kdm_info.key")] = q.Text(1, "kdm_info.value");
    }
    if (info["format"] != KDMFileFormatName)
        throw TKDMBadFile{"不是工程文件"};
    const std::string& version = info["version"];
    if (version != std::to_string(KDMFileFormatVersion)) {
        // A version counts as newer only if it has 1 to 9 decimal digits, so stoi cannot throw or
        // overflow an int, and its value is above the supported one. Text such as "abc" or "-1",
        // or a ten-digit number, gets the generic unsupported message.
        bool newer = !version.empty() && version.size() < 10 &&
                     std::all_of(version.begin(), version.end(),
                                 [](char c) { return c >= '0' && c <= '9'; }) &&
                     std::stoi(version) > KDMFileFormatVersion;
        if (newer) {
            throw TKDMBadFile{"文件格式版本 " + version + " 由更新版本的程序创建，本程序只能读取版本 " +
                              std::to_string(KDMFileFormatVersion)};
        }
        throw TKDMBadFile{"文件格式版本 " + version + " 不受支持"};
    }
}

std::vector<std::pair<std::string, std::string>> ReadProperties(sqlite3* db, TKDMFileShape& shape)
{
    std::vector<std::pair<std::string, std::string>> properties;
    // Files written before models had properties lack the table.
    if (!shape.HasTable("kdm_model_properties"))
        return properties;
    shape.CheckTable("kdm_model_properties", {"name", "value"});
    TKDMFileQuery q(db, "SELECT name, value FROM kdm_model_properties", "kdm_model_properties");
    std::size_t count = 0;
    while (q.Next()) {
        CountRow(count, "kdm_model_properties");
        // Names must be non-empty and unique. Uniqueness here is exact string equality, not
        // KDMSameName.
        std::string name = q.Text(0, "模型属性名");
        if (name.empty())
            throw TKDMBadFile{"模型属性名为空"};
        for (const auto& property : properties)
            if (property.first == name)
                throw TKDMBadFile{"模型属性 " + name + " 重复"};
        properties.emplace_back(std::move(name), q.Text(1, "模型属性 " + name));
    }
    // The pairs are sorted by name and then value, so the caller sets them in name order whatever
    // the file's row order.
    std::sort(properties.begin(), properties.end());
    return properties;
}

void ReadDatabases(sqlite3* db, TKDMFileShape& shape, TKDMFileContents& file)
{
    shape.CheckTable("kdm_databases", {"position", "name"});
    std::vector<TKeyed<1, std::string>> rows;
    TKDMFileQuery q(db, "SELECT position, name FROM kdm_databases", "kdm_databases");
    std::size_t count = 0;
    while (q.Next()) {
        CountRow(count, "kdm_databases");
        rows.push_back({{q.Int(0, "kdm_databases.position")}, q.Text(1, "数据库名")});
    }
    SortByKey(rows);
    for (auto& row : rows) {
        // After sorting, the i-th row must have position i: positions 0, 2 fail at 2, and 0, 0
        // fail at the second 0.
        if (row.Key[0] != static_cast<std::int64_t>(file.Databases.size()))
            throw TKDMBadFile{"数据库的序号不连续"};
        if (row.Row.empty() || row.Row.size() > MaxDatabaseNameBytes)
            throw TKDMBadFile{"数据库名 “" + row.Row.substr(0, 64) + "” 不合法"};
        // Database names are compared with KDMSameName, the rule MatchModelSchema uses to find
        // them in the model.
        for (const auto& database : file.Databases)
            if (KDMSameName(database.Name, row.Row))
                throw TKDMBadFile{"数据库 " + row.Row + " 重复"};
        file.Databases.push_back({std::move(row.Row), {}});
    }
}

void ReadTables(sqlite3* db, TKDMFileShape& shape, TKDMFileContents& file)
{
    shape.CheckTable("kdm_tables", {"database", "position", "name", "caption", "next_id"});
    std::vector<TKeyed<2, TKDMFileTable>> rows;
    TKDMFileQuery q(db, "SELECT database, position, name, caption, next_id FROM kdm_tables", "kdm_tables");
    std::size_t count = 0;
    while (q.Next()) {
        CountRow(count, "kdm_tables");
        TKDMFileTable table;
        table.Info.Name = q.Text(2, "表名");
        table.Info.Caption = q.Text(3, "表 " + table.Info.Name + " 的标题");
        // next_id must leave room for at least one more record number, so only 1 to INT64_MAX-1
        // are accepted.
        table.NextId = q.Int(4, "表 " + table.Info.Name + " 的 next_id");
        // The table could not number another record, or would number from below one.
        if (table.NextId < 1 || table.NextId == std::numeric_limits<std::int64_t>::max()) {
            throw TKDMBadFile{"表 " + table.Info.Name + " 的下一个编号 " +
                              std::to_string(table.NextId) + " 超出范围"};
        }
        rows.push_back(
            {{q.Int(0, "kdm_tables.database"), q.Int(1, "kdm_tables.position")}, std::move(table)});
    }
    SortByKey(rows);
    for (auto& row : rows) {
        // Index refuses a database position outside those ReadDatabases produced, so a table
        // cannot attach to a missing database.
        auto& tables =
            file.Databases[Index(row.Key[0], file.Databases.size(), "表所属的数据库")].Tables;
        // Positions restart at 0 in each database. Rows are sorted by (database, position), so
        // each database's tables arrive in order.
        if (row.Key[1] != static_cast<std::int64_t>(tables.size()))
            throw TKDMBadFile{"表的序号不连续"};
        tables.push_back(std::move(row.Row));
    }
}

void ReadFields(sqlite3* db, TKDMFileShape& shape, TKDMFileContents& file)
{
    shape.CheckTable("kdm_fields", {"database", "table_position", "position", "name", "caption",
                                    "data_type", "kind", "formula", "default_value",
                                    "nested_table", "nested_key"});
    std::vector<TKeyed<3, TKDMFieldInfo>> rows;
    TKDMFileQuery q(db,
                    "SELECT database, table_position, position, name, caption, data_type, kind,"
                    " formula, default_value, nested_table, nested_key FROM kdm_fields",
                    "kdm_fields");
    std::size_t count = 0;
    while (q.Next()) {
        CountRow(count, "kdm_fields");
        TKDMFieldInfo field;
        field.Name = q.Text(3, "字段名");
        const std::string of = "字段 " + field.Name + " 的";
        field.Caption = q.Text(4, of + "标题");
        // Type and kind codes must lie in 0 to 3, checked before they are cast to the enums.
        field.DataType = static_cast<TKDMDataType>(SmallEnum(q.Int(5, of + "类型"), 4, "字段类型"));
        field.Kind = static_cast<TKDMFieldKind>(SmallEnum(q.Int(6, of + "种类"), 4, "字段种类"));
        field.Formula = q.Text(7, of + "公式");
        field.DefaultValue = q.Text(8, of + "默认值");
        field.NestedTable = q.Text(9, of + "子表名");
        field.NestedKey = q.Text(10, of + "子表关键字");
        rows.push_back({{q.Int(0, "kdm_fields.database"), q.Int(1, "kdm_fields.table_position"),
                         q.Int(2, "kdm_fields.position")},
                        std::move(field)});
    }
    SortByKey(rows);
    for (auto& row : rows) {
        auto& tables =
            file.Databases[Index(row.Key[0], file.Databases.size(), "字段所属的数据库")].Tables;
        auto& fields =
            tables[Index(row.Key[1], tables.size(), "字段所属的表")].Info.Fields;
        if (row.Key[2] != static_cast<std::int64_t>(fields.size()))
            throw TKDMBadFile{"字段的序号不连续"};
        // Position is set from where the field lands, which the check above makes equal to its
        // stored position.
        row.Row.Position = static_cast<int>(fields.size());
        fields.push_back(std::move(row.Row));
    }
}

void ReadFieldProperties(sqlite3* db, TKDMFileShape& shape, TKDMFileContents& file)
{
    shape.CheckTable("kdm_properties",
                     {"database", "table_position", "field_position", "position", "name", "value"});
    std::vector<TKeyed<4, std::pair<std::string, std::string>>> rows;
    TKDMFileQuery q(db,
                    "SELECT database, table_position, field_position, position, name, value"
                    " FROM kdm_properties",
                    "kdm_properties");
    std::size_t count = 0;
    while (q.Next()) {
        CountRow(count, "kdm_properties");
        std::string name = q.Text(4, "属性名");
        std::string value = q.Text(5, "属性 " + name + " 的值");
        rows.push_back({{q.Int(0, "kdm_properties.database"),
                         q.Int(1, "kdm_properties.table_position"),
                         q.Int(2, "kdm_properties.field_position"),
                         q.Int(3, "kdm_properties.position")},
                        {std::move(name), std::move(value)}});
    }
    SortByKey(rows);
    // Property positions only order the properties: there is no contiguity check, and equal
    // positions keep file order.
    for (auto& row : rows) {
        auto& tables =
            file.Databases[Index(row.Key[0], file.Databases.size(), "属性所属的数据库")].Tables;
        auto& fields = tables[Index(row.Key[1], tables.size(), "属性所属的表")].Info.Fields;
        // The field position must name a field ReadFields attached to that table.
        fields[Index(row.Key[2], fields.size(), "属性所属的字段")].Properties.push_back(
            std::move(row.Row));
    }
}

// Names, types and defaults as the engine would accept them, and a data table of the
// matching shape for each table.
void CheckTables(TKDMFileShape& shape, TKDMFileContents& file)
{
    for (auto& database : file.Databases) {
        for (std::size_t t = 0; t < database.Tables.size(); ++t) {
            auto& table = database.Tables[t];
            // Each table is compared only with the ones before it, so a clash is reported at its
            // second occurrence.
            for (std::size_t other = 0; other < t; ++other) {
                if (KDMSameName(database.Tables[other].Info.Name, table.Info.Name))
                    throw TKDMBadFile{"数据库 " + database.Name + " 已有表 " + table.Info.Name};
            }
            std::shared_ptr<TKDMTableSchema> schema;
            try {
                // Building a TKDMTableSchema applies the engine's checks to the table description.
                // Any EKDMException it raises becomes TKDMBadFile.
                schema = TKDMTableSchema::Make(table.Info);
            } catch (const EKDMException& e) {
                throw TKDMBadFile{e.what()};
            }
            // _seq comes first, then each stored field's name in field order. StoredFields keeps
            // the same indexes so ReadTable selects exactly these columns.
            std::vector<std::string> columns{"_seq"};
            for (std::size_t f = 0; f < schema->CellOf.size(); ++f) {
                if (schema->IsStored(static_cast<int>(f))) {
                    table.StoredFields.push_back(static_cast<int>(f));
                    columns.push_back(table.Info.Fields[f].Name);
                }
            }
            // The data table is named database.table. It may hold extra columns, but the listed
            // ones must exist and _seq must be the row number.
            shape.CheckRowTable(database.Name + "." + table.Info.Name, columns);
        }
    }
}

}  // namespace

TKDMFileContents KDMReadFileSchema(sqlite3* db)
{
    // A file SQLite cannot read at all is simply not a project file.
    std::optional<TKDMFileShape> found;
    // Building the shape reads sqlite_master. A failure there means SQLite cannot read the file as
    // a project, and it is reported that way.
    try {
        found.emplace(db);
    } catch (const TKDMBadFile& e) {
        throw TKDMBadFile{"不是工程文件（" + e.Message + "）"};
    }
    TKDMFileShape& shape = *found;
    // Order matters here. Each step claims its table in the shape, and databases are read before
    // tables, and tables before fields, so positions can be resolved. CheckNoOtherTables runs
    // last, after every expected table has been asked for.
    CheckFormat(db, shape);
    TKDMFileContents file;
    file.Properties = ReadProperties(db, shape);
    ReadDatabases(db, shape, file);
    ReadTables(db, shape, file);
    ReadFields(db, shape, file);
    ReadFieldProperties(db, shape, file);
    CheckTables(shape, file);
    shape.CheckNoOtherTables();
    return file;
}
