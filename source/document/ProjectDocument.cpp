#include "ProjectDocument.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "BoundaryCover.h"
#include "BoundaryRecords.h"
#include "BoundedFile.h"
#include "EditJournal.h"
#include "GridSlopes.h"
#include "KDMEngineUtils.h"
#include "KDMUpdateScope.h"
#include "ProjectCommand.h"
#include "ProjectFileLoader.h"
#include "ProjectSchema.h"
#include "SquareGrid.h"
#include "WorkingCopy.h"

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// A template is a schema without data: anything near this size is not one.
constexpr std::uint64_t MaxTemplateBytes = std::uint64_t{64} << 20;

// Fills the working copy from source. A missing source is left to the load that follows,
// whose message was made for it; any other failure names the file that failed and the
// system's reason: a source that is not a regular file, is too large or cannot be read,
// or a working copy that cannot be written (a full temporary folder).
void CopyOver(const std::string& source, const std::string& target, const std::string& what,
              std::uint64_t maxBytes)
{
    const TBoundedCopy copy = CopyBoundedFile(source, target, maxBytes);
    if (copy.Ok()) {
        // A read-only file still has a working copy the program writes.
        std::error_code error;
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, error);
        if (!error)
            return;
        DeleteWorkingCopy(target);
        throw EKDMException("无法写入工作副本 " + target + "：" + error.message(), kdmeFile);
    }
    DeleteWorkingCopy(target);
    if (copy.Source.Status == TBoundedFile::TStatus::Missing)
        return;
    if (!copy.Source.Ok())
        throw EKDMException(
            "无法读取" + what + " " + source + "：" + BoundedFileReason(copy.Source, maxBytes),
            kdmeFile);
    throw EKDMException("无法写入工作副本 " + target + "：" + std::strerror(copy.TargetError),
                        kdmeFile);
}

std::string ReplacePath(std::string message, const std::string& path, const std::string& shown)
{
    for (auto at = message.find(path); at != std::string::npos;
         at = message.find(path, at + shown.size())) {
        message.replace(at, path.size(), shown);
    }
    return message;
}

