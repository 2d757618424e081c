// A stand-in for the engine library in the loader's tests. It is built several times: the
// reported version and the factory's behaviour are chosen at build time, and it makes no
// models, readers or writers.
#include <string>
#include <type_traits>

#include "KDMInterface.h"

#ifndef FAKE_ENGINE_VERSION
#define FAKE_ENGINE_VERSION "2.5.13"
#endif
// Non-zero: the factory fails with this code.
#ifndef FAKE_ENGINE_RESULT
#define FAKE_ENGINE_RESULT 0
#endif

namespace {

class TFakeEngine final : public IKDMEngine {
public:
    void AddRef() noexcept override { ++References; }
    void Release() noexcept override
    {
        if (--References == 0) {
            delete this;
        }
    }
    std::string Version() const override { return FAKE_ENGINE_VERSION; }
    TKDMPtr<IKDMModel> CreateModel(bool, int) override { return nullptr; }
    TKDMPtr<IKDMReader> CreateReader() override { return nullptr; }
    TKDMPtr<IKDMWriter> CreateWriter() override { return nullptr; }

private:
    int References = 1;  // the one the factory hands out
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int DllGetClassObject(IKDMEngine** engine)
{
    *engine = nullptr;
#if FAKE_ENGINE_RESULT != 0
    return FAKE_ENGINE_RESULT;
#elif defined(FAKE_ENGINE_NO_OBJECT)
    return 0;
#else
    *engine = new TFakeEngine;
    return 0;
#endif
}

static_assert(std::is_same_v<decltype(&DllGetClassObject), TKDMGetClassObject>);

// The engine's name and the last part of its version, as the real library names itself;
// FAKE_ENGINE_IDENTITY stands for another library's, FAKE_ENGINE_ANONYMOUS for a library
// from before engines named themselves.
#ifndef FAKE_ENGINE_ANONYMOUS
extern "C" __attribute__((visibility("default"))) const char* KDMEngineIdentity()
{
#ifdef FAKE_ENGINE_IDENTITY
    return FAKE_ENGINE_IDENTITY;
#else
    static const std::string identity = [] {
        const std::string version = FAKE_ENGINE_VERSION;
        return std::string(KDMEngineName) + " " + version.substr(version.rfind('.') + 1);
    }();
    return identity.c_str();
#endif
}
#endif
