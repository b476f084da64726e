// Cameras and projectors as scripts see them.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Projector.h"
#include "script/LuaState.h"
#include "tests/script/ScriptTestUtil.h"

using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalNumber;

namespace {

class RenderApiTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }
  script::LuaState vm;
};

TEST_F(RenderApiTest, ProjectorFieldsAndAnExplicitCameraRender) {
  // The camera is switched off so that the frame stepped below does not draw it, and the only pass
  // counted later is the one the script asks for.
  Eval(vm, R"(
    local go = GameObject.New('shadow')
    proj = go:AddComponent('Projector')
    proj.orthographic = true
    proj.orthographicSize = 4
    proj.farClipPlane = 50
    cam = go:AddComponent('Camera')
    cam.enabled = false
  )");
  auto* proj = engine::GameObject::Find("shadow")->GetComponent<engine::Projector>();
  ASSERT_NE(proj, nullptr);
  EXPECT_TRUE(proj->orthographic());
  EXPECT_FLOAT_EQ(proj->orthographicSize(), 4);
  EXPECT_FLOAT_EQ(proj->farClipPlane(), 50);
  EXPECT_TRUE(EvalBool(vm, "return proj.material == nil"));
  // The script never set this field, so 60 is the projector's default.
  EXPECT_EQ(EvalNumber(vm, "return proj.fieldOfView"), 60);

  auto* cam = engine::GameObject::Find("shadow")->GetComponent<engine::Camera>();
  engine::Player::Step(1.0f / 30);
  // The stepped frame passes over the disabled camera, which gives the zero that the next count is
  // measured against.
  EXPECT_EQ(engine::NullRenderer::Installed()->Frame(0)->CountPasses(cam), 0);
  Eval(vm, "cam:Render()");
  // No frame is stepped between the two counts, so the new pass was recorded in the same latest
  // frame, during the call to Render itself.
  EXPECT_EQ(engine::NullRenderer::Installed()->Frame(0)->CountPasses(cam), 1) << "rendered at once, though disabled";
  EXPECT_TRUE(EvalBool(vm, "return cam.targetTexture == nil"));
}

}  // namespace
