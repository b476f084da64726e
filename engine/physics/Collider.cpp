/*
 * Ties a collider's lifetime to the physics registry and decides whether it joins a pass.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/physics/Physics.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(Collider, Component, Field<Collider>("enabled", &Collider::enabled, &Collider::set_enabled),
                            Field<Collider>("isTrigger", &Collider::isTrigger, &Collider::set_isTrigger));

Collider::Collider() { Physics::Add(this); }

Collider::~Collider() { Physics::Remove(this); }

bool Collider::participating() const {
  // Physics::Simulate uses gameObject() unchecked on the colliders that pass here, so the null
  // test must stay.
  return enabled_ && !destroyed() && gameObject() && gameObject()->activeInHierarchy();
}

}  // namespace engine
