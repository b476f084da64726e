#pragma once
// Base of the colliders: a shape on a scene object that the physics pass (Physics.h) tests
// against the others after every fixed step. A trigger collider raises trigger enter and exit;
// two solid colliders raise collision enter. Colliders are components, not behaviours: they
// take no frame calls, and an enabled flag of their own decides whether they take part.
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

// A box in world space: its centre, three unit axes and the half size along each.
struct OrientedBox {
  Vector3 center;
  Vector3 axis[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  float half[3] = {0, 0, 0};
};

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool v) { enabled_ = v; }
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool v) { isTrigger_ = v; }

  // Takes part in the pass: enabled, alive, on an object active in the hierarchy.
  bool participating() const;
  // The collider's shape in world space, from its object's placement now.
  virtual OrientedBox WorldBox() const = 0;

 private:
  friend class Physics;
  bool enabled_ = true;
  bool isTrigger_ = false;
  size_t listIndex_ = 0;  // place in the physics pass's list of colliders
};

}  // namespace engine
