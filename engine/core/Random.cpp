#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {
std::mt19937& gen() {
  static std::mt19937 g(std::random_device{}());
  return g;
}
}  // namespace

void Random::InitState(uint32_t seed) { gen().seed(seed); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(gen());
}

float Random::Range(float min, float max) {
  if (max < min) std::swap(min, max);
  if (max == min) return min;
  float v = std::uniform_real_distribution<float>(0.0f, 1.0f)(gen());
  return min + (max - min) * v;
}

float Random::value() { return Range(0.0f, 1.0f); }

}  // namespace engine
