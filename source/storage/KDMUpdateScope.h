// Holds a model inside BeginUpdate / EndUpdate for a scope, so that a batch is closed on
// every way out of it, an exception included.
#pragma once

#include <exception>

#include "CloseScope.h"
#include "KDMInterface.h"

class TKDMUpdateScope {
public:
    explicit TKDMUpdateScope(IKDMModel* model) : Model(model), Unwinding(std::uncaught_exceptions())
    {
        Model->BeginUpdate();
    }
    // EndUpdate notifies the totals, and a handler may raise: that error reaches the
    // caller, unless the scope is left by another error already on its way.
    ~TKDMUpdateScope() noexcept(false)
    {
        CloseScope(Unwinding, [this] { Model->EndUpdate(); });
    }
    TKDMUpdateScope(const TKDMUpdateScope&) = delete;
    TKDMUpdateScope& operator=(const TKDMUpdateScope&) = delete;

private:
    IKDMModel* Model;
    int Unwinding;
};
