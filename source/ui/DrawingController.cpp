/*
 * Drives the project window's drawing of the grid: the OpenGL surface, the tool bar over its top,
 * the popup menu and the F keys. Mouse and key input reaches the handlers through RunCommand on
 * the window. Selection, zoom and panning go to the renderer and to the TGLGraphic view made in
 * Open, while changes to squares run through RunEdit as undoable commands. GridChanged,
 * SurveyPointsChanged and the restructuring calls keep the drawing in step with the project.
 * Before Open there is no renderer or view, and most handlers return without doing anything.
 */
#include "DrawingController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ApplicationError.h"
#include "EditCommands.h"
#include "GLCommonAPI.h"
#include "GLUnit.h"
#include "GraphiInputFrm.h"
#include "GridChange.h"
#include "KDMInterface.h"
#include "ProjectDocument.h"
#include "Render.h"
#include "SecondDivideFrm.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SquareNames.h"
#include "SquareReadout.h"
#include "SurveyDrawingLayer.h"
#include "UserPrompts.h"

TDrawingController::TDrawingController(QWidget& window) : Window(window)
{
    // Without OpenGL (a headless platform) the window keeps its drawing's state and
    // commands but draws nothing.
    if (OpenGLAvailable()) {
        // The surface sends its mouse events to this controller's Surface handlers; the destructor
        // detaches it again.
        Surface = new TGLSurface(&window);
        Surface->SetInput(this);
        // Moves without a button pressed bring the read-out of the square under the cursor.
        Surface->setMouseTracking(true);
        GraphicArea = Surface;
    } else {
        // A plain widget takes the drawing's place, so Place and SetVisible still have something
        // to lay out.
        GraphicArea = new QWidget(&window);
    }
    GraphicArea->setObjectName("GraphicArea");

    dcGraphic = new QWidget(&window);
    dcGraphic->setObjectName("dcGraphic");
    dcGraphic->setAutoFillBackground(true);
    auto* dockLayout = new QVBoxLayout(dcGraphic);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    // The tool bar sits in a separate child of the window, which Place lays over the top of the
    // drawing and raises above it.
    tblGraphic = new QToolBar;
    tblGraphic->setObjectName("tblGraphic");
    dockLayout->addWidget(tblGraphic);
    BuildDrawingBar();
    BuildPopupMenu();
    AddDrawingKeys();
}

TDrawingController::~TDrawingController()
{
    // The surface outlives this controller by a moment, as a child of the window.
    if (Surface)
        Surface->SetInput(nullptr);
}

