// Tests that draw with OpenGL under the sanitizers keep the loaded driver until the
// process ends, and draw on the calling thread.
#pragma once

#include <dlfcn.h>
#include <link.h>
#include <QtGlobal>

#include <cstring>
#include <utility>

// Mesa's software renderer draws on worker threads, which live on with the kept driver and
// race the leak check's stop of all threads at exit; tests draw on the calling thread.
// To be called before the application object exists.
inline void DrawOnTheCallingThread()
{
    if (qEnvironmentVariableIsEmpty("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "0");
}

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
