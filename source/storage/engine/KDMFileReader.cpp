#include "KDMFileReader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <limits>
#include <map>
#include <vector>

#include "KDMFileFormat.h"
#include "KDMModelImpl.h"
#include "KDMSqlStatement.h"

namespace {

struct TBadFile {
    std::string Message;
};

class TQuery : public TKDMSqlStatement<TBadFile> {
public:
    using TKDMSqlStatement::TKDMSqlStatement;

    bool Next()
    {
        int rc = sqlite3_step(Handle);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        Fail();
    }
    int Columns() const { return sqlite3_column_count(Handle); }
    int Type(int i) const { return sqlite3_column_type(Handle, i); }
    std::int64_t Int(int i, const char* what) const
    {
        if (Type(i) != SQLITE_INTEGER)
            throw TBadFile{std::string(what) + " 不是整数"};
        return sqlite3_column_int64(Handle, i);
    }
    std::string Text(int i, const char* what) const
    {
        int type = Type(i);
        if (type == SQLITE_NULL)
            return {};
        if (type != SQLITE_TEXT)
            throw TBadFile{std::string(what) + " 不是文本"};
        return TextValue(i);
    }
    std::string_view TextView(int i) const
    {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(Handle, i));
        return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(Handle, i))};
    }
    std::string TextValue(int i) const { return std::string(TextView(i)); }
    double Real(int i) const { return sqlite3_column_double(Handle, i); }
    // The value as it is, its type already checked by the caller.
    std::int64_t RawInt(int i) const { return sqlite3_column_int64(Handle, i); }
};

int Small(std::int64_t v, std::int64_t limit, const char* what)
{
    if (v < 0 || v >= limit)
        throw TBadFile{std::string(what) + " 超出范围"};
    return static_cast<int>(v);
}

void CheckFormat(sqlite3* db)
{
    std::map<std::string, std::string> info;
    try {
        TQuery q(db, "SELECT key, value FROM kdm_info");
        while (q.Next()) info[q.Text(0, "kdm_info.key")] = q.Text(1, "kdm_info.value");
    } catch (const TBadFile& e) {
        throw TBadFile{"不是工程文件（" + e.Message + "）"};
    }
    if (info["format"] != KDMFileFormatName)
        throw TBadFile{"不是工程文件"};
    if (info["version"] != std::to_string(KDMFileFormatVersion)) {
        throw TBadFile{"文件格式版本 " + info["version"] + " 不受支持"};
    }
}

struct TTableRow {
    std::string Name, Caption;
    std::int64_t NextId = 1;
    TKDMTableInfo Info;
};

