#pragma once
// One run a curve follower can make: the path, the duration, the easing and the way to turn.
#include "engine/animation/AnimationCurve.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/RecordField.h"

class Curve;

struct CurveConfig {
  engine::Ref<Curve> curve;
  engine::Ref<engine::Transform> lookAtTarget;
  float time = 1;
  bool autoLookDirection = false;
  engine::AnimationCurve animCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  bool softFocus = false;
  float targetFocusStrength = 2;

  static const engine::RecordFields<CurveConfig>& SavedRecord();
};
