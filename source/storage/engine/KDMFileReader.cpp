/*
 * Loads a project file into a model in two stages: the schema reader first describes and checks
 * the file's catalogue, then each file table is mapped onto a model table and its rows are read
 * into records. A model for which Empty() holds takes the file's schema as it is. Any other model
 * must already hold every file database, table and field by name, with the same stored-or-computed
 * kind and, for stored fields, the same data type. Every cell's SQLite type is checked against its
 * field's data type. Any TKDMBadFile or engine exception resets the model and is rethrown as an
 * EKDMEngine naming the file; ReadSchema only returns the descriptions and touches no model.
 */
#include "KDMFileReader.h"

#include <sys/stat.h>

#include <limits>
#include <vector>

#include "KDMFileConnection.h"
#include "KDMFileFormat.h"
#include "KDMFileQuery.h"
#include "KDMFileSchemaReader.h"
#include "KDMModelImpl.h"
#include "Utf8Text.h"

namespace {

// Where the columns of one file table go in the model: its table, and for each stored
// field of the file the model's field.
struct TTableMap {
    // Stays null while TakeFileSchema creates the tables, and is then set to the model table at
    // the same database and table position.
    TKDMTableImpl* Table = nullptr;
    // ReadTable reads result column c+1 into model field Fields[c]; column 0 is _seq.
    std::vector<int> Fields;  // by the file's stored fields, in column order
};

// An empty model takes the file's schema as it is.
std::vector<std::vector<TTableMap>> TakeFileSchema(TKDMModelImpl& model,
                                                   const TKDMFileContents& file)
{
    // Built in step with file.Databases and their Tables, so maps[d][t] always belongs to
    // file.Databases[d].Tables[t].
    std::vector<std::vector<TTableMap>> maps;
    for (const auto& fileDatabase : file.Databases) {
        auto database = model.CreateDatabase(fileDatabase.Name);
        maps.emplace_back();
        for (const auto& fileTable : fileDatabase.Tables) {
            database->CreateTable(fileTable.Info);
            // The tables are created from the file's own field list, so the file's stored field
            // indexes serve directly as model field indexes.
            maps.back().push_back({nullptr, fileTable.StoredFields});
        }
    }
    // Table pointers are looked up after Prepare, using the same d and t as the creation loop.
    model.Prepare();
    for (std::size_t d = 0; d < maps.size(); ++d)
        for (std::size_t t = 0; t < maps[d].size(); ++t)
            maps[d][t].Table = model.Databases[d]->Tables[t].Get();
    return maps;
}

std::string KindText(bool stored)
{
    return stored ? "数据字段" : "计算字段";
}

// A model with a schema keeps it; the file's tables and fields are found in it by name.
std::vector<std::vector<TTableMap>> MatchModelSchema(TKDMModelImpl& model,
                                                     const TKDMFileContents& file)
{
    model.EnsurePrepared();
    std::vector<std::vector<TTableMap>> maps;
    for (const auto& fileDatabase : file.Databases) {
        TKDMDatabaseImpl* database = nullptr;
        // The loop does not stop at a match, so if several model databases match by KDMSameName,
        // the last one is used.
        for (auto& candidate : model.Databases)
            if (KDMSameName(candidate->Name(), fileDatabase.Name))
                database = candidate.Get();
        if (!database)
            throw TKDMBadFile{"文件中的数据库 " + fileDatabase.Name + " 不在模型中"};
        maps.emplace_back();
        for (const auto& fileTable : fileDatabase.Tables) {
            const std::string& tableName = fileTable.Info.Name;
            // A negative index means the model has no table of that name.
            int t = database->TableIndex(tableName);
            if (t < 0)
                throw TKDMBadFile{"文件中的表 " + tableName + " 不在模型中"};
            TTableMap map{database->Tables[t].Get(), {}};
            const TKDMTableSchema& schema = *map.Table->Schema;
            // Every file field, stored or computed, must exist in the model. Only fields counted
            // as stored here get an entry, pushed in file field order, so map.Fields[c] is the
            // model field for the c-th such file field.
            for (const auto& field : fileTable.Info.Fields) {
                const std::string what = "表 " + tableName + " 的字段 " + field.Name;
                int f = schema.FieldIndex(field.Name);
                if (f < 0)
                    throw TKDMBadFile{"文件中" + what + " 不在模型中"};
                const auto& own = schema.Info.Fields[f];
                // fkData and fkEnum fields are stored. The model decides through IsStored, and the
                // two must agree, or reading columns into computed fields would follow.
                bool stored = field.Kind == fkData || field.Kind == fkEnum;
                if (stored != schema.IsStored(f)) {
                    throw TKDMBadFile{what + " 在文件中是" + KindText(stored) + "，在模型中是" +
                                      KindText(schema.IsStored(f))};
                }
                // The data type is compared only for stored fields, because only their cells are
                // read with it.
                if (stored && field.DataType != own.DataType)
                    throw TKDMBadFile{what + " 的类型与模型不同"};
                if (stored)
                    map.Fields.push_back(f);
            }
            maps.back().push_back(std::move(map));
        }
    }
    return maps;
}

// Names the record in messages: the table and its place in the file, counted from 1.
struct TRecordPlace {
    // A reference to the table's name, so the struct must not outlive that string.
    const std::string& Table;
    // ReadTable raises this before each step, so it is the 1-based row being read, e.g. 1 while
    // stepping to the first row.
    std::int64_t Number;
    std::string Field(const std::string& name) const
    {
        return "表 " + Table + " 第 " + std::to_string(Number) + " 个记录的字段 " + name;
    }
};

TKDMCell ReadCell(const TKDMFileQuery& q, int column, const TKDMFieldInfo& field,
                  const TRecordPlace& place)
{
    // NULL is accepted for every data type and gives an empty cell.
    int type = q.Type(column);
    if (type == SQLITE_NULL)
        return {};
    auto wrong = [&]() { return TKDMBadFile{place.Field(field.Name) + " 的值类型不对"}; };
    switch (field.DataType) {
        case dtString: {
            if (type != SQLITE_TEXT)
                throw wrong();
            std::string_view text = q.TextView(column);
            if (!IsValidUtf8(text))
                throw TKDMBadFile{place.Field(field.Name) + " 不是有效的 UTF-8 文本"};
            return TKDMCell::Text(text);
        }
        // Float accepts REAL as is, INTEGER converted (3 becomes 3.0), and the exact text
        // KDMFileNaN as a quiet NaN; any other text is refused.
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
            // Booleans are held as 0 or 1. Any other integer, such as 2, is refused rather than
            // read as true.
            if (v != 0 && v != 1)
                throw wrong();
            return TKDMCell::Boolean(v == 1);
        }
    }
    // Reached only when DataType is none of the four cases above.
    throw wrong();
}

