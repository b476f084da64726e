/*
 * Registers the component whose fields and fog logic come from FogZone.
 */
#include "framework/level/FogConfig.h"

#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(FogConfig, FogZone);

HOSTWERK_WRAP(FogConfig, script::TestOnly) {}
