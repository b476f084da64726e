/*
 * Checks that a patch made from an old and a new version rebuilds the new one exactly, and that
 * anything else is refused. Make builds the patch, DeclaredSize reads the result's size from it,
 * and Apply needs the same base plus an upper limit for the result.
 */
#include "engine/io/DeltaPatch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using engine::DeltaPatch;

namespace {

// The fixed seed gives the same bytes on each run, and different seeds give unrelated bases.
std::string Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

}  // namespace

TEST(DeltaPatchTest, ASmallEditMakesASmallPatchThatRebuildsTheFile) {
  const std::string old = Noise(2 << 20, 1);  // incompressible: only the reference helps
  std::string updated = old;
  updated.replace(700000, 5, "edit!");
  // The insertion moves everything behind it by 14 bytes, so matches must be found at shifted
  // positions too.
  updated.insert(1500000, "inserted bytes");
  const std::string patch = DeltaPatch::Make(old, updated);
  // The patch must stay below one hundredth of the roughly 2 MiB file.
  EXPECT_LT(patch.size() * 100, updated.size()) << patch.size();
  EXPECT_EQ(DeltaPatch::DeclaredSize(patch), updated.size());
  EXPECT_EQ(DeltaPatch::Apply(old, patch, updated.size()), updated);
  EXPECT_EQ(DeltaPatch::Apply(old, DeltaPatch::Make(old, ""), 0), "") << "a file emptied";
}

TEST(DeltaPatchTest, APatchThatCannotMakeTheFileIsRefused) {
  const std::string old = Noise(300000, 2);
  std::string updated = old;
  updated.replace(1000, 3, "new");
  const std::string patch = DeltaPatch::Make(old, updated);
  std::string damaged = patch;
  // XOR with a nonzero value is sure to change the byte.
  damaged[damaged.size() / 2] ^= 0x5a;
  struct Case {
    const char* name;
    std::string base;
    std::string patch;
    uint64_t maxSize;
  };
  // Each case alters one thing about a patch that would otherwise apply. With the limit one byte
  // under the declared size, an intact patch on the right base must still be refused.
  const Case cases[] = {
      {"damaged in the middle", old, damaged, updated.size()},
      {"truncated", old, patch.substr(0, patch.size() - 7), updated.size()},
      {"bytes after its end", old, patch + "x", updated.size()},
      {"made from another base", Noise(300000, 3), patch, updated.size()},
      {"the base cut short", old.substr(0, 1000), patch, updated.size()},
      {"declares more than allowed", old, patch, updated.size() - 1},
      {"not a patch", old, "plain text, not a patch at all", 1 << 20},
      {"nothing", old, "", 1 << 20},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message.
    SCOPED_TRACE(c.name);
    EXPECT_THROW(DeltaPatch::Apply(c.base, c.patch, c.maxSize), DeltaPatch::Refused);
  }
}
