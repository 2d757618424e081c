// The second export of each engine library, asked before its factory is called: a text
// "<engine> <interface version>". The two engines' factories share a name but not a
// signature, so a library put in the other's place must be told apart before the call.
#pragma once

#include <string>
#include <string_view>

extern "C" {
typedef const char* (*TEngineIdentity)();
}

// The interface version an identity names for that engine; -1 when it names another
// engine or is not an identity at all.
int EngineIdentityVersion(std::string_view identity, std::string_view engine);

// What a loaded library says it is.
struct TEngineIdentityCheck {
    int Version = -1;     // of the engine asked for; -1 when it is not that engine
    std::string Because;  // when it is not: why, in brackets, for the loader's message
};

// Asks the library (a handle of dlopen) for its identity under the given symbol.
TEngineIdentityCheck IdentifyEngine(void* library, const char* symbol, std::string_view engine);
