#pragma once
// A box collider: a box of `size` around `center`, both in the object's local space, turned
// and scaled with the object.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:

  const Vector3& center() const { return center_; }
  void set_center(const Vector3& c) { center_ = c; }
  const Vector3& size() const { return size_; }
  void set_size(const Vector3& s) { size_ = s; }

  OrientedBox WorldBox() const override;

 private:
  Vector3 center_{0, 0, 0};
  Vector3 size_{1, 1, 1};
};

}  // namespace engine
