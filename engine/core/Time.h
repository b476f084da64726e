#pragma once
// Frame timing, advanced by the frame loop. In deterministic stepping the real-time clock
// advances by the stepped frame times too, so tests never depend on the machine's speed.
#include <cstdint>

namespace engine {

class Time {
 public:
  static float deltaTime() { return deltaTime_; }
  static float unscaledDeltaTime() { return unscaledDeltaTime_; }
  static float timeScale() { return timeScale_; }
  static void set_timeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  static double time() { return time_; }
  static double unscaledTime() { return unscaledTime_; }
  static double realtimeSinceStartup();
  static double timeSinceLevelLoad() { return time_ - levelLoadTime_; }
  static int frameCount() { return frameCount_; }
  static float fixedDeltaTime() { return fixedDeltaTime_; }
  static void set_fixedDeltaTime(float f) { fixedDeltaTime_ = f; }
  static float maximumDeltaTime() { return maximumDeltaTime_; }
  static double fixedTime() { return fixedTime_; }

  // Frame loop only.
  static void BeginFrame(float unscaledDelta);
  // Returns how many fixed steps this frame takes, and advances fixed time for each.
  static int TakeFixedSteps();
  static void AdvanceFixedStep();
  static void MarkLevelLoaded() { levelLoadTime_ = time_; }
  static void SetRealtimeMode(bool real);
  static void Reset();

 private:
  static inline float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1, fixedDeltaTime_ = 0.02f;
  static inline float maximumDeltaTime_ = 1.0f / 3.0f;
  static inline double time_ = 0, unscaledTime_ = 0, levelLoadTime_ = 0, fixedTime_ = 0, fixedAccum_ = 0;
  static inline double steppedRealtime_ = 0;
  static inline bool realtimeMode_ = false;
  static inline int frameCount_ = 0;
};

}  // namespace engine
