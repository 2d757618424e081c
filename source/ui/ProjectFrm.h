// The window of one open project: the file lifecycle of its document (save, save as, the
// periodic save of the working copy, the close query), the settings command, and the
// switch between its drawing and its data-entry views, which have controllers of their
// own.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DxfPointReader.h"
#include "GridChangeDispatcher.h"
#include "PointImport.h"
#include "ProjectDocument.h"
#include "RasterImport.h"

class QAction;
class QTimer;
class QUndoStack;
class TProjectCommand;
class TDataEntryController;
class TDrawingController;
class TMainForm;
class TSquareBase;
class TSquareGrid;

enum class TProjectMode { New = 0, Open = 1, Recover = 2 };

class TProjectForm : public QWidget, private IProjectDocumentHost {
    Q_OBJECT

public:
    // A new project (name, columns, rows, side length), a project file (name = its path)
    // or a working copy to restore (name = its path). Raises the engine's or the file's
    // error; nothing remains then.
    static TProjectForm* Create(TMainForm& mainForm, const TDocumentPlaces& places,
                                TProjectMode mode, const QString& name, int colCount = 0,
                                int rowCount = 0, int sideLength = 0);
    ~TProjectForm() override;

    TProjectDocument& Document() const { return *Project; }
    TSquareGrid& Grid() const;
    TDrawingController& Drawing() const { return *DrawingView; }
    TDataEntryController& DataEntry() const { return *DataEntryViews; }
    // The project's edits, undone and redone; its clean state is the project as saved.
    QUndoStack& UndoStack() const { return *Edits; }
    // Runs an edit as a command of the undo stack; false, after showing why, when the
    // command was refused.
    bool RunEdit(std::unique_ptr<TProjectCommand> command);
    QString WorkingCopy() const;
    QString FileName() const;
    bool Modified() const { return Project->Modified(); }
    // The close was accepted; the window goes once control returns to the event loop.
    bool Closing() const { return IsClosing; }

    // Save, and Save As with the given dialog title; false when the dialog was cancelled.
    bool SaveFile();
    bool SaveAsANewFile(const QString& title);
    // The project settings command.
    void SetPrjCalc();
    // True shows the data-entry views, false the drawing; false when an open cell editor
    // holds a text that cannot be stored (its message shown), and the view stays.
    bool SwitchView(bool showTable);
    // Stores what a cell editor of the table or of a node matrix still holds, as Enter
    // would. False, with the usual message and the editor kept open, when the text is
    // refused: the command that asked must not go on.
    bool CommitEdits();
    // Makes the square the current one of the view showing: the drawing's selection or
    // the table's current row.
    void SelectSquare(const TSquareBase& square);
    // A whole matrix of node elevations, (rows + 1) lines of (cols + 1) values, as one
    // command; false, after showing why, when it was refused.
    bool ImportElevations(bool natural, const std::vector<std::vector<std::string>>& matrix);
    // Survey points onto the nodes of one surface, as one command. Raises ESurveyFile, the
    // project as it was, for a file that cannot be imported; nothing, after showing why,
    // when the command was refused.
    std::optional<TPointImportSummary> ImportSurveyPoints(const std::string& fileName,
                                                          const TPointImportOptions& options);
    // The same from a DXF drawing, its points chosen by dxf.
    std::optional<TPointImportSummary> ImportDxfSurveyPoints(const std::string& fileName,
                                                             const TDxfPointOptions& dxf,
                                                             const TPointImportOptions& options);
    // An elevation raster onto the nodes of one surface, as one command; raises as
    // ImportSurveyPoints.
    std::optional<TRasterImportSummary> ImportRaster(const std::string& fileName, bool natural);
    bool TableShown() const;
    // The project's figures into the main window's result labels.
    void WriteResultLabels();
    // Writes the working copy (each tick of the timer).
    void Timer1Timer();
    void FormResize();
    void FormActivate();

    QAction* acSavePrj;
    QAction* acSaveAs;
    QTimer* Timer1;
    // The square the last switch between drawing and table formed or read.
    std::string CurSquareName;

signals:
    // The close query accepted the close.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit TProjectForm(TMainForm& mainForm);
    void ShowProject();
    void UpdateCaption();
    void PlaceViews();
    void ShowTableView();
    void ShowGraphicView();
    // Brings the views up to date before and after a command ran, was undone or redone.
    void CommandRunning(const TProjectCommand& command);
    void CommandRan(const TProjectCommand& command, bool replayed);

    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) override;
    TQuestionAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    // What the edit changed, into the caption, the views and the result labels.
    void GridChanged(const TGridChange& change);

    TMainForm& MainForm;
    std::unique_ptr<TProjectDocument> Project;
    // Declared after the document: the views read its squares, so they go first.
    std::unique_ptr<TDrawingController> DrawingView;
    std::unique_ptr<TDataEntryController> DataEntryViews;
    TGridChangeSubscription Changes;
    bool IsClosing = false;
    QUndoStack* Edits;
};
