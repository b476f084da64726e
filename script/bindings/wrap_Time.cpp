// Frame timing for scripts.
#include "engine/core/Time.h"

#include "script/ClassBuilder.h"

namespace {
using engine::Time;
}  // namespace

// Maps the engine's static clock functions to script properties, each read going to the engine's
// getter. Only timeScale and fixedDeltaTime have setters; the other values, maximumDeltaTime among
// them, can be read but not assigned from scripts.
HOSTWERK_BIND_AS(engine::Time, "Time") {
  cls.property("deltaTime", &Time::deltaTime)
      .property("unscaledDeltaTime", &Time::unscaledDeltaTime)
      .property("timeScale", &Time::timeScale, &Time::set_timeScale)
      .property("time", &Time::time)
      .property("unscaledTime", &Time::unscaledTime)
      .property("realtimeSinceStartup", &Time::realtimeSinceStartup)
      .property("timeSinceLevelLoad", &Time::timeSinceLevelLoad)
      .property("frameCount", &Time::frameCount)
      .property("fixedDeltaTime", &Time::fixedDeltaTime, &Time::set_fixedDeltaTime)
      .property("fixedTime", &Time::fixedTime)
      .property("maximumDeltaTime", &Time::maximumDeltaTime);
}
