// Canvas scalers for scripts.
#include "engine/ui/CanvasScaler.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::CanvasScaler) {
  cls.savedFields()  // uiScaleMode, scaleFactor, referenceResolution, screenMatchMode, matchWidthOrHeight, ...
      .enumeration("ScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}})
      .enumeration("ScreenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
}
