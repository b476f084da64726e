// Keyframed curves, vector slerp and facing, clips on a clip player, and state machines, through
// the deterministic frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationCurve.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/ProcessState.h"
#include "engine/math/Vector3.h"

using engine::AnimationCurve;
using engine::GameObject;
using engine::Keyframe;
using engine::Player;
using engine::Vector3;

namespace {

// Used as a tangent, an infinite value marks a step in the curve instead of a slope.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The span views the string's own bytes without copying them, so the string has to outlive
// whatever reads the span. The callers here pass strings that last for the whole Decode call.
std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Compares component by component, so a failure shows which axis is off. With a tolerance of 0 it
// demands exactly equal components, which the slerp test uses to check repeatability.
void ExpectNear(const Vector3& got, const Vector3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// State is reset before the test as well as after, so leftovers from a test outside this fixture
// cannot change frame counts or object lookups here.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }
};

// A key is written as time, value, incoming tangent, outgoing tangent. Between two keys the curve
// is a cubic Hermite segment, and outside them it holds the nearest end value.
TEST(AnimationCurveTest, EvaluatesAgainstHandComputedValues) {
  // Smooth ease (flat tangents), a slope, a step, and the ends held.
  AnimationCurve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
  // The keys lie 2 apart so that the scaling of tangents by the segment's length is tested.
  // Without that factor the value at 1 would be 0.125 * 2 + 0.5 = 0.75 instead of 1.
  AnimationCurve slope({{0, 0, 0, 2}, {2, 1, 0, 0}});
  // The infinity sits on the outgoing side of the first segment and, with a minus sign, on the
  // incoming side of the second. Either one must hold the left key's value until the next key is
  // reached: 0 at 0.99, then 5 from 1 up to 2.
  AnimationCurve step({{0, 0, 0, kInf}, {1, 5, 0, 0}, {2, 7, -kInf, 0}});
  AnimationCurve linear = AnimationCurve::Linear(0, 0, 1, 1);
  struct Case {
    const AnimationCurve* curve;
    float t, want;
  };
  const Case cases[] = {
      {&ease, 0.5f, 0.5f},   {&ease, 0.25f, 0.15625f},  // -2s^3 + 3s^2
      {&ease, -3, 0},        {&ease, 9, 1},
      {&slope, 1, 1.0f},     // h10 * dt * 2 + h01 = 0.125 * 2 * 2 + 0.5
      {&step, 0.99f, 0},     {&step, 1, 5}, {&step, 1.5f, 5}, {&step, 2, 7},
      {&linear, 0.3f, 0.3f}, {&linear, 1.5f, 1}, {&linear, -1, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.want, 1e-5f) << "t " << c.t;
  // Every ordered comparison with NaN is false, so a range check can let it slip through to the
  // interpolation.
  EXPECT_EQ(linear.Evaluate(std::nanf("")), 0) << "a parameter that is no number holds the first value";
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0);
  // A single key leaves no segment to interpolate, so its value holds for any time.
  EXPECT_EQ(AnimationCurve({{3, 4, 0, 0}}).Evaluate(-10), 4);
  // Keys given out of order are sorted; of two at one time the later one given wins.
  AnimationCurve messy({{1, 1, 0, 0}, {0, 9, 0, 0}, {0, 0, 0, 0}});
  // Three keys go in and two remain, as both keys at time 0 collapse into one. Had the 9 survived,
  // the value halfway would be 5 instead of 0.5.
  ASSERT_EQ(messy.length(), 2);
  EXPECT_EQ(messy.keys()[0].value, 0);
  EXPECT_NEAR(messy.Evaluate(0.5f), 0.5f, 1e-6f);
}

TEST(Vector3SlerpTest, TurnsDirectionAndBlendsLength) {
  // About 0.7071, the sine and cosine of 45 degrees, and so each component of a unit vector
  // halfway between two axes.
  const float h = std::sqrt(0.5f);
  struct Case {
    Vector3 a, b;
    float t;
    Vector3 want;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}, 0.5f, {h, 0, h}},
      {{2, 0, 0}, {0, 0, 4}, 0.5f, {3 * h, 0, 3 * h}},  // length 3, halfway round
      {{1, 0, 0}, {0, 1, 0}, 2, {0, 1, 0}},              // factor clamped
      {{1, 0, 0}, {0, 1, 0}, -1, {1, 0, 0}},
      {{0, 0, 0}, {2, 0, 0}, 0.25f, {0.5f, 0, 0}},       // a zero vector: the linear blend
      {{0, 0, 3}, {0, 0, 0}, 0.5f, {0, 0, 1.5f}},
      {{0, 0, 1}, {0, 0, 1}, 0.7f, {0, 0, 1}},
  };
  // Direction and length are blended separately. For lengths 2 and 4 at 0.5 the result has length
  // 3 at 45 degrees, while a plain linear blend would give (1, 0, 2).
  for (const Case& c : cases) ExpectNear(Vector3::Slerp(c.a, c.b, c.t), c.want);

  // Opposite vectors: a quarter turn about one fixed perpendicular, the same every time.
  for (Vector3 a : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, -2}}) {
    // Opposite vectors span no plane, so their cross product is zero and the turning axis has to
    // be chosen. Three different axes are tried because one fixed helper axis would be parallel to
    // one of them.
    Vector3 mid = Vector3::Slerp(a, -a, 0.5f);
    EXPECT_TRUE(std::isfinite(mid.x) && std::isfinite(mid.y) && std::isfinite(mid.z));
    EXPECT_NEAR(Vector3::Dot(mid, a), 0, 1e-5f);
    EXPECT_NEAR(mid.magnitude(), a.magnitude(), 1e-5f);
    // Zero tolerance: the chosen perpendicular must not vary between calls.
    ExpectNear(Vector3::Slerp(a, -a, 0.5f), mid, 0);
    ExpectNear(Vector3::Slerp(a, -a, 1), -a);
  }
}

