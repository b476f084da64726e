// The tween director driven from Lua through the real script host, in stepped frames of 0.1 s.
// Callbacks note the frame and the actor's placement into the global list `log`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/tween/PositionTween.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "framework/ui/ZBTweenDirector.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using Log = std::vector<std::string>;

namespace {

// Checks the queues of position and rotation steps a director plays on an actor, by running Lua
// snippets and stepping the player by hand. SetUp builds a script machine holding `actor` and the
// director `d`; a test then queues steps whose callbacks mostly come from note, advances with
// Frames, and compares the drained log with exact frame numbers and placements. Lua globals carry
// state from one snippet to the next, while director_ lets the C++ side query the same director.
// The frame count runs on within a test, so adding or removing a Frames call shifts the numbers
// expected after it.
class ZBTweenDirectorTest : public ::testing::Test {
 protected:
  // State is reset before the test as well as after it, so the lookup by name further down finds
  // the director made here.
  void SetUp() override {
    engine::ProcessState::ResetAll();
    GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
    ASSERT_NE(LuaManager::Registered(), nullptr);
    // Borrowed from the LuaManager, so it must not be used once TearDown has reset the process
    // state.
    vm_ = LuaManager::Registered()->lua.get();
    // r rounds to three decimals, which hides float error: 0.66667 becomes floor(667.17) / 1000 =
    // 0.667. The closure from note reads log, frame and actor when it is called, so it records the
    // moment of completion, not of queueing.
    Run(R"(
      log = {}
      frame = 0
      local function r(v) return string.format("%g", math.floor(v * 1000 + 0.5) / 1000) end
      function where()
        local p, e = actor.transform.localPosition, actor.transform.localEulerAngles
        return r(p.x) .. "," .. r(p.y) .. "," .. r(p.z) .. " y" .. r(e.y)
      end
      function note(what) return function() log[#log + 1] = frame .. " " .. what .. " " .. where() end end
      actor = GameObject.New("Actor")
      d = GameObject.New("Director"):AddComponent("ZBTweenDirector")
      d.m_actor = actor
    )");
    director_ = GameObject::Find("Director")->GetComponent<ZBTweenDirector>();
    ASSERT_NE(director_, nullptr);
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }

  script::Values Run(const std::string& code) { return vm_->DoString(code, "test"); }
  // The snippet puts a new table into `log` before unpacking the old one, so an entry is returned
  // once. Callbacks queued earlier still work, as they look the global up by name and write into
  // the new table.
  Log TakeLog() {
    Log out;
    for (const script::Value& v : Run("local l = log; log = {}; return unpack(l)")) out.push_back(v.AsString());
    return out;
  }
  // The count goes up before the step, so a callback fired by the nth step since SetUp records n.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Run("frame = frame + 1");
      engine::Player::Step(0.1f);
    }
  }
  std::string Where() { return Run("return where()").at(0).AsString(); }

  script::LuaState* vm_ = nullptr;
  ZBTweenDirector* director_ = nullptr;
};

TEST_F(ZBTweenDirectorTest, QueuesRunSideBySideEachStepFromWhereTheLastEnded) {
  Run(R"(
    d:Init()
    d:AddNextPosition(Vector3.New(1, 0, 0), 0, 0.5, note("p1"))
    d:AddNextRotation(Vector3.New(0, 90, 0), 0, 1, note("r1"))
    d:AddNextPosition(Vector3.New(1, 2, 0), 0, 0.5, note("p2"))
    d:AddNextPosition(Vector3.New(0, 0, 0), 0.2, 0.3, note("p3"))
    d:Play()
  )");
  // Play marks both kinds as running at once, before a frame has passed.
  EXPECT_TRUE(director_->moving());
  EXPECT_TRUE(director_->rotating());
  // After 0.7 s p2 has run 0.2 of its 0.5 s, so y is 2 * 0.4 = 0.8, and the rotation is at 90 *
  // 0.7 = 63.
  Frames(7);
  EXPECT_EQ(Where(), "1,0.8,0 y63");  // two frames into p2, which starts at p1's end
  // The delay of p3 adds to its duration: 0.2 + 0.3 s after frame 10 is frame 15. At p1 the
  // rotation still reads 90 * 0.4 = 36 from frame 4.
  Frames(8);
  // A position step's callback runs in the frame's pass before the rotation tween's turn.
  EXPECT_EQ(TakeLog(), (Log{"5 p1 1,0,0 y36", "10 p2 1,2,0 y81", "10 r1 1,2,0 y90", "15 p3 0,0,0 y90"}));
  EXPECT_FALSE(director_->moving());
  EXPECT_FALSE(director_->rotating());
}

