#pragma once
// Makes the transparent parts of its object's image ignore the pointer: when it wakes it sets
// the image's alpha hit-test threshold to 0.1, so only pixels at least that opaque take hits.
#include "engine/core/Behaviour.h"

class UIIrregularButton : public engine::Behaviour {
 public:
  static constexpr float kAlphaThreshold = 0.1f;

  UIIrregularButton() { SetHooks(0); }

  void Awake() override;
};
