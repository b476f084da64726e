/*
 * Eases an object's local Euler angles by giving Tween a way to read and write them, with Begin
 * aiming the object's one tween.
 */
#include "engine/tween/RotationTween.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"

namespace engine {

HOSTWERK_COMPONENT(RotationTween, Tween);

RotationTween* RotationTween::Begin(GameObject* target, float duration, const Vector3& value) {
  if (!target) throw std::invalid_argument("RotationTween.Begin needs a target object");
  RotationTween* tween = target->GetComponent<RotationTween>();
  if (!tween) tween = target->AddComponent<RotationTween>();
  tween->Aim(duration, value);
  return tween;
}

// Angles are not wrapped to the shorter way: from 10 to 350 passes 180 halfway.
Vector3 RotationTween::Current() const { return transform()->localEulerAngles(); }

void RotationTween::Apply(const Vector3& value) { transform()->set_localEulerAngles(value); }

}  // namespace engine
