/*
 * Builds and runs one project window. Create makes the form, opens the document in the chosen mode
 * and shows it; from then on every edit goes through RunEdit onto the undo stack. The
 * CommandRunning and CommandRan hooks keep the drawing current around each run, undo and redo, and
 * GridChanged hears every grid change through the document's subscription. The undo stack's clean
 * state drives the document's modified mark, and a save sets it clean again. Timer1 writes the
 * working copy periodically from ShowProject until closeEvent accepts the close.
 */
#include "ProjectFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>

#include "ApplicationError.h"
#include "DataEntryController.h"
#include "DesignCommand.h"
#include "DrawingController.h"
#include "EditCommands.h"
#include "MainFrm.h"
#include "ProjectUndoCommand.h"
#include "RasterImport.h"
#include "ResultLabels.h"
#include "SetPrjCalcFrm.h"
#include "SiteCommands.h"
#include "SquareBase.h"
#include "SquareGrid.h"
#include "UserPrompts.h"

namespace {

// The drawing's tool bar dock is this high, over the top of the drawing.
constexpr int DockHeight = 25;

}  // namespace

// The unique_ptr deletes the form when a document call or ShowProject throws, so only a fully
// shown window leaves here; release hands ownership to the caller.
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
    // What opening repaired or upgraded in the file is the user's to know.
    const auto& notes = form->Project->OpenNotes();
    // Notes are read after ShowProject and shown as one warning, one note per line, over the main
    // window.
    if (!notes.empty()) {
        QStringList lines;
        for (const auto& note : notes) lines << QString::fromStdString(note);
        UserPrompts().ShowMessage(&mainForm, lines.join('\n'), WarningCaption);
    }
    return form.release();
}

// The views are built before anything else uses them; Project stays null until Create assigns it.
TProjectForm::TProjectForm(TMainForm& mainForm) : MainForm(mainForm)
{
    // The drawing covers the whole client area; its tool bar lies over the top strip and
    // the data-entry views, when shown, over the rest. PlaceViews lays them out.
    DrawingView = std::make_unique<TDrawingController>(*this);
    DataEntryViews = std::make_unique<TDataEntryController>(*this);

    acSavePrj = new QAction(QStringLiteral("保存"), this);
    acSaveAs = new QAction(QStringLiteral("另存为..."), this);
    // Both file actions go through RunCommand with this form, as the timer and every user step
    // here do.
    connect(acSavePrj, &QAction::triggered, this,
            [this] { RunCommand(this, [this] { SaveFile(); }); });
    connect(acSaveAs, &QAction::triggered, this, [this] {
        RunCommand(this, [this] {
            SaveAsANewFile(QString::fromStdString(TProjectDocument::SaveAsTitle));
        });
    });

    // Parented to the form, yet deleted by hand in the destructor.
    Edits = new QUndoStack(this);
    // The modified mark follows the stack: undoing back to the saved state clears it.
    connect(Edits, &QUndoStack::cleanChanged, this, [this](bool clean) {
        // The guard matters while the form is being built, before Create has assigned Project.
        if (Project) {
            Project->SetModified(!clean);
            UpdateCaption();
        }
    });
    // Both controllers share this callable, so edits from the drawing and from the table land on
    // the same undo stack and pass the same hooks.
    DrawingView->RunEdit = [this](std::unique_ptr<TProjectCommand> command) {
        return RunEdit(std::move(command));
    };
    DataEntryViews->RunEdit = DrawingView->RunEdit;
    DrawingView->ShowReadout = [this](const QString& text) {
        MainForm.statusBar()->showMessage(text);
    };

    // Started only by ShowProject and stopped by closeEvent, so no working copy is written before
    // a project is shown or after its close is accepted.
    Timer1 = new QTimer(this);
    Timer1->setInterval(TProjectDocument::PeriodicSaveMs);
    connect(Timer1, &QTimer::timeout, this,
            [this] { RunCommand(this, [this] { Timer1Timer(); }); });
}

