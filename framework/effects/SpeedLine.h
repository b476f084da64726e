#pragma once
// Makes a speed-line sprite flicker: every third physics step it mirrors the object left to
// right (negates the x of its local scale).
#include "engine/core/Behaviour.h"

class SpeedLine : public engine::Behaviour {
 public:
  SpeedLine() { SetHooks(kFixedUpdate); }

  void FixedUpdate() override;

 private:
  int count = 0;
  int MaxCount = 2;
};
