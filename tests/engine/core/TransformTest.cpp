/*
 * Checks transform placement through parents, rotation conventions, child order and path lookup,
 * then tags, layers and which objects survive a scene load. Expected positions are worked out by
 * hand and compared within a small tolerance. The fixture resets the process state around each
 * test, so lookups by name meet only that test's objects.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }
};

// Rotations go through float trigonometry, so exact equality would fail on rounding.
void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(TransformTest, WorldPlacementThroughParents) {
  auto* p = GameObject::Create("p")->transform();
  auto* c = GameObject::Create("c")->transform();
  p->set_localPosition({10, 0, 0});
  p->set_localEulerAngles({0, 90, 0});
  p->set_localScale({2, 2, 2});
  c->SetParent(p, false);
  c->set_localPosition({1, 0, 0});
  // Scale, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), turns 90 degrees about
  // y to (0, 0, -2) and moves by 10 along x.
  ExpectNear(c->position(), {10, 0, -2});
  ExpectNear(c->eulerAngles(), {0, 90, 0});
  ExpectNear(c->lossyScale(), {2, 2, 2});
  c->set_position({0, 0, 0});
  // The same path backwards: the offset (-10, 0, 0) turns back to (0, 0, -10) and is halved by the
  // parent's scale.
  ExpectNear(c->localPosition(), {0, 0, -5});
}

TEST_F(TransformTest, ReparentKeepsOrDropsWorldPlacement) {
  auto* p = GameObject::Create("p")->transform();
  p->set_localPosition({5, 5, 5});
  auto* a = GameObject::Create("a")->transform();
  a->set_localPosition({1, 2, 3});
  a->SetParent(p, true);
  ExpectNear(a->position(), {1, 2, 3});
  // The world position is kept, so the local one becomes (1, 2, 3) minus (5, 5, 5).
  ExpectNear(a->localPosition(), {-4, -3, -2});
  auto* b = GameObject::Create("b")->transform();
  b->set_localPosition({1, 2, 3});
  b->SetParent(p, false);
  ExpectNear(b->localPosition(), {1, 2, 3});
  // Here the local position is kept and the object moves in the world, to (1, 2, 3) plus (5, 5,
  // 5).
  ExpectNear(b->position(), {6, 7, 8});
}

TEST_F(TransformTest, EulerAnglesRoundTripInDegrees) {
  const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {350, 200, 5}};
  for (const auto& e : cases) {
    Quaternion q = Quaternion::Euler(e);
    Quaternion back = Quaternion::Euler(q.eulerAngles());
    // Compares rotations and not angles, since different angle triples can describe the same
    // rotation.
    EXPECT_TRUE(q == back) << e.x << "," << e.y << "," << e.z;
  }
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3{0, 0, 1}, {1, 0, 0});
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3{0, 0, 1}, {0, -1, 0});
}

TEST_F(TransformTest, ChildOrderAndRelativePathLookup) {
  auto* root = GameObject::Create("Canvas")->transform();
  auto* panel = GameObject::Create("Panel")->transform();
  auto* ok = GameObject::Create("Ok")->transform();
  auto* cancel = GameObject::Create("Cancel")->transform();
  panel->SetParent(root);
  ok->SetParent(panel);
  cancel->SetParent(panel);
  EXPECT_EQ(root->Find("Panel/Ok"), ok);
  EXPECT_EQ(root->Find("Panel/Missing"), nullptr);
  EXPECT_EQ(panel->GetChild(1), cancel);
  // An index past the last child gives null.
  EXPECT_EQ(panel->GetChild(2), nullptr);
  cancel->SetAsFirstSibling();
  EXPECT_EQ(panel->GetChild(0), cancel);
  // Moving the other child to the front shifts this one from index 0 to 1.
  EXPECT_EQ(ok->GetSiblingIndex(), 1);
  // Inactive children are found below a transform, but not by the global lookup.
  ok->gameObject()->SetActive(false);
  EXPECT_EQ(root->Find("Panel/Ok"), ok);
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Ok"), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Cancel"), cancel->gameObject());
  EXPECT_EQ(GameObject::Find("Cancel"), cancel->gameObject());
  // No cycles.
  root->SetParent(ok);
  // ok lies below root through panel, so the request is ignored and root stays without a parent.
  EXPECT_EQ(root->parent(), nullptr);
}

TEST_F(TransformTest, TagsLayersAndSurvivingSceneLoads) {
  auto* keep = GameObject::Create("GameManager");
  auto* gone = GameObject::Create("Level");
  gone->set_tag("Player");
  EXPECT_EQ(GameObject::FindWithTag("Player"), gone);
  EXPECT_EQ(LayerMask::NameToLayer("Player"), 8);
  EXPECT_EQ(LayerMask::LayerToName(8), "Player");
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  // Layer numbers become bit positions: 0 and 5 give 1 + 32 = 33.
  EXPECT_EQ(LayerMask::GetMask({"Default", "UI"}), (1 << 0) | (1 << 5));
  SceneManager::DontDestroyOnLoad(keep);
  // The handles are taken before the load, because the raw pointer gone must not be used once its
  // object is destroyed.
  Ref<GameObject> rk(keep), rg(gone);
  SceneManager::BeginSceneLoad("Next", LoadSceneMode::Single);
  EXPECT_TRUE(rk);
  // The object is gone as soon as the call returns, with no frame stepped.
  EXPECT_FALSE(rg);
  EXPECT_EQ(GameObject::Find("GameManager"), keep);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
}

}  // namespace
