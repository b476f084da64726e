/*
 * Turns a screen size and dpi into one canvas scale factor. ComputeScaleFactor first chooses by
 * scale mode; only ScaleWithScreenSize goes on to the second switch, which compares the screen
 * with the reference resolution. The calculation reads the saved fields and changes nothing, so it
 * can be called for any screen.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(CanvasScaler, Behaviour,
                   Field<CanvasScaler>("uiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::set_uiScaleMode),
                   Field<CanvasScaler>("scaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::set_scaleFactor),
                   Field<CanvasScaler>("referenceResolution", &CanvasScaler::referenceResolution,
                                       &CanvasScaler::set_referenceResolution),
                   Field<CanvasScaler>("screenMatchMode", &CanvasScaler::screenMatchMode,
                                       &CanvasScaler::set_screenMatchMode),
                   Field<CanvasScaler>("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight,
                                       &CanvasScaler::set_matchWidthOrHeight),
                   Field<CanvasScaler>("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit,
                                       &CanvasScaler::set_referencePixelsPerUnit),
                   Field<CanvasScaler>("defaultSpriteDPI", &CanvasScaler::defaultSpriteDPI,
                                       &CanvasScaler::set_defaultSpriteDPI));

float CanvasScaler::ComputeScaleFactor(const Vector2& screen, float dpi) const {
  switch (uiScaleMode_) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor_;
    case ScaleMode::ConstantPhysicalSize:
      // With a sprite DPI of 96, a 192 dpi screen gives 2. A zero or negative value on either side
      // gives 1, not a division by zero.
      return dpi > 0 && defaultSpriteDPI_ > 0 ? dpi / defaultSpriteDPI_ : 1.0f;
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  // The resolution setter stores any value, so it is checked here; log2 below also needs ratios
  // above zero.
  if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  // A 1600 x 900 screen against 800 x 600 gives w = 2 and h = 1.5: Expand returns 1.5, Shrink
  // returns 2.
  const float w = screen.x / referenceResolution_.x, h = screen.y / referenceResolution_.y;
  switch (screenMatchMode_) {
    case ScreenMatchMode::Expand:
      return std::min(w, h);
    case ScreenMatchMode::Shrink:
      return std::max(w, h);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blended on a log scale, so that a screen twice as wide and half as high comes out even.
  const float blended = std::log2(w) + (std::log2(h) - std::log2(w)) * matchWidthOrHeight_;
  // For w = 2, h = 0.5 and a match of 0.5, the logs 1 and -1 blend to 0 and the factor is 1; a
  // linear blend would give 1.25.
  return std::exp2(blended);
}

}  // namespace engine
