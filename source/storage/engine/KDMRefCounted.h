// Reference counting shared by the engine's objects.
#pragma once

#include "InterfacePtr.h"
#include "KDMInterface.h"

template <class TInterface>
using TKDMRefCounted = TRefCounted<TInterface>;
