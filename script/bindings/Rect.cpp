// Rectangles and rays for scripts, as plain values.
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"

#include "script/ClassBuilder.h"

// Adds constructors and computed members to Rect and Ray, whose stored fields cross as table
// entries and so are not bound again here. The edges, center and size have getters only; scripts
// change x, y, width or height instead.
HOSTWERK_BIND_AS(engine::Rect, "Rect") {
  using engine::Rect;
  using engine::Vector2;
  cls.constructor<float, float, float, float>()
      .property("xMin", &Rect::xMin)
      .property("yMin", &Rect::yMin)
      .property("xMax", &Rect::xMax)
      .property("yMax", &Rect::yMax)
      .property("center", &Rect::center)
      .property("size", &Rect::size)
      .method("Contains", &Rect::Contains)
      .method("Overlaps", &Rect::Overlaps);
}

HOSTWERK_BIND_AS(engine::Ray, "Ray") {
  cls.constructor<engine::Vector3, engine::Vector3>().method("GetPoint", &engine::Ray::GetPoint);
}
