/*
 * Draws random ints and floats from one generator that its callers share, so a draw by one moves
 * the sequence on for the others.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace engine {
namespace {
std::mt19937& gen() {
  // Seeded differently per run where the platform allows, until InitState sets a repeatable seed.
  static std::mt19937 g(std::random_device{}());
  return g;
}
}  // namespace

void Random::InitState(uint32_t seed) { gen().seed(seed); }

int Random::Range(int min, int max) {
  // This also keeps `max - 1` below from overflowing when `max` is the smallest int.
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(gen());
}

float Random::Range(float min, float max) { return FromDraw(min, max, static_cast<uint32_t>(gen()())); }

float Random::FromDraw(float min, float max, uint32_t draw) {
  if (max < min) std::swap(min, max);
  if (max == min) return min;
  // A fraction of [0, 1] with both ends reachable; in double, so the largest draw gives max
  // exactly.
  const double unit = static_cast<double>(draw) / static_cast<double>(UINT32_MAX);
  const double v = static_cast<double>(min) + (static_cast<double>(max) - static_cast<double>(min)) * unit;
  // Narrowing to float can round past an end.
  return std::clamp(static_cast<float>(v), min, max);
}

float Random::value() { return Range(0.0f, 1.0f); }

}  // namespace engine
