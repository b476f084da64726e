#pragma once
// The graphics of every enabled canvas in draw order, and the pointer hit test over them.
// What a hit test needs of each graphic (the screen-to-rectangle mapping and the rectangle)
// is computed once and reused until a transform, a camera, a canvas, the screen or the set
// of graphics changes, so that a pointer moving over a still screen costs a few arithmetic
// operations per graphic.
#include <cstdint>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class Canvas;
class Graphic;

class GraphicRegistry {
 public:
  // Something the hit areas or the draw order depend on changed.
  static void Changed() { ++changes_; }
  static uint64_t changeCount() { return changes_; }

  // The graphics of `canvas` in draw order (the last is drawn on top).
  static const std::vector<Graphic*>& GetGraphicsForCanvas(const Canvas* canvas);
  // Every hit at `screenPoint`, the top one first.
  static void RaycastAll(const Vector2& screenPoint, std::vector<RaycastResult>& results);
  // The top hit only; false when there is none.
  static bool RaycastTop(const Vector2& screenPoint, RaycastResult& result);

 private:
  static inline uint64_t changes_ = 1;
};

}  // namespace engine
