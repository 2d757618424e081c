// An open project: its model loaded from a working copy, the grid over it, and the steps
// by which it is created, opened, restored, saved and closed. It has no windows; the
// project window owns one and answers its questions through IProjectDocumentHost.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GridChangeDispatcher.h"
#include "KDMInterface.h"
#include "ProjectDocumentHost.h"

class TSquareGrid;
class TProjectCommand;
class TEditJournal;

// Where a document finds the template and keeps its working copy.
struct TDocumentPlaces {
    std::string TemplateFile;   // the project template "Original"
    std::string WorkingFolder;  // with a trailing '/'

    // The program's template and WorkingCopyFolder().
    static TDocumentPlaces Default();
};

class TProjectDocument {
public:
    // A new project from the template, written to its working copy at once.
    static std::unique_ptr<TProjectDocument> New(IProjectDocumentHost& host,
                                                 const TDocumentPlaces& places,
                                                 const std::string& name, int colCount,
                                                 int rowCount, int sideLength,
                                                 std::time_t created = std::time(nullptr));
    // A project file; the file's own path becomes its SavePath, so a moved file saves
    // where it now is.
    static std::unique_ptr<TProjectDocument> Open(IProjectDocumentHost& host,
                                                  const TDocumentPlaces& places,
                                                  const std::string& fileName,
                                                  std::time_t created = std::time(nullptr));
    // A working copy left behind by an abnormal end, copied to a new working copy; marked
    // modified, and never saved when it carries no SavePath. The caller deletes the
    // copies it found.
    static std::unique_ptr<TProjectDocument> Recover(IProjectDocumentHost& host,
                                                     const TDocumentPlaces& places,
                                                     const std::string& foundCopy,
                                                     std::time_t created = std::time(nullptr));

    // Leaves the working copy on disk: only the close query decides to delete it, so a
    // project lost any other way is offered for recovery.
    ~TProjectDocument();
    TProjectDocument(const TProjectDocument&) = delete;
    TProjectDocument& operator=(const TProjectDocument&) = delete;

    IKDMModel* Model() const { return ProjectModel.Get(); }
    TSquareGrid& Grid() const { return *SquareGrid; }
    // Bracket many-field edits (a matrix node, clearing the design) in its batches.
    TGridChangeDispatcher& Dispatcher() const { return *Changes; }
    const std::string& WorkingCopy() const { return WorkingCopyPath; }
    const std::string& FileName() const { return SavedFileName; }
    bool Modified() const { return IsModified; }
    void SetModified(bool value) { IsModified = value; }
    // Still on its working copy: Save asks for a name.
    bool NeverSaved() const { return SavedFileName == WorkingCopyPath; }

    // Runs a command (ProjectCommand.h): its first run, or its redo after Undo. One batch,
    // one recomputation; a command that fails has changed nothing when it raises.
    void Execute(TProjectCommand& command);
    // Takes back a command applied last of those still applied.
    void Undo(TProjectCommand& command);

    // What opening repaired or upgraded in the file (see LoadProjectFile), naming the file
    // the user chose; the window and the batch tool show them as warnings.
    const std::vector<std::string>& OpenNotes() const { return Notes; }

    // Tells the handler of every edit, after the document has marked itself modified.
    [[nodiscard]] TGridChangeSubscription Subscribe(TGridChangeHandler handler)
    {
        return Changes->Subscribe(std::move(handler));
    }

    // Save: to the file name, or through Save As with the title "保存" when the project
    // has never been saved. False when the dialog was cancelled.
    bool SaveFile();
    // Save As: asks for a path with the given title; false, with nothing changed, when
    // cancelled.
    bool SaveAsANewFile(const std::string& title);
    // Writes the working copy, modified or not (the periodic save), and starts its
    // journal anew.
    void SaveWorkingCopy();

    // After Recover: the journal entries replayed onto the copy found, and why the
    // journal was not read to its end (a torn last entry), empty when it was. Later, the
    // last failure to journal an edit.
    std::size_t RecoveredEdits() const { return ReplayedEntries; }
    const std::string& JournalProblem() const { return JournalNote; }

    // The question asked before closing an unsaved project.
    std::string CloseQuestion() const;
    // The close query: asks when the project is unsaved, saves on Yes, drops the working
    // copy on No. True when the project may close. A project found unmodified loses its
    // working copy even when it stays open; the next periodic save writes it again.
    bool CloseQuery();

    // How often the project window writes the working copy.
    static constexpr int PeriodicSaveMs = 600000;
    inline static const std::string ModelComponentName = "mdlEWC";
    inline static const std::string SaveTitle = "保存";
    inline static const std::string SaveAsTitle = "另存为";
    inline static const std::string CloseCaption = "提示";

private:
    enum class TMode { New, Open, Recover };
    struct TNewGrid {
        std::string Name;
        int Cols = 0, Rows = 0, Side = 0;
    };

    TProjectDocument(IProjectDocumentHost& host, std::string workingCopy);
    static std::unique_ptr<TProjectDocument> Create(IProjectDocumentHost& host,
                                                    const TDocumentPlaces& places,
                                                    const std::string& source, TMode mode,
                                                    const TNewGrid& newGrid, std::time_t created);
    void OpenWorkingCopy(TMode mode, const std::string& source, const TNewGrid& newGrid);
    void WriteModel(const std::string& fileName);
    // Puts records back from a change log without recomputing them, then lets the
    // command bring back what the records alone do not hold; one change told.
    void Replay(TProjectCommand& command, const std::function<void()>& replay);
    // The working copy written and its journal started anew.
    void WriteWorkingCopy();
    void StartJournal();
    void ReplayJournal(const std::string& foundCopy);
    // Appends to the journal, or writes the whole copy when that fails.
    void Journalize(const std::function<void(TEditJournal&)>& append);

    void CheckTemplateIsEmpty(const std::string& templateFile) const;
    // Builds the squares' cover from the boundary kept in the records and the grid's
    // place, when either changed since the last time; true when it did.
    bool RefreshCover();
    void CheckReadsBack(const std::string& fileName) const;

    IProjectDocumentHost& Host;
    std::string WorkingCopyPath;
    std::string SavedFileName;
    bool IsModified = false;
    std::vector<std::string> Notes;
    TKDMPtr<IKDMModel> ProjectModel;
    std::unique_ptr<TSquareGrid> SquareGrid;
    std::unique_ptr<TGridChangeDispatcher> Changes;
    std::unique_ptr<TEditJournal> Journal;
    std::uint64_t JournalGeneration = 0;
    std::size_t JournalDepth = 0;  // commands applied since the journal started
    std::size_t ReplayedEntries = 0;
    std::string JournalNote;
    bool Replaying = false;  // journal entries are not journalled again
    TGridChangeSubscription ModifiedMark;
    // What the grid's cover was built from.
    struct TCoverSource;
    std::unique_ptr<TCoverSource> CoverSource;
};
