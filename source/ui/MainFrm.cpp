/*
 * The program's main window: an MDI area of project windows, with menus, tool bars and a line of
 * results that act on the last-created open project window. Each action built in CreateActions
 * runs its member command through RunCommand, and UpdateActions enables the project commands only
 * while a project window is open, so one project is open at a time. A project window pushes its
 * totals through SetResultLabels, which restarts a single-shot timer that recounts the uncomputed
 * squares once edits pause. On the first show, left-over working copies are offered for recovery
 * and the files given at start are opened. Closing the main window first closes the project window
 * and is refused when that close is refused.
 */
#include "MainFrm.h"

#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>

#include "AboutFrm.h"
#include "ActionIcons.h"
#include "ApplicationError.h"
#include "BuildSGFrm.h"
#include "DataEntryController.h"
#include "DesktopCalculator.h"
#include "DxfExportFrm.h"
#include "DxfFileWriter.h"
#include "ElevationCsv.h"
#include "GLCommonAPI.h"
#include "GridDrawing.h"
#include "GridInDataFrame.h"
#include "HelpFrm.h"
#include "KDMDBGridUtils.h"
#include "ProjectFrm.h"
#include "RasterImport.h"
#include "RasterImportFrm.h"
#include "ReportFrm.h"
#include "ResultLabels.h"
#include "SquareGrid.h"
#include "SurveyImportFrm.h"
#include "UserPrompts.h"
#include "WorkingCopy.h"
#include "reportFram.h"