void TDrawingController::BuildDrawingBar()
{
    tblGraphic->setMovable(false);
    tblGraphic->setFloatable(false);
    tblGraphic->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBXItem1 = tblGraphic->addAction(QStringLiteral("放大"));
    TBXItem1->setObjectName("TBXItem1");
    tblGraphic->addSeparator();
    TBXItem3 = tblGraphic->addAction(QStringLiteral("缩小"));
    TBXItem3->setObjectName("TBXItem3");
    tblGraphic->addSeparator();
    TBXItemReset = tblGraphic->addAction(QStringLiteral("复位"));
    TBXItemReset->setObjectName("TBXItemReset");
    tblGraphic->addSeparator();
    TBXComboBoxItem1 = new QComboBox;
    TBXComboBoxItem1->setObjectName("TBXComboBoxItem1");
    TBXComboBoxItem1->setEditable(false);
    // The combo's index is the zoom level: the zoom handlers below move it by one only when the
    // view reports that the level changed, so it keeps matching the view.
    for (const char* text : TGLGraphic::ZoomTexts)
        TBXComboBoxItem1->addItem(QString::fromUtf8(text));
    TBXComboBoxItem1->setCurrentIndex(TGLGraphic::DefaultZoomLevel);
    TBXComboBoxItem1->setFocusPolicy(Qt::NoFocus);
    tblGraphic->addWidget(TBXComboBoxItem1);
    tblGraphic->addSeparator();
    cbdetail = new QCheckBox(QStringLiteral("显示详细信息"));
    cbdetail->setObjectName("cbdetail");
    cbdetail->setFocusPolicy(Qt::NoFocus);
    tblGraphic->addWidget(cbdetail);
    tblGraphic->addSeparator();
    cbShowZeroLine = new QCheckBox(QStringLiteral("显示零线"));
    cbShowZeroLine->setObjectName("cbShowZeroLine");
    cbShowZeroLine->setFocusPolicy(Qt::NoFocus);
    tblGraphic->addWidget(cbShowZeroLine);
    tblGraphic->addSeparator();
    cbShowMap = new QCheckBox(QStringLiteral("显示挖填色图"));
    cbShowMap->setObjectName("cbShowMap");
    cbShowMap->setFocusPolicy(Qt::NoFocus);
    tblGraphic->addWidget(cbShowMap);
    // The map's range: 0 takes it from the data; a value keeps the colours of one site
    // comparable between edits and between sites.
    sbMapRange = new QDoubleSpinBox;
    sbMapRange->setObjectName("sbMapRange");
    sbMapRange->setRange(0, 10000);
    sbMapRange->setDecimals(2);
    sbMapRange->setSingleStep(0.1);
    sbMapRange->setPrefix(QStringLiteral("±"));
    sbMapRange->setSuffix(QStringLiteral(" m"));
    // At 0, its minimum, the box shows the special text instead of a number.
    sbMapRange->setSpecialValueText(QStringLiteral("自动范围"));
    // Without keyboard tracking the value is sent once typing ends, not at each key, so the map is
    // redrawn once per value.
    sbMapRange->setKeyboardTracking(false);
    sbMapRange->setFocusPolicy(Qt::ClickFocus);
    sbMapRange->setToolTip(QStringLiteral("色图的施工高度范围（0 为按数据自动）"));
    // Usable only while the map is shown; cbShowMapChange switches it.
    sbMapRange->setEnabled(false);
    tblGraphic->addWidget(sbMapRange);
    tblGraphic->addSeparator();
    cbShowPoints = new QCheckBox(QStringLiteral("显示测量点"));
    cbShowPoints->setObjectName("cbShowPoints");
    cbShowPoints->setFocusPolicy(Qt::NoFocus);
    cbShowPoints->setToolTip(
        QStringLiteral("测量点（自然地面绿色，设计面紫色）；显示详细信息时标出点名和高程"));
    tblGraphic->addWidget(cbShowPoints);
    cbShowTin = new QCheckBox(QStringLiteral("显示三角网"));
    cbShowTin->setObjectName("cbShowTin");
    cbShowTin->setFocusPolicy(Qt::NoFocus);
    cbShowTin->setToolTip(QStringLiteral("测量点的三角网（内插节点高程所用）"));
    tblGraphic->addWidget(cbShowTin);

    // Wraps a member handler into a slot that runs it through RunCommand on the window; the
    // signal's arguments are dropped, so each handler reads its control's state itself.
    auto run = [this](auto handler) {
        return [this, handler] { RunCommand(&Window, [this, handler] { (this->*handler)(); }); };
    };
    connect(TBXItem1, &QAction::triggered, this, run(&TDrawingController::TBXItem1Click));
    connect(TBXItem3, &QAction::triggered, this, run(&TDrawingController::TBXItem3Click));
    connect(TBXItemReset, &QAction::triggered, this, run(&TDrawingController::TBXItemResetClick));
    // Only a choice the user makes; moving the index from code changes no zoom.
    connect(TBXComboBoxItem1, &QComboBox::activated, this, [this](int index) {
        RunCommand(&Window, [this, index] { TBXComboBoxItem1Select(index); });
    });
    connect(cbdetail, &QCheckBox::toggled, this, run(&TDrawingController::cbdetailChange));
    connect(cbShowZeroLine, &QCheckBox::toggled, this,
            run(&TDrawingController::cbShowZeroLineChange));
    connect(cbShowMap, &QCheckBox::toggled, this, run(&TDrawingController::cbShowMapChange));
    connect(sbMapRange, &QDoubleSpinBox::valueChanged, this,
            run(&TDrawingController::sbMapRangeChange));
    // Both survey boxes share one handler, which sets both layers and rebuilds the survey layer
    // when needed.
    connect(cbShowPoints, &QCheckBox::toggled, this, run(&TDrawingController::SurveyTogglesChange));
    connect(cbShowTin, &QCheckBox::toggled, this, run(&TDrawingController::SurveyTogglesChange));
}

