#pragma once
// A diagnostic: each frame it logs the rotation of `cube`, turns `cube` to look at the point
// half a unit above `sphere`, and logs the rotation again.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Transform;
}

class test : public engine::Behaviour {
 public:
  test() { SetHooks(kUpdate); }

  engine::Ref<engine::Transform> cube;
  engine::Ref<engine::Transform> sphere;

  void Update() override;
};
