/*
 * Compares a texture with a stored PNG pixel by pixel, or replaces that PNG when the update
 * variable is set to 1. The comparison builds the reason for a failure and a difference image as
 * it goes. A match returns early, so output files are written only on the failing path.
 */
#include "support/GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/io/AtomicFile.h"

namespace fs = std::filesystem;

namespace golden {

namespace {

std::vector<uint8_t> ReadFile(const fs::path& p) {
  // A file that cannot be opened gives an empty vector, which the caller treats as having no
  // stored image.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

::testing::AssertionResult MatchesGolden(const engine::Texture2D& actual, const std::string& name) {
  const fs::path stored = fs::path(HOSTWERK_SOURCE_DIR) / "tests/golden" / (name + ".png");
  // Update mode returns before any comparison, so the test passes whatever was drawn.
  if (const char* update = std::getenv("HOSTWERK_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    engine::AtomicFile::Write(stored, actual.EncodeToPNG(), false);
    return ::testing::AssertionSuccess() << "stored " << stored;
  }
  engine::Texture2D expected(0, 0);
  const std::vector<uint8_t> bytes = ReadFile(stored);
  const bool loaded = !bytes.empty() && expected.LoadImage(bytes);
  std::string why;
  int bad = 0, worst = 0;
  engine::Texture2D diff(actual.width(), actual.height());
  if (!loaded) {
    why = "no stored image at " + stored.string();
  } else if (expected.width() != actual.width() || expected.height() != actual.height()) {
    why = "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + ", stored " +
          std::to_string(expected.width()) + "x" + std::to_string(expected.height());
  } else {
    for (int y = 0; y < actual.height(); ++y)
      for (int x = 0; x < actual.width(); ++x) {
        const engine::Color32 a = actual.GetPixel32(x, y), e = expected.GetPixel32(x, y);
        // The largest of the four channel differences, alpha included, decides the pixel:
        // differences of 2, 7, 0 and 0 give 7, which is over the tolerance of 6, while exactly 6
        // still matches.
        const int d = std::max({std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b), std::abs(a.a - e.a)});
        worst = std::max(worst, d);
        if (d > kGoldenTolerance) {
          ++bad;
          diff.SetPixel32(x, y, {255, 0, 0, 255});
        } else {
          // Matching pixels keep a quarter of the stored brightness (200 becomes 50), so the red
          // ones stand out.
          diff.SetPixel32(x, y, {static_cast<uint8_t>(e.r / 4), static_cast<uint8_t>(e.g / 4),
                                 static_cast<uint8_t>(e.b / 4), 255});
        }
      }
    if (bad == 0) return ::testing::AssertionSuccess();
    why = std::to_string(bad) + " pixels differ by more than " + std::to_string(kGoldenTolerance) + " (worst " +
          std::to_string(worst) + ")";
  }
  const fs::path out = fs::path(HOSTWERK_BINARY_DIR) / "test-output/golden";
  // The error_code overload keeps a folder that cannot be made from throwing here.
  std::error_code ec;
  fs::create_directories(out, ec);
  engine::AtomicFile::Write(out / (name + ".actual.png"), actual.EncodeToPNG(), false);
  if (loaded) engine::AtomicFile::Write(out / (name + ".diff.png"), diff.EncodeToPNG(), false);
  return ::testing::AssertionFailure() << name << ": " << why << "; actual and difference images in " << out;
}

}  // namespace golden
