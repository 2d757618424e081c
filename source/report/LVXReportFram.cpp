/*
 * A report view that stacks a page preview (the report space) and a result grid (the query view)
 * in one layout cell. It adds toolbars and a context menu built from one table of actions. Frames
 * are made only through the TDerived constructor, because the plain one always throws. LoadReport
 * gets the template, parameters and data store from the Do hooks, then previews. SetPrintLayout
 * switches between the laid-out pages and the grid. Each user command runs through Run, which
 * turns any std::exception into a warning and then refreshes the enabled state of the actions,
 * which an idle timer also refreshes while the frame is shown.
 */
#include "LVXReportFram.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "ActionIcons.h"
#include "LVXDescriptionText.h"
#include "LVXExtendGrid.h"
#include "LVXFramePrompts.h"
#include "LVXPagePicker.h"
#include "LVXReportSpace.h"

namespace {

// The zoom bounds are used only to enable or disable the zoom buttons, not to limit what the
// preview accepts.
constexpr int MinZoomPercent = 20;
constexpr int MaxZoomPercent = 200;
constexpr int IdleIntervalMs = 200;

const QString PrintModeCaption = QStringLiteral("打印模式");
const QString QueryModeCaption = QStringLiteral("查询模式");
const QString ExcelDialogTitle = QStringLiteral("导出到 Excel");
const QString ExcelFilter = QStringLiteral("Execl 数据文件|*.xls|所有文件|*.*");

// The desktop theme's icon, else one of the style's own.
QIcon Icon(const char* themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QApplication::style()->standardIcon(fallback));
}

std::optional<TActionIcon> OwnIcon(std::string_view action)
{
    // These actions use the program's own drawings. Every other action keeps its theme icon or
    // style icon.
    static const std::pair<std::string_view, TActionIcon> icons[] = {
        {"acFilePrint", TActionIcon::Report},      {"acGoToFirstPage", TActionIcon::First},
        {"acGoToPrevPage", TActionIcon::Previous}, {"acGoToNextPage", TActionIcon::Next},
        {"acGoToLastPage", TActionIcon::Last},
    };
    for (const auto& [name, icon] : icons)
        if (name == action)
            return icon;
    return std::nullopt;
}

// Suspends a widget's painting for a scope.
class TUpdatesSuspended {
public:
    // The previous state is restored rather than simply switched back on, so nested suspensions
    // leave painting off until the outermost one ends.
    explicit TUpdatesSuspended(QWidget* widget) : Widget(widget), Was(widget->updatesEnabled())
    {
        Widget->setUpdatesEnabled(false);
    }
    ~TUpdatesSuspended() { Widget->setUpdatesEnabled(Was); }
    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
    QWidget* Widget;
    bool Was;
};

}  // namespace

TLVXReportFrame::TLVXReportFrame(TLVXPtr<ILVXEngine> /*engine*/, QWidget* parent) : QWidget(parent)
{
    // This constructor always throws, before the frame builds anything.
    throw std::logic_error(LVXNotDerivedMessage);
}

TLVXReportFrame::TLVXReportFrame(TDerived, TLVXPtr<ILVXEngine> engine, QWidget* parent)
    : QWidget(parent), FEngine(std::move(engine))
{
    // A missing engine is rejected before any child widget exists, so every later use of FEngine
    // can assume it is set.
    if (!FEngine)
        throw ELVXEngine("没有报表引擎");
    Space = new TLVXReportSpace(FEngine, this);
    Space->setObjectName("Space");
    Grid = new TLVXExtendGrid(this);
    Grid->setObjectName("Grid");
    // The space and the grid share one layout cell, and only one of them is shown at a time. The
    // space is shown first.
    Grid->hide();
    PagePicker = new TLVXPagePicker(this);
    PagePicker->hide();

    // The actions must exist before the toolbars and the menu, because both take the action
    // pointers that CreateActions stores.
    CreateActions();
    CreateToolBars();
    CreatePopupMenu();

    auto* client = new QWidget;
    auto* clientLayout = new QGridLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->addWidget(Space, 0, 0);
    clientLayout->addWidget(Grid, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Dock);
    layout->addWidget(client, 1);

    Space->OnPageChanged = [this] { PageChanged(); };
    Space->OnScaleChanged = [this] { ScaleChanged(); };
    connect(PagePicker, &TLVXPagePicker::Picked, this, [this](int rows, int columns) {
        // The capture by reference is sound here, because Run calls the command at once while rows
        // and columns are still alive. SetLayout takes columns first.
        Run([&] {
            if (ILVXPreview* preview = Space->Preview())
                preview->SetLayout(columns, rows);
        });
    });

    IdleTimer = new QTimer(this);
    IdleTimer->setInterval(IdleIntervalMs);
    connect(IdleTimer, &QTimer::timeout, this, &TLVXReportFrame::UpdateActions);
    // The first refresh happens only after every member used by UpdateActions has been created.
    UpdateActions();
}

