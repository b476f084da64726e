/*
 * Registers the trap component, a plain data holder, with its eleven saved fields and exposes them
 * under the TestOnly mark.
 */
#include "framework/level/TrapConfig.h"

#include "engine/core/SavedFields.h"
#include "script/ClassBuilder.h"

// Each entry pairs a quoted name with a member pointer, so the two must be changed together; every
// free parameter follows its label.
HOSTWERK_COMPONENT(TrapConfig, engine::Behaviour, engine::Field("id", &TrapConfig::id),
                   engine::Field("speed", &TrapConfig::speed), engine::Field("points", &TrapConfig::points),
                   engine::Field("dropId", &TrapConfig::dropId), engine::Field("dropTime", &TrapConfig::dropTime),
                   engine::Field("param1Desc", &TrapConfig::param1Desc), engine::Field("param1", &TrapConfig::param1),
                   engine::Field("param2Desc", &TrapConfig::param2Desc), engine::Field("param2", &TrapConfig::param2),
                   engine::Field("param3Desc", &TrapConfig::param3Desc), engine::Field("param3", &TrapConfig::param3));

HOSTWERK_WRAP(TrapConfig, script::TestOnly) { cls.savedFields(); }
