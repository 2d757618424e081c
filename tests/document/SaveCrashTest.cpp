// A save killed halfway must leave the project file as it was: the engine writes beside
// the file and renames over it only when the new file is complete.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "DocumentTestSupport.h"
#include "SingleSquare.h"

namespace fs = std::filesystem;

namespace {

// The engine's unfinished file beside target, if one is there.
bool SaveInProgress(const std::string& folder, const std::string& target)
{
    std::string prefix = fs::path(target).filename().string() + ".saving-";
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

TEST(SaveCrash, KilledDuringSaveLeavesThePreviousFileLoadable)
{
    TDocumentFixture fixture;
    // Large enough that a save takes a while to write.
    auto document = fixture.New(250, 250);
    std::string file = fixture.Files.File("large.ewcdb");
    fixture.Host.SaveAnswers = {file};
    ASSERT_TRUE(document->SaveAsANewFile("另存为"));
    const std::string before = ReadBytes(file);
    document->Grid().SetH0("123.456");
    for (int i = 1; i <= 251; i += 5) document->Grid().SetNodeNatural(i, i, "120.5");

    bool caughtMidway = false;
    for (int attempt = 0; attempt < 5 && !caughtMidway; ++attempt) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                document->SaveFile();
            } catch (...) {
            }
            _exit(0);
        }
        // Stop the child while its unfinished file exists; then the rename has not run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!SaveInProgress(fixture.Files.File(""), file) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        kill(child, SIGSTOP);
        int status = 0;
        waitpid(child, &status, WUNTRACED);
        caughtMidway = WIFSTOPPED(status) && SaveInProgress(fixture.Files.File(""), file);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        if (!caughtMidway) {
            // The save won the race; put the old file back and try again.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
        }
    }
    ASSERT_TRUE(caughtMidway) << "the save never was caught halfway";

    EXPECT_EQ(ReadBytes(file), before);
    auto loaded = TTestGrid::Load(file);
    EXPECT_EQ(loaded.Grid->RowCount(), 250);
    EXPECT_EQ(loaded.Grid->H0(), "");
    EXPECT_EQ(loaded.Grid->SavePath(), file);

    // The program that survived saves over the remains of the killed one.
    ASSERT_TRUE(document->SaveFile());
    EXPECT_EQ(TTestGrid::Load(file).Grid->H0(), "123.456");
}

}  // namespace
