#pragma once
// Projected real-time shadows: the camera on this object renders once a frame into a
// 1024 x 1024 texture of its own, and the attached projector's material gets that texture
// ("_ShadowTex") and the matrix from world positions to it ("ShadowMatrix"). Nothing renders
// until a script attaches a projector. The camera is disabled so that it renders only here;
// the texture is released and taken off the camera when this component goes.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderTexture.h"

class ShadowMapCamera : public engine::Behaviour {
 public:
  static constexpr int kTextureSize = 1024;

  ShadowMapCamera() { SetHooks(0); }
  ~ShadowMapCamera() override;

  // Attaches `p` and renders from the next frame on; null detaches and stops rendering (the
  // material keeps the last matrix and texture).
  void SetProjector(engine::Projector* p);

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // For tests and tools: the target, the last matrix handed over, whether rendering is on.
  engine::RenderTexture* target() const { return shadowTexture.get(); }
  const engine::Matrix4x4& lastMatrix() const { return matVP; }
  bool rendering() const { return isRender; }

 private:
  void Stop();
  void ReleaseTexture();

  std::unique_ptr<engine::RenderTexture> shadowTexture;
  engine::Ref<engine::Camera> cameraShadow;
  engine::Matrix4x4 matVP;
  engine::Ref<engine::Projector> proj;
  bool isRender = false;
  bool noCamera_ = false;       // Start found no camera: never renders
  bool warnedMaterial_ = false; // the attached projector's missing material has been reported
};
