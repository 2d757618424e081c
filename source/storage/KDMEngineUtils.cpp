#include "KDMEngineUtils.h"

#include "ProjectSchema.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "EngineIdentity.h"

namespace {

constexpr const char* EngineLibraryName = "libKDMEngine.so";
constexpr const char* EngineVariable = "KDMEngine";

// The number after the last dot (the whole text when there is none). A part that is not
// all digits counts as 0; one too large for an int counts as INT_MAX, still a number.
constexpr int LastVersionPart(std::string_view version)
{
    const std::size_t dot = version.rfind('.');
    const std::string_view part = dot == std::string_view::npos ? version : version.substr(dot + 1);
    if (part.empty()) {
        return 0;
    }
    long long value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
        }
    }
    return static_cast<int>(value);
}

constexpr int ExpectedInterfaceVersion = LastVersionPart(KDMExpectedVersion);
static_assert(ExpectedInterfaceVersion == KDMInterfaceVersion);

// The shared engine and the library it came from. Plain pointers so that nothing here
// depends on the order of static destruction at exit; ReleaseKDMEngine clears both.
std::mutex EngineMutex;
IKDMEngine* SharedEngine = nullptr;
void* SharedLibrary = nullptr;
bool ExitHookRegistered = false;

// Libraries loaded by LoadKDMEngineFrom: never unloaded, so engines they made stay valid.
std::mutex KeptMutex;
std::vector<void*> KeptLibraries;

[[noreturn]] void Fail(const std::string& message)
{
    throw EKDMEngine(message, kdmeEngineLoad);
}

std::string LoaderError()
{
    const char* text = dlerror();
    return text && *text ? text : "未知错误";
}

[[noreturn]] void FailCreate(const std::string& fileName, const std::string& reason)
{
    Fail("创建引擎对象 " + fileName + " 失败：" + reason);
}

using TLibrary = std::unique_ptr<void, int (*)(void*)>;

// Loads and checks one library. On success *library receives the handle and the caller
// owns it; on failure everything loaded here is let go again.
TKDMPtr<IKDMEngine> LoadEngine(const std::string& fileName, void** library)
{
    std::error_code error;
    // Only a definite "no such file" is reported as missing; other failures to look
    // (permissions...) are left to dlopen, whose message says more.
    if (!std::filesystem::exists(fileName, error) && !error) {
        Fail("平台引擎文件 " + fileName + " 不存在");
    }

    TLibrary handle(dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL), &dlclose);
    if (!handle) {
        Fail("初始化的平台引擎文件 " + fileName + " 失败：" + LoaderError());
    }

    dlerror();
    const auto factory =
        reinterpret_cast<TKDMGetClassObject>(dlsym(handle.get(), KDMGetClassObjectName));
    if (!factory) {
        FailCreate(fileName, LoaderError());
    }
    // Called only once the library says it is this engine: the report engine's factory
    // has the same name and another signature.
    const TEngineIdentityCheck identity =
        IdentifyEngine(handle.get(), KDMEngineIdentityName, KDMEngineName);
    const int interfaceVersion = identity.Version;
    if (interfaceVersion < 0)
        Fail("平台引擎文件 " + fileName + " 不是数据引擎库" + identity.Because);
    if (interfaceVersion < ExpectedInterfaceVersion) {
        Fail("平台引擎文件 " + fileName + " 接口版本 " + std::to_string(interfaceVersion) +
             " 与期望的版本 " + std::to_string(ExpectedInterfaceVersion) + " 不匹配");
    }
    IKDMEngine* created = nullptr;
    // On a failure code the pointer is not ours to release, whatever it holds.
    const int result = factory(&created);
    if (result != 0) {
        FailCreate(fileName,
                   std::string(KDMGetClassObjectName) + " 返回 " + std::to_string(result));
    }
    if (!created) {
        FailCreate(fileName, "未返回引擎对象");
    }

    // Declared after the handle, so on a failure the engine is released while its code
    // is still loaded.
    TKDMPtr<IKDMEngine> engine = TKDMPtr<IKDMEngine>::Adopt(created);
    int found = 0;
    if (!KDMVersionAccepted(engine->Version(), &found)) {
        Fail("平台引擎文件 " + fileName + " 接口版本 " + std::to_string(found) + " 与期望的版本 " +
             std::to_string(ExpectedInterfaceVersion) + " 不匹配");
    }
    *library = handle.release();
    return engine;
}

}  // namespace

bool KDMVersionAccepted(const std::string& version, int* found)
{
    const int number = LastVersionPart(version);
    if (found) {
        *found = number;
    }
    return number >= ExpectedInterfaceVersion;
}

std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without /proc there is no reliable way to find ourselves; the current folder is
    // the best remaining guess.
    if (error || !program.has_parent_path()) {
        return "./";
    }
    std::string folder = program.parent_path().string();
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

namespace {

// The installed places of shipped files, relative to the program's bin/.
constexpr const char* InstalledFolders[] = {"../lib/terrava/", "../share/terrava/"};

bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string InstalledFile(const std::string& name)
{
    for (const char* folder : InstalledFolders) {
        std::string path = ProgramFolder() + folder + name;
        if (FileExists(path))
            return std::filesystem::path(path).lexically_normal().string();
    }
    return {};
}

}  // namespace

std::string ProgramFile(const std::string& name)
{
    const std::string besideProgram = ProgramFolder() + name;
    if (FileExists(besideProgram))
        return besideProgram;
    std::string installed = InstalledFile(name);
    return installed.empty() ? besideProgram : installed;
}

bool InstalledProgram()
{
    return !FileExists(ProgramFolder() + ProjectTemplateName) &&
           !InstalledFile(ProjectTemplateName).empty();
}

std::string EngineLibraryPath(const std::string& libraryName, const char* variable)
{
    const std::string besideProgram = ProgramFolder() + libraryName;
    if (FileExists(besideProgram)) {
        return besideProgram;
    }
    const char* value = std::getenv(variable);
    if (value && *value) {
        return value;
    }
    std::string installed = InstalledFile(libraryName);
    return installed.empty() ? besideProgram : installed;
}

std::string KDMEngineFileName()
{
    return EngineLibraryPath(EngineLibraryName, EngineVariable);
}

TKDMPtr<IKDMEngine> KDMEngine()
{
    std::lock_guard lock(EngineMutex);
    if (!SharedEngine) {
        void* library = nullptr;
        TKDMPtr<IKDMEngine> engine = LoadEngine(KDMEngineFileName(), &library);
        if (!ExitHookRegistered) {
            // Should registration fail, the library simply stays loaded until exit.
            std::atexit(ReleaseKDMEngine);
            ExitHookRegistered = true;
        }
        SharedEngine = engine.Get();
        SharedEngine->AddRef();
        SharedLibrary = library;
    }
    return TKDMPtr<IKDMEngine>(SharedEngine);
}

void ReleaseKDMEngine()
{
    std::lock_guard lock(EngineMutex);
    // The engine's code lives in the library: release first, unload after.
    if (SharedEngine) {
        std::exchange(SharedEngine, nullptr)->Release();
    }
    if (SharedLibrary) {
        dlclose(std::exchange(SharedLibrary, nullptr));
    }
}

TKDMPtr<IKDMEngine> LoadKDMEngineFrom(const std::string& fileName)
{
    void* library = nullptr;
    TKDMPtr<IKDMEngine> engine = LoadEngine(fileName, &library);
    std::lock_guard lock(KeptMutex);
    KeptLibraries.push_back(library);
    return engine;
}
