// Polygon colliders: which world points they contain, and that the 3D pass leaves them out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PolygonCollider2D.h"

using engine::GameObject;
using engine::PolygonCollider2D;
using engine::Vector2;
using engine::Vector3;

namespace {

// Checks which points a 2D polygon collider contains, asking through OverlapPoint in both its
// Vector3 and Vector2 forms. Make puts a collider on a fresh object. The tests then query it at
// rest, after its object has been moved, turned and scaled, and while it or its object is off. The
// last test builds one from JSON beside a box and counts the pairs of the 3D physics step. Engine
// state is shared by the whole process, so the fixture resets it on both sides of each test.
class PolygonCollider2DTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }
  PolygonCollider2D* Make(std::vector<Vector2> points, Vector2 offset = {0, 0}) {
    auto* c = GameObject::Create("Shape")->AddComponent<PolygonCollider2D>();
    c->set_points(std::move(points));
    c->set_offset(offset);
    return c;
  }
};

TEST_F(PolygonCollider2DTest, ContainsPointsInsideItsOutlineOnly) {
  // The slanted edge is x + y = 4, so (2.5, 2.5) with sum 5 is outside, although it lies in the 4
  // by 4 bounding box.
  const std::vector<Vector2> triangle{{0, 0}, {4, 0}, {0, 4}};
  const std::vector<Vector2> ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};  // concave
  struct Case {
    const char* what;
    std::vector<Vector2> points;
    Vector2 offset;
    Vector3 point;
    bool inside;
  } cases[] = {
      {"triangle inside", triangle, {0, 0}, {1, 1, 0}, true},
      {"triangle past the slanted edge", triangle, {0, 0}, {2.5f, 2.5f, 0}, false},
      {"triangle left of it", triangle, {0, 0}, {-0.5f, 1, 0}, false},
      {"ell in its foot", ell, {0, 0}, {3, 0.5f, 0}, true},
      {"ell in its notch", ell, {0, 0}, {3, 3, 0}, false},
      {"ell in its stem", ell, {0, 0}, {0.5f, 3, 0}, true},
      {"offset moves the outline", triangle, {10, 0}, {11, 1, 0}, true},
      {"offset leaves the old place", triangle, {10, 0}, {1, 1, 0}, false},
      {"depth does not matter", triangle, {0, 0}, {1, 1, -50}, true},
      {"two points bound nothing", {{0, 0}, {4, 4}}, {0, 0}, {2, 2, 0}, false},
      {"no points", {}, {0, 0}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from fresh engine state, so a shape made for one row cannot affect the next.
    engine::ProcessState::ResetAll();
    PolygonCollider2D* col = Make(c.points, c.offset);
    EXPECT_EQ(col->OverlapPoint(c.point), c.inside);
    EXPECT_EQ(col->OverlapPoint(Vector2{c.point.x, c.point.y}), c.inside);
  }
}

TEST_F(PolygonCollider2DTest, FollowsItsObjectAndContainsNothingWhenOff) {
  PolygonCollider2D* col = Make({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  engine::Transform* t = col->transform();
  t->set_position({5, 5, 3});
  t->set_rotation(engine::Quaternion::Euler(0, 0, 90));  // local x now points up
  t->set_localScale({2, 2, 2});
  // Undoing the transform step by step: minus the position gives (-1, 3), turned back by 90
  // degrees (3, 1), halved (1.5, 0.5), which lies in the 2 by 1 outline.
  EXPECT_TRUE(col->OverlapPoint(Vector3{4, 8, 3}));   // local (1.5, 0.5)
  // Offset (3, 1) turned back is (1, -3), halved (0.5, -1.5), below the outline. It would be
  // inside if the rotation were ignored.
  EXPECT_FALSE(col->OverlapPoint(Vector3{8, 6, 3}));  // where it lay unturned
  EXPECT_TRUE(col->OverlapPoint(Vector2{4, 8}));

  col->set_enabled(false);
  EXPECT_FALSE(col->OverlapPoint(Vector3{4, 8, 3}));
  col->set_enabled(true);
  col->gameObject()->SetActive(false);
  EXPECT_FALSE(col->OverlapPoint(Vector3{4, 8, 3}));
  // ContainsLocal tests the outline alone in local space, so it still answers true while the
  // object is inactive.
  EXPECT_TRUE(col->ContainsLocal({1.5f, 0.5f}));
}

TEST_F(PolygonCollider2DTest, TakesNoPartInThe3DPassAndLoadsFromSavedData) {
  const nlohmann::json tree = nlohmann::json::parse(R"({"name": "P", "components": [
      {"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0, 1]], "offset": [0.5, 0.5]},
      {"type": "BoxCollider", "isTrigger": true}]})");
  GameObject* p = engine::ObjectTree::Build(tree, {}, nullptr);
  auto* col = p->GetComponent<PolygonCollider2D>();
  ASSERT_NE(col, nullptr);
  ASSERT_EQ(col->points().size(), 3u);
  // Less the offset this is (0.2, 0.2), inside the triangle. Without the offset the sum 1.4 would
  // exceed 1, so the check also proves that the offset was loaded.
  EXPECT_TRUE(col->OverlapPoint(Vector3{0.7f, 0.7f, 0}));
  GameObject* other = GameObject::Create("Box");
  other->AddComponent<engine::BoxCollider>();
  engine::Player::Step(0.02f);
  EXPECT_EQ(engine::Physics::pairCount(), 1u);  // the two boxes, not the polygon
  // The polygon stays enabled on the same object, so a count of zero shows that it does not pair
  // with the other box.
  p->GetComponent<engine::BoxCollider>()->set_enabled(false);
  engine::Player::Step(0.02f);
  EXPECT_EQ(engine::Physics::pairCount(), 0u);
}

}  // namespace
