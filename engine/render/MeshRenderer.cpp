#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_COMPONENT(MeshRenderer, Renderer);

}  // namespace engine
