#include "KDMFileShape.h"

#include "KDMFileQuery.h"
#include "KDMTableSchema.h"

namespace {

// More than a project ever has: a damaged or hostile catalogue is not walked forever.
constexpr int MaxObjects = 10000;

std::string Quoted(const std::string& name)
{
    return "“" + name + "”";
}

}  // namespace

TKDMFileShape::TKDMFileShape(sqlite3* db) : Db(db)
{
    // No source name is given, so a failed step goes to Fail().
    TKDMFileQuery q(Db, "SELECT type, name, sql FROM sqlite_master");
    int count = 0;
    while (q.Next()) {
        // The count is raised before the row is read, so object MaxObjects+1 throws.
        if (++count > MaxObjects)
            throw TKDMBadFile{"文件中的对象过多"};
        std::string type = q.Text(0, "对象类型");
        std::string name = q.Text(1, "对象名");
        std::string sql = q.Text(2, "对象定义");
        if (type == "table") {
            // SQLite's own tables (statistics) are data, not code.
            if (name.starts_with("sqlite_"))
                continue;
            // Only the first 14 bytes of the definition are compared, through KDMSameName, so
            // lower-case "create virtual" is caught too.
            if (sql.size() >= 14 && KDMSameName(sql.substr(0, 14), "CREATE VIRTUAL"))
                throw TKDMBadFile{"表 " + Quoted(name) + " 是虚拟表，工程文件中不应有"};
            Tables.push_back(name);
        } else if (type == "index") {
            // Only the indexes SQLite makes for keys, which have no definition of their own.
            if (!sql.empty())
                throw TKDMBadFile{"索引 " + Quoted(name) + " 不是工程文件的一部分"};
        } else if (type == "view") {
            throw TKDMBadFile{"含有视图 " + Quoted(name) + "，工程文件中不应有视图"};
        } else if (type == "trigger") {
            throw TKDMBadFile{"含有触发器 " + Quoted(name) + "，工程文件中不应有触发器"};
        } else {
            throw TKDMBadFile{"含有未知的对象 " + Quoted(name)};
        }
    }
    // One flag per kept table, all false until a check claims that table.
    Checked.assign(Tables.size(), false);
}

bool TKDMFileShape::HasTable(const std::string& name) const
{
    for (const auto& table : Tables)
        if (KDMSameName(table, name))
            return true;
    return false;
}

void TKDMFileShape::CheckNoOtherTables() const
{
    for (std::size_t i = 0; i < Tables.size(); ++i)
        if (!Checked[i])
            throw TKDMBadFile{"含有不属于工程的表 " + Quoted(Tables[i])};
}

void TKDMFileShape::CheckTable(const std::string& name, const std::vector<std::string>& columns)
{
    CheckColumns(name, columns, true);
}

void TKDMFileShape::CheckColumns(const std::string& name, const std::vector<std::string>& columns,
                                 bool exactly)
{
    bool found = false;
    for (std::size_t i = 0; i < Tables.size(); ++i) {
        // Every matching name is claimed, so catalogue names that differ only in case are all
        // marked; asking for an already claimed name throws.
        if (KDMSameName(Tables[i], name)) {
            if (Checked[i])
                throw TKDMBadFile{"表 " + Quoted(name) + " 出现了两次"};
            Checked[i] = true;
            found = true;
        }
    }
    if (!found)
        throw TKDMBadFile{"缺少表 " + Quoted(name)};
    TKDMFileQuery q(Db, "SELECT name, hidden FROM pragma_table_xinfo(?1)");
    q.Bind(1, name);
    std::vector<bool> seen(columns.size(), false);
    std::size_t column = 0;
    while (q.Next()) {
        std::string what = "表 " + Quoted(name) + " 的列";
        std::string got = q.Text(0, what + "名");
        // Hidden columns belong to virtual tables, generated ones are computed on read.
        if (q.Int(1, what + "属性") != 0)
            throw TKDMBadFile{what + " " + Quoted(got) + " 是计算列，工程文件中不应有"};
        // In exact mode the i-th column must match columns[i]. Expecting key, value and finding
        // key, val, value fails at val.
        if (exactly) {
            if (column >= columns.size())
                throw TKDMBadFile{what + " " + Quoted(got) + " 多余"};
            if (!KDMSameName(got, columns[column])) {
                throw TKDMBadFile{what + "应为 " + Quoted(columns[column]) + "，实为 " +
                                  Quoted(got)};
            }
            seen[column] = true;
        } else {
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (KDMSameName(got, columns[c]))
                    seen[c] = true;
        }
        ++column;
    }
    // This also catches an exact table with too few columns, since the names past its end stay
    // unseen.
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (!seen[c])
            throw TKDMBadFile{"表 " + Quoted(name) + " 缺少列 " + Quoted(columns[c])};
}

void TKDMFileShape::CheckRowTable(const std::string& name, const std::vector<std::string>& columns)
{
    CheckColumns(name, columns, false);
    // An INTEGER PRIMARY KEY of a table with row numbers is the row number itself.
    TKDMFileQuery key(Db,
                      "SELECT type, pk FROM pragma_table_xinfo(?1) WHERE name = ?2 COLLATE NOCASE");
    key.Bind(1, name);
    key.Bind(2, columns.front());
    // The first listed column must match exactly one row, be declared INTEGER, and be primary-key
    // column 1.
    bool rowNumber = key.Next() && KDMSameName(key.Text(0, "列类型"), "INTEGER") &&
                     key.Int(1, "主键序号") == 1 && !key.Next();
    TKDMFileQuery keys(Db, "SELECT count(*) FROM pragma_table_xinfo(?1) WHERE pk > 0");
    keys.Bind(1, name);
    // The key must be the only primary-key column, because a composite key is not a rowid alias.
    rowNumber = rowNumber && keys.Next() && keys.Int(0, "主键列数") == 1;
    TKDMFileQuery list(Db, "SELECT wr FROM pragma_table_list(?1)");
    list.Bind(1, name);
    // wr is nonzero for a WITHOUT ROWID table, which has no row number for the key to alias.
    rowNumber = rowNumber && list.Next() && list.Int(0, "表属性") == 0;
    if (!rowNumber) {
        throw TKDMBadFile{"表 " + Quoted(name) + " 的列 " + Quoted(columns.front()) +
                          " 不是记录序号"};
    }
}