void TDrawingController::BuildPopupMenu()
{
    TBXPopupMenu = new QMenu(&Window);
    TBXPopupMenu->setObjectName("TBXPopupMenu");
    TBXItempopmenu1 = TBXPopupMenu->addAction(QStringLiteral("编辑方格"));
    TBXItempopmenu2 = TBXPopupMenu->addAction(QStringLiteral("二次方格化"));
    TBXItempopmenu3 = TBXPopupMenu->addAction(QStringLiteral("三棱柱法计算"));
    TBXItempopmenu4 = TBXPopupMenu->addAction(QStringLiteral("取消三棱柱法"));
    // The menu's texts and enabled items are set from the selection just before it opens.
    connect(TBXPopupMenu, &QMenu::aboutToShow, this, &TDrawingController::TBXPopupMenuPopup);
    connect(TBXItempopmenu1, &QAction::triggered, this,
            [this] { RunCommand(&Window, [this] { ShowSquareDialog(); }); });
    connect(TBXItempopmenu2, &QAction::triggered, this, [this] {
        RunCommand(&Window, [this] {
            // One item both adds and removes: a top-level selection is split, while a child
            // square's split is removed.
            if (SelectionIsTopLevel())
                SubdivideSelection();
            else
                RemoveSelectedSubdivision();
        });
    });
    connect(TBXItempopmenu3, &QAction::triggered, this,
            [this] { RunCommand(&Window, [this] { SetTriangularPrism(true); }); });
    connect(TBXItempopmenu4, &QAction::triggered, this,
            [this] { RunCommand(&Window, [this] { SetTriangularPrism(false); }); });
}

// Shortcuts of the window reach it before any of its controls sees the key.
void TDrawingController::AddDrawingKeys()
{
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F7}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &Window);
        // With this context a shortcut works while the focus is anywhere inside the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { DrawingKey(key); });
    }
}

void TDrawingController::DrawingKey(int key)
{
    // DrawingKeys is set only by Open, so the F keys do nothing before a project is open.
    if (!DrawingKeys)
        return;
    RunCommand(&Window, [this, key] {
        switch (key) {
            // F2 detail, F3 zoom in, F4 zoom out, F6 zero line, F7 map; the toggles flip the tool
            // bar's boxes, whose toggled signal then runs the change handlers.
            case Qt::Key_F2:
                DrawingKeys->ToggleDetail();
                break;
            case Qt::Key_F3:
                DrawingKeys->ZoomInStep();
                break;
            case Qt::Key_F4:
                DrawingKeys->ZoomOutStep();
                break;
            case Qt::Key_F6:
                DrawingKeys->ToggleZeroLine();
                break;
            case Qt::Key_F7:
                DrawingKeys->ToggleMap();
                break;
        }
    });
}

void TDrawingController::Open(TProjectDocument& document)
{
    Project = &document;
    // The renderer is made for the grid's rows and columns; Renderer keeps a pointer to it after
    // ownership moves into View below, so it is set up first.
    auto renderer = std::make_unique<TSGRender>(Grid().RowCount(), Grid().ColCount(), Grid());
    Renderer = renderer.get();
    // The dock height from an earlier Place goes to the new renderer, then the north angle and the
    // site outline, which needs the renderer's root.
    Renderer->SetOverlayTopInset(DockHeight);
    FollowPlacement();
    Renderer->SetSiteOutline(BuildSiteOutline(Grid(), Renderer->Root()));
    View = std::make_unique<TGLGraphic>(Surface, std::move(renderer));
    // A new view starts at the default zoom, so the combo is put back to match it.
    TBXComboBoxItem1->setCurrentIndex(TGLGraphic::DefaultZoomLevel);
    DrawingKeys = this;
}

TSquareGrid& TDrawingController::Grid() const
{
    return Project->Grid();
}

void TDrawingController::Place(const QRect& area, int dockHeight)
{
    // Kept so that a renderer made later by Open gets the same inset.
    DockHeight = dockHeight;
    // The tool bar lies over the top of the drawing: the legend and the north arrow go
    // below it.
    if (Renderer)
        Renderer->SetOverlayTopInset(dockHeight);
    GraphicArea->setGeometry(area);
    dcGraphic->setGeometry(area.x(), area.y(), area.width(), dockHeight);
    dcGraphic->raise();
}

void TDrawingController::SetVisible(bool visible)
{
    dcGraphic->setVisible(visible);
    GraphicArea->setVisible(visible);
}

