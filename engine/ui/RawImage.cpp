/*
 * Draws a texture as one quad over the element's rectangle, with the setters marking the graphic
 * dirty so that OnPopulateMesh picks up their values.
 */
#include "engine/ui/RawImage.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

HOSTWERK_COMPONENT(RawImage, Graphic, Field<RawImage>("texture", &RawImage::texture, &RawImage::set_texture),
                   Field<RawImage>("uvRect", &RawImage::uvRect, &RawImage::set_uvRect));

void RawImage::set_texture(Texture* t) {
  if (texture_.get() == t) return;
  texture_ = t;
  SetAllDirty();
}

void RawImage::set_uvRect(const Rect& r) {
  uvRect_ = r;
  SetVerticesDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  const Rect r = rectTransform()->rect();
  // The corners of uvRect_ go in unclamped, so a rectangle of width 2 gives u values beyond 1.
  vh.AddQuad({r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, ToColor32(drawColor()), {uvRect_.xMin(), uvRect_.yMin()},
             {uvRect_.xMax(), uvRect_.yMax()});
}

}  // namespace engine
