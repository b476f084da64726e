/*
 * Holds queued load work in one first-in, first-out list, each job stamped with the frame that
 * queued it. A hook at the start of the frame drains the jobs of earlier frames and is removed
 * once the list is empty; resetting the process state drains everything.
 */
#include "engine/assets/AsyncLoads.h"

#include <deque>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
struct Job {
  int frame;
  std::function<void()> work;
};
struct State {
  std::deque<Job> jobs;
  int hook = 0;
  bool running = false;
};
State& state() {
  static State& s = *new State;  // outlives static destruction: jobs may hold engine objects
  return s;
}

void Drain(bool all) {
  State& s = state();
  // Work that itself asks for a drain returns here, so a later job never starts inside an earlier
  // one.
  if (s.running) return;
  s.running = true;
  const int now = Time::frameCount();
  // A job queued in frame 7 stays until the count reaches 8, unless everything is wanted.
  while (!s.jobs.empty() && (all || s.jobs.front().frame < now)) {
    // Taken off the list before it runs, because the work may queue more jobs.
    auto work = std::move(s.jobs.front().work);
    s.jobs.pop_front();
    try {
      work();
    } catch (const std::exception& e) {
      Log::Error(std::string("asynchronous load: ") + e.what());
    }
  }
  s.running = false;
  if (s.jobs.empty() && s.hook) {
    Player::RemoveHook(s.hook);
    s.hook = 0;
  }
}
}  // namespace

void AsyncLoads::Queue(std::function<void()> work) {
  State& s = state();
  s.jobs.push_back({Time::frameCount(), std::move(work)});
  // Installed again on every queue, in case the frame loop's hooks were cleared meanwhile.
  if (s.hook) Player::RemoveHook(s.hook);
  s.hook = Player::AddHook(FramePhase::Begin, [] { Drain(false); });
}

void AsyncLoads::RunDue() { Drain(false); }
void AsyncLoads::RunAll() { Drain(true); }
size_t AsyncLoads::pending() { return state().jobs.size(); }

}  // namespace engine

namespace {
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kQueues + 1, [] { engine::AsyncLoads::RunAll(); });
}  // namespace
