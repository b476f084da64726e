// Script bindings of the engine classes that scene-object events hand to scripts: colliders
// and the collision record (contact events) and the button with its click event.
#include <memory>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/ui/Button.h"
#include "script/ClassBuilder.h"
#include "script/ValueType.h"

// Each entry pairs a script-side name with a member pointer: renaming the C++ member breaks the
// build here, while the string is what scripts depend on.
template <>
struct script::ValueType<engine::ContactPoint> {
  static constexpr const char* kName = "ContactPoint";
  static constexpr auto kFields = std::make_tuple(
      script::Field("point", &engine::ContactPoint::point), script::Field("normal", &engine::ContactPoint::normal),
      script::Field("separation", &engine::ContactPoint::separation),
      script::Field("thisCollider", &engine::ContactPoint::thisCollider),
      script::Field("otherCollider", &engine::ContactPoint::otherCollider));
};

// The body is empty because the fields stand in the list above. The script name appears both there
// as kName and here, so a rename has to change both.
HOSTWERK_BIND_AS(engine::ContactPoint, "ContactPoint") {}

HOSTWERK_BIND_AS(engine::Collider, "Collider") {
  using engine::Collider;
  // Both properties pass a getter and a setter, so scripts can write them as well as read them.
  cls.base<engine::Component>()
      .property("enabled", &Collider::enabled, &Collider::set_enabled)
      .property("isTrigger", &Collider::isTrigger, &Collider::set_isTrigger);
}

HOSTWERK_BIND_AS(engine::BoxCollider, "BoxCollider") {
  using engine::BoxCollider;
  // Naming Collider as the base follows the C++ inheritance, which is why "enabled" and
  // "isTrigger" are not listed again here.
  cls.base<engine::Collider>()
      .property("center", &BoxCollider::center, &BoxCollider::set_center)
      .property("size", &BoxCollider::size, &BoxCollider::set_size);
}

HOSTWERK_BIND_AS(engine::Collision, "Collision") {
  using engine::Collision;
  // The properties are registered with a getter and no setter: a collision is a record of what
  // happened, not something a script edits.
  cls.property("collider", &Collision::collider)
      .property("gameObject", &Collision::gameObject)
      .property("transform", &Collision::transform)
      .property("relativeVelocity", &Collision::relativeVelocity)
      .property("contactCount", &Collision::contactCount)
      .property("contacts", &Collision::contacts)
      .method("GetContact", &Collision::GetContact);
}

HOSTWERK_BIND_AS(engine::Button::ButtonClickedEvent, "ButtonClickedEvent") {
  using Event = engine::Button::ButtonClickedEvent;
  // There is no binding for taking off a single listener; a script can add one or remove them all.
  cls.method("AddListener", &Event::AddListener)
      .method("RemoveAllListeners", &Event::RemoveAllListeners)
      .method("Invoke", &Event::Invoke)
      .property("listenerCount", &Event::listenerCount);
}

HOSTWERK_BIND_AS(engine::Button, "Button") {
  // Without a setter, scripts work on the event the button already has and cannot put another in
  // its place.
  cls.base<engine::Behaviour>().property("onClick", &engine::Button::onClick);
}
