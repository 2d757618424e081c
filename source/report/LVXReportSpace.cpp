/*
 * Hosts an engine preview that fills the widget and a progress strip pinned along its bottom edge,
 * and owns the data store, template, parameters, pages and built result. Builds, result-only
 * builds and exports all go through engine objects with this widget as their progress handler.
 * FBuildState turns away a second build or export while one runs, because the progress callbacks
 * pump the event loop and can let another command in. The preview is created on first show and is
 * given this widget for its events and rebuild requests; ReleasePreview detaches both before the
 * widgets go.
 */
#include "LVXReportSpace.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <exception>

#include <malloc.h>

#include "LVXFramePrompts.h"

namespace {

constexpr int StripHeight = 20;
constexpr int BarWidth = 500;

// Leaves the build state as it was found, whichever way the build ends.
class TBuildStateReset {
public:
    explicit TBuildStateReset(int& state) : State(state) {}
    // Every caller creates this only after checking the state is bsIdle, so resetting to bsIdle
    // restores it even when an early return or an exception leaves the scope.
    ~TBuildStateReset() { State = TLVXReportSpace::bsIdle; }
    TBuildStateReset(const TBuildStateReset&) = delete;
    TBuildStateReset& operator=(const TBuildStateReset&) = delete;

private:
    int& State;
};

}  // namespace

TLVXReportSpace::TLVXReportSpace(TLVXPtr<ILVXEngine> engine, QWidget* parent)
    : QWidget(parent), FEngine(std::move(engine))
{
    // The strip is a plain child placed by hand over the preview area rather than through a
    // layout, and stays hidden until a build reports progress or fails.
    ProgressPanel = new QWidget(this);
    ProgressPanel->setObjectName("ProgressStrip");
    ProgressPanel->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(ProgressPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    Bar = new QProgressBar;
    Bar->setRange(0, 100);
    Bar->setTextVisible(false);
    Bar->setFixedWidth(BarWidth);
    Label = new QLabel;
    CancelBtn = new QPushButton(QStringLiteral("取消"));
    CancelBtn->setObjectName("btnCancelBuild");
    CancelBtn->setFixedHeight(StripHeight);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Cancel(); });
    layout->addWidget(Bar);
    layout->addWidget(Label, 1);
    layout->addWidget(CancelBtn);
    ProgressPanel->hide();

    FDataStore = FEngine->CreateDataStore();
    FMetaData = FEngine->CreateMetaData(false);
    FParameters = FEngine->CreateParameters();
    FPages = FEngine->CreatePageContainer();
}

TLVXReportSpace::~TLVXReportSpace()
{
    // Before the child widgets go, among them the preview's own.
    ReleasePreview();
    // A large report leaves the allocator's free lists full of its pages and cells; they
    // go back to the system with the report rather than stay with the program.
    FResult = nullptr;
    FPages = nullptr;
    FDataStore = nullptr;
    malloc_trim(0);
}

// The early return keeps one preview across repeated shows; if the engine gives no preview, the
// page queries below fall back to their defaults.
void TLVXReportSpace::CreatePreviewNow()
{
    if (FPreview)
        return;
    FPreview = FEngine->CreatePreview(this);
    if (!FPreview)
        return;
    FPreview->SetSize(width(), height());
    FPreview->SetPageContainer(FPages.Get());
    FPreview->SetEvents(this);
    // The rebuild interface is optional: only a preview that answers the query gets this widget as
    // its rebuild callback, and the returned pointer is adopted rather than referenced again.
    if (void* request = FPreview->QueryInterface(IID_ILVXRebuildRequest)) {
        RebuildRequest =
            TLVXPtr<ILVXRebuildRequest>::Adopt(static_cast<ILVXRebuildRequest*>(request));
        RebuildRequest->SetRebuildCallback(this);
    }
    // The preview's widget is created after the strip, so the strip is raised to stay on top of
    // it.
    ProgressPanel->raise();
}

void TLVXReportSpace::ReleasePreview()
{
    // Callbacks are cleared before the references are dropped, so the preview cannot call back
    // into this widget while it is being torn down.
    if (RebuildRequest)
        RebuildRequest->SetRebuildCallback(nullptr);
    RebuildRequest = nullptr;
    if (FPreview)
        FPreview->SetEvents(nullptr);
    FPreview = nullptr;
}

