#include "framework/cutscene/CutsceneEvent.h"

#include "engine/core/SavedRecords.h"
#include "framework/cutscene/Cutscene.h"
#include "framework/cutscene/CutsceneEventScript.h"
#include "script/ClassBuilder.h"

const engine::RecordFields<CutsceneEvent>& CutsceneEvent::SavedRecord() {
  static const engine::RecordFields<CutsceneEvent> fields{
      engine::Member("name", &CutsceneEvent::name), engine::Member("startTime", &CutsceneEvent::startTime),
      engine::Member("messageID", &CutsceneEvent::messageID), engine::Member("target", &CutsceneEvent::target),
      engine::Member("playing", &CutsceneEvent::playing)};
  return fields;
}

HOSTWERK_BIND(CutsceneEvent) {
  cls.constructor<>()
      .field("name", &CutsceneEvent::name)
      .field("startTime", &CutsceneEvent::startTime)
      .field("messageID", &CutsceneEvent::messageID)
      .field("target", &CutsceneEvent::target)
      .field("playing", &CutsceneEvent::playing);
}

void CutsceneEvent::Fire(const Cutscene* owner) {
  playing = true;
  engine::Ref<const Cutscene> cutscene(owner);
  // Copies: a handler may rewrite this record or the target's components.
  const std::string id = messageID;
  engine::Ref<engine::GameObject> to = target;
  Cutscene::Notify({script::Value("CUTSCENE_EVENT"), script::Value(id)});
  if (owner && (!cutscene || !cutscene->isPlaying())) return;
  if (engine::GameObject* go = to.get()) {
    std::vector<engine::Ref<CutsceneEventScript>> scripts;
    for (CutsceneEventScript* s : go->GetComponents<CutsceneEventScript>()) scripts.emplace_back(s);
    for (auto& s : scripts)
      if (CutsceneEventScript* p = s.get()) p->OnEvent(id);
  }
}
