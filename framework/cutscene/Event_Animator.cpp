#include "framework/cutscene/Event_Animator.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "framework/cutscene/EventAnyThing.h"

HOSTWERK_COMPONENT(Event_Animator, CutsceneEventScript, engine::Field("action", &Event_Animator::action));

bool Event_Animator::IsInt(std::string_view value) { return EventAnyThing::IsInt(value); }

void Event_Animator::OnEvent(const std::string& messageID) {
  auto* animator = gameObject()->GetComponent<engine::Animator>();
  if (!animator || !IsInt(messageID)) return;
  int v = EventAnyThing::ToInt(messageID);
  animator->SetInteger(action, v);
  animator->SetInteger("Move", v == 2 ? 1 : 0);
}
