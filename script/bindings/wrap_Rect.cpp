// Rectangles for scripts, as plain values.
#include "engine/math/Rect.h"

#include "script/ClassBuilder.h"

// Gives scripts a rectangle built from four floats; its edges, center and size are registered with
// getters alone, so scripts read them without assigning them.
HOSTWERK_BIND_AS(engine::Rect, "Rect") {
  using engine::Rect;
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
