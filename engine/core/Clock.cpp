/*
 * Gives the system time, or the fixed time while one is set; a process reset goes back to the
 * system clock.
 */
#include "engine/core/Clock.h"

#include "engine/core/ProcessState.h"

namespace engine {

std::chrono::system_clock::time_point Clock::Now() { return fixed_ ? *fixed_ : std::chrono::system_clock::now(); }

}  // namespace engine

namespace {
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { engine::Clock::Reset(); });
}  // namespace
