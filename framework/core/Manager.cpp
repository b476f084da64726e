/*
 * Registers Manager with the engine as an abstract component based on Base.
 */
#include "framework/core/Manager.h"

#include "engine/core/TypeRegistry.h"

HOSTWERK_COMPONENT_ABSTRACT(Manager, Base);