TEST_F(AnimationTest, SettingForwardCopesWithEveryDirection) {
  GameObject* go = GameObject::Create("Eye");
  engine::Transform* t = go->transform();
  // Straight up and straight down are the hard directions, since they are parallel to the usual up
  // vector and leave no sideways axis to build the rotation from. The -3 also shows that the input
  // need not have unit length.
  for (Vector3 f : {Vector3{1, 0, 0}, Vector3{0, 0, -1}, Vector3{0, 1, 0}, Vector3{0, -3, 0}, Vector3{1, 1, 1}}) {
    t->set_forward(f);
    ExpectNear(t->forward(), f.normalized());
    // Catches a collapsed rotation, which could still report a plausible forward.
    EXPECT_NEAR(t->up().magnitude(), 1, 1e-5f);
  }
  t->set_forward({1, 0, 0});
  ExpectNear(t->up(), {0, 1, 0});
  t->set_forward({0, 0, 0});  // no direction: left as it was
  ExpectNear(t->forward(), {1, 0, 0});
}

// The caller owns the clip. The player component below is given raw pointers, so the clip has to
// stay alive while it can be played.
std::unique_ptr<engine::AnimationClip> Clip(const std::string& name, const std::string& json) {
  return engine::AnimationClip::Decode(Bytes(json), name);
}

