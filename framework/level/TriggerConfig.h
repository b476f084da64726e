#pragma once
// A script trigger of a level: which trigger it is and which script it runs, both read and
// written by the game's scripts.
#include <cstdint>

#include "engine/core/Behaviour.h"

class TriggerConfig : public engine::Behaviour {
 public:
  TriggerConfig() { SetHooks(0); }

  int32_t id = 0;
  int32_t scriptId = 0;
};
