// The data engine as the program sees it: models of databases of tables of records
// with named, typed fields. The engine itself lives in a library loaded at run time
// (KDMEngineUtils); nothing here depends on how it is built. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "InterfacePtr.h"

// ---------------------------------------------------------------------------
// Errors

// Thrown across the engine library's boundary, so their type information stays visible.
#define KDM_VISIBLE __attribute__((visibility("default")))

enum TKDMErrorCode {
    kdmeUnknown = 1,
    kdmeEngineLoad,   // the engine library could not be found, loaded or used
    kdmeNoSuchField,  // a field name the record does not have
    kdmeNoSuchTable,  // a table or database name the model does not have
    kdmeConvert,      // a value that does not convert to the type asked for
    kdmeReadOnly,     // a write to a computed field or a read-only model
    kdmeRecordState,  // a record used in a state that does not allow it
    kdmeSchema,       // a schema that is not valid (names, formulas)
    kdmeFile,         // a file that cannot be read or written
};

// Every error the engine raises.
class KDM_VISIBLE EKDMException : public std::runtime_error {
public:
    explicit EKDMException(const std::string& message, int errorCode = kdmeUnknown)
        : std::runtime_error(message), Code(errorCode)
    {
    }
    int ErrorCode() const noexcept { return Code; }

private:
    int Code;
};

// Failures of the engine as a whole: loading the library, reading or writing a file.
class KDM_VISIBLE EKDMEngine : public EKDMException {
public:
    explicit EKDMEngine(const std::string& message, int errorCode = kdmeEngineLoad)
        : EKDMException(message, errorCode)
    {
    }
};

// ---------------------------------------------------------------------------
// Reference counting

// Every engine object is reference-counted and freed when its last holder lets go.
class IKDMUnknown {
public:
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;

protected:
    virtual ~IKDMUnknown() = default;
};

// A held reference to an engine object.
template <class T>
using TKDMPtr = TInterfacePtr<T>;

class IKDMEngine;
class IKDMModel;
class IKDMDatabase;
class IKDMTable;
class IKDMRecord;
class IKDMField;
class IKDMView;

// ---------------------------------------------------------------------------
// Schema

enum TKDMDataType { dtString, dtInteger, dtFloat, dtBoolean };

// fkData: a stored value. fkExpr: computed by the model from Formula.
// fkEnum: a stored integer shown as one of a list (property "Items", ';'-separated).
// fkNestedTable: the records of NestedTable whose NestedKey field equals this record's ID.
enum TKDMFieldKind { fkData, fkExpr, fkEnum, fkNestedTable };

struct TKDMFieldInfo {
    std::string Name;
    std::string Caption;
    int Position = 0;  // zero-based, the order of the fields in the table
    TKDMDataType DataType = dtString;
    TKDMFieldKind Kind = fkData;
    std::string Formula;       // fkExpr only
    std::string DefaultValue;  // text form; empty means a new record holds no value
    std::string NestedTable;   // fkNestedTable only
    std::string NestedKey;     // fkNestedTable only
    std::vector<std::pair<std::string, std::string>> Properties;  // extended name/value pairs
};

struct TKDMTableInfo {
    std::string Name;
    std::string Caption;
    std::vector<TKDMFieldInfo> Fields;
};

// ---------------------------------------------------------------------------
// Notifications

// Valid for the length of the call that delivers it.
struct TKDMFieldChange {
    IKDMRecord* Record;
    const std::string& FieldName;  // as the schema spells it
};

class IKDMFieldChangedHandler {
public:
    virtual void FieldChanged(const TKDMFieldChange& change) = 0;

protected:
    ~IKDMFieldChangedHandler() = default;
};

// The handlers of one table. Handlers are not owned: remove one before it is destroyed.
class IKDMFieldChangedEvent {
public:
    virtual bool HasHandler(IKDMFieldChangedHandler* handler) const = 0;
    virtual void AddHandler(IKDMFieldChangedHandler* handler) = 0;
    virtual void RemoveHandler(IKDMFieldChangedHandler* handler) = 0;

protected:
    ~IKDMFieldChangedEvent() = default;
};

// ---------------------------------------------------------------------------
// Data

