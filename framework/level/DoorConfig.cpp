/*
 * Registers the door component with its one saved field and wraps it under the TestOnly mark.
 */
#include "framework/level/DoorConfig.h"

#include "engine/core/SavedFields.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(DoorConfig, engine::Behaviour, engine::Field("prefabName", &DoorConfig::prefabName));

HOSTWERK_WRAP(DoorConfig, script::TestOnly) { cls.savedFields(); }
