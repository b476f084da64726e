#include "framework/cutscene/CutsceneAction.h"

#include "engine/animation/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/SavedRecords.h"
#include "framework/cutscene/FollowCurve.h"
#include "script/ClassBuilder.h"

const engine::RecordFields<CutsceneAction>& CutsceneAction::SavedRecord() {
  static const engine::RecordFields<CutsceneAction> fields{
      engine::Member("name", &CutsceneAction::name),         engine::Member("startTime", &CutsceneAction::startTime),
      engine::Member("target", &CutsceneAction::target),     engine::Member("actionId", &CutsceneAction::actionId),
      engine::Member("actionType", &CutsceneAction::actionType), engine::Member("playing", &CutsceneAction::playing)};
  return fields;
}

HOSTWERK_BIND(CutsceneAction) {
  cls.constructor<>()
      .field("name", &CutsceneAction::name)
      .field("startTime", &CutsceneAction::startTime)
      .field("target", &CutsceneAction::target)
      .field("actionId", &CutsceneAction::actionId)
      .field("actionType", &CutsceneAction::actionType)
      .field("playing", &CutsceneAction::playing);
}

void CutsceneAction::Play() {
  playing = true;
  engine::GameObject* go = target.get();
  if (!go) return;
  go->SetActive(true);
  switch (actionType) {
    case CutsceneActionType::Tween:
      // Tweens are not part of the engine yet: say so instead of silently doing nothing.
      engine::Log::Error("Cutscene action '" + name + "': tween actions are not supported yet; '" + go->name() +
                         "' was activated only");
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
  if (f && time < startTime + f->time) f->UpdateCurve(time - startTime);
}