class IKDMField : public IKDMUnknown {
public:
    virtual const TKDMFieldInfo& Info() const = 0;
    virtual TKDMPtr<IKDMRecord> Record() const = 0;

    // Reads convert to the asked type; an empty field reads "", 0 or false.
    // A text that is not a number raises EKDMException naming the field and the text.
    virtual std::string AsString() const = 0;
    virtual double AsFloat() const = 0;
    virtual std::int64_t AsInteger() const = 0;
    virtual bool AsBoolean() const = 0;
    virtual bool IsNull() const = 0;

    // Writes convert to the field's type and notify the table's handlers when the
    // stored value changes.
    virtual void SetAsString(const std::string& value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsInteger(std::int64_t value) = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetNull(bool empty) = 0;
};

class IKDMRecord : public IKDMUnknown {
public:
    // Names match regardless of case. FieldByName raises EKDMException for an unknown
    // name, FindField gives none.
    virtual TKDMPtr<IKDMField> FieldByName(const std::string& name) = 0;
    virtual TKDMPtr<IKDMField> FindField(const std::string& name) = 0;
    virtual int FieldCount() const = 0;
    virtual TKDMPtr<IKDMField> FieldAt(int index) = 0;
    virtual TKDMPtr<IKDMTable> Table() const = 0;
    // False for a record made by NewRecord and not added yet, or one deleted.
    virtual bool InTable() const = 0;
    // Takes the record out of its table; the handle stays readable.
    virtual void Delete() = 0;
};

// An ordered list of records.
class IKDMView : public IKDMUnknown {
public:
    virtual TKDMPtr<IKDMTable> Table() const = 0;
    virtual int RecordCount() const = 0;
    virtual TKDMPtr<IKDMRecord> RecordAt(int index) = 0;
};

class IKDMTable : public IKDMUnknown {
public:
    virtual const std::string& Name() const = 0;
    virtual const std::string& Caption() const = 0;
    virtual int FieldCount() const = 0;
    virtual const TKDMFieldInfo& FieldInfo(int index) const = 0;
    // -1 when the table has no such field; names match regardless of case.
    virtual int FieldIndex(const std::string& name) const = 0;

    // A record with the fields' defaults, not yet in the table.
    virtual TKDMPtr<IKDMRecord> NewRecord() = 0;
    // Appends a record made by this table's NewRecord.
    virtual void AddRecord(IKDMRecord* record) = 0;
    virtual int RecordCount() const = 0;
    // Zero-based, in the order of adding; raises EKDMException outside the range.
    virtual TKDMPtr<IKDMRecord> RecordAt(int index) = 0;
    // The first record whose field equals the value, compared as that field's type;
    // none when no record matches.
    virtual TKDMPtr<IKDMRecord> FindRecord(const std::string& fieldName,
                                           const std::string& value) = 0;
    // The records in the order of adding.
    virtual TKDMPtr<IKDMView> DefaultView() = 0;

    virtual TKDMPtr<IKDMDatabase> Database() const = 0;
    virtual TKDMPtr<IKDMModel> Model() const = 0;
    virtual IKDMFieldChangedEvent& FieldChanged() = 0;
};

class IKDMDatabase : public IKDMUnknown {
public:
    virtual const std::string& Name() const = 0;
    // Raises EKDMException when there is no such table.
    virtual TKDMPtr<IKDMTable> TableByName(const std::string& name) = 0;
    // The same table, or none.
    virtual TKDMPtr<IKDMTable> FindTable(const std::string& name) = 0;
    virtual int TableCount() const = 0;
    virtual TKDMPtr<IKDMTable> TableAt(int index) = 0;
    // Adds a table to the schema; only while the database holds no records.
    virtual TKDMPtr<IKDMTable> CreateTable(const TKDMTableInfo& info) = 0;
    virtual TKDMPtr<IKDMModel> Model() const = 0;
};

// The changes made to a model's records while it was recording: every field written with
// the value it had, every record added or deleted with the automatic number handed out.
// Undo puts the records back as they were before the recording, Redo as they were after
// it, exactly, field by field, notifying the handlers of each field written back. Both
// are valid only in turn (Undo first) on records the log left as they are.
class IKDMChangeLog : public IKDMUnknown {
public:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Fields written, records added and deleted.
    virtual std::size_t ChangeCount() const = 0;
    // The bytes the log holds.
    virtual std::size_t MemorySize() const = 0;
};

class IKDMModel : public IKDMUnknown {
public:
    virtual int DatabaseCount() const = 0;
    virtual TKDMPtr<IKDMDatabase> DatabaseAt(int index) = 0;
    // Raises EKDMException when there is no such database.
    virtual TKDMPtr<IKDMDatabase> DatabaseByName(const std::string& name) = 0;
    virtual TKDMPtr<IKDMDatabase> CreateDatabase(const std::string& name) = 0;
    // Raises EKDMException when the database or the table is missing.
    virtual TKDMPtr<IKDMTable> TableOf(const std::string& tableName,
                                       const std::string& databaseName) = 0;
    // Parses every formula now; raises EKDMException naming the field that fails.
    virtual void Prepare() = 0;

