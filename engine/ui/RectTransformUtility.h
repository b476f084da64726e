#pragma once
// Screen points and UI rectangles. A null camera means an overlay: screen pixels are world
// units and the screen's depth axis is the world's z axis.
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
 public:
  // The ray a screen point stands for.
  static Ray ScreenPointToRay(const Camera* cam, const Vector2& screenPoint);
  // Where that ray meets the rectangle's plane, in world coordinates; false when it runs
  // along the plane or (through a camera) meets it behind the camera.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* cam, Vector3& worldPoint);
  // The same in the rectangle's local coordinates.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* cam, Vector2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint, const Camera* cam);
  static Vector2 WorldToScreenPoint(const Camera* cam, const Vector3& worldPoint);
};

}  // namespace engine
