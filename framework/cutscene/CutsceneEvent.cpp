/*
 * Delivers a timed event in two steps: first to the scripts through the cutscene's global message,
 * then to the event scripts on the target. The first step can run any script code, so what the
 * second needs is copied or referenced beforehand and checked again afterwards.
 */
#include "framework/cutscene/CutsceneEvent.h"

#include <tuple>

#include "engine/core/SavedRecords.h"
#include "framework/cutscene/Cutscene.h"
#include "framework/cutscene/CutsceneEventScript.h"
#include "script/ClassBuilder.h"

namespace {
// Saved and seen by scripts alike.
constexpr auto kFields = std::make_tuple(
    engine::Field("name", &CutsceneEvent::name), engine::Field("startTime", &CutsceneEvent::startTime),
    engine::Field("messageID", &CutsceneEvent::messageID), engine::Field("target", &CutsceneEvent::target),
    engine::Field("playing", &CutsceneEvent::playing));
}  // namespace

const engine::RecordFields<CutsceneEvent>& CutsceneEvent::SavedRecord() {
  static const auto fields = engine::RecordFieldsOf<CutsceneEvent>(kFields);
  return fields;
}

HOSTWERK_BIND(CutsceneEvent) {
  cls.constructor<>();
  std::apply([&](const auto&... d) { (cls.field(d.name, d.get), ...); }, kFields);
}

void CutsceneEvent::Fire(const Cutscene* owner) {
  playing = true;
  engine::Ref<const Cutscene> cutscene(owner);
  // Copies: a handler may rewrite this record or the target's components.
  const std::string id = messageID;
  engine::Ref<engine::GameObject> to = target;
  Cutscene::Notify({script::Value("CUTSCENE_EVENT"), script::Value(id)});
  // Without an owner, as from Play, there is no cutscene to ask and delivery goes on.
  if (owner && (!cutscene || !cutscene->isPlaying())) return;
  if (engine::GameObject* go = to.get()) {
    // The list is gathered before the first call, and a script destroyed by an earlier handler
    // then reads as null and is skipped.
    std::vector<engine::Ref<CutsceneEventScript>> scripts;
    for (CutsceneEventScript* s : go->GetComponents<CutsceneEventScript>()) scripts.emplace_back(s);
    for (auto& s : scripts)
      if (CutsceneEventScript* p = s.get()) p->OnEvent(id);
  }
}
