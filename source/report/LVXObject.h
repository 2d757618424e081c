// The counting and the interface query of an object handed across the report engine's
// boundary, for objects that offer no interface beyond their own.
#pragma once

#include "LVXInterface.h"

template <class TInterface>
class TLVXObject : public TRefCounted<TInterface> {
public:
    void* QueryInterface(const std::string& /*iid*/) noexcept override { return nullptr; }
};
