// Routines started by scripts on the engine's scheduler, over several frames, and the
// per-frame driver.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/ProcessState.h"
#include "support/NginxServer.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "script/LuaLooper.h"
#include "script/LuaState.h"
#include "script/RoutineBridge.h"
#include "tests/script/ScriptTestUtil.h"

using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalNumber;
using scripttest::EvalString;
using scripttest::ScriptError;

namespace {

// Adds nothing to its base; it is there so that a bridge has a component to run routines on and a
// test can destroy that component.
class Host : public engine::Behaviour {};

// Routines are started in Lua and moved on by stepping the player. Each leaves marks of the form
// label@frame in a Lua list, so one string shows both what ran and in which frame.
class RoutineBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    host = engine::GameObject::Create("host")->AddComponent<Host>();
    // The bridge takes both the machine and the host by reference, so it is made after the host
    // and dropped first in TearDown, before the reset removes the host.
    bridge = std::make_unique<script::RoutineBridge>(vm, *host);
    Eval(vm, "trace = {} function note(s) trace[#trace + 1] = s .. '@' .. Time.frameCount end");
  }
  void TearDown() override {
    bridge.reset();
    engine::ProcessState::ResetAll();
  }
  std::string Trace() { return EvalString(vm, "return table.concat(trace, ' ')"); }

  script::LuaState vm;
  Host* host = nullptr;
  std::unique_ptr<script::RoutineBridge> bridge;
};

TEST_F(RoutineBridgeTest, StepsFramesAndWaitsSeconds) {
  Eval(vm, R"(
    coroutine.start(function(tag)
      note(tag .. 'start')
      coroutine.step()
      note('stepped')
      coroutine.step(2)
      note('stepped2')
      coroutine.wait(0.25)
      note('waited')
    end, 'a')
  )");
  EXPECT_EQ(Trace(), "astart@0");  // runs at once up to its first wait
  EXPECT_EQ(bridge->running(), 1u);
  engine::Player::StepFrames(10, 0.1f);
  // The first step resumes in frame 1 and step(2) in frame 3. The wait of 0.25 s then needs three
  // frames of 0.1 s, since two give only 0.2, and ends in frame 6.
  EXPECT_EQ(Trace(), "astart@0 stepped@1 stepped2@3 waited@6");
  EXPECT_EQ(bridge->running(), 0u);
}

TEST_F(RoutineBridgeTest, PlainYieldWaitsOneFrameAndArgumentsArrive) {
  Eval(vm, R"(
    coroutine.start(function(a, b)
      note(a + b)
      coroutine.yield()
      note('after')
    end, 2, 3)
  )");
  engine::Player::StepFrames(2, 0.1f);
  // The sum 2 + 3 shows that extra arguments of start reach the function. A bare yield resumes one
  // frame later, just as step() does.
  EXPECT_EQ(Trace(), "5@0 after@1");
}

TEST_F(RoutineBridgeTest, StopEndsARoutine) {
  // The third routine stops itself through the global later. start runs it up to its first wait
  // before returning, so the global is assigned only afterwards; the step ahead of the stop is
  // what makes it valid.
  Eval(vm, R"(
    co = coroutine.start(function() while true do note('tick') coroutine.step() end end)
    coroutine.start(function() note('once') coroutine.stop(coroutine.running()) coroutine.step() note('never') end)
    later = coroutine.start(function() coroutine.step() note('later') coroutine.stop(later) coroutine.step() note('never') end)
  )");
  engine::Player::StepFrames(2, 0.1f);
  // Stopping a routine that has already been stopped, or nil, does nothing, so scripts need not
  // check first.
  Eval(vm, "coroutine.stop(co) coroutine.stop(co) coroutine.stop(nil)");
  engine::Player::StepFrames(3, 0.1f);
  // co ticks in frames 0, 1 and 2 and is then stopped, so the three further frames add nothing.
  // Neither routine that stopped itself gets past its next wait.
  EXPECT_EQ(Trace(), "tick@0 once@0 tick@1 later@1 tick@2");
  EXPECT_EQ(bridge->running(), 0u);
}

