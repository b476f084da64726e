#pragma once
// Binary patches between two versions of a file: zstd frames compressed with the old file as
// the reference prefix ("patch-from"), so a small edit of a large file makes a small patch.
// A patch declares the size of the file it makes; Apply refuses a patch that does not
// (or declares more than the caller allows), one made from another base, a damaged or
// truncated one, before it returns anything.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class DeltaPatch {
 public:
  struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // The patch that turns `old` into `updated`.
  static std::string Make(std::string_view old, std::string_view updated, int level = 19);
  // The file the patch declares it makes, or 0 when it declares none (or is no patch).
  static uint64_t DeclaredSize(std::string_view patch);
  // `old` patched. Throws Refused when the declared size is missing or above `maxSize`, or
  // the patch does not decode against `old` to exactly that size.
  static std::string Apply(std::string_view old, std::string_view patch, uint64_t maxSize);
};

}  // namespace engine
