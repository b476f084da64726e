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

HOSTWERK_BIND_AS(engine::Canvas, "Canvas") {
  cls.base<engine::Behaviour>()
      .property("renderMode", &Canvas::renderMode, &Canvas::set_renderMode)
      .property("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder)
      .property("worldCamera", &Canvas::worldCamera, &Canvas::set_worldCamera)
      .property("planeDistance", &Canvas::planeDistance, &Canvas::set_planeDistance)
      .property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor)
      .property("isRootCanvas", &Canvas::isRootCanvas)
      .property("rootCanvas", &Canvas::rootCanvas)
      .method("ForceUpdateCanvases", [] { Canvas::ForceUpdateCanvases(); });
}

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

// The render modes and the canvas update's stages, as globals of their own.
struct RenderModeScript {};
HOSTWERK_BIND_AS(RenderModeScript, "RenderMode") {
  cls.constant("ScreenSpaceOverlay", 0).constant("ScreenSpaceCamera", 1).constant("WorldSpace", 2);
}

struct CanvasUpdateScript {};
HOSTWERK_BIND_AS(CanvasUpdateScript, "CanvasUpdate") {
  cls.constant("Prelayout", 0)
      .constant("Layout", 1)
      .constant("PostLayout", 2)
      .constant("PreRender", 3)
      .constant("LatePreRender", 4)
      .constant("MaxUpdateValue", 5);
}

struct CanvasUpdateRegistryScript {};
HOSTWERK_BIND_AS(CanvasUpdateRegistryScript, "CanvasUpdateRegistry") {
  cls.method("IsRebuildingLayout", [] { return CanvasUpdateRegistry::IsRebuildingLayout(); })
      .method("IsRebuildingGraphics", [] { return CanvasUpdateRegistry::IsRebuildingGraphics(); })
      .method("ForceUpdateCanvases", [] { CanvasUpdateRegistry::ForceUpdateCanvases(); });
}
