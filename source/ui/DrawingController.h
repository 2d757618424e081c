// The project window's drawing: the OpenGL view of the grid with its tool bar, function
// keys, mouse gestures, popup menu, and the commands on the selected square.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "GLSurface.h"
#include "ProjectUndoCommand.h"
#include "SquareNames.h"

class IKDMRecord;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QRect;
class QToolBar;
class QWidget;
struct TGridChange;
class TGLGraphic;
class TProjectDocument;
class TSGRender;
class TSquareBase;
class TSquareGrid;

// What the drawing does for the project window's function keys: F2 texts on or off, F3
// and F4 one zoom step, F6 zero lines on or off, F7 the cut/fill map on or off.
class IDrawingKeys {
public:
    virtual void ToggleDetail() = 0;
    virtual void ZoomInStep() = 0;
    virtual void ZoomOutStep() = 0;
    virtual void ToggleZeroLine() = 0;
    virtual void ToggleMap() = 0;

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

class TDrawingController : public QObject, private IDrawingKeys, private IGLSurfaceInput {
public:
    // Makes the drawing's controls as children of the window; the drawing itself comes
    // with the document (Open).
    explicit TDrawingController(QWidget& window);
    ~TDrawingController() override;

    // Draws the document's grid from now on.
    void Open(TProjectDocument& document);
    // The drawing over the whole window, its tool bar over the top strip.
    void Place(const QRect& area, int dockHeight);
    void SetVisible(bool visible);
    // Draws again, at the next paint, only what the edit changed; cells follow the
    // subdivisions made or removed.
    void GridChanged(const TGridChange& change);
    // The name of the selected square or child square; the first square without one.
    std::string SelectedSquareName() const;
    // Selects the square a table record names (a split square: its first child).
    void SelectRecordSquare(IKDMRecord& record);
    // Selects the square or child square and shows it selected.
    void SelectSquare(const TSquareBase& square);
    // Before and after a command that subdivides or merges squares runs, is undone or
    // redone: their child cells go first, and come back as the squares now are.
    void SquaresRestructuring(const std::vector<TSquareAddress>& squares);
    void SquaresRestructured();
    // The survey points the project keeps were replaced (an import, its undo or redo).
    void SurveyPointsChanged();
    // The site's boundary or keep-outs were set, changed or removed.
    void SiteChanged();
    // Runs an edit as a command of the window's undo stack; false when it was refused.
    TRunEdit RunEdit;
    // Shows the read-out of the square under the cursor; an empty text clears it.
    std::function<void(const QString&)> ShowReadout;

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
    void cbShowMapChange();
    void sbMapRangeChange();
    void SurveyTogglesChange();
    // Builds the survey layer again if it is shown and out of date.
    void RefreshSurvey();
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

    TGLGraphic* GLView() const { return View.get(); }
    TSGRender* Renderer = nullptr;  // owned by the view

    QWidget* dcGraphic;
    QToolBar* tblGraphic;
    QAction* TBXItem1;      // 放大
    QAction* TBXItem3;      // 缩小
    QAction* TBXItemReset;  // 复位
    QComboBox* TBXComboBoxItem1;
    QCheckBox* cbdetail;
    QCheckBox* cbShowZeroLine;
    QCheckBox* cbShowMap;
    QDoubleSpinBox* sbMapRange;
    QCheckBox* cbShowPoints;
    QCheckBox* cbShowTin;
    QMenu* TBXPopupMenu;
    QAction* TBXItempopmenu1;
    QAction* TBXItempopmenu2;
    QAction* TBXItempopmenu3;
    QAction* TBXItempopmenu4;
    // What F2, F3, F4 and F6 reach, whichever control of the window has the focus: the
    // drawing once it exists. Not owned.
    IDrawingKeys* DrawingKeys = nullptr;
    QWidget* GraphicArea;           // the drawing, over the whole client area
    TGLSurface* Surface = nullptr;  // the same, where OpenGL is available

    // Drag and wheel state.
    double LastX = 0;
    double LastY = 0;
    bool Dragging = false;
    double WheelSteps = 0;

private:
    // Pixels of the drawing's top under its tool bar.
    int DockHeight = 0;
    // The survey layer the renderer holds no longer shows the project's points; it holds
    // the triangulation's edges.
    bool SurveyStale = true;
    bool SurveyHasEdges = false;
    // The north arrow follows the grid's rotation.
    void FollowPlacement();
    void BuildDrawingBar();
    void BuildPopupMenu();
    void AddDrawingKeys();
    void DrawingKey(int key);
    TSquareGrid& Grid() const;
    // The selected cell, when it is a top-level square (its parent is the root).
    bool SelectionIsTopLevel() const;
    // The square or child square the selected cell draws.
    TSquareBase* SelectedSquare() const;

    void ToggleDetail() override;
    void ZoomInStep() override;
    void ZoomOutStep() override;
    void ToggleZeroLine() override;
    void ToggleMap() override;
    // The read-out of the square under the cursor, when it changed.
    void UpdateReadout(double x, double y);

    void SurfaceMouseDown(QMouseEvent& event, bool doubleClick) override;
    void SurfaceMouseMove(QMouseEvent& event) override;
    void SurfaceMouseUp(QMouseEvent& event) override;
    void SurfaceWheel(QWheelEvent& event) override;

    QWidget& Window;
    TProjectDocument* Project = nullptr;
    std::unique_ptr<TGLGraphic> View;
    QString LastReadout;
};
