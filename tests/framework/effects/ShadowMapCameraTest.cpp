// The shadow-map camera through stepped frames: what the null renderer is handed, and what the
// projector's material holds, before, while and after a script attaches a projector.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/GL.h"
#include "engine/render/Material.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "framework/effects/ShadowMapCamera.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "script/LuaState.h"

using engine::Camera;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Matrix4x4;
using engine::NullRenderer;
using engine::Projector;
using engine::RenderTexture;

namespace {

// Drives the shadow effect the way a game would: objects are built in a fresh world, a script call
// attaches the projector, the player is stepped, and the results are read back. Three places must
// agree after a step: the pass recorded for the camera, the component's own texture, and the
// material behind the projector. Tests that attach a projector step one frame before doing so,
// since the texture is first seen after a step. The fixture owns the main material, while the
// world owns the objects that point to it.
constexpr float kFrame = 1.0f / 30;

class ShadowMapCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
    // A fatal failure here leaves SetUp before the next line dereferences the manager, and
    // googletest then skips the test body.
    ASSERT_NE(LuaManager::Registered(), nullptr);
    vm_ = LuaManager::Registered()->lua.get();
    vm_->Start();
    // The projector gets only a raw pointer, so the fixture keeps the material alive; it is freed
    // with the fixture, after TearDown has reset the world.
    material_ = std::make_unique<engine::Material>(engine::Shader::Find("Projector/Multiply"));
    projector_ = GameObject::Create("Blob")->AddComponent<Projector>();
    projector_->set_material(material_.get());
  }
  void TearDown() override {
    // One test installs renderers of its own, so the backend is cleared here to keep the last
    // projection convention out of the next test.
    engine::RenderBackend::Install(nullptr);
    engine::ProcessState::ResetAll();
  }

  // A shadow camera looking down from above.
  static ShadowMapCamera* MakeShadow(const std::string& name, bool withCamera = true) {
    // The Camera goes on before the ShadowMapCamera, so it is already there when the effect is
    // added. Passing false for withCamera builds the object that has nothing to render with.
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position({0, 10, 0});
    go->transform()->set_rotation(engine::Quaternion::Euler(90, 0, 0));
    if (withCamera) go->AddComponent<Camera>()->set_orthographic(true);
    return go->AddComponent<ShadowMapCamera>();
  }
  // Attaches through script globals instead of calling the method directly, so the binding is
  // exercised as well. A null projector runs the literal nil call, which detaches.
  void SetProjector(ShadowMapCamera* s, Projector* p) {
    vm_->SetGlobal("shadow", s);
    vm_->SetGlobal("blob", p);
    vm_->DoString(p ? "shadow:SetProjector(blob)" : "shadow:SetProjector(nil)", "test");
  }
  // Reads the most recent frame only, so the count covers the last step and not the steps before
  // it.
  static int Passes(const Camera* cam) { return NullRenderer::Installed()->Frame(0)->CountPasses(cam); }
  // Computed from the camera's present state: call it after the step and before moving the camera
  // again. The view matrix stands on the right because a world point passes through it first.
  static Matrix4x4 Expected(const Camera* cam) {
    return engine::GL::GetGPUProjectionMatrix(cam->projectionMatrix(), true) * cam->worldToCameraMatrix();
  }
  // Looks for the keys and not for their values, so even an empty texture written to the material
  // would count as touching it.
  bool MaterialTouched() const {
    return material_->matrices().count("ShadowMatrix") != 0 || material_->textures().count("_ShadowTex") != 0;
  }

  script::LuaState* vm_ = nullptr;
  std::unique_ptr<engine::Material> material_;
  Projector* projector_ = nullptr;
};