namespace {

// Caption and pattern separated by '|', the same form as the other filters in this file; used by
// the project open prompt.
const QString ProjectOpenFilter = QStringLiteral("EWC工程文件 (*.ewcdb)|*.ewcdb");

// An action hint "short|long": the short part is the tool tip, the long part goes to the
// status bar.
void SetHint(QAction* action, const QString& hint)
{
    // indexOf gives -1 when there is no bar, and then both tips take the whole hint; for "A|B" the
    // tool tip is "A" and the status tip is "B".
    qsizetype bar = hint.indexOf('|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The fixed captions of the result tool bar; the label has no parent until the tool bar's
// addWidget takes it.
QLabel* BoldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The value labels of the result tool bar, selectable so a figure can be copied; the right margin
// keeps the value off the following separator.
QLabel* ValueLabel(const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(4, 0, 8, 0);
    return label;
}

// A tool-bar icon drawn from a glyph of the interface font.
QIcon GlyphIcon(const QString& glyph)
{
    // A 24 by 24 transparent pixmap with the glyph centred at 20 pixels, bold, so it sits at the
    // size of the other tool-bar icons.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

}  // namespace

TMainForm::TMainForm(TDocumentPlaces places, QWidget* parent)
    : QMainWindow(parent), Places(std::move(places))
{
    setWindowTitle(QStringLiteral("Terrava"));
    setWindowIcon(ActionIcon(TActionIcon::Program));
    MdiArea = new QMdiArea;
    MdiArea->setBackground(QColor(192, 192, 192));
    setCentralWidget(MdiArea);
    // Project windows draw with OpenGL, which a window must be made for. Made so from the
    // start, it is not made again when the first drawing opens, which would flicker and
    // lose the keyboard focus.
    if (OpenGLAvailable()) {
        // Hidden and never shown; it exists only so the window is made for OpenGL from the start.
        auto* drawingPlaceholder = new QOpenGLWidget(this);
        drawingPlaceholder->setObjectName("drawingPlaceholder");
        drawingPlaceholder->hide();
    }
    // The undo actions come first: CreateMenus and CreateToolBars add acUndo and acRedo, and
    // FillWindowMenu adds acShowUndoHistory.
    CreateUndoActions();

    CreateActions();
    CreateMenus();
    CreateToolBars();
    // Calling statusBar() creates the bar now, so it is there for acShowStatus and for the status
    // tips from the start.
    statusBar();
    // Needs the value labels and UncomputedTimer made by CreateToolBars, so it must follow it.
    ResetResultLabels();

    // No project window exists yet, so this disables every project command.
    UpdateActions();
    resize(1016, 734);
}

TMainForm::~TMainForm() = default;

// With an empty caption the action itself goes into the menu; otherwise a separate item is made
// that only mirrors it.
QAction* TMainForm::MenuItem(QMenu* menu, QAction* action, const QString& caption)
{
    if (caption.isEmpty()) {
        menu->addAction(action);
        return action;
    }
    // A menu item with a caption of its own runs its action and follows its state.
    auto* item = menu->addAction(caption);
    item->setShortcut(action->shortcut());
    // The key is handled by the action added to the window in CreateActions; the item only shows
    // it, so it is limited to its own widget and the same key is not claimed twice.
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setStatusTip(action->statusTip());
    // Copied once for the state before the connection below, which then keeps the item's enabled
    // state in step with the action.
    item->setEnabled(action->isEnabled());
    connect(item, &QAction::triggered, action, &QAction::trigger);
    connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
    return item;
}

void TMainForm::CreateActions()
{
    // Each action is added to the window so its shortcut works even with the menus and tool bars
    // hidden. A null command leaves the action unconnected, for actions wired by hand.
    auto make = [this](const QString& caption, const QKeySequence& shortcut,
                       void (TMainForm::*command)()) {
        auto* action = new QAction(caption, this);
        action->setShortcut(shortcut);
        if (command)
            connect(action, &QAction::triggered, this,
                    [this, command] { RunCommand(this, [&] { (this->*command)(); }); });
        addAction(action);
        return action;
    };
    acFileNew = make("新建(&N)", QKeySequence("Ctrl+N"), &TMainForm::acFileNewExecute);
    acFileOpen = make("打开(&O)", QKeySequence("Ctrl+O"), &TMainForm::acFileOpenExecute);
    acFileSave = make("保存(&S)", QKeySequence("Ctrl+S"), &TMainForm::acFileSaveExecute);
    acFileSaveAs = make("另存为(&A)...", {}, &TMainForm::acFileSaveAsExecute);
    acFileClose = make("关闭(&C)", {}, &TMainForm::acFileCloseExecute);
    acImportNatural = make("导入自然标高矩阵(&I)...", {}, &TMainForm::acImportNaturalExecute);
    acImportDesign = make("导入设计标高矩阵(&D)...", {}, &TMainForm::acImportDesignExecute);
    acImportPoints = make("导入测量点(&P)...", {}, &TMainForm::acImportPointsExecute);
    acImportRaster = make("导入高程栅格(&R)...", {}, &TMainForm::acImportRasterExecute);
    acExportDxf = make("导出CAD图(DXF)(&X)...", {}, &TMainForm::acExportDxfExecute);
    // No member command: its trigger is connected to close() just below.
    acFileExit = make("退出(&E)", {}, nullptr);
    // Exit closes the main window, so an open project is asked about before it goes.
    connect(acFileExit, &QAction::triggered, this, &QWidget::close);
    SetHint(acFileNew, "新建|新建一个工程");
    SetHint(acFileOpen, "打开|打开一个工程文件");
    SetHint(acFileSave, "保存|保存当前工程");
    SetHint(acFileSaveAs, "另存为|将当前工程另存为一个新文件");
    SetHint(acFileClose, "关闭|关闭当前工程");
    SetHint(acImportNatural, "导入自然标高|从 CSV 文件导入全部角点的自然标高");
    SetHint(acImportDesign, "导入设计标高|从 CSV 文件导入全部角点的设计标高");
    SetHint(acImportPoints, "导入测量点|从测量点文件或 DXF 图插值得到角点的自然标高或设计标高");
    SetHint(acImportRaster,
            "导入高程栅格|从 GeoTIFF 或 ESRI ASCII 高程栅格取得角点的自然标高或设计标高");
    SetHint(acExportDxf, "导出CAD图|将方格网土方计算图导出为 DXF 文件");
    SetHint(acFileExit, "退出|退出程序");
    acFileNew->setIcon(ActionIcon(TActionIcon::New));
    acFileOpen->setIcon(ActionIcon(TActionIcon::Open));
    acFileSave->setIcon(ActionIcon(TActionIcon::Save));
    acFileClose->setIcon(ActionIcon(TActionIcon::Close));

    // Its checked state is what acSwitchGraphicAndGridExecute asks the project form to show, and
    // is put back from TableShown when the form refuses the switch.
    acSwitchGraphicAndGrid =
        make("图形/表格", QKeySequence(Qt::Key_F5), &TMainForm::acSwitchGraphicAndGridExecute);
    acSwitchGraphicAndGrid->setCheckable(true);
    acSetPrjCalc = make("设置汇总计算设置", {}, &TMainForm::acSetPrjCalcExecute);
    acReport = make("打印报表", QKeySequence("Ctrl+P"), &TMainForm::acReportExecute);
    acReport->setIcon(ActionIcon(TActionIcon::Report));
    acExportExcel = make("导出excel..", {}, &TMainForm::acExportExcelExecute);
    acCallCalc = make("计算器", {}, &TMainForm::acCallCalcExecute);
    acCallCalc->setIcon(ActionIcon(TActionIcon::Calculator));
    acAbout = make("关于", {}, &TMainForm::acAboutExecute);
    acHelp = make("帮助(&H)", QKeySequence("Ctrl+H"), &TMainForm::acHelpExecute);
    SetHint(acSwitchGraphicAndGrid, "图形/表格|在方格网图形和数据录入表格之间切换");
    SetHint(acSetPrjCalc, "设置汇总计算设置|设置设计标高、方格边长、其他挖填方量和土质组成");
    SetHint(acReport, "打印报表|生成、预览和打印土方计算报表");
    SetHint(acExportExcel, "导出excel|将方格计算表导出为 Excel 文件");
    SetHint(acCallCalc, "计算器|打开系统的计算器");
    SetHint(acAbout, "关于|显示程序的版本信息");
    SetHint(acHelp, "帮助|显示使用说明");

    // The target is fetched through a function at trigger time because the tool bars do not exist
    // yet when CreateActions runs. A trigger flips the target's visibility; each action starts
    // checked because all targets start visible.
    auto showHide = [this](const QString& caption, auto toggleTarget) {
        auto* action = new QAction(caption, this);
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::triggered, this, [toggleTarget](bool) {
            QWidget* target = toggleTarget();
            target->setVisible(!target->isVisible());
        });
        return action;
    };
    acShowSystlb = showHide("系统工具条", [this] { return static_cast<QWidget*>(tlbSystem); });
    acShowPrjtlb = showHide("工程工具条", [this] { return static_cast<QWidget*>(tlbProject); });
    acShowCalcResulttlb =
        showHide("计算结果工具条", [this] { return static_cast<QWidget*>(tlbShowCalcResult); });
    acShowStatus = showHide("状态栏", [this] { return static_cast<QWidget*>(statusBar()); });
    for (QAction* action : {acShowSystlb, acShowPrjtlb, acShowCalcResulttlb, acShowStatus})
        action->setStatusTip(QStringLiteral("显示或隐藏") + action->text());
}
// Each project's undo stack joins this group in CreateProjectWindow; the undo and redo actions
// follow whichever stack is active.
void TMainForm::CreateUndoActions()
{
    UndoGroup = new QUndoGroup(this);
    acUndo = UndoGroup->createUndoAction(this, QStringLiteral("撤销"));
    acUndo->setShortcut(QKeySequence("Ctrl+Z"));
    acUndo->setIcon(GlyphIcon(QStringLiteral("↶")));
    acRedo = UndoGroup->createRedoAction(this, QStringLiteral("重做"));
    acRedo->setShortcut(QKeySequence("Ctrl+Y"));
    acRedo->setIcon(GlyphIcon(QStringLiteral("↷")));
    // Added to the window so Ctrl+Z and Ctrl+Y work without going through the menu or the tool
    // bar.
    for (QAction* action : {acUndo, acRedo}) addAction(action);

    UndoHistory = new QDockWidget(QStringLiteral("撤销历史"), this);
    UndoHistory->setObjectName("UndoHistory");
    auto* view = new QUndoView(UndoGroup);
    // The first entry of the history view, the state the project was in before its first recorded
    // change.
    view->setEmptyLabel(QStringLiteral("<打开的工程>"));
    UndoHistory->setWidget(view);
    addDockWidget(Qt::RightDockWidgetArea, UndoHistory);
    UndoHistory->hide();
    // The dock's own toggle action, so its check mark follows the dock when the dock is closed by
    // its title bar.
    acShowUndoHistory = UndoHistory->toggleViewAction();
    acShowUndoHistory->setText(QStringLiteral("撤销历史"));
    acUndo->setStatusTip(QStringLiteral("撤销上一步修改"));
    acRedo->setStatusTip(QStringLiteral("重做撤销的修改"));
    acShowUndoHistory->setStatusTip(QStringLiteral("显示或隐藏工程的修改历史"));
}

// acExportDxf is placed in both the File and the Export menu; the items that get a caption of
// their own are separate QActions that trigger the same action.
void TMainForm::CreateMenus()
{
    FileMenu = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    MenuItem(FileMenu, acFileNew, "新建");
    MenuItem(FileMenu, acFileOpen, "打开");
    FileMenu->addSeparator();
    MenuItem(FileMenu, acFileSave, "保存(&S)");
    MenuItem(FileMenu, acFileSaveAs, "另存为(&A)..");
    MenuItem(FileMenu, acFileClose, "关闭(&C)");
    FileMenu->addSeparator();
    MenuItem(FileMenu, acImportNatural, {});
    MenuItem(FileMenu, acImportDesign, {});
    MenuItem(FileMenu, acImportPoints, {});
    MenuItem(FileMenu, acImportRaster, {});
    MenuItem(FileMenu, acExportDxf, {});
    FileMenu->addSeparator();
    MenuItem(FileMenu, acFileExit, {});
    EditMenu = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    EditMenu->addAction(acUndo);
    EditMenu->addAction(acRedo);

    ViewMenu = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    MenuItem(ViewMenu, acSwitchGraphicAndGrid, {});
    ViewMenu->addSeparator();
    ThemeMenu = ViewMenu->addMenu(QStringLiteral("皮肤"));
    FillThemeMenu();
    ViewMenu->addSeparator();
    for (QAction* action : {acShowSystlb, acShowPrjtlb, acShowCalcResulttlb})
        MenuItem(ViewMenu, action, {});
    ViewMenu->addSeparator();
    MenuItem(ViewMenu, acShowStatus, {});

    ExportMenu = menuBar()->addMenu(QStringLiteral("导出(&O)"));
    MenuItem(ExportMenu, acExportExcel, {});
    MenuItem(ExportMenu, acExportDxf, {});
    MenuItem(ExportMenu, acReport, "报表打印(&P)");

    WindowMenu = menuBar()->addMenu(QStringLiteral("窗体(&W)"));
    // Rebuilt each time it opens so the list of windows and the check on the active one are
    // current; the first fill gives the menu its items before it is ever opened.
    connect(WindowMenu, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);
    FillWindowMenu();

    HelpMenu = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    MenuItem(HelpMenu, acHelp, {});
    MenuItem(HelpMenu, acAbout, "关于(&A)");
}

void TMainForm::FillThemeMenu()
{
    // A QActionGroup is exclusive by default, so only one style stays checked.
    ThemeGroup = new QActionGroup(this);
    QString current = QApplication::style()->name();
    for (const QString& key : QStyleFactory::keys()) {
        QAction* item = ThemeMenu->addAction(key);
        item->setCheckable(true);
        // The application style's name and the factory key can differ in case, so they are
        // compared without it.
        item->setChecked(key.compare(current, Qt::CaseInsensitive) == 0);
        ThemeGroup->addAction(item);
        connect(item, &QAction::triggered, this, [key] { QApplication::setStyle(key); });
    }
}

void TMainForm::FillWindowMenu()
{
    // Cleared first, since it is rebuilt each time the menu opens.
    WindowMenu->clear();
    WindowMenu->addAction(QStringLiteral("平铺"), MdiArea, &QMdiArea::tileSubWindows);
    WindowMenu->addAction(QStringLiteral("水平排列"), this,
                          [this] { TileSubWindows(Qt::Horizontal); });
    WindowMenu->addAction(QStringLiteral("垂直排列"), this,
                          [this] { TileSubWindows(Qt::Vertical); });
    WindowMenu->addSeparator();
    const auto windows = MdiArea->subWindowList();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        // "[*]" is Qt's placeholder for the modified mark in a window title and would otherwise
        // show literally in the menu.
        QString title = window->windowTitle().replace("[*]", "");
        // Numbered from 1 with '&', so the digit is the item's access key: the third window
        // becomes "&3 " followed by its title.
        QAction* item = WindowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
        item->setCheckable(true);
        item->setChecked(window == MdiArea->activeSubWindow());
        connect(item, &QAction::triggered, this,
                [this, window] { MdiArea->setActiveSubWindow(window); });
    }
    WindowMenu->addSeparator();
    WindowMenu->addAction(acShowUndoHistory);
}

// Tiled horizontally the windows lie one above another across the whole width; tiled
// vertically they stand side by side.
void TMainForm::TileSubWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : MdiArea->subWindowList())
        if (!window->isMinimized() && window->isVisible())
            windows << window;
    if (windows.isEmpty())
        return;
    QRect area = MdiArea->viewport()->rect();
    int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        // A maximized window would ignore the geometry set below, so it is restored first.
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal) {
            int top = area.height() * i / count, bottom = area.height() * (i + 1) / count;
            windows[i]->setGeometry(0, top, area.width(), bottom - top);
        } else {
            int left = area.width() * i / count, right = area.width() * (i + 1) / count;
            windows[i]->setGeometry(left, 0, right - left, area.height());
        }
    }
}