TEST_F(AnimationTest, ClipsPlayOnceOrLoopOnTheObjectAndItsChildren) {
  // Each tangent equals the slope between its two keys, so the cubic reduces to a straight line: x
  // = t, scale y = 1 + 2t, angle z = 90t. A curve without a path drives the object itself, and the
  // others name a descendant by its path from there.
  const std::string curves = R"("curves": [
      {"property": "localPosition.x", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]},
      {"path": "Arm/Hand", "property": "localScale.y", "keys": [[0, 1, 2, 2], [1, 3, 2, 2]]},
      {"path": "Arm", "property": "localEulerAngles.z", "keys": [[0, 0, 90, 90], [1, 90, 90, 90]]}])";
  auto once = Clip("Wave", R"({"length": 1, "wrap": "once", )" + curves + "}");
  auto loop = Clip("Spin", R"({"length": 1, "wrap": "loop", )" + curves + "}");
  GameObject* go = GameObject::Create("Body");
  GameObject* arm = GameObject::Create("Arm");
  GameObject* hand = GameObject::Create("Hand");
  arm->transform()->SetParent(go->transform(), false);
  hand->transform()->SetParent(arm->transform(), false);
  auto* anim = go->AddComponent<engine::Animation>();

  EXPECT_FALSE(anim->Play()) << "no default clip";
  // Play() without a name uses this default, while Play(name) finds its clip by the name given at
  // decoding.
  anim->clip = once.get();
  anim->clips = {once.get(), loop.get()};
  EXPECT_FALSE(anim->Play("Nope"));
  ASSERT_TRUE(anim->Play());
  // Two frames of 0.25 s reach t = 0.5, which gives x 0.5, scale 1 + 2 * 0.5 = 2 and angle 45.
  Player::StepFrames(2, 0.25f);
  EXPECT_NEAR(go->transform()->localPosition().x, 0.5f, 1e-5f);
  EXPECT_NEAR(hand->transform()->localScale().y, 2, 1e-5f);
  EXPECT_NEAR(arm->transform()->localEulerAngles().z, 45, 1e-3f);
  // Three more frames bring the time to 1.25 s, past the clip's length of 1.
  Player::StepFrames(3, 0.25f);
  EXPECT_FALSE(anim->isPlaying()) << "a once clip ends";
  EXPECT_NEAR(go->transform()->localPosition().x, 1, 1e-5f) << "and holds its last values";
  Player::StepFrames(2, 0.25f);
  EXPECT_NEAR(go->transform()->localPosition().x, 1, 1e-5f);

  ASSERT_TRUE(anim->Play("Spin"));
  // 1.25 s wraps to 0.25 s. A clip that clamped would leave x at 1.
  Player::StepFrames(5, 0.25f);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_NEAR(go->transform()->localPosition().x, 0.25f, 1e-5f) << "1.25 s into a 1 s loop";
  anim->Stop();
  Player::StepFrames(1, 0.25f);
  EXPECT_NEAR(go->transform()->localPosition().x, 0.25f, 1e-5f);

  // A deactivated object's clip does not advance.
  ASSERT_TRUE(anim->Play());
  // Play() has chosen the default clip again, but x still holds the 0.25 left by the loop.
  // Sampling at time 0 would set it to 0 and two frames of playing to 0.5, so either would show.
  go->SetActive(false);
  Player::StepFrames(2, 0.25f);
  EXPECT_NEAR(go->transform()->localPosition().x, 0.25f, 1e-5f);
}

TEST(AssetDecodeTest, MalformedClipsAndStateMachinesNameTheirField) {
  // The flag picks the decoder, and the last field is a fragment the error text must contain, so
  // that whoever wrote the data can find the faulty spot.
  struct Case {
    bool clip;
    const char* json;
    const char* names;
  };
  // Parameters are integers: 1.5 has a fraction and 3000000000 exceeds the 32-bit maximum of
  // 2147483647, so both are refused instead of being rounded or wrapped.
  const Case cases[] = {
      {true, "[1]", "JSON object"},
      {true, "{}", "\"length\""},
      {true, R"({"length": -1})", "\"length\""},
      {true, R"({"length": 1, "wrap": "bounce"})", "\"wrap\""},
      {true, R"({"length": 1, "curves": {}})", "\"curves\""},
      {true, R"({"length": 1, "curves": [{"property": "color.r", "keys": []}]})", "curves[0].property"},
      {true, R"({"length": 1, "curves": [{"property": "localScale.x"}]})", "curves[0].keys"},
      {true, R"({"length": 1, "curves": [{"property": "localScale.x", "keys": [[0, 1], [1]]}]})", "curves[0].keys"},
      {true, R"({"length": 1, "curves": [{"property": "localScale.x", "keys": [[0, 1, "up"]]}]})", "tangent"},
      {true, "{nope", "not valid JSON"},
      {false, R"({"states": []})", "\"states\""},
      {false, R"({"states": ["A", "A"]})", "states[1]"},
      {false, R"({"states": ["A"], "initial": "B"})", "\"initial\""},
      {false, R"({"parameters": {"P": 1.5}, "states": ["A"]})", "parameters.P"},
      {false, R"({"parameters": {"P": 3000000000}, "states": ["A"]})", "parameters.P"},
      {false, R"({"states": ["A"], "transitions": [{"to": "B"}]})", "transitions[0].to"},
      {false, R"({"states": ["A"], "transitions": [{"from": "C", "to": "A"}]})", "transitions[0].from"},
      {false, R"({"states": ["A"], "transitions": [{"to": "A", "conditions": [["Q", "==", 1]]}]})",
       "transitions[0].conditions[0] names no parameter"},
      {false, R"({"parameters": {"P": 0}, "states": ["A"], "transitions": [{"to": "A", "conditions": [["P", ">=", 1]]}]})",
       "operator"},
  };
  for (const Case& c : cases) {
    try {
      if (c.clip)
        engine::AnimationClip::Decode(Bytes(c.json), "Bad");
      else
        engine::AnimatorController::Decode(Bytes(c.json), "Bad");
      // Reached only when the decoder accepted bad input. It records the failure without leaving
      // the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const engine::AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
      // The asset's name must appear too, since a field path alone does not tell which asset is
      // broken.
      EXPECT_NE(std::string(e.what()).find("'Bad'"), std::string::npos) << e.what();
    }
  }
}

