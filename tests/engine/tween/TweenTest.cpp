// Tweens stepped through the frame loop: easings, the timing of a run, its end, its callback,
// and tweens built from saved data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Instantiate.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/PositionTween.h"
#include "engine/tween/RotationTween.h"

using engine::GameObject;
using engine::Player;
using engine::PositionTween;
using engine::RotationTween;
using engine::Tween;
using engine::Vector3;

namespace {

// The value 0.1 has no exact binary form, so frame times added up can end slightly off the round
// total. The tests count frames with that in mind.
constexpr float kDt = 0.1f;

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }
  // Steps the whole player loop instead of calling the tween, so being enabled and the time scale
  // have their effect.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Player::Step(kDt);
  }
  // A new object carrying a position tween that counts its completions.
  PositionTween* MakePosition(int* finished) {
    GameObject* go = GameObject::Create("Mover");
    auto* t = go->AddComponent<PositionTween>();
    // The lambda keeps the caller's pointer, so the counter has to outlive the last frame in which
    // the tween can finish.
    t->OnFinished = [finished] { ++*finished; };
    return t;
  }
};

TEST_F(TweenTest, EveryEasingGoesFromExactlyZeroToExactlyOne) {
  // Half way, EaseIn gives 0.5 * 0.5 = 0.25 and EaseOut its mirror, 1 - 0.25 = 0.75. The two
  // bounces mirror each other in the same way.
  struct Case {
    Tween::Method method;
    float atHalf;
  } cases[] = {
      {Tween::Linear, 0.5f},   {Tween::EaseIn, 0.25f},   {Tween::EaseOut, 0.75f},
      {Tween::EaseInOut, 0.5f}, {Tween::BounceIn, 1 - 0.765625f}, {Tween::BounceOut, 0.765625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    // Both ends are compared exactly, since a run has to land on its target without a remainder.
    // Input outside 0 to 1 is clamped: -2 acts as 0 and 3 as 1.
    EXPECT_EQ(Tween::Ease(c.method, 0), 0.0f);
    EXPECT_EQ(Tween::Ease(c.method, 1), 1.0f);
    EXPECT_EQ(Tween::Ease(c.method, -2), 0.0f);
    EXPECT_EQ(Tween::Ease(c.method, 3), 1.0f);
    EXPECT_NEAR(Tween::Ease(c.method, 0.5f), c.atHalf, 1e-5f);
    for (float t = 0; t <= 1; t += 0.01f) {
      const float e = Tween::Ease(c.method, t);
      EXPECT_GE(e, 0.0f);
      EXPECT_LE(e, 1.0f);
    }
  }
  // The bounce touches down between hops.
  EXPECT_NEAR(Tween::Ease(Tween::BounceOut, 1 / 2.75f), 1.0f, 1e-5f);
  // Halfway between two touchdowns the value falls back below 0.8.
  EXPECT_LT(Tween::Ease(Tween::BounceOut, 1.5f / 2.75f), 0.8f);
}

// A run waits its delay, eases, lands exactly on `to` and reports once, then leaves the
// Update pass. Frame times of 0.1 s make every boundary fall between frames.
TEST_F(TweenTest, ARunWaitsEasesLandsExactlyAndFinishesOnce) {
  struct Case {
    float delay, duration;
    Tween::Method method;
    // The number follows from delay plus duration: 0.55 + 1 = 1.55 s is first passed in frame 16,
    // and 0.25 s with no duration in frame 3. A duration of zero or less ends in the first frame
    // after the delay.
    int framesToFinish;  // frames after Play until OnFinished
  } cases[] = {
      {0, 1, Tween::Linear, 10},       {0.55f, 1, Tween::EaseIn, 16}, {0, 0.33f, Tween::BounceOut, 4},
      {0.25f, 0, Tween::Linear, 3},    {0, -1, Tween::EaseOut, 1},    {0, 0, Tween::EaseInOut, 1},
      {0.2f, 0.3f, Tween::Linear, 5},  // frame times that add up just short of the end
  };
  // Targets such as 0.1 and a third of a million are inexact in a float, so a target reached by
  // interpolation could miss by a rounding error and fail the exact comparison at the end.
  const Vector3 from{1, 2, 3}, to{0.1f, -7.3f, 1e6f / 3};
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delay) + " duration " + std::to_string(c.duration));
    // The cases run inside one test, so the previous case's object has to be cleared here rather
    // than by the fixture.
    engine::ProcessState::ResetAll();
    int finished = 0;
    PositionTween* t = MakePosition(&finished);
    t->from = from;
    t->to = to;
    t->delay = c.delay;
    t->duration = c.duration;
    t->method = c.method;
    // Puts the object at `from` straight away; the position is checked before any frame has run.
    t->ResetToBeginning();
    t->Play(true);
    EXPECT_EQ(t->transform()->localPosition(), from);
    for (int f = 1; f < c.framesToFinish; ++f) {
      Frames(1);
      ASSERT_EQ(finished, 0) << "frame " << f;
      const float elapsed = f * kDt - c.delay;
      if (elapsed <= 0) {
        EXPECT_EQ(t->transform()->localPosition(), from) << "moved during the delay, frame " << f;
      } else {
        // The division is reached only with a positive duration: the cases with zero or less
        // finish before any frame past their delay is looked at here.
        const float e = Tween::Ease(c.method, elapsed / c.duration);
        const Vector3 p = t->transform()->localPosition();
        // Only x and y are compared on the way. z runs to about 333333, where neighbouring floats
        // lie much farther apart than this tolerance.
        EXPECT_NEAR(p.x, from.x + (to.x - from.x) * e, 1e-4f);
        EXPECT_NEAR(p.y, from.y + (to.y - from.y) * e, 1e-4f);
      }
    }
    Frames(1);
    EXPECT_EQ(finished, 1);
    const Vector3 end = t->transform()->localPosition();
    EXPECT_TRUE(end.x == to.x && end.y == to.y && end.z == to.z) << "not exactly on to";
    EXPECT_FALSE(t->running());
    // Once done, the tween no longer asks for the update call, so finished tweens cost nothing per
    // frame.
    EXPECT_EQ(t->hooks() & engine::Behaviour::kUpdate, 0);
    Frames(5);
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(TweenTest, TimeStandsStillWhileDisabledOrAtTimeScaleZero) {
  int finished = 0;
  PositionTween* t = MakePosition(&finished);
  t->to = {10, 0, 0};
  t->duration = 1;
  t->Play(true);
  Frames(3);
  const float at = t->transform()->localPosition().x;
  EXPECT_NEAR(at, 3, 1e-4f);
  t->set_enabled(false);
  Frames(20);
  // The time scale goes to zero before the tween is enabled again, so the two ways of stopping
  // follow each other without a moment of running between them.
  engine::Time::set_timeScale(0);
  t->set_enabled(true);
  Frames(20);
  // Compared exactly with the value from before: not even a small step is allowed in 40 frames.
  EXPECT_EQ(t->transform()->localPosition().x, at);
  engine::Time::set_timeScale(1);
  // Three frames ran before the pause, and these seven complete the second of running time.
  Frames(7);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(t->transform()->localPosition().x, 10);
}

