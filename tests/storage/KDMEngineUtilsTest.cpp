/*
 * Tests the engine loader: how KDMVersionAccepted reads the last dotted part of a version, how
 * ProgramFolder and KDMEngineFileName pick a path, how LoadKDMEngineFrom treats libraries built to
 * succeed or fail in one way each, and how KDMEngine and ReleaseKDMEngine share one engine.
 * Library paths come from build definitions. IsLoaded asks the dynamic loader whether a library is
 * still in memory, so tests can check that accepted libraries stay and refused ones are unloaded.
 * TEnvironmentVariable sets the KDMEngine variable for one case and restores it afterwards, so
 * cases do not leak into each other.
 */
#include "KDMEngineUtils.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Library paths supplied by the build, one for each loader outcome the cases below check.
const std::string GoodEngine = FAKE_ENGINE_GOOD;
const std::string SharedFakeEngine = FAKE_ENGINE_SHARED;
const std::string NewerEngine = FAKE_ENGINE_NEWER;
const std::string OldEngine = FAKE_ENGINE_OLD;
const std::string FailingEngine = FAKE_ENGINE_FAILING;
const std::string EmptyEngine = FAKE_ENGINE_EMPTY;
const std::string NoExportLibrary = FAKE_LIBRARY_NO_EXPORT;
const std::string ForeignEngine = FAKE_ENGINE_FOREIGN;
const std::string AnonymousEngine = FAKE_ENGINE_ANONYMOUS;

// ProgramFolder ends in '/', so plain concatenation gives the file beside the executable.
std::string RealEngine()
{
    return ProgramFolder() + "libKDMEngine.so";
}

// Once the real engine is built beside the tests it takes precedence over the variable.
bool RealEngineBuilt()
{
    return fs::exists(RealEngine());
}

// Asks the dynamic loader, without loading anything, whether the library is in memory.
bool IsLoaded(const std::string& path)
{
    // With RTLD_NOLOAD, dlopen returns a handle only for a library already resident and counts a
    // reference, so the dlclose balances it without unloading.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    const bool loaded = handle != nullptr;
    if (loaded) {
        dlclose(handle);
    }
    return loaded;
}

// The message of the EKDMEngine the call raises; fails the test when it raises none.
template <class TCall>
std::string EngineError(TCall call)
{
    // Any other exception type escapes to the test framework and fails the test.
    try {
        call();
    } catch (const EKDMEngine& e) {
        EXPECT_EQ(e.ErrorCode(), kdmeEngineLoad);
        return e.what();
    }
    ADD_FAILURE() << "no EKDMEngine raised";
    return {};
}

std::string MissingMessage(const std::string& path)
{
    return "平台引擎文件 " + path + " 不存在";
}

// Expected text when the found interface version differs from 13, with the path and the found
// number embedded.
std::string VersionMessage(const std::string& path, int found)
{
    return "平台引擎文件 " + path + " 接口版本 " + std::to_string(found) +
           " 与期望的版本 13 不匹配";
}

// Sets or clears one environment variable for the life of a test, then restores it.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const char* value) : Name(name)
    {
        // The previous value is saved before overwriting; if the variable was unset, Old stays
        // empty and the destructor unsets it again.
        if (const char* old = std::getenv(name)) {
            Old = old;
        }
        Set(value);
    }
    ~TEnvironmentVariable() { Set(Old ? Old->c_str() : nullptr); }
    // Copying is deleted so that two objects never both restore the same variable.
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

    void Set(const char* value)
    {
        if (value) {
            setenv(Name, value, 1);
        } else {
            unsetenv(Name);
        }
    }

private:
    const char* Name;
    std::optional<std::string> Old;
};

// ---------------------------------------------------------------------------

