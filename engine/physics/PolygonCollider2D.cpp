/*
 * Answers whether a point lies in a flat polygon. The 2D overload supplies a depth and forwards to
 * the 3D one, which checks that the collider is active, moves the point into local space and calls
 * ContainsLocal.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"

namespace engine {

HOSTWERK_COMPONENT(PolygonCollider2D, Component,
                   Field<PolygonCollider2D>("enabled", &PolygonCollider2D::enabled, &PolygonCollider2D::set_enabled),
                   Field<PolygonCollider2D>("points", &PolygonCollider2D::points, &PolygonCollider2D::set_points),
                   Field<PolygonCollider2D>("offset", &PolygonCollider2D::offset, &PolygonCollider2D::set_offset));

bool PolygonCollider2D::ContainsLocal(const Vector2& p) const {
  const size_t n = points_.size();
  if (n < 3) return false;
  bool inside = false;
  // j trails i by one and starts at the last point, so the closing edge is covered without
  // repeating the first point.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2 a = points_[i] + offset_, b = points_[j] + offset_;
    // Edges that straddle the horizontal line through p, crossed to the right of p.
    if ((a.y > p.y) != (b.y > p.y)) {
      // The straddle test rules out a.y == b.y, so the division is defined. For the square (0,0)
      // to (2,2) and p = (1,1), only the edge at x = 2 lies to the right: one flip, inside.
      const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

bool PolygonCollider2D::OverlapPoint(const Vector3& worldPoint) const {
  if (!enabled_ || destroyed() || !gameObject() || !gameObject()->activeInHierarchy()) return false;
  const Transform* t = transform();
  const Vector3 local = t ? t->InverseTransformPoint(worldPoint) : worldPoint;
  return ContainsLocal({local.x, local.y});
}

bool PolygonCollider2D::OverlapPoint(const Vector2& worldPoint) const {
  const Transform* t = transform();
  // Uses the object's own z because, on a tilted object, depth affects the local x and y.
  return OverlapPoint(Vector3{worldPoint.x, worldPoint.y, t ? t->position().z : 0.0f});
}

}  // namespace engine