void ReadTable(sqlite3* db, const std::string& databaseName, const TKDMFileTable& fileTable,
               const TTableMap& map)
{
    TKDMTableImpl* table = map.Table;
    const auto& schema = table->Schema;
    // The query selects _seq and then one column per stored field, so result column c+1 holds
    // map.Fields[c].
    std::string select = "SELECT \"_seq\"";
    for (int f : fileTable.StoredFields)
        select += ", " + KDMQuoteIdentifier(fileTable.Info.Fields[f].Name);
    // The row order column is the row number (the shape check saw to it): no sorting.
    select +=
        " FROM " + KDMDataTableName(databaseName, fileTable.Info.Name) + " ORDER BY \"_seq\"";
    // No source name is given, so a failed step goes to Fail(). Any TKDMBadFile from Next is
    // caught below and prefixed with the table and record number.
    TKDMFileQuery q(db, select);
    TRecordPlace place{table->Name(), 0};
    for (;;) {
        // The counter is raised before stepping, so a failing step reports the row it was trying
        // to read.
        ++place.Number;
        try {
            if (!q.Next())
                break;
        } catch (const TKDMBadFile& e) {
            throw TKDMBadFile{"表 " + table->Name() + " 第 " + std::to_string(place.Number) +
                              " 个记录读不出：" + e.Message};
        }
        // Each record starts from the table schema. Only stored fields are filled from the file;
        // other cells stay as Make left them.
        TKDMPtr<TKDMRecordImpl> record(TKDMRecordImpl::Make(table, schema));
        for (std::size_t c = 0; c < map.Fields.size(); ++c) {
            const int f = map.Fields[c];
            record->Cells[schema->CellOf[f]] =
                ReadCell(q, static_cast<int>(c) + 1, schema->Info.Fields[f], place);
        }
        // An auto-id of INT64_MAX would leave no id after it, so such a row is refused, as
        // ReadTables refuses that next_id.
        if (schema->AutoIdField >= 0) {
            const TKDMCell& id = record->Cells[schema->CellOf[schema->AutoIdField]];
            if (id.Kind() == TKDMCell::ckInteger &&
                id.GetInteger() == std::numeric_limits<std::int64_t>::max())
                throw TKDMBadFile{place.Field(schema->Info.Fields[schema->AutoIdField].Name) +
                                  " 超出范围"};
        }
        table->AppendLoaded(record.Get());
    }
    // NextId only moves up. A file value of 7 over a table at 5 gives 7, but a table already at 9
    // stays at 9.
    if (fileTable.NextId > table->NextId)
        table->NextId = fileTable.NextId;
}

