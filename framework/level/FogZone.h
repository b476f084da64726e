#pragma once
// What the two fog components share: the fog a designer typed in, the way it is applied to
// the global render settings, and switching fog off when the component goes. The fog is
// global: the last zone applied wins, and any zone that goes switches it off for everyone.
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/render/RenderSettings.h"

class FogZone : public engine::Behaviour {
 public:
  engine::Color fogColor{0, 0, 0, 0};
  engine::FogMode fogMode = engine::FogMode::Linear;
  int32_t fogStart = 0;  // world units, whole numbers as the editor takes them
  int32_t fogEnd = 80;
  float fogDensity = 0.015f;

  void OnDestroy() override;

 protected:
  FogZone() { SetHooks(0); }
  // Fog on, then colour, mode, start, end and density.
  void ApplyFog();
};