// The engine read the working copy; the user knows the file they chose.
EKDMEngine NamingChosenFile(const EKDMEngine& error, const std::string& workingCopy,
                            const std::string& chosen)
{
    std::string message = ReplacePath(error.what(), workingCopy, chosen);
    // The grid's checks of the records do not know the file.
    if (message.find(chosen) == std::string::npos)
        message = "工程文件 " + chosen + " 无效：" + message;
    return EKDMEngine(message, error.ErrorCode());
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

TDocumentPlaces TDocumentPlaces::Default()
{
    return {ProgramFile(ProjectTemplateName), WorkingCopyFolder()};
}

TProjectDocument::TProjectDocument(IProjectDocumentHost& host, std::string workingCopy)
    : Host(host), WorkingCopyPath(std::move(workingCopy)), SavedFileName(WorkingCopyPath)
{
}

struct TProjectDocument::TCoverSource {
    TSiteBoundary Boundary;
    TGridPlacement Placement;
    int Rows = 0, Cols = 0;

    bool operator==(const TCoverSource& o) const
    {
        return Boundary == o.Boundary && Placement.OriginEasting == o.Placement.OriginEasting &&
               Placement.OriginNorthing == o.Placement.OriginNorthing &&
               Placement.RotationDegrees == o.Placement.RotationDegrees &&
               Placement.SideLength == o.Placement.SideLength && Rows == o.Rows && Cols == o.Cols;
    }
};

TProjectDocument::~TProjectDocument()
{
    // The dispatcher lets go of the tables before the grid and the model go.
    Changes.reset();
    SquareGrid.reset();
}

std::unique_ptr<TProjectDocument> TProjectDocument::New(IProjectDocumentHost& host,
                                                        const TDocumentPlaces& places,
                                                        const std::string& name, int colCount,
                                                        int rowCount, int sideLength,
                                                        std::time_t created)
{
    return Create(host, places, places.TemplateFile, TMode::New,
                  {name, colCount, rowCount, sideLength}, created);
}

std::unique_ptr<TProjectDocument> TProjectDocument::Open(IProjectDocumentHost& host,
                                                         const TDocumentPlaces& places,
                                                         const std::string& fileName,
                                                         std::time_t created)
{
    return Create(host, places, fileName, TMode::Open, {}, created);
}

std::unique_ptr<TProjectDocument> TProjectDocument::Recover(IProjectDocumentHost& host,
                                                            const TDocumentPlaces& places,
                                                            const std::string& foundCopy,
                                                            std::time_t created)
{
    return Create(host, places, foundCopy, TMode::Recover, {}, created);
}

std::unique_ptr<TProjectDocument> TProjectDocument::Create(IProjectDocumentHost& host,
                                                           const TDocumentPlaces& places,
                                                           const std::string& source, TMode mode,
                                                           const TNewGrid& newGrid,
                                                           std::time_t created)
{
    std::string workingCopy = ClaimWorkingCopy(places.WorkingFolder, created);
    auto document = std::unique_ptr<TProjectDocument>(new TProjectDocument(host, workingCopy));
    // No half-open project, and no broken copy offered for recovery at the next start.
    auto discard = [&] {
        document.reset();
        DeleteWorkingCopy(workingCopy);
    };
    try {
        // Its messages name the right files already.
        if (mode == TMode::New)
            CopyOver(source, workingCopy, "工程模板", MaxTemplateBytes);
        else
            CopyOver(source, workingCopy, mode == TMode::Open ? "工程文件" : "工作副本",
                     std::numeric_limits<std::uint64_t>::max());
    } catch (...) {
        discard();
        throw;
    }
    try {
        document->OpenWorkingCopy(mode, source, newGrid);
    } catch (const EKDMEngine& e) {
        discard();
        // Errors of the engine itself (a library that cannot be loaded) are not about the
        // file, and a new project's file is the template.
        if (mode == TMode::New || e.ErrorCode() != kdmeFile)
            throw;
        throw NamingChosenFile(e, workingCopy, source);
    } catch (...) {
        discard();
        throw;
    }
    return document;
}

void TProjectDocument::OpenWorkingCopy(TMode mode, const std::string& source,
                                       const TNewGrid& newGrid)
{
    if (!FileExists(WorkingCopyPath)) {
        throw EKDMException("[" + ModelComponentName + "]属性设置错误，文件[" + WorkingCopyPath +
                            "]不存在");
    }
    TProjectFileLoad load = LoadProjectFile(WorkingCopyPath, false);
    ProjectModel = load.Model;
    // The user knows the file they chose, not its working copy.
    for (const auto& note : load.Notes) Notes.push_back(ReplacePath(note, WorkingCopyPath, source));
    if (mode == TMode::New) {
        CheckTemplateIsEmpty(source);
        SquareGrid = TSquareGrid::CreateNew(ProjectModel, newGrid.Name, newGrid.Rows, newGrid.Cols,
                                            newGrid.Side);
    } else {
        SquareGrid = TSquareGrid::Create(ProjectModel);
    }
    RefreshCover();
    Changes = std::make_unique<TGridChangeDispatcher>(*SquareGrid);
    // First of the subscribers, so that every view sees the project modified.
    ModifiedMark = Changes->Subscribe([this](const TGridChange&) { IsModified = true; });

    switch (mode) {
        case TMode::New:
            break;
        case TMode::Open:
            SquareGrid->SetSavePath(AbsolutePath(source));
            SavedFileName = SquareGrid->SavePath();
            break;
        case TMode::Recover:
            SavedFileName = SquareGrid->SavePath();
            if (SavedFileName.empty())
                SavedFileName = WorkingCopyPath;
            ReplayJournal(source);
            break;
    }
    // The open project's journal starts from the copy on disk; a new or recovered
    // project's copy is written first, and so is an opened one that was upgraded or
    // repaired, so that the journal applies to the project as it now is.
    if (mode == TMode::Open && Notes.empty())
        StartJournal();
    else
        WriteWorkingCopy();
    if (mode == TMode::New)
        CheckReadsBack(WorkingCopyPath);
    // Shown: whatever opening wrote is not an unsaved change, but a restored project's
    // content was never saved.
    IsModified = mode == TMode::Recover;
}

// A template is a project without records: one that has some (a project file put in its
// place) would give the new project a second project record and squares twice over.
void TProjectDocument::CheckTemplateIsEmpty(const std::string& templateFile) const
{
    auto database = ProjectModel->DatabaseAt(0);
    for (int t = 0; t < database->TableCount(); ++t) {
        auto table = database->TableAt(t);
        if (table->RecordCount() > 0) {
            throw EKDMEngine("项目模板 " + templateFile + " 不是空的模板：表 " + table->Name() +
                                 " 已有 " + std::to_string(table->RecordCount()) + " 个记录",
                             kdmeFile);
        }
    }
}

// A new project is only reported made once its file is known to open.
void TProjectDocument::CheckReadsBack(const std::string& fileName) const
{
    try {
        TSquareGrid::Create(LoadProjectFile(fileName, true).Model);
    } catch (const EKDMException& e) {
        throw EKDMEngine(std::string("新建的工程无法读回：") + e.what(), kdmeFile);
    }
}

void TProjectDocument::WriteModel(const std::string& fileName)
{
    KDMEngine()->CreateWriter()->SaveToFile(fileName, ProjectModel.Get(), true, true);
}

void TProjectDocument::WriteWorkingCopy()
{
    Journal.reset();
    WriteModel(WorkingCopyPath);
    StartJournal();
}

void TProjectDocument::StartJournal()
{
    Journal = TEditJournal::Start(WorkingCopyPath, ++JournalGeneration);
    JournalDepth = 0;
}

void TProjectDocument::ReplayJournal(const std::string& foundCopy)
{
    auto content = ReadJournal(foundCopy);
    if (!content)
        return;
    JournalNote = content->Stopped;
    Replaying = true;
    std::vector<std::unique_ptr<TProjectCommand>> applied;
    for (auto& entry : content->Entries) {
        try {
            if (entry.Command) {
                Execute(*entry.Command);
                applied.push_back(std::move(entry.Command));
            } else if (!applied.empty()) {
                Undo(*applied.back());
                applied.pop_back();
            } else {
                JournalNote = "撤销的命令不在日志中";
                break;
            }
        } catch (const std::exception& e) {
            // The edits after it were made on a project this one no longer equals.
            JournalNote = e.what();
            break;
        }
        ++ReplayedEntries;
    }
    Replaying = false;
}

void TProjectDocument::Journalize(const std::function<void(TEditJournal&)>& append)
{
    try {
        if (Journal) {
            append(*Journal);
            return;
        }
    } catch (const std::exception& e) {
        JournalNote = e.what();
    }
    // No journal to take it (the copy was dropped, or the disk refused the entry): the
    // whole copy then keeps the edit.
    try {
        WriteWorkingCopy();
    } catch (const std::exception& e) {
        JournalNote = e.what();
    }
}

bool TProjectDocument::SaveFile()
{
    if (NeverSaved())
        return SaveAsANewFile(SaveTitle);
    WriteModel(SavedFileName);
    WriteWorkingCopy();
    IsModified = false;
    return true;
}

bool TProjectDocument::SaveAsANewFile(const std::string& title)
{
    TSaveFileRequest request;
    request.Title = title;
    if (!NeverSaved())
        request.InitialFile = SavedFileName;
    std::optional<std::string> chosen = Host.ChooseSaveFile(request);
    if (!chosen || chosen->empty())
        return false;
    // The file carries its own path, so opening it and saving again needs no dialog.
    std::string path = AbsolutePath(*chosen);
    std::string oldSavePath = SquareGrid->SavePath();
    bool wasModified = IsModified;
    SquareGrid->SetSavePath(path);
    try {
        WriteModel(path);
    } catch (...) {
        // Not saved there: the project must not claim that path as its own.
        SquareGrid->SetSavePath(oldSavePath);
        IsModified = wasModified;
        throw;
    }
    WriteWorkingCopy();
    SavedFileName = path;
    IsModified = false;
    return true;
}

void TProjectDocument::SaveWorkingCopy()
{
    WriteWorkingCopy();
}

std::string TProjectDocument::CloseQuestion() const
{
    return "'" + SquareGrid->Name() + "'" + "尚未保存，退出前要保存吗？";
}

bool TProjectDocument::CloseQuery()
{
    bool canClose = true;
    if (IsModified || NeverSaved()) {
        switch (Host.AskYesNoCancel(CloseQuestion(), CloseCaption)) {
            case TQuestionAnswer::Cancel:
                canClose = false;
                break;
            case TQuestionAnswer::Yes:
                canClose = SaveFile();
                break;
            case TQuestionAnswer::No:
                Journal.reset();
                DeleteWorkingCopy(WorkingCopyPath);
                break;
        }
    }
    if (!IsModified && FileExists(WorkingCopyPath)) {
        Journal.reset();
        DeleteWorkingCopy(WorkingCopyPath);
    }
    return canClose;
}

void TProjectDocument::Execute(TProjectCommand& command)
{
    if (command.Done)
        throw std::logic_error("命令已经执行");
    if (command.Log) {
        Replay(command, [&] { command.Log->Redo(); });
    } else {
        IKDMModel* model = ProjectModel.Get();
        // Outside the update scope: the totals it writes when it ends are told with the
        // edit, as one change.
        TGridChangeDispatcher::TBatch told(*Changes);
        TKDMPtr<IKDMChangeLog> log = model->StartChangeLog();
        try {
            TKDMUpdateScope update(model);
            command.Apply(*this);
            if (command.MovesSite() && RefreshCover())
                SquareGrid->CalculateAll();
            // Recomputed inside the update scope, as one batch of writes.
            Changes->Settle();
            // The slopes follow the heights along the site's edge.
            UpdateSlopeVolumes(*SquareGrid);
        } catch (...) {
            model->StopChangeLog();
            Replay(command, [&] { log->Undo(); });
            throw;
        }
        model->StopChangeLog();
        command.Log = std::move(log);
    }
    command.Done = true;
    if (Replaying)
        return;
    Journalize([&](TEditJournal& journal) { journal.AppendCommand(command); });
    ++JournalDepth;
}

void TProjectDocument::Undo(TProjectCommand& command)
{
    if (!command.Done || !command.Log)
        throw std::logic_error("命令尚未执行，无法撤销");
    Replay(command, [&] { command.Log->Undo(); });
    command.Done = false;
    if (Replaying)
        return;
    if (JournalDepth > 0) {
        Journalize([&](TEditJournal& journal) { journal.AppendUndo(); });
        --JournalDepth;
    } else {
        // The command came before the journal: the copy itself takes the undo.
        Journalize([](TEditJournal&) { throw std::runtime_error("日志中没有该命令"); });
    }
}

bool TProjectDocument::RefreshCover()
{
    TSquareGrid& grid = *SquareGrid;
    auto source = std::make_unique<TCoverSource>();
    source->Boundary = ReadSiteBoundary(*ProjectModel);
    source->Placement = {grid.OriginEasting(), grid.OriginNorthing(), grid.Rotation(),
                         static_cast<double>(grid.SideLength())};
    source->Rows = grid.RowCount();
    source->Cols = grid.ColCount();
    if (CoverSource && *source == *CoverSource)
        return false;
    CoverSource = std::move(source);
    if (CoverSource->Boundary.Empty())
        grid.SetCover(nullptr);
    else
        grid.SetCover(std::make_shared<TBoundaryCover>(
            SiteAreaInGridUnits(CoverSource->Boundary, CoverSource->Placement), CoverSource->Rows,
            CoverSource->Cols));
    return true;
}

void TProjectDocument::Replay(TProjectCommand& command, const std::function<void()>& replay)
{
    TGridChangeDispatcher::TBatch batch(*Changes);
    {
        TGridChangeDispatcher::TReplay quiet(*Changes);
        replay();
    }
    // The records put back hold the volumes under the cover they had; the cover object
    // beside them follows.
    if (command.MovesSite())
        RefreshCover();
    // Inside the batch: the squares' child objects follow their records before the
    // views are told of the change.
    command.Replayed(*this);
}