TEST(KDMVersionAccepted, ComparesTheLastPartWithThirteen)
{
    struct TCase {
        const char* Version;
        bool Accepted;
        int Found;
    };
    // Accepted means the part after the last dot parses as a whole number of at least 13; found is
    // that number, or 0 for text that is not a plain non-negative integer, and an overflow is
    // clamped to INT_MAX. For example, "1.0.120" gives 120, which is accepted.
    const TCase cases[] = {
        {"2.5.13", true, 13},
        {"2.5.12", false, 12},
        {"2.5.9", false, 9},     // a number, not text: "9" > "13" as text
        {"1.0.120", true, 120},  // only the last part counts
        {"3.0.14", true, 14},
        {"10", false, 10},  // no dot: the whole text is the part
        {"13", true, 13},
        {"2.5.x", false, 0},
        {"2.5.12b", false, 0},
        {"2.5.-12", false, 0},
        {"2.5.", false, 0},
        {"", false, 0},
        {"2.5.99999999999999999999", true, INT_MAX},  // too large still counts as large
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("version \"") + c.Version + "\"");
        // Starting at -1 proves the call writes found in every case, including the cases that
        // expect 0.
        int found = -1;
        EXPECT_EQ(KDMVersionAccepted(c.Version, &found), c.Accepted);
        EXPECT_EQ(found, c.Found);
        // The overload without an out-parameter must give the same answer.
        EXPECT_EQ(KDMVersionAccepted(c.Version), c.Accepted);
    }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable)
{
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // fs::equivalent compares the files themselves, so different spellings of the same folder
    // still match.
    EXPECT_TRUE(fs::equivalent(folder, TEST_PROGRAM_FOLDER)) << folder;
}

TEST(KDMEngineFileName, PrefersTheProgramFolderThenTheVariable)
{
    // When the real engine exists beside the tests, every case expects RealEngine whatever the
    // variable says.
    const bool realBuilt = RealEngineBuilt();
    struct TCase {
        const char* Variable;  // nullptr: not set
        std::string Expected;  // without a real engine beside the program
    };
    // An empty variable is treated like an unset one: both fall back to RealEngine().
    const TCase cases[] = {
        {"/opt/engines/libOtherEngine.so", "/opt/engines/libOtherEngine.so"},
        {nullptr, RealEngine()},
        {"", RealEngine()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Variable ? std::string("KDMEngine=\"") + c.Variable + "\"" : "unset");
        TEnvironmentVariable variable("KDMEngine", c.Variable);
        EXPECT_EQ(KDMEngineFileName(), realBuilt ? RealEngine() : c.Expected);
    }
}

// ---------------------------------------------------------------------------

class TLoadKDMEngineFromTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps folders of test runs executing in parallel apart.
        Folder = fs::temp_directory_path() / ("terrava-loader-" + std::to_string(getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

    fs::path Folder;
};

TEST_F(TLoadKDMEngineFromTest, AcceptsEnginesRecentEnoughAndKeepsThemLoaded)
{
    // The inner scope releases the engine before IsLoaded runs, so the check shows the library
    // staying resident after its last handle is gone.
    for (const auto& [path, version] : {std::pair{GoodEngine, "2.5.13"}, {NewerEngine, "3.0.14"}}) {
        SCOPED_TRACE(path);
        {
            const TKDMPtr<IKDMEngine> engine = LoadKDMEngineFrom(path);
            ASSERT_TRUE(engine);
            EXPECT_EQ(engine->Version(), version);
        }
        // Objects made by such an engine may outlive it.
        EXPECT_TRUE(IsLoaded(path));
    }
}

TEST_F(TLoadKDMEngineFromTest, RefusesUnusableFilesWithTheirMessage)
{
    const std::string missing = Folder / "libMissingEngine.so";
    const std::string notLibrary = Folder / "libNotAnEngine.so";
    // The temporary stream writes and closes at the end of the statement, before any load is
    // attempted.
    std::ofstream(notLibrary) << "This is a text file, not a shared library.\n";

    struct TCase {
        const char* Name;
        std::string Path;
        std::string Message;
        bool SystemTextFollows;  // Message is then only the start, the loader's text follows
    };
    const TCase cases[] = {
        {"missing file", missing, MissingMessage(missing), false},
        {"not a library", notLibrary, "初始化的平台引擎文件 " + notLibrary + " 失败：", true},
        {"no export", NoExportLibrary, "创建引擎对象 " + NoExportLibrary + " 失败：", true},
        {"factory error", FailingEngine,
         "创建引擎对象 " + FailingEngine + " 失败：DllGetClassObject 返回 5", false},
        {"no engine", EmptyEngine, "创建引擎对象 " + EmptyEngine + " 失败：未返回引擎对象", false},
        {"too old", OldEngine, VersionMessage(OldEngine, 12), false},
        {"another engine's library", ForeignEngine,
         "平台引擎文件 " + ForeignEngine + " 不是数据引擎库（它自称 “LVXEngine 1”）", false},
        {"a library that does not name itself", AnonymousEngine,
         "平台引擎文件 " + AnonymousEngine + " 不是数据引擎库（没有 KDMEngineIdentity）", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string message = EngineError([&] { LoadKDMEngineFrom(c.Path); });
        // For these cases only the prefix is fixed, and the loader's own text must follow it.
        if (c.SystemTextFollows) {
            EXPECT_EQ(message.substr(0, c.Message.size()), c.Message);
            EXPECT_GT(message.size(), c.Message.size()) << message;
        } else {
            EXPECT_EQ(message, c.Message);
        }
        // A refused library is not left behind.
        EXPECT_FALSE(IsLoaded(c.Path));
    }
}

// ---------------------------------------------------------------------------

// The shared engine, taken from the fake through the variable unless the real engine is
// built beside the tests.
class TSharedEngineTest : public testing::Test {
protected:
    // Releasing on both sides means each test starts without a shared engine and leaves none
    // behind.
    void SetUp() override { ReleaseKDMEngine(); }
    void TearDown() override { ReleaseKDMEngine(); }

    // A member, so the variable is set before SetUp runs and is restored only when the fixture is
    // destroyed.
    TEnvironmentVariable Variable{"KDMEngine", SharedFakeEngine.c_str()};
};

TEST_F(TSharedEngineTest, LoadsOnceAndAgainAfterRelease)
{
    const std::string path = KDMEngineFileName();
    const bool fake = !RealEngineBuilt();
    ASSERT_EQ(path, fake ? SharedFakeEngine : RealEngine());

    {
        const TKDMPtr<IKDMEngine> first = KDMEngine();
        ASSERT_TRUE(first);
        if (fake) {
            EXPECT_EQ(first->Version(), "2.5.13");
        } else {
            EXPECT_TRUE(KDMVersionAccepted(first->Version())) << first->Version();
        }
        // A second call while the first handle is held returns the same engine.
        EXPECT_EQ(KDMEngine(), first);
        EXPECT_TRUE(IsLoaded(path));
    }

    // After the release, the next KDMEngine call loads the library again.
    ReleaseKDMEngine();
    // The real library may pin itself in memory; the fake does not.
    if (fake) {
        EXPECT_FALSE(IsLoaded(path));
    }

    const TKDMPtr<IKDMEngine> again = KDMEngine();
    ASSERT_TRUE(again);
    EXPECT_TRUE(KDMVersionAccepted(again->Version())) << again->Version();
    EXPECT_TRUE(IsLoaded(path));
}

TEST_F(TSharedEngineTest, FailedLoadKeepsNothingAndIsTriedAgain)
{
    // The variable is ignored when the real engine exists, so these cases cannot run.
    if (RealEngineBuilt()) {
        GTEST_SKIP() << "the real engine beside the tests takes precedence over the variable";
    }
    // The folder is never created, so the file cannot exist.
    const std::string missing =
        (fs::temp_directory_path() / ("terrava-no-engine-" + std::to_string(getpid())) /
         "libKDMEngine.so")
            .string();

    Variable.Set(missing.c_str());
    // Failed loads are not cached: each call reads the variable again and reports the current
    // failure.
    EXPECT_EQ(EngineError([] { KDMEngine(); }), MissingMessage(missing));

    Variable.Set(OldEngine.c_str());
    EXPECT_EQ(EngineError([] { KDMEngine(); }), VersionMessage(OldEngine, 12));
    // The refused old library has been unloaded again.
    EXPECT_FALSE(IsLoaded(OldEngine));

    // A valid path now succeeds, so neither failure left state behind.
    Variable.Set(SharedFakeEngine.c_str());
    const TKDMPtr<IKDMEngine> engine = KDMEngine();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Version(), "2.5.13");
}

}  // namespace
