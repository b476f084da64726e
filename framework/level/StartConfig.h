#pragma once
// Marks an object as the start of a level. It carries no data and does nothing at run time.
#include "engine/core/Behaviour.h"

class StartConfig : public engine::Behaviour {
 public:
  StartConfig() { SetHooks(0); }
};
