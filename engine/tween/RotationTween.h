#pragma once
// A tween of the object's local rotation, as Euler angles in degrees eased axis by axis (so 0 to 360 on one axis is a full turn).
#include "engine/tween/Tween.h"

namespace engine {

class GameObject;

class RotationTween : public Tween {
 public:
  // Makes sure `target` carries a rotation tween and aims it from the value now to `value`
  // over `duration`, playing forward; with a duration <= 0 the value is applied at once and
  // the tween stays idle, finishing nothing. Returns the tween.
  static RotationTween* Begin(GameObject* target, float duration, const Vector3& value);

 protected:
  Vector3 Current() const override;
  void Apply(const Vector3& value) override;
};

}  // namespace engine
