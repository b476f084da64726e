#pragma once
// A timed action of a cutscene: at its start time it activates its target and starts the
// target's motion of the action's kind.
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/RecordField.h"
#include "framework/cutscene/CutsceneActionType.h"

class FollowCurve;

struct CutsceneAction {
  std::string name;
  float startTime = 0;
  engine::Ref<engine::GameObject> target;
  int32_t actionId = 0;  // for Curve: the run in the follower's curveConfigs
  CutsceneActionType actionType = CutsceneActionType::Curve;
  bool playing = false;  // started

  // Marks the action started, activates the target and starts its motion.
  void Play();
  // Drives a started Curve action `time` seconds into the cutscene, while its run lasts.
  void UpdateAction(float time);

  static const engine::RecordFields<CutsceneAction>& SavedRecord();

 private:
  engine::Ref<FollowCurve> followCurve;
};
