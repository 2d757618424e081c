// A report engine in memory for the frame's tests: it records every call the frame makes
// in one log, and its preview keeps the page, zoom and layout state a real one would.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LVXInterface.h"

class TFakeLVXEngine;

// What the engine's objects share: the log, the settings a test gives them, and the
// objects made last.
struct TFakeLVXState {
    // One entry per logged call, in call order, shared by every object made from the same engine.
    std::vector<std::string> Log;
    // The builder lays out this many pages; BuildError, when set, is raised by BuildResult.
    int PagesToLay = 3;
    std::string BuildError;
    // When non-empty, Export throws ELVXEngine with this text instead of recording the export.
    std::string ExportError;
    // Raised by the template's LoadFromFile, as for a missing template.
    std::string LoadError;
    // Raised by the engine's first factory, as an engine that cannot serve would.
    std::string CreateError;
    // The value the designer's Execute returns.
    bool DesignerChanges = false;
    // When false, the preview answers nullptr for IID_ILVXRebuildRequest, as an engine without
    // that interface would.
    bool OfferRebuildRequest = true;
    // The description of each Export that did not throw, in order.
    std::vector<std::string> Exports;
    // Each added source's alias, or the source's own Name when the alias is empty.
    std::vector<std::string> DataSources;
    // The theme the designer was given last.
    std::string ThemeName;
    // Called with each progress report, while the build runs.
    std::function<void(const std::string& text, bool finished)> OnProgress;
    // Set by the preview's SetRebuildCallback and not owned here.
    ILVXRebuildCallback* RebuildCallback = nullptr;

    // Counts whole-entry matches only, so entries with arguments such as "Zoom 1" must be given in
    // full; after two builds, Count("Paginate") is 2.
    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const auto& e : Log) n += e == entry;
        return n;
    }
};

using TFakeStatePtr = std::shared_ptr<TFakeLVXState>;

// Base of every fake: the reference count comes from TRefCounted, and the shared_ptr keeps the
// state alive while any object made from the engine remains.
template <class I>
class TFakeObject : public TRefCounted<I> {
public:
    explicit TFakeObject(TFakeStatePtr state) : State(std::move(state)) {}
    // Answers nullptr for every interface id; only the preview overrides this.
    void* QueryInterface(const std::string&) noexcept override { return nullptr; }

protected:
    void Log(const std::string& entry) { State->Log.push_back(entry); }
    TFakeStatePtr State;
};

// Flag keeps the value passed to CreateMetaData; texts are ignored and IsEmpty is always true.
class TFakeMetaData : public TFakeObject<ILVXMetaData> {
public:
    TFakeMetaData(TFakeStatePtr state, bool flag) : TFakeObject(std::move(state)), Flag(flag) {}
    void LoadFromFile(const std::string& fileName) override
    {
        Log("LoadFromFile " + fileName);
        // The load is logged before the error is thrown, so a failed load still shows in the log.
        if (!State->LoadError.empty())
            throw ELVXEngine(State->LoadError);
    }
    void LoadFromText(const std::string&) override {}
    std::string SaveToText() const override { return {}; }
    bool IsEmpty() const override { return true; }
    bool Flag;
};

// Only SetValue is logged; values are not kept, so Value is always empty and Count is 0.
class TFakeParameters : public TFakeObject<ILVXParameters> {
public:
    using TFakeObject::TFakeObject;
    void SetValue(const std::string&, const std::string&) override { Log("SetValue"); }
    std::string Value(const std::string&) const override { return {}; }
    int Count() const override { return 0; }
};

