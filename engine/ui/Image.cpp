/*
 * Turns a sprite and a rectangle into one textured quad, and decides whether a pointer over that
 * rectangle hits it. The setters here store a value and mark the graphic dirty, and OnPopulateMesh
 * reads the stored state together with the current rectangle. The hit test goes from screen point
 * to local point to sprite pixel before it looks at the alpha.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

HOSTWERK_COMPONENT(Image, Graphic, Field<Image>("sprite", &Image::sprite, &Image::set_sprite),
                   Field<Image>("imageType", &Image::type, &Image::set_type),
                   Field<Image>("fillAmount", &Image::fillAmount, &Image::set_fillAmount),
                   Field<Image>("preserveAspect", &Image::preserveAspect, &Image::set_preserveAspect),
                   Field<Image>("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold,
                                &Image::set_alphaHitTestMinimumThreshold));

void Image::set_sprite(Sprite* s) {
  if (sprite_.get() == s) return;
  sprite_ = s;
  SetAllDirty();
}

void Image::set_type(Type t) {
  type_ = t;
  SetVerticesDirty();
}

void Image::set_fillAmount(float f) {
  fillAmount_ = std::clamp(f, 0.0f, 1.0f);
  SetVerticesDirty();
}

void Image::set_preserveAspect(bool p) {
  preserveAspect_ = p;
  SetVerticesDirty();
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  Sprite* s = sprite();
  const Rect r = rectTransform()->rect();
  Vector2 uvMin{0, 0}, uvMax{1, 1};
  // The size checks keep the divisions below from dividing by zero. Without a usable texture the
  // UVs stay at the full 0 to 1 range.
  if (s && s->texture() && s->texture()->width() > 0 && s->texture()->height() > 0) {
    const float tw = static_cast<float>(s->texture()->width()), th = static_cast<float>(s->texture()->height());
    // The sprite's rectangle is in texture pixels: x from 64 to 128 on a texture 256 wide gives u
    // from 0.25 to 0.5.
    uvMin = {s->rect().xMin() / tw, s->rect().yMin() / th};
    uvMax = {s->rect().xMax() / tw, s->rect().yMax() / th};
  }
  Vector2 min{r.xMin(), r.yMin()}, max{r.xMax(), r.yMax()};
  if (type_ == Type::Filled) {  // filled from the left
    // Position and UV are cut by the same fraction, so the picture is cropped, not squeezed. At
    // 0.25 a quad 200 wide becomes 50 wide, and u 0.25 to 0.5 becomes 0.25 to 0.3125.
    max.x = min.x + (max.x - min.x) * fillAmount_;
    uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * fillAmount_;
  }
  vh.AddQuad(min, max, ToColor32(drawColor()), uvMin, uvMax);
}

bool Image::IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) {
  if (alphaHitTestMinimumThreshold_ <= 0) return true;
  // Alpha is at most 1, so no pixel could reach such a threshold.
  if (alphaHitTestMinimumThreshold_ > 1) return false;
  Sprite* s = sprite();
  Texture2D* tex = s ? s->texture() : nullptr;
  if (!tex || tex->width() <= 0 || tex->height() <= 0) return true;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rectTransform(), screenPoint, eventCamera, local))
    return false;
  const Rect r = rectTransform()->rect();
  if (r.width <= 0 || r.height <= 0) return false;
  const float u = (local.x - r.xMin()) / r.width, v = (local.y - r.yMin()) / r.height;
  const Rect sr = s->rect();
  const int x = static_cast<int>(std::floor(sr.xMin() + std::clamp(u, 0.0f, 1.0f) * sr.width));
  const int y = static_cast<int>(std::floor(sr.yMin() + std::clamp(v, 0.0f, 1.0f) * sr.height));
  // At the right edge u is 1 and x lands one past the last column: 128 for a sprite spanning 64 to
  // 128, pulled back to 127. The std::max keeps the upper bound from falling below the lower one,
  // which std::clamp requires.
  const int px = std::clamp(x, static_cast<int>(sr.xMin()), std::max(static_cast<int>(sr.xMin()), static_cast<int>(sr.xMax()) - 1));
  const int py = std::clamp(y, static_cast<int>(sr.yMin()), std::max(static_cast<int>(sr.yMin()), static_cast<int>(sr.yMax()) - 1));
  return tex->GetPixel32(px, py).a / 255.0f >= alphaHitTestMinimumThreshold_;
}

}  // namespace engine