void TMainForm::CreateToolBars()
{
    tlbSystem = addToolBar(QStringLiteral("系统工具条"));
    tlbSystem->setObjectName("tlbSystem");
    tlbSystem->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction* action : {acFileNew, acFileOpen, acFileSave, acFileClose, acReport, acCallCalc})
        tlbSystem->addAction(action);
    tlbSystem->addAction(acUndo);
    tlbSystem->addAction(acRedo);

    tlbProject = addToolBar(QStringLiteral("工程工具条"));
    tlbProject->setObjectName("tlbProject");
    tlbProject->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tlbProject->addAction(acSwitchGraphicAndGrid);
    tlbProject->addSeparator();
    tlbProject->addAction(acSetPrjCalc);

    // The results have a line of their own, so that all of them show at the smallest
    // usual window width; a stretch in front pushes them to the right end.
    addToolBarBreak();
    tlbShowCalcResult = addToolBar(QStringLiteral("计算结果工具条"));
    tlbShowCalcResult->setObjectName("tlbShowCalcResult");
    auto* stretch = new QWidget;
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlbShowCalcResult->addWidget(stretch);
    lalexcavation = ValueLabel("lalexcavation");
    lblFilling = ValueLabel("lblFilling");
    lblArea = ValueLabel("lblArea");
    lblH0 = ValueLabel("lblH0");
    tlbShowCalcResult->addWidget(BoldLabel(QStringLiteral("挖方(m3):")));
    tlbShowCalcResult->addWidget(lalexcavation);
    tlbShowCalcResult->addSeparator();
    tlbShowCalcResult->addWidget(BoldLabel(QStringLiteral("填方(m3):")));
    tlbShowCalcResult->addWidget(lblFilling);
    tlbShowCalcResult->addSeparator();
    tlbShowCalcResult->addWidget(BoldLabel(QStringLiteral("面积(m2):")));
    tlbShowCalcResult->addWidget(lblArea);
    tlbShowCalcResult->addSeparator();
    tlbShowCalcResult->addWidget(BoldLabel(QStringLiteral("平均设计标高(m):")));
    tlbShowCalcResult->addWidget(lblH0);
    lblH0Note = new QLabel;
    lblH0Note->setObjectName("lblH0Note");
    lblH0Note->setStyleSheet(QStringLiteral("color: #c00000;"));
    tlbShowCalcResult->addWidget(lblH0Note);
    // The side slopes' volumes, shown while the project has slopes.
    lblSlopes = new QLabel;
    lblSlopes->setObjectName("lblSlopes");
    tlbShowCalcResult->addWidget(lblSlopes);
    tlbShowCalcResult->addSeparator();
    // Squares that count as 0 because they cannot be computed; a click shows which.
    btnUncomputed = new QToolButton;
    btnUncomputed->setObjectName("btnUncomputed");
    btnUncomputed->setAutoRaise(true);
    btnUncomputed->setToolTip(
        QStringLiteral("无法计算、按 0 计入合计的方格；单击选中第一个并列出全部"));
    btnUncomputed->setStatusTip(btnUncomputed->toolTip());
    connect(btnUncomputed, &QToolButton::clicked, this,
            [this] { RunCommand(this, [this] { btnUncomputedClick(); }); });
    tlbShowCalcResult->addWidget(btnUncomputed);
    // Single shot, restarted by every SetResultLabels call, so it fires 200 ms after the last of a
    // run of updates.
    UncomputedTimer = new QTimer(this);
    UncomputedTimer->setSingleShot(true);
    // Counting reads every square: once after a burst of edits, not at each keystroke.
    UncomputedTimer->setInterval(200);
    connect(UncomputedTimer, &QTimer::timeout, this,
            [this] { RunCommand(this, [this] { UpdateUncomputed(); }); });
}

