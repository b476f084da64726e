// Sprites for scripts: what part of which texture they show.
#include "engine/render/Sprite.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Sprite) {
  using engine::Sprite;
  cls.property("texture", [](const Sprite& s) { return s.texture(); })
      .property("rect", [](const Sprite& s) { return s.rect(); })
      .property("pivot", [](const Sprite& s) { return s.pivot(); })
      .property("pixelsPerUnit", [](const Sprite& s) { return s.pixelsPerUnit(); });
}
