/*
 * Looks up an engine library's identity export with dlsym and parses its "<engine> <version>" text
 * into a version number. When the library does not name the engine asked for, it keeps a bracketed
 * reason for the loader's message.
 */
#include "EngineIdentity.h"

#include <dlfcn.h>

int EngineIdentityVersion(std::string_view identity, std::string_view engine)
{
    if (!identity.starts_with(engine) || identity.size() <= engine.size() + 1 ||
        identity[engine.size()] != ' ')
        return -1;
    std::string_view number = identity.substr(engine.size() + 1);
    // At most nine digits keeps the value below 10^9, inside int. "engine 12" gives 12, while
    // "engine 1a" or "engine " alone gives -1.
    if (number.size() > 9)
        return -1;
    int version = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            return -1;
        version = version * 10 + (c - '0');
    }
    return version;
}

TEngineIdentityCheck IdentifyEngine(void* library, const char* symbol, std::string_view engine)
{
    const auto identify = reinterpret_cast<TEngineIdentity>(dlsym(library, symbol));
    const char* identity = identify ? identify() : nullptr;
    TEngineIdentityCheck check;
    check.Version = identity ? EngineIdentityVersion(identity, engine) : -1;
    if (check.Version < 0) {
        check.Because = identity ? "（它自称 “" + std::string(identity).substr(0, 64) + "”）"
                                 : "（没有 " + std::string(symbol) + "）";
    }
    return check;
}
