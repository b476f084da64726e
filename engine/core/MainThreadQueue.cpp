/*
 * Keeps posted functions in one locked list and runs them in posting order on the thread that
 * calls Drain.
 */
#include "engine/core/MainThreadQueue.h"

#include "engine/core/ProcessState.h"

namespace engine {
namespace {
std::mutex& queueMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::function<void()>>& queue() {
  static std::vector<std::function<void()>> q;
  return q;
}
}  // namespace

void MainThreadQueue::Post(std::function<void()> work) {
  std::lock_guard lock(queueMutex());
  queue().push_back(std::move(work));
}

size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(queueMutex());
    // Work runs outside the lock, so it may call Post; what it posts waits for the next Drain.
    work.swap(queue());
  }
  for (auto& w : work) w();
  return work.size();
}

}  // namespace engine

namespace {
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kQueues, [] { engine::MainThreadQueue::Drain(); });
}  // namespace