TEST_F(ShadowMapCameraTest, BeforeAProjectorIsAttachedNothingRenders) {
  ShadowMapCamera* shadow = MakeShadow("Sun");
  Camera* cam = shadow->gameObject()->GetComponent<Camera>();
  engine::Player::StepFrames(3, kFrame);
  // The camera is switched off although it already has its target; a pass can then come only from
  // an explicit render.
  EXPECT_FALSE(cam->enabled()) << "the engine must not render it on its own";
  RenderTexture* tex = cam->targetTexture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex, shadow->target());
  EXPECT_EQ(tex->width(), 1024);
  EXPECT_EQ(tex->height(), 1024);
  EXPECT_EQ(tex->depth(), 0);
  EXPECT_EQ(tex->format(), engine::RenderTextureFormat::ARGB32);
  EXPECT_TRUE(tex->isPowerOfTwo());
  EXPECT_TRUE(tex->dontSave());
  // The instance id in the name is what keeps the textures of several shadow cameras apart.
  EXPECT_EQ(tex->name(), "shadowTexture" + std::to_string(shadow->GetInstanceID()));
  EXPECT_EQ(Passes(cam), 0);
  EXPECT_FALSE(MaterialTouched());
}

TEST_F(ShadowMapCameraTest, AnAttachedProjectorGetsTheTextureAndMatrixEveryFrame) {
  for (auto convention : {engine::ProjectionConvention::Identity, engine::ProjectionConvention::FlipYDepthZeroToOne}) {
    SCOPED_TRACE(static_cast<int>(convention));
    // Installed before the camera is made, so every frame of this round uses one convention. The
    // material and the projector are shared by both rounds.
    engine::RenderBackend::Install(std::make_unique<NullRenderer>(convention));
    ShadowMapCamera* shadow = MakeShadow("Sun");
    Camera* cam = shadow->gameObject()->GetComponent<Camera>();
    engine::Player::Step(kFrame);
    SetProjector(shadow, projector_);
    for (int frame = 0; frame < 3; ++frame) {
      // The camera follows the hero: the matrix follows it without further calls.
      shadow->transform()->set_position({static_cast<float>(frame), 10, 2});
      engine::Player::Step(kFrame);
      // Fatal on purpose: without a recorded pass the pointer fetched next could not be read.
      ASSERT_EQ(Passes(cam), 1) << "frame " << frame;
      const engine::CameraPass* pass = NullRenderer::Installed()->Frame(0)->PassOf(cam);
      EXPECT_EQ(pass->target.get(), shadow->target());
      EXPECT_TRUE(pass->explicitRender);
      EXPECT_EQ(material_->GetMatrix("ShadowMatrix"), Expected(cam));
      EXPECT_EQ(material_->GetTexture("_ShadowTex"), shadow->target());
    }
    // Expected() uses the same conversion, so this compares with the unconverted product too. Only
    // the flipping convention is asked to show a difference.
    if (convention == engine::ProjectionConvention::FlipYDepthZeroToOne) {
      EXPECT_NE(material_->GetMatrix("ShadowMatrix"), cam->projectionMatrix() * cam->worldToCameraMatrix())
          << "the projection is converted for rendering into a texture";
    }

    // Detached: no more renders, and the material keeps the last values.
    Matrix4x4 last = material_->GetMatrix("ShadowMatrix");
    SetProjector(shadow, nullptr);
    // Moved after detaching, so a matrix that was still being updated would no longer equal the
    // saved one.
    shadow->transform()->set_position({5, 10, 5});
    engine::Player::StepFrames(2, kFrame);
    EXPECT_EQ(Passes(cam), 0);
    EXPECT_EQ(material_->GetMatrix("ShadowMatrix"), last);
    EXPECT_EQ(material_->GetTexture("_ShadowTex"), shadow->target());
    // Removes this round's camera, so the next convention starts with a single new one.
    engine::World::Instance().DestroyImmediate(shadow->gameObject());
  }
}

TEST_F(ShadowMapCameraTest, TwoShadowCamerasRenderIntoTwoTexturesOfTheirOwn) {
  ShadowMapCamera* a = MakeShadow("SunA");
  ShadowMapCamera* b = MakeShadow("SunB");
  engine::Player::Step(kFrame);
  ASSERT_TRUE(a->target() && b->target());
  EXPECT_NE(a->target(), b->target());
  EXPECT_NE(a->target()->name(), b->target()->name());
  // A second material is needed because both cameras write the same property names; on a shared
  // one the later write would hide the earlier.
  auto other = std::make_unique<engine::Material>(engine::Shader::Find("Projector/Multiply"));
  Projector* second = GameObject::Create("Blob2")->AddComponent<Projector>();
  second->set_material(other.get());
  SetProjector(a, projector_);
  SetProjector(b, second);
  engine::Player::Step(kFrame);
  EXPECT_EQ(material_->GetTexture("_ShadowTex"), a->target());
  EXPECT_EQ(other->GetTexture("_ShadowTex"), b->target());
}

