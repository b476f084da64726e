#pragma once
// The fog of a level, applied on the component's first frame.
#include "framework/level/FogZone.h"

class FogConfig : public FogZone {
 public:
  void Start() override { ApplyFog(); }
};
