#pragma once
// A sprite: a rectangle of a texture (in pixels) with a pivot (as a fraction of the rectangle)
// and the number of pixels per world unit.
#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite final : public Object {
 public:
  Sprite(std::string name, Texture2D* texture, const Rect& rect, const Vector2& pivot = {0.5f, 0.5f},
         float pixelsPerUnit = 100.0f);

  Texture2D* texture() const { return texture_.get(); }
  const Rect& rect() const { return rect_; }
  const Vector2& pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // Left, bottom, right, top border widths in pixels (sliced sprites).
  const Vector4& border() const { return border_; }
  void set_border(const Vector4& b) { border_ = b; }

 private:
  Ref<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
  Vector4 border_;
};

}  // namespace engine