bool TLVXReportSpace::IsFirstPage() const
{
    // Without a preview the queries report a single empty view: first and last page both true,
    // index -1, count 0 and zoom 100.
    return FPreview ? FPreview->IsFirstPage() : true;
}

bool TLVXReportSpace::IsLastPage() const
{
    return FPreview ? FPreview->IsLastPage() : true;
}

int TLVXReportSpace::PageIndex() const
{
    return FPreview ? FPreview->PageIndex() : -1;
}

int TLVXReportSpace::PageCount() const
{
    return FPreview ? FPreview->PageCount() : 0;
}

int TLVXReportSpace::ZoomPercent() const
{
    return FPreview ? FPreview->ZoomPercent() : 100;
}

void TLVXReportSpace::ClearPreview()
{
    if (FPreview)
        FPreview->Clear();
    if (FPages)
        FPages->Clear();
    malloc_trim(0);
}

// Clears the preview and pages, builds the result, then paginates it into the pages and refreshes
// the preview; OnBeforePreview runs before any check, OnAfterPreview only on success.
bool TLVXReportSpace::FullBuild()
{
    // A command that arrives through the progress handler while a build runs must not
    // start another one over the pages and result the running build is filling.
    if (FBuildState != bsIdle)
        return false;
    if (OnBeforePreview)
        OnBeforePreview();
    bool built = false;
    {
        TBuildStateReset reset(FBuildState);
        FCancelRequested = false;
        try {
            FResult = nullptr;
            TLVXPtr<ILVXBuilder> builder = FEngine->CreateBuilder();
            builder->SetProgressHandler(this);
            // This return leaves through the reset guard, so the state goes back to idle;
            // OnBeforePreview has already run and OnAfterPreview will not.
            if (!FPreview || !FPages)
                return false;
            FPreview->Clear();
            FPages->Clear();
            builder->SetMetaData(FMetaData.Get());
            builder->SetDataStore(FDataStore.Get());
            builder->SetParameters(FParameters.Get());
            builder->SetPageContainer(FPages.Get());
            FBuildState = bsBuildingResult;
            if (!FResult)
                FResult = builder->BuildResult();
            FBuildState = bsPaginating;
            if (builder->Paginate(FResult.Get())) {
                FPreview->Refresh();
                built = true;
            }
            // The strip is hidden and the last error cleared even when Paginate returns false, so
            // an empty report shows no message.
            ProgressPanel->hide();
            FLastError.clear();
        } catch (const ELVXCancelled&) {
            FResult = nullptr;
            FPages->Clear();
            FPreview->Refresh();
            ShowCancelled();
        } catch (const std::exception& error) {
            BuildFailed(QString::fromStdString(error.what()));
        }
    }
    // This runs after the guard's scope has closed, so the state is already idle and the hook may
    // start another build.
    if (built && OnAfterPreview)
        OnAfterPreview();
    return built;
}

// Builds the result without paginating it or touching the pages; without a preview or pages it
// builds nothing, yet still returns true.
bool TLVXReportSpace::BuildResultOnly()
{
    if (FBuildState != bsIdle)
        return false;
    TBuildStateReset reset(FBuildState);
    FBuildState = bsBuildingResult;
    FCancelRequested = false;
    try {
        TLVXPtr<ILVXBuilder> builder = FEngine->CreateBuilder();
        builder->SetProgressHandler(this);
        if (FPreview && FPages) {
            builder->SetMetaData(FMetaData.Get());
            builder->SetDataStore(FDataStore.Get());
            builder->SetParameters(FParameters.Get());
            FResult = builder->BuildResult();
        }
        ProgressPanel->hide();
        FLastError.clear();
        return true;
    } catch (const ELVXCancelled&) {
        FResult = nullptr;
        ShowCancelled();
        return false;
    } catch (const std::exception& error) {
        FResult = nullptr;
        BuildFailed(QString::fromStdString(error.what()));
        return false;
    }
}

