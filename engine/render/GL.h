#pragma once
// Conversions between the engine's conventions and the installed render backend's device.
#include "engine/math/Matrix4x4.h"

namespace engine {

class GL {
 public:
  // `projection` (the engine's clip space: y up, depth -1..1) as the device takes it, for
  // rendering to the screen or, with `renderIntoTexture`, into a render texture. Under the
  // identity convention the matrix comes back unchanged; under the flip-y, depth-0..1 one
  // depth is remapped to 0..1 and, into a texture, y is negated.
  static Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture);
};

}  // namespace engine
