/*
 * Tests the application start-up: the single-instance lock, both in process and against the real
 * program run as a child process; the About box; files given at start; handing files to a running
 * instance; recovery of leftover working copies; command error reporting; and the calculator
 * launch. Each test keeps its lock and documents in a temporary folder. Scripted prompts answer
 * the dialogs and record what was shown. Tests that need the event loop poll with WaitUntil and
 * process events inside the condition.
 */
#include "EWCApplication.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "AboutFrm.h"
#include "ApplicationError.h"
#include "DesktopCalculator.h"
#include "KDMInterface.h"
#include "UiTestSupport.h"

namespace {

struct StartUpTest : ::testing::Test {
    TTempFolder Folder{"terrava-start"};
    TScriptedPromptsScope Scope;
    TScriptedPrompts& Prompts = Scope.Prompts;
    // The lock lives in the test's own temporary folder, so runs do not see each other's locks.
    std::string LockPath = Folder.File("EWC.lock");

    // The project template comes from the program folder, and documents go in the temporary folder
    // itself, named by File with an empty name.
    TDocumentPlaces Places() const
    {
        return {ProgramFolder() + ProjectTemplateName, Folder.File("")};
    }
};

// Polls up to 600 times at 50 ms, about 30 seconds, and returns true at the first success. It
// processes no events itself, so a caller that needs them must do that in the condition.
bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 600; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

// The first instance holds the lock and asks nothing. The second fails to start, gets no main
// window and shows only the warning.
TEST_F(StartUpTest, FirstInstanceGetsItsWindowsASecondOneOnlyTheWarning)
{
    TEWCApplication first(LockPath, Places());
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.MainForm());
    EXPECT_EQ(first.MainForm()->windowTitle(), "Terrava");
    ASSERT_TRUE(first.AboutBox());
    EXPECT_TRUE(Prompts.Shown.empty());

    TEWCApplication second(LockPath, Places());
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(second.MainForm(), nullptr);
    ASSERT_EQ(Prompts.Shown.size(), 1u);
    EXPECT_EQ(Prompts.Shown[0].Text, "程序已经运行");
    EXPECT_EQ(Prompts.Shown[0].Caption, "警告");
}