TEST_F(TweenTest, BackwardRunsToFromAndOneReprogrammedInItsCallbackStartsAnew) {
  int finished = 0;
  PositionTween* t = MakePosition(&finished);
  std::vector<Vector3> ends;
  t->from = {0, 0, 0};
  t->to = {4, 0, 0};
  t->duration = 0.5f;
  // The position is already final when the callback runs. The callback may set up and start the
  // same tween again, and that new run must not be cancelled by the end of the old one.
  t->OnFinished = [&] {
    ends.push_back(t->transform()->localPosition());
    if (ends.size() == 1) {  // a second leg from where the first ended
      t->from = t->to;
      t->to = {4, 8, 0};
      t->ResetToBeginning();
      t->Play(true);
    }
  };
  t->Play(true);
  // Each leg of 0.5 s takes about five frames; twelve leave room for both.
  Frames(12);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], (Vector3{4, 0, 0}));
  EXPECT_EQ(ends[1], (Vector3{4, 8, 0}));
  t->Play(false);
  Frames(2);
  EXPECT_NEAR(t->transform()->localPosition().y, 8 * 0.6f, 1e-4f);  // factor 1 - 0.2 / 0.5
  Frames(5);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[2], (Vector3{4, 0, 0}));  // `from` of the second leg
}

TEST_F(TweenTest, BeginAimsFromTheValueNowAndWithNoDurationAppliesAtOnceWithoutFinishing) {
  GameObject* go = GameObject::Create("Actor");
  go->transform()->set_localPosition({1, 1, 1});
  int finished = 0;
  PositionTween* t = PositionTween::Begin(go, 0, {5, 6, 7});
  t->OnFinished = [&] { ++finished; };
  // With a duration of 0 the target is applied inside Begin, before any frame.
  EXPECT_EQ(go->transform()->localPosition(), (Vector3{5, 6, 7}));
  EXPECT_FALSE(t->running());
  Frames(5);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(go->transform()->localPosition(), (Vector3{5, 6, 7}));

  // Begin again reuses the object's tween.
  EXPECT_EQ(PositionTween::Begin(go, 1, {5, 16, 7}), t);
  EXPECT_EQ(go->GetComponents<PositionTween>().size(), 1u);
  // The start is the value the object has now, not the `from` of the earlier call. Five of ten
  // frames later y is halfway from 6 to 16, at 11.
  EXPECT_EQ(t->from, (Vector3{5, 6, 7}));
  Frames(5);
  EXPECT_NEAR(go->transform()->localPosition().y, 11, 1e-4f);
  Frames(5);
  EXPECT_EQ(finished, 1);
  EXPECT_THROW(PositionTween::Begin(nullptr, 1, {}), std::invalid_argument);
}

