#include "framework/facade/Manager.h"

#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT_ABSTRACT(Manager, Base);

// Scripts hold managers through this class when they have no binding of their own.
HOSTWERK_WRAP(Manager) {}