TEST_F(RoutineBridgeTest, ScriptErrorEndsOnlyThatRoutine) {
  engine::LogCapture log;
  // Both routines resume in frame 1, where the first one fails. The second still has a wait to go
  // and must reach its mark in frame 2.
  Eval(vm, R"(
    coroutine.start(function() coroutine.step() error('routine broke') end)
    coroutine.start(function() coroutine.step() coroutine.step() note('other') end)
  )");
  engine::Player::StepFrames(3, 0.1f);
  EXPECT_EQ(Trace(), "other@2");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "routine broke"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "stack traceback:"));
}

TEST_F(RoutineBridgeTest, WaitsOutsideARoutineAreErrors) {
  EXPECT_NE(ScriptError(vm, "coroutine.wait(1)").find("coroutine.wait: not inside a routine started with coroutine.start"),
            std::string::npos);
  // Being inside some Lua coroutine is not enough: one made with wrap has no scheduler to resume
  // it, so the wait is refused there as well.
  EXPECT_NE(ScriptError(vm, "coroutine.wrap(function() coroutine.step() end)()").find("coroutine.step: not inside"),
            std::string::npos);
  engine::LogCapture log;  // inside a routine, the error ends the routine and is logged
  Eval(vm, "coroutine.start(function() coroutine.www(5) end)");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "bad argument #1 to 'coroutine.www' (AsyncOperation expected, got number)"));
  EXPECT_NE(ScriptError(vm, "coroutine.start(42)").find("function expected"), std::string::npos);
}

