// Saving through a replacement file: links stay links, the file keeps its permission bits,
// and the scratch files of saves that died are removed, never those of a save under way.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "FileReplacement.h"
#include "LocalFiles.h"

namespace fs = std::filesystem;

namespace {

std::string Content(const std::string& path)
{
    return ReadFileBytes(path).value_or("<unreadable>");
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every file of folder, by name.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Replace(const std::string& target, const std::string& text)
{
    TFileReplacement replacement(target, "", ".saving-");
    Write(replacement.TemporaryPath(), text);
    replacement.Commit();
}

struct TSaveCase {
    const char* Name;
    std::string Target;  // saved through this path
    std::string Real;    // the file that must get the content
    int Mode;            // of Real before the save; 0: Real does not exist yet
    int ExpectedMode;
};

class FileReplacementTest : public ::testing::Test {
protected:
    TTempFolder Folder{"terrava-replace"};
    fs::path Other = Folder.Path() / "other";

    std::string At(const std::string& name) const { return (Folder.Path() / name).string(); }
};

TEST_F(FileReplacementTest, SavesThroughLinksAndKeepsPermissions)
{
    fs::create_directory(Other);
    const mode_t mask = umask(022);
    umask(mask);
    const int fresh = 0666 & ~static_cast<int>(mask);
    // Links relative to their own folder, absolute, chained, and one naming no file yet.
    fs::create_symlink("plain-real", At("relative-link"));
    fs::create_symlink(At("absolute-real"), At("absolute-link"));
    fs::create_symlink("chain-middle", At("chain-link"));
    fs::create_symlink("other/chain-real", At("chain-middle"));
    fs::create_symlink("other/new-real", At("dangling-link"));
    const std::vector<TSaveCase> cases = {
        {"new file", At("new"), At("new"), 0, fresh},
        {"private file", At("private"), At("private"), 0600, 0600},
        {"group-readable file", At("shared"), At("shared"), 0640, 0640},
        {"executable bits kept", At("script"), At("script"), 0750, 0750},
        {"relative link", At("relative-link"), At("plain-real"), 0604, 0604},
        {"absolute link", At("absolute-link"), At("absolute-real"), 0600, 0600},
        {"chain of links", At("chain-link"), (Other / "chain-real").string(), 0640, 0640},
        {"link to no file yet", At("dangling-link"), (Other / "new-real").string(), 0, fresh},
    };
    for (const TSaveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Mode) {
            Write(c.Real, "old");
            ASSERT_EQ(chmod(c.Real.c_str(), static_cast<mode_t>(c.Mode)), 0);
        }
        const bool wasLink = fs::is_symlink(c.Target);
        Replace(c.Target, std::string("new ") + c.Name);
        EXPECT_EQ(Content(c.Real), std::string("new ") + c.Name);
        EXPECT_EQ(Content(c.Target), std::string("new ") + c.Name);
        EXPECT_EQ(fs::is_symlink(c.Target), wasLink);
        struct stat st {};
        ASSERT_EQ(stat(c.Real.c_str(), &st), 0);
        EXPECT_EQ(static_cast<int>(st.st_mode & 07777), c.ExpectedMode);
    }
    // No scratch file left anywhere.
    for (const fs::path& folder : {Folder.Path(), Other})
        for (const std::string& name : Names(folder))
            EXPECT_EQ(name.find(".saving-"), std::string::npos) << name;
}

TEST_F(FileReplacementTest, AbandonedReplacementLeavesTheFileAsItWas)
{
    Write(At("kept"), "old");
    {
        TFileReplacement replacement(At("kept"), ".", ".~");
        Write(replacement.TemporaryPath(), "half");
        EXPECT_EQ(fs::path(replacement.TemporaryPath()).filename().string().rfind(".kept.~", 0),
                  0u);
    }
    EXPECT_EQ(Content(At("kept")), "old");
    EXPECT_EQ(Names(Folder.Path()), std::vector<std::string>{"kept"});
}

TEST_F(FileReplacementTest, LoopOfLinksIsRefused)
{
    fs::create_symlink("loop-b", At("loop-a"));
    fs::create_symlink("loop-a", At("loop-b"));
    EXPECT_THROW(TFileReplacement(At("loop-a"), "", ".saving-"), std::system_error);
}

// Scratch files of saves that died (no lock) go at the next save of the same file; one a
// save under way holds, or one of another file, stays.
TEST_F(FileReplacementTest, StaleScratchFilesOfDeadSavesAreRemoved)
{
    Write(At("site.ewcdb"), "old");
    const std::vector<std::pair<std::string, bool>> scratch = {
        {"site.ewcdb.saving-Ab12Cd", true},     // left by a killed save
        {"site.ewcdb.saving-000000", true},     //
        {"site.ewcdb.saving-toolong1", false},  // not a name a save gives
        {"other.ewcdb.saving-Ab12Cd", false},   // another file's
        {"site.ewcdb.backup", false},
    };
    for (const auto& [name, stale] : scratch) Write(At(name), "x");
    std::optional<TFileReplacement> live;
    live.emplace(At("site.ewcdb"), "", ".saving-");
    const std::string liveName = fs::path(live->TemporaryPath()).filename().string();

    Replace(At("site.ewcdb"), "new");
    EXPECT_EQ(Content(At("site.ewcdb")), "new");
    std::vector<std::string> expected = {"site.ewcdb", liveName};
    for (const auto& [name, stale] : scratch)
        if (!stale)
            expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Folder.Path()), expected);

    // Once its save ends, nothing of it is left either.
    live.reset();
    EXPECT_FALSE(fs::exists(At(liveName)));
    EXPECT_EQ(RemoveStaleReplacements(At("site.ewcdb"), "", ".saving-"), 0);
}

}  // namespace
