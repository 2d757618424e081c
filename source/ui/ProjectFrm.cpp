#include "ProjectFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ApplicationError.h"
#include "GLCommonAPI.h"
#include "GLUnit.h"
#include "GridInDataFrame.h"
#include "KDMDBDataSource.h"
#include "MainFrm.h"
#include "ProjectCommands.h"
#include "Render.h"
#include "ResultLabels.h"
#include "SecondDivideFrm.h"
#include "SetPrjCalcFrm.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "UserPrompts.h"

namespace {

// The drawing's tool bar dock is this high, over the top of the drawing.
constexpr int DockHeight = 25;

}  // namespace

TProjectForm* TProjectForm::Create(TMainForm& mainForm, const TDocumentPlaces& places,
                                   TProjectMode mode, const QString& name, int colCount,
                                   int rowCount, int sideLength)
{
    std::unique_ptr<TProjectForm> form(new TProjectForm(mainForm));
    std::string text = name.toStdString();
    switch (mode) {
        case TProjectMode::New:
            form->Project =
                TProjectDocument::New(*form, places, text, colCount, rowCount, sideLength);
            break;
        case TProjectMode::Open:
            form->Project = TProjectDocument::Open(*form, places, text);
            break;
        case TProjectMode::Recover:
            form->Project = TProjectDocument::Recover(*form, places, text);
            break;
    }
    form->ShowProject();
    return form.release();
}

TProjectForm::TProjectForm(TMainForm& mainForm) : MainForm(mainForm)
{
    // The drawing covers the whole client area; its tool bar lies over the top strip and
    // the data-entry views, when shown, over the rest. PlaceViews lays them out.
    // Without OpenGL (a headless platform) the window keeps its drawing's state and
    // commands but draws nothing.
    if (OpenGLAvailable()) {
        Surface = new TGLSurface(this);
        Surface->SetInput(this);
        GraphicArea = Surface;
    } else {
        GraphicArea = new QWidget(this);
    }
    GraphicArea->setObjectName("GraphicArea");

    dcGraphic = new QWidget(this);
    dcGraphic->setObjectName("dcGraphic");
    dcGraphic->setAutoFillBackground(true);
    auto* dockLayout = new QVBoxLayout(dcGraphic);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    tblGraphic = new QToolBar;
    tblGraphic->setObjectName("tblGraphic");
    dockLayout->addWidget(tblGraphic);
    BuildDrawingBar();

    pnlParent = new QWidget(this);
    pnlParent->setObjectName("pnlParent");
    pnlParent->setAutoFillBackground(true);
    BuildDataViews();

    BuildPopupMenu();

    acSavePrj = new QAction(QStringLiteral("保存"), this);
    acSaveAs = new QAction(QStringLiteral("另存为..."), this);
    connect(acSavePrj, &QAction::triggered, this,
            [this] { RunCommand(this, [this] { SaveFile(); }); });
    connect(acSaveAs, &QAction::triggered, this, [this] {
        RunCommand(this, [this] {
            SaveAsANewFile(QString::fromStdString(TProjectDocument::SaveAsTitle));
        });
    });

    AddDrawingKeys();

    Timer1 = new QTimer(this);
    Timer1->setInterval(TProjectDocument::PeriodicSaveMs);
    connect(Timer1, &QTimer::timeout, this,
            [this] { RunCommand(this, [this] { Timer1Timer(); }); });
}

TProjectForm::~TProjectForm()
{
    // The table view reads its records until it goes; both go before the document.
    delete frmGridInData;
    delete dsSquareAndChildSquare;
}

