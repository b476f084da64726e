// Images for scripts. The image's kind is saved as imageType (a component's "type" names its
// class in a prefab) and read by scripts as type.
#include "engine/ui/Image.h"

#include "engine/render/Sprite.h"
#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Image) {
  using engine::Image;
  cls.savedFields()  // sprite, imageType, fillAmount, preserveAspect, alphaHitTestMinimumThreshold
      .property("type", &Image::type, &Image::set_type)
      .enumeration("Type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
}
