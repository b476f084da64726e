// Textures for scripts: their size.
#include "engine/render/Texture.h"

#include "script/ClassBuilder.h"

// Offers a texture's width and height to scripts as properties without setters.
HOSTWERK_WRAP(engine::Texture) {
  cls.property("width", [](const engine::Texture& t) { return t.width(); })
      .property("height", [](const engine::Texture& t) { return t.height(); });
}
