#pragma once
// Switches three stages on one after another: each time it is enabled the stages go off and
// the clock starts at 0; a stage goes on in the first frame whose clock is past its start
// time (several may in one frame). Disabling switches all three off. An empty stage is
// skipped.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

class TengEffect : public engine::Behaviour {
 public:
  TengEffect() { SetHooks(kUpdate); }

  engine::Ref<engine::GameObject> teng1, teng2, teng3;
  float startTime1 = 0, startTime2 = 1, startTime3 = 2;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  void SetStages(bool active);

  float time = 0;
  bool isStart1 = false, isStart2 = false, isStart3 = false;
};