TEST_F(ZBTweenDirectorTest, ACallbackThatQueuesMoreAndAnIdleQueueThatWaitsForPlay) {
  Run(R"(
    d:Init(Vector3.New(0, 5, 0), Vector3.New(0, 30, 0))
    d:AddNextPosition(Vector3.New(2, 5, 0), 0, 0.2, function()
      note("p1")()
      d:AddNextPosition(Vector3.New(2, 5, 4), 0, 0.2, note("p2"))
    end)
    d:AddNextRotation(Vector3.New(0, 40, 0), 0, 0.1, nil)
    d:Play()
  )");
  // Init with a placement applies it to the actor at once, without Play or a frame.
  EXPECT_EQ(Where(), "0,5,0 y30");
  // p2 is queued from inside p1's callback while the queue is still running, so it follows without
  // another Play and ends two frames later, in frame 4.
  Frames(6);
  EXPECT_EQ(TakeLog(), (Log{"2 p1 2,5,0 y40", "4 p2 2,5,4 y40"}));
  EXPECT_FALSE(director_->moving());

  // Added after its queue went idle: waits for the next Play.
  Run(R"(d:AddNextPosition(Vector3.New(0, 0, 0), 0, 0.1, note("p3")))");
  Frames(3);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(Where(), "2,5,4 y40");
  Run("d:Play()");
  Frames(1);
  EXPECT_EQ(TakeLog(), Log{"10 p3 0,0,0 y40"});
}

// Clear empties what is waiting but leaves a started step alone, including its callback. In frame
// 2 the position is at 0.2 / 0.3 = 0.667 when r1 completes; p1 completes in frame 3, and p2 and r2
// do not run.
TEST_F(ZBTweenDirectorTest, ClearLetsTheRunningStepFinishAndNothingFollows) {
  Run(R"(
    d:Init()
    d:AddNextPosition(Vector3.New(1, 0, 0), 0, 0.3, note("p1"))
    d:AddNextPosition(Vector3.New(5, 0, 0), 0, 0.3, note("p2"))
    d:AddNextRotation(Vector3.New(0, 10, 0), 0.1, 0.1, note("r1"))
    d:AddNextRotation(Vector3.New(0, 20, 0), 0, 0.3, note("r2"))
    d:Play()
  )");
  Frames(1);
  Run("d:Clear()");
  EXPECT_EQ(director_->pendingCount(), 0u);
  Frames(5);
  EXPECT_EQ(TakeLog(), (Log{"2 r1 0.667,0,0 y10", "3 p1 1,0,0 y10"}));
  EXPECT_FALSE(director_->moving());
  EXPECT_FALSE(director_->rotating());
}

TEST_F(ZBTweenDirectorTest, PlayBeforeInitAndAnEmptyPlayDoNothing) {
  Run(R"(
    d:AddNextPosition(Vector3.New(3, 0, 0), 0, 0.1, note("p1"))
    d:Play()
  )");
  Frames(3);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(Where(), "0,0,0 y0");
  EXPECT_FALSE(director_->moving());
  // Clear has to come first: Init keeps queued steps, so the p1 left from above would otherwise
  // start on this Play.
  Run("d:Clear() d:Init() d:Play()");
  EXPECT_FALSE(director_->moving());
  EXPECT_FALSE(director_->rotating());
  Frames(3);
  EXPECT_EQ(TakeLog(), Log{});

  // Without an actor the director moves its own object.
  Run(R"(
    own = GameObject.New("Own"):AddComponent("ZBTweenDirector")
    own:Init(Vector3.New(1, 1, 1), Vector3.New(0, 0, 0))
    own:AddNextPosition(Vector3.New(3, 1, 1), 0, 0.2, nil, 1)
    own:Play()
  )");
  Frames(1);
  // Easing 1 squares the progress: 0.1 of 0.2 s is 0.5, squared 0.25, so x is 1 + 2 * 0.25 = 1.5.
  EXPECT_EQ(Run("return own.transform.localPosition.x").at(0).AsNumber(), 1.5);  // eased in: a quarter
  EXPECT_EQ(Run("return own.m_actor == own.gameObject").at(0).AsBool(), true);
  // An unknown easing number is refused when the step is added, not when it is played; pcall's
  // second result is the message.
  const std::string bad = Run("return select(2, pcall(function() own:AddNextRotation(Vector3.New(), 0, 1, nil, 6) end))").at(0).AsString();
  EXPECT_NE(bad.find("no easing method 6"), std::string::npos) << bad;
}

