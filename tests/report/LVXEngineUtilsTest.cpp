// The report engine loader against stand-in libraries: each way a library can fail gives
// its own message, and a good one is created and attached once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "KDMEngineUtils.h"
#include "LVXEngineUtils.h"
#include "LocalFiles.h"

namespace {

// A function of the good stand-in, which the loader has already loaded.
template <class TFunction>
TFunction FakeFunction(const char* name)
{
    void* library = dlopen(LVX_FAKE_GOOD, RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    auto function = reinterpret_cast<TFunction>(dlsym(library, name));
    dlclose(library);
    return function;
}

int FakeAttachCalls()
{
    auto function = FakeFunction<int (*)()>("FakeAttachCalls");
    return function ? function() : -1;
}

int FakeLiveEngines()
{
    auto function = FakeFunction<int (*)()>("FakeLiveEngines");
    return function ? function() : -1;
}

std::string LoadError(const std::string& path)
{
    try {
        LoadLVXEngineFrom(path);
    } catch (const ELVXEngine& error) {
        return error.what();
    }
    return "(loaded)";
}

struct TLoadFailure {
    const char* What;
    std::string Path;
    std::string MessageStart;
    std::string MessageAlsoHas;  // the system's reason, where it is appended
};

TEST(LVXEngineUtilsTest, EachFailureToLoadHasItsMessage)
{
    TTempFolder folder;
    const std::string text = folder.File("libLVXEngine.so");
    std::ofstream(text) << "not a library\n";
    const std::string missing = folder.File("missing/libLVXEngine.so");

    const TLoadFailure cases[] = {
        {"missing file", missing, "报表引擎文件 " + missing + " 不存在", ""},
        {"not a library", text, "初始化的报表引擎文件 " + text + " 失败：", text},
        {"no export", LVX_FAKE_NO_EXPORT, "GetShareData Error: ", "DllGetClassObject"},
        {"error code", LVX_FAKE_FAILS,
         std::string("创建引擎对象 ") + LVX_FAKE_FAILS + " 失败：DllGetClassObject 返回 7", ""},
        {"no object", LVX_FAKE_YIELDS_NOTHING,
         std::string("创建引擎对象 ") + LVX_FAKE_YIELDS_NOTHING + " 失败：未返回引擎对象", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string message = LoadError(c.Path);
        EXPECT_EQ(message.substr(0, c.MessageStart.size()), c.MessageStart) << message;
        if (c.MessageAlsoHas.empty()) {
            EXPECT_EQ(message, c.MessageStart);
        } else {
            // dlerror's text follows: the reason is not lost.
            EXPECT_GT(message.size(), c.MessageStart.size());
            EXPECT_NE(message.find(c.MessageAlsoHas), std::string::npos) << message;
        }
    }
}

// Both engines export a factory of the same name with different signatures: each loader
// must refuse the other's library before calling it.
TEST(LVXEngineUtilsTest, EachLoaderRefusesTheOtherEnginesLibrary)
{
    const std::string dataEngine = ProgramFolder() + "libKDMEngine.so";
    const std::string reportEngine = ProgramFolder() + "libLVXEngine.so";
    EXPECT_EQ(LoadError(dataEngine),
              "报表引擎文件 " + dataEngine + " 不是报表引擎库（没有 LVXEngineIdentity）");
    std::string message = "(loaded)";
    try {
        LoadKDMEngineFrom(reportEngine);
    } catch (const EKDMEngine& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "平台引擎文件 " + reportEngine + " 不是数据引擎库（没有 KDMEngineIdentity）");
}

TEST(LVXEngineUtilsTest, GoodLibraryYieldsAnEngineAttachedOnceToNoHost)
{
    // Counters of the stand-in are per process; other tests may have loaded it already.
    const int attachedBefore = FakeAttachCalls() < 0 ? 0 : FakeAttachCalls();
    const int liveBefore = FakeLiveEngines() < 0 ? 0 : FakeLiveEngines();
    {
        TLVXPtr<ILVXEngine> engine = LoadLVXEngineFrom(LVX_FAKE_GOOD);
        ASSERT_TRUE(engine);
        EXPECT_EQ(FakeAttachCalls(), attachedBefore + 1);
        auto lastHost = FakeFunction<void* (*)()>("FakeLastHost");
        ASSERT_TRUE(lastHost);
        EXPECT_EQ(lastHost(), nullptr);
        EXPECT_EQ(FakeLiveEngines(), liveBefore + 1);
    }
    // The loader keeps no reference of its own to an engine it hands out.
    EXPECT_EQ(FakeLiveEngines(), liveBefore);
    EXPECT_EQ(FakeAttachCalls(), attachedBefore + 1);
}

// The shared engine is made once and released on request. The program's folder may hold
// the real engine, which then takes precedence over the variable.
TEST(LVXEngineUtilsTest, SharedEngineIsCreatedOnceAndReleased)
{
    setenv("LVXEngine", LVX_FAKE_GOOD, 1);
    const bool fake = LVXEngineFileName() == LVX_FAKE_GOOD;
    ReleaseLVXEngine();
    {
        TLVXPtr<ILVXEngine> first = LVXEngine();
        const int attached = fake ? FakeAttachCalls() : 0;
        const int live = fake ? FakeLiveEngines() : 0;
        TLVXPtr<ILVXEngine> second = LVXEngine();
        EXPECT_EQ(first, second);
        if (fake) {
            EXPECT_EQ(FakeAttachCalls(), attached) << "attached again on the second use";
            ReleaseLVXEngine();
            EXPECT_EQ(FakeLiveEngines(), live) << "still held by the test";
            first = nullptr;
            second = nullptr;
            EXPECT_EQ(FakeLiveEngines(), live - 1);
        }
    }
    ReleaseLVXEngine();
    unsetenv("LVXEngine");
}

}  // namespace
