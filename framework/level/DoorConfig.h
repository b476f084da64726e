#pragma once
// A door of a level: the template the game's scripts make it from.
#include <string>

#include "engine/core/Behaviour.h"

class DoorConfig : public engine::Behaviour {
 public:
  DoorConfig() { SetHooks(0); }

  std::string prefabName;
};
