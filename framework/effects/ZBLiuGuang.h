#pragma once
// Starts a sweeping shine on a user-interface image once per life of the component, after a
// delay drawn evenly from 0 to `rangeSeconds`: it enables the object's raw image, plays the
// default clip of its clip animation and plays its position tween forward. A piece the object
// lacks is left out with a warning.
#include "engine/core/Behaviour.h"

class ZBLiuGuang : public engine::Behaviour {
 public:
  ZBLiuGuang() { SetHooks(0); }  // nothing per frame

  float rangeSeconds = 5;

  void Start() override;

 private:
  engine::Routine StartAnim();
};