void TDrawingController::FollowPlacement()
{
    // The grid turned counter-clockwise from east shows north turned clockwise from up.
    const double north = -Grid().Rotation();
    // Example: a grid rotation of 30 gives a north angle of -30; it is set only when it differs
    // from the renderer's.
    if (north != Renderer->NorthAngle())
        Renderer->SetNorthAngle(north);
}

void TDrawingController::GridChanged(const TGridChange& change)
{
    // A change with nothing in it leaves the drawing and the read-out as they are.
    if (!Renderer || change.Empty())
        return;
    Renderer->FollowChange(change);
    FollowPlacement();
    // The points stand elsewhere on the drawing when the grid moves, turns or resizes.
    for (const char* field : {"OriginEasting", "OriginNorthing", "Rotation", "SideLength"})
        if (change.ProjectFieldChanged(field)) {
            SurveyStale = true;
            RefreshSurvey();
            SiteChanged();
            break;
        }
    GraphicArea->update();
    // The square under the cursor may have new values: the next move writes them.
    LastReadout.clear();
}

std::string TDrawingController::SelectedSquareName() const
{
    // A selected child cell gives the child square's name, from its parent's row and column and
    // its own; a top-level cell gives its own name; no selection gives square (1, 1).
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (cell && cell->ParentCell && cell->ParentCell != &Renderer->Root()) {
        const TSquareGraphic& parent = *cell->ParentCell;
        return ChildSquareName(parent.CellRow, parent.CellCol, cell->CellRow, cell->CellCol);
    }
    return cell ? SquareName(cell->CellRow, cell->CellCol) : SquareName(1, 1);
}

void TDrawingController::SelectRecordSquare(IKDMRecord& record)
{
    if (!Renderer)
        return;
    const std::string name = record.FieldByName("Name")->AsString();
    // Names without "FG" are ignored, as are names ParseSquareName cannot read.
    if (name.find("FG") == std::string::npos)
        return;
    auto address = ParseSquareName(name);
    if (!address)
        return;
    // A record of the square table with ChildRow 2 or more selects that square's child (1, 1); a
    // name with a child part selects that child; anything else selects the top-level square, with
    // -1 for the child.
    auto childRow = record.FindField("ChildRow");
    const bool isSquare = record.Table().Get() == Grid().SquareTable();
    if (isSquare && childRow && childRow->AsInteger() >= 2)
        Renderer->SelectSquare(address->Row, address->Col, 1, 1);
    else if (address->ChildRow > 0)
        Renderer->SelectSquare(address->Row, address->Col, address->ChildRow, address->ChildCol);
    else
        Renderer->SelectSquare(address->Row, address->Col, -1, -1);
}

void TDrawingController::SelectSquare(const TSquareBase& square)
{
    if (!Renderer)
        return;
    // A child square is found in the drawing by its parent's row and column together with its own.
    if (const TSingleSquare* parent = square.ParentSquare())
        Renderer->SelectSquare(parent->Row(), parent->Col(), square.Row(), square.Col());
    else
        Renderer->SelectSquare(square.Row(), square.Col());
    GraphicArea->update();
}

void TDrawingController::FormResize()
{
    // The drawing paints its next frame after a resize by itself.
    if (View)
        View->InitGL();
}

void TDrawingController::FormActivate()
{
    // Activation sets up the GL state again and draws a frame; a resize only sets it up.
    if (!View)
        return;
    View->InitGL();
    View->Draw();
}

void TDrawingController::FormMouseDown(const TMouseShift& shift, double x, double y,
                                       QPoint screenPosition)
{
    if (!View)
        return;
    const bool left = shift.Buttons.testFlag(Qt::LeftButton);
    const bool right = shift.Buttons.testFlag(Qt::RightButton);
    const bool withShift = shift.Modifiers.testFlag(Qt::ShiftModifier);
    const bool withAlt = shift.Modifiers.testFlag(Qt::AltModifier);
    // Only a plain single left press starts a pan; Shift, Alt, a double click or another button
    // starts none.
    if (shift.Buttons == Qt::LeftButton && shift.Modifiers == Qt::NoModifier && !shift.Double) {
        Dragging = true;
        LastX = x;
        LastY = y;
    }
    // These run only when SelectAt returns true: a double left click opens the square's dialog,
    // Alt+left splits a top-level square, Alt+right removes a child's split, and Shift+left or
    // Shift+right switches the triangular-prism method on or off.
    if (Renderer->SelectAt(x, y)) {
        if (shift.Double && left && !withShift)
            ShowSquareDialog();
        if (withAlt && left && SelectionIsTopLevel())
            SubdivideSelection();
        if (withAlt && right && Renderer->Selection() && Renderer->Selection()->IsChild)
            RemoveSelectedSubdivision();
        if (withShift && left)
            SetTriangularPrism(true);
        if (withShift && right)
            SetTriangularPrism(false);
    }
    // A plain right press opens the menu whenever there is a selection after SelectAt.
    if (right && !withShift && !withAlt && Renderer->Selection())
        TBXPopupMenu->popup(screenPosition);
}