void TProjectForm::BuildDrawingBar()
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

    auto run = [this](auto handler) {
        return [this, handler] { RunCommand(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(TBXItem1, &QAction::triggered, this, run(&TProjectForm::TBXItem1Click));
    connect(TBXItem3, &QAction::triggered, this, run(&TProjectForm::TBXItem3Click));
    connect(TBXItemReset, &QAction::triggered, this, run(&TProjectForm::TBXItemResetClick));
    // Only a choice the user makes; moving the index from code changes no zoom.
    connect(TBXComboBoxItem1, &QComboBox::activated, this, [this](int index) {
        RunCommand(this, [this, index] { TBXComboBoxItem1Select(index); });
    });
    connect(cbdetail, &QCheckBox::toggled, this, run(&TProjectForm::cbdetailChange));
    connect(cbShowZeroLine, &QCheckBox::toggled, this, run(&TProjectForm::cbShowZeroLineChange));
}

void TProjectForm::BuildPopupMenu()
{
    TBXPopupMenu = new QMenu(this);
    TBXPopupMenu->setObjectName("TBXPopupMenu");
    TBXItempopmenu1 = TBXPopupMenu->addAction(QStringLiteral("编辑方格"));
    TBXItempopmenu2 = TBXPopupMenu->addAction(QStringLiteral("二次方格化"));
    TBXItempopmenu3 = TBXPopupMenu->addAction(QStringLiteral("三棱柱法计算"));
    TBXItempopmenu4 = TBXPopupMenu->addAction(QStringLiteral("取消三棱柱法"));
    connect(TBXPopupMenu, &QMenu::aboutToShow, this, &TProjectForm::TBXPopupMenuPopup);
    connect(TBXItempopmenu1, &QAction::triggered, this,
            [this] { RunCommand(this, [this] { ShowSquareDialog(); }); });
    connect(TBXItempopmenu2, &QAction::triggered, this, [this] {
        RunCommand(this, [this] {
            if (SelectionIsTopLevel())
                SubdivideSelection();
            else
                RemoveSelectedSubdivision();
        });
    });
    connect(TBXItempopmenu3, &QAction::triggered, this,
            [this] { RunCommand(this, [this] { SetTriangularPrism(true); }); });
    connect(TBXItempopmenu4, &QAction::triggered, this,
            [this] { RunCommand(this, [this] { SetTriangularPrism(false); }); });
}

// Shortcuts of the window reach it before any of its controls sees the key.
void TProjectForm::AddDrawingKeys()
{
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { DrawingKey(key); });
    }
}

void TProjectForm::DrawingKey(int key)
{
    if (!DrawingKeys)
        return;
    RunCommand(this, [this, key] {
        switch (key) {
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
        }
    });
}

TSquareGrid& TProjectForm::Grid() const
{
    return Project->Grid();
}

QString TProjectForm::WorkingCopy() const
{
    return QString::fromStdString(Project->WorkingCopy());
}

QString TProjectForm::FileName() const
{
    return QString::fromStdString(Project->FileName());
}

void TProjectForm::ShowProject()
{
    Project->SetListener(this);
    SwitchView(false);
    SetupMatrices(Grid().ColCount(), Grid().RowCount());
    UpdateCaption();
    WriteResultLabels();
    auto renderer = std::make_unique<TSGRender>(Grid().RowCount(), Grid().ColCount(), Grid());
    Renderer = renderer.get();
    View = std::make_unique<TGLGraphic>(Surface, std::move(renderer));
    TBXComboBoxItem1->setCurrentIndex(TGLGraphic::DefaultZoomLevel);
    DrawingKeys = this;
    Timer1->start();
}

void TProjectForm::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(Grid().Name()) + "[*]");
    setWindowModified(Project->Modified());
}

void TProjectForm::WriteResultLabels()
{
    MainForm.SetResultLabels(ResultLabelsOf(Grid()));
}

bool TProjectForm::SaveFile()
{
    bool saved = Project->SaveFile();
    UpdateCaption();
    return saved;
}

bool TProjectForm::SaveAsANewFile(const QString& title)
{
    bool saved = Project->SaveAsANewFile(title.toStdString());
    UpdateCaption();
    return saved;
}

void TProjectForm::Timer1Timer()
{
    Project->SaveWorkingCopy();
}

void TProjectForm::SetPrjCalc()
{
    TSetCalFrm dialog(this);
    dialog.Initialize(Grid());
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    {
        // One recomputation for everything the settings change.
        TGridChangeDispatcher::TBatch batch(Project->Dispatcher());
        dialog.SaveSettings(Grid());
        if (dialog.CheckBoxAutoH0->isChecked())
            Grid().ComputeAutoH0();
        if (dialog.CheckBoxOvercast->isChecked()) {
            Grid().ClearDesign();
            Grid().CalculateAll();
        }
    }
    Project->SaveWorkingCopy();
    UpdateCaption();
}

