/*
 * Drives coroutines hosted by a component through hand-stepped frames and checks when they resume,
 * what stops them and how they fail. Routines push text, often with the frame number, into a
 * shared trace, and the tests compare it after stepping. The fixture resets the process state,
 * clears the trace and creates a new host before each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

class Host : public Behaviour {};

std::vector<std::string> trace;

// Started at frame 0, Frames(2, "a") leaves "a0", "a1" and "adone". The tag is taken by value, so
// the coroutine keeps its own copy across suspensions.
Routine Frames(int n, std::string tag) {
  for (int i = 0; i < n; ++i) {
    trace.push_back(tag + std::to_string(Time::frameCount()));
    co_await NextFrame{};
  }
  trace.push_back(tag + "done");
}

Routine Throws() {
  co_await NextFrame{};
  throw std::runtime_error("routine blew up");
}

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    trace.clear();
    // Created after the reset, which would otherwise remove it.
    host = GameObject::Create("host")->AddComponent<Host>();
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }
  Host* host = nullptr;
};

TEST_F(RoutineTest, RunsAtOnceThenOncePerFrame) {
  host->StartCoroutine(Frames(2, "a"));
  EXPECT_EQ(trace, (std::vector<std::string>{"a0"}));
  // Frame 1 adds "a1", frame 2 ends the loop with "adone", and frame 3 shows that a finished
  // routine is not resumed.
  Player::StepFrames(3, 0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"a0", "a1", "adone"}));
}

TEST_F(RoutineTest, WaitsForScaledSeconds) {
  // The trace is passed as a parameter here, so the coroutine does not depend on captures held by
  // the lambda object.
  auto r = [](std::vector<std::string>& t) -> Routine {
    co_await WaitForSeconds{0.5f};
    t.push_back("after " + std::to_string(Time::frameCount()));
  };
  host->StartCoroutine(r(trace));
  Player::StepFrames(4, 0.1f);
  EXPECT_TRUE(trace.empty());
  Player::StepFrames(2, 0.1f);  // 0.5 s reached at frame 5 (tolerance on the float sum)
  ASSERT_EQ(trace.size(), 1u);
}

TEST_F(RoutineTest, EndOfFramePredicateAndAsyncOperation) {
  auto op = std::make_shared<AsyncOperation>();
  bool flag = false;
  // Captures live in the lambda object and not in the coroutine, so r must outlive the routine; as
  // a local of the test it does.
  auto r = [&]() -> Routine {
    co_await WaitForEndOfFrame{};
    trace.push_back("eof" + std::to_string(Time::frameCount()));
    co_await WaitUntil{[&] { return flag; }};
    trace.push_back("pred" + std::to_string(Time::frameCount()));
    co_await op;
    trace.push_back("op" + std::to_string(Time::frameCount()));
  };
  host->StartCoroutine(r());
  Player::Step(0.01f);
  Player::Step(0.01f);
  // Frame 2 found the predicate false, so the wait ends in frame 3. Frame 4 then passes with the
  // operation incomplete, which gives "op5".
  flag = true;
  Player::Step(0.01f);
  Player::Step(0.01f);
  op->Complete();
  Player::Step(0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"eof1", "pred3", "op5"}));
}

TEST_F(RoutineTest, WaitsForAnotherRoutine) {
  auto outer = [&]() -> Routine {
    co_await Frames(2, "in");
    trace.push_back("outer");
  };
  host->StartCoroutine(outer());
  Player::StepFrames(4, 0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"in0", "in1", "indone", "outer"}));
}

TEST_F(RoutineTest, StoppedByDeactivationAndDestruction) {
  auto a = host->StartCoroutine(Frames(10, "a"));
  Player::Step(0.01f);
  host->gameObject()->SetActive(false);
  EXPECT_TRUE(a.isDone());
  // Activating the object again does not revive the stopped routine: the trace stays at "a0",
  // "a1".
  host->gameObject()->SetActive(true);
  Player::StepFrames(2, 0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"a0", "a1"}));

  auto b = host->StartCoroutine(Frames(10, "b"));
  Destroy(host->gameObject());
  Player::Step(0.01f);  // resumes this frame, stopped at its end
  EXPECT_TRUE(b.isDone());
  size_t before = trace.size();
  Player::StepFrames(3, 0.01f);
  EXPECT_EQ(trace.size(), before);
  EXPECT_EQ(World::Instance().scheduler().running(), 0u);
}

TEST_F(RoutineTest, DisablingTheComponentKeepsItsRoutines) {
  host->StartCoroutine(Frames(2, "a"));
  // Unlike deactivating the object, this leaves the routine running through "a1" to "adone".
  host->set_enabled(false);
  Player::StepFrames(3, 0.01f);
  EXPECT_EQ(trace.back(), "adone");
}

TEST_F(RoutineTest, ExceptionEndsRoutineAndTheChainBehindIt) {
  LogCapture log;
  auto outer = [&]() -> Routine {
    // The exception is thrown on the next frame and also ends the awaiting routine, so "never" is
    // not pushed. It is logged once, not once for each routine in the chain.
    co_await Throws();
    trace.push_back("never");
  };
  auto c = host->StartCoroutine(outer());
  Player::StepFrames(4, 0.01f);
  EXPECT_TRUE(c.isDone());
  EXPECT_TRUE(c.failed());
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(log.Count(LogLevel::Error, "routine blew up"), 1u);
  // The frame loop goes on.
  host->StartCoroutine(Frames(1, "z"));
  Player::Step(0.01f);
  EXPECT_EQ(trace.back(), "zdone");
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnObject) {
  auto r = [&]() -> Routine {
    co_await NextFrame{};
    // The stop arrives while the routine itself is running. It carries on to its next co_await, so
    // "after" is recorded, and is not resumed from there.
    host->gameObject()->SetActive(false);
    trace.push_back("after");
    co_await NextFrame{};
    trace.push_back("never");
  };
  auto c = host->StartCoroutine(r());
  Player::StepFrames(3, 0.01f);
  EXPECT_EQ(trace, (std::vector<std::string>{"after"}));
  EXPECT_TRUE(c.isDone());
}

}  // namespace
