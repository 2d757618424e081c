// The window of one open project: the drawing or the data-entry views of its grid, the
// commands that change the grid's structure and settings, and the file lifecycle of its
// document (save, save as, the periodic save of the working copy, the close query).
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "GLSurface.h"
#include "GridChangeDispatcher.h"
#include "ProjectDocument.h"

class IKDMField;
class IKDMRecord;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QTimer;
class QToolBar;
class TGLGraphic;
class TFrame1;
class TKDMDBDataSource;
class TMainForm;
class TSGRender;
class TSquareBase;
class TSquareGraphic;
class TSquareGrid;

enum class TProjectMode { New = 0, Open = 1, Recover = 2 };

// A square's place read from its name; ChildRow and ChildCol are -1 for a top-level
// square.
struct TSquareNameParts {
    int Row = 0;
    int Col = 0;
    int ChildRow = -1;
    int ChildCol = -1;
    friend bool operator==(const TSquareNameParts&, const TSquareNameParts&) = default;
};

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

// What a mouse press carries besides its position: the buttons down, the modifier keys
// and whether it is the second press of a double click.
struct TMouseShift {
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Modifiers;
    bool Double = false;
};

class TProjectForm : public QWidget,
                     private IProjectDocumentHost,
                     private IGridChangeListener,
                     private IDrawingKeys,
                     private IGLSurfaceInput {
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

    // The drawing's handlers. Positions are in the drawing's device pixels, from the top
    // left of the window.
    void FormResize();
    void FormActivate();
    void FormMouseDown(const TMouseShift& shift, double x, double y, QPoint screenPosition);
    void FormMouseMove(Qt::MouseButtons buttons, double x, double y);
    void FormMouseUp();
    void FormMouseWheel(int wheelDelta);
    void TBXItem1Click();
    void TBXItem3Click();
    void TBXItemResetClick();
    void TBXComboBoxItem1Select(int index);
    void cbdetailChange();
    void cbShowZeroLineChange();
    // The square dialog for the selection, stepping the selection along with it.
    void ShowSquareDialog();
    // The dialog's steps: 1 next, -1 previous, 2 last, -2 first; others do nothing.
    void OnDialogNavigate(int code);
    // The popup's captions and enabling for the selection.
    void TBXPopupMenuPopup();
    // The commands on the selected square.
    void SubdivideSelection();
    void RemoveSelectedSubdivision();
    void SetTriangularPrism(bool on);

    // The data-entry views.
    // Sizes and heads both matrices for a grid of cols x rows squares.
    void SetupMatrices(int cols, int rows);
    // The natural or design elevations of every square into their matrix.
    void FillMatrix(TSquareGrid& grid, bool natural);
    // The field's place in the list of fields whose change needs a recomputation.
    static int FieldIndex(const std::string& fieldName);
    // None for a name that is not a square's or a child square's.
    static std::optional<TSquareNameParts> ParseSquareName(const std::string& name);
    // Fills the table view with the project's squares, once; the views and the export of
    // the table call it before they read the table.
    void OpenSquareTable();
    void ShowTableView();
    void ShowGraphicView();
    void frmGridInDataggSquareDataKeyPress(char& key);
    void frmGridInDatasgNatureGridKeyPress(char& key);
    void frmGridInDatasgDesignGridKeyPress(char& key);
    void frmGridInDatasgNatureGridSetEditText(int col, int row, const QString& value);
    void frmGridInDatasgDesignGridSetEditText(int col, int row, const QString& value);
    void frmGridInDataggSquareDataQueryEditHide(QString& text, IKDMRecord* record,
                                                IKDMField* field);
    void frmGridInDatatstMatrixInNatrualHShow();
    void frmGridInDatatstMatrixInDesignHShow();

    TGLGraphic* GLView() const { return View.get(); }
    TSGRender* Renderer = nullptr;  // owned by the view

    QAction* acSavePrj;
    QAction* acSaveAs;
    QTimer* Timer1;
    QWidget* dcGraphic;
    QToolBar* tblGraphic;
    QAction* TBXItem1;      // 放大
    QAction* TBXItem3;      // 缩小
    QAction* TBXItemReset;  // 复位
    QComboBox* TBXComboBoxItem1;
    QCheckBox* cbdetail;
    QCheckBox* cbShowZeroLine;
    QMenu* TBXPopupMenu;
    QAction* TBXItempopmenu1;
    QAction* TBXItempopmenu2;
    QAction* TBXItempopmenu3;
    QAction* TBXItempopmenu4;
    // What F2, F3, F4 and F6 reach, whichever control has the focus: the drawing once it
    // exists. Not owned.
    IDrawingKeys* DrawingKeys = nullptr;
    QWidget* GraphicArea;           // the drawing, over the whole client area
    TGLSurface* Surface = nullptr;  // the same, where OpenGL is available
    QWidget* pnlParent;             // holds the data-entry views
    TFrame1* frmGridInData;
    // The records of the table view; made when the table is first needed.
    TKDMDBDataSource* dsSquareAndChildSquare = nullptr;
    // The square the last switch between drawing and table formed or read.
    std::string CurSquareName;

    // Drag and wheel state.
    double LastX = 0;
    double LastY = 0;
    bool Dragging = false;
    double WheelSteps = 0;

signals:
    // The close query accepted the close.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit TProjectForm(TMainForm& mainForm);
    void BuildDrawingBar();
    void BuildPopupMenu();
    void ShowProject();
    void AddDrawingKeys();
    void DrawingKey(int key);
    void UpdateCaption();
    void PlaceViews();
    void BuildDataViews();
    void ConnectDataViews();
    // A node value typed into a matrix cell, once the text is a number.
    void MatrixWrite(int col, int row, const QString& value, bool natural);
    // The selected cell, when it is a top-level square (its parent is the root).
    bool SelectionIsTopLevel() const;
    // The square or child square the selected cell draws.
    TSquareBase* SelectedSquare() const;

    void ToggleDetail() override;
    void ZoomInStep() override;
    void ZoomOutStep() override;
    void ToggleZeroLine() override;

    void SurfaceMouseDown(QMouseEvent& event, bool doubleClick) override;
    void SurfaceMouseMove(QMouseEvent& event) override;
    void SurfaceMouseUp(QMouseEvent& event) override;
    void SurfaceWheel(QWheelEvent& event) override;

    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) override;
    TQuestionAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    void ProjectModified() override;
    void ResultLabelsChanged() override;

    TMainForm& MainForm;
    std::unique_ptr<TProjectDocument> Project;
    // Declared after the document: the drawing reads its squares, so it goes first.
    std::unique_ptr<TGLGraphic> View;
    bool IsClosing = false;
};
