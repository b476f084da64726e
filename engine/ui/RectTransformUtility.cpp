/*
 * Converts between screen points and UI rectangles by casting a ray through the point and
 * intersecting it with the rectangle's plane. The local conversion and the containment test build
 * on that intersection, and their output arguments are written only when it succeeds.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, const Vector2& p) {
  if (cam) return cam->ScreenPointToRay({p.x, p.y, 0});
  return Ray({p.x, p.y, 0}, {0, 0, 1});
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& p,
                                                              const Camera* cam, Vector3& world) {
  const Ray ray = ScreenPointToRay(cam, p);
  const Vector3 n = rect.forward(), at = rect.position();
  const float denom = Vector3::Dot(ray.direction, n);
  if (std::fabs(denom) < 1e-6f) return false;  // along the plane
  // Solves for the distance at which the ray meets the plane. In an overlay, point (30, 40) and an
  // unrotated rectangle at depth 5 give t = 5 and the world point (30, 40, 5).
  const float t = Vector3::Dot(at - ray.origin, n) / denom;
  // An overlay has no eye: any depth counts. A camera sees only what is in front of it.
  if (cam && t < 0) return false;
  world = ray.GetPoint(t);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& p,
                                                              const Camera* cam, Vector2& local) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, p, cam, world)) return false;
  const Vector3 l = rect.InverseTransformPoint(world);
  local = {l.x, l.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& p, const Camera* cam) {
  Vector2 local;
  // The plane is unbounded, so a successful conversion alone does not mean the point is inside.
  return ScreenPointToLocalPointInRectangle(rect, p, cam, local) && rect.rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const Vector3& w) {
  if (!cam) return {w.x, w.y};
  const Vector3 s = cam->WorldToScreenPoint(w);
  return {s.x, s.y};
}

}  // namespace engine