// The project windows are those of the MDI area, in the order they were created.
QList<TProjectForm*> TMainForm::ProjectWindows() const
{
    QList<TProjectForm*> forms;
    // A form whose Closing() is set is skipped, so a window in the middle of closing no longer
    // counts as open.
    for (QMdiSubWindow* window : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* form = qobject_cast<TProjectForm*>(window->widget());
        if (form && !form->Closing())
            forms << form;
    }
    return forms;
}

// The last-created open project window, not the active one: all the commands of this window act on
// it, and it is null when no project is open.
TProjectForm* TMainForm::ProjectWindow() const
{
    QList<TProjectForm*> forms = ProjectWindows();
    return forms.isEmpty() ? nullptr : forms.last();
}

int TMainForm::ProjectWindowCount() const
{
    return static_cast<int>(ProjectWindows().size());
}

TProjectForm* TMainForm::CreateProjectWindow(TProjectMode mode, const QString& name, int colCount,
                                             int rowCount, int sideLength)
{
    TProjectForm* form = nullptr;
    // Made inside RunCommand, so a failure reported there leaves form null and nothing is added to
    // the MDI area.
    RunCommand(this, [&] {
        form = TProjectForm::Create(*this, Places, mode, name, colCount, rowCount, sideLength);
    });
    if (!form)
        return nullptr;
    QMdiSubWindow* window = MdiArea->addSubWindow(form);
    // The sub-window and its form are deleted once closed, which is why UpdateActions is connected
    // to the form's Closed signal.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(windowIcon());
    connect(form, &TProjectForm::Closed, this, &TMainForm::UpdateActions);
    // Added to the group and made active, so undo and redo act on this project right away.
    UndoGroup->addStack(&form->UndoStack());
    UndoGroup->setActiveStack(&form->UndoStack());
    // Activating the sub-window lets the form run its own activation handling.
    connect(window, &QMdiSubWindow::aboutToActivate, form, &TProjectForm::FormActivate);
    window->showMaximized();
    // Pushes this project's totals into the result tool bar, which also starts the recount timer.
    form->WriteResultLabels();
    // Disables New and Open and enables the project commands now that a project is open.
    UpdateActions();
    return form;
}

