// Stand-ins for the report engine library, one per way a library can let the loader
// down, and one that works. Which one is built is chosen by a definition:
// FAKE_LVX_NO_EXPORT, FAKE_LVX_FAILS, FAKE_LVX_YIELDS_NOTHING or FAKE_LVX_GOOD.
#include <cstring>

#include "LVXInterface.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Every stand-in but the one without exports names itself as the report engine.
#if !defined(FAKE_LVX_NO_EXPORT)
FAKE_EXPORT const char* LVXEngineIdentity()
{
    return "LVXEngine 2";
}
#endif

#if defined(FAKE_LVX_NO_EXPORT)

FAKE_EXPORT int NotTheFactory()
{
    return 0;
}

#elif defined(FAKE_LVX_FAILS)

FAKE_EXPORT int DllGetClassObject(const char*, const char*, void** object)
{
    *object = nullptr;
    return 7;
}

#elif defined(FAKE_LVX_YIELDS_NOTHING)

FAKE_EXPORT int DllGetClassObject(const char*, const char*, void** object)
{
    *object = nullptr;
    return 0;
}

#elif defined(FAKE_LVX_GOOD)

namespace {

int AttachCalls = 0;
void* LastHost = reinterpret_cast<void*>(1);
int LiveEngines = 0;

// Creates nothing: the loader tests only look at how the engine was made and attached.
class TFakeEngine final : public TRefCounted<ILVXEngine> {
public:
    TFakeEngine() { ++LiveEngines; }
    ~TFakeEngine() override { --LiveEngines; }
    void* QueryInterface(const std::string&) noexcept override { return nullptr; }
    void AttachHost(void* host) override
    {
        ++AttachCalls;
        LastHost = host;
    }
    TLVXPtr<ILVXDataStore> CreateDataStore() override { return nullptr; }
    TLVXPtr<ILVXMetaData> CreateMetaData(bool) override { return nullptr; }
    TLVXPtr<ILVXParameters> CreateParameters() override { return nullptr; }
    TLVXPtr<ILVXPageContainer> CreatePageContainer() override { return nullptr; }
    TLVXPtr<ILVXPreview> CreatePreview(QWidget*) override { return nullptr; }
    TLVXPtr<ILVXBuilder> CreateBuilder() override { return nullptr; }
    TLVXPtr<ILVXDesigner> CreateDesigner() override { return nullptr; }
    TLVXPtr<ILVXExporter> CreateExporter() override { return nullptr; }
};

}  // namespace

// Only the engine's identifier, as class and as interface, yields an engine.
FAKE_EXPORT int DllGetClassObject(const char* classId, const char* interfaceId, void** object)
{
    *object = nullptr;
    if (std::strcmp(classId, IID_ILVXEngine) != 0 || std::strcmp(interfaceId, IID_ILVXEngine) != 0)
        return 2;
    auto* engine = new TFakeEngine;
    engine->AddRef();
    *object = static_cast<ILVXEngine*>(engine);
    return 0;
}

FAKE_EXPORT int FakeAttachCalls()
{
    return AttachCalls;
}

FAKE_EXPORT void* FakeLastHost()
{
    return LastHost;
}

FAKE_EXPORT int FakeLiveEngines()
{
    return LiveEngines;
}

#else
#error "choose the fake's behaviour"
#endif
