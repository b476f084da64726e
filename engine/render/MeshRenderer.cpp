/*
 * Finds the mesh to draw through the object's MeshFilter, which it remembers between calls.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_COMPONENT(MeshRenderer, Renderer);

Mesh* MeshRenderer::drawnMesh() const {
  MeshFilter* f = filter_.get();
  // Without a filter the search repeats on each call, so one added later is found.
  if (!f) {
    f = gameObject()->GetComponent<MeshFilter>();
    filter_ = f;
  }
  return f ? f->sharedMesh() : nullptr;
}

}  // namespace engine
