// The curve follower: runs placed along the curve through the easing, turning towards a target
// or along the path, at once or gradually, the roll held level, and the runs it refuses.
#include <cmath>
#include <string>

#include "engine/animation/AnimationCurve.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "framework/cutscene/FollowCurve.h"
#include "tests/framework/cutscene/CutsceneFixture.h"

#include <nlohmann/json.hpp>

using engine::AnimationCurve;
using engine::Vector3;

namespace {

// The angle in radians. Rounding can push the dot product of two unit vectors slightly past 1 or
// -1, where acos returns NaN, so it is clamped first.
float AngleBetween(const Vector3& a, const Vector3& b) {
  float d = Vector3::Dot(a.normalized(), b.normalized());
  return std::acos(d > 1 ? 1 : (d < -1 ? -1 : d));
}

class FollowCurveTest : public CutsceneFixture {
 protected:
  void SetUp() override {
    CutsceneFixture::SetUp();
    // A straight path along x and a right-angled one.
    line_ = MakeCurve({{0, 0, 0}, {10, 0, 0}}, "Line");
    // With three markers the corner at {0, 0, 10} lies at parameter 0.5, which later tests use as
    // a point with a known place and direction.
    bend_ = MakeCurve({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, "Bend");
    dot_ = MakeCurve({{3, 3, 3}}, "Dot");
    target_ = engine::GameObject::Create("Target");
    target_->transform()->set_position({0, 10, 0});
    mover_ = engine::GameObject::Create("Camera");
    follower_ = mover_->AddComponent<FollowCurve>();
    engine::Player::Step(0.02f);  // the curves gather their markers
  }

  // Fills in only the curve and the duration. The other fields keep their defaults, and tests that
  // leave the easing alone rely on the default one giving 0.5 at half time.
  CurveConfig Config(Curve* curve, float time) {
    CurveConfig c;
    c.curve = curve;
    c.time = time;
    return c;
  }

  Curve* line_ = nullptr;
  Curve* bend_ = nullptr;
  Curve* dot_ = nullptr;
  engine::GameObject* target_ = nullptr;
  engine::GameObject* mover_ = nullptr;
  FollowCurve* follower_ = nullptr;
};

TEST_F(FollowCurveTest, RunsPlaceTheObjectThroughTheEasing) {
  const Vector3 onLineAtHalf{5, 0, 0};  // two markers: the cubic meets the middle at 0.5
  struct Case {
    const char* what;
    float time;
    AnimationCurve easing;
    float t;
    float wantParameter;
  };
  // The parameter is the easing's value at t / time, with both input and result held within 0 to
  // 1. For the easing that rises to 2, 1.5 / 2 = 0.75 gives 1.5, held at 1; for the one that falls
  // to -1, 1 / 2 gives -0.5, held at 0. A duration of zero or less goes straight to 1 instead of
  // being divided by.
  const Case cases[] = {
      {"halfway through a 2 s run", 2, AnimationCurve::Linear(0, 0, 1, 1), 1, 0.5f},
      {"past the end", 2, AnimationCurve::Linear(0, 0, 1, 1), 5, 1},
      {"at the start", 2, AnimationCurve::Linear(0, 0, 1, 1), 0, 0},
      {"easing above 1 holds the end", 2, AnimationCurve::Linear(0, 0, 1, 2), 1.5f, 1},
      {"easing below 0 holds the start", 2, AnimationCurve::Linear(0, 0, 1, -1), 1, 0},
      {"a run of no duration is over at once", 0, AnimationCurve::Linear(0, 0, 1, 1), 0, 1},
      {"nor a negative one", -1, AnimationCurve::Linear(0, 0, 1, 1), 0.5f, 1},
      {"an ease-in", 1, AnimationCurve({{0, 0, 0, 0}, {1, 1, 2, 2}}), 0.5f, 0.25f},  // h01 + h11 * 2 = 0.5 - 0.25
  };
  for (const Case& c : cases) {
    CurveConfig cfg = Config(line_, c.time);
    cfg.animCurve = c.easing;
    follower_->curveConfigs = {cfg};
    // Play has to follow the assignment, because it copies the run's fields into the follower;
    // changing the list alone does not alter the run being played.
    follower_->Play(0);
    follower_->UpdateCurve(c.t);
    EXPECT_FLOAT_EQ(follower_->position(), c.wantParameter) << c.what;
    ExpectNear(mover_->transform()->position(), line_->GetPosition(c.wantParameter), 1e-4f, c.what);
  }
  follower_->curveConfigs = {Config(line_, 2)};
  follower_->Play(0);
  // The loop above compares with the curve's own GetPosition. This run uses the default easing and
  // a literal point, so it also catches an error that both sides of that comparison would share.
  follower_->UpdateCurve(1);
  ExpectNear(mover_->transform()->position(), onLineAtHalf);
}

TEST_F(FollowCurveTest, PlayCopiesTheRunAndRefusesIndicesOutsideTheList) {
  CurveConfig a = Config(line_, 3);
  // Every field differs from the first run, so a field that Play failed to copy would show up in
  // the checks below.
  CurveConfig b = Config(bend_, 4);
  b.lookAtTarget = target_->transform();
  b.softFocus = true;
  b.targetFocusStrength = 7;
  b.autoLookDirection = true;
  follower_->curveConfigs = {a, b};
  follower_->Play(1);
  EXPECT_EQ(follower_->curve.get(), bend_);
  EXPECT_EQ(follower_->lookAtTarget.get(), target_->transform());
  EXPECT_EQ(follower_->time, 4);
  EXPECT_TRUE(follower_->softFocus && follower_->autoLookDirection);
  EXPECT_EQ(follower_->targetFocusStrength, 7);
  // 2 of 4 seconds puts the parameter at 0.5, a value that an unwanted rewind would visibly
  // change.
  follower_->UpdateCurve(2);
  const Vector3 placed = mover_->transform()->position();
  // The list has two runs, so 2 is the first index past its end. A refused index leaves the
  // current curve and progress untouched.
  for (int bad : {-1, 2, 99}) {
    follower_->Play(bad);
    EXPECT_EQ(follower_->curve.get(), bend_) << bad;
    EXPECT_FLOAT_EQ(follower_->position(), 0.5f) << "no rewind for " << bad;
  }
  // A valid Play resets the parameter to 0 but does not touch the transform; the object jumps to
  // the new curve only at the next UpdateCurve.
  follower_->Play(0);
  EXPECT_EQ(follower_->curve.get(), line_);
  EXPECT_EQ(follower_->position(), 0) << "rewound";
  ExpectNear(mover_->transform()->position(), placed, 1e-4f, "not moved until driven");
}

TEST_F(FollowCurveTest, FacesTheTargetOrTheDirectionOfTravel) {
  // Along the path.
  CurveConfig along = Config(bend_, 2);
  along.autoLookDirection = true;
  // A target wins over the direction of travel.
  CurveConfig both = along;
  both.lookAtTarget = target_->transform();
  // Neither: no turning at all.
  CurveConfig none = Config(bend_, 2);
  follower_->curveConfigs = {along, both, none};

  follower_->Play(0);
  follower_->UpdateCurve(1);  // the middle marker of the bend
  // At the corner the path heads parallel to the line from the first marker to the last, {10, 0,
  // 10} - {0, 0, 0}, which normalizes to the diagonal.
  ExpectNear(mover_->transform()->forward(), Vector3{1, 0, 1}.normalized(), 1e-3f);

  follower_->Play(1);
  follower_->UpdateCurve(1);
  // The object stands on the corner again, so the path alone would give the diagonal. Facing the
  // target gives {0, 10, -10} normalized instead, which shows which of the two wins.
  ExpectNear(mover_->transform()->forward(), (Vector3{0, 10, 0} - Vector3{0, 0, 10}).normalized(), 1e-3f);

  // This facing serves two checks: the run without a wanted facing must keep it, and so must the
  // end of the path run further down.
  const Vector3 before = mover_->transform()->forward();
  follower_->Play(2);
  follower_->UpdateCurve(0.5f);
  ExpectNear(mover_->transform()->forward(), before, 1e-5f, "no wanted facing");

  // At the end of the run the object is placed but no longer turned.
  follower_->Play(0);
  follower_->UpdateCurve(2);
  ExpectNear(mover_->transform()->position(), {10, 0, 10});
  ExpectNear(mover_->transform()->forward(), before, 1e-5f, "not turned at parameter 1");
}

TEST_F(FollowCurveTest, SoftFocusTurnsAShareOfTheRemainingAngleEachFrame) {
  CurveConfig soft = Config(line_, 2);
  soft.lookAtTarget = target_->transform();
  soft.softFocus = true;
  soft.targetFocusStrength = 2;
  follower_->curveConfigs = {soft};
  follower_->Play(0);
  // The share turned comes from this frame's length, not from the argument of UpdateCurve, so the
  // step has to come before the call.
  engine::Player::Step(0.02f);  // a frame of 50 per second: 2 x 0.02 = 4 %
  follower_->UpdateCurve(0.5f);
  const Vector3 p = mover_->transform()->position();
  const Vector3 wanted = (target_->transform()->position() - p).normalized();
  // The camera has not been turned before, so it still faces +z and the starting angle is measured
  // from there. One update removes 4 % of it and leaves 96 %.
  const float start = AngleBetween({0, 0, 1}, wanted);
  const float left = AngleBetween(mover_->transform()->forward(), wanted);
  EXPECT_NEAR(left, start * 0.96f, 1e-3f);

  // A factor above 1 (5 x 0.3) counts as 1: the facing snaps to the wanted one.
  follower_->targetFocusStrength = 5;
  engine::Player::Step(0.3f);
  // The argument is the time since the start of the run, not a frame's share. Passing 0.5 again
  // puts the object in the same place, so `wanted` still holds.
  follower_->UpdateCurve(0.5f);
  ExpectNear(mover_->transform()->forward(), wanted, 1e-4f);
}

TEST_F(FollowCurveTest, RollIsLevelledAndAZeroFacingLeavesTheObjectAsItIs) {
  mover_->transform()->set_localEulerAngles({10, 20, 30});
  CurveConfig flat = Config(line_, 2);  // no wanted facing: only the roll step
  follower_->curveConfigs = {flat};
  follower_->Play(0);
  // Pitch and yaw survive while the roll of 30 goes to 0, so levelling happens even when the run
  // asks for no turning.
  follower_->UpdateCurve(0.5f);
  Vector3 e = mover_->transform()->localEulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3f);
  EXPECT_NEAR(e.y, 20, 1e-3f);
  EXPECT_NEAR(e.z, 0, 1e-3f);

