/*
 * These tests check the working-copy helpers: the stamp is a time written as two-digit fields in
 * local time, and claiming creates a unique "tmp<stamp>.tmpdb" name, with a numbered suffix on a
 * clash, that a later search finds in claim order. They also check that deletion tolerates a
 * missing file and that the folder falls back to the user data folder when the program folder
 * cannot be written. TScopedEnv sets TZ, HOME or XDG_DATA_HOME for a test and restores the earlier
 * value afterwards.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DocumentTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : Name(name)
    {
        // The optional tells a variable that was unset apart from one set to an empty string, so
        // the destructor can restore either case.
        if (const char* old = getenv(name))
            Old = old;
        setenv(name, value.c_str(), 1);
        // tzset makes the time functions read the new TZ value.
        tzset();
    }
    ~TScopedEnv()
    {
        if (Old)
            setenv(Name, Old->c_str(), 1);
        else
            unsetenv(Name);
        tzset();
    }

private:
    // This keeps the pointer it was given, so the name must outlive the object.
    const char* Name;
    std::optional<std::string> Old;
};

TEST(WorkingCopy, StampIsTwoDigitsEachInLocalTime)
{
    TScopedEnv zone("TZ", "UTC");
    std::time_t when = 1'262'304'000 + 3'600 * 9 + 60 * 5 + 7;  // 2010-01-01 09:05:07 UTC
    EXPECT_EQ(WorkingCopyStamp(when), "100101090507");
    // In POSIX notation "UTC-8" is eight hours east of UTC, so 09 becomes 17.
    TScopedEnv east("TZ", "UTC-8");
    EXPECT_EQ(WorkingCopyStamp(when), "100101170507");
}

TEST(WorkingCopy, ClaimsAFreeNameAndFindsThemInOrder)
{
    TTempFolder folder;
    std::time_t early = 1'600'000'000, late = early + 1;
    std::vector<std::string> claimed;
    // Eleven claims in the same second: the first has no suffix and the eleventh ends in "_11".
    for (int n = 0; n < 11; ++n) claimed.push_back(ClaimWorkingCopy(folder.File(""), early));
    claimed.push_back(ClaimWorkingCopy(folder.File(""), late));
    // A file that does not match the pattern and a folder with the matching extension must not be
    // found.
    std::ofstream(folder.File("left-over.txt")) << "not a working copy";
    fs::create_directory(folder.File("folder.tmpdb"));

    EXPECT_EQ(fs::path(claimed[0]).filename(), "tmp" + WorkingCopyStamp(early) + ".tmpdb");
    EXPECT_EQ(fs::path(claimed[10]).filename(), "tmp" + WorkingCopyStamp(early) + "_11.tmpdb");
    // The last one found is the newest, "_10" after "_9".
    EXPECT_EQ(FindWorkingCopies(folder.File("")), claimed);
}

TEST(WorkingCopy, NothingFoundInAMissingFolder)
{
    TTempFolder folder;
    EXPECT_TRUE(FindWorkingCopies(folder.File("absent/")).empty());
    EXPECT_THROW(ClaimWorkingCopy(folder.File("absent/"), 0), std::runtime_error);
}

TEST(WorkingCopy, DeleteIgnoresWhatIsAlreadyGone)
{
    TTempFolder folder;
    std::string copy = ClaimWorkingCopy(folder.File(""), 0);
    DeleteWorkingCopy(copy);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_NO_THROW(DeleteWorkingCopy(copy));
}

TEST(WorkingCopy, ReadOnlyProgramFolderFallsBackToTheUserDataFolder)
{
    // Root ignores permission bits, so the fallback could not happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TTempFolder program, data;
    TScopedEnv xdg("XDG_DATA_HOME", data.File(""));
    EXPECT_EQ(WorkingCopyFolder(program.File("")), program.File(""));
    chmod(program.File("").c_str(), 0555);
    EXPECT_EQ(WorkingCopyFolder(program.File("")), data.File("Terrava/"));
    EXPECT_TRUE(fs::is_directory(data.File("Terrava")));
    chmod(program.File("").c_str(), 0755);
}

TEST(WorkingCopy, UserDataFolderFollowsTheDesktopRules)
{
    TTempFolder home;
    // HOME is given without the trailing slash that File("") adds.
    TScopedEnv homeVar("HOME", home.File("").substr(0, home.File("").size() - 1));
    {
        TScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
        EXPECT_EQ(UserDataFolder(), home.File(".local/share/Terrava/"));
    }
    TScopedEnv xdg("XDG_DATA_HOME", home.File("data"));
    EXPECT_EQ(UserDataFolder(), home.File("data/Terrava/"));
    EXPECT_TRUE(fs::is_directory(home.File("data/Terrava")));
}

}  // namespace
