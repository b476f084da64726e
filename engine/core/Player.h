#pragma once
// The frame loop. Step() runs one frame with a given frame time (tests, benchmarks, --fast);
// Run() paces frames in real time to Application::targetFrameRate.
//
// One frame: main-thread queue and frame-begin hooks, Start, fixed steps (FixedUpdate, then
// the fixed-step hooks such as physics events), Update, routines, animation (clips and state
// machines), LateUpdate, canvas hooks
// (layout, then graphics), render hooks, OnGUI, end-of-frame routines, deferred destroys.
#include <functional>

namespace engine {

enum class FramePhase { Begin, FixedStep, Canvas, Render, End };

class Player {
 public:
  static void Step(float deltaSeconds);
  // Deterministic frames until `frames` ran or the application quit. Returns frames run.
  static int StepFrames(int frames, float deltaSeconds = 1.0f / 30.0f);
  // Steps until pred() is true, at most maxFrames; returns whether pred() became true.
  static bool StepUntil(const std::function<bool()>& pred, int maxFrames, float deltaSeconds = 1.0f / 30.0f);
  // Real-time frames paced to the target frame rate, until quit or a budget runs out
  // (maxFrames <= 0 and maxSeconds <= 0: no budget). Returns frames run.
  static int Run(int maxFrames, double maxSeconds);

  static int AddHook(FramePhase phase, std::function<void()> hook);
  static void RemoveHook(int id);
  static bool HasHook(int id);
  // Focus and pause changes, raised to every active behaviour.
  static void SetApplicationFocus(bool focused);
  static void SetApplicationPause(bool paused);
  static void ClearHooks();
};

}  // namespace engine
