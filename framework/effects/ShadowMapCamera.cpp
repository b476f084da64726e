/*
 * Drives a camera by hand to produce a shadow texture for a projector's material. Start takes the
 * camera and creates the target, SetProjector switches the per-frame hook on or off, and
 * LateUpdate does the work of the frame. Stop is the shared way out when the camera or the
 * projector is missing, and it also runs on destruction before the texture goes.
 */
#include "framework/effects/ShadowMapCamera.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/GL.h"
#include "engine/render/Material.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ShadowMapCamera, engine::Behaviour);

HOSTWERK_WRAP(ShadowMapCamera) { cls.method("SetProjector", &ShadowMapCamera::SetProjector); }

ShadowMapCamera::~ShadowMapCamera() = default;

void ShadowMapCamera::Start() {
  engine::Camera* cam = gameObject()->GetComponent<engine::Camera>();
  if (!cam) {
    // Remembered so that a later SetProjector cannot switch the frame hook back on.
    noCamera_ = true;
    Stop();
    engine::Log::Error("ShadowMapCamera on '" + gameObject()->name() + "': no camera on the object; no shadows");
    return;
  }
  cameraShadow = cam;
  cam->set_enabled(false);
  shadowTexture = std::make_unique<engine::RenderTexture>(kTextureSize, kTextureSize, 0, engine::RenderTextureFormat::ARGB32);
  shadowTexture->set_isPowerOfTwo(true);
  shadowTexture->set_name("shadowTexture" + std::to_string(GetInstanceID()));
  shadowTexture->set_dontSave(true);
  cam->set_targetTexture(shadowTexture.get());
}

void ShadowMapCamera::SetProjector(engine::Projector* p) {
  proj = p;
  isRender = p != nullptr;
  warnedMaterial_ = false;
  // A projector may be attached before Start: the hook goes on then, and Start's Stop takes it off
  // again if there is no camera.
  SetHooks(isRender && !noCamera_ ? kLateUpdate : 0);
}

void ShadowMapCamera::Stop() {
  isRender = false;
  proj = nullptr;
  SetHooks(0);
}

void ShadowMapCamera::LateUpdate() {
  if (!isRender) return;
  engine::Projector* p = proj.get();
  if (!p) {  // destroyed since it was attached: as good as detached
    Stop();
    return;
  }
  engine::Camera* cam = cameraShadow.get();
  if (!cam) {
    Stop();
    engine::Log::Error("ShadowMapCamera on '" + gameObject()->name() + "': its camera is gone; no shadows");
    return;
  }
  engine::Material* mat = p->material();
  if (!mat) {
    // One warning per spell without a material; the flag is cleared once a material is found, so
    // losing it again is reported anew.
    if (!warnedMaterial_)
      engine::Log::Warning("ShadowMapCamera on '" + gameObject()->name() + "': projector '" + p->gameObject()->name() +
                           "' has no material; nothing is rendered");
    warnedMaterial_ = true;
    return;
  }
  warnedMaterial_ = false;
  engine::Matrix4x4 P = engine::GL::GetGPUProjectionMatrix(cam->projectionMatrix(), true);
  engine::Matrix4x4 V = cam->worldToCameraMatrix();
  // The view matrix applies first and the projection second, so the order of the factors matters.
  matVP = P * V;
  mat->SetMatrix("ShadowMatrix", matVP);
  cam->Render();
  mat->SetTexture("_ShadowTex", shadowTexture.get());
}

void ShadowMapCamera::ReleaseTexture() {
  if (!shadowTexture) return;
  // The camera lets go of the texture before it is freed, but a target that other code has set
  // meanwhile is left in place.
  if (engine::Camera* cam = cameraShadow.get(); cam && cam->targetTexture() == shadowTexture.get())
    cam->set_targetTexture(nullptr);
  shadowTexture->Release();
  shadowTexture.reset();
}

void ShadowMapCamera::OnDestroy() {
  Stop();
  ReleaseTexture();
}