TEST_F(ZBTweenDirectorTest, ARaisingCallbackStopsOnlyItsKindUntilTheNextPlay) {
  LogCapture captured;
  Run(R"(
    d:Init()
    d:AddNextRotation(Vector3.New(0, 10, 0), 0, 0.1, function() error("spin failed") end)
    d:AddNextRotation(Vector3.New(0, 20, 0), 0, 0.1, note("r2"))
    d:AddNextPosition(Vector3.New(1, 0, 0), 0, 0.2, note("p1"))
    d:AddNextPosition(Vector3.New(2, 0, 0), 0, 0.2, note("p2"))
    d:Play()
  )");
  // The rotation callback raises in frame 1, which leaves r2 queued, while the position queue goes
  // on to p2.
  Frames(2);
  EXPECT_TRUE(captured.Contains(LogLevel::Error, "spin failed"));
  EXPECT_TRUE(captured.Contains(LogLevel::Error, "stack traceback"));
  EXPECT_FALSE(director_->rotating());
  EXPECT_TRUE(director_->moving());
  EXPECT_EQ(director_->pendingCount(), 1u);  // r2 (p2 has started)
  Frames(3);
  EXPECT_EQ(TakeLog(), (Log{"2 p1 1,0,0 y10", "4 p2 2,0,0 y10"}));
  Run("d:Play()");
  Frames(1);
  EXPECT_EQ(TakeLog(), Log{"6 r2 2,0,0 y20"});
}

// Init without arguments leaves the actor where the run had brought it: 2 of 4 frames give x 2 and
// y angle 40. The interrupted steps p1 and r1 are dropped, so the next Play goes straight to p2,
// starting from that halfway place.
TEST_F(ZBTweenDirectorTest, InitDuringARunStopsItWithoutCompletionAndPlayResumesTheQueue) {
  Run(R"(
    d:Init()
    d:AddNextPosition(Vector3.New(4, 0, 0), 0, 0.4, note("p1"))
    d:AddNextPosition(Vector3.New(4, 4, 0), 0, 0.4, note("p2"))
    d:AddNextRotation(Vector3.New(0, 80, 0), 0, 0.4, note("r1"))
    d:Play()
  )");
  Frames(2);
  Run("d:Init()");
  EXPECT_FALSE(director_->moving());
  EXPECT_FALSE(director_->rotating());
  Frames(5);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(Where(), "2,0,0 y40");
  Run("d:Play()");
  Frames(4);
  EXPECT_EQ(TakeLog(), Log{"11 p2 4,4,0 y40"});

  // A callback that starts the director over: the queue stops there.
  Run(R"(
    d:AddNextPosition(Vector3.New(0, 0, 0), 0, 0.1, function() note("p3")() d:Init() end)
    d:AddNextPosition(Vector3.New(9, 9, 9), 0, 0.1, note("p4"))
    d:Play()
  )");
  Frames(3);
  EXPECT_EQ(TakeLog(), Log{"12 p3 0,0,0 y40"});
  // p4 is still waiting: the Init inside p3's callback stopped the queue without emptying it.
  EXPECT_EQ(director_->pendingCount(), 1u);
}

TEST_F(ZBTweenDirectorTest, NoCompletionReachesADestroyedDirectorAndNoActorMeansNoPlay) {
  Run(R"(
    d:Init()
    d:AddNextPosition(Vector3.New(1, 0, 0), 0, 0.3, note("p1"))
    d:Play()
    Object.Destroy(d)
  )");
  Frames(5);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(Where(), "1,0,0 y0");  // the actor's tween ran on, with nobody to tell

  LogCapture captured;
  Run(R"(
    d2 = GameObject.New("Second"):AddComponent("ZBTweenDirector")
    d2.m_actor = actor
    d2:Init()
    d2:AddNextPosition(Vector3.New(5, 0, 0), 0, 0.1, note("never"))
    Object.Destroy(actor)
  )");
  // A frame passes between destroying the actor and Play, and the step must then neither run its
  // callback nor log an error.
  Frames(1);
  Run("d2:Play()");
  Frames(2);
  EXPECT_EQ(Run("return #log").at(0).AsNumber(), 0);
  EXPECT_FALSE(captured.Contains(LogLevel::Error, ""));
}

}  // namespace
