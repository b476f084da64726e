#pragma once
// Moves its object along a curve and turns it while it moves (towards a target, along the
// direction of travel, or not), at once or gradually. It has no frame pass of its own: a
// cutscene picks a run with Play and drives it with the run's elapsed time.
//
// The fields of CurveConfig it derives from hold the active run; Play copies them from the
// chosen entry of curveConfigs.
#include <vector>

#include "engine/core/Behaviour.h"
#include "framework/cutscene/CurveConfig.h"

class FollowCurve : public engine::Behaviour, public CurveConfig {
 public:
  FollowCurve() { SetHooks(0); }

  std::vector<CurveConfig> curveConfigs;

  // Makes entry `index` the active run and rewinds; an index outside the list does nothing.
  void Play(int index);
  // `t` seconds into the run: sets the parameter through the easing, then places and turns.
  // A run of no duration (time 0 or less) is over at once: fraction 1.
  void UpdateCurve(float t);
  void UpdatePosition();
  void UpdateLook();

  float position() const { return position_; }
  float roll() const { return roll_; }

 private:
  float roll_ = 0;
  float position_ = 0;
};
