// The collision record of contact events, and its contact points, for scripts.
#include "engine/physics/Collision.h"

#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "script/ClassBuilder.h"
#include "script/ValueType.h"

// Hands collision data to scripts in two forms. ContactPoint is a value type, described field by
// field in this specialization, while Collision is a class with getters and GetContact. The
// specialization has to stand ahead of any code that would instantiate the template for
// ContactPoint.
template <>
struct script::ValueType<engine::ContactPoint> {
  static constexpr const char* kName = "ContactPoint";
  static constexpr auto kFields = std::make_tuple(
      engine::Field("point", &engine::ContactPoint::point), engine::Field("normal", &engine::ContactPoint::normal),
      engine::Field("separation", &engine::ContactPoint::separation),
      engine::Field("thisCollider", &engine::ContactPoint::thisCollider),
      engine::Field("otherCollider", &engine::ContactPoint::otherCollider));
};

// The body is empty because the fields are listed in kFields; a new one goes there.
HOSTWERK_BIND_AS(engine::ContactPoint, "ContactPoint") {}

HOSTWERK_BIND_AS(engine::Collision, "Collision") {
  using engine::Collision;
  // No property has a setter, so a script can't assign to the record.
  cls.property("collider", &Collision::collider)
      .property("gameObject", &Collision::gameObject)
      .property("transform", &Collision::transform)
      .property("relativeVelocity", &Collision::relativeVelocity)
      .property("contactCount", &Collision::contactCount)
      .property("contacts", &Collision::contacts)
      .method("GetContact", &Collision::GetContact);
}