    // Batches nest. Inside a batch data fields notify as they change; the computed
    // totals are brought up to date and notified once at the outermost EndUpdate.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual int UpdateLevel() const = 0;

    // Records every change of the records into a new log until StopChangeLog. One
    // recording at a time; a log's own Undo and Redo are not recorded.
    virtual TKDMPtr<IKDMChangeLog> StartChangeLog() = 0;
    virtual void StopChangeLog() = 0;

    // Named texts kept with the model and saved in its file, such as the version of the
    // schema its owner defined. An unknown name reads "".
    virtual std::string Property(const std::string& name) const = 0;
    virtual void SetProperty(const std::string& name, const std::string& value) = 0;
};

// A file's schema as the file states it: plain descriptions, formulas as text.
struct TKDMDatabaseInfo {
    std::string Name;
    std::vector<TKDMTableInfo> Tables;
};

struct TKDMFileSchema {
    std::vector<std::pair<std::string, std::string>> Properties;  // the model's, by name
    std::vector<TKDMDatabaseInfo> Databases;
};

class IKDMReader : public IKDMUnknown {
public:
    // Fills a model that holds no records from a project file; raises EKDMEngine naming
    // the file and leaves the model empty when the file is not a valid project.
    // A model without databases takes the file's schema. A model with a schema keeps its
    // own: the file's tables and fields are matched to it by name, stored fields the file
    // lacks take their defaults, the file's formulas are not used, and a table or field
    // the schema lacks, or one of another type or kind, is refused. The file's model
    // properties are set on the model either way.
    virtual void LoadFromFile(const std::string& fileName, IKDMModel* model, bool readOnly) = 0;
    // The file's properties and schema, checked as LoadFromFile checks them; nothing of it
    // is compiled and no data is read. Raises EKDMEngine naming the file.
    virtual TKDMFileSchema ReadSchema(const std::string& fileName) = 0;
};

class IKDMWriter : public IKDMUnknown {
public:
    // Writes schema and data. The flags are kept for callers: withSchema, withData.
    virtual void SaveToFile(const std::string& fileName, IKDMModel* model, bool withSchema,
                            bool withData) = 0;
};

class IKDMEngine : public IKDMUnknown {
public:
    virtual std::string Version() const = 0;
    virtual TKDMPtr<IKDMModel> CreateModel(bool allowLogCommand, int reserved) = 0;
    virtual TKDMPtr<IKDMReader> CreateReader() = 0;
    virtual TKDMPtr<IKDMWriter> CreateWriter() = 0;
};

// The library's one export. Returns 0 and a new reference to the engine in *engine,
// or a non-zero code.
extern "C" {
typedef int (*TKDMGetClassObject)(IKDMEngine** engine);
}
inline constexpr const char* KDMGetClassObjectName = "DllGetClassObject";

// The version of the interfaces above; the engine's Version() ends in it. The library
// names itself with KDMEngineIdentity(): "KDMEngine <version>" (see EngineIdentity.h).
inline constexpr int KDMInterfaceVersion = 13;
inline constexpr const char* KDMEngineIdentityName = "KDMEngineIdentity";
inline constexpr const char* KDMEngineName = "KDMEngine";
