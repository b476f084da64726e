#pragma once
#include "engine/render/Renderer.h"

namespace engine {

// Draws the mesh of its object with its materials.
class MeshRenderer final : public Renderer {
 public:
};

}  // namespace engine
