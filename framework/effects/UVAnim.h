#pragma once
// Scrolls a texture of one material of its object's renderer: each frame the offset of
// `textureName` moves by (xSpeed, ySpeed) texture sizes. The step is per frame, not per second,
// so the speed follows the frame rate. The renderer's own copy of the material is animated,
// never one it shares.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"

namespace engine {
class Material;
}

class UVAnim : public engine::Behaviour {
 public:
  UVAnim() { SetHooks(kUpdate); }

  int matIndex = 0;
  std::string textureName = "_MainTex";
  float xSpeed = 0;
  float ySpeed = 0;

  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Material> mat;
  engine::Vector2 offset{0, 0};
};
