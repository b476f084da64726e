/*
 * Checks that a 32-bit draw maps onto a float range with both ends reachable, first for fixed
 * draws and then for a thousand seeded values.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/Random.h"

namespace {

TEST(Random, FloatRangesIncludeBothEnds) {
  struct Case {
    float min, max;
    uint32_t draw;
    float expected;
  };
  // In the last row the draw is just under half of the maximum, and the result rounds to exactly
  // 1.0.
  const Case cases[] = {
      {0.0f, 1.0f, 0, 0.0f},
      {0.0f, 1.0f, UINT32_MAX, 1.0f},
      {0.1f, 0.7f, UINT32_MAX, 0.7f},  // max itself, not the float below it
      {-2.5f, 3.25f, UINT32_MAX, 3.25f},
      {3.25f, -2.5f, 0, -2.5f},  // swapped ends
      {2.5f, 2.5f, 12345, 2.5f},
      {0.0f, 2.0f, UINT32_MAX / 2, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " draw " << c.draw);
    EXPECT_EQ(engine::Random::FromDraw(c.min, c.max, c.draw), c.expected);
  }
  // A fixed seed makes a failure repeatable.
  engine::Random::InitState(7);
  for (int i = 0; i < 1000; ++i) {
    const float v = engine::Random::Range(0.1f, 0.7f);
    ASSERT_GE(v, 0.1f);
    ASSERT_LE(v, 0.7f);
  }
}

}  // namespace
