/*
 * Tests a project document from creation to close through the shared fixture, which queues the
 * host's answers in Host.Answers and Host.SaveAnswers and records what was asked in Host.Questions
 * and Host.SaveRequests. A new project is written at once to a working copy named after its
 * creation time, and every later save, cancel or failure is checked against that copy, the chosen
 * file and the folders that hold them. CloseQuery, SaveFile and SaveAsANewFile each consume the
 * queued answers, so each test sets them just before the call. Recovery from a copy left behind,
 * and files that must not open, are tested the same way, and each must leave no stray working
 * copy.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "DocumentTestSupport.h"
#include "HostileFiles.h"
#include "SingleSquare.h"

namespace fs = std::filesystem;

namespace {

// The exact close question for a new project, whose grid carries the same name that the first test
// reads back from disk.
const std::string CloseText = "'场地一'尚未保存，退出前要保存吗？";

// TDocumentFixture supplies New, Open, SavedProject, Host, Files, Working and WorkingCopies to
// every test below.
class ProjectDocumentTest : public ::testing::Test, protected TDocumentFixture {};

TEST_F(ProjectDocumentTest, NewProjectLivesOnItsWorkingCopyUntilSaved)
{
    // New takes columns before rows: 3 columns and 2 rows here, as the grid checks below show.
    auto document = New(3, 2);
    ASSERT_EQ(WorkingCopies().size(), 1u);
    EXPECT_EQ(document->WorkingCopy(), WorkingCopies()[0]);
    // Until its first save, the document's file name is its working copy; being created is not an
    // edit, so it is not modified.
    EXPECT_EQ(document->FileName(), document->WorkingCopy());
    EXPECT_TRUE(document->NeverSaved());
    EXPECT_FALSE(document->Modified());
    EXPECT_EQ(document->Grid().RowCount(), 2);
    EXPECT_EQ(document->Grid().ColCount(), 3);

    // Written at once: the copy on disk already holds the grid.
    auto onDisk = TTestGrid::Load(document->WorkingCopy());
    EXPECT_EQ(onDisk.Grid->RowCount(), 2);
    EXPECT_EQ(onDisk.Grid->ColCount(), 3);
    EXPECT_EQ(onDisk.Grid->Name(), "场地一");
}

TEST_F(ProjectDocumentTest, WorkingCopyIsNamedAfterTheCreationTime)
{
    std::time_t when = std::time(nullptr);
    auto document = New(3, 2, when);
    // The stamp is computed from the same time value given to New, so the expected name cannot
    // drift by a second.
    EXPECT_EQ(fs::path(document->WorkingCopy()).filename().string(),
              "tmp" + WorkingCopyStamp(when) + ".tmpdb");
}

TEST_F(ProjectDocumentTest, ProjectsCreatedInOneSecondKeepSeparateWorkingCopies)
{
    std::time_t when = std::time(nullptr);
    auto first = New(3, 2, when);
    auto second = New(4, 1, when);
    ASSERT_NE(first->WorkingCopy(), second->WorkingCopy());
    // A second project in the same second gets the suffix _2 rather than reusing the first one's
    // file.
    EXPECT_EQ(fs::path(second->WorkingCopy()).filename().string(),
              "tmp" + WorkingCopyStamp(when) + "_2.tmpdb");
    // Saving the second project's copy must leave the first one's copy alone; the column counts 3
    // and 4 tell the two files apart.
    second->Grid().SetH0("50");
    second->SaveWorkingCopy();
    EXPECT_EQ(TTestGrid::Load(first->WorkingCopy()).Grid->ColCount(), 3);
    EXPECT_EQ(TTestGrid::Load(second->WorkingCopy()).Grid->ColCount(), 4);
}

TEST_F(ProjectDocumentTest, ChangesMarkModifiedAndAreRecomputed)
{
    // SeenModified starts true and is ANDed on every notification, so a single notification that
    // arrives before the document is marked modified turns it false for good.
    struct TCounter {
        int Modified = 0, Labels = 0;
        bool SeenModified = true;
        void Changed(const TGridChange& change, const TProjectDocument& document)
        {
            ++Modified;
            // A change that carries project fields counts as one that updated the project's
            // totals.
            Labels += change.ProjectFields.empty() ? 0 : 1;
            SeenModified = SeenModified && document.Modified();
        }
    } listener;
    auto document = New(1, 1);
    auto subscription = document->Subscribe(
        [&](const TGridChange& change) { listener.Changed(change, *document); });
    auto& grid = document->Grid();
    grid.SetH0("10");
    for (int i = 1; i <= 2; ++i) {
        // A 1 x 1 grid has node rows and columns 1 and 2, so these loops set all four corners.
        for (int j = 1; j <= 2; ++j) grid.SetNodeNatural(i, j, "9");
    }
    EXPECT_TRUE(document->Modified());
    EXPECT_GT(listener.Modified, 0);
    EXPECT_GT(listener.Labels, 0);
    EXPECT_TRUE(listener.SeenModified) << "the document is marked before its views hear";
    // 20 m x 20 m filled by 1 m everywhere.
    EXPECT_DOUBLE_EQ(grid.FillingVolume(), 400.0);
}

TEST_F(ProjectDocumentTest, NewProjectClosedUnchangedStillAsksAndNoDeletesItsCopy)
{
    auto document = New();
    // An unmodified new project is still asked about, because it was never saved; No closes it and
    // deletes its working copy.
    Host.Answers = {TQuestionAnswer::No};
    EXPECT_TRUE(document->CloseQuery());
    ASSERT_EQ(Host.Questions.size(), 1u);
    EXPECT_EQ(Host.Questions[0].Text, CloseText);
    EXPECT_EQ(Host.Questions[0].Caption, "提示");
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(ProjectDocumentTest, CloseAnsweredCancelKeepsTheProject)
{
    auto document = New();
    document->Grid().SetH0("12.5");
    ASSERT_TRUE(document->Modified());
    Host.Answers = {TQuestionAnswer::Cancel};
    // Cancel makes CloseQuery return false and leaves the project, its modified state and its copy
    // as they were.
    EXPECT_FALSE(document->CloseQuery());
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(WorkingCopies().size(), 1u);
}

TEST_F(ProjectDocumentTest, CloseAnsweredYesSavesAndClosesOnlyWhenSaved)
{
    auto document = New();
    document->Grid().SetH0("12.5");

    // Yes, then the save dialog is cancelled: the project stays open and unsaved.
    Host.Answers = {TQuestionAnswer::Yes};
    // A null save answer stands for the user cancelling the save dialog.
    Host.SaveAnswers = {std::nullopt};
    EXPECT_FALSE(document->CloseQuery());
    EXPECT_EQ(Host.SaveRequests.back().Title, "保存");
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(WorkingCopies().size(), 1u);

    // Each call consumes its answers, so both queues are filled again before the second close.
    Host.Answers = {TQuestionAnswer::Yes};
    Host.SaveAnswers = {Files.File("kept.ewcdb")};
    EXPECT_TRUE(document->CloseQuery());
    // Once the save succeeds, the close goes on and removes the working copy.
    EXPECT_TRUE(WorkingCopies().empty());
    EXPECT_EQ(TTestGrid::Load(Files.File("kept.ewcdb")).Grid->H0(), "12.5");
}

TEST_F(ProjectDocumentTest, SaveAsAsksWithTheProjectFileDialog)
{
    auto document = New();
    Host.SaveAnswers = {Files.File("a.ewcdb")};
    ASSERT_TRUE(document->SaveAsANewFile("另存为"));
    ASSERT_EQ(Host.SaveRequests.size(), 1u);
    const TSaveFileRequest& request = Host.SaveRequests[0];
    EXPECT_EQ(request.Title, "另存为");
    EXPECT_EQ(request.Filter, "EWC工程文件(*.ewcdb)|*.ewcdb");
    EXPECT_EQ(request.DefaultExt, ".ewcdb");
    EXPECT_TRUE(request.OverwritePrompt);
    EXPECT_TRUE(request.HideReadOnly);
    // A project that was never saved offers no initial file name in the dialog.
    EXPECT_TRUE(request.InitialFile.empty());

    document->Grid().SetH0("3");
    Host.SaveAnswers = {Files.File("b.ewcdb")};
    ASSERT_TRUE(document->SaveAsANewFile("另存为"));
    // On a later Save As, the dialog starts from the file the project was last saved to.
    EXPECT_EQ(Host.SaveRequests[1].InitialFile, Files.File("a.ewcdb"));
}

TEST_F(ProjectDocumentTest, SaveAsWritesItsOwnPathIntoTheFileAndTheWorkingCopy)
{
    auto document = New();
    document->Grid().SetH0("7.25");
    std::string file = Files.File("site.ewcdb");
    Host.SaveAnswers = {file};
    ASSERT_TRUE(document->SaveAsANewFile("另存为"));
    EXPECT_EQ(document->FileName(), file);
    EXPECT_FALSE(document->NeverSaved());
    EXPECT_FALSE(document->Modified());
    // The saved file records its own path as its save path.
    EXPECT_EQ(TTestGrid::Load(file).Grid->SavePath(), file);
    EXPECT_EQ(TTestGrid::Load(file).Grid->H0(), "7.25");
    // After Save As, the working copy matches the saved file byte for byte.
    EXPECT_EQ(ReadBytes(document->WorkingCopy()), ReadBytes(file));

    // Opened again, Save writes back to that path without a dialog.
    document.reset();
    auto reopened = Open(file);
    EXPECT_FALSE(reopened->Modified());
    EXPECT_EQ(reopened->FileName(), file);
    reopened->Grid().SetH0("8");
    EXPECT_TRUE(reopened->Modified());
    ASSERT_TRUE(reopened->SaveFile());
    // The request count is still one, so Save on an opened file asked no dialog.
    EXPECT_EQ(Host.SaveRequests.size(), 1u);
    EXPECT_FALSE(reopened->Modified());
    EXPECT_EQ(TTestGrid::Load(file).Grid->H0(), "8");
    EXPECT_EQ(TTestGrid::Load(reopened->WorkingCopy()).Grid->H0(), "8");
}

TEST_F(ProjectDocumentTest, CancelledSaveDialogChangesNothing)
{
    std::string file = SavedProject();
    auto opened = Open(file);
    opened->Grid().SetH0("1");
    auto fresh = New();
    fresh->Grid().SetH0("2");
    // Both folders are recorded so the test can show that a cancelled dialog wrote nothing
    // anywhere.
    auto workingBefore = FolderContent(Working.File(""));
    auto filesBefore = FolderContent(Files.File(""));

    // The cancel is checked on an opened file and on a never-saved project alike: name, save path
    // and modified state must all stay as they were.
    for (auto* document : {opened.get(), fresh.get()}) {
        std::string name = document->FileName();
        std::string savePath = document->Grid().SavePath();
        Host.SaveAnswers = {std::nullopt};
        EXPECT_FALSE(document->SaveAsANewFile("另存为"));
        EXPECT_EQ(document->FileName(), name);
        EXPECT_EQ(document->Grid().SavePath(), savePath);
        EXPECT_TRUE(document->Modified());
    }
    // The never-saved one goes through the dialog on Save as well.
    Host.SaveAnswers = {std::nullopt};
    EXPECT_FALSE(fresh->SaveFile());
    EXPECT_TRUE(fresh->Modified());
    EXPECT_EQ(FolderContent(Working.File("")), workingBefore);
    EXPECT_EQ(FolderContent(Files.File("")), filesBefore);
}

TEST_F(ProjectDocumentTest, FailedSaveAsKeepsTheProjectAsItWas)
{
    std::string file = SavedProject();
    auto document = Open(file);
    Host.SaveAnswers = {Files.File("no-such-folder/elsewhere.ewcdb")};
    // The chosen folder does not exist, so the save throws EKDMEngine; the document must keep its
    // old name, save path and unmodified state, and no folder may be created.
    EXPECT_THROW(document->SaveAsANewFile("另存为"), EKDMEngine);
    EXPECT_EQ(document->FileName(), file);
    EXPECT_EQ(document->Grid().SavePath(), file);
    EXPECT_FALSE(document->Modified());
    EXPECT_FALSE(fs::exists(Files.File("no-such-folder")));
}

TEST_F(ProjectDocumentTest, ReadOnlyFileIsKeptAndItsProjectSavesElsewhere)
{
    std::string file = SavedProject();
    // The file is made read-only for everyone before it is opened.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadBytes(file);
    auto document = Open(file);
    document->Grid().SetH0("12.5");

    try {
        document->SaveFile();
        // Reached only when SaveFile returns instead of throwing, and recorded as a failure
        // without stopping the test.
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const EKDMEngine& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        // The error names the file and contains the read-only wording.
        EXPECT_NE(std::string(e.what()).find("只读"), std::string::npos) << e.what();
    }
    // The failed save must not have touched a single byte of the file.
    EXPECT_EQ(ReadBytes(file), before);

    // Its working copy is the program's own, writable whatever the file's permissions.
    std::string elsewhere = Files.File("copy.ewcdb");
    Host.SaveAnswers = {elsewhere};
    ASSERT_TRUE(document->SaveAsANewFile("另存为"));
    EXPECT_EQ(TTestGrid::Load(elsewhere).Grid->H0(), "12.5");
    EXPECT_NO_THROW(document->SaveWorkingCopy());
}

TEST_F(ProjectDocumentTest, MovedFileOpensAndSavesAtItsNewPlace)
{
    std::string file = SavedProject("old.ewcdb");
    std::string moved = Files.File("moved.ewcdb");
    // The file still stores its old path inside, so Open must take the path it was opened from.
    fs::rename(file, moved);

    auto document = Open(moved);
    EXPECT_EQ(document->Grid().SavePath(), moved);
    EXPECT_EQ(document->FileName(), moved);
    EXPECT_FALSE(document->Modified());
    ASSERT_TRUE(document->SaveFile());
    // Saving must not bring back a file at the old path.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(TTestGrid::Load(moved).Grid->SavePath(), moved);
}

TEST_F(ProjectDocumentTest, OpenTakesARelativePathAsAnAbsoluteOne)
{
    std::string file = SavedProject();
    auto before = fs::current_path();
    fs::current_path(Files.File(""));
    std::unique_ptr<TProjectDocument> document;
    EXPECT_NO_THROW(document = Open("site.ewcdb"));
    // The working directory is restored before the ASSERT below, which would return early and
    // leave every later test in the files folder.
    fs::current_path(before);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->FileName(), file);
}

TEST_F(ProjectDocumentTest, SavedUnmodifiedProjectClosesWithoutAskingAndDropsItsCopy)
{
    std::string file = SavedProject();
    auto document = Open(file);
    std::string copy = document->WorkingCopy();
    // A saved, unmodified project closes without a question and deletes its working copy, while
    // its file stays.
    EXPECT_TRUE(document->CloseQuery());
    EXPECT_TRUE(Host.Questions.empty());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(ProjectDocumentTest, ModifiedProjectAnsweredNoLeavesTheFileAsSaved)
{
    std::string file = SavedProject();
    std::string saved = ReadBytes(file);
    auto document = Open(file);
    document->Grid().SetH0("99");
    Host.Answers = {TQuestionAnswer::No};
    EXPECT_TRUE(document->CloseQuery());
    EXPECT_TRUE(WorkingCopies().empty());
    // Answering No discards the edit: the working copy goes and the file keeps its saved bytes.
    EXPECT_EQ(ReadBytes(file), saved);
}

TEST_F(ProjectDocumentTest, PeriodicSaveWritesOnlyTheWorkingCopy)
{
    std::string file = SavedProject();
    std::string saved = ReadBytes(file);
    auto document = Open(file);
    document->Grid().SetH0("42");
    document->SaveWorkingCopy();
    // Writing only the working copy is not a save, so the project stays modified and its file
    // stays unchanged.
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(TTestGrid::Load(document->WorkingCopy()).Grid->H0(), "42");
    EXPECT_EQ(ReadBytes(file), saved);
}

TEST_F(ProjectDocumentTest, RecoveredCopyWithoutSavePathCountsAsNeverSaved)
{
    auto lost = New();
    lost->Grid().SetH0("5.5");
    lost->SaveWorkingCopy();
    std::string found = lost->WorkingCopy();
    lost.reset();  // an abnormal end leaves the copy behind
    ASSERT_TRUE(fs::exists(found));

    // Recover opens the found copy under a new working-copy name, and the project counts as
    // modified.
    auto document = TProjectDocument::Recover(Host, Places(), found);
    EXPECT_NE(document->WorkingCopy(), found);
    EXPECT_TRUE(document->Modified());
    // The copy holds no save path, so the project counts as never saved and Save goes through the
    // Save dialog.
    EXPECT_TRUE(document->NeverSaved());
    EXPECT_EQ(document->Grid().H0(), "5.5");
    Host.SaveAnswers = {Files.File("rescued.ewcdb")};
    ASSERT_TRUE(document->SaveFile());
    EXPECT_EQ(Host.SaveRequests.back().Title, "保存");
    EXPECT_EQ(TTestGrid::Load(Files.File("rescued.ewcdb")).Grid->H0(), "5.5");
}

TEST_F(ProjectDocumentTest, RecoveredCopyOfASavedProjectSavesToItsFile)
{
    std::string file = SavedProject();
    auto lost = Open(file);
    lost->Grid().SetH0("6");
    lost->SaveWorkingCopy();
    std::string found = lost->WorkingCopy();
    lost.reset();

    auto document = TProjectDocument::Recover(Host, Places(), found);
    // This copy still records its save path, so Save writes back to that file without a dialog.
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(document->FileName(), file);
    ASSERT_TRUE(document->SaveFile());
    EXPECT_TRUE(Host.SaveRequests.size() == 1u);  // only the one of SavedProject
    EXPECT_EQ(TTestGrid::Load(file).Grid->H0(), "6");
}

TEST_F(ProjectDocumentTest, MissingTemplateNamesTheWorkingCopy)
{
    TDocumentPlaces places = Places();
    places.TemplateFile = Files.File("no-template");
    std::time_t when = std::time(nullptr);
    // The error names the working copy New would have created; it uses the same time value, so the
    // name is predictable.
    std::string expected = Working.File("tmp" + WorkingCopyStamp(when) + ".tmpdb");
    try {
        TProjectDocument::New(Host, places, "x", 2, 2, 20, when);
        FAIL() << "a project without its template";
    } catch (const EKDMException& e) {
        EXPECT_EQ(std::string(e.what()), "[mdlEWC]属性设置错误，文件[" + expected + "]不存在");
    }
    // The failed New leaves no working copy behind.
    EXPECT_TRUE(WorkingCopies().empty());
}

// Other failures than a missing source name the file that failed and the system's
// reason, never only the working copy the user has not heard of.
TEST_F(ProjectDocumentTest, CopyFailuresNameTheFileAndTheReason)
{
    // The size limit is one byte past 64 MiB: 64 << 20 is 67,108,864, so the file is 67,108,865
    // bytes, just over the limit the message states.
    const auto files = MakeHostileFiles(Files.Path(), (std::uint64_t{64} << 20) + 1);
    ASSERT_FALSE(files.empty());
    const std::string project = Files.File("saved.ewcdb");
    {
        auto document = New();
        Host.SaveAnswers = {project};
        ASSERT_TRUE(document->SaveAsANewFile(TProjectDocument::SaveAsTitle));
    }
    const auto before = WorkingCopies();
    for (const THostileFile& file : files) {
        SCOPED_TRACE(file.Name);
        TDocumentPlaces places = Places();
        places.TemplateFile = file.Path;
        try {
            TProjectDocument::New(Host, places, "x", 2, 2, 20);
            ADD_FAILURE() << "a new project from that template";
        } catch (const EKDMException& e) {
            // The file's Chinese tag picks the expected reason: the over-size text for the large
            // file, and the not-a-regular-file text for every other file.
            EXPECT_EQ(std::string(e.what()), "无法读取工程模板 " + file.Path + "：" +
                                                 (file.Chinese == std::string("超过")
                                                      ? "文件大小超过 64 MB 的上限"
                                                      : "不是普通文件（是文件夹、设备或管道）"));
        }
        // Files that are not regular files are also tried through Open, whose error must begin
        // with the prefix that names the file (rfind at 0 tests for a prefix).
        if (file.Chinese == std::string("不是普通文件")) {
            try {
                Open(file.Path);
                ADD_FAILURE() << "opened";
            } catch (const EKDMException& e) {
                EXPECT_EQ(std::string(e.what()).rfind("无法读取工程文件 " + file.Path + "：", 0),
                          0u)
                    << e.what();
            }
        }
        // Each failure must leave the working folder exactly as it was before the loop.
        EXPECT_EQ(WorkingCopies(), before);
    }

    // No room for the working copy: the copy and the system's reason are named.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process; once it is
    // ignored, the write fails with EFBIG instead.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    tiny.rlim_cur = 1024;
    // A current limit of 1024 bytes lets Open read the project but not write a full working copy.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string message;
    try {
        Open(project);
    } catch (const EKDMException& e) {
        message = e.what();
    }
    // The limit and the handler are restored before the checks, so later tests can write normally
    // even if a check fails.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    // If Open did not throw, the message stays empty and this prefix check fails.
    EXPECT_EQ(message.rfind("无法写入工作副本 " + Working.File("tmp"), 0), 0u) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(WorkingCopies(), before);
}

// A bad file to open: Content holds its literal bytes, or the marker template or missing, which
// the test turns into a template copy or no file at all.
struct TBadFile {
    const char* Name;
    std::string Content;
    // gtest prints the case by its name rather than by its content bytes.
    friend void PrintTo(const TBadFile& bad, std::ostream* out) { *out << bad.Name; }
};

class BadProjectFileTest : public ::testing::TestWithParam<TBadFile> {};

TEST_P(BadProjectFileTest, OpeningLeavesNoHalfOpenProject)
{
    // A local fixture gives this parameterized test the same folders and host as the tests above.
    TDocumentFixture fixture;
    std::string file = fixture.Files.File("bad.ewcdb");
    const TBadFile& bad = GetParam();
    if (bad.Content == "template") {
        fs::copy_file(ProgramFolder() + ProjectTemplateName, file);  // schema, no project record
    } else if (bad.Content == "missing") {
        // nothing there
    } else {
        std::ofstream(file, std::ios::binary) << bad.Content;
    }
    try {
        fixture.Open(file);
        FAIL() << bad.Name << " was opened";
    } catch (const EKDMException& e) {
        std::string message = e.what();
        if (bad.Content == "missing") {
            EXPECT_NE(message.find("[mdlEWC]属性设置错误"), std::string::npos) << message;
        } else {
            // The file the user chose is named, not the copy the engine read.
            EXPECT_NE(message.find(file), std::string::npos) << message;
            // The error must not mention a working copy, which ends in .tmpdb.
            EXPECT_EQ(message.find(".tmpdb"), std::string::npos) << message;
        }
    }
    // A failed open leaves no working copy, whatever the cause.
    EXPECT_TRUE(fixture.WorkingCopies().empty()) << bad.Name;
}

// The name generator makes each case show under its Name, such as Empty or TemplateWithoutProject.
INSTANTIATE_TEST_SUITE_P(Files, BadProjectFileTest,
                         ::testing::Values(TBadFile{"Missing", "missing"}, TBadFile{"Empty", ""},
                                           TBadFile{"Text", "not a project\n"},
                                           TBadFile{"TemplateWithoutProject", "template"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
