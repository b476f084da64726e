// Graphics for scripts.
#include "engine/ui/Graphic.h"

#include <optional>

#include "engine/ui/Canvas.h"
#include "script/ClassBuilder.h"

// Adds the canvas, the depth, the fades and the dirty marks to a graphic's saved fields.
HOSTWERK_WRAP(engine::Graphic) {
  using engine::Graphic;
  cls.savedFields()  // color, raycastTarget
      .property("canvas", &Graphic::canvas)
      .property("depth", &Graphic::depth)
      .method("GetAlpha", &Graphic::GetAlpha)
      .method("CrossFadeAlpha", &Graphic::CrossFadeAlpha)
      .instanceMethod("CrossFadeColor", [](Graphic& g, const engine::Color& c, float duration, bool ignoreTimeScale,
                                           bool useAlpha, std::optional<bool> useRGB) {
        // Only useRGB has a default: CrossFadeColor(c, 0.5, true, false) goes on as (c, 0.5, true,
        // false, true). The two flags before it have none here.
        g.CrossFadeColor(c, duration, ignoreTimeScale, useAlpha, useRGB.value_or(true));
      })
      .method("SetAllDirty", &Graphic::SetAllDirty)
      .method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .method("SetMaterialDirty", &Graphic::SetMaterialDirty)
      .method("SetLayoutDirty", &Graphic::SetLayoutDirty);
}
