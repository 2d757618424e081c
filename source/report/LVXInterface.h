// The report engine as the program sees it: templates, data sources handed to it, the
// builder that lays out pages, the preview, the designer and the exporters. The engine
// lives in a library loaded at run time (LVXEngineUtils); nothing here depends on how it
// is built. Objects are reference-counted like the data engine's.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "InterfacePtr.h"

class QWidget;

// Thrown across the engine library's boundary, so its type information stays visible.
#define LVX_VISIBLE __attribute__((visibility("default")))

// Every error of the report engine and of its loader.
class LVX_VISIBLE ELVXEngine : public std::runtime_error {
public:
    explicit ELVXEngine(const std::string& message) : std::runtime_error(message) {}
};

// Raised by a progress handler to stop a build or an export the user cancelled; the
// engine lets it through and leaves no file half-written.
class LVX_VISIBLE ELVXCancelled : public ELVXEngine {
public:
    ELVXCancelled() : ELVXEngine("已取消") {}
};

template <class T>
using TLVXPtr = TInterfacePtr<T>;

// Interface identifiers, in the registry form.
inline constexpr const char* IID_ILVXEngine = "{0022D48D-BA33-4573-AFAB-EF157FD8D989}";
inline constexpr const char* IID_ILVXRebuildRequest = "{7BDDA442-E97F-4059-946D-198642BA4CFE}";

class ILVXUnknown {
public:
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;
    // The same object as another interface, with a new reference, or nullptr.
    virtual void* QueryInterface(const std::string& iid) noexcept = 0;

protected:
    virtual ~ILVXUnknown() = default;
};

// ---------------------------------------------------------------------------
// Data handed to the engine

// Report type codes of a field.
enum TLVXDataType {
    ldtLargeInt = 1,  // 64-bit integers and nested tables
    ldtInteger = 2,
    ldtFloat = 3,
    ldtString = 4,
    ldtBoolean = 5,
    ldtDateTime = 6,
    ldtBlob = 12,
};

// Field kinds as the engine sees them.
enum TLVXFieldKind { lfkPrimaryKey = 0, lfkForeignKey = 1, lfkOther = 2 };

// A value of any field: std::monostate is Null.
using TLVXVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

class ILVXRecord;

class ILVXFieldSchema : public ILVXUnknown {
public:
    virtual int DataType() const = 0;  // a TLVXDataType code
    virtual int Position() const = 0;
    virtual int Kind() const = 0;  // a TLVXFieldKind
    virtual std::string Name() const = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual std::string Caption() const = 0;
    virtual std::string RefTableName() const = 0;  // foreign keys only
    virtual std::vector<std::pair<std::string, std::string>> ExtProperties() const = 0;
    virtual int Size() const = 0;
    virtual int Precision() const = 0;

    virtual std::string AsString(ILVXRecord* record) const = 0;
    virtual double AsFloat(ILVXRecord* record) const = 0;
    virtual std::int64_t AsInteger(ILVXRecord* record) const = 0;
    virtual bool AsBoolean(ILVXRecord* record) const = 0;
    virtual TLVXVariant AsVariant(ILVXRecord* record) const = 0;
};

// One record of a source; each value request is answered by the field's schema.
class ILVXRecord : public ILVXUnknown {
public:
    virtual std::string AsString(ILVXFieldSchema* field) = 0;
    virtual double AsFloat(ILVXFieldSchema* field) = 0;
    virtual std::int64_t AsInteger(ILVXFieldSchema* field) = 0;
    virtual bool AsBoolean(ILVXFieldSchema* field) = 0;
    virtual TLVXVariant AsVariant(ILVXFieldSchema* field) = 0;
};

class ILVXDataSource : public ILVXUnknown {
public:
    virtual std::string Name() const = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual TLVXPtr<ILVXRecord> RecordAt(int index) = 0;
    virtual int RecordCount() const = 0;
    virtual TLVXPtr<ILVXFieldSchema> FieldAt(int index) = 0;
    // By name, else by caption, both regardless of case; nullptr when neither matches.
    virtual TLVXPtr<ILVXFieldSchema> FieldByName(const std::string& text) = 0;
    virtual int FieldCount() const = 0;
    virtual TLVXPtr<ILVXFieldSchema> PrimaryKeyField() = 0;
    virtual TLVXPtr<ILVXFieldSchema> SelfReferenceField() = 0;
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Description() const = 0;
    virtual void SetDescription(const std::string& description) = 0;
};

