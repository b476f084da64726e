#include "framework/level/StartConfig.h"

#include "engine/core/TypeRegistry.h"

HOSTWERK_COMPONENT(StartConfig, engine::Behaviour);