void CheckIsFile(const std::string& fileName)
{
    // stat follows symbolic links, so a link to a regular file passes. A missing path, directory
    // or device is refused before SQLite opens anything.
    struct stat st;
    if (stat(fileName.c_str(), &st) != 0)
        throw EKDMEngine("工程文件 " + fileName + " 不存在", kdmeFile);
    if (!S_ISREG(st.st_mode))
        throw EKDMEngine("工程文件 " + fileName + " 不是普通文件", kdmeFile);
}

bool HoldsRecords(const TKDMModelImpl& model)
{
    for (const auto& database : model.Databases)
        if (database->HasRecords())
            return true;
    return false;
}

}  // namespace

void TKDMFileReader::LoadFromFile(const std::string& fileName, IKDMModel* model, bool readOnly)
{
    // Only this engine's model implementation can be filled. Any other IKDMModel is refused before
    // the file is touched.
    auto* impl = dynamic_cast<TKDMModelImpl*>(model);
    if (!impl)
        throw EKDMEngine("读取工程文件 " + fileName + " 失败：不是本引擎的模型", kdmeFile);
    // A model holding any record is refused. A model with a schema but no records is allowed, and
    // its schema is matched below.
    if (HoldsRecords(*impl))
        throw EKDMEngine("读取工程文件 " + fileName + " 失败：模型不是空的", kdmeFile);
    CheckIsFile(fileName);
    try {
        TKDMFileConnection connection(fileName);
        sqlite3* db = connection.Get();
        TKDMFileContents file = KDMReadFileSchema(db);
        // Empty() chooses between adopting the file's schema and matching the file against the
        // model's schema.
        auto maps = impl->Empty() ? TakeFileSchema(*impl, file) : MatchModelSchema(*impl, file);
        for (std::size_t d = 0; d < file.Databases.size(); ++d) {
            for (std::size_t t = 0; t < file.Databases[d].Tables.size(); ++t)
                ReadTable(db, file.Databases[d].Name, file.Databases[d].Tables[t], maps[d][t]);
        }
        // Properties are set only after all rows are in; the schema reader hands them over sorted
        // by name.
        for (const auto& [name, value] : file.Properties) impl->SetProperty(name, value);
        // With every record in place, each database's aggregates are invalidated and then
        // refreshed.
        for (auto& database : impl->Databases) {
            database->Aggregates.Invalidate();
            database->Aggregates.Refresh(false);
        }
        impl->ReadOnly = readOnly;
    } catch (const TKDMBadFile& e) {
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

// Moves the names and table descriptions out of the file contents. No model is involved, so
// nothing needs resetting on failure.
TKDMFileSchema TKDMFileReader::ReadSchema(const std::string& fileName)
{
    CheckIsFile(fileName);
    try {
        TKDMFileConnection connection(fileName);
        TKDMFileContents file = KDMReadFileSchema(connection.Get());
        TKDMFileSchema schema;
        schema.Properties = std::move(file.Properties);
        for (auto& database : file.Databases) {
            schema.Databases.push_back({std::move(database.Name), {}});
            for (auto& table : database.Tables)
                schema.Databases.back().Tables.push_back(std::move(table.Info));
        }
        return schema;
    } catch (const TKDMBadFile& e) {
        throw EKDMEngine("工程文件 " + fileName + " 无效：" + e.Message, kdmeFile);
    }
}
