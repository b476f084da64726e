#pragma once
// The frame's animation pass: clip players and state machines advance after the routines that
// wait for the next frame and before LateUpdate. Components join it while they are enabled.
#include "engine/core/Behaviour.h"

namespace engine {

class Animated : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
  // One frame of `deltaSeconds`.
  virtual void Animate(float deltaSeconds) = 0;
};

class AnimationPass {
 public:
  static void Run(float deltaSeconds);
};

}  // namespace engine
