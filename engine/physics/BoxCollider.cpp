/*
 * Turns a box given by a local centre and size into the world-space box that the overlap pass
 * tests. The object's matrix supplies position and scale, and its rotation steps in where an edge
 * has no length.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"

namespace engine {

HOSTWERK_COMPONENT(BoxCollider, Collider, Field<BoxCollider>("center", &BoxCollider::center, &BoxCollider::set_center),
                   Field<BoxCollider>("size", &BoxCollider::size, &BoxCollider::set_size));

OrientedBox BoxCollider::WorldBox() const {
  OrientedBox box;
  const Transform* t = transform();
  const float sizes[3] = {size_.x, size_.y, size_.z};
  if (!t) {
    box.center = center_;
    // The absolute value keeps half sizes from going negative; the axes stay at OrientedBox's
    // world defaults.
    for (int i = 0; i < 3; ++i) box.half[i] = std::fabs(sizes[i]) * 0.5f;
    return box;
  }
  const Matrix4x4 m = t->localToWorldMatrix();
  box.center = m.MultiplyPoint3x4(center_);
  const Quaternion rot = t->rotation();
  const Vector3 units[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  for (int i = 0; i < 3; ++i) {
    // Sending half an edge through the matrix folds scale into its length: size 2 at scale 3 gives
    // a half size of 3.
    const Vector3 edge = m.MultiplyVector(units[i] * (sizes[i] * 0.5f));
    const float len = edge.magnitude();
    box.half[i] = len;
    // A flat box (size or scale 0 on an axis) keeps the object's turned axis.
    box.axis[i] = len > 1e-12f ? edge / len : rot * units[i];
  }
  return box;
}

}  // namespace engine
