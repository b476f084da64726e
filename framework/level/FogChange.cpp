/*
 * Applies the inherited fog settings whenever a collider on the "Player" layer enters the trigger,
 * and ignores colliders on other layers.
 */
#include "framework/level/FogChange.h"

#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(FogChange, FogZone);

void FogChange::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject()->layer() == engine::LayerMask::NameToLayer("Player")) ApplyFog();
}

HOSTWERK_WRAP(FogChange, script::TestOnly) {}