std::unique_ptr<engine::AnimatorController> Machine(const std::string& json) {
  return engine::AnimatorController::Decode(Bytes(json), "Machine");
}

TEST_F(AnimationTest, StateMachinesTakeTheFirstTransitionThatHoldsOncePerFrame) {
  // The first two transitions share one condition, so only their order decides between them. The
  // last has no "from" and applies in every state.
  auto sm = Machine(R"({"parameters": {"Action": 0, "Move": 0}, "states": ["Idle", "Wave", "Walk"],
    "initial": "Idle", "transitions": [
      {"from": "Idle", "to": "Wave", "conditions": [["Action", "==", 3]]},
      {"from": "Idle", "to": "Walk", "conditions": [["Action", "==", 3]]},
      {"from": "Wave", "to": "Walk", "conditions": [["Move", "==", 1]]},
      {"to": "Idle", "conditions": [["Action", "<", 0]]}]})");
  GameObject* go = GameObject::Create("Hero");
  auto* a = go->AddComponent<engine::Animator>();
  // An animator without a controller reports an empty state name.
  EXPECT_EQ(a->currentState(), "");
  a->set_controller(sm.get());
  EXPECT_EQ(a->currentState(), "Idle");
  EXPECT_EQ(a->GetInteger("Move"), 0);

  a->SetInteger("Action", 3);
  a->SetInteger("Move", 1);
  // Wave to Walk already holds as well, since Move is 1. Following transitions until none held
  // would end this frame in Walk.
  Player::Step(0.02f);
  EXPECT_EQ(a->currentState(), "Wave") << "the first transition that holds, and only one a frame";
  Player::Step(0.02f);
  EXPECT_EQ(a->currentState(), "Walk");
  a->SetInteger("Action", -1);
  Player::Step(0.02f);
  EXPECT_EQ(a->currentState(), "Idle") << "from any state";
  // The condition of the transition to Idle still holds while Idle is current, and the state must
  // stay put.
  Player::Step(0.02f);
  EXPECT_EQ(a->currentState(), "Idle");

  engine::LogCapture log;
  a->SetInteger("Speed", 4);
  EXPECT_EQ(a->GetInteger("Speed"), 0);
  // One warning comes from the set and one from the get. An unknown parameter is not created by
  // setting it, so reading it gives 0.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "'Speed'"), 2u);
  EXPECT_EQ(a->GetInteger("Action"), -1) << "nothing else changed";
}

TEST_F(AnimationTest, ConditionOperators) {
  struct Case {
    const char* op;
    int value, set;
    bool moves;
  };
  const Case cases[] = {{"==", 2, 2, true}, {"==", 2, 3, false}, {"!=", 2, 3, true}, {"!=", 2, 2, false},
                        {"<", 2, 1, true},  {"<", 2, 2, false},  {">", 2, 3, true},  {">", 2, 2, false}};
  for (const Case& c : cases) {
    // No initial state is named, so the machine starts in the first one listed, A. The parameter
    // is the left operand: for "<" with value 2, setting P to 1 moves to B and setting it to 2
    // does not.
    auto sm = Machine(R"({"parameters": {"P": 0}, "states": ["A", "B"], "transitions": [
      {"from": "A", "to": "B", "conditions": [["P", ")" + std::string(c.op) + "\", " + std::to_string(c.value) + "]]}]}");
    GameObject* go = GameObject::Create("M");
    auto* a = go->AddComponent<engine::Animator>();
    a->set_controller(sm.get());
    a->SetInteger("P", c.set);
    Player::Step(0.02f);
    EXPECT_EQ(a->currentState(), c.moves ? "B" : "A") << c.op << " " << c.value << " with " << c.set;
    // The animator holds a raw pointer to a controller that dies at the end of this pass, so the
    // object has to go first.
    engine::DestroyImmediate(go);
  }
}

}  // namespace
