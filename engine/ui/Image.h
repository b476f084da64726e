#pragma once
// A graphic that shows a sprite (or a plain rectangle in its colour without one). With an
// alpha hit-test threshold above 0 it takes a hit only where the sprite's pixel under the
// pointer is at least that opaque.
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic, public ICanvasRaycastFilter {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };


  Sprite* sprite() const { return sprite_.get(); }
  void set_sprite(Sprite* s);
  Type type() const { return type_; }
  void set_type(Type t);
  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float f);
  bool preserveAspect() const { return preserveAspect_; }
  void set_preserveAspect(bool p);
  float alphaHitTestMinimumThreshold() const { return alphaHitTestMinimumThreshold_; }
  void set_alphaHitTestMinimumThreshold(float t) { alphaHitTestMinimumThreshold_ = t; }

  bool IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Ref<Sprite> sprite_;
  Type type_ = Type::Simple;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
  float alphaHitTestMinimumThreshold_ = 0;
};

}  // namespace engine