TLVXReportFrame::~TLVXReportFrame() = default;

void TLVXReportFrame::CreateActions()
{
    struct TActionInfo {
        QAction** Action;
        const char* Name;
        const char* Caption;
        const char* Category;
        const char* Shortcut;
        int ImageIndex;
        const char* ThemeIcon;
        QStyle::StandardPixmap StyleIcon;
        const char* Hint;  // nullptr: the caption; "": none
        void (TLVXReportFrame::*Command)();
    };
    using F = TLVXReportFrame;
    // Each command made here does nothing when the space has no preview yet, instead of failing.
    auto preview = [this](void (ILVXPreview::*operation)()) {
        return [this, operation] {
            if (ILVXPreview* p = Space->Preview())
                (p->*operation)();
        };
    };
    const TActionInfo infos[] = {
        {&acGoToFirstPage, "acGoToFirstPage", "第一页", "定位", "Home", 2, "go-first",
         QStyle::SP_MediaSkipBackward, nullptr, nullptr},
        {&acGoToPageUp, "acGoToPageUp", "向上翻页", "定位", "", 13, "go-up", QStyle::SP_ArrowUp,
         nullptr, nullptr},
        {&acGoToPrevPage, "acGoToPrevPage", "上一页", "定位", "", 3, "go-previous",
         QStyle::SP_ArrowLeft, nullptr, nullptr},
        {&acGoToNextPage, "acGoToNextPage", "下一页", "定位", "", 4, "go-next",
         QStyle::SP_ArrowRight, nullptr, nullptr},
        {&acGoToPageDown, "acGoToPageDown", "向下翻页", "定位", "", 14, "go-down",
         QStyle::SP_ArrowDown, nullptr, nullptr},
        {&acGoToLastPage, "acGoToLastPage", "最后一页", "定位", "End", 5, "go-last",
         QStyle::SP_MediaSkipForward, nullptr, nullptr},
        {&acFilePrint, "acFilePrint", "打印", "文件", "", 1, "document-print", QStyle::SP_FileIcon,
         "打印报表", &F::acFilePrintExecute},
        {&acViewOnePage, "acViewOnePage", "单页显示", "查看", "Ctrl+F1", 8, "view-paged",
         QStyle::SP_FileDialogListView, nullptr, nullptr},
        {&acViewTwoPage, "acViewTwoPage", "双页显示", "查看", "Ctrl+F2", 9, "view-dual",
         QStyle::SP_FileDialogDetailedView, nullptr, nullptr},
        {&acViewMutilPage, "acViewMutilPage", "多页显示", "查看", "", 10, "view-grid",
         QStyle::SP_FileDialogContentsView, nullptr, &F::ShowPagePicker},
        {&acViewZoomIn, "acViewZoomIn", "放大视图", "查看", "", 11, "zoom-in",
         QStyle::SP_TitleBarMaxButton, nullptr, nullptr},
        {&acViewZoomOut, "acViewZoomOut", "缩小视图", "查看", "", 12, "zoom-out",
         QStyle::SP_TitleBarMinButton, nullptr, nullptr},
        {&acViewAutoJust, "acViewAutoJust", "自适应", "查看", "", 21, "zoom-fit-best",
         QStyle::SP_TitleBarNormalButton, nullptr, nullptr},
        {&acExportToExcel, "acExportToExcel", "导出到 EXCEL", "导出", "", 35,
         "x-office-spreadsheet", QStyle::SP_FileDialogStart, nullptr, &F::acExportToExcelExecute},
        {&acExportToExcelFile, "acExportToExcelFile", "导出到 EXCEL 文件", "导出", "", 36,
         "document-save-as", QStyle::SP_DialogSaveButton, "导出为 EXCEL 文件 (.XLS)",
         &F::acExportToExcelFileExecute},
        {&acExportToExistExcelFile, "acExportToExistExcelFile", "导出到已有的 EXCEL 表", "导出", "",
         24, "document-open", QStyle::SP_DialogOpenButton, "导出到已有的 EXCEL 文件",
         &F::acExportToExistExcelFileExecute},
        {&acExportToImage, "acExportToImage", "导出到图片", "导出", "", 27, "image-x-generic",
         QStyle::SP_DirIcon, "", &F::acExportToImageExecute},
        {&acExportTo, "acExportTo", "导出...", "导出", "", 32, "document-export",
         QStyle::SP_DriveFDIcon, "", &F::acExportToExecute},
        {&acPrintLayout, "acPrintLayout", "打印模式", "", "", 40, "document-print-preview",
         QStyle::SP_FileDialogInfoView, "切换打印模式和查询模式", &F::acPrintLayoutExecute},
        {&acDesign, "acDesign", "设计", "", "", 7, "document-edit", QStyle::SP_FileDialogNewFolder,
         "", &F::acDesignExecute},
        {&acPreview, "acPreview", " 预览", "", "", -1, "", QStyle::SP_CustomBase, "",
         &F::acPreviewExecute},
    };
    for (const TActionInfo& info : infos) {
        auto* action = new QAction(QString::fromUtf8(info.Caption), this);
        action->setObjectName(info.Name);
        action->setProperty("category", QString::fromUtf8(info.Category));
        action->setProperty("imageIndex", info.ImageIndex);
        // An empty shortcut string gives an empty key sequence, so that action has no key.
        action->setShortcut(QKeySequence(QString::fromLatin1(info.Shortcut)));
        // Shortcuts work only while the focus is inside this frame, so several frames in one
        // window do not compete for them.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A Hint of nullptr falls back to the caption. A Hint of "" leaves an empty status tip and
        // keeps Qt's default tooltip.
        QString hint = QString::fromUtf8(info.Hint ? info.Hint : info.Caption);
        action->setStatusTip(hint);
        if (!hint.isEmpty())
            action->setToolTip(hint);
        // SP_CustomBase marks an action that has no icon at all, as acPreview does.
        if (info.StyleIcon != QStyle::SP_CustomBase)
            action->setIcon(Icon(info.ThemeIcon, info.StyleIcon));
        // The program's own drawings where it has one, so the bars match the main window's.
        if (const auto own = OwnIcon(info.Name))
            action->setIcon(
                QIcon::fromTheme(QString::fromLatin1(info.ThemeIcon), ActionIcon(*own)));
        // Only actions with a command in the table are connected here. The navigation and view
        // actions are connected further down.
        if (info.Command) {
            auto command = info.Command;
            connect(action, &QAction::triggered, this,
                    [this, command] { Run([this, command] { (this->*command)(); }); });
        }
        // Adding each action to the frame makes its shortcut work even when the action sits on no
        // bar or menu, as with acPreview.
        addAction(action);
        *info.Action = action;
    }
    acPrintLayout->setCheckable(true);

    // The preview's own operations.
    const std::pair<QAction*, void (ILVXPreview::*)()> moves[] = {
        {acGoToFirstPage, &ILVXPreview::FirstPage}, {acGoToPageUp, &ILVXPreview::PageUp},
        {acGoToPrevPage, &ILVXPreview::PrevPage},   {acGoToNextPage, &ILVXPreview::NextPage},
        {acGoToPageDown, &ILVXPreview::PageDown},   {acGoToLastPage, &ILVXPreview::LastPage},
    };
    for (const auto& [action, operation] : moves)
        connect(action, &QAction::triggered, this, [this, run = preview(operation)] { Run(run); });
    // Run takes the command by reference only for the length of the call, so capturing operation
    // this way is sound.
    auto withPreview = [this](QAction* action, std::function<void(ILVXPreview&)> operation) {
        connect(action, &QAction::triggered, this, [this, operation] {
            Run([&] {
                if (ILVXPreview* p = Space->Preview())
                    operation(*p);
            });
        });
    };
    withPreview(acViewOnePage, [](ILVXPreview& p) { p.SetLayout(1, 1); });
    withPreview(acViewTwoPage, [](ILVXPreview& p) { p.SetLayout(2, 1); });
    withPreview(acViewZoomIn, [](ILVXPreview& p) { p.Zoom(lzmZoomIn); });
    withPreview(acViewZoomOut, [](ILVXPreview& p) { p.Zoom(lzmZoomOut); });
    withPreview(acViewAutoJust, [](ILVXPreview& p) { p.Zoom(lzmFit); });
}

