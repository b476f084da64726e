// The overlap pass through the real frame loop: trigger and collision events on the behaviours
// of both objects, layers, and what ends a pair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

std::vector<std::string> events;

// Writes every physics event it hears, and every fixed update, into `events`.
class Recorder : public Behaviour {
 public:
  void FixedUpdate() override { events.push_back(gameObject()->name() + " fixed"); }
  void OnTriggerEnter(Collider& other) override { events.push_back(gameObject()->name() + " enter " + other.gameObject()->name()); }
  void OnTriggerExit(Collider& other) override { events.push_back(gameObject()->name() + " exit " + other.gameObject()->name()); }
  void OnCollisionEnter(const Collision& c) override {
    events.push_back(gameObject()->name() + " hit " + c.gameObject()->name());
    last = c;
  }
  Collision last;
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    events.clear();
  }
  void TearDown() override {
    engine::ProcessState::ResetAll();
  }

  // An object with a unit box at `x` and a recorder; recording of fixed updates is dropped.
  static GameObject* Box(const std::string& name, float x, bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position({x, 0, 0});
    go->AddComponent<BoxCollider>()->set_isTrigger(trigger);
    go->AddComponent<Recorder>();
    return go;
  }
  // One frame with exactly one fixed step; the physics events it raised.
  static std::vector<std::string> Step() {
    events.clear();
    Player::Step(Time::fixedDeltaTime());
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.find(" fixed") == std::string::npos) out.push_back(e);
    return out;
  }
  using Events = std::vector<std::string>;
};

TEST_F(PhysicsTest, TriggerEnterAndExitReachBothObjectsOnce) {
  GameObject* zone = Box("Zone", 0, true);
  GameObject* hero = Box("Hero", 5);
  EXPECT_EQ(Step(), Events{});
  hero->transform()->set_position({0.5f, 0, 0});
  EXPECT_EQ(Step(), (Events{"Zone enter Hero", "Hero enter Zone"}));
  EXPECT_EQ(Step(), Events{});  // still inside: nothing new
  hero->transform()->set_position({1.0f, 0, 0});  // faces touching still count
  EXPECT_EQ(Step(), Events{});
  hero->transform()->set_position({1.01f, 0, 0});
  EXPECT_EQ(Step(), (Events{"Zone exit Hero", "Hero exit Zone"}));
  EXPECT_EQ(Step(), Events{});
  (void)zone;
}

TEST_F(PhysicsTest, EventsFollowTheFixedUpdateOfTheirStep) {
  Box("A", 0, true);
  Box("B", 0.5f);
  events.clear();
  Player::Step(Time::fixedDeltaTime());
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "A fixed");
  EXPECT_EQ(events[1], "B fixed");
  EXPECT_EQ(events[2], "A enter B");
}

TEST_F(PhysicsTest, CollisionEnterHandsEachSideARecordOfTheOther) {
  GameObject* a = Box("A", 0);
  GameObject* b = Box("B", 0.8f);  // overlap of 0.2 along x
  EXPECT_EQ(Step(), (Events{"A hit B", "B hit A"}));
  EXPECT_EQ(Step(), Events{});  // enter only once while they touch

  const Collision& ca = a->GetComponent<Recorder>()->last;
  EXPECT_EQ(ca.collider(), b->GetComponent<BoxCollider>());
  EXPECT_EQ(ca.gameObject(), b);
  EXPECT_EQ(ca.transform(), b->transform());
  ASSERT_EQ(ca.contactCount(), 1);
  const ContactPoint& p = ca.GetContact(0);
  EXPECT_EQ(p.thisCollider.get(), a->GetComponent<BoxCollider>());
  EXPECT_EQ(p.otherCollider.get(), b->GetComponent<BoxCollider>());
  EXPECT_TRUE(p.normal == Vector3(-1, 0, 0)) << p.normal.x << "," << p.normal.y << "," << p.normal.z;
  EXPECT_NEAR(p.separation, -0.2f, 1e-5f);
  EXPECT_TRUE(p.point == Vector3(0.4f, 0, 0));
  EXPECT_THROW(ca.GetContact(1), std::out_of_range);

  const Collision& cb = b->GetComponent<Recorder>()->last;
  EXPECT_EQ(cb.gameObject(), a);
  EXPECT_TRUE(cb.GetContact(0).normal == Vector3(1, 0, 0));

  // Apart and back together: a new enter.
  b->transform()->set_position({3, 0, 0});
  EXPECT_EQ(Step(), Events{});  // solid pairs raise no exit
  b->transform()->set_position({0.9f, 0, 0});
  EXPECT_EQ(Step(), (Events{"A hit B", "B hit A"}));
}

TEST_F(PhysicsTest, LayersAreReadFromTheObjectsAtEachStep) {
  GameObject* zone = Box("Zone", 0, true);
  GameObject* hero = Box("Hero", 0.5f);
  zone->set_layer(8);
  hero->set_layer(9);
  Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_EQ(Step(), Events{});
  hero->set_layer(10);
  EXPECT_EQ(Step(), (Events{"Zone enter Hero", "Hero enter Zone"}));
  hero->set_layer(9);
  EXPECT_EQ(Step(), (Events{"Zone exit Hero", "Hero exit Zone"}));
  Physics::IgnoreLayerCollision(8, 9, false);
  EXPECT_EQ(Step(), (Events{"Zone enter Hero", "Hero enter Zone"}));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(-1, 40));
}

