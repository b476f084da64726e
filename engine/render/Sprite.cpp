/*
 * Constructs a sprite by storing its texture reference, rectangle, pivot and scale as given; the
 * border is set separately.
 */
#include "engine/render/Sprite.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(Sprite, Object);

Sprite::Sprite(std::string name, Texture2D* texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit)
    : Object(std::move(name)), texture_(texture), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {}

}  // namespace engine
