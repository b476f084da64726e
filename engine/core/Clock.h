#pragma once
// Wall-clock time for time stamps; a test can set it.
#include <chrono>
#include <optional>

namespace engine {

class Clock {
 public:
  static std::chrono::system_clock::time_point Now();
  static void Set(std::chrono::system_clock::time_point t) { fixed_ = t; }
  static void Reset() { fixed_.reset(); }

 private:
  static inline std::optional<std::chrono::system_clock::time_point> fixed_;
};

}  // namespace engine
