// Closing a bracket (an update batch, a recomputation batch) from a destructor.
#pragma once

#include <exception>

// Runs close(). An error it raises reaches the caller, unless the scope is being left by
// another error already on its way: unwinding is std::uncaught_exceptions() as counted
// when the scope began.
template <class Close>
void CloseScope(int unwinding, Close close)
{
    if (std::uncaught_exceptions() == unwinding) {
        close();
        return;
    }
    try {
        close();
    } catch (...) {
    }
}