void TLVXReportFrame::CreateToolBars()
{
    auto bar = [this](const char* name, const char* caption) {
        auto* toolBar = new QToolBar(QString::fromUtf8(caption));
        toolBar->setObjectName(name);
        toolBar->setIconSize(QSize(16, 16));
        return toolBar;
    };
    tlbLayout = bar("tlbLayout", "预览工具栏");
    auto* designButton = new QToolButton;
    designButton->setDefaultAction(acDesign);
    designButton->setAutoRaise(true);
    // DesignItem keeps the toolbar entry of the design button, separate from the acDesign action
    // itself.
    DesignItem = tlbLayout->addWidget(designButton);
    tlbLayout->addAction(acFilePrint);
    tlbLayout->addSeparator();
    tlbLayout->addAction(acViewOnePage);
    tlbLayout->addAction(acViewTwoPage);
    tlbLayout->addAction(acViewMutilPage);
    tlbLayout->addSeparator();
    tlbLayout->addAction(acPrintLayout);

    tlbNavigation = bar("tlbNavigation", "导航工具栏");
    tlbNavigation->addAction(acGoToFirstPage);
    tlbNavigation->addAction(acGoToPageUp);
    tlbNavigation->addAction(acGoToPrevPage);
    edPage = new QLineEdit;
    edPage->setObjectName("edPage");
    edPage->setFixedWidth(32);
    tlbNavigation->addWidget(edPage);
    tlbNavigation->addAction(acGoToNextPage);
    tlbNavigation->addAction(acGoToPageDown);
    tlbNavigation->addAction(acGoToLastPage);
    connect(edPage, &QLineEdit::returnPressed, this,
            [this] { Run([this] { PageBoxEntered(edPage->text()); }); });

    tlbZoom = bar("tlbZoom", "缩放工具栏");
    tlbZoom->addAction(acViewZoomIn);
    tlbZoom->addAction(acViewZoomOut);
    tlbZoom->addAction(acViewAutoJust);
    cbZoom = new QComboBox;
    cbZoom->setObjectName("cbZoom");
    cbZoom->setEditable(true);
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    cbZoom->setCompleter(nullptr);
    cbZoom->setFixedWidth(56);
    cbZoom->lineEdit()->setAlignment(Qt::AlignCenter);
    cbZoom->addItems({"200%", "150%", "100%", "75%", "50%", "20%", "自适应", "页宽", "整页"});
    // The box starts by showing whole-page zoom before any preview has reported a scale.
    cbZoom->setEditText(QStringLiteral("整页"));
    tlbZoom->addWidget(cbZoom);
    // Return is taken before the box sees it: the box itself reports only texts of its list,
    // and would report them once more.
    cbZoom->lineEdit()->installEventFilter(this);
    // This handles picks from the drop-down list. A typed Return is handled in eventFilter.
    connect(cbZoom, &QComboBox::textActivated, this,
            [this](const QString& text) { Run([&] { ZoomBoxEntered(text); }); });

    tlbExport = bar("tlbExport", "导出工具栏");
    for (QAction* action : {acExportToExcel, acExportToExcelFile, acExportToExistExcelFile,
                            acExportToImage, acExportTo})
        tlbExport->addAction(action);

    // The bars sit in one row in this order; the row keeps no pixel positions of its own.
    Dock = new QWidget;
    Dock->setObjectName("Dock");
    auto* row = new QHBoxLayout(Dock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QToolBar* toolBar : {tlbLayout, tlbNavigation, tlbZoom, tlbExport})
        row->addWidget(toolBar);
    row->addStretch(1);
}

