// Components for scripts.
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "script/ClassBuilder.h"

namespace {
using engine::Component;
}  // namespace

// Leads from a component to its object, transform and tag, and finds other components by type name
// through the owning object.
HOSTWERK_WRAP(engine::Component) {
  cls.property("gameObject", &Component::gameObject)
      .property("transform", &Component::transform)
      .property("tag", [](const Component& c) { return c.tag(); })
      .method("CompareTag", &Component::CompareTag)
      .instanceMethod("GetComponent", [](const Component& c, std::string_view type) {
        // A component without a game object gives null here instead of a call through a null
        // pointer.
        return c.gameObject() ? c.gameObject()->GetComponent(type) : nullptr;
      });
}