void TMainForm::SetResultLabels(const TResultLabels& labels)
{
    lalexcavation->setText(QString::fromStdString(labels.Excavation));
    lblFilling->setText(QString::fromStdString(labels.Filling));
    lblArea->setText(QString::fromStdString(labels.Area));
    lblH0->setText(QString::fromStdString(labels.H0));
    // An empty slope excavation figure means the project has no slopes; then the slope label is
    // emptied and its tool-bar action hidden.
    const bool slopes = !labels.SlopeExcavation.empty();
    lblSlopes->setText(slopes ? QStringLiteral("边坡挖方(m3): %1  边坡填方(m3): %2")
                                    .arg(QString::fromStdString(labels.SlopeExcavation),
                                         QString::fromStdString(labels.SlopeFilling))
                              : QString());
    for (QAction* action : tlbShowCalcResult->actions())
        if (tlbShowCalcResult->widgetForAction(action) == lblSlopes)
            action->setVisible(slopes);
    // Restarted on every call, so a burst of updates leads to one recount.
    UncomputedTimer->start();
}

void TMainForm::ResetResultLabels()
{
    // Zeros for the totals and empty slope parts, which hide the slope label.
    SetResultLabels({"0.000", "0.000", "0", "0", {}, {}});
    // Cancels a recount started by the call above; the counts are set to zero directly instead.
    UncomputedTimer->stop();
    SetUncomputedCount(0);
    SetAutoH0LeftOut(0);
}