void TLVXReportFrame::CreatePopupMenu()
{
    PopupMenu = new QMenu(this);
    // The export submenu holds the same actions as the export toolbar, so they enable and disable
    // together.
    ExportMenu = PopupMenu->addMenu(QStringLiteral("导出数据"));
    ExportMenu->menuAction()->setStatusTip(QStringLiteral("导出到 EXCEL"));
    ExportMenu->menuAction()->setToolTip(QStringLiteral("导出到 EXCEL"));
    ExportMenu->addAction(acExportToExcel);
    ExportMenu->addAction(acExportToExcelFile);
    ExportMenu->addAction(acExportToExistExcelFile);
    ExportMenu->addSeparator();
    ExportMenu->addAction(acExportToImage);
    ExportMenu->addSeparator();
    ExportMenu->addAction(acExportTo);
    PopupMenu->addSeparator();
    PopupMenu->addActions({acViewOnePage, acViewTwoPage});
    PopupMenu->addSeparator();
    PopupMenu->addActions({acViewZoomIn, acViewZoomOut, acViewAutoJust});
    PopupMenu->addSeparator();
    PopupMenu->addActions({acGoToFirstPage, acGoToPageUp, acGoToPrevPage, acGoToNextPage,
                           acGoToPageDown, acGoToLastPage});
    PopupMenu->addSeparator();
    PopupMenu->addAction(acDesign);
}

