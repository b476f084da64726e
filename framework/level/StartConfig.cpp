#include "framework/level/StartConfig.h"

#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(StartConfig, engine::Behaviour);

// Markers are kept from the game's scripts; tests reach them through the test kit.
HOSTWERK_WRAP(StartConfig, script::TestOnly) {}
