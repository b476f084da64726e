/*
 * Runs the frame loop: Step carries out one frame in a fixed order, and StepFrames, StepUntil and
 * Run repeat it under different stop conditions. Hooks sit in one map keyed by a rising id, so
 * those of a phase run in the order they were added. The map has no lock, so hooks must be added,
 * removed and run on one thread.
 */
#include "engine/core/Player.h"

#include <chrono>
#include <map>
#include <memory>
#include <vector>
#include <thread>

#include "engine/animation/AnimationPass.h"
#include "engine/core/Application.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/io/UrlFetcher.h"

namespace engine {
namespace {
struct Hook {
  FramePhase phase;
  std::shared_ptr<const std::function<void()>> fn;
};
std::map<int, Hook>& hooks() {
  static std::map<int, Hook> h;
  return h;
}
int nextHook = 1;

// The ids are taken first: a hook may add or remove hooks. A hook removed meanwhile is not
// called; one added counts from the next frame. The lists keep their room, so a frame with
// the same hooks as the last allocates nothing.
void RunHooks(FramePhase phase) {
  static std::vector<int> lists[5];
  static int depth = 0;
  std::vector<int> nested;
  // Only the outermost call uses the kept list. A hook that steps a frame itself gets a local one,
  // so the list being walked is not overwritten.
  std::vector<int>& ids = depth == 0 ? lists[static_cast<int>(phase)] : nested;
  ids.clear();
  for (auto& [id, h] : hooks())
    if (h.phase == phase) ids.push_back(id);
  ++depth;
  // Also runs when a hook throws; otherwise depth would stay above 0 and the kept lists would go
  // unused.
  struct Leave {
    int& d;
    ~Leave() { --d; }
  } leave{depth};
  for (size_t i = 0; i < ids.size(); ++i) {
    auto it = hooks().find(ids[i]);
    if (it == hooks().end()) continue;
    // Held: the hook may remove itself while it runs.
    const auto fn = it->second.fn;
    (*fn)();
  }
}
}  // namespace

void Player::Step(float dt) {
  World& w = World::Instance();
  Time::BeginFrame(dt);
  MainThreadQueue::Drain();
  UrlFetcher::PollAll();
  RunHooks(FramePhase::Begin);
  w.RunStarts();
  // The count is taken once per frame: at 0 the fixed update and its hooks are skipped, at 3 the
  // pair runs three times.
  for (int n = Time::TakeFixedSteps(); n > 0; --n) {
    Time::AdvanceFixedStep();
    w.RunFixedUpdate();
    RunHooks(FramePhase::FixedStep);
  }
  w.RunUpdate();
  w.scheduler().ResumeAfterUpdate();
  AnimationPass::Run(Time::deltaTime());
  w.RunLateUpdate();
  RunHooks(FramePhase::Canvas);
  RunHooks(FramePhase::Render);
  w.RunOnGUI();
  w.scheduler().ResumeEndOfFrame();
  RunHooks(FramePhase::End);
  w.ProcessDestroys();
}

int Player::StepFrames(int frames, float dt) {
  int n = 0;
  // Quit is checked between frames, so the frame that asks for it still finishes and counts.
  for (; n < frames && !Application::quitRequested(); ++n) Step(dt);
  return n;
}

bool Player::StepUntil(const std::function<bool()>& pred, int maxFrames, float dt) {
  for (int n = 0; n < maxFrames; ++n) {
    // Tested before stepping, so a condition that already holds costs no frame.
    if (pred()) return true;
    if (Application::quitRequested()) return pred();
    Step(dt);
  }
  return pred();
}

int Player::Run(int maxFrames, double maxSeconds) {
  using clock = std::chrono::steady_clock;
  Time::SetRealtimeMode(true);
  auto start = clock::now();
  auto last = start;
  int frames = 0;
  while (!Application::quitRequested()) {
    if (maxFrames > 0 && frames >= maxFrames) break;
    if (maxSeconds > 0 && std::chrono::duration<double>(clock::now() - start).count() >= maxSeconds) break;
    auto now = clock::now();
    // The first frame has no earlier one to measure from, so it gets a nominal 1/60 s.
    float dt = frames == 0 ? 1.0f / 60.0f : std::chrono::duration<float>(now - last).count();
    last = now;
    Step(dt);
    ++frames;
    int rate = Application::targetFrameRate();
    if (rate <= 0) rate = 60;
    // Counted from the frame's start: at rate 60, a frame that took 10 ms sleeps about 6.7 ms, and
    // one that took 20 ms does not sleep.
    auto next = now + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / rate));
    std::this_thread::sleep_until(next);
  }
  return frames;
}

int Player::AddHook(FramePhase phase, std::function<void()> hook) {
  // Ids are not reused, even after ClearHooks, so an old id cannot remove a newer hook.
  int id = nextHook++;
  hooks().emplace(id, Hook{phase, std::make_shared<const std::function<void()>>(std::move(hook))});
  return id;
}

void Player::RemoveHook(int id) { hooks().erase(id); }
bool Player::HasHook(int id) { return hooks().count(id) != 0; }
void Player::ClearHooks() { hooks().clear(); }

void Player::SetApplicationFocus(bool focused) { World::Instance().BroadcastFocus(focused); }
void Player::SetApplicationPause(bool paused) { World::Instance().BroadcastPause(paused); }

}  // namespace engine