void TMainForm::SetAutoH0LeftOut(std::int64_t count)
{
    // Hidden below whenever count is 0, so the text only shows for a positive count.
    lblH0Note->setText(QStringLiteral("（%1 个方格缺少自然标高，未计入平均）").arg(count));
    lblH0Note->setToolTip(
        QStringLiteral("自动计算的设计标高只平均四个角点都有自然标高的参与计算的方格"));
    // The action of a widget on a tool bar shows and hides it there.
    for (QAction* action : tlbShowCalcResult->actions())
        if (tlbShowCalcResult->widgetForAction(action) == lblH0Note)
            action->setVisible(count > 0);
}

void TMainForm::SetUncomputedCount(std::size_t count)
{
    // For 0 the button reads "未计算: 0" in the plain style; for 3 it reads "未计算: 3" in red and bold.
    btnUncomputed->setText(QStringLiteral("未计算: %1").arg(count));
    // Drawn in red while a total silently leaves something out.
    btnUncomputed->setStyleSheet(count > 0 ? QStringLiteral("color: #c00000; font-weight: bold;")
                                           : QString());
}

void TMainForm::UpdateUncomputed()
{
    // Stopped so that a pending timeout does not count the same squares again when this is called
    // directly.
    UncomputedTimer->stop();
    TProjectForm* form = ProjectWindow();
    SetUncomputedCount(form ? form->Grid().UncomputedSquares().size() : 0);
    // The left-out count only applies when the design level is averaged automatically; otherwise,
    // or with no project, the note is hidden.
    const bool autoH0 = form && form->Grid().AutoH0();
    SetAutoH0LeftOut(autoH0 ? form->Grid().NaturalMean().LeftOut : 0);
}

void TMainForm::btnUncomputedClick()
{
    TProjectForm* form = ProjectWindow();
    if (!form)
        return;
    // Recounted first so the button and the list shown below agree.
    UpdateUncomputed();
    const auto squares = form->Grid().UncomputedSquares();
    if (squares.empty()) {
        ShowMessage(QStringLiteral("所有参与计算的方格都已算出挖填方量。"), this);
        return;
    }
    // Only the first square is selected; the full list is given in the message.
    form->SelectSquare(*squares.front());
    ShowMessage(QString::fromStdString(UncomputedListText(squares)), this);
}

void TMainForm::UpdateActions()
{
    bool open = ProjectWindowCount() > 0;
    // New and Open stay disabled while a project is open, so only one project is open at a time.
    acFileNew->setEnabled(!open);
    acFileOpen->setEnabled(!open);
    for (QAction* action : {acFileSave, acFileSaveAs, acFileClose, acSwitchGraphicAndGrid,
                            acExportExcel, acReport, acSetPrjCalc, acImportNatural, acImportDesign,
                            acImportPoints, acImportRaster, acExportDxf})
        action->setEnabled(open);
    if (!open) {
        // With no project, no view can be current, so the check on the view switch is cleared.
        acSwitchGraphicAndGrid->setChecked(false);
        // The hover read-out of a closed project's drawing.
        statusBar()->clearMessage();
    }
}

void TMainForm::acFileNewExecute()
{
    TRCForm dialog(this);
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    CreateProjectWindow(TProjectMode::New, dialog.ProjectName(), dialog.ColCount(),
                        dialog.RowCount(), dialog.SideLength());
}

void TMainForm::acFileOpenExecute()
{
    // Nothing happens when the prompt is cancelled and gives no file.
    auto file = UserPrompts().ChooseOpenFile(this, {QStringLiteral("打开"), ProjectOpenFilter});
    if (file)
        CreateProjectWindow(TProjectMode::Open, *file);
}

void TMainForm::acFileSaveExecute()
{
    // Runs the project form's own save action, so saving behaves the same from either window.
    if (TProjectForm* form = ProjectWindow())
        form->acSavePrj->trigger();
}

void TMainForm::acFileSaveAsExecute()
{
    if (TProjectForm* form = ProjectWindow())
        form->acSaveAs->trigger();
}

void TMainForm::acFileCloseExecute()
{
    // Closes the sub-window rather than the form, so the form's close handling runs and can
    // refuse.
    if (TProjectForm* form = ProjectWindow())
        form->parentWidget()->close();
}

void TMainForm::acSwitchGraphicAndGridExecute()
{
    TProjectForm* form = ProjectWindow();
    if (form && !form->SwitchView(acSwitchGraphicAndGrid->isChecked()))
        acSwitchGraphicAndGrid->setChecked(form->TableShown());
}

void TMainForm::acSetPrjCalcExecute()
{
    if (TProjectForm* form = ProjectWindow())
        form->SetPrjCalc();
}