// The sources of one report, found by name regardless of case.
class ILVXDataStore : public ILVXUnknown {
public:
    // An empty alias keeps the source's own name; the master arguments link a detail
    // source to a master (empty: none).
    virtual void AddDataSource(ILVXDataSource* source, const std::string& alias,
                               const std::string& masterSource, const std::string& masterField,
                               const std::string& detailField) = 0;
    virtual int DataSourceCount() const = 0;
    virtual TLVXPtr<ILVXDataSource> DataSourceAt(int index) = 0;
    virtual TLVXPtr<ILVXDataSource> DataSourceByName(const std::string& name) = 0;
};

// Named values a template can show; the program sets none.
class ILVXParameters : public ILVXUnknown {
public:
    virtual void SetValue(const std::string& name, const std::string& value) = 0;
    virtual std::string Value(const std::string& name) const = 0;
    virtual int Count() const = 0;
};

// A report template.
class ILVXMetaData : public ILVXUnknown {
public:
    // Raises ELVXEngine naming the file and, for a malformed template, the line.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void LoadFromText(const std::string& text) = 0;
    virtual std::string SaveToText() const = 0;
    virtual bool IsEmpty() const = 0;
};

// The laid-out pages of one report.
class ILVXPageContainer : public ILVXUnknown {
public:
    virtual void Clear() = 0;
    virtual int PageCount() const = 0;
};

// A built report before pagination: a matrix of cells, what the query view shows.
struct TLVXResultCell {
    std::string Text;
    int RowSpan = 1;
    int ColumnSpan = 1;
    bool Covered = false;  // inside another cell's span
    bool Bold = false;
    bool Header = false;  // a title or column heading, not data
    int Alignment = 0;    // 0 left, 1 centre, 2 right
    bool Number = false;  // Text is a number (written as one by exporters)
};

class ILVXResultMatrix : public ILVXUnknown {
public:
    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual TLVXResultCell Cell(int row, int column) const = 0;
    virtual int ColumnWidth(int column) const = 0;  // in pixels at 100 %
};

// The counted steps told to ILVXProgressHandler::Advance.
inline constexpr const char* LVXRowsBuiltStep = "rows";
inline constexpr const char* LVXRowsLaidOutStep = "layout";
inline constexpr const char* LVXPagesWrittenStep = "pages";

// Told of a build's or an export's progress; a handler may let the window process
// pending events, and may raise ELVXCancelled to stop the work.
class ILVXProgressHandler {
public:
    virtual void Progress(const std::string& text, bool finished) = 0;
    // How far a counted step is: done of total units (rows of data made, rows laid out on
    // pages, pages written); total is 0 when not known.
    virtual void Advance(const std::string& step, std::int64_t done, std::int64_t total)
    {
        (void)step;
        (void)done;
        (void)total;
    }

protected:
    ~ILVXProgressHandler() = default;
};

class ILVXBuilder : public ILVXUnknown {
public:
    virtual void SetProgressHandler(ILVXProgressHandler* handler) = 0;
    virtual void SetMetaData(ILVXMetaData* metaData) = 0;
    virtual void SetDataStore(ILVXDataStore* dataStore) = 0;
    virtual void SetParameters(ILVXParameters* parameters) = 0;
    virtual void SetPageContainer(ILVXPageContainer* pages) = 0;
    // Fills the template from the data; raises ELVXEngine on an error.
    virtual TLVXPtr<ILVXResultMatrix> BuildResult() = 0;
    // Lays the result out into the page container; raises ELVXEngine on an error.
    virtual bool Paginate(ILVXResultMatrix* result) = 0;
};

// Told when the preview moves to another page or changes its zoom.
class ILVXPreviewEvents {
public:
    virtual void PageChanged() = 0;
    virtual void ScaleChanged() = 0;

protected:
    ~ILVXPreviewEvents() = default;
};

enum TLVXZoomMode {
    lzmZoomIn = 1,
    lzmZoomOut = 2,
    lzmPageWidth = 3,
    lzmWholePage = 4,
    lzmFit = 5,
};

