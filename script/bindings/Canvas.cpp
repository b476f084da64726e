// Canvases, their scaler and the canvas update for scripts.
#include "engine/ui/Canvas.h"

#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "script/ClassBuilder.h"

namespace {
using engine::Canvas;
using engine::CanvasScaler;
using engine::CanvasUpdateRegistry;
}  // namespace

// Binds the canvas, its scaler and the canvas update registry. The first two are engine classes
// derived from Behaviour, while the registry is reached through static functions only and is bound
// by way of an empty struct. ForceUpdateCanvases appears on both Canvas and CanvasUpdateRegistry,
// and each entry calls the function of its own class. The enumeration tables are literal numbers,
// not read from the engine's enums, so a renumbering there has to be repeated here.
HOSTWERK_BIND_AS(engine::Canvas, "Canvas") {
  cls.base<engine::Behaviour>()
      .property("renderMode", &Canvas::renderMode, &Canvas::set_renderMode)
      .property("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder)
      .property("worldCamera", &Canvas::worldCamera, &Canvas::set_worldCamera)
      .property("planeDistance", &Canvas::planeDistance, &Canvas::set_planeDistance)
      .property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor)
      .property("isRootCanvas", &Canvas::isRootCanvas)
      .property("rootCanvas", &Canvas::rootCanvas)
      .method("ForceUpdateCanvases", [] { Canvas::ForceUpdateCanvases(); })
      .enumeration("RenderMode", {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
}

// scaleFactor goes to the scaler's own accessors, apart from the Canvas property of the same name.
// The scaler derives from Behaviour, not from Canvas, so it inherits none of the canvas members.
HOSTWERK_BIND_AS(engine::CanvasScaler, "CanvasScaler") {
  cls.base<engine::Behaviour>()
      .property("uiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::set_uiScaleMode)
      .property("scaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::set_scaleFactor)
      .property("referenceResolution", &CanvasScaler::referenceResolution, &CanvasScaler::set_referenceResolution)
      .property("screenMatchMode", &CanvasScaler::screenMatchMode, &CanvasScaler::set_screenMatchMode)
      .property("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight, &CanvasScaler::set_matchWidthOrHeight)
      .property("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit,
                &CanvasScaler::set_referencePixelsPerUnit)
      .enumeration("ScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}})
      .enumeration("ScreenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
}

// The canvas update's stages are CanvasUpdateRegistry.CanvasUpdate.
struct CanvasUpdateRegistryScript {};
// No base is declared and the lambdas take no object, so scripts call these on the class name.
// MaxUpdateValue is one above the last stage: the stages run from 0 to 4, which makes 5 their
// count. A stage added before it must move it up.
HOSTWERK_BIND_AS(CanvasUpdateRegistryScript, "CanvasUpdateRegistry") {
  cls.method("IsRebuildingLayout", [] { return CanvasUpdateRegistry::IsRebuildingLayout(); })
      .method("IsRebuildingGraphics", [] { return CanvasUpdateRegistry::IsRebuildingGraphics(); })
      .method("ForceUpdateCanvases", [] { CanvasUpdateRegistry::ForceUpdateCanvases(); })
      .enumeration("CanvasUpdate", {{"Prelayout", 0}, {"Layout", 1}, {"PostLayout", 2}, {"PreRender", 3},
                                    {"LatePreRender", 4}, {"MaxUpdateValue", 5}});
}
