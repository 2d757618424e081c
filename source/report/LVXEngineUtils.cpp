#include "LVXEngineUtils.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "EngineIdentity.h"
#include "KDMEngineUtils.h"

namespace {

constexpr const char* EngineLibraryName = "libLVXEngine.so";
constexpr const char* EngineVariable = "LVXEngine";

// A plain pointer, so that nothing here depends on the order of static destruction.
std::mutex EngineMutex;
ILVXEngine* SharedEngine = nullptr;
bool ExitHookRegistered = false;

[[noreturn]] void Fail(const std::string& message)
{
    throw ELVXEngine(message);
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

TLVXPtr<ILVXEngine> LoadEngine(const std::string& fileName)
{
    std::error_code error;
    // Only a definite "no such file" is reported as missing; other failures to look are
    // left to dlopen, whose message says more.
    if (!std::filesystem::exists(fileName, error) && !error) {
        Fail("报表引擎文件 " + fileName + " 不存在");
    }

    // Never unloaded: the engine registers Qt meta objects that Qt still reaches while
    // the program's statics are destroyed.
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        Fail("初始化的报表引擎文件 " + fileName + " 失败：" + LoaderError());
    }
    // The handle only counts the opening; the library stays whatever happens to it.
    std::unique_ptr<void, int (*)(void*)> handle(library, &dlclose);

    dlerror();
    const auto factory =
        reinterpret_cast<TLVXGetClassObject>(dlsym(library, LVXGetClassObjectName));
    if (!factory) {
        Fail("GetShareData Error: " + LoaderError());
    }
    // Called only once the library says it is this engine: the data engine's factory has
    // the same name and another signature.
    const TEngineIdentityCheck identity =
        IdentifyEngine(library, LVXEngineIdentityName, LVXEngineName);
    const int interfaceVersion = identity.Version;
    if (interfaceVersion < 0)
        Fail("报表引擎文件 " + fileName + " 不是报表引擎库" + identity.Because);
    if (interfaceVersion < LVXInterfaceVersion) {
        Fail("报表引擎文件 " + fileName + " 接口版本 " + std::to_string(interfaceVersion) +
             " 与期望的版本 " + std::to_string(LVXInterfaceVersion) + " 不匹配");
    }
    void* created = nullptr;
    // On a failure code the pointer is not ours to release, whatever it holds.
    const int result = factory(IID_ILVXEngine, IID_ILVXEngine, &created);
    if (result != 0) {
        FailCreate(fileName,
                   std::string(LVXGetClassObjectName) + " 返回 " + std::to_string(result));
    }
    if (!created) {
        FailCreate(fileName, "未返回引擎对象");
    }
    TLVXPtr<ILVXEngine> engine = TLVXPtr<ILVXEngine>::Adopt(static_cast<ILVXEngine*>(created));
    engine->AttachHost(nullptr);
    return engine;
}

}  // namespace

std::string LVXEngineFileName()
{
    return EngineLibraryPath(EngineLibraryName, EngineVariable);
}

TLVXPtr<ILVXEngine> LVXEngine()
{
    std::lock_guard lock(EngineMutex);
    if (!SharedEngine) {
        TLVXPtr<ILVXEngine> engine = LoadEngine(LVXEngineFileName());
        if (!ExitHookRegistered) {
            // Should registration fail, the engine is simply never released.
            std::atexit(ReleaseLVXEngine);
            ExitHookRegistered = true;
        }
        SharedEngine = engine.Get();
        SharedEngine->AddRef();
    }
    return TLVXPtr<ILVXEngine>(SharedEngine);
}

void ReleaseLVXEngine()
{
    std::lock_guard lock(EngineMutex);
    if (SharedEngine) {
        std::exchange(SharedEngine, nullptr)->Release();
    }
}

TLVXPtr<ILVXEngine> LoadLVXEngineFrom(const std::string& fileName)
{
    return LoadEngine(fileName);
}
