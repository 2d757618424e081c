#include "ProjectFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "ApplicationError.h"
#include "MainFrm.h"
#include "ResultLabels.h"
#include "SetPrjCalcFrm.h"
#include "SquareGrid.h"
#include "UserPrompts.h"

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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The drawing's tool bar and the drawing itself share the window with the data-entry
    // views; one or the other is shown.
    dcGraphic = new QWidget;
    auto* dockLayout = new QVBoxLayout(dcGraphic);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    tblGraphic = new QToolBar;
    tblGraphic->setObjectName("tblGraphic");
    dockLayout->addWidget(tblGraphic);
    layout->addWidget(dcGraphic);

    GraphicArea = new QWidget;
    GraphicArea->setObjectName("GraphicArea");
    GraphicArea->setAutoFillBackground(true);
    QPalette palette = GraphicArea->palette();
    palette.setColor(QPalette::Window, Qt::white);
    GraphicArea->setPalette(palette);
    layout->addWidget(GraphicArea, 1);

    pnlParent = new QWidget;
    pnlParent->setObjectName("pnlParent");
    layout->addWidget(pnlParent, 1);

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

TProjectForm::~TProjectForm() = default;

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
    UpdateCaption();
    WriteResultLabels();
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
    dcGraphic->setVisible(!showTable);
    GraphicArea->setVisible(!showTable);
    pnlParent->setVisible(showTable);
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
}

void TProjectForm::ResultLabelsChanged()
{
    WriteResultLabels();
}
