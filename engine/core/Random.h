#pragma once
#include <cstdint>

namespace engine {

// The engine's random generator; seedable for repeatable runs.
class Random {
 public:
  static void InitState(uint32_t seed);
  // Integer in [min, max); min when max <= min.
  static int Range(int min, int max);
  // Float in [min, max].
  static float Range(float min, float max);
  static float value();  // [0, 1]
};

}  // namespace engine