TEST_F(RoutineBridgeTest, WwwWaitsForALocalFetch) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("hostwerk-www-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // fetch starts.
  std::ofstream(dir / "hello.txt") << "hello from disk";
  vm.SetGlobal("url", "file://" + (dir / "hello.txt").string());
  // A missing file does not raise an error: the fetch completes and carries the reason in its
  // error field, which is empty after a success.
  Eval(vm, R"(
    coroutine.start(function()
      local f = UrlFetcher.Fetch(url)
      coroutine.www(f)
      note(f.text .. '|' .. tostring(f.isDone) .. '|' .. f.error)
      local missing = UrlFetcher.Fetch(url .. '.missing')
      coroutine.www(missing)
      note('missing:' .. tostring(#missing.error > 0))
    end)
  )");
  engine::Player::StepFrames(3, 0.1f);
  // Each fetch costs the routine one frame here, so the marks fall in frames 1 and 2.
  EXPECT_EQ(Trace(), "hello from disk|true|@1 missing:true@2");
  std::filesystem::remove_all(dir);
}

TEST_F(RoutineBridgeTest, WwwWaitsForAnHttpFetchOverSeveralFrames) {
  auto dir = std::filesystem::temp_directory_path() / ("hostwerk-www-http-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "data.txt") << "served";
  NginxServer server(dir);
  vm.SetGlobal("url", server.url("/data.txt"));
  Eval(vm, R"(
    coroutine.start(function()
      local f = UrlFetcher.Fetch(url)
      coroutine.www(f)
      result = f.text .. ':' .. f.httpStatus
    end)
  )");
  // The answer comes in real time, not in game time, so the number of frames is unknown. Frames
  // are stepped until the script has set its global, within a limit that keeps a lost reply from
  // hanging the test.
  bool done = engine::Player::StepUntil([&] { return !scripttest::Eval(vm, "return result").IsNil(); },
                                        200000, 0.01f);
  ASSERT_TRUE(done);
  EXPECT_EQ(EvalString(vm, "return result"), "served:200");
  std::filesystem::remove_all(dir);
}

TEST_F(RoutineBridgeTest, RoutinesStopWithTheirHostAndTheBridge) {
  Eval(vm, "coroutine.start(function() while true do note('t') coroutine.step() end end)");
  engine::Player::StepFrames(1, 0.1f);
  // The routine marked frames 0 and 1; with its host gone, the two further frames add nothing.
  engine::DestroyImmediate(host);
  engine::Player::StepFrames(2, 0.1f);
  EXPECT_EQ(Trace(), "t@0 t@1");

  auto* other = engine::GameObject::Create("other")->AddComponent<Host>();
  // The new bridge is built before the assignment destroys the old one. The old one's end must
  // therefore not undo what the new one set up, or the start below would find no host.
  bridge = std::make_unique<script::RoutineBridge>(vm, *other);
  Eval(vm, "trace = {} coroutine.start(function() while true do note('u') coroutine.step() end end)");
  bridge.reset();
  engine::Player::StepFrames(2, 0.1f);
  // Three frames have been stepped by now, so the first mark is u@3. The bridge goes before the
  // next frame, so there is no second one.
  EXPECT_EQ(Trace(), "u@3");
  EXPECT_NE(ScriptError(vm, "coroutine.start(function() end)").find("no component hosts routines"),
            std::string::npos);
}

TEST_F(RoutineBridgeTest, ClosingTheMachineEndsItsRoutines) {
  Eval(vm, "coroutine.start(function() while true do coroutine.step() end end)");
  // The bridge and its host both outlive the machine here, so the scheduler still holds a routine
  // whose Lua state is gone.
  vm.Close();
  engine::Player::StepFrames(3, 0.1f);  // the routine finds its machine closed and ends
  EXPECT_EQ(bridge->running(), 0u);
}

// Here a LuaLooper component, not a bridge, passes the engine's frames on to the Lua events. It
// gets a plain pointer to the machine, which as a member of the fixture outlives the reset in
// TearDown.
class LooperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    vm.Start();
    looper = engine::GameObject::Create("loop")->AddComponent<script::LuaLooper>();
    looper->SetMachine(&vm);
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }
  script::LuaState vm;
  script::LuaLooper* looper = nullptr;
};

TEST_F(LooperTest, DispatchesThePerFrameEvents) {
  // Passing obj after obj.Tick makes it the self of each call. The global holder gives the later
  // scripts a way to reach it.
  Eval(vm, R"(
    counts = { update = 0, late = 0, fixed = 0 }
    local obj = { n = 0 }
    function obj:Tick() self.n = self.n + 1 end
    holder = obj
    Loop.Update:Add(function() counts.update = counts.update + 1 end)
    Loop.Update:Add(obj.Tick, obj)
    Loop.LateUpdate:Add(function() counts.late = counts.late + 1 end)
    Loop.FixedUpdate:Add(function() counts.fixed = counts.fixed + 1 end)
  )");
  engine::Player::StepFrames(3, 0.05f);
  EXPECT_EQ(EvalNumber(vm, "return counts.update"), 3);
  EXPECT_EQ(EvalNumber(vm, "return holder.n"), 3);
  EXPECT_EQ(EvalNumber(vm, "return counts.late"), 3);
  // 0.15 / 0.02 is 7.5, so about seven fixed steps fit; asking for at least six leaves room for
  // rounding.
  EXPECT_GE(EvalNumber(vm, "return counts.fixed"), 6);  // 0.02 s steps in 0.15 s
  // A listener added with an object is removed by giving the same function and object. Its count
  // stays at 3 while the plain function's goes on to 4.
  Eval(vm, "Loop.Update:Remove(holder.Tick, holder)");
  engine::Player::StepFrames(1, 0.05f);
  EXPECT_EQ(EvalNumber(vm, "return holder.n"), 3);
  EXPECT_EQ(EvalNumber(vm, "return counts.update"), 4);
}

TEST_F(LooperTest, AListenerErrorIsLoggedAndTheOthersRun) {
  engine::LogCapture log;
  Eval(vm, R"(
    ran = 0
    local function second() ran = ran + 1 end
    Loop.Update:Add(function() Loop.Update:Remove(second) error('listener broke') end)
    Loop.Update:Add(second)
    Loop.Update:Add(function() ran = ran + 10 end)
  )");
  engine::Player::StepFrames(2, 0.05f);
  // The third listener adds 10 in each of two frames. Had second run even once, before its removal
  // took effect, the total would be 21 or more.
  EXPECT_EQ(EvalNumber(vm, "return ran"), 20);  // removed at once, even mid-dispatch
  // A listener that fails is not dropped: it is called again in the next frame and logs a second
  // error.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Loop.Update: "), 2u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "listener broke"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "stack traceback:"));
}

TEST_F(LooperTest, NothingRunsOnceTheMachineIsClosed) {
  Eval(vm, "Loop.Update:Add(function() end)");
  engine::LogCapture log;
  // The looper still points at the machine after this, so the frames that follow must find it
  // closed and pass quietly, without logging an error.
  vm.Close();
  engine::Player::StepFrames(2, 0.05f);
  looper->SetMachine(&vm);  // a closed machine: nothing to drive
  engine::Player::StepFrames(1, 0.05f);
  EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

}  // namespace
