/*
 * Advances the game clocks. Each frame BeginFrame adds the elapsed time, TakeFixedSteps then turns
 * the accumulated scaled time into a step count, and AdvanceFixedStep moves fixedTime_ once per
 * step run.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>

namespace engine {
namespace {
const auto processStart = std::chrono::steady_clock::now();
}

double Time::realtimeSinceStartup() {
  if (!realtimeMode_) return steppedRealtime_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

void Time::BeginFrame(float unscaledDelta) {
  ++frameCount_;
  unscaledDeltaTime_ = unscaledDelta;
  // Only scaled time is capped: a 1 s frame at timeScale 2 gives a deltaTime of 2/3 s, while
  // unscaled time gains the full second.
  float clamped = std::min(unscaledDelta, maximumDeltaTime_);
  deltaTime_ = clamped * timeScale_;
  time_ += deltaTime_;
  unscaledTime_ += unscaledDelta;
  steppedRealtime_ += unscaledDelta;
  fixedAccum_ += deltaTime_;
}

int Time::TakeFixedSteps() {
  // A step of zero or less would never drain the accumulator, and the loop would not end.
  if (fixedDeltaTime_ <= 0) return 0;
  // Tolerance: 0.1 s stepped as five 0.02 s frames must give five steps, not four.
  int n = 0;
  while (fixedAccum_ + 1e-9 >= fixedDeltaTime_) {
    fixedAccum_ -= fixedDeltaTime_;
    ++n;
  }
  return n;
}

void Time::AdvanceFixedStep() { fixedTime_ += fixedDeltaTime_; }

void Time::SetRealtimeMode(bool real) { realtimeMode_ = real; }

void Time::Reset() {
  deltaTime_ = unscaledDeltaTime_ = 0;
  timeScale_ = 1;
  fixedDeltaTime_ = 0.02f;
  time_ = unscaledTime_ = levelLoadTime_ = fixedTime_ = fixedAccum_ = steppedRealtime_ = 0;
  frameCount_ = 0;
  realtimeMode_ = false;
}

}  // namespace engine
