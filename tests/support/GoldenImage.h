#pragma once
// Compares a drawn image with a stored PNG under tests/golden/, within a small
// per-channel tolerance. On a mismatch (or a missing PNG) it writes NAME.actual.png and
// NAME.diff.png (the differing pixels in red over a dimmed copy of the stored image) to
// <build>/test-output/golden/ and says where. HOSTWERK_UPDATE_GOLDEN=1 stores the actual image
// as the new reference instead.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Texture2D.h"

namespace golden {

constexpr int kGoldenTolerance = 6;  // per colour channel, out of 255

::testing::AssertionResult MatchesGolden(const engine::Texture2D& actual, const std::string& name);

}  // namespace golden