void TDrawingController::FormMouseMove(Qt::MouseButtons buttons, double x, double y)
{
    if (!View)
        return;
    // Without the left button held, or after a press that started no pan, a move only updates the
    // read-out.
    if (!buttons.testFlag(Qt::LeftButton) || !Dragging) {
        UpdateReadout(x, y);
        return;
    }
    // Pans by the move since the last event, then makes this point the start of the next one.
    View->Pan(LastX, LastY, x, y);
    LastX = x;
    LastY = y;
}

void TDrawingController::UpdateReadout(double x, double y)
{
    QString text;
    // Off the grid the text is empty, which clears the read-out once.
    if (TSquareGraphic* cell = Renderer->CellAt(x, y)) {
        const TPlanePoint at = ScreenToPlane(Renderer->View, x, y);
        text = QString::fromStdString(SquareReadout(*cell, at.X, at.Y));
    }
    // The status bar is written only when the square or the nearest node changes.
    if (text == LastReadout)
        return;
    LastReadout = text;
    // ShowReadout is optional; without it the text is only remembered.
    if (ShowReadout)
        ShowReadout(text);
}

void TDrawingController::FormMouseUp()
{
    Dragging = false;
}

void TDrawingController::FormMouseWheel(int wheelDelta)
{
    if (!View)
        return;
    // Every fourth wheel message zooms one level, in its own direction.
    WheelSteps += 0.25;
    if (wheelDelta > 0 && View->ZoomIn(WheelSteps))
        TBXComboBoxItem1->setCurrentIndex(TBXComboBoxItem1->currentIndex() + 1);
    if (wheelDelta < 0 && View->ZoomOut(WheelSteps))
        TBXComboBoxItem1->setCurrentIndex(TBXComboBoxItem1->currentIndex() - 1);
    if (WheelSteps >= 1)
        WheelSteps = 0;
}

void TDrawingController::TBXItem1Click()
{
    if (View && View->ZoomIn(1))
        TBXComboBoxItem1->setCurrentIndex(TBXComboBoxItem1->currentIndex() + 1);
}

void TDrawingController::TBXItem3Click()
{
    if (View && View->ZoomOut(1))
        TBXComboBoxItem1->setCurrentIndex(TBXComboBoxItem1->currentIndex() - 1);
}

void TDrawingController::TBXItemResetClick()
{
    // The combo goes back even without a view, so it shows the default level.
    TBXComboBoxItem1->setCurrentIndex(TGLGraphic::DefaultZoomLevel);
    if (View)
        View->Reset();
}

void TDrawingController::TBXComboBoxItem1Select(int index)
{
    if (View)
        View->SetZoomLevel(index);
}

void TDrawingController::cbdetailChange()
{
    if (Renderer)
        Renderer->SetShowDetail(cbdetail->isChecked());
}

void TDrawingController::cbShowZeroLineChange()
{
    if (Renderer)
        Renderer->SetShowZeroLine(cbShowZeroLine->isChecked());
}

void TDrawingController::cbShowMapChange()
{
    // The range box can be used only while the map is shown.
    sbMapRange->setEnabled(cbShowMap->isChecked());
    if (Renderer)
        Renderer->SetShowMap(cbShowMap->isChecked());
}

void TDrawingController::SurveyTogglesChange()
{
    if (!Renderer)
        return;
    Renderer->SetShowSurveyPoints(cbShowPoints->isChecked());
    Renderer->SetShowTriangulation(cbShowTin->isChecked());
    RefreshSurvey();
}

