#pragma once
// A texture that cameras render into. Size, colour format and depth-buffer bits are fixed at
// construction; the storage exists between Create (or the first render into it) and Release.
// The headless engine keeps no pixels: what is rendered into it is in the frame record
// (RenderBackend.h).
#include <string>

#include "engine/render/Texture.h"

namespace engine {

// ARGB32: red, green, blue and alpha with 8 bits each. Depth: a depth buffer only.
enum class RenderTextureFormat { ARGB32 = 0, Depth = 1 };

class RenderTexture final : public Texture {
 public:
  // Sizes below 1 count as 1. `depth` is the depth-buffer bits: 0 (none), 16, 24 or 32; any
  // other number throws std::invalid_argument.
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::ARGB32);
  ~RenderTexture() override;

  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }
  // Asked for a power-of-two size by its maker (for sampling modes that need one).
  bool isPowerOfTwo() const { return isPowerOfTwo_; }
  void set_isPowerOfTwo(bool v) { isPowerOfTwo_ = v; }

  // Allocates the storage (nothing when it exists); true when it exists afterwards.
  bool Create();
  bool IsCreated() const { return created_; }
  // Frees the storage; the texture stays usable and is made again by Create or the next
  // render into it.
  void Release();

 private:
  int depth_;
  RenderTextureFormat format_;
  bool isPowerOfTwo_ = false;
  bool created_ = false;
};

}  // namespace engine
