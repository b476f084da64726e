/*
 * Checks the depth bits, raises too small sizes to 1, and tracks whether the storage exists with a
 * flag alone.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(RenderTexture, Texture);

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : depth_(depth), format_(format) {
  if (depth != 0 && depth != 16 && depth != 24 && depth != 32)
    throw std::invalid_argument("a render texture's depth buffer has 0, 16, 24 or 32 bits, not " + std::to_string(depth));
  // The size fields belong to Texture, so the initialiser list cannot set them.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::Create() {
  created_ = true;
  return created_;
}

void RenderTexture::Release() {
  created_ = false;
}

}  // namespace engine