// Only std::exception is caught and turned into a warning. The actions are refreshed after both
// success and failure, because a failed command may have left the preview half changed.
void TLVXReportFrame::Run(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        LVXFramePrompts().ShowWarning(this, QString::fromStdString(error.what()));
    }
    UpdateActions();
}

// These default Do hooks make new, empty engine objects for each call.
TLVXPtr<ILVXDataStore> TLVXReportFrame::DoGetDataStore()
{
    return FEngine->CreateDataStore();
}

TLVXPtr<ILVXMetaData> TLVXReportFrame::DoGetMetaData()
{
    return FEngine->CreateMetaData(false);
}

TLVXPtr<ILVXParameters> TLVXReportFrame::DoGetParameters()
{
    return FEngine->CreateParameters();
}

bool TLVXReportFrame::LoadReport()
{
    // Painting stays off while the space is refilled and rebuilt, which avoids showing the
    // intermediate states.
    TUpdatesSuspended suspended(this);
    Grid->Clear();
    Space->SetMetaData(DoGetMetaData());
    Space->SetParameters(DoGetParameters());
    Space->SetDataStore(DoGetDataStore());
    // The preview is created and emptied before the build, so the build lays its pages into a
    // fresh view.
    Space->CreatePreviewNow();
    Space->ClearPreview();
    // A loaded report always opens in print layout, whatever mode was shown before.
    FPrintLayout = true;
    acPreviewExecute();
    if (ILVXPreview* preview = Space->Preview())
        preview->SetZoomPercent(100);
    UpdateActions();
    // The result is true only when the space reports no error and at least one page.
    return Space->LastError().isEmpty() && Space->PageCount() > 0;
}

void TLVXReportFrame::SetPrintLayout(bool on)
{
    DoBeforeLayout();
    FPrintLayout = on;
    if (on) {
        // Pages are rebuilt only when there are none or when the designer changed the template.
        // Switching back from query mode otherwise reuses the pages.
        if (Space->PageCount() == 0 || Grid->NeedsRebuild) {
            Space->FullBuild();
            Grid->NeedsRebuild = false;
        }
        Space->show();
        Grid->hide();
    } else {
        // Query mode builds the result matrix on every switch, and the grid keeps a reference to
        // it.
        Space->BuildResultOnly();
        Grid->SetResult(Space->Result());
        Space->hide();
        Grid->show();
    }
    DoAfterLayout();
    UpdateActions();
}

void TLVXReportFrame::acPreviewExecute()
{
    // The cached result is dropped before previewing, so query mode always rebuilds it from the
    // current data.
    Grid->Clear();
    Space->DropResult();
    DoBeforePreview();
    SetPrintLayout(FPrintLayout);
    DoAfterPreview();
}

void TLVXReportFrame::acPrintLayoutExecute()
{
    SetPrintLayout(!FPrintLayout);
}

void TLVXReportFrame::acFilePrintExecute()
{
    // Print(0) shows the print dialog. A cancelled print is not reported to the user.
    if (ILVXPreview* preview = Space->Preview())
        preview->Print(0);
}