  // A single-marker curve gives no direction: the facing stays, the object sits on the marker.
  mover_->transform()->set_localEulerAngles({0, 45, 0});
  CurveConfig dot = Config(dot_, 2);
  dot.autoLookDirection = true;
  follower_->curveConfigs = {dot};
  follower_->Play(0);
  follower_->UpdateCurve(1);
  EXPECT_NEAR(mover_->transform()->localEulerAngles().y, 45, 1e-3f);
  ExpectNear(mover_->transform()->position(), {3, 3, 3});

  // A destroyed curve leaves the object where it is.
  engine::DestroyImmediate(dot_->gameObject());
  follower_->UpdateCurve(0.5f);
  ExpectNear(mover_->transform()->position(), {3, 3, 3});
}

TEST_F(FollowCurveTest, RunsComeFromSavedFields) {
  // The follower finds its curve by object name and component type. Each easing key is time,
  // value, incoming and outgoing tangent; the infinite tangent is written as text because JSON has
  // no number for it.
  nlohmann::json tree = nlohmann::json::parse(R"({"name": "Rig", "children": [
      {"name": "Path", "components": [{"type": "Curve"}], "children": [
        {"name": "A", "components": [{"type": "Transform", "localPosition": [0, 0, 0]}]},
        {"name": "B", "components": [{"type": "Transform", "localPosition": [0, 0, 8]}]}]},
      {"name": "Cam", "components": [{"type": "FollowCurve", "curveConfigs": [
        {"curve": {"ref": "Path", "component": "Curve"}, "time": 4, "softFocus": true,
         "animCurve": [[0, 0, 0, 0], [1, 1, "inf", 0]]}]}]}]})");
  engine::GameObject* rig = engine::ObjectTree::Build(tree, {}, nullptr);
  ASSERT_NE(rig, nullptr);
  auto* f = rig->transform()->Find("Cam")->gameObject()->GetComponent<FollowCurve>();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->curveConfigs.size(), 1u);
  EXPECT_EQ(f->curveConfigs[0].time, 4);
  EXPECT_TRUE(f->curveConfigs[0].softFocus);
  EXPECT_EQ(f->curveConfigs[0].targetFocusStrength, 2) << "a field left out keeps its default";
  EXPECT_TRUE(std::isinf(f->curveConfigs[0].animCurve.keys()[1].inTangent));
  // The curve built from the tree needs a frame to gather its markers, like those in SetUp, before
  // the follower can use it.
  engine::Player::Step(0.02f);
  f->Play(0);
  // 3.9 / 4 = 0.975 is close to the end, yet the infinite tangent holds the value 0 until the
  // second key at time 1.
  f->UpdateCurve(3.9f);  // a step easing: the start until the very end
  ExpectNear(f->transform()->position(), {0, 0, 0});
  f->UpdateCurve(4);
  ExpectNear(f->transform()->position(), {0, 0, 8});

  // Malformed records are refused with the field's name.
  tree["children"][1]["components"][0]["curveConfigs"][0]["tiem"] = 1;
  EXPECT_THROW(
      {
        try {
          engine::ObjectTree::Build(tree, {}, nullptr);
        } catch (const std::exception& e) {
          // The message is checked inside the catch and the exception thrown on, so that
          // EXPECT_THROW still sees it.
          EXPECT_NE(std::string(e.what()).find("tiem"), std::string::npos) << e.what();
          throw;
        }
      },
      std::exception);
}

}  // namespace

