#pragma once
// The record a collision enter hands to the behaviours of each object: what was hit and where.
// Each side gets its own record, naming the other side's collider and object.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class GameObject;
class Transform;

struct ContactPoint {
  Vector3 point;   // world position of the contact: the middle of the overlap
  Vector3 normal;  // unit vector from the other collider towards this one
  float separation = 0;  // negative: how deep the two overlap along the normal
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

class Collision {
 public:
  Collision() = default;
  Collision(Collider* other, std::vector<ContactPoint> contacts);

  // The other side. Empty once it is destroyed.
  Collider* collider() const { return collider_.get(); }
  GameObject* gameObject() const { return gameObject_.get(); }
  Transform* transform() const;
  // Objects have no bodies here, so there is no motion between them to report.
  Vector3 relativeVelocity() const { return Vector3::zero(); }
  const std::vector<ContactPoint>& contacts() const { return contacts_; }
  int contactCount() const { return static_cast<int>(contacts_.size()); }
  // The contact at `index`; std::out_of_range outside [0, contactCount()).
  const ContactPoint& GetContact(int index) const;

 private:
  Ref<Collider> collider_;
  Ref<GameObject> gameObject_;
  std::vector<ContactPoint> contacts_;
};

}  // namespace engine
