#include "framework/level/DoorConfig.h"

#include "engine/core/SavedFields.h"

HOSTWERK_COMPONENT(DoorConfig, engine::Behaviour, engine::Field("prefabName", &DoorConfig::prefabName));