void TDrawingController::SiteChanged()
{
    if (Renderer)
        Renderer->SetSiteOutline(BuildSiteOutline(Grid(), Renderer->Root()));
}

void TDrawingController::SurveyPointsChanged()
{
    SurveyStale = true;
    RefreshSurvey();
}

void TDrawingController::RefreshSurvey()
{
    // Read from the project only while shown: a million points take a moment, their
    // triangulation more.
    const bool points = cbShowPoints->isChecked(), tin = cbShowTin->isChecked();
    // Nothing is read while neither points nor the triangulation are shown; the data stays stale
    // until one is.
    if (!Renderer || (!points && !tin))
        return;
    // A build is needed only when the data is stale or when the triangulation is wanted and the
    // last build had no edges. Example: with points shown, checking the triangulation box finds
    // SurveyHasEdges false and rebuilds with edges; unchecking it later rebuilds nothing.
    if (!SurveyStale && (!tin || SurveyHasEdges))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor restores the cursor on every way out of this function, a throw from
    // BuildSurveyLayer included.
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    Renderer->SetSurveyLayer(BuildSurveyLayer(Grid(), Renderer->Root(), tin));
    // Cleared only after a build that returned, so a build that threw is tried again next time.
    SurveyStale = false;
    SurveyHasEdges = tin;
}

void TDrawingController::sbMapRangeChange()
{
    if (Renderer)
        Renderer->SetMapRange(sbMapRange->value());
}

void TDrawingController::ToggleDetail()
{
    cbdetail->toggle();
}

void TDrawingController::ZoomInStep()
{
    TBXItem1Click();
}

void TDrawingController::ZoomOutStep()
{
    TBXItem3Click();
}

void TDrawingController::ToggleZeroLine()
{
    cbShowZeroLine->toggle();
}

void TDrawingController::ToggleMap()
{
    cbShowMap->toggle();
}

bool TDrawingController::SelectionIsTopLevel() const
{
    // A top-level cell is one whose parent is the renderer's root; a child cell's parent is its
    // square's cell.
    return Renderer && Renderer->Selection() &&
           Renderer->Selection()->ParentCell == &Renderer->Root();
}

TSquareBase* TDrawingController::SelectedSquare() const
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    // The root, which has no parent, is no square.
    if (!cell || !cell->ParentCell)
        return nullptr;
    if (cell->ParentCell == &Renderer->Root())
        return Grid().SquareAt(cell->CellRow, cell->CellCol);
    const TSquareGraphic& parent = *cell->ParentCell;
    return Grid().SquareOrChild(parent.CellRow, parent.CellCol, cell->CellRow, cell->CellCol);
}

void TDrawingController::TBXPopupMenuPopup()
{
    TBXItempopmenu2->setText(SelectionIsTopLevel() ? QStringLiteral("添加二次方格化")
                                                   : QStringLiteral("删除二次化方格"));
    TSquareBase* square = SelectedSquare();
    // Removing the prism method is offered only when the selected square's calculation mode is not
    // 0.
    TBXItempopmenu4->setEnabled(square && square->CalcMode() != 0);
}

void TDrawingController::SubdivideSelection()
{
    if (!SelectionIsTopLevel())
        return;
    TSquareGraphic* cell = Renderer->Selection();
    TSingleSquare* square = Grid().SquareAt(cell->CellRow, cell->CellCol);
    // A square already split (selected from the table) is not split again.
    if (!square || cell->HasCells() || square->GetChildRow() >= 2)
        return;
    TSecondDivideForm dialog(&Window);
    dialog.SetExtraVolumes(square->ExtraExcavationVolume(), square->ExtraFillingVolume());
    // Cancelling the dialog splits nothing.
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The drawing follows the new child squares when it is told of them.
    RunEdit(std::make_unique<TSubdivideSquare>(cell->CellRow, cell->CellCol, dialog.Count(),
                                               dialog.Interpolate()));
}

void TDrawingController::RemoveSelectedSubdivision()
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (!cell || !cell->IsChild || !cell->ParentCell)
        return;
    // Nothing is removed unless the user answers yes; the command removes the split of the
    // selected child's parent square.
    if (!UserPrompts().AskYesNo(&Window, QStringLiteral("是否删除此二次化方格？"), QuestionCaption))
        return;
    const TSquareGraphic& parent = *cell->ParentCell;
    RunEdit(std::make_unique<TRemoveSubdivision>(parent.CellRow, parent.CellCol));
}

