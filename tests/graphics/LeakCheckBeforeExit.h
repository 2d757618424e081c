// The sanitizer build's leak check, run when the tests are done and not at exit. Mesa's
// OpenGL driver keeps a few allocations in its globals; at exit it is unloaded with the
// display connection first, and they would show as leaks without symbols, while its
// threads end under the check's stop of all threads. Run while the application and the
// driver are still there, the check sees the driver's globals as reachable and only what
// the code under test lost.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

inline void CheckLeaksNow()
{
#if defined(__SANITIZE_ADDRESS__)
    // Reports and ends the process on a leak; the check at exit is then not run again.
    __lsan_do_leak_check();
#endif
}
