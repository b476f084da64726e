/*
 * Passes a numeric event text on to two integers of the animator on the same object, using the
 * number rules of EventAnyThing. Other text, or an object without an animator, changes nothing.
 */
#include "framework/cutscene/Event_Animator.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "framework/cutscene/EventAnyThing.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(Event_Animator, CutsceneEventScript, engine::Field("action", &Event_Animator::action));

HOSTWERK_WRAP(Event_Animator, script::TestOnly) { cls.savedFields().method("IsInt", &Event_Animator::IsInt); }

bool Event_Animator::IsInt(std::string_view value) { return EventAnyThing::IsInt(value); }

void Event_Animator::OnEvent(const std::string& messageID) {
  auto* animator = gameObject()->GetComponent<engine::Animator>();
  if (!animator || !IsInt(messageID)) return;
  int v = EventAnyThing::ToInt(messageID);
  animator->SetInteger(action, v);
  // Written for every number, so a 3 after a 2 puts "Move" back to 0.
  animator->SetInteger("Move", v == 2 ? 1 : 0);
}
