/*
 * Evaluates a spline through child markers and derives travel directions from it. UpdatePoints()
 * gathers the markers on Start() and doubles both ends, so that each stretch between two markers
 * has the four control points the spline needs. Queries map the parameter to a segment with
 * Segment() and blend its four points with Spline(). GetPosition() reads live markers and logs
 * failures, while the static Interpolate() works on plain positions and throws.
 */
#include "framework/cutscene/Curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/math/Mathf.h"
#include "framework/cutscene/CurvePoint.h"
#include "script/ClassBuilder.h"

using engine::Vector3;

HOSTWERK_COMPONENT(Curve, engine::Behaviour, engine::Field("points", &Curve::points), engine::Field("pointsLength", &Curve::pointsLength));

HOSTWERK_WRAP(Curve, script::TestOnly) {
  cls.savedFields()  // points (the padded marker list), pointsLength
      .method("GetPosition", script::overloads(static_cast<Vector3 (Curve::*)(float)>(&Curve::GetPosition),
                                               static_cast<Vector3 (Curve::*)(float, bool)>(&Curve::GetPosition)))
      .method("GetForwardNormal", &Curve::GetForwardNormal)
      .method("Interpolate", &Curve::Interpolate);
}

namespace {

// Catmull-Rom with tension 0.5 between p1 (t = 0) and p2 (t = 1).
inline Vector3 Spline(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  // At t = 0 only 2 * p1 remains and at t = 1 the terms sum to 2 * p2, so after halving the curve
  // passes exactly through both markers.
  return ((-p0 + 3 * p1 - 3 * p2 + p3) * t3 + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + p2) * t + 2 * p1) * 0.5f;
}

// Segment index and local parameter for `pos` over `L` control points (L >= 4).
inline size_t Segment(size_t L, float pos, float& t) {
  // L points give L - 3 segments. With L = 5 and pos = 0.75, u is 1.5, which means segment 1 at t
  // = 0.5.
  float u = pos * static_cast<float>(L - 3);
  float f = std::floor(u);
  // Written as a negated comparison so that NaN is rejected as well.
  if (!(f >= 0)) throw std::out_of_range("curve parameter " + std::to_string(pos) + " lies before the start");
  size_t last = L - 4;
  // Capping the index keeps i + 3 inside the list. With L = 5 and pos = 1, u is 2 but i stays 1,
  // so t becomes 1 and the result is the last marker.
  size_t i = f >= static_cast<float>(last) ? last : static_cast<size_t>(f);
  t = u - static_cast<float>(i);
  return i;
}

}  // namespace

Curve::Curve() { SetHooks(0); }

void Curve::Start() { UpdatePoints(); }

// The references do not keep a marker alive, so each is checked on use; GetPosition() turns the
// exception into a log entry.
Vector3 Curve::PointPosition(size_t index) const {
  engine::Transform* t = points[index].get();
  if (!t) throw std::runtime_error("curve marker " + std::to_string(index) + " has been destroyed");
  return t->position();
}

Vector3 Curve::GetPosition(float pos, bool clamp) {
  try {
    // Checked before clamping, so an infinite parameter is reported rather than turned into an end
    // of the curve.
    if (std::isnan(pos) || std::isinf(pos)) throw std::domain_error("curve parameter is not a finite number");
    if (clamp) pos = engine::Mathf::Clamp01(pos);
    size_t L = points.size();
    if (L == 0) throw std::runtime_error("the curve has no points gathered");
    // A single marker is stored as three entries, too few for a segment, so the curve is just that
    // marker's position.
    if (L < 4) return PointPosition(0);
    float t;
    size_t i = Segment(L, pos, t);
    return Spline(PointPosition(i), PointPosition(i + 1), PointPosition(i + 2), PointPosition(i + 3), t);
  } catch (const std::exception& e) {
    const engine::GameObject* go = gameObject();
    engine::Log::Error("Curve.GetPosition on '" + (go ? go->name() : std::string("?")) + "': " + e.what());
    return {};
  }
}

Vector3 Curve::Interpolate(const std::vector<Vector3>& p, float pos) {
  size_t L = p.size();
  if (L < 4) return {};
  if (std::isnan(pos)) throw std::out_of_range("curve parameter is not a number");
  float t;
  size_t i = Segment(L, pos, t);
  return Spline(p[i], p[i + 1], p[i + 2], p[i + 3], t);
}

// Sums the straight distances between neighbouring markers, not the arc length of the spline. The
// doubled ends are left out: with L = 5 it adds 1 to 2 and 2 to 3. A destroyed marker makes the
// whole result 0.
float Curve::GetLength() const {
  size_t L = points.size();
  if (L < 3) return 0;
  float len = 0;
  for (size_t k = 1; k + 2 < L; ++k) {
    engine::Transform* a = points[k].get();
    engine::Transform* b = points[k + 1].get();
    if (!a || !b) return 0;
    len += Vector3::Distance(a->position(), b->position());
  }
  return len;
}

// Converts the world distance to a parameter step by dividing by the chain length: 0.5 units on a
// length of 10 is a step of 0.05. It then averages the direction to the sample ahead with the
// reversed direction to the sample behind.
Vector3 Curve::GetForwardNormal(float p, float sampleDist) {
  float len = GetLength();
  Vector3 a = GetPosition(p, true);
  // A chain of no length: the samples fall on the two ends, as an unbounded step would put them.
  Vector3 b = len > 0 ? GetPosition(p + sampleDist / len, true) : GetPosition(1, true);
  Vector3 c = len > 0 ? GetPosition(p - sampleDist / len, true) : GetPosition(0, true);
  Vector3 f = (b - a).normalized();
  Vector3 g = (c - a).normalized();
  return Vector3::Slerp(f, -g, 0.5f).normalized();
}

void Curve::UpdatePoints() {
  engine::Transform* self = transform();
  int c = self->childCount();
  // The list holds two more entries than there are markers, so 5 points match 3 children and
  // nothing is gathered again. pointsLength is a saved field, so this can already hold on the
  // first Start().
  if (pointsLength - 2 == c) return;
  // Guarantees at least one child, since front() below needs one. The children are read only after
  // this.
  if (c == 0) {
    engine::GameObject* marker = engine::GameObject::Create("Point0");
    marker->AddComponent<CurvePoint>();
    marker->transform()->SetParent(self, false);
    marker->transform()->set_localPosition({});
  }
  std::vector<engine::Transform*> list;
  const std::vector<engine::Transform*> children = self->children();
  list.push_back(children.front());
  list.insert(list.end(), children.begin(), children.end());
  list.push_back(list.back());
  // Renames the markers by position, skipping the doubled entries at both ends. Three markers
  // become Point1 to Point3, and a freshly made Point0 becomes Point1.
  for (size_t k = 1; k + 1 < list.size(); ++k) {
    std::string name = "Point" + std::to_string(k);
    if (list[k]->gameObject()->name() != name) list[k]->gameObject()->set_name(name);
  }
  points.assign(list.begin(), list.end());
  pointsLength = static_cast<int32_t>(points.size());
}

void Curve::OnDrawGizmos() {
  size_t L = points.size();
  if (L <= 2) return;
  std::vector<Vector3> line;
  size_t n = 8 * L;
  line.reserve(n);
  // Eight samples per list entry, so L = 4 draws 32 points. GetPosition() logs failures instead of
  // throwing, so a destroyed marker does not stop the drawing.
  for (size_t k = 0; k < n; ++k) line.push_back(GetPosition(static_cast<float>(k) / static_cast<float>(n), true));
  engine::Gizmos::DrawPolyline(engine::Color(0, 0.25f, 0.4f, 0.75f), line);
}
