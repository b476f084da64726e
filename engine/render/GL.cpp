/*
 * Rewrites the depth row, and for textures the y row, of a projection matrix to suit the backend's
 * device.
 */
#include "engine/render/GL.h"

#include "engine/render/RenderBackend.h"

namespace engine {

Matrix4x4 GL::GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture) {
  if (RenderBackend::current().convention() == ProjectionConvention::Identity) return projection;
  Matrix4x4 m = projection;
  for (int col = 0; col < 4; ++col) {
    // z' = (z + w) / 2 takes -w..w to 0..w.
    m.Set(2, col, 0.5f * (projection.Get(2, col) + projection.Get(3, col)));
    // Negating the whole row mirrors the image: clip y 0.5 becomes -0.5.
    if (renderIntoTexture) m.Set(1, col, -projection.Get(1, col));
  }
  return m;
}

}  // namespace engine
