#pragma once
// The boot component of the first scene: starts the application on its first frame.
#include "engine/core/Behaviour.h"

class Main : public engine::Behaviour {
 public:
  void Start() override;
};
