#pragma once
// A tween of the object's local position.
#include "engine/tween/Tween.h"

namespace engine {

class GameObject;

class PositionTween : public Tween {
 public:
  // Makes sure `target` carries a position tween and aims it from the value now to `value`
  // over `duration`, playing forward; with a duration <= 0 the value is applied at once and
  // the tween stays idle, finishing nothing. Returns the tween.
  static PositionTween* Begin(GameObject* target, float duration, const Vector3& value);

 protected:
  Vector3 Current() const override;
  void Apply(const Vector3& value) override;
};

}  // namespace engine
