/*
 * Forwards tag and transform queries to the owning object, answering null, an empty tag or false
 * while there is no owner.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(Component, Object);

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::tag() const {
  // The tag is returned by reference, so the empty one needs storage that outlives the call.
  static const std::string none;
  return gameObject_ ? gameObject_->tag() : none;
}

bool Component::CompareTag(std::string_view t) const { return gameObject_ && gameObject_->CompareTag(t); }

}  // namespace engine
