// The library's entry point and the engine object.
#include "KDMFileReader.h"
#include "KDMFileWriter.h"
#include "KDMModelImpl.h"

namespace {

class TKDMEngineImpl final : public TKDMRefCounted<IKDMEngine> {
public:
    std::string Version() const override { return "2.5.12"; }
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
