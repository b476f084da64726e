#include "engine/core/Clock.h"

namespace engine {

std::chrono::system_clock::time_point Clock::Now() { return fixed_ ? *fixed_ : std::chrono::system_clock::now(); }

}  // namespace engine
