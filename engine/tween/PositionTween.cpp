/*
 * Eases an object's local position by giving Tween a way to read and write it; Begin finds or adds
 * the component, and Aim takes the start value through Current.
 */
#include "engine/tween/PositionTween.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"

namespace engine {

HOSTWERK_COMPONENT(PositionTween, Tween);

PositionTween* PositionTween::Begin(GameObject* target, float duration, const Vector3& value) {
  if (!target) throw std::invalid_argument("PositionTween.Begin needs a target object");
  // A reused tween keeps its `method` and OnFinished, since Aim resets neither.
  PositionTween* tween = target->GetComponent<PositionTween>();
  if (!tween) tween = target->AddComponent<PositionTween>();
  tween->Aim(duration, value);
  return tween;
}

Vector3 PositionTween::Current() const { return transform()->localPosition(); }

void PositionTween::Apply(const Vector3& value) { transform()->set_localPosition(value); }

}  // namespace engine
