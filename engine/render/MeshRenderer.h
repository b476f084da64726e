#pragma once
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace engine {

// Draws the mesh of its object's MeshFilter with its materials.
class MeshRenderer final : public Renderer {
 public:
  Mesh* drawnMesh() const override;

 private:
  mutable Ref<MeshFilter> filter_;  // the object's filter, found once
};

}  // namespace engine