TEST_F(StartUpTest, ARunningProgramBlocksTheNextStartAndAKilledOneDoesNot)
{
    // The real program, with its lock in our folder.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program is expected to put its lock, named Terrava-EWC.lock, under XDG_RUNTIME_DIR,
    // which here is the test folder. The offscreen platform lets it run without a display.
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Folder.Path().string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(ProgramFolder() + "terrava"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    std::string lockPath = Folder.File("Terrava-EWC.lock");
    // The child takes its lock some time after it starts. Failing to acquire while HeldElsewhere
    // is true means another process holds it.
    ASSERT_TRUE(WaitUntil([&] {
        TInstanceLock probe(lockPath);
        return !probe.TryAcquire() && probe.HeldElsewhere();
    })) << "the program never took its lock";

    TEWCApplication second(lockPath, Places());
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(Prompts.Messages(), QStringList{"程序已经运行"});

    // SIGKILL leaves the lock file behind with no cleanup; the next start must still succeed, so a
    // lock file whose process is dead does not block.
    kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished(10000);
    TEWCApplication next(lockPath, Places());
    EXPECT_TRUE(next.Start());
    EXPECT_TRUE(next.MainForm());
}

TEST_F(StartUpTest, ALockThatCannotBeMadeDoesNotKeepTheProgramFromStarting)
{
    // The folder does not exist, so the lock file cannot be made. Start must still succeed and
    // show nothing.
    TEWCApplication application(Folder.File("no-such-folder/EWC.lock"), Places());
    EXPECT_TRUE(application.Start());
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(StartUpTest, AboutBoxIsShownModallyByItsAction)
{
    TEWCApplication application(LockPath, Places());
    ASSERT_TRUE(application.Start());
    QDialog* shown = nullptr;
    // The scripted answer records which dialog was run, so the test can compare it with the
    // application's own About box.
    Prompts.Dialogs.push_back([&](QDialog& dialog) {
        shown = &dialog;
        return QDialog::Accepted;
    });
    application.MainForm()->acAbout->trigger();
    EXPECT_EQ(shown, application.AboutBox());
    EXPECT_EQ(Prompts.Shown.back().Text, "关于");
}

// A project file on disk, as a file manager would pass it.
std::string SaveProject(const StartUpTest& test, const std::string& name, int cols)
{
    TScriptedHost host;
    auto document = TProjectDocument::New(host, test.Places(), name, cols, 1, 20, 1700000000);
    const std::string file = test.Folder.File(name + ".ewcdb");
    host.SaveAnswers.push_back(file);
    // The save path is taken from SaveAnswers on the scripted host.
    EXPECT_TRUE(document->SaveAsANewFile("另存为"));
    // Saved and unmodified: closing leaves no working copy to be offered for recovery.
    EXPECT_TRUE(document->CloseQuery());
    return file;
}

TEST_F(StartUpTest, AFileGivenAtStartOpensAfterTheRecoveryQuestion)
{
    const std::string file = SaveProject(*this, "场地", 3);
    TEWCApplication application(LockPath, Places());
    // The files are opened only after the main window is shown, so the test shows it and processes
    // events until a project window appears.
    application.SetStartupFiles({QString::fromStdString(file)});
    ASSERT_TRUE(application.Start());
    application.MainForm()->show();
    ASSERT_TRUE(WaitUntil([&] {
        ProcessEvents();
        return application.MainForm()->ProjectWindow() != nullptr;
    }));
    EXPECT_EQ(application.MainForm()->ProjectWindow()->FileName().toStdString(), file);
    EXPECT_EQ(application.MainForm()->ProjectWindow()->Grid().ColCount(), 3);
}

TEST_F(StartUpTest, ASecondStartWithAFileHandsItToTheRunningInstance)
{
    const std::string first = SaveProject(*this, "甲", 2);
    const std::string second = SaveProject(*this, "乙", 4);
    TEWCApplication running(LockPath, Places());
    running.SetStartupFiles({QString::fromStdString(first)});
    ASSERT_TRUE(running.Start());
    running.MainForm()->show();
    ASSERT_TRUE(WaitUntil([&] {
        ProcessEvents();
        return running.MainForm()->ProjectWindow() != nullptr;
    }));

    // The hand-over waits for the running instance's answer, so that instance's events
    // are served from a thread of their own meanwhile.
    bool handedOver = false;
    // Atomic because the thread sets it while the main loop reads it. handedOver is read only
    // after join.
    std::atomic<bool> done = false;
    std::thread later([&] {
        TInstanceLock probe(LockPath);
        // Confirms the running instance still holds the lock, so Send goes to a live listener.
        EXPECT_FALSE(probe.TryAcquire());
        handedOver = TInstanceChannel::Send(LockPath, {QString::fromStdString(second)});
        done = true;
    });
    // Serves events for at most 1000 × 10 ms while the sender waits for its answer.
    for (int i = 0; i < 1000 && !done; ++i) {
        ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    later.join();
    ASSERT_TRUE(handedOver);
    // The open project was not modified, so it closes without a question.
    ASSERT_TRUE(WaitUntil([&] {
        ProcessEvents();
        TProjectForm* form = running.MainForm()->ProjectWindow();
        return form && form->FileName().toStdString() == second;
    }));
    EXPECT_EQ(running.MainForm()->ProjectWindow()->Grid().ColCount(), 4);
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(StartUpTest, ASecondStartWithoutAFileOrWithoutAListenerIsStillRefused)
{
    const std::string file = SaveProject(*this, "丙", 1);
    // Held by a lock alone: nobody listens, so the files cannot be handed over.
    TInstanceLock holder(LockPath);
    ASSERT_TRUE(holder.TryAcquire());
    TEWCApplication second(LockPath, Places());
    second.SetStartupFiles({QString::fromStdString(file)});
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.HandedOver());
    EXPECT_EQ(Prompts.Messages(), QStringList{"程序已经运行"});
}

// Working copies left behind, from projects of different sizes so it shows which one
// was restored.
struct RecoveryTest : ::testing::Test, TMainWindowFixture {
    // Makes three documents with 1, 2 and 3 columns whose time arguments are 60 apart, then
    // returns the working copies left on disk. The three-column one (i = 2) is the one expected to
    // be restored.
    std::vector<std::string> LeaveWorkingCopies()
    {
        TScriptedHost host;
        for (int i = 0; i < 3; ++i) {
            auto document = TProjectDocument::New(host, Places(), "遗留" + std::to_string(i), i + 1,
                                                  1, 20, 1700000000 + i * 60);
            document->Grid().SetH0(std::to_string(i));
        }
        return WorkingCopies();
    }
};

TEST_F(RecoveryTest, YesRestoresTheLastCopyMarkedModifiedAndDeletesAllFound)
{
    auto found = LeaveWorkingCopies();
    ASSERT_EQ(found.size(), 3u);
    Prompts.YesNo.push_back(true);
    // Yes restores the three-column copy as a modified, unsaved project. All copies found are
    // deleted; the only one left is the restored project's own working copy.
    Main->RecoverWorkingCopies();

    ASSERT_EQ(Prompts.Shown.size(), 1u);
    EXPECT_EQ(Prompts.Shown[0].Text,
              "检测到程序上一次是非法关闭，存在未保存的文件。\n是否需要恢复？");
    EXPECT_EQ(Prompts.Shown[0].Caption, "提示");
    TProjectForm* form = Main->ProjectWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Grid().ColCount(), 3);
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(form->FileName(), form->WorkingCopy());  // never saved: Save will ask

    auto left = WorkingCopies();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], form->WorkingCopy().toStdString());
}