// The table of squares as it stands, whichever view of the project is showing.
void TMainForm::acExportExcelExecute()
{
    TProjectForm* form = ProjectWindow();
    // A false CommitEdits leaves the pending edit in place and stops the export.
    if (!form || !form->CommitEdits())
        return;
    // Opened first because the export reads the square table's grid.
    form->DataEntry().OpenSquareTable();
    // The file is offered beside the project, named after it.
    QString initial;
    if (!form->FileName().isEmpty()) {
        QFileInfo project(form->FileName());
        // For "/a/b/site.ewcdb" the file offered is "/a/b/site.xls"; completeBaseName drops only
        // the last suffix, so "site.v2.ewcdb" gives "site.v2.xls". An unsaved project offers no
        // name.
        initial = project.dir().filePath(project.completeBaseName() + ".xls");
    }
    TKDMExportPrompts prompts;
    // Adapts the export's prompts to UserPrompts and carries the initial file name into the save
    // dialog.
    prompts.ChooseSaveFile = [initial](QWidget* parent, const QString& title, const QString& filter,
                                       const QString& defaultExt) {
        TSaveFileRequest request;
        request.Title = title.toStdString();
        request.Filter = filter.toStdString();
        request.DefaultExt = defaultExt.toStdString();
        request.InitialFile = initial.toStdString();
        return UserPrompts().ChooseSaveFile(parent, request);
    };
    prompts.ShowInformation = [](QWidget* parent, const QString& text) {
        ShowMessage(text, parent);
    };
    ExportGridToExcel(*form->DataEntry().frmGridInData->ggSquareData, true, true, false, this,
                      prompts);
}

// The drawing of the project as it stands, saved or not: the text height is asked first,
// then the file, offered beside the project and named after it.
void TMainForm::acExportDxfExecute()
{
    TProjectForm* form = ProjectWindow();
    if (!form || !form->CommitEdits())
        return;
    // The dialog is given the grid's side length; its accepted text height goes into the drawing
    // options.
    TDxfExportFrm dialog(form->Grid().SideLength(), this);
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    TSaveFileRequest request;
    request.Title = "导出CAD图(DXF)";
    request.Filter = "DXF 图形 (*.dxf)|*.dxf";
    request.DefaultExt = "dxf";
    if (!form->FileName().isEmpty()) {
        QFileInfo project(form->FileName());
        request.InitialFile =
            project.dir().filePath(project.completeBaseName() + ".dxf").toStdString();
    }
    auto target = UserPrompts().ChooseSaveFile(this, request);
    if (!target)
        return;
    TGridDrawingOptions options;
    options.TextHeight = dialog.TextHeight();
    // The date written into the drawing, in ISO form such as 2024-05-31.
    options.Date = QDate::currentDate().toString(Qt::ISODate).toStdString();
    try {
        // Any std::exception from drawing or writing is reported and stops here, so the success
        // message only follows a completed write.
        WriteDxfFile(GridDrawing(form->Grid(), options), target->toStdString());
    } catch (const std::exception& error) {
        UserPrompts().ShowError(
            this, QStringLiteral("CAD 图未能导出：\n") + QString::fromStdString(error.what()),
            WarningCaption);
        return;
    }
    ShowMessage(QStringLiteral("已导出 CAD 图：") + *target, this);
}

// The report shows the project as it stands, saved or not: it reads the working copy,
// written now.
void TMainForm::acReportExecute()
{
    TProjectForm* form = ProjectWindow();
    if (!form || !form->CommitEdits())
        return;
    // The form's timer handler is called directly so the working copy is written before the report
    // reads it.
    form->Timer1Timer();
    // Closes with the main window, but is a window of its own; none stays when the
    // report cannot be built.
    TReportForm::Open(form->WorkingCopy(), this);
}

void TMainForm::acCallCalcExecute()
{
    // When no calculator program can be started, the message lists the programs that are looked
    // for.
    if (!LaunchCalculator()) {
        ShowMessage(QStringLiteral("没有找到可用的计算器程序。请先安装一个计算器，例如 ") +
                        CalculatorPrograms().join(QStringLiteral("、")) + QStringLiteral("。"),
                    this);
    }
}

void TMainForm::acImportNaturalExecute()
{
    ImportElevations(true);
}

void TMainForm::acImportDesignExecute()
{
    ImportElevations(false);
}

// The batch tool's import: the whole file is read and checked before anything is written.
void TMainForm::ImportElevations(bool natural)
{
    // Corners, not squares, are imported: a grid of 20 columns by 10 rows needs an 11 by 21
    // matrix, and the message then reports 231 corners. The 1LL terms keep that product from
    // overflowing int.
    TProjectForm* form = ProjectWindow();
    if (!form || !form->CommitEdits())
        return;
    const QString what = natural ? QStringLiteral("自然标高") : QStringLiteral("设计标高");
    auto file = UserPrompts().ChooseOpenFile(
        this, {QStringLiteral("导入") + what + QStringLiteral("矩阵"),
               QStringLiteral("CSV 文件 (*.csv)|*.csv|所有文件 (*)|*")});
    if (!file)
        return;
    TSquareGrid& grid = form->Grid();
    TElevationMatrix matrix;
    try {
        matrix = ReadElevationCsv(file->toStdString(), grid.RowCount() + 1, grid.ColCount() + 1);
    } catch (const EElevationCsv& error) {
        ShowMessage(QStringLiteral("标高矩阵无法导入，工程未作改动：\n") +
                        QString::fromStdString(error.what()),
                    this);
        return;
    }
    if (!form->ImportElevations(natural, matrix))
        return;
    ShowMessage(QStringLiteral("已导入 %1 个角点的")
                        .arg((grid.RowCount() + 1LL) * (grid.ColCount() + 1LL)) +
                    what + QStringLiteral("。"),
                this);
}

