#pragma once
// Sets the scale factor of the canvas on its object from the screen: a constant factor, a
// factor that fits a reference resolution (matching the width, the height or a blend of the
// two on a logarithmic scale, or expanding or shrinking to fit), or one from the screen's
// physical resolution.
#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"

namespace engine {

class CanvasScaler : public Behaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  CanvasScaler() { SetHooks(0); }

  ScaleMode uiScaleMode() const { return uiScaleMode_; }
  void set_uiScaleMode(ScaleMode m) { uiScaleMode_ = m; }
  float scaleFactor() const { return scaleFactor_; }
  void set_scaleFactor(float s) { scaleFactor_ = s > 0.01f ? s : 0.01f; }
  const Vector2& referenceResolution() const { return referenceResolution_; }
  void set_referenceResolution(const Vector2& r) { referenceResolution_ = r; }
  ScreenMatchMode screenMatchMode() const { return screenMatchMode_; }
  void set_screenMatchMode(ScreenMatchMode m) { screenMatchMode_ = m; }
  // 0 matches the width, 1 the height.
  float matchWidthOrHeight() const { return matchWidthOrHeight_; }
  void set_matchWidthOrHeight(float m) { matchWidthOrHeight_ = m < 0 ? 0 : (m > 1 ? 1 : m); }
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void set_referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }
  float defaultSpriteDPI() const { return defaultSpriteDPI_; }
  void set_defaultSpriteDPI(float v) { defaultSpriteDPI_ = v; }

  // The canvas scale factor for a screen of `screenSize` pixels at `dpi`.
  float ComputeScaleFactor(const Vector2& screenSize, float dpi) const;

 private:
  ScaleMode uiScaleMode_ = ScaleMode::ConstantPixelSize;
  float scaleFactor_ = 1;
  Vector2 referenceResolution_{800, 600};
  ScreenMatchMode screenMatchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight_ = 0;
  float referencePixelsPerUnit_ = 100;
  float defaultSpriteDPI_ = 96;
};

}  // namespace engine
