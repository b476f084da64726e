#pragma once
// The end room of a level: its template and a number the game's scripts give meaning to.
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"

class EndRoomConfig : public engine::Behaviour {
 public:
  EndRoomConfig() { SetHooks(0); }

  std::string prefabName;
  int32_t number = 0;
};
