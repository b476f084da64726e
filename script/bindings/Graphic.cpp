// Graphics for scripts: the base, images, raw images and texts.
#include "engine/ui/Graphic.h"

#include <optional>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "script/ClassBuilder.h"

namespace {
using engine::Graphic;
using engine::Image;
using engine::RawImage;
using engine::Text;
}  // namespace

// Binds the drawable UI classes as one inheritance chain: UIBehaviour over Behaviour, Graphic over
// UIBehaviour, then Image, RawImage and Text side by side over Graphic. What they have in common,
// such as the colour, the raycast flag, the fades and the dirty calls, is therefore bound once, on
// Graphic. UIBehaviour is also the base of the event trigger's binding, so a change to it reaches
// beyond graphics.
HOSTWERK_BIND_AS(engine::UIBehaviour, "UIBehaviour") {
  cls.base<engine::Behaviour>()
      .method("IsActive", &engine::UIBehaviour::IsActive)
      .method("IsDestroyed", &engine::UIBehaviour::IsDestroyed)
      .property("rectTransform", &engine::UIBehaviour::rectTransform);
}

HOSTWERK_BIND_AS(engine::Graphic, "Graphic") {
  cls.base<engine::UIBehaviour>()
      .property("color", &Graphic::color, &Graphic::set_color)
      .property("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget)
      .property("canvas", &Graphic::canvas)
      .property("depth", &Graphic::depth)
      .method("GetAlpha", &Graphic::GetAlpha)
      .method("CrossFadeAlpha", &Graphic::CrossFadeAlpha)
      .instanceMethod("CrossFadeColor", [](Graphic& g, const engine::Color& c, float duration, bool ignoreTimeScale,
                                           bool useAlpha, std::optional<bool> useRGB) {
        // Only an absent useRGB becomes true; an explicit false is passed on. A script that wants
        // to fade alpha alone must therefore give all five arguments, ending in false.
        g.CrossFadeColor(c, duration, ignoreTimeScale, useAlpha, useRGB.value_or(true));
      })
      .method("SetAllDirty", &Graphic::SetAllDirty)
      .method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .method("SetMaterialDirty", &Graphic::SetMaterialDirty)
      .method("SetLayoutDirty", &Graphic::SetLayoutDirty);
}

// The Type table gives scripts names for the numbers of the type property, with Filled as 3. It is
// written by hand and has to follow the engine's enum.
HOSTWERK_BIND_AS(engine::Image, "Image") {
  cls.base<engine::Graphic>()
      .property("sprite", &Image::sprite, &Image::set_sprite)
      .property("type", &Image::type, &Image::set_type)
      .property("fillAmount", &Image::fillAmount, &Image::set_fillAmount)
      .property("preserveAspect", &Image::preserveAspect, &Image::set_preserveAspect)
      .property("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold,
                &Image::set_alphaHitTestMinimumThreshold)
      .enumeration("Type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
}

// Derives from Graphic and not from Image, so sprite, type and fillAmount are not available on a
// raw image.
HOSTWERK_BIND_AS(engine::RawImage, "RawImage") {
  cls.base<engine::Graphic>()
      .property("texture", &RawImage::texture, &RawImage::set_texture)
      .property("uvRect", &RawImage::uvRect, &RawImage::set_uvRect);
}

// The text colour is the color property inherited from Graphic.
HOSTWERK_BIND_AS(engine::Text, "Text") {
  cls.base<engine::Graphic>()
      .property("text", &Text::text, &Text::set_text)
      .property("fontSize", &Text::fontSize, &Text::set_fontSize);
}