class TFakeDataStore : public TFakeObject<ILVXDataStore> {
public:
    using TFakeObject::TFakeObject;
    void AddDataSource(ILVXDataSource* source, const std::string& alias, const std::string&,
                       const std::string&, const std::string&) override
    {
        // The remaining string arguments are ignored.
        State->DataSources.push_back(alias.empty() ? source->Name() : alias);
        Sources.emplace_back(source);
    }
    int DataSourceCount() const override { return int(Sources.size()); }
    // at throws std::out_of_range for an index past the added sources.
    TLVXPtr<ILVXDataSource> DataSourceAt(int index) override { return Sources.at(index); }
    TLVXPtr<ILVXDataSource> DataSourceByName(const std::string&) override { return nullptr; }
    std::vector<TLVXPtr<ILVXDataSource>> Sources;
};

// Count is set by the builder's Paginate; the preview and the exporter read it.
class TFakePages : public TFakeObject<ILVXPageContainer> {
public:
    using TFakeObject::TFakeObject;
    void Clear() override
    {
        Log("Pages.Clear");
        Count = 0;
    }
    int PageCount() const override { return Count; }
    int Count = 0;
};

// A fixed 3 x 2 matrix with column widths 60 and 80. In row 0, a header cell spans both columns
// and covers the second. Rows 1 and 2 hold a name and a number.
class TFakeResult : public TFakeObject<ILVXResultMatrix> {
public:
    using TFakeObject::TFakeObject;
    int RowCount() const override { return 3; }
    int ColumnCount() const override { return 2; }
    TLVXResultCell Cell(int row, int column) const override
    {
        TLVXResultCell cell;
        if (row == 0) {
            // A title over both columns.
            cell.Text = column == 0 ? "土方量" : "";
            cell.ColumnSpan = column == 0 ? 2 : 1;
            cell.Covered = column == 1;
            cell.Header = true;
        } else {
            // Row 2, for example, gives "方格2" and the number 20.
            cell.Text = column == 0 ? "方格" + std::to_string(row) : std::to_string(row * 10);
            cell.Number = column == 1;
        }
        return cell;
    }
    int ColumnWidth(int column) const override { return 60 + 20 * column; }
};

// One object serves both the preview and the rebuild-request interfaces.
class TFakePreview : public TFakeObject<ILVXPreview>, public ILVXRebuildRequest {
public:
    TFakePreview(TFakeStatePtr state, QWidget* window)
        : TFakeObject(std::move(state)), Window(window)
    {
    }
    // Both interfaces count on the one object.
    void AddRef() noexcept override { TFakeObject::AddRef(); }
    void Release() noexcept override { TFakeObject::Release(); }
    void* QueryInterface(const std::string& iid) noexcept override
    {
        // Only the rebuild request is offered, and only while the state allows it.
        if (iid != IID_ILVXRebuildRequest || !State->OfferRebuildRequest)
            return nullptr;
        // Takes a reference for the pointer it returns, since that pointer counts on this object.
        AddRef();
        return static_cast<ILVXRebuildRequest*>(this);
    }
    void SetRebuildCallback(ILVXRebuildCallback* callback) override
    {
        State->RebuildCallback = callback;
    }