void TLVXReportFrame::acDesignExecute()
{
    // The grid is emptied and the result dropped first, so nothing shown still refers to the
    // template the designer is about to change.
    Grid->Clear();
    Space->DropResult();
    TLVXPtr<ILVXDesigner> designer = FEngine->CreateDesigner();
    designer->SetMetaData(Space->MetaData());
    designer->SetDataStore(Space->DataStore());
    designer->SetParameters(Space->Parameters());
    designer->SetThemeName(QApplication::style()->name().toStdString());
    // Execute returns true only when the template changed. The flag then forces the pages to be
    // rebuilt on the next print-layout switch.
    if (designer->Execute(0)) {
        Grid->NeedsRebuild = true;
        acPreviewExecute();
    }
}

void TLVXReportFrame::ExportTo(const std::string& description)
{
    // Exports work from the laid-out pages, so the frame switches to print layout first. A build
    // failure there is not caught here and reaches Run. Errors from the exporter are caught here
    // and shown directly.
    SetPrintLayout(true);
    try {
        TLVXPtr<ILVXExporter> exporter = FEngine->CreateExporter();
        exporter->SetMetaData(Space->MetaData());
        exporter->SetDataStore(Space->DataStore());
        exporter->SetParameters(Space->Parameters());
        exporter->SetPageContainer(Space->PageContainer());
        Space->RunExport(exporter.Get(), description);
    } catch (const std::exception& error) {
        LVXFramePrompts().ShowWarning(this, QString::fromStdString(error.what()));
    }
}

void TLVXReportFrame::acExportToExcelExecute()
{
    // Export is offered only when the desktop reports a handler for Excel files.
    if (!LVXFramePrompts().ExcelInstalled()) {
        LVXFramePrompts().ShowInformation(this, QStringLiteral("没有检测到 Excel"));
        return;
    }
    ExportTo("provider=excelwriter; option=single; type=open");
}

void TLVXReportFrame::acExportToExcelFileExecute()
{
    TLVXSaveDialog dialog;
    dialog.Title = ExcelDialogTitle;
    dialog.Filter = ExcelFilter;
    dialog.DefaultExt = QStringLiteral("xls");
    dialog.OverwritePrompt = true;
    std::optional<QString> file = LVXFramePrompts().ChooseSaveFile(this, dialog);
    if (!file)
        return;
    ExportTo("provider=excelwriter; path=" + LVXDescriptionValue(file->toStdString()) +
             "; option=multi; type=new");
}

void TLVXReportFrame::acExportToExistExcelFileExecute()
{
    TLVXSaveDialog dialog;
    dialog.Title = ExcelDialogTitle;
    dialog.Filter = ExcelFilter;
    dialog.FileMustExist = true;
    dialog.CreatePrompt = true;
    std::optional<QString> file = LVXFramePrompts().ChooseSaveFile(this, dialog);
    if (!file)
        return;
    // A missing file only raises a notice. The export still goes ahead, with type=append.
    if (!QFileInfo::exists(*file))
        LVXFramePrompts().ShowInformation(this, QStringLiteral("文件[%1]不存在！").arg(*file));
    ExportTo("provider=excelwriter; path=" + LVXDescriptionValue(file->toStdString()) +
             "; option=multi; type=append");
}

void TLVXReportFrame::acExportToImageExecute()
{
    std::optional<QString> folder = LVXFramePrompts().ChooseFolder(this);
    if (!folder)
        return;
    ExportTo("provider=imagewriter; path=" + LVXDescriptionValue(folder->toStdString()) +
             "; type=png");
}

void TLVXReportFrame::acExportToExecute()
{
    // An empty description carries no provider, and what follows from that is decided by the
    // engine.
    ExportTo("");
}

void TLVXReportFrame::ZoomBoxEntered(const QString& text)
{
    ILVXPreview* preview = Space->Preview();
    if (!preview)
        return;
    // The names are compared regardless of case before the text is tried as a number.
    const std::pair<const char*, TLVXZoomMode> modes[] = {
        {"自适应", lzmFit}, {"页宽", lzmPageWidth}, {"整页", lzmWholePage}};
    for (const auto& [name, mode] : modes) {
        if (text.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) {
            preview->Zoom(mode);
            ShowZoomText();
            return;
        }
    }
    QString number = text;
    number.remove('%');
    bool ok = false;
    // The percent signs are removed and the text trimmed, so " 75 % " gives 75. Text that is not a
    // number leaves the zoom unchanged.
    int percent = number.trimmed().toInt(&ok);
    if (ok)
        preview->SetZoomPercent(percent);
    // The box is reset to the last reported zoom in every case. A new value shows up only once
    // ScaleChanged reports it.
    ShowZoomText();
}