TEST_F(TweenTest, RotationEasesEulerAnglesPerAxisSoZeroTo360IsAFullTurn) {
  GameObject* go = GameObject::Create("Spinner");
  int finished = 0;
  // Start and end are the same rotation, so blending the rotations would not move at all. Easing
  // the angle gives 36 degrees a frame: 72 after two frames, 180 after five, 252 after seven.
  RotationTween* t = RotationTween::Begin(go, 1, {0, 360, 0});
  t->OnFinished = [&] { ++finished; };
  const Vector3 ahead{0, 0, 1};
  struct Sample {
    // Counted from the previous sample, not from the start.
    int frames;
    float angleFromStart;  // degrees about y
  } samples[] = {{2, 72}, {3, 180}, {2, 252}, {3, 0}};
  for (const Sample& s : samples) {
    Frames(s.frames);
    const Vector3 f = go->transform()->localRotation() * ahead;
    const engine::Quaternion expected = engine::Quaternion::Euler(0, s.angleFromStart, 0);
    // The angle between the rotations is compared, not their components, because after a full turn
    // a quaternion can have all its signs flipped and still be the same rotation.
    EXPECT_LT(engine::Quaternion::Angle(go->transform()->localRotation(), expected), 0.01f)
        << "after " << s.frames << " more frames, facing " << f.x << "," << f.z;
  }
  EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, ATweenFromAPrefabPlaysByItselfOnlyWhenSavedEnabled) {
  // "Goes" leaves out "enabled" and so plays by itself. The saved method is a number, and 2 has to
  // arrive as EaseOut.
  const nlohmann::json prefab = nlohmann::json::parse(R"({
    "name": "Panel",
    "children": [
      {"name": "Waits", "components": [{"type": "PositionTween", "enabled": false, "from": [0, 0, 0],
                                        "to": [0, 5, 0], "delay": 0.2, "duration": 0.5, "method": 2}]},
      {"name": "Goes", "components": [{"type": "PositionTween", "from": [1, 0, 0], "to": [3, 0, 0],
                                       "duration": 0.4}]}]})");
  engine::TreePlacement where;
  where.scene = engine::ObjectTree::TemplateScene();
  GameObject* tmpl = engine::ObjectTree::Build(prefab, where, nullptr);
  // The tree was built in the template scene; it is the placed copy that gets played and checked.
  GameObject* panel = engine::Instantiate(tmpl);
  auto* waits = panel->transform()->Find("Waits")->gameObject()->GetComponent<PositionTween>();
  auto* goes = panel->transform()->Find("Goes")->gameObject()->GetComponent<PositionTween>();
  ASSERT_TRUE(waits && goes);
  EXPECT_EQ(waits->method, Tween::EaseOut);
  EXPECT_FLOAT_EQ(waits->delay, 0.2f);

  // Goes needs four frames. Waits would have left its delay by now had it been running, so
  // standing still shows that it is not.
  Frames(6);
  EXPECT_EQ(goes->transform()->localPosition(), (Vector3{3, 0, 0}));
  EXPECT_EQ(waits->transform()->localPosition(), (Vector3{0, 0, 0}));
  EXPECT_FALSE(waits->enabled());
  int finished = 0;
  waits->OnFinished = [&] { ++finished; };
  // Play enables the component too, so a tween saved as disabled needs no separate call. Delay and
  // duration make 0.7 s, the seven frames below.
  waits->Play(true);
  EXPECT_TRUE(waits->enabled());
  Frames(7);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(waits->transform()->localPosition(), (Vector3{0, 5, 0}));

  // A method number that names no easing is refused while the tree is built, before a tween could
  // run with it.
  const nlohmann::json bad = nlohmann::json::parse(R"({"name": "B", "components": [{"type": "RotationTween", "method": 9}]})");
  EXPECT_THROW(engine::ObjectTree::Build(bad, where, nullptr), engine::AssetError);
}

}  // namespace
