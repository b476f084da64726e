#pragma once
// A flat polygon in its object's local x-y plane: `points` (local, in order, shifted by
// `offset`) bound a region that hit tests ask about. It is a 2D shape: it takes no part in the
// 3D overlap pass (engine/physics/Physics.h) and raises no contact events.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class PolygonCollider2D : public Component {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool v) { enabled_ = v; }
  const std::vector<Vector2>& points() const { return points_; }
  void set_points(const std::vector<Vector2>& p) { points_ = p; }
  const Vector2& offset() const { return offset_; }
  void set_offset(const Vector2& o) { offset_ = o; }

  // Whether a world point lies inside the polygon: it is taken into the object's local space
  // and tested on its x and y (the even-odd rule; a point on an edge may fall either way).
  // Fewer than three points bound nothing; a disabled collider, or one on an inactive or
  // destroyed object, contains nothing.
  bool OverlapPoint(const Vector3& worldPoint) const;
  // A 2D world point, at the depth of the object.
  bool OverlapPoint(const Vector2& worldPoint) const;
  // The same test in the object's local plane, regardless of enabled and active.
  bool ContainsLocal(const Vector2& localPoint) const;

 private:
  bool enabled_ = true;
  std::vector<Vector2> points_;
  Vector2 offset_{0, 0};
};

}  // namespace engine