void TProjectForm::SwitchView(bool showTable)
{
    if (showTable)
        ShowTableView();
    else
        ShowGraphicView();
}

void TProjectForm::PlaceViews()
{
    GraphicArea->setGeometry(rect());
    dcGraphic->setGeometry(0, 0, width(), DockHeight);
    const int top = dcGraphic->isHidden() ? 0 : DockHeight;
    pnlParent->setGeometry(0, top, width(), std::max(height() - top, 0));
    dcGraphic->raise();
    pnlParent->raise();
}

void TProjectForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceViews();
    FormResize();
}

bool TProjectForm::TableShown() const
{
    return !pnlParent->isHidden();
}

void TProjectForm::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    RunCommand(this, [&] { mayClose = Project->CloseQuery(); });
    if (!mayClose) {
        UpdateCaption();
        event->ignore();
        return;
    }
    Timer1->stop();
    if (MainForm.ProjectWindowCount() <= 1)
        MainForm.ResetResultLabels();
    IsClosing = true;
    event->accept();
    emit Closed();
}

std::optional<std::string> TProjectForm::ChooseSaveFile(const TSaveFileRequest& request)
{
    auto file = UserPrompts().ChooseSaveFile(this, request);
    if (!file)
        return std::nullopt;
    return file->toStdString();
}

TQuestionAnswer TProjectForm::AskYesNoCancel(const std::string& text, const std::string& caption)
{
    return UserPrompts().AskYesNoCancel(this, QString::fromStdString(text),
                                        QString::fromStdString(caption));
}

void TProjectForm::ProjectModified()
{
    setWindowModified(true);
    // The drawing shows the squares as they are now, at the next paint.
    if (Renderer) {
        Renderer->InvalidateGeometry();
        GraphicArea->update();
    }
}

void TProjectForm::ResultLabelsChanged()
{
    WriteResultLabels();
}

// --- the drawing ---------------------------------------------------------------------

void TProjectForm::FormResize()
{
    // The drawing paints its next frame after a resize by itself.
    if (View)
        View->InitGL();
}

void TProjectForm::FormActivate()
{
    if (!View)
        return;
    View->InitGL();
    View->Draw();
}

void TProjectForm::FormMouseDown(const TMouseShift& shift, double x, double y,
                                 QPoint screenPosition)
{
    if (!View)
        return;
    const bool left = shift.Buttons.testFlag(Qt::LeftButton);
    const bool right = shift.Buttons.testFlag(Qt::RightButton);
    const bool withShift = shift.Modifiers.testFlag(Qt::ShiftModifier);
    const bool withAlt = shift.Modifiers.testFlag(Qt::AltModifier);
    if (shift.Buttons == Qt::LeftButton && shift.Modifiers == Qt::NoModifier && !shift.Double) {
        Dragging = true;
        LastX = x;
        LastY = y;
    }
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
    if (right && !withShift && !withAlt && Renderer->Selection())
        TBXPopupMenu->popup(screenPosition);
}

void TProjectForm::FormMouseMove(Qt::MouseButtons buttons, double x, double y)
{
    if (!View || !buttons.testFlag(Qt::LeftButton) || !Dragging)
        return;
    View->Pan(LastX, LastY, x, y);
    LastX = x;
    LastY = y;
}

void TProjectForm::FormMouseUp()
{
    Dragging = false;
}

void TProjectForm::FormMouseWheel(int wheelDelta)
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

void TProjectForm::TBXItem1Click()
{
    if (View && View->ZoomIn(1))
        TBXComboBoxItem1->setCurrentIndex(TBXComboBoxItem1->currentIndex() + 1);
}

void TProjectForm::TBXItem3Click()
{
    if (View && View->ZoomOut(1))
        TBXComboBoxItem1->setCurrentIndex(TBXComboBoxItem1->currentIndex() - 1);
}

void TProjectForm::TBXItemResetClick()
{
    TBXComboBoxItem1->setCurrentIndex(TGLGraphic::DefaultZoomLevel);
    if (View)
        View->Reset();
}

void TProjectForm::TBXComboBoxItem1Select(int index)
{
    if (View)
        View->SetZoomLevel(index);
}

