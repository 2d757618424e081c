// A valid shared library that lacks the engine's export, as a wrong file put in the
// engine's place would.
extern "C" __attribute__((visibility("default"))) int NotTheEngineFactory()
{
    return 0;
}
