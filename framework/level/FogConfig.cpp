#include "framework/level/FogConfig.h"

#include "engine/core/TypeRegistry.h"

HOSTWERK_COMPONENT(FogConfig, FogZone);
