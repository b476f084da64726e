// The scene members of the script utilities.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "framework/facade/AppFacade.h"
#include "framework/scripting/LuaBehaviour.h"
#include "framework/scripting/UtilScene.h"

using engine::GameObject;

namespace {

// Holds a small tree that each test gets afresh. The world owns the objects; the fixture keeps
// plain pointers, which are valid only until a test destroys the object or the state is reset.
class UtilSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    // Panel / Body / Ok, Panel / Footer, and an inactive Panel / Hidden.
    panel_ = GameObject::Create("Panel");
    body_ = Under(panel_, "Body");
    ok_ = Under(body_, "Ok");
    footer_ = Under(panel_, "Footer");
    // Hidden is inactive but still a child, so Panel has three children; the tests rely on that
    // count and on finding it by path.
    Under(panel_, "Hidden")->SetActive(false);
    ok_->AddComponent<engine::Button>();
  }
  void TearDown() override {
    engine::ProcessState::ResetAll();
  }
  static GameObject* Under(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    // The parent is set after creation because Create makes a root object.
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  GameObject *panel_, *body_, *ok_, *footer_;
};

TEST_F(UtilSceneTest, ChildAndPeerFindByRelativePath) {
  EXPECT_EQ(UtilScene::Child(panel_, "Body/Ok"), ok_);
  EXPECT_EQ(UtilScene::Child(panel_->transform(), "Body"), body_);
  EXPECT_NE(UtilScene::Child(panel_, "Hidden"), nullptr);  // inactive children count
  EXPECT_EQ(UtilScene::Child(panel_, "Ok"), nullptr);      // not a direct path
  // The cast picks the overload: a bare nullptr would fit both the object and the transform form
  // and would not compile.
  EXPECT_EQ(UtilScene::Child(static_cast<GameObject*>(nullptr), "Body"), nullptr);

  // Peer starts from the parent of what it is given, so from Body it looks in Panel and finds
  // Footer.
  EXPECT_EQ(UtilScene::Peer(body_, "Footer"), footer_);
  EXPECT_EQ(UtilScene::Peer(ok_->transform(), "Ok"), ok_);  // itself, through its parent
  EXPECT_EQ(UtilScene::Peer(panel_, "Body"), nullptr);     // a root has no parent
  EXPECT_EQ(UtilScene::Peer(static_cast<engine::Transform*>(nullptr), "Body"), nullptr);
}

// Destruction is put off to the end of the frame, so code that runs after ClearChild in the same
// frame still sees the old children.
TEST_F(UtilSceneTest, ClearChildDestroysEveryChildAtTheEndOfTheFrame) {
  UtilScene::ClearChild(panel_->transform());
  // Body, Footer and Hidden are all still attached here.
  EXPECT_EQ(panel_->transform()->childCount(), 3);
  engine::Player::Step(1.0f / 30);
  EXPECT_EQ(panel_->transform()->childCount(), 0);
  // Ok was two levels down and went together with its parent Body.
  EXPECT_EQ(GameObject::Find("Panel/Body/Ok"), nullptr);
  // A null transform is accepted and does nothing.
  UtilScene::ClearChild(nullptr);
}

// Two sliders are there beforehand, to show that Add clears away all of them and not just the
// first it finds.
TEST_F(UtilSceneTest, AddReplacesEveryComponentOfTheClass) {
  auto* first = ok_->AddComponent<engine::Slider>();
  ok_->AddComponent<engine::Slider>();
  // The first slider is gone after the frame, so its plain pointer can't be used to ask about it;
  // the reference can, and reads as empty.
  engine::Ref<engine::Slider> old(first);
  engine::Slider* fresh = UtilScene::Add<engine::Slider>(ok_->transform());
  ASSERT_NE(fresh, nullptr);
  engine::Player::Step(1.0f / 30);
  EXPECT_TRUE(old.empty());
  EXPECT_EQ(ok_->GetComponents<engine::Slider>(), std::vector<engine::Slider*>{fresh});
  EXPECT_EQ(UtilScene::Add<engine::Slider>(static_cast<GameObject*>(nullptr)), nullptr);
}

TEST_F(UtilSceneTest, GetFindsTheComponentBelowAnObjectATransformOrAComponent) {
  auto* button = ok_->GetComponent<engine::Button>();
  EXPECT_EQ(UtilScene::Get<engine::Button>(panel_, "Body/Ok"), button);
  EXPECT_EQ(UtilScene::Get<engine::Button>(panel_->transform(), "Body/Ok"), button);
  // Without the cast the call would take the transform form; this one is meant to go through the
  // component form.
  EXPECT_EQ(UtilScene::Get<engine::Button>(static_cast<engine::Component*>(body_->transform()), "Ok"), button);
  EXPECT_EQ(UtilScene::Get<engine::Slider>(panel_, "Body/Ok"), nullptr);  // no such component
  EXPECT_EQ(UtilScene::Get<engine::Button>(panel_, "Nope"), nullptr);
  EXPECT_EQ(UtilScene::Get<engine::Button>(static_cast<GameObject*>(nullptr), "Ok"), nullptr);
  // The component form needs both the component and the object at the path.
  EXPECT_THROW(UtilScene::Get<engine::Button>(static_cast<engine::Component*>(nullptr), "Ok"), std::invalid_argument);
  // The object and transform forms return null for a missing path, but the component form throws.
  // Callers have to know which one they are using.
  EXPECT_THROW(UtilScene::Get<engine::Button>(static_cast<engine::Component*>(button), "Nope"), std::invalid_argument);
}

// With an empty table passed in, the behaviour is still added, but its luaTableObject is not
// valid. A null object throws instead of returning null.
TEST_F(UtilSceneTest, AddLuaScriptAddsAScriptBehaviour) {
  LuaBehaviour* lb = UtilScene::AddLuaScript(panel_, {});
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(panel_->GetComponent<LuaBehaviour>(), lb);
  EXPECT_FALSE(lb->luaTableObject.valid());
  EXPECT_THROW(UtilScene::AddLuaScript(nullptr, {}), std::invalid_argument);
}

}  // namespace
