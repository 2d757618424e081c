// Reference counting shared by the engine's objects. Engine objects belong to the thread
// that made them, so the count is a plain integer.
#pragma once

#include "KDMInterface.h"

template <class TInterface>
class TKDMRefCounted : public TInterface {
public:
    void AddRef() noexcept override { ++RefCount; }
    void Release() noexcept override
    {
        if (--RefCount == 0)
            delete this;
    }

protected:
    TKDMRefCounted() = default;
    TKDMRefCounted(const TKDMRefCounted&) = delete;
    TKDMRefCounted& operator=(const TKDMRefCounted&) = delete;

private:
    int RefCount = 0;
};
