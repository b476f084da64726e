#pragma once
// Which properties of which rectangles a component drives (sets from code, every update),
// so that tools and savers can tell them from authored values. Clear() gives them back.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class RectTransform;

enum class DrivenTransformProperties : uint32_t {
  None = 0, AnchoredPositionX = 1 << 1, AnchoredPositionY = 1 << 2, AnchorMinX = 1 << 3, AnchorMinY = 1 << 4,
  AnchorMaxX = 1 << 5, AnchorMaxY = 1 << 6, SizeDeltaX = 1 << 7, SizeDeltaY = 1 << 8, PivotX = 1 << 9,
  PivotY = 1 << 10, Rotation = 1 << 11, Scale = 1 << 12,
  AnchoredPosition = AnchoredPositionX | AnchoredPositionY, SizeDelta = SizeDeltaX | SizeDeltaY,
  Anchors = AnchorMinX | AnchorMinY | AnchorMaxX | AnchorMaxY, Pivot = PivotX | PivotY,
};

class DrivenRectTransformTracker {
 public:
  void Add(const Object* driver, RectTransform* rectTransform, DrivenTransformProperties properties);
  void Clear();
  // What all live trackers drive on `rect` (by any driver).
  static uint32_t DrivenProperties(const RectTransform* rect);
  const Object* DriverOf(const RectTransform* rect) const;

  DrivenRectTransformTracker() = default;
  ~DrivenRectTransformTracker() { Clear(); }
  DrivenRectTransformTracker(const DrivenRectTransformTracker&) = delete;
  DrivenRectTransformTracker& operator=(const DrivenRectTransformTracker&) = delete;

 private:
  struct Driven {
    Ref<Object> driver;
    Ref<RectTransform> rect;
    uint32_t properties;
  };
  std::vector<Driven> driven_;
};

}  // namespace engine
