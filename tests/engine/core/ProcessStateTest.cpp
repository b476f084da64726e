/*
 * Checks that the process-wide reset runs its callbacks by stage and then in registration order,
 * and that it covers the world and the clock.
 */
#include "engine/core/ProcessState.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace {

using engine::ProcessState;

TEST(ProcessState, ResetsRunByStageThenInRegistrationOrder) {
  static std::string trace;
  static bool registered = false;
  // Registering again when the test is repeated in one process would add each letter twice.
  if (!registered) {
    registered = true;
    // Registered out of stage order on purpose; "c" and "d" share a stage, so only registration
    // order separates them.
    ProcessState::Register(ProcessState::kSettings + 5, [] { trace += "c"; });
    ProcessState::Register(ProcessState::kObjects - 5, [] { trace += "a"; });
    ProcessState::Register(ProcessState::kSettings + 5, [] { trace += "d"; });
    ProcessState::Register(ProcessState::kQueues, [] { trace += "b"; });
  }
  trace.clear();
  ProcessState::ResetAll();
  EXPECT_EQ(trace, "abcd");
}

TEST(ProcessState, TheHoldersRegisterTheirOwnResets) {
  engine::GameObject::Create("left over");
  engine::Clock::Set(engine::Clock::Now() - std::chrono::hours(24));
  ProcessState::ResetAll();
  EXPECT_EQ(engine::GameObject::Find("left over"), nullptr) << "the world";
  EXPECT_LT(std::chrono::abs(engine::Clock::Now() - std::chrono::system_clock::now()), std::chrono::hours(1))
      << "the fixed clock";
}

}  // namespace