TEST_F(PhysicsTest, WhatEndsAPair) {
  // Disabled colliders, inactive objects and a trigger flag turned on end a pair with an exit
  // (both sides still exist); a destroyed collider ends it silently.
  GameObject* zone = Box("Zone", 0, true);
  GameObject* hero = Box("Hero", 0.5f);
  EXPECT_EQ(Step().size(), 2u);

  hero->GetComponent<BoxCollider>()->set_enabled(false);
  EXPECT_EQ(Step(), (Events{"Zone exit Hero", "Hero exit Zone"}));
  hero->GetComponent<BoxCollider>()->set_enabled(true);
  EXPECT_EQ(Step().size(), 2u);

  hero->SetActive(false);
  EXPECT_EQ(Step(), (Events{"Zone exit Hero"}));  // the inactive side's behaviours hear nothing
  hero->SetActive(true);
  EXPECT_EQ(Step().size(), 2u);

  zone->GetComponent<BoxCollider>()->set_isTrigger(false);  // now a solid pair
  EXPECT_EQ(Step(), (Events{"Zone exit Hero", "Hero exit Zone", "Zone hit Hero", "Hero hit Zone"}));

  DestroyImmediate(hero->GetComponent<BoxCollider>());
  EXPECT_EQ(Step(), Events{});
  EXPECT_EQ(Physics::pairCount(), 0u);
}

TEST_F(PhysicsTest, DisabledBehavioursAndCollidersOfOneObjectStayOut) {
  GameObject* a = Box("A", 0, true);
  a->AddComponent<BoxCollider>();  // a second collider on the same object never pairs with the first
  GameObject* b = Box("B", 0.5f);
  b->GetComponent<Recorder>()->set_enabled(false);
  // Two colliders of A touch B: two pairs, each raising on A; B's recorder is disabled.
  EXPECT_EQ(Step(), (Events{"A enter B", "A hit B"}));
}

TEST_F(PhysicsTest, ABehaviourDestroyingTheOtherObjectMidEvent) {
  class Breaker : public Behaviour {
   public:
    void OnTriggerEnter(Collider& other) override { DestroyImmediate(other.gameObject()); }
  };
  GameObject* zone = Box("Zone", 0, true);
  zone->AddComponent<Breaker>();
  Box("Hero", 0.5f);
  // Zone's recorder first, then the breaker destroys Hero: Hero hears nothing more.
  EXPECT_EQ(Step(), (Events{"Zone enter Hero"}));
  EXPECT_EQ(GameObject::Find("Hero"), nullptr);
  EXPECT_EQ(Step(), Events{});
}

TEST_F(PhysicsTest, ShapeFollowsCentreSizeScaleAndRotation) {
  struct Case {
    const char* what;
    Vector3 centre, size, scale, euler;
    float otherX;
    bool touch;
  };
  const Case cases[] = {
      {"unit boxes apart", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1.2f, false},
      {"centre moved towards the other", {0.3f, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1.2f, true},
      {"larger size", {0, 0, 0}, {2, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1.2f, true},
      {"scaled object", {0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {0, 0, 0}, 1.2f, true},
      {"turned 45 degrees: the corner reaches", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 45}, 1.15f, true},
      {"turned 90 degrees: the long side swings away", {0, 0, 0}, {2, 0.5f, 1}, {1, 1, 1}, {0, 0, 90}, 1.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ProcessState::ResetAll();
    GameObject* a = GameObject::Create("A");
    a->transform()->set_localScale(c.scale);
    a->transform()->set_eulerAngles(c.euler);
    auto* box = a->AddComponent<BoxCollider>();
    box->set_center(c.centre);
    box->set_size(c.size);
    box->set_isTrigger(true);
    a->AddComponent<Recorder>();
    Box("B", c.otherX);
    EXPECT_EQ(!Step().empty(), c.touch);
  }
}

TEST_F(PhysicsTest, TurnedBoxesWhoseBoundsOverlapButNotTheBoxes) {
  // Two diamonds side by side: their axis-aligned bounds overlap, the boxes do not.
  OrientedBox a, b;
  const float s = std::sqrt(0.5f);
  for (OrientedBox* box : {&a, &b}) {
    box->axis[0] = {s, s, 0};
    box->axis[1] = {-s, s, 0};
    box->axis[2] = {0, 0, 1};
    box->half[0] = box->half[1] = box->half[2] = 0.5f;
  }
  b.center = {0.8f, 0.8f, 0};  // the bounds reach to 0.707 each side, so they overlap
  EXPECT_FALSE(Physics::BoxesOverlap(a, b));
  b.center = {0.6f, 0.6f, 0};
  Vector3 n;
  float depth = 0;
  EXPECT_TRUE(Physics::BoxesOverlap(a, b, &n, &depth));
  EXPECT_TRUE(n == Vector3(s, s, 0)) << n.x << "," << n.y;
  EXPECT_NEAR(depth, 1.0f - 0.6f * 2 * s, 1e-5f);
}

}  // namespace