    // Only stored; not logged.
    void SetSize(int width, int height) override
    {
        Width = width;
        Height = height;
    }
    void SetPageContainer(ILVXPageContainer* pages) override
    {
        Log("Preview.SetPageContainer");
        // A container not made by this fake casts to nullptr, which leaves PageCount at 0.
        Pages = dynamic_cast<TFakePages*>(pages);
    }
    void SetEvents(ILVXPreviewEvents* events) override { Events = events; }
    void Clear() override
    {
        Log("Preview.Clear");
        // Resets the index but keeps the page container.
        Index = 0;
    }
    void Refresh() override
    {
        Log("Preview.Refresh");
        // Moves to the first page, which raises PageChanged.
        MoveTo(0);
    }
    bool Print(int how) override
    {
        Log("Print " + std::to_string(how));
        return true;
    }
    void Zoom(int mode) override
    {
        Log("Zoom " + std::to_string(mode));
        // Zoom in and zoom out step 10 points from the current percent (100 becomes 110 or 90);
        // any other mode sets 64.
        SetPercent(mode == lzmZoomIn ? Percent + 10 : mode == lzmZoomOut ? Percent - 10 : 64);
    }
    void SetZoomPercent(int percent) override
    {
        Log("SetZoomPercent " + std::to_string(percent));
        SetPercent(percent);
    }
    int ZoomPercent() const override { return Percent; }
    void SetLayout(int columns, int rows) override
    {
        Log("SetLayout " + std::to_string(columns) + "x" + std::to_string(rows));
    }
    void FirstPage() override { MoveTo(0); }
    void PrevPage() override { MoveTo(Index - 1); }
    void NextPage() override { MoveTo(Index + 1); }
    // PageUp and PageDown move by two pages, clamped by MoveTo.
    void PageUp() override { MoveTo(Index - 2); }
    void PageDown() override { MoveTo(Index + 2); }
    void LastPage() override { MoveTo(PageCount() - 1); }
    void GoToPage(int index) override
    {
        Log("GoToPage " + std::to_string(index));
        MoveTo(index);
    }
    // Gives -1 when there are no pages.
    int PageIndex() const override { return PageCount() ? Index : -1; }
    int PageCount() const override { return Pages ? Pages->Count : 0; }
    bool IsFirstPage() const override { return Index <= 0; }
    // With no pages, this is true, since Index 0 >= -1.
    bool IsLastPage() const override { return Index >= PageCount() - 1; }

    // A test moving the preview as its user would.
    void MoveTo(int index)
    {
        // Clamps into the page range: with 3 pages, 5 gives 2 and -1 gives 0; with no pages, min
        // gives -1 and max raises it to 0. PageChanged fires even when the index is unchanged.
        Index = std::max(0, std::min(index, PageCount() - 1));
        if (Events)
            Events->PageChanged();
    }
    void SetPercent(int percent)
    {
        // No bounds are applied, and ScaleChanged fires even when the percent is the same.
        Percent = percent;
        if (Events)
            Events->ScaleChanged();
    }

    // The window given to CreatePreview; the fake never uses it.
    QWidget* Window;
    TFakePages* Pages = nullptr;
    ILVXPreviewEvents* Events = nullptr;
    int Index = 0;
    int Percent = 100;
    int Width = 0;
    int Height = 0;
};

class TFakeBuilder : public TFakeObject<ILVXBuilder> {
public:
    using TFakeObject::TFakeObject;
    void SetProgressHandler(ILVXProgressHandler* handler) override { Handler = handler; }
    // A null argument logs "-", so a test can tell a cleared setting from a set one.
    void SetMetaData(ILVXMetaData* metaData) override { Log(metaData ? "Builder.MetaData" : "-"); }
    void SetDataStore(ILVXDataStore* store) override { Log(store ? "Builder.DataStore" : "-"); }
    void SetParameters(ILVXParameters* parameters) override
    {
        Log(parameters ? "Builder.Parameters" : "-");
    }
    void SetPageContainer(ILVXPageContainer* pages) override
    {
        Log("Builder.PageContainer");
        Pages = dynamic_cast<TFakePages*>(pages);
    }
    TLVXPtr<ILVXResultMatrix> BuildResult() override
    {
        Log("BuildResult");
        Report("正在生成报表", false);
        // The start is reported before the error check, so a failing build still reports progress.
        if (!State->BuildError.empty())
            throw ELVXEngine(State->BuildError);
        return new TFakeResult(State);
    }
    bool Paginate(ILVXResultMatrix*) override
    {
        Log("Paginate");
        // Lays PagesToLay pages only into a container set through SetPageContainer; without one,
        // nothing changes but the report.
        if (Pages)
            Pages->Count = State->PagesToLay;
        Report("完成", true);
        return true;
    }

private:
    void Report(const std::string& text, bool finished)
    {
        // Each report goes both to the engine's handler and to the test's hook, when set.
        if (Handler)
            Handler->Progress(text, finished);
        if (State->OnProgress)
            State->OnProgress(text, finished);
    }
    ILVXProgressHandler* Handler = nullptr;
    TFakePages* Pages = nullptr;
};