// The strip keeps the message, so an empty page view says why it is empty.
void TLVXReportSpace::BuildFailed(const QString& message)
{
    // The message stays in FLastError until a later successful build clears it.
    FLastError = message;
    Bar->setValue(0);
    Label->setText(message);
    PlaceProgressStrip();
    ProgressPanel->show();
    ProgressPanel->raise();
    LVXFramePrompts().ShowWarning(window(), message);
}

// Every path detaches the exporter's progress handler; a cancel returns false, while any other
// error hides the strip and propagates to the caller.
bool TLVXReportSpace::RunExport(ILVXExporter* exporter, const std::string& description)
{
    if (FBuildState != bsIdle)
        return false;
    TBuildStateReset reset(FBuildState);
    FBuildState = bsExporting;
    FCancelRequested = false;
    exporter->SetProgressHandler(this);
    try {
        exporter->Export(description);
    } catch (const ELVXCancelled&) {
        exporter->SetProgressHandler(nullptr);
        ShowCancelled();
        return false;
    } catch (...) {
        exporter->SetProgressHandler(nullptr);
        ProgressPanel->hide();
        throw;
    }
    exporter->SetProgressHandler(nullptr);
    ProgressPanel->hide();
    return true;
}

void TLVXReportSpace::ShowCancelled()
{
    Bar->setValue(0);
    Label->setText(QStringLiteral("已取消"));
    // Nothing is left to cancel, so the button is disabled and the strip keeps showing the
    // cancelled text until the next progress call enables it again.
    CancelBtn->setEnabled(false);
    PlaceProgressStrip();
    ProgressPanel->show();
    ProgressPanel->raise();
}

void TLVXReportSpace::StopIfCancelled()
{
    // The exception is thrown from inside the engine's progress callback and unwinds to the catch
    // blocks of the build or export that is running.
    if (FCancelRequested)
        throw ELVXCancelled();
}

void TLVXReportSpace::Progress(const std::string& text, bool finished)
{
    // Pumping events lets a click on the cancel button and repaints get through during a long
    // build; this is also how a second command can arrive while a build runs.
    QCoreApplication::processEvents();
    if (!finished) {
        CancelBtn->setEnabled(true);
        PlaceProgressStrip();
        ProgressPanel->show();
        ProgressPanel->raise();
    }
    Label->setText(QString::fromStdString(text));
    if (!finished)
        StopIfCancelled();
}

void TLVXReportSpace::Advance(const std::string& step, std::int64_t done, std::int64_t total)
{
    QCoreApplication::processEvents();
    if (ProgressPanel->isHidden()) {
        CancelBtn->setEnabled(true);
        PlaceProgressStrip();
        ProgressPanel->show();
        ProgressPanel->raise();
    }
    // For example, done 250 of total 1000 gives 25 and the text 250/1000; a zero total gives 0 and
    // only the done count.
    Bar->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
    const QString count =
        total > 0 ? QStringLiteral("%1/%2").arg(done).arg(total) : QString::number(done);
    // An unrecognised step name leaves the label's text unchanged but still updates the bar.
    if (step == LVXRowsBuiltStep)
        Label->setText(QStringLiteral("正在生成报表数据：%1 行").arg(count));
    else if (step == LVXRowsLaidOutStep)
        Label->setText(QStringLiteral("正在分页：%1 行").arg(count));
    else if (step == LVXPagesWrittenStep)
        Label->setText(QStringLiteral("正在导出：第 %1 页").arg(count));
    StopIfCancelled();
}

bool TLVXReportSpace::Rebuild()
{
    // Reached through the preview's rebuild request; it returns false while another build or
    // export is running.
    return FullBuild();
}

void TLVXReportSpace::PageChanged()
{
    if (OnPageChanged)
        OnPageChanged();
}

void TLVXReportSpace::ScaleChanged()
{
    if (OnScaleChanged)
        OnScaleChanged();
}

void TLVXReportSpace::PlaceProgressStrip()
{
    // The strip is the bottom StripHeight pixels across the full width; for a height of 600 it
    // starts at y 580.
    ProgressPanel->setGeometry(0, height() - StripHeight, width(), StripHeight);
}

void TLVXReportSpace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CreatePreviewNow();
}

void TLVXReportSpace::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The preview is kept the size of the whole widget, and the strip is placed again over its
    // bottom edge.
    if (FPreview)
        FPreview->SetSize(width(), height());
    PlaceProgressStrip();
}
