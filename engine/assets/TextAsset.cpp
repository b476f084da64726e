/*
 * Gives an asset's stored bytes as a string, leaving the bytes themselves unchanged.
 */
#include "engine/assets/TextAsset.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(TextAsset, Object);

std::string TextAsset::text() const {
  size_t skip = 0;
  // The size test comes first so that shorter files are not indexed past their end.
  if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) skip = 3;
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(skip), bytes_.end());
}

}  // namespace engine