void TDrawingController::SetTriangularPrism(bool on)
{
    TSquareBase* square = SelectedSquare();
    if (!square)
        return;
    const int mode = square->CalcMode();
    // Example: switching on from mode 0 or 2 gives 1, from mode 1 or any other gives 2; switching
    // off gives 0. The new mode runs as one undoable command.
    const int newMode = !on ? 0 : (mode == 0 || mode == 2) ? 1 : 2;
    RunEdit(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{
        {SquareAddressOf(*square), sfCalcMode, std::to_string(newMode)}}));
    Renderer->Redraw();
}

void TDrawingController::ShowSquareDialog()
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (!cell || !cell->ParentCell)
        return;
    // A selected child cell becomes its parent's row and column plus its own; a top-level cell
    // keeps -1 for the child.
    int row = cell->CellRow, col = cell->CellCol, childRow = -1, childCol = -1;
    if (cell->ParentCell != &Renderer->Root()) {
        row = cell->ParentCell->CellRow;
        col = cell->ParentCell->CellCol;
        childRow = cell->CellRow;
        childCol = cell->CellCol;
    }
    // No dialog opens when the grid has no square at that address.
    if (!Grid().SquareOrChild(row, col, childRow, childCol))
        return;
    TGraphicInDataForm dialog(&Window, Grid(), row, col, childRow, childCol,
                              [this](int code) { OnDialogNavigate(code); });
    // Each value the dialog changes runs as its own undoable command.
    dialog.EditSquare = [this](const TSquareValue& value) {
        RunEdit(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{value}));
    };
    UserPrompts().ExecDialog(dialog);
}

void TDrawingController::SquaresRestructuring(const std::vector<TSquareAddress>& squares)
{
    if (!Renderer)
        return;
    for (const TSquareAddress& address : squares) {
        TSquareGraphic* cell = Renderer->Root().CellAt(address.Row, address.Col);
        // Only squares whose drawing cell has child cells lose them; the others are left as they
        // are.
        if (cell && cell->HasCells())
            Renderer->ClearChildren(cell);
    }
}

void TDrawingController::SquaresRestructured()
{
    // Switching the detail binds the cells to the squares anew.
    if (Renderer)
        Renderer->SetShowDetail(cbdetail->isChecked());
}

void TDrawingController::OnDialogNavigate(int code)
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (!cell || !cell->ParentCell)
        return;
    // count is the number of cells under the selection's parent. Example with four cells and the
    // selection at index 1: code 2 steps by 2 to the last cell, index 3, and code -2 steps by -1
    // to the first; 1 and -1 step one cell; any other code changes nothing and redraws nothing.
    const int count = static_cast<int>(cell->ParentCell->Cells.size());
    switch (code) {
        case 1:
            Renderer->StepSelection(1);
            break;
        case -1:
            Renderer->StepSelection(-1);
            break;
        case 2:
            Renderer->StepSelection(count - cell->CellIndex - 1);
            break;
        case -2:
            Renderer->StepSelection(-cell->CellIndex);
            break;
        default:
            return;
    }
    GraphicArea->update();
}

void TDrawingController::SurfaceMouseDown(QMouseEvent& event, bool doubleClick)
{
    // The position is converted by the surface's ToPixels before the handlers see it.
    QPointF at = Surface->ToPixels(event.position());
    TMouseShift shift{event.buttons(), event.modifiers(), doubleClick};
    RunCommand(&Window,
               [&] { FormMouseDown(shift, at.x(), at.y(), event.globalPosition().toPoint()); });
}

void TDrawingController::SurfaceMouseMove(QMouseEvent& event)
{
    QPointF at = Surface->ToPixels(event.position());
    RunCommand(&Window, [&] { FormMouseMove(event.buttons(), at.x(), at.y()); });
}

void TDrawingController::SurfaceMouseUp(QMouseEvent&)
{
    // Ending a pan needs no command, so it goes straight to the handler.
    FormMouseUp();
}

void TDrawingController::SurfaceWheel(QWheelEvent& event)
{
    const int delta = event.angleDelta().y();
    // Wheel events with no vertical delta, such as horizontal scrolling, are ignored.
    if (delta != 0)
        RunCommand(&Window, [&] { FormMouseWheel(delta); });
}
