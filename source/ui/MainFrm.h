// The main window: an MDI frame holding at most one project window, with the menus, the
// tool bars, the result labels of the open project and the status bar.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <cstdint>

#include "ProjectDocument.h"
#include "ResultLabels.h"

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QUndoGroup;
class THelpForm;
class TAboutBox;
class TProjectForm;
enum class TProjectMode;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // Projects take their template from, and keep their working copies in, the given
    // places; the recovery prompt looks for working copies there.
    explicit TMainForm(TDocumentPlaces places = TDocumentPlaces::Default(),
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetAboutBox(TAboutBox* box) { AboutBox = box; }

    // The project window, or none.
    TProjectForm* ProjectWindow() const;
    // Project windows open and not closing.
    int ProjectWindowCount() const;

    // A project window in the given mode; an error is shown and none remains when it
    // cannot be created. name is the project name for a new project, else the file.
    TProjectForm* CreateProjectWindow(TProjectMode mode, const QString& name, int colCount = 0,
                                      int rowCount = 0, int sideLength = 0);

    void SetResultLabels(const TResultLabels& labels);
    // "0.000", "0.000", "0", "0", and no uncomputed squares.
    void ResetResultLabels();
    // Counts the open project's uncomputed squares into the result bar now; otherwise it
    // is done shortly after the labels last changed.
    void UpdateUncomputed();
    // Selects the first uncomputed square and lists them all.
    void btnUncomputedClick();

    // Offers to restore a working copy left behind by an abnormal end, and deletes the
    // copies found unless restoring failed. Runs once when the window is first shown.
    void RecoverWorkingCopies();

    // Opens a project file as Open does, closing the open project first (which asks to
    // save it); false when the user keeps the open one or the file cannot be opened.
    bool OpenProjectFile(const QString& file);
    // Files to open once the window is first shown, after the recovery question.
    void SetStartupFiles(const QStringList& files) { StartupFiles = files; }

    // The enabling rule of the project commands.
    void UpdateActions();

    // Commands.
    void acFileNewExecute();
    void acFileOpenExecute();
    void acFileSaveExecute();
    void acFileSaveAsExecute();
    void acFileCloseExecute();
    void acSwitchGraphicAndGridExecute();
    void acSetPrjCalcExecute();
    void acCallCalcExecute();
    // Node elevations of the open project from a CSV matrix.
    void acImportNaturalExecute();
    void acImportDesignExecute();
    void acImportPointsExecute();
    void acImportRasterExecute();
    // The user guide in its window.
    void acHelpExecute();
    void acExportExcelExecute();
    void acExportDxfExecute();
    // Opens a report window on the open project.
    void acReportExecute();
    void acAboutExecute();

    QMdiArea* MdiArea;
    QAction *acFileNew, *acFileOpen, *acFileSave, *acFileSaveAs, *acFileClose, *acFileExit;
    QAction *acSwitchGraphicAndGrid, *acSetPrjCalc, *acReport, *acExportExcel, *acCallCalc;
    QAction *acAbout, *acShowSystlb, *acShowPrjtlb, *acShowCalcResulttlb, *acShowStatus;
    QAction *acHelp, *acImportNatural, *acImportDesign, *acImportPoints, *acImportRaster,
        *acExportDxf;
    // Undo and redo of the active project's edits, and its undo history.
    QAction *acUndo, *acRedo, *acShowUndoHistory;
    QUndoGroup* UndoGroup;
    QDockWidget* UndoHistory;
    QToolBar *tlbSystem, *tlbProject, *tlbShowCalcResult;
    QLabel *lalexcavation, *lblFilling, *lblArea, *lblH0;
    QToolButton* btnUncomputed;
    // Beside an automatic H0: how many counted squares it left out for a missing natural
    // elevation; hidden when none.
    QLabel* lblH0Note;
    QLabel* lblSlopes;
    THelpForm* HelpWindow = nullptr;
    QMenu *FileMenu, *EditMenu, *ViewMenu, *ThemeMenu, *ExportMenu, *WindowMenu, *HelpMenu;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateUndoActions();
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void FillThemeMenu();
    void FillWindowMenu();
    void TileSubWindows(Qt::Orientation orientation);
    QAction* MenuItem(QMenu* menu, QAction* action, const QString& caption);
    QList<TProjectForm*> ProjectWindows() const;
    void SetUncomputedCount(std::size_t count);
    void SetAutoH0LeftOut(std::int64_t count);
    void ImportElevations(bool natural);

    TDocumentPlaces Places;
    TAboutBox* AboutBox = nullptr;
    QActionGroup* ThemeGroup = nullptr;
    bool FirstShow = true;
    QStringList StartupFiles;
    QTimer* UncomputedTimer = nullptr;
};
