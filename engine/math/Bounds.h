/*
 * Keeps a box as centre and half size and derives its corners on demand; containment, overlap and
 * growth all work on those corners. Borders count: a point on a face is inside, and boxes that
 * only touch intersect.
 */
#pragma once
#include <algorithm>
#include "engine/math/Vector3.h"

namespace engine {

// Axis-aligned box by centre and extents (half size).
struct Bounds {
  Vector3 center, extents;
  Bounds() = default;
  Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  // Needs mn <= mx on each axis, or the extents turn negative and Contains() finds nothing. From 2
  // to 6 gives extents 2, centre 4.
  void SetMinMax(const Vector3& mn, const Vector3& mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
  }
  bool Contains(const Vector3& p) const {
    Vector3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
  }
  bool Intersects(const Bounds& o) const {
    Vector3 a = min(), b = max(), c = o.min(), d = o.max();
    return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
  }
  // Tolerant, as the vectors compare.
  bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
  bool operator!=(const Bounds& o) const { return !(*this == o); }
  void Encapsulate(const Vector3& p) {
    Vector3 a = min(), b = max();
    SetMinMax({std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)},
              {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)});
  }
};

}  // namespace engine