void ReadSchema(sqlite3* db, TKDMModelImpl& model, std::vector<std::vector<TTableRow>>& tables)
{
    {
        TQuery q(db, "SELECT position, name FROM kdm_databases ORDER BY position");
        while (q.Next()) {
            if (q.Int(0, "kdm_databases.position") != static_cast<std::int64_t>(tables.size()))
                throw TBadFile{"数据库的序号不连续"};
            model.CreateDatabase(q.Text(1, "数据库名"));
            tables.emplace_back();
        }
    }
    {
        TQuery q(db,
                 "SELECT database, position, name, caption, next_id FROM kdm_tables"
                 " ORDER BY database, position");
        while (q.Next()) {
            int d = Small(q.Int(0, "kdm_tables.database"), static_cast<std::int64_t>(tables.size()),
                          "表所属的数据库");
            if (q.Int(1, "kdm_tables.position") != static_cast<std::int64_t>(tables[d].size()))
                throw TBadFile{"表的序号不连续"};
            TTableRow row;
            row.Info.Name = q.Text(2, "表名");
            row.Info.Caption = q.Text(3, "表标题");
            row.NextId = q.Int(4, "kdm_tables.next_id");
            // The table could not number another record.
            if (row.NextId == std::numeric_limits<std::int64_t>::max())
                throw TBadFile{"表 " + row.Info.Name + " 的下一个编号超出范围"};
            tables[d].push_back(std::move(row));
        }
    }
    {
        TQuery q(db,
                 "SELECT database, table_position, position, name, caption, data_type, kind,"
                 " formula, default_value, nested_table, nested_key FROM kdm_fields"
                 " ORDER BY database, table_position, position");
        while (q.Next()) {
            int d = Small(q.Int(0, "kdm_fields.database"), static_cast<std::int64_t>(tables.size()),
                          "字段所属的数据库");
            int t = Small(q.Int(1, "kdm_fields.table_position"),
                          static_cast<std::int64_t>(tables[d].size()), "字段所属的表");
            auto& fields = tables[d][t].Info.Fields;
            if (q.Int(2, "kdm_fields.position") != static_cast<std::int64_t>(fields.size()))
                throw TBadFile{"字段的序号不连续"};
            TKDMFieldInfo field;
            field.Position = static_cast<int>(fields.size());
            field.Name = q.Text(3, "字段名");
            field.Caption = q.Text(4, "字段标题");
            field.DataType = static_cast<TKDMDataType>(Small(q.Int(5, "字段类型"), 4, "字段类型"));
            field.Kind = static_cast<TKDMFieldKind>(Small(q.Int(6, "字段种类"), 4, "字段种类"));
            field.Formula = q.Text(7, "公式");
            field.DefaultValue = q.Text(8, "默认值");
            field.NestedTable = q.Text(9, "子表名");
            field.NestedKey = q.Text(10, "子表关键字");
            fields.push_back(std::move(field));
        }
    }
    {
        TQuery q(db,
                 "SELECT database, table_position, field_position, name, value FROM kdm_properties"
                 " ORDER BY database, table_position, field_position, position");
        while (q.Next()) {
            int d = Small(q.Int(0, "kdm_properties.database"),
                          static_cast<std::int64_t>(tables.size()), "属性所属的数据库");
            int t = Small(q.Int(1, "kdm_properties.table_position"),
                          static_cast<std::int64_t>(tables[d].size()), "属性所属的表");
            auto& fields = tables[d][t].Info.Fields;
            int f = Small(q.Int(2, "kdm_properties.field_position"),
                          static_cast<std::int64_t>(fields.size()), "属性所属的字段");
            fields[f].Properties.emplace_back(q.Text(3, "属性名"), q.Text(4, "属性值"));
        }
    }
    for (std::size_t d = 0; d < tables.size(); ++d) {
        for (auto& row : tables[d]) model.Databases[d]->CreateTable(row.Info);
    }
    model.Prepare();
}

TKDMCell ReadCell(const TQuery& q, int column, const TKDMFieldInfo& field)
{
    int type = q.Type(column);
    if (type == SQLITE_NULL)
        return {};
    auto wrong = [&]() { return TBadFile{"字段 " + field.Name + " 的值类型不对"}; };
    switch (field.DataType) {
        case dtString:
            if (type != SQLITE_TEXT)
                throw wrong();
            return TKDMCell::Text(q.TextView(column));
        case dtFloat:
            if (type == SQLITE_FLOAT)
                return TKDMCell::Float(q.Real(column));
            if (type == SQLITE_INTEGER)
                return TKDMCell::Float(static_cast<double>(q.RawInt(column)));
            if (type == SQLITE_TEXT && q.TextView(column) == KDMFileNaN)
                return TKDMCell::Float(std::numeric_limits<double>::quiet_NaN());
            throw wrong();
        case dtInteger:
            if (type != SQLITE_INTEGER)
                throw wrong();
            return TKDMCell::Integer(q.RawInt(column));
        case dtBoolean: {
            if (type != SQLITE_INTEGER)
                throw wrong();
            std::int64_t v = q.RawInt(column);
            if (v != 0 && v != 1)
                throw wrong();
            return TKDMCell::Boolean(v == 1);
        }
    }
    throw wrong();
}