namespace {

// A test script reads the runs as the follower holds them (their saved form, references as the
// objects) and sets them, and plays one; a value that does not fit is refused naming the field.
TEST_F(FollowCurveTest, ATestScriptReadsSetsAndPlaysTheRuns) {
  CurveConfig run = Config(line_, 2);
  run.lookAtTarget = target_->transform();
  follower_->curveConfigs = {run, Config(bend_, 1)};
  vm_->SetGlobal("f", script::Value(follower_));
  // Lua tables count from 1, so runs[1] here is curveConfigs[0] in C++.
  auto r = Run(R"(
    local runs = f.curveConfigs
    return #runs, runs[1].curve == GameObject.Find("Line"):GetComponent("Curve"), runs[1].time,
           runs[1].lookAtTarget == GameObject.Find("Target").transform, IsNull(runs[2].lookAtTarget),
           #GameObject.Find("Line"):GetComponent("Curve").points)");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsNumber(), 2);
  EXPECT_TRUE(r[1].AsBool());
  EXPECT_EQ(r[2].AsNumber(), 2);
  EXPECT_TRUE(r[3].AsBool());
  EXPECT_TRUE(r[4].AsBool()) << "a null reference keeps its place";
  EXPECT_EQ(r[5].AsNumber(), 4) << "the two markers, padded";

  // The edited table is assigned back as a whole. Play keeps the C++ counting from 0, so Play(2)
  // starts runs[3], whose 0.25 of 0.5 seconds is halfway along the line, at {5, 0, 0}.
  Run(R"(
    local runs = f.curveConfigs
    runs[2].time = 4
    runs[2].curve = GameObject.Find("Dot"):GetComponent("Curve")
    runs[3] = { curve = runs[1].curve, time = 0.5 }
    f.curveConfigs = runs
    f:Play(2)
    f:UpdateCurve(0.25)
  )");
  ASSERT_EQ(follower_->curveConfigs.size(), 3u);
  EXPECT_EQ(follower_->curveConfigs[1].time, 4);
  EXPECT_EQ(follower_->curveConfigs[1].curve.get(), dot_);
  EXPECT_EQ(follower_->curveConfigs[2].curve.get(), line_);
  EXPECT_EQ(follower_->curveConfigs[2].time, 0.5f);
  EXPECT_EQ(follower_->curve.get(), line_) << "Play(2) took the run the script added";
  ExpectNear(mover_->transform()->position(), {5, 0, 0});
  EXPECT_NEAR(Run("return f.position")[0].AsNumber(), 0.5, 1e-5);

  struct Bad {
    const char* code;
    const char* says;
  };
  // Four ways not to fit: no table at all, a GameObject where a Curve component belongs, text for
  // a number, and a list with a named key mixed in.
  const Bad bad[] = {
      {"f.curveConfigs = 5", "bad value for 'FollowCurve.curveConfigs'"},
      {"f.curveConfigs = { { curve = GameObject.Find('Target') } }", "bad value for 'FollowCurve.curveConfigs'"},
      {"f.curveConfigs = { { time = 'long' } }", "bad value for 'FollowCurve.curveConfigs'"},
      {"f.curveConfigs = { [1] = {}, x = 2 }", "bad value for 'FollowCurve.curveConfigs'"},
  };
  for (const Bad& b : bad) {
    try {
      Run(b.code);
      // Reached only when the assignment did not throw, so a value that was wrongly accepted fails
      // the test too.
      ADD_FAILURE() << b.code << " was taken";
    } catch (const script::LuaError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.code << ": " << e.what();
    }
  }
  // The three runs are those the script set above; none of the four refused assignments may have
  // emptied or shortened the list.
  EXPECT_EQ(follower_->curveConfigs.size(), 3u) << "a refused value changes nothing";
}

}  // namespace
