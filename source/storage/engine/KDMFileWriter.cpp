/*
 * Saves a model to a single SQLite file by writing a scratch file beside the target and renaming
 * it over the target only after the whole database is written and closed. SaveToFile checks the
 * model and the target, opens the scratch file, then runs WriteSchema and WriteData inside one
 * transaction. WriteSchema fills catalog tables keyed by the position of each database, table,
 * field and property. WriteData makes one data table per model table, with a column for each
 * stored cell. TStatement wraps each prepared insert, and every SQLite failure becomes a TSqlError
 * that SaveToFile rewraps as an EKDMEngine naming the file.
 */
#include "KDMFileWriter.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

#include "FileReplacement.h"
#include "KDMFileFormat.h"
#include "KDMModelImpl.h"
#include "KDMSqlStatement.h"

namespace {

// Carries SQLite's error text out of the helpers below; SaveToFile catches it and adds the file
// name.
struct TSqlError {
    std::string Message;
};

// A prepared statement reused for many rows: bind every parameter, call Run, repeat. Any failed
// bind or step throws TSqlError with SQLite's message.
class TStatement : public TKDMSqlStatement<TSqlError> {
public:
    using TKDMSqlStatement::TKDMSqlStatement;

    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the
    // std::to_string result in WriteSchema can be bound.
    void Text(int i, std::string_view v)
    {
        Check(sqlite3_bind_text(Handle, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // For text that stays in place until the row is written: not copied.
    void StableText(int i, std::string_view v)
    {
        Check(sqlite3_bind_text(Handle, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
    }
    void Int(int i, std::int64_t v) { Check(sqlite3_bind_int64(Handle, i, v)); }
    void Real(int i, double v) { Check(sqlite3_bind_double(Handle, i, v)); }
    void Null(int i) { Check(sqlite3_bind_null(Handle, i)); }
    // The insert must finish with SQLITE_DONE. The reset lets the statement run again, but
    // bindings survive it, so each caller rebinds every parameter for each row.
    void Run()
    {
        if (sqlite3_step(Handle) != SQLITE_DONE)
            Fail();
        sqlite3_reset(Handle);
    }

private:
    // Any bind result other than SQLITE_OK throws with the connection's latest error message.
    void Check(int rc)
    {
        if (rc != SQLITE_OK)
            Fail();
    }
};

// Runs one or more semicolon-separated statements that return no rows. SQLite's error string must
// be released with sqlite3_free, so it is copied into the message first; when SQLite gives none,
// the connection's message is used instead.
void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw TSqlError{message};
    }
}

// Creates the catalog tables and fills them from the model. Rows are keyed by position, not by
// name. The third field of the second table of the first database is written as (0, 1, 2), and its
// properties as (0, 1, 2, 0), (0, 1, 2, 1) and so on, so reading back in key order restores the
// model's order.
void WriteSchema(sqlite3* db, TKDMModelImpl& model)
{
    Exec(db,
         "CREATE TABLE kdm_info(key TEXT PRIMARY KEY, value TEXT);"
         "CREATE TABLE kdm_databases(position INTEGER PRIMARY KEY, name TEXT NOT NULL);"
         "CREATE TABLE kdm_tables(database INTEGER, position INTEGER, name TEXT NOT NULL,"
         " caption TEXT, next_id INTEGER, PRIMARY KEY(database, position));"
         "CREATE TABLE kdm_fields(database INTEGER, table_position INTEGER, position INTEGER,"
         " name TEXT NOT NULL, caption TEXT, data_type INTEGER, kind INTEGER, formula TEXT,"
         " default_value TEXT, nested_table TEXT, nested_key TEXT,"
         " PRIMARY KEY(database, table_position, position));"
         "CREATE TABLE kdm_properties(database INTEGER, table_position INTEGER,"
         " field_position INTEGER, position INTEGER, name TEXT, value TEXT,"
         " PRIMARY KEY(database, table_position, field_position, position));"
         "CREATE TABLE kdm_model_properties(name TEXT PRIMARY KEY, value TEXT);");
    {
        // Stamps the file with the format name and version, both stored as text.
        TStatement info(db, "INSERT INTO kdm_info VALUES(?, ?)");
        info.Text(1, "format");
        info.Text(2, KDMFileFormatName);
        info.Run();
        info.Text(1, "version");
        info.Text(2, std::to_string(KDMFileFormatVersion));
        info.Run();
    }
    {
        TStatement property(db, "INSERT INTO kdm_model_properties VALUES(?, ?)");
        for (const auto& [name, value] : model.Properties) {
            property.Text(1, name);
            property.Text(2, value);
            property.Run();
        }
    }
    // These four inserts are prepared once and reused for every row of the nested loops. They are
    // finalised when this function returns, before SaveToFile closes the connection.
    TStatement databases(db, "INSERT INTO kdm_databases VALUES(?, ?)");
    TStatement tables(db, "INSERT INTO kdm_tables VALUES(?, ?, ?, ?, ?)");
    TStatement fields(db, "INSERT INTO kdm_fields VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    TStatement properties(db, "INSERT INTO kdm_properties VALUES(?, ?, ?, ?, ?, ?)");
    for (std::size_t d = 0; d < model.Databases.size(); ++d) {
        auto& database = *model.Databases[d];
        databases.Int(1, static_cast<std::int64_t>(d));
        databases.Text(2, database.Name());
        databases.Run();
        for (std::size_t t = 0; t < database.Tables.size(); ++t) {
            auto& table = *database.Tables[t];
            tables.Int(1, static_cast<std::int64_t>(d));
            tables.Int(2, static_cast<std::int64_t>(t));
            tables.Text(3, table.Name());
            tables.Text(4, table.Caption());
            // NextId is saved so automatic numbering continues where it stopped.
            tables.Int(5, table.NextId);
            tables.Run();
            const auto& infos = table.Schema->Info.Fields;
            for (std::size_t f = 0; f < infos.size(); ++f) {
                const auto& field = infos[f];
                fields.Int(1, static_cast<std::int64_t>(d));
                fields.Int(2, static_cast<std::int64_t>(t));
                fields.Int(3, static_cast<std::int64_t>(f));
                fields.Text(4, field.Name);
                fields.Text(5, field.Caption);
                fields.Int(6, field.DataType);
                fields.Int(7, field.Kind);
                fields.Text(8, field.Formula);
                fields.Text(9, field.DefaultValue);
                fields.Text(10, field.NestedTable);
                fields.Text(11, field.NestedKey);
                fields.Run();
                for (std::size_t p = 0; p < field.Properties.size(); ++p) {
                    properties.Int(1, static_cast<std::int64_t>(d));
                    properties.Int(2, static_cast<std::int64_t>(t));
                    properties.Int(3, static_cast<std::int64_t>(f));
                    properties.Int(4, static_cast<std::int64_t>(p));
                    properties.Text(5, field.Properties[p].first);
                    properties.Text(6, field.Properties[p].second);
                    properties.Run();
                }
            }
        }
    }
}

// Creates one data table per model table and, when withData is set, copies every record into it.
// Fields with no stored cell (CellOf below 0) get no column. For example, fields A (cell 0), B (no
// cell) and C (cell 1) give the columns _seq, A, C, the insert VALUES(?, ?, ?) and cells {0, 1}.
void WriteData(sqlite3* db, TKDMModelImpl& model, bool withData)
{
    for (auto& database : model.Databases) {
        for (auto& table : database->Tables) {
            const auto& schema = *table->Schema;
            std::string name = KDMDataTableName(database->Name(), table->Name());
            std::string create = "CREATE TABLE " + name + "(\"_seq\" INTEGER PRIMARY KEY";
            std::string insert = "INSERT INTO " + name + " VALUES(?";
            std::vector<int> cells;
            for (std::size_t f = 0; f < schema.Info.Fields.size(); ++f) {
                if (schema.CellOf[f] < 0)
                    continue;
                create += ", " + KDMQuoteIdentifier(schema.Info.Fields[f].Name);
                insert += ", ?";
                cells.push_back(schema.CellOf[f]);
            }
            // The table is created even when no data is saved, so the file always holds every data
            // table, possibly empty.
            Exec(db, create + ")");
            if (!withData)
                continue;
            TStatement row(db, insert + ")");
            // Numbers rows from 0 in the order ForEachRecord visits them, restarting for each
            // table.
            std::int64_t sequence = 0;
            table->ForEachRecord([&](TKDMRecordImpl* record) {
                row.Int(1, sequence++);
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    const TKDMCell& cell = record->Cells[cells[c]];
                    // Parameter 1 is _seq, so the value from cells[c] goes to parameter c + 2; in
                    // the example above, C is bound at 3.
                    int i = static_cast<int>(c) + 2;
                    switch (cell.Kind()) {
                        case TKDMCell::ckNull:
                            row.Null(i);
                            break;
                        case TKDMCell::ckFloat:
                            // SQLite would store NaN as NULL, an empty field.
                            if (std::isnan(cell.GetFloat()))
                                row.StableText(i, KDMFileNaN);
                            else
                                row.Real(i, cell.GetFloat());
                            break;
                        case TKDMCell::ckInteger:
                            row.Int(i, cell.GetInteger());
                            break;
                        // Booleans are stored as the integers 1 and 0.
                        case TKDMCell::ckBoolean:
                            row.Int(i, cell.GetBoolean() ? 1 : 0);
                            break;
                        // The text stays in its cell until Run below has stepped the row, so
                        // SQLite may read it in place.
                        case TKDMCell::ckText:
                            row.StableText(i, cell.GetText());
                            break;
                    }
                }
                row.Run();
            });
        }
    }
}

}  // namespace

// Order matters here. The model is prepared before anything is opened, the target is checked
// before the scratch file is made, and the scratch file is committed only after the connection has
// closed cleanly.
void TKDMFileWriter::SaveToFile(const std::string& fileName, IKDMModel* model, bool withSchema,
                                bool withData)
{
    // The schema always goes in: a file without it could not be read back.
    (void)withSchema;
    // Only the engine's own model class is accepted, because the helpers read its internal vectors
    // directly.
    auto* impl = dynamic_cast<TKDMModelImpl*>(model);
    if (!impl)
        throw EKDMEngine("保存工程文件 " + fileName + " 失败：不是本引擎的模型", kdmeFile);
    auto fail = [&](const std::string& why) {
        return EKDMEngine("保存工程文件 " + fileName + " 失败：" + why, kdmeFile);
    };
    // Preparing compiles formulas for the current schema; any error it raises is reported as a
    // failed save of this file.
    try {
        impl->EnsurePrepared();
    } catch (const EKDMException& e) {
        throw fail(e.what());
    }

    // The rename below would replace a file its owner made read-only (and SQLite would
    // refuse the copy that keeps its permissions in its own words). Through a link, the
    // file it points to counts.
    struct stat target;
    // A missing target passes this test because stat fails, and a non-regular target such as a
    // directory is left to the later steps. A regular file with no write bit, or one this process
    // may not write, is refused.
    if (stat(fileName.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ((target.st_mode & 0222) == 0 || access(fileName.c_str(), W_OK) != 0)) {
        throw fail("文件是只读的");
    }

    // Written beside the real file (through any links) and renamed over it, so the old
    // file survives any failure; a scratch file of a save that was killed is removed.
    std::optional<TFileReplacement> replacement;
    try {
        // Errors in making the scratch file arrive as std::system_error and are reported with the
        // system's message.
        replacement.emplace(fileName, "", KDMSavingInfix);
    } catch (const std::system_error& e) {
        throw fail(e.code().message());
    }
    const std::string& temp = replacement->TemporaryPath();

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, SQLite opens only a file that already exists at the scratch
    // path.
    try {
        // A connection of this call alone: no locking on every bind.
        if (sqlite3_open_v2(KDMSqlitePath(temp).c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // SQLite may hand back a connection even when opening fails, so its message is used
            // when there is one, and the handlers below close it.
            throw TSqlError{db ? sqlite3_errmsg(db) : "sqlite3_open_v2"};
        }
        // Journaling and syncing are off because a half-written scratch file is never renamed into
        // place. The page size takes effect only if set before the first table exists, and
        // application_id and user_version stamp the file header.
        Exec(db,
             "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=8192;"
             "PRAGMA application_id=" +
                 std::to_string(KDMFileApplicationId) +
                 "; PRAGMA user_version=" + std::to_string(KDMFileFormatVersion) + ";");
        // All inserts share one transaction instead of each committing on its own.
        Exec(db, "BEGIN");
        WriteSchema(db, *impl);
        WriteData(db, *impl, withData);
        Exec(db, "COMMIT");
        // Close can fail while statements are still open, but all of them were finalised when the
        // helpers returned. The pointer is then cleared so the handlers below do not close it a
        // second time.
        if (sqlite3_close(db) != SQLITE_OK)
            throw TSqlError{sqlite3_errmsg(db)};
        db = nullptr;
        // Only at this point does the scratch file replace the target.
        replacement->Commit();
    } catch (const TSqlError& e) {
        if (db)
            sqlite3_close(db);
        throw fail(e.Message);
    } catch (const std::system_error& e) {
        if (db)
            sqlite3_close(db);
        throw fail(e.code().message());
    } catch (...) {
        // Any other exception, such as one from the model's accessors, passes through unchanged
        // once the connection is closed.
        if (db)
            sqlite3_close(db);
        throw;
    }
}
