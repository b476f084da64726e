#pragma once
// The fog of a part of a level, applied each time the player walks into the trigger volume on
// the same object. Leaving the volume changes nothing.
#include "framework/level/FogZone.h"

class FogChange : public FogZone {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};
