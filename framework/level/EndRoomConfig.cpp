/*
 * Registers the end room component with its two saved fields and exposes those under the TestOnly
 * mark.
 */
#include "framework/level/EndRoomConfig.h"

#include "engine/core/SavedFields.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(EndRoomConfig, engine::Behaviour, engine::Field("prefabName", &EndRoomConfig::prefabName),
                   engine::Field("number", &EndRoomConfig::number));

HOSTWERK_WRAP(EndRoomConfig, script::TestOnly) { cls.savedFields(); }