void ReadData(sqlite3* db, TKDMModelImpl& model, const std::vector<std::vector<TTableRow>>& rows)
{
    for (std::size_t d = 0; d < model.Databases.size(); ++d) {
        auto& database = *model.Databases[d];
        for (std::size_t t = 0; t < database.Tables.size(); ++t) {
            auto* table = database.Tables[t].Get();
            const auto& schema = table->Schema;
            std::string select = "SELECT \"_seq\"";
            std::vector<int> fields;
            for (std::size_t f = 0; f < schema->Info.Fields.size(); ++f) {
                if (schema->CellOf[f] < 0)
                    continue;
                // The row order column would be read in its place.
                if (KDMSameName(schema->Info.Fields[f].Name, "_seq"))
                    throw TBadFile{"表 " + table->Name() + " 的字段名 _seq 与序号列重名"};
                select += ", " + KDMQuoteIdentifier(schema->Info.Fields[f].Name);
                fields.push_back(static_cast<int>(f));
            }
            select +=
                " FROM " + KDMDataTableName(database.Name(), table->Name()) + " ORDER BY \"_seq\"";
            TQuery q(db, select);
            while (q.Next()) {
                TKDMPtr<TKDMRecordImpl> record(TKDMRecordImpl::Make(table, schema));
                for (std::size_t c = 0; c < fields.size(); ++c) {
                    int f = fields[c];
                    record->Cells[schema->CellOf[f]] =
                        ReadCell(q, static_cast<int>(c) + 1, schema->Info.Fields[f]);
                }
                if (schema->AutoIdField >= 0) {
                    const TKDMCell& id = record->Cells[schema->CellOf[schema->AutoIdField]];
                    if (id.Kind() == TKDMCell::ckInteger &&
                        id.GetInteger() == std::numeric_limits<std::int64_t>::max())
                        throw TBadFile{"表 " + table->Name() + " 的记录编号超出范围"};
                }
                table->AppendLoaded(record.Get());
            }
            if (rows[d][t].NextId > table->NextId)
                table->NextId = rows[d][t].NextId;
        }
    }
}

class TConnection {
public:
    explicit TConnection(const std::string& fileName)
    {
        // The connection lives within one call on one thread: no locking on every column.
        int rc = sqlite3_open_v2(KDMSqlitePath(fileName).c_str(), &Db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            throw TBadFile{Db ? sqlite3_errmsg(Db) : "无法打开"};
        // A quoted column the table lacks must be an error, not read back as its own name;
        // and nothing the file defines may run functions on our behalf.
        for (int option :
             {SQLITE_DBCONFIG_DQS_DML, SQLITE_DBCONFIG_DQS_DDL, SQLITE_DBCONFIG_TRUSTED_SCHEMA}) {
            if (sqlite3_db_config(Db, option, 0, nullptr) != SQLITE_OK)
                throw TBadFile{sqlite3_errmsg(Db)};
        }
    }
    ~TConnection() { sqlite3_close(Db); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    sqlite3* Get() const { return Db; }

private:
    sqlite3* Db = nullptr;
};

}  // namespace

void TKDMFileReader::LoadFromFile(const std::string& fileName, IKDMModel* model, bool readOnly)
{
    auto* impl = dynamic_cast<TKDMModelImpl*>(model);
    if (!impl)
        throw EKDMEngine("读取工程文件 " + fileName + " 失败：不是本引擎的模型", kdmeFile);
    if (!impl->Empty()) {
        throw EKDMEngine("读取工程文件 " + fileName + " 失败：模型不是空的", kdmeFile);
    }
    struct stat st;
    if (stat(fileName.c_str(), &st) != 0) {
        throw EKDMEngine("工程文件 " + fileName + " 不存在", kdmeFile);
    }
    if (!S_ISREG(st.st_mode))
        throw EKDMEngine("工程文件 " + fileName + " 不是普通文件", kdmeFile);
    try {
        TConnection connection(fileName);
        sqlite3* db = connection.Get();
        CheckFormat(db);
        std::vector<std::vector<TTableRow>> rows;
        ReadSchema(db, *impl, rows);
        ReadData(db, *impl, rows);
        for (auto& database : impl->Databases) {
            database->Aggregates.Invalidate();
            database->Aggregates.Refresh(false);
        }
        impl->ReadOnly = readOnly;
    } catch (const TBadFile& e) {
        impl->Reset();
        throw EKDMEngine("工程文件 " + fileName + " 无效：" + e.Message, kdmeFile);
    } catch (const EKDMException& e) {
        impl->Reset();
        throw EKDMEngine("工程文件 " + fileName + " 无效：" + e.what(), kdmeFile);
    } catch (...) {
        impl->Reset();
        throw;
    }
}
