#pragma once
// Base of the components that react to a cutscene event's text on the event's target.
#include <string>

#include "engine/core/Behaviour.h"

class CutsceneEventScript : public engine::Behaviour {
 public:
  CutsceneEventScript() { SetHooks(0); }
  virtual void OnEvent(const std::string& messageID) {}
};
