// The library's entry point and the engine object.
#include <cstring>
#include <string>

#include "LVXBuilder.h"
#include "LVXDataStore.h"
#include "LVXDesigner.h"
#include "LVXExporter.h"
#include "LVXMetaData.h"
#include "LVXPageSet.h"
#include "LVXParameters.h"
#include "LVXPreview.h"

namespace {

// The engine object: each Create call returns a new component and keeps no reference to it.
class TLVXEngineImpl final : public TRefCounted<ILVXEngine> {
public:
    // Only the engine's own interface id is answered, with a reference added for the caller; any
    // other id gives nullptr.
    void* QueryInterface(const std::string& iid) noexcept override
    {
        if (iid != IID_ILVXEngine)
            return nullptr;
        AddRef();
        return static_cast<ILVXEngine*>(this);
    }
    // The engine needs nothing of its host: windows come with each preview.
    void AttachHost(void* /*host*/) override {}
    // Nothing is shared between created objects through the engine; the caller wires them
    // together.
    TLVXPtr<ILVXDataStore> CreateDataStore() override { return new TLVXDataStore; }
    TLVXPtr<ILVXMetaData> CreateMetaData(bool flag) override { return new TLVXMetaData(flag); }
    TLVXPtr<ILVXParameters> CreateParameters() override { return new TLVXParameters; }
    TLVXPtr<ILVXPageContainer> CreatePageContainer() override { return new TLVXPageSet; }
    TLVXPtr<ILVXPreview> CreatePreview(QWidget* window) override { return new TLVXPreview(window); }
    TLVXPtr<ILVXBuilder> CreateBuilder() override { return new TLVXBuilder; }
    TLVXPtr<ILVXDesigner> CreateDesigner() override { return new TLVXDesigner; }
    TLVXPtr<ILVXExporter> CreateExporter() override { return new TLVXExporter; }
};

}  // namespace

// Return codes: 1 without an out pointer, 2 for a missing or unknown class or interface id, 3 when
// creating the engine threw, 0 on success with one reference held by the caller.
extern "C" __attribute__((visibility("default"))) int DllGetClassObject(const char* classId,
                                                                        const char* interfaceId,
                                                                        void** object)
{
    if (!object)
        return 1;
    *object = nullptr;
    // Both the class id and the interface id must be the engine's interface id.
    if (!classId || !interfaceId || std::strcmp(classId, IID_ILVXEngine) != 0 ||
        std::strcmp(interfaceId, IID_ILVXEngine) != 0)
        return 2;
    try {
        auto* engine = new TLVXEngineImpl;
        // The reference handed to the caller, who releases it when done.
        engine->AddRef();
        *object = static_cast<ILVXEngine*>(engine);
        return 0;
    } catch (...) {
        return 3;
    }
}

// The engine name and interface version joined by a space; the static is built once, so the
// returned pointer stays valid.
extern "C" __attribute__((visibility("default"))) const char* LVXEngineIdentity()
{
    static const std::string identity =
        std::string(LVXEngineName) + " " + std::to_string(LVXInterfaceVersion);
    return identity.c_str();
}