// What was typed is never kept: the box shows the zoom the preview last reported.
void TLVXReportFrame::ShowZoomText()
{
    // Signals are blocked so that setting the text cannot reach the box's own handlers.
    QSignalBlocker blocker(cbZoom);
    cbZoom->setEditText(ZoomText);
}

bool TLVXReportFrame::PageBoxEntered(const QString& text)
{
    ILVXPreview* preview = Space->Preview();
    bool ok = false;
    // With 10 pages, "0" or "-3" goes to the first page, "5" goes to page index 4, and "10" or
    // "25" goes to the last page with the box showing 10.
    int page = text.trimmed().toInt(&ok);
    if (!preview || !ok) {
        // The box goes back to the page shown.
        edPage->setText(preview ? QString::number(preview->PageIndex() + 1) : QString());
        return false;
    }
    int count = preview->PageCount();
    if (page <= 0) {
        edPage->setText(QStringLiteral("1"));
        preview->FirstPage();
    } else if (page < count) {
        edPage->setText(QString::number(page));
        preview->GoToPage(page - 1);
    } else {
        edPage->setText(QString::number(count));
        preview->LastPage();
    }
    return true;
}

void TLVXReportFrame::ShowPagePicker()
{
    // The picker is placed under the toolbar button, so it cannot open when the action has no
    // button on tlbLayout.
    QWidget* button = tlbLayout->widgetForAction(acViewMutilPage);
    if (!button)
        return;
    // Hiding the picker first makes a second click reset it through Popup instead of leaving it
    // open as it was.
    PagePicker->hide();
    PagePicker->Popup(button->mapToGlobal(QPoint(0, button->height() + 3)));
}

void TLVXReportFrame::PageChanged()
{
    // The preview counts pages from 0, and the box counts them from 1.
    edPage->setText(QString::number(Space->PageIndex() + 1));
    UpdateActions();
}

void TLVXReportFrame::ScaleChanged()
{
    // ZoomText is the number without a percent sign. ShowZoomText brings it back after every typed
    // entry.
    ZoomText = QString::number(Space->ZoomPercent());
    ShowZoomText();
    UpdateActions();
}

void TLVXReportFrame::UpdateActions()
{
    // Printing, exporting and navigation all depend on whether a preview exists.
    bool live = Space->HasPreview();
    for (QAction* action : {acFilePrint, acExportToExcel, acExportToExcelFile,
                            acExportToExistExcelFile, acExportToImage, acExportTo})
        action->setEnabled(live);
    bool first = Space->IsFirstPage();
    bool last = Space->IsLastPage();
    // On the first page, every backward move is disabled, and the same applies to forward moves on
    // the last page.
    for (QAction* action : {acGoToFirstPage, acGoToPrevPage, acGoToPageUp})
        action->setEnabled(live && !first);
    for (QAction* action : {acGoToLastPage, acGoToNextPage, acGoToPageDown})
        action->setEnabled(live && !last);
    int zoom = Space->ZoomPercent();
    acViewZoomOut->setEnabled(live && zoom > MinZoomPercent);
    acViewZoomIn->setEnabled(live && zoom < MaxZoomPercent);
    edPage->setEnabled(live);
    acPrintLayout->setText(FPrintLayout ? PrintModeCaption : QueryModeCaption);
    acPrintLayout->setChecked(FPrintLayout);
    // Design is possible only once a template has been set.
    acDesign->setEnabled(Space->MetaData() != nullptr);
}

bool TLVXReportFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbZoom->lineEdit() && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true stops the key from reaching the box, which would otherwise report a list
        // text a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Run([this] { ZoomBoxEntered(cbZoom->lineEdit()->text()); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLVXReportFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The actions are refreshed before the menu opens, so its entries match the current state even
    // between idle ticks.
    UpdateActions();
    PopupMenu->popup(event->globalPos());
    event->accept();
}

void TLVXReportFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The idle refresh runs only while the frame is visible, and hideEvent stops it.
    IdleTimer->start();
}

void TLVXReportFrame::hideEvent(QHideEvent* event)
{
    IdleTimer->stop();
    QWidget::hideEvent(event);
}
