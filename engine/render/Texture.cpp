/*
 * Registers the texture base type with the engine's type registry.
 */
#include "engine/render/Texture.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(Texture, Object);

}  // namespace engine
