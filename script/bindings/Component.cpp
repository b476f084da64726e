// Components and behaviours for scripts.
#include "engine/core/Component.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "script/ClassBuilder.h"

namespace {
using engine::Behaviour;
using engine::Component;
}  // namespace

// Binds the two lower steps of the component hierarchy, Component over Object and Behaviour over
// Component, which the other component bindings name as their base.
HOSTWERK_BIND_AS(engine::Component, "Component") {
  cls.base<engine::Object>()
      .property("gameObject", &Component::gameObject)
      .property("transform", &Component::transform)
      .property("tag", [](const Component& c) { return c.tag(); })
      .method("CompareTag", &Component::CompareTag)
      .instanceMethod("GetComponent", [](const Component& c, std::string_view type) {
        // The search runs on the owning game object, so it can find components beside this one. A
        // component without an owner gives null instead of calling through a null pointer.
        return c.gameObject() ? c.gameObject()->GetComponent(type) : nullptr;
      });
}

HOSTWERK_BIND_AS(engine::Behaviour, "Behaviour") {
  cls.base<engine::Component>()
      .property("enabled", &Behaviour::enabled, &Behaviour::set_enabled)
      .property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
}
