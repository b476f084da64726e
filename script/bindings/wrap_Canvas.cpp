// Canvases for scripts.
#include "engine/ui/Canvas.h"

#include "engine/render/Camera.h"
#include "script/ClassBuilder.h"

// Adds to a canvas's saved fields two root canvas getters, a ForceUpdateCanvases that takes no
// canvas, and RenderMode numbers that must match the engine's by hand.
HOSTWERK_WRAP(engine::Canvas) {
  using engine::Canvas;
  cls.savedFields()  // renderMode, sortingOrder, sortingLayerName, worldCamera, planeDistance, scaleFactor
      .property("isRootCanvas", &Canvas::isRootCanvas)
      .property("rootCanvas", &Canvas::rootCanvas)
      .method("ForceUpdateCanvases", [] { Canvas::ForceUpdateCanvases(); })
      .enumeration("RenderMode", {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
}