TEST_F(RecoveryTest, NoDeletesAllFoundAndOpensNothing)
{
    LeaveWorkingCopies();
    Prompts.YesNo.push_back(false);
    Main->RecoverWorkingCopies();
    EXPECT_EQ(Main->ProjectWindow(), nullptr);
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(RecoveryTest, NothingIsAskedWhenNoCopyIsLeft)
{
    Main->RecoverWorkingCopies();
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(RecoveryTest, AFailedRestoreIsReportedAndKeepsTheCopiesForNextTime)
{
    auto found = LeaveWorkingCopies();
    std::string broken = Working.File("tmp991231235959.tmpdb");
    // A damaged working copy sits beside the good ones. The restore fails with one error, nothing
    // opens, and every copy is kept.
    std::ofstream(broken) << "damaged";
    Prompts.YesNo.push_back(true);
    Main->RecoverWorkingCopies();
    EXPECT_EQ(Main->ProjectWindow(), nullptr);
    EXPECT_EQ(Prompts.Errors().size(), 1);
    found.push_back(broken);
    EXPECT_EQ(WorkingCopies(), found);
}

TEST_F(RecoveryTest, OfferedOnceWhenTheMainWindowIsFirstShown)
{
    LeaveWorkingCopies();
    // Two answers are queued, but only one question may be asked. Showing the window again after
    // new copies appear must not ask again.
    Prompts.YesNo = {false, false};
    Main->show();
    ProcessEvents();
    EXPECT_EQ(Prompts.Shown.size(), 1u);
    Main->hide();
    LeaveWorkingCopies();
    Main->show();
    ProcessEvents();
    EXPECT_EQ(Prompts.Shown.size(), 1u);
}

TEST(ApplicationError, AFailingCommandShowsItsMessageAndTheProgramGoesOn)
{
    TScriptedPromptsScope scope;
    // RunCommand catches both exception types, shows their text with the caption "Terrava" and
    // returns false. A command that does not throw returns true.
    EXPECT_FALSE(RunCommand(nullptr, [] { throw EKDMEngine("无法加载数据引擎"); }));
    EXPECT_FALSE(RunCommand(nullptr, [] { throw std::invalid_argument("坏的参数"); }));
    EXPECT_TRUE(RunCommand(nullptr, [] {}));
    EXPECT_EQ(scope.Prompts.Errors(), QStringList({"无法加载数据引擎", "坏的参数"}));
    EXPECT_EQ(scope.Prompts.Shown[0].Caption, "Terrava");
}

TEST(ApplicationError, AnExceptionEscapingAnEventHandlerIsShownByTheApplication)
{
    TScriptedPromptsScope scope;
    QTimer timer;
    timer.setSingleShot(true);
    // The exception leaves a slot that the event loop calls, yet it must still end up as an error
    // prompt.
    QObject::connect(&timer, &QTimer::timeout, [] { throw EKDMException("记录不存在"); });
    timer.start(0);
    ProcessEvents();
    EXPECT_EQ(scope.Prompts.Errors(), QStringList{"记录不存在"});
}

TEST(DesktopCalculator, StartsTheFirstInstalledCalculatorAndIgnoresItsAbsence)
{
    TTempFolder bin("terrava-calc");
    QByteArray savedPath = qgetenv("PATH");
    std::string marker = bin.File("started");

    // PATH holds only the empty folder, so no calculator is found and the launch reports false.
    qputenv("PATH", QByteArray::fromStdString(bin.Path().string()));
    EXPECT_FALSE(LaunchCalculator());

    // Two installed: the one listed first is started.
    for (const char* name : {"galculator", "kcalc"}) {
        std::string script = bin.File(name);
        // Each script writes its own name into the marker. The marker must read kcalc, so kcalc is
        // the one picked when both are installed.
        std::ofstream(script) << "#!/bin/sh\necho " << name << " > " << marker << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    EXPECT_TRUE(LaunchCalculator());
    qputenv("PATH", savedPath);
    // The script runs apart from the test, so the marker is polled instead of read at once.
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(marker) == "kcalc\n"; })) << ReadBytes(marker);
}
