/*
 * Checks TInstanceLock, a lock on a file path that admits one holder at a time. TryAcquire reports
 * whether this object now holds it, HeldElsewhere separates refusal by another holder from other
 * failures, and Error gives the reason. Each test works in its own temporary folder, and some use
 * child processes made with fork or posix_spawnp.
 */
#include "InstanceLock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "LocalFiles.h"

// The process environment, passed on unchanged to posix_spawnp.
extern char** environ;

namespace {

struct InstanceLockTest : ::testing::Test {
    TTempFolder Folder{"terrava-lock"};
    std::string Path = Folder.File("EWC.lock");
};

}  // namespace

TEST_F(InstanceLockTest, OnlyOneHolderAtATimeAndReleaseLetsTheNextIn)
{
    TInstanceLock first(Path), second(Path);
    ASSERT_TRUE(first.TryAcquire()) << first.Error();
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_FALSE(second.Held());

    first.Release();
    EXPECT_TRUE(second.TryAcquire());
    EXPECT_FALSE(second.HeldElsewhere());
}

TEST_F(InstanceLockTest, ALockLeftByAKilledProcessDoesNotBlock)
{
    // The pipe makes the parent wait until the child has tried the lock before testing it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TInstanceLock lock(Path);
        char ok = lock.TryAcquire() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        // The child holds the lock until killed; _exit skips the exit handlers and static
        // destructors copied from the parent.
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');

    TInstanceLock mine(Path);
    EXPECT_FALSE(mine.TryAcquire());
    EXPECT_TRUE(mine.HeldElsewhere());

    // SIGKILL gives the child no chance to release the lock, yet it is acquired afterwards.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.TryAcquire()) << mine.Error();
}

TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotKeepTheLock)
{
    TInstanceLock holder(Path);
    ASSERT_TRUE(holder.TryAcquire());
    pid_t sleeper = 0;
    char arg0[] = "sleep", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    // The spawned program starts while the lock is held, yet does not stop the next holder.
    ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
    holder.Release();

    TInstanceLock next(Path);
    EXPECT_TRUE(next.TryAcquire()) << next.Error();
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
}

TEST_F(InstanceLockTest, AnUncreatableLockIsAFailureButNotAnotherHolder)
{
    // The missing subfolder makes the lock file impossible to create.
    TInstanceLock lock(Folder.File("missing/EWC.lock"));
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_FALSE(lock.Error().empty());
}

TEST_F(InstanceLockTest, LivesInTheUsersRuntimeFolderElseInTheTemporaryFolderWithTheUserId)
{
    // The variable is restored at the end only if it was set before.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    std::string savedValue = saved ? saved : "";

    setenv("XDG_RUNTIME_DIR", Folder.Path().c_str(), 1);
    EXPECT_EQ(TInstanceLock::DefaultPath("EWC"), Folder.File("Terrava-EWC.lock"));

    unsetenv("XDG_RUNTIME_DIR");
    std::string fallback = TInstanceLock::DefaultPath("EWC");
    EXPECT_EQ(std::filesystem::path(fallback).filename(),
              "Terrava-EWC-" + std::to_string(getuid()) + ".lock");

    if (saved)
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}