// The file is read and the nodes interpolated before anything is written; one command
// then writes them all.
void TMainForm::acImportPointsExecute()
{
    TProjectForm* form = ProjectWindow();
    if (!form || !form->CommitEdits())
        return;
    auto file = UserPrompts().ChooseOpenFile(
        this, {QStringLiteral("导入测量点"),
               QStringLiteral("测量点文件 (*.csv *.txt *.dat)|*.csv *.txt *.dat|"
                              "DXF 图形 (*.dxf)|*.dxf|所有文件 (*)|*")});
    if (!file)
        return;
    TSurveyImportFrm dialog(*file, this);
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    std::optional<TPointImportSummary> summary;
    try {
        // The dialog says whether the file is a DXF drawing; that picks the import path, and both
        // take the dialog's interpolation options.
        summary = dialog.IsDxf() ? form->ImportDxfSurveyPoints(
                                       file->toStdString(), dialog.DxfOptions(), dialog.Options())
                                 : form->ImportSurveyPoints(file->toStdString(), dialog.Options());
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("测量点无法导入，工程未作改动：\n") +
                        QString::fromStdString(error.what()),
                    this);
        return;
    }
    // An empty summary gives no report.
    if (summary)
        ShowMessage(QString::fromStdString(PointImportReport(*summary)), this);
}

void TMainForm::acImportRasterExecute()
{
    TProjectForm* form = ProjectWindow();
    if (!form || !form->CommitEdits())
        return;
    auto file = UserPrompts().ChooseOpenFile(
        this, {QStringLiteral("导入高程栅格"),
               QStringLiteral("高程栅格 (*.tif *.tiff *.asc)|*.tif *.tiff *.asc|所有文件 (*)|*")});
    if (!file)
        return;
    TRasterImportFrm dialog(*file, this);
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    std::optional<TRasterImportSummary> summary;
    try {
        // The dialog's choice says whether the raster fills natural or design levels.
        summary = form->ImportRaster(file->toStdString(), dialog.Natural());
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("高程栅格无法导入，工程未作改动：\n") +
                        QString::fromStdString(error.what()),
                    this);
        return;
    }
    if (summary)
        ShowMessage(QString::fromStdString(RasterImportReport(*summary)), this);
}

void TMainForm::acHelpExecute()
{
    // One guide window, brought to the front when asked for again.
    if (!HelpWindow)
        HelpWindow = new THelpForm(this);
    // Parented to the main window, so it is kept between requests and closes with it.
    HelpWindow->show();
    HelpWindow->raise();
    HelpWindow->activateWindow();
}

void TMainForm::acAboutExecute()
{
    // A preset AboutBox is shown when there is one; otherwise a box is made for this showing only.
    if (AboutBox) {
        UserPrompts().ExecDialog(*AboutBox);
        return;
    }
    TAboutBox box(this);
    UserPrompts().ExecDialog(box);
}

void TMainForm::RecoverWorkingCopies()
{
    // Only the last copy found is restored. After a restore, and also after the answer No, every
    // copy found is deleted; only a failed restore keeps them.
    std::vector<std::string> copies = FindWorkingCopies(Places.WorkingFolder);
    if (copies.empty())
        return;
    // Two lines: a line break here, as a carriage return is in a system message box.
    QString question = QStringLiteral(
        "检测到程序上一次是非法关闭，存在未保存的文件。\n"
        "是否需要恢复？");
    if (UserPrompts().AskYesNo(this, question, QuestionCaption)) {
        // Restoring failed: keep the copies, so they are offered again next time.
        if (!CreateProjectWindow(TProjectMode::Recover, QString::fromStdString(copies.back())))
            return;
    }
    for (const std::string& copy : copies) DeleteWorkingCopy(copy);
}

bool TMainForm::OpenProjectFile(const QString& file)
{
    // The open project is closed first; if it refuses, for example when the user cancels saving,
    // it stays and false is returned.
    if (TProjectForm* form = ProjectWindow()) {
        if (!form->parentWidget()->close())
            return false;
    }
    return CreateProjectWindow(TProjectMode::Open, file) != nullptr;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first showing triggers recovery and the startup files, not a show after the window
    // was hidden or minimized.
    if (!FirstShow)
        return;
    FirstShow = false;
    // After the window has appeared, so the question has its owner on screen.
    QTimer::singleShot(0, this, [this] {
        RunCommand(this, [this] { RecoverWorkingCopies(); });
        // One project at a time: of several files given, the last stays open.
        for (const QString& file : std::exchange(StartupFiles, {})) OpenProjectFile(file);
    });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The open project is asked first; if its close is refused, the main window stays open.
    if (TProjectForm* form = ProjectWindow()) {
        if (!form->parentWidget()->close()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
