// The library's entry point and the engine object.
#include "KDMFileReader.h"
#include "KDMFileWriter.h"
#include "KDMModelImpl.h"

namespace {

// The engine hands out a fresh model, reader or writer on each call, each wrapped in TKDMPtr.
class TKDMEngineImpl final : public TKDMRefCounted<IKDMEngine> {
public:
    std::string Version() const override { return "2.5." + std::to_string(KDMInterfaceVersion); }
    // Both arguments are ignored, and every call returns a new, separate model.
    TKDMPtr<IKDMModel> CreateModel(bool /*allowLogCommand*/, int /*reserved*/) override
    {
        return TKDMPtr<IKDMModel>(new TKDMModelImpl);
    }
    TKDMPtr<IKDMReader> CreateReader() override { return TKDMPtr<IKDMReader>(new TKDMFileReader); }
    TKDMPtr<IKDMWriter> CreateWriter() override { return TKDMPtr<IKDMWriter>(new TKDMFileWriter); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int DllGetClassObject(IKDMEngine** engine)
{
    // Returns 1 for a null out-pointer. Returns 0 with one reference added for the caller. Returns
    // 2, with *engine set to null, if creation throws.
    if (!engine)
        return 1;
    try {
        *engine = new TKDMEngineImpl;
        (*engine)->AddRef();
        return 0;
    } catch (...) {
        *engine = nullptr;
        return 2;
    }
}

extern "C" __attribute__((visibility("default"))) const char* KDMEngineIdentity()
{
    // The string is built once, on the first call, and lives until the process ends, so the
    // returned pointer stays valid.
    static const std::string identity =
        std::string(KDMEngineName) + " " + std::to_string(KDMInterfaceVersion);
    return identity.c_str();
}