void TProjectForm::cbdetailChange()
{
    if (Renderer)
        Renderer->SetShowDetail(cbdetail->isChecked());
}

void TProjectForm::cbShowZeroLineChange()
{
    if (Renderer)
        Renderer->SetShowZeroLine(cbShowZeroLine->isChecked());
}

void TProjectForm::ToggleDetail()
{
    cbdetail->toggle();
}

void TProjectForm::ZoomInStep()
{
    TBXItem1Click();
}

void TProjectForm::ZoomOutStep()
{
    TBXItem3Click();
}

void TProjectForm::ToggleZeroLine()
{
    cbShowZeroLine->toggle();
}

bool TProjectForm::SelectionIsTopLevel() const
{
    return Renderer && Renderer->Selection() &&
           Renderer->Selection()->ParentCell == &Renderer->Root();
}

TSquareBase* TProjectForm::SelectedSquare() const
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (!cell || !cell->ParentCell)
        return nullptr;
    if (cell->ParentCell == &Renderer->Root())
        return Grid().SquareAt(cell->CellRow, cell->CellCol);
    const TSquareGraphic& parent = *cell->ParentCell;
    return Grid().SquareOrChild(parent.CellRow, parent.CellCol, cell->CellRow, cell->CellCol);
}

void TProjectForm::TBXPopupMenuPopup()
{
    TBXItempopmenu2->setText(SelectionIsTopLevel() ? QStringLiteral("添加二次方格化")
                                                   : QStringLiteral("删除二次化方格"));
    TSquareBase* square = SelectedSquare();
    TBXItempopmenu4->setEnabled(square && square->CalcMode() != 0);
}

void TProjectForm::SubdivideSelection()
{
    if (!SelectionIsTopLevel())
        return;
    TSquareGraphic* cell = Renderer->Selection();
    TSingleSquare* square = Grid().SquareAt(cell->CellRow, cell->CellCol);
    // A square already split (selected from the table) is not split again.
    if (!square || cell->HasCells() || square->GetChildRow() >= 2)
        return;
    TSecondDivideForm dialog(this);
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    Renderer->SetShowDetail(false);
    const int n = dialog.Count();
    cell->Subdivide(n, n, true);
    try {
        SubdivideSquare(*Project, cell->CellRow, cell->CellCol, n);
    } catch (...) {
        cell->ClearCells();
        Renderer->SetShowDetail(cbdetail->isChecked());
        throw;
    }
    Renderer->SetShowDetail(cbdetail->isChecked());
}

void TProjectForm::RemoveSelectedSubdivision()
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (!cell || !cell->IsChild || !cell->ParentCell)
        return;
    if (!UserPrompts().AskYesNo(this, QStringLiteral("是否删除此二次化方格？"), QuestionCaption))
        return;
    TSquareGraphic* parent = cell->ParentCell;
    // The child cells draw child squares that go now; they go first.
    Renderer->ClearChildren(parent);
    RemoveSubdivision(*Project, parent->CellRow, parent->CellCol);
}

void TProjectForm::SetTriangularPrism(bool on)
{
    TSquareBase* square = SelectedSquare();
    if (!square)
        return;
    const int mode = square->CalcMode();
    square->SetCalcMode(!on ? 0 : (mode == 0 || mode == 2) ? 1 : 2);
    Renderer->Redraw();
}

void TProjectForm::SurfaceMouseDown(QMouseEvent& event, bool doubleClick)
{
    QPointF at = Surface->ToPixels(event.position());
    TMouseShift shift{event.buttons(), event.modifiers(), doubleClick};
    RunCommand(this,
               [&] { FormMouseDown(shift, at.x(), at.y(), event.globalPosition().toPoint()); });
}

void TProjectForm::SurfaceMouseMove(QMouseEvent& event)
{
    QPointF at = Surface->ToPixels(event.position());
    RunCommand(this, [&] { FormMouseMove(event.buttons(), at.x(), at.y()); });
}

void TProjectForm::SurfaceMouseUp(QMouseEvent&)
{
    FormMouseUp();
}

void TProjectForm::SurfaceWheel(QWheelEvent& event)
{
    const int delta = event.angleDelta().y();
    if (delta != 0)
        RunCommand(this, [&] { FormMouseWheel(delta); });
}
