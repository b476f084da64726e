/*
 * Switches its own object off when the event text is exactly "HIDE" and ignores other text.
 */
#include "framework/cutscene/Event_Hide.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(Event_Hide, CutsceneEventScript);

HOSTWERK_WRAP(Event_Hide, script::TestOnly) {}

void Event_Hide::OnEvent(const std::string& messageID) {
  if (messageID == "HIDE") gameObject()->SetActive(false);
}
