/*
 * Starts a timed action on its target and, for curve actions alone, keeps driving it afterwards.
 * Play has to come first, because it looks up the follower that UpdateAction then moves. Tweens
 * and animations get their start here and no further calls.
 */
#include "framework/cutscene/CutsceneAction.h"

#include <tuple>

#include "engine/animation/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/SavedRecords.h"
#include "engine/tween/Tween.h"
#include "framework/cutscene/FollowCurve.h"
#include "script/ClassBuilder.h"

namespace {
// Saved and seen by scripts alike.
constexpr auto kFields = std::make_tuple(
    engine::Field("name", &CutsceneAction::name), engine::Field("startTime", &CutsceneAction::startTime),
    engine::Field("target", &CutsceneAction::target), engine::Field("actionId", &CutsceneAction::actionId),
    engine::Field("actionType", &CutsceneAction::actionType), engine::Field("playing", &CutsceneAction::playing));
}  // namespace

const engine::RecordFields<CutsceneAction>& CutsceneAction::SavedRecord() {
  static const auto fields = engine::RecordFieldsOf<CutsceneAction>(kFields);
  return fields;
}

HOSTWERK_BIND(CutsceneAction) {
  cls.constructor<>();
  std::apply([&](const auto&... d) { (cls.field(d.name, d.get), ...); }, kFields);
}

void CutsceneAction::Play() {
  // Set before the target check, so an action without a target also counts as started and the
  // cutscene does not try it again each frame.
  playing = true;
  engine::GameObject* go = target.get();
  if (!go) return;
  go->SetActive(true);
  switch (actionType) {
    case CutsceneActionType::Tween:
      if (auto* tween = go->GetComponent<engine::Tween>()) tween->Play(true);
      break;
    case CutsceneActionType::Animation:
      if (auto* anim = go->GetComponent<engine::Animation>()) anim->Play();
      break;
    case CutsceneActionType::Curve:
      followCurve = go->GetComponent<FollowCurve>();
      if (FollowCurve* f = followCurve.get()) f->Play(actionId);
      break;
  }
}

void CutsceneAction::UpdateAction(float time) {
  if (actionType != CutsceneActionType::Curve) return;
  FollowCurve* f = followCurve.get();
  // With a start of 2 and a run of 3 seconds, cutscene time 4 drives the follower at 2 seconds;
  // from 5 on it gets no more calls.
  if (f && time < startTime + f->time) f->UpdateCurve(time - startTime);
}