TEST_F(ShadowMapCameraTest, DestructionReleasesTheTextureAndTakesItOffTheCamera) {
  ShadowMapCamera* shadow = MakeShadow("Sun");
  Camera* cam = shadow->gameObject()->GetComponent<Camera>();
  engine::Player::Step(kFrame);
  SetProjector(shadow, projector_);
  engine::Player::Step(kFrame);
  // The Ref turns false once the texture is destroyed, which a raw pointer could not show.
  engine::Ref<RenderTexture> tex = shadow->target();
  ASSERT_TRUE(tex && tex->IsCreated());
  // Only the component is destroyed. Its game object and camera live on, so the camera can still
  // be asked for its target afterwards.
  engine::World::Instance().Destroy(shadow);
  engine::Player::Step(kFrame);
  EXPECT_FALSE(tex) << "the texture went with the component";
  EXPECT_EQ(cam->targetTexture(), nullptr);
  EXPECT_EQ(material_->GetTexture("_ShadowTex"), nullptr);
  engine::Player::Step(kFrame);
  EXPECT_EQ(Passes(cam), 0);
}

TEST_F(ShadowMapCameraTest, WhatCannotRenderIsReportedOnceAndRendersNothing) {
  {
    SCOPED_TRACE("no camera");
    LogCapture log;
    ShadowMapCamera* shadow = MakeShadow("Bare", false);
    engine::Player::Step(kFrame);
    SetProjector(shadow, projector_);
    engine::Player::StepFrames(3, kFrame);
    EXPECT_EQ(log.Count(LogLevel::Error, "ShadowMapCamera"), 1u);
    EXPECT_EQ(shadow->target(), nullptr);
    // This holds only in the first block, because the later ones render into the same material.
    EXPECT_FALSE(MaterialTouched());
  }
  {
    SCOPED_TRACE("projector without material");
    LogCapture log;
    ShadowMapCamera* shadow = MakeShadow("Sun");
    Camera* cam = shadow->gameObject()->GetComponent<Camera>();
    auto* bare = GameObject::Create("NoMaterial")->AddComponent<Projector>();
    engine::Player::Step(kFrame);
    SetProjector(shadow, bare);
    engine::Player::StepFrames(3, kFrame);
    // Three frames ran with the bare projector, yet one warning is expected: the report is not
    // repeated each frame.
    EXPECT_EQ(log.Count(LogLevel::Warning, "has no material"), 1u);
    EXPECT_EQ(Passes(cam), 0);
    // No second SetProjector call follows, so the effect has to look at the projector's material
    // again on a later frame.
    bare->set_material(material_.get());
    engine::Player::Step(kFrame);
    EXPECT_EQ(Passes(cam), 1) << "renders once the projector has a material";
    EXPECT_EQ(material_->GetTexture("_ShadowTex"), shadow->target());
  }
  {
    SCOPED_TRACE("destroyed projector");
    LogCapture log;
    ShadowMapCamera* shadow = MakeShadow("Moon");
    Camera* cam = shadow->gameObject()->GetComponent<Camera>();
    auto* doomed = GameObject::Create("Doomed")->AddComponent<Projector>();
    doomed->set_material(material_.get());
    engine::Player::Step(kFrame);
    SetProjector(shadow, doomed);
    engine::Player::Step(kFrame);
    ASSERT_EQ(Passes(cam), 1);
    // The projector goes away while still attached, without a detaching call from the script.
    engine::World::Instance().DestroyImmediate(doomed->gameObject());
    engine::Player::StepFrames(2, kFrame);
    EXPECT_EQ(Passes(cam), 0) << "counts as detached";
    EXPECT_FALSE(shadow->rendering());
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0u);
  }
}

}  // namespace