// The page view drawn inside a window of the program.
class ILVXPreview : public ILVXUnknown {
public:
    virtual void SetSize(int width, int height) = 0;
    virtual void SetPageContainer(ILVXPageContainer* pages) = 0;
    virtual void SetEvents(ILVXPreviewEvents* events) = 0;  // not owned; nullptr to stop
    virtual void Clear() = 0;
    virtual void Refresh() = 0;
    // Shows the print dialog (argument 0) and prints the pages; false when cancelled.
    virtual bool Print(int how) = 0;

    virtual void Zoom(int mode) = 0;  // a TLVXZoomMode
    virtual void SetZoomPercent(int percent) = 0;
    virtual int ZoomPercent() const = 0;
    virtual void SetLayout(int columns, int rows) = 0;

    virtual void FirstPage() = 0;
    virtual void PrevPage() = 0;
    virtual void NextPage() = 0;
    virtual void PageUp() = 0;  // one screen of pages back
    virtual void PageDown() = 0;
    virtual void LastPage() = 0;
    virtual void GoToPage(int index) = 0;
    virtual int PageIndex() const = 0;
    virtual int PageCount() const = 0;
    virtual bool IsFirstPage() const = 0;
    virtual bool IsLastPage() const = 0;
};

// The optional side of a preview that may ask for the report to be built again (after
// the page setup changed, for instance).
class ILVXRebuildCallback {
public:
    virtual bool Rebuild() = 0;

protected:
    ~ILVXRebuildCallback() = default;
};

class ILVXRebuildRequest : public ILVXUnknown {
public:
    virtual void SetRebuildCallback(ILVXRebuildCallback* callback) = 0;  // not owned
};

class ILVXDesigner : public ILVXUnknown {
public:
    virtual void SetMetaData(ILVXMetaData* metaData) = 0;
    virtual void SetDataStore(ILVXDataStore* dataStore) = 0;
    virtual void SetParameters(ILVXParameters* parameters) = 0;
    virtual void SetThemeName(const std::string& theme) = 0;
    // Runs the design dialog; true when the template changed.
    virtual bool Execute(int how) = 0;
};

class ILVXExporter : public ILVXUnknown {
public:
    virtual void SetProgressHandler(ILVXProgressHandler* handler) = 0;  // not owned
    virtual void SetMetaData(ILVXMetaData* metaData) = 0;
    virtual void SetDataStore(ILVXDataStore* dataStore) = 0;
    virtual void SetParameters(ILVXParameters* parameters) = 0;
    virtual void SetPageContainer(ILVXPageContainer* pages) = 0;
    // "provider=NAME; key=value; ..." pairs; raises ELVXEngine on a failure. The result
    // is the number of files or pages written.
    virtual int Export(const std::string& providerDescription) = 0;
};

class ILVXEngine : public ILVXUnknown {
public:
    virtual void AttachHost(void* host) = 0;
    virtual TLVXPtr<ILVXDataStore> CreateDataStore() = 0;
    virtual TLVXPtr<ILVXMetaData> CreateMetaData(bool flag) = 0;
    virtual TLVXPtr<ILVXParameters> CreateParameters() = 0;
    virtual TLVXPtr<ILVXPageContainer> CreatePageContainer() = 0;
    virtual TLVXPtr<ILVXPreview> CreatePreview(QWidget* window) = 0;
    virtual TLVXPtr<ILVXBuilder> CreateBuilder() = 0;
    virtual TLVXPtr<ILVXDesigner> CreateDesigner() = 0;
    virtual TLVXPtr<ILVXExporter> CreateExporter() = 0;
};

// The library's one export: with IID_ILVXEngine as class and interface, returns 0 and a
// new reference to the engine in *object, or a non-zero code.
extern "C" {
typedef int (*TLVXGetClassObject)(const char* classId, const char* interfaceId, void** object);
}
inline constexpr const char* LVXGetClassObjectName = "DllGetClassObject";

// The library names itself with LVXEngineIdentity(): "LVXEngine <version>" (see
// EngineIdentity.h), the version of the interfaces above.
inline constexpr int LVXInterfaceVersion = 2;
inline constexpr const char* LVXEngineIdentityName = "LVXEngineIdentity";
inline constexpr const char* LVXEngineName = "LVXEngine";
