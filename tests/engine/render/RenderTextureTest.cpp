// Render textures: what they are made with, and the don't-save flag that keeps run-time
// objects out of saved trees.
#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderTexture.h"

using namespace engine;

namespace {

class RenderTextureTest : public ::testing::Test {
 protected:
  void SetUp() override { ProcessState::ResetAll(); }
  void TearDown() override { ProcessState::ResetAll(); }
};

TEST_F(RenderTextureTest, SizeFormatAndDepthBits) {
  RenderTexture rt(1024, 512, 0, RenderTextureFormat::ARGB32);
  EXPECT_EQ(rt.width(), 1024);
  EXPECT_EQ(rt.height(), 512);
  EXPECT_EQ(rt.format(), RenderTextureFormat::ARGB32);
  EXPECT_EQ(rt.depth(), 0);
  // False although 1024 and 512 are both powers of two, so the answer is not worked out from the
  // sides.
  EXPECT_FALSE(rt.isPowerOfTwo());
  EXPECT_FALSE(rt.IsCreated()) << "no storage until it is created or rendered into";
  EXPECT_TRUE(rt.Create());
  EXPECT_TRUE(rt.IsCreated());
  // Releasing twice is allowed; the second call finds nothing to free.
  rt.Release();
  rt.Release();
  EXPECT_FALSE(rt.IsCreated());
  EXPECT_EQ(RenderTexture(0, -3, 16).width(), 1) << "a side below 1 counts as 1";

  for (int bits : {0, 16, 24, 32}) EXPECT_EQ(RenderTexture(4, 4, bits).depth(), bits);
  // An unsupported depth throws instead of being rounded to a supported one.
  for (int bits : {-1, 8, 15, 64}) EXPECT_THROW(RenderTexture(4, 4, bits), std::invalid_argument) << bits;
}

TEST_F(RenderTextureTest, ObjectsMarkedDontSaveStayOutOfASavedTree) {
  GameObject* root = GameObject::Create("root");
  auto* cam = root->AddComponent<Camera>();
  RenderTexture target(64, 64, 0);
  target.set_name("shadowTexture1");
  cam->set_targetTexture(&target);
  GameObject* helper = GameObject::Create("helper");
  helper->transform()->SetParent(root->transform());
  GameObject* kept = GameObject::Create("kept");
  kept->transform()->SetParent(root->transform());
  // Components are saved in the order they were added, after the transform: the camera is entry 1
  // and the projector entry 2, which the indexes below rely on.
  auto* proj = root->AddComponent<Projector>();

  {
    // This capture ends with its block, so the warning expected here cannot be counted in the
    // second half.
    LogCapture log;
    nlohmann::json saved;
    ObjectTree::Write(*root, saved);
    EXPECT_TRUE(saved["components"][1]["targetTexture"].is_null());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'shadowTexture1' outside the tree is no asset"))
        << "without the flag the lost reference is worth a warning";
    EXPECT_EQ(saved["children"].size(), 2u);
    EXPECT_EQ(saved["components"].size(), 3u);
  }

  // The flag acts in two ways: a marked object or component is left out of the tree, and a
  // reference to a marked object is still written as null but without the warning.
  target.set_dontSave(true);
  helper->set_dontSave(true);
  proj->set_dontSave(true);
  LogCapture log;
  nlohmann::json saved;
  ObjectTree::Write(*root, saved);
  EXPECT_TRUE(saved["components"][1]["targetTexture"].is_null());
  // The streamed text is evaluated only when the check fails, that is when there is a first
  // warning, so front() is not called on an empty list.
  EXPECT_TRUE(log.Texts(LogLevel::Warning).empty()) << log.Texts(LogLevel::Warning).front();
  ASSERT_EQ(saved["children"].size(), 1u) << "the helper object is left out";
  EXPECT_EQ(saved["children"][0]["name"], "kept");
  ASSERT_EQ(saved["components"].size(), 2u) << "the projector is left out";
  EXPECT_EQ(saved["components"][1]["type"], "Camera");
}

}  // namespace
