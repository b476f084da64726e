#pragma once
#include <cstdint>

namespace engine {

// The engine's random generator; seedable for repeatable runs.
class Random {
 public:
  static void InitState(uint32_t seed);
  // Integer in [min, max); min when max <= min.
  static int Range(int min, int max);
  // Float in [min, max], both ends included (the ends swap when max < min).
  static float Range(float min, float max);
  // The float of [min, max] a raw draw of the generator stands for: draw 0 gives min, the
  // largest draw gives max.
  static float FromDraw(float min, float max, uint32_t draw);
  static float value();  // [0, 1]
};

}  // namespace engine