TProjectForm::~TProjectForm()
{
    // The stack goes before the document its commands edit, and says nothing on the way:
    // as a child it would go after, telling a document already gone that it is clean.
    disconnect(Edits, nullptr, this, nullptr);
    delete Edits;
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

// The result is what RunCommand returns for the wrapped call. The lambda captures command by
// reference and moves it, so it must run exactly once.
bool TProjectForm::RunEdit(std::unique_ptr<TProjectCommand> command)
{
    TCommandHooks hooks{
        [this](const TProjectCommand& c) { CommandRunning(c); },
        [this](const TProjectCommand& c, bool replayed) { CommandRan(c, replayed); }};
    return RunCommand(
        this, [&] { RunProjectCommand(*Edits, *Project, std::move(command), hooks, this); });
}

void TProjectForm::CommandRunning(const TProjectCommand& command)
{
    // The drawing hears of squares about to be restructured before the command touches them;
    // CommandRan then sends SquaresRestructured, so the two calls always come in pairs.
    auto squares = command.RestructuredSquares();
    if (!squares.empty())
        DrawingView->SquaresRestructuring(squares);
}

void TProjectForm::CommandRan(const TProjectCommand& command, bool /*replayed*/)
{
    if (!command.RestructuredSquares().empty())
        DrawingView->SquaresRestructured();
    // Two command types get their own notification, found by dynamic_cast; the replayed flag is
    // not used.
    if (dynamic_cast<const TImportSurveyPoints*>(&command))
        DrawingView->SurveyPointsChanged();
    if (dynamic_cast<const TSetSite*>(&command))
        DrawingView->SiteChanged();
    // The drawing and the matrices follow the change they were told of (GridChanged).
    UpdateCaption();
    WriteResultLabels();
}

// The subscription comes first so that no change misses GridChanged. The table is opened before
// SwitchView(false) shows the drawing, and the timer starts last.
void TProjectForm::ShowProject()
{
    Changes = Project->Subscribe([this](const TGridChange& change) { GridChanged(change); });
    DataEntryViews->Open(*Project);
    SwitchView(false);
    UpdateCaption();
    WriteResultLabels();
    DrawingView->Open(*Project);
    // A restored project was never saved: no state of its history is.
    if (Project->Modified())
        Edits->resetClean();
    Timer1->start();
}

void TProjectForm::UpdateCaption()
{
    // The "[*]" placeholder is where Qt shows the mark that setWindowModified sets.
    setWindowTitle(QString::fromStdString(Grid().Name()) + "[*]");
    setWindowModified(Project->Modified());
}

void TProjectForm::WriteResultLabels()
{
    MainForm.SetResultLabels(ResultLabelsOf(Grid()));
}

// A refused cell text stops the save before any write. The stack becomes clean only when the save
// succeeds, so a cancelled or failed save keeps the project modified.
bool TProjectForm::SaveFile()
{
    if (!CommitEdits())
        return false;
    bool saved = Project->SaveFile();
    if (saved)
        Edits->setClean();
    UpdateCaption();
    return saved;
}

bool TProjectForm::SaveAsANewFile(const QString& title)
{
    if (!CommitEdits())
        return false;
    bool saved = Project->SaveAsANewFile(title.toStdString());
    if (saved)
        Edits->setClean();
    UpdateCaption();
    return saved;
}

void TProjectForm::Timer1Timer()
{
    Project->SaveWorkingCopy();
}

// While open, the dialog may apply a design at once as its own TApplyDesign edit. Settings are
// applied only on accept, and the working copy is written only when that command ran.
void TProjectForm::SetPrjCalc()
{
    TSetCalFrm dialog(this);
    dialog.Initialize(Grid());
    dialog.SetDesignApply([this](const TProjectDesign& design) {
        return RunEdit(std::make_unique<TApplyDesign>(design));
    });
    if (UserPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // One command, one recomputation, for everything the settings change.
    if (!RunEdit(std::make_unique<TSetProjectSettings>(dialog.Settings(),
                                                       dialog.CheckBoxOvercast->isChecked())))
        return;
    Project->SaveWorkingCopy();
    UpdateCaption();
}

bool TProjectForm::SwitchView(bool showTable)
{
    if (!CommitEdits())
        return false;
    if (showTable)
        ShowTableView();
    else
        ShowGraphicView();
    return true;
}

// The square name is read while the drawing is still visible, and the table is located on it only
// after PlaceViews.
void TProjectForm::ShowTableView()
{
    DataEntryViews->OpenSquareTable();
    CurSquareName = DrawingView->SelectedSquareName();
    DrawingView->SetVisible(false);
    DataEntryViews->ShowTablePage();
    PlaceViews();
    DataEntryViews->LocateSquare(CurSquareName);
}

void TProjectForm::ShowGraphicView()
{
    TKDMPtr<IKDMRecord> record = DataEntryViews->CurrentRecord();
    // With no current row or no renderer, the drawing keeps its own selection.
    if (record && DrawingView->Renderer) {
        CurSquareName = record->FieldByName("Name")->AsString();
        DrawingView->SelectRecordSquare(*record);
    }
    DataEntryViews->Hide();
    DrawingView->SetVisible(true);
    PlaceViews();
    DrawingView->GraphicArea->update();
    // The table had the focus and is gone: the drawing takes it, so that its keys work at
    // once without a click.
    DrawingView->GraphicArea->setFocus();
}

bool TProjectForm::CommitEdits()
{
    return DataEntryViews->CommitEdits();
}

void TProjectForm::SelectSquare(const TSquareBase& square)
{
    if (TableShown()) {
        DataEntryViews->ShowTablePage();
        DataEntryViews->LocateSquare(square.Name());
    } else {
        DrawingView->SelectSquare(square);
    }
}

// The command is built inside the outer RunCommand, so an error from TSetNodeElevations::Matrix is
// handled there and ran stays false.
bool TProjectForm::ImportElevations(bool natural,
                                    const std::vector<std::vector<std::string>>& matrix)
{
    bool ran = false;
    // The matrix on screen follows the change it is told of.
    RunCommand(this, [&] { ran = RunEdit(TSetNodeElevations::Matrix(natural, matrix)); });
    return ran;
}

std::optional<TPointImportSummary> TProjectForm::ImportSurveyPoints(
    const std::string& fileName, const TPointImportOptions& options)
{
    // The file is read and matched before any edit runs, so a file error leaves the project
    // untouched; a summary is returned only when the command was accepted.
    TPointImport import = PreparePointImport(Grid(), fileName, options);
    if (!RunEdit(std::move(import.Command)))
        return std::nullopt;
    return std::move(import.Summary);
}

std::optional<TPointImportSummary> TProjectForm::ImportDxfSurveyPoints(
    const std::string& fileName, const TDxfPointOptions& dxf, const TPointImportOptions& options)
{
    // The DXF points are read first and then go the same way as a point file.
    TPointImport import = PreparePointImport(Grid(), ReadDxfSurveyPoints(fileName, dxf), options);
    if (!RunEdit(std::move(import.Command)))
        return std::nullopt;
    return std::move(import.Summary);
}

std::optional<TRasterImportSummary> TProjectForm::ImportRaster(const std::string& fileName,
                                                               bool natural)
{
    TRasterImport import = PrepareRasterImport(Grid(), fileName, natural);
    if (!RunEdit(std::move(import.Command)))
        return std::nullopt;
    return import.Summary;
}

// The drawing takes the whole client rect; the data-entry views start below the dock whenever the
// dock is visible. Example: height 20 with the dock shown gives top 25, and max(20 - 25, 0) = 0
// keeps the height from going negative.
void TProjectForm::PlaceViews()
{
    DrawingView->Place(rect(), DockHeight);
    const int top = DrawingView->dcGraphic->isHidden() ? 0 : DockHeight;
    DataEntryViews->Place(QRect(0, top, width(), std::max(height() - top, 0)));
}

void TProjectForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceViews();
    FormResize();
}

void TProjectForm::FormResize()
{
    DrawingView->FormResize();
}

void TProjectForm::FormActivate()
{
    DrawingView->FormActivate();
}

bool TProjectForm::TableShown() const
{
    return DataEntryViews->Visible();
}

// Closing follows a fixed order: commit cell edits, ask the document, stop the timer, then mark
// the close and emit Closed.
void TProjectForm::closeEvent(QCloseEvent* event)
{
    // A value still in its cell is part of the project the close asks about.
    if (!CommitEdits()) {
        event->ignore();
        return;
    }
    bool mayClose = false;
    RunCommand(this, [&] { mayClose = Project->CloseQuery(); });
    if (!mayClose) {
        UpdateCaption();
        event->ignore();
        return;
    }
    Timer1->stop();
    // IsClosing is not set yet, so this window still counts; a count of 1 means it is the last one
    // and the labels are reset.
    if (MainForm.ProjectWindowCount() <= 1)
        MainForm.ResetResultLabels();
    IsClosing = true;
    event->accept();
    emit Closed();
}

// These two answer the document's host interface; an empty optional means the save dialog was
// cancelled.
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

void TProjectForm::GridChanged(const TGridChange& change)
{
    // The mark is set at once, ahead of any cleanChanged from the stack; the result labels are
    // rewritten only when project fields changed.
    setWindowModified(true);
    DrawingView->GridChanged(change);
    DataEntryViews->GridChanged(change);
    if (!change.ProjectFields.empty())
        WriteResultLabels();
}
