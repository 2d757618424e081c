// Tests that draw with OpenGL under the sanitizers keep the loaded driver until the
// process ends.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <utility>

// Mesa's software driver keeps a few allocations in its globals for good and is unloaded
// when the display connection closes, before LeakSanitizer looks at the heap: they then
// show as leaks without symbols. The loaded OpenGL driver is kept until the process ends.
inline void KeepOpenGLDriverLoaded()
{
    static bool kept = false;
    if (std::exchange(kept, true))
        return;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) -> int {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
