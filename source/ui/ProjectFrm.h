// The window of one open project: the drawing or the data-entry views of its grid, the
// commands that change the grid's structure and settings, and the file lifecycle of its
// document (save, save as, the periodic save of the working copy, the close query).
#pragma once

#include <QWidget>
#include <memory>

#include "GridChangeDispatcher.h"
#include "ProjectDocument.h"

class QAction;
class QTimer;
class QToolBar;
class TMainForm;
class TSquareGrid;

enum class TProjectMode { New = 0, Open = 1, Recover = 2 };

// What the drawing does for the project window's function keys: F2 texts on or off, F3
// and F4 one zoom step, F6 zero lines on or off.
class IDrawingKeys {
public:
    virtual void ToggleDetail() = 0;
    virtual void ZoomInStep() = 0;
    virtual void ZoomOutStep() = 0;
    virtual void ToggleZeroLine() = 0;

protected:
    ~IDrawingKeys() = default;
};

class TProjectForm : public QWidget, private IProjectDocumentHost, private IGridChangeListener {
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
    // True shows the data-entry views, false the drawing.
    void SwitchView(bool showTable);
    bool TableShown() const;
    // The project's figures into the main window's result labels.
    void WriteResultLabels();
    // Writes the working copy (each tick of the timer).
    void Timer1Timer();

    QAction* acSavePrj;
    QAction* acSaveAs;
    QTimer* Timer1;
    QWidget* dcGraphic;
    QToolBar* tblGraphic;
    // The drawing that F2, F3, F4 and F6 reach, whichever control has the focus; none
    // until the drawing exists. Not owned.
    IDrawingKeys* DrawingKeys = nullptr;
    QWidget* GraphicArea;  // where the drawing goes
    QWidget* pnlParent;    // holds the data-entry views

signals:
    // The close query accepted the close.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TProjectForm(TMainForm& mainForm);
    void ShowProject();
    void AddDrawingKeys();
    void DrawingKey(int key);
    void UpdateCaption();

    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) override;
    TQuestionAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    void ProjectModified() override;
    void ResultLabelsChanged() override;

    TMainForm& MainForm;
    std::unique_ptr<TProjectDocument> Project;
    bool IsClosing = false;
};
