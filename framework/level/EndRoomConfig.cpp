#include "framework/level/EndRoomConfig.h"

#include "engine/core/SavedFields.h"

HOSTWERK_COMPONENT(EndRoomConfig, engine::Behaviour, engine::Field("prefabName", &EndRoomConfig::prefabName),
                   engine::Field("number", &EndRoomConfig::number));
