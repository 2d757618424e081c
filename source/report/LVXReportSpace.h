// The page view of a report: the engine's objects of one report (preview, template, data,
// parameters, pages and the built result), the builds, and a progress strip shown while a
// build runs.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "LVXInterface.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TLVXReportSpace : public QWidget,
                        private ILVXPreviewEvents,
                        private ILVXProgressHandler,
                        private ILVXRebuildCallback {
    Q_OBJECT

public:
    // Takes fresh data store, template, parameters and page container from the engine.
    explicit TLVXReportSpace(TLVXPtr<ILVXEngine> engine, QWidget* parent = nullptr);
    ~TLVXReportSpace() override;

    enum TBuildState { bsIdle = 0, bsBuildingResult = 1, bsPaginating = 2, bsExporting = 3 };

    ILVXEngine* Engine() const { return FEngine.Get(); }
    ILVXPreview* Preview() const { return FPreview.Get(); }
    ILVXDataStore* DataStore() const { return FDataStore.Get(); }
    ILVXMetaData* MetaData() const { return FMetaData.Get(); }
    ILVXParameters* Parameters() const { return FParameters.Get(); }
    ILVXPageContainer* PageContainer() const { return FPages.Get(); }
    ILVXResultMatrix* Result() const { return FResult.Get(); }
    void SetDataStore(TLVXPtr<ILVXDataStore> store) { FDataStore = std::move(store); }
    void SetMetaData(TLVXPtr<ILVXMetaData> metaData) { FMetaData = std::move(metaData); }
    void SetParameters(TLVXPtr<ILVXParameters> parameters) { FParameters = std::move(parameters); }
    void DropResult() { FResult = nullptr; }
    int BuildState() const { return FBuildState; }

    // Makes the preview now when there is none yet (it is otherwise made on first show).
    void CreatePreviewNow();
    bool HasPreview() const { return bool(FPreview); }

    // The preview's state, or what an absent preview answers.
    bool IsFirstPage() const;
    bool IsLastPage() const;
    int PageIndex() const;
    int PageCount() const;
    int ZoomPercent() const;

    // Empties the preview and the page container.
    void ClearPreview();
    // Builds the result when there is none and lays it out into pages; false on an error,
    // which stays in the progress strip and is shown in a warning.
    bool FullBuild();
    // Builds the result again without laying it out; false on an error, shown as above.
    bool BuildResultOnly();
    // Runs an export with the progress strip and its Cancel shown; true when it finished,
    // false when cancelled. Other errors propagate.
    bool RunExport(ILVXExporter* exporter, const std::string& description);
    // Asks the running build or export to stop at its next step.
    void Cancel() { FCancelRequested = true; }

    // The message of the last failed build, or empty.
    const QString& LastError() const { return FLastError; }
    QWidget* ProgressStrip() const { return ProgressPanel; }
    QProgressBar* ProgressBar() const { return Bar; }
    QLabel* ProgressLabel() const { return Label; }
    QPushButton* CancelButton() const { return CancelBtn; }

    std::function<void()> OnBeforePreview;
    std::function<void()> OnAfterPreview;
    std::function<void()> OnPageChanged;
    std::function<void()> OnScaleChanged;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PageChanged() override;
    void ScaleChanged() override;
    void Progress(const std::string& text, bool finished) override;
    void Advance(const std::string& step, std::int64_t done, std::int64_t total) override;
    // Raises ELVXCancelled when the user asked to stop.
    void StopIfCancelled();
    void ShowCancelled();
    bool Rebuild() override;
    void PlaceProgressStrip();
    void ReleasePreview();
    void BuildFailed(const QString& message);

    TLVXPtr<ILVXEngine> FEngine;
    TLVXPtr<ILVXPreview> FPreview;
    TLVXPtr<ILVXRebuildRequest> RebuildRequest;
    TLVXPtr<ILVXDataStore> FDataStore;
    TLVXPtr<ILVXMetaData> FMetaData;
    TLVXPtr<ILVXParameters> FParameters;
    TLVXPtr<ILVXPageContainer> FPages;
    TLVXPtr<ILVXResultMatrix> FResult;
    int FBuildState = bsIdle;
    QString FLastError;
    QWidget* ProgressPanel;
    QProgressBar* Bar;
    QLabel* Label;
    QPushButton* CancelBtn;
    bool FCancelRequested = false;
};
