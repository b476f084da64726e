#pragma once
// A trap of a level: its kind, speed and path, what it drops, and three free parameters with
// the designer's labels for them. The game's scripts read them; nothing here acts on them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class TrapConfig : public engine::Behaviour {
 public:
  TrapConfig() { SetHooks(0); }

  int32_t id = 2;
  float speed = 1;
  std::vector<engine::Ref<engine::Transform>> points;
  int32_t dropId = 0;
  float dropTime = 0;
  std::string param1Desc;
  float param1 = 0;
  std::string param2Desc;
  float param2 = 0;
  std::string param3Desc;
  float param3 = 0;
};
