/*
 * Registers the trigger component with its two saved fields and offers both to scripts without the
 * TestOnly mark.
 */
#include "framework/level/TriggerConfig.h"

#include "engine/core/SavedFields.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(TriggerConfig, engine::Behaviour, engine::Field("id", &TriggerConfig::id),
                   engine::Field("scriptId", &TriggerConfig::scriptId));

HOSTWERK_WRAP(TriggerConfig) { cls.savedFields(); }
