#pragma once
// A smooth path through the curve's direct children (its markers), gathered on the first
// frame: a uniform Catmull-Rom spline with the end markers doubled, the parameter 0..1 spread
// evenly over the segments. Positions are read from the markers at every query, so a moved
// marker bends the path at once.
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/render/Gizmos.h"

class Curve : public engine::Behaviour, public engine::GizmoDrawer {
 public:
  Curve();

  // The padded control list: the first marker, every marker in child order, the last again.
  std::vector<engine::Ref<engine::Transform>> points;
  int32_t pointsLength = 0;

  engine::Vector3 GetPosition(float pos) { return GetPosition(pos, true); }
  // Never throws: a failure (nothing gathered, a destroyed marker, a parameter that is not a
  // finite number, a negative one unclamped) is logged as an error and gives the zero vector.
  engine::Vector3 GetPosition(float pos, bool clamp);
  // Unit direction of travel at `p`, from samples `sampleDist` world units to either side.
  engine::Vector3 GetForwardNormal(float p, float sampleDist);
  // The same spline over plain positions, end points already doubled. Fewer than 4: the zero
  // vector. Throws std::out_of_range for a parameter below 0 or one that is not a number.
  static engine::Vector3 Interpolate(const std::vector<engine::Vector3>& p, float pos);

  void Start() override;
  void OnDrawGizmos() override;

 private:
  friend class CurveTestAccess;
  float GetLength() const;
  void UpdatePoints();
  engine::Vector3 PointPosition(size_t index) const;
};
