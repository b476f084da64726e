/*
 * Moves an object along a curve and turns it, driven from outside with elapsed seconds. Play loads
 * a run into the inherited fields, then UpdateCurve turns the time into an eased curve parameter
 * that both the placing and the turning read. Placing comes first, since the direction to a target
 * is measured from the new position.
 */
#include "framework/cutscene/FollowCurve.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SavedRecords.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "framework/cutscene/Curve.h"
#include "script/ClassBuilder.h"

using engine::Vector3;

HOSTWERK_COMPONENT(FollowCurve, engine::Behaviour, engine::FieldsOfRecord<FollowCurve>(CurveConfig::SavedRecord()),
                   engine::Field<FollowCurve>("curveConfigs", &FollowCurve::curveConfigs));

HOSTWERK_WRAP(FollowCurve, script::TestOnly) {
  cls.savedFields()
      .method("Play", &FollowCurve::Play)
      .method("UpdateCurve", &FollowCurve::UpdateCurve)
      .method("UpdatePosition", &FollowCurve::UpdatePosition)
      .method("UpdateLook", &FollowCurve::UpdateLook)
      .property("position", &FollowCurve::position)
      .property("roll", &FollowCurve::roll);
}

void FollowCurve::Play(int index) {
  if (index < 0 || static_cast<size_t>(index) >= curveConfigs.size()) return;
  // Assigns the CurveConfig part alone, so the list of runs and the roll stay as they are.
  static_cast<CurveConfig&>(*this) = curveConfigs[static_cast<size_t>(index)];
  position_ = 0;
}

void FollowCurve::UpdateCurve(float t) {
  // With a duration of 4, `t` = 1 gives 0.25 and `t` = 6 is capped at 1.
  float fraction = time > 0 ? std::min(t, time) / time : 1.0f;
  position_ = animCurve.Evaluate(fraction);
  UpdatePosition();
  UpdateLook();
}

void FollowCurve::UpdatePosition() {
  Curve* c = curve.get();
  if (!c) return;
  // An easing curve may overshoot, so the parameter is brought back into 0 to 1 before the curve
  // is asked.
  position_ = engine::Mathf::Clamp01(position_);
  Vector3 p = c->GetPosition(position_, true);
  engine::Transform* t = transform();
  if (t->position() != p) t->set_position(p);
}

void FollowCurve::UpdateLook() {
  // At the end of the curve the object keeps the direction it last had.
  if (position_ >= 1) return;
  engine::Transform* t = transform();
  bool wanted = false;
  Vector3 d;
  // A target wins over the direction of travel when both are set.
  if (engine::Transform* target = lookAtTarget.get()) {
    d = (target->position() - t->position()).normalized();
    wanted = true;
  } else if (Curve* c = curve.get(); c && autoLookDirection) {
    d = c->GetForwardNormal(position_, 0.01f);
    wanted = true;
  }
  if (wanted) {
    Vector3 forward = t->forward();
    if (forward != d && d.magnitude() > 0) {
      // The soft turn covers a share of the remaining angle: strength 2 in a frame of 0.1 seconds
      // gives 0.2. The cap at 1 keeps a long frame from turning past the goal.
      if (softFocus)
        t->set_forward(Vector3::Slerp(forward, d, std::min(targetFocusStrength * engine::Time::deltaTime(), 1.0f)));
      else
        t->set_forward(d);
    }
  }
  // Comes after the turn, because setting the forward direction can change the roll.
  Vector3 e = t->localEulerAngles();
  if (e.z != roll_) t->set_localEulerAngles({e.x, e.y, roll_});
}