class TFakeDesigner : public TFakeObject<ILVXDesigner> {
public:
    using TFakeObject::TFakeObject;
    void SetMetaData(ILVXMetaData* m) override { Log(m ? "Designer.MetaData" : "-"); }
    void SetDataStore(ILVXDataStore* s) override { Log(s ? "Designer.DataStore" : "-"); }
    void SetParameters(ILVXParameters* p) override { Log(p ? "Designer.Parameters" : "-"); }
    void SetThemeName(const std::string& theme) override { State->ThemeName = theme; }
    bool Execute(int how) override
    {
        Log("Designer.Execute " + std::to_string(how));
        // The return value comes from the state, so a test decides whether the design counts as
        // changed.
        return State->DesignerChanges;
    }
};

class TFakeExporter : public TFakeObject<ILVXExporter> {
public:
    using TFakeObject::TFakeObject;
    void SetProgressHandler(ILVXProgressHandler* /*handler*/) override {}
    void SetMetaData(ILVXMetaData* m) override { Log(m ? "Exporter.MetaData" : "-"); }
    void SetDataStore(ILVXDataStore* s) override { Log(s ? "Exporter.DataStore" : "-"); }
    void SetParameters(ILVXParameters* p) override { Log(p ? "Exporter.Parameters" : "-"); }
    void SetPageContainer(ILVXPageContainer* pages) override
    {
        // Logs NoPages for a null or empty container, so a test sees whether the export came
        // before pagination.
        Log(pages && pages->PageCount() > 0 ? "Exporter.Pages" : "Exporter.NoPages");
    }
    int Export(const std::string& description) override
    {
        if (!State->ExportError.empty())
            throw ELVXEngine(State->ExportError);
        State->Exports.push_back(description);
        // Always reports one file written when it does not throw.
        return 1;
    }
};

class TFakeLVXEngine : public TFakeObject<ILVXEngine> {
public:
    // The engine creates the state, and every object it makes shares it.
    TFakeLVXEngine() : TFakeObject(std::make_shared<TFakeLVXState>()) {}

    // Ignored.
    void AttachHost(void*) override {}
    TLVXPtr<ILVXDataStore> CreateDataStore() override
    {
        Log("CreateDataStore");
        // Only CreateDataStore raises CreateError, and only after logging.
        if (!State->CreateError.empty())
            throw ELVXEngine(State->CreateError);
        return new TFakeDataStore(State);
    }
    TLVXPtr<ILVXMetaData> CreateMetaData(bool flag) override
    {
        Log(std::string("CreateMetaData ") + (flag ? "1" : "0"));
        return new TFakeMetaData(State, flag);
    }
    TLVXPtr<ILVXParameters> CreateParameters() override
    {
        Log("CreateParameters");
        return new TFakeParameters(State);
    }
    TLVXPtr<ILVXPageContainer> CreatePageContainer() override
    {
        Log("CreatePageContainer");
        return new TFakePages(State);
    }
    TLVXPtr<ILVXPreview> CreatePreview(QWidget* window) override
    {
        Log("CreatePreview");
        auto* preview = new TFakePreview(State, window);
        LastPreview = preview;
        return TLVXPtr<ILVXPreview>(preview);
    }
    TLVXPtr<ILVXBuilder> CreateBuilder() override
    {
        Log("CreateBuilder");
        return new TFakeBuilder(State);
    }
    TLVXPtr<ILVXDesigner> CreateDesigner() override
    {
        Log("CreateDesigner");
        return new TFakeDesigner(State);
    }
    TLVXPtr<ILVXExporter> CreateExporter() override
    {
        Log("CreateExporter");
        return new TFakeExporter(State);
    }

    // Gives tests direct access to the shared state, to set errors or read the log.
    TFakeLVXState& S() { return *State; }
    // The preview made last; it lives as long as the frame holds it.
    TFakePreview* LastPreview = nullptr;
};
