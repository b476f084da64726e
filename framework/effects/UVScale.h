#pragma once
// Keeps the main texture tiling of some renderers in step with the object's length: whenever
// the local z scale changes, each renderer's own material gets a u tiling of that scale times
// its factor in `scales`, its v tiling kept. A renderer without a factor is left alone (one
// warning); an empty entry of `renderers` is skipped.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Renderer;
}

class UVScale : public engine::Behaviour {
 public:
  UVScale() { SetHooks(kUpdate); }

  std::vector<engine::Ref<engine::Renderer>> renderers;
  std::vector<float> scales;

  void Start() override;
  void Update() override;

 private:
  float beforeScale = 0;
  bool warnedScales_ = false;
};
