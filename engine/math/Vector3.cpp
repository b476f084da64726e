#include "engine/math/Vector3.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  if (!(t == t)) t = 0;  // NaN: stay at a
  float la = a.magnitude(), lb = b.magnitude();
  if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
  Vector3 da = a / la, db = b / lb;
  float dot = std::clamp(Dot(da, db), -1.0f, 1.0f);
  float len = la + (lb - la) * t;
  Vector3 dir;
  if (dot > 0.9999f) {
    dir = (da + (db - da) * t).normalized();
  } else {
    float theta = std::acos(dot) * t;
    Vector3 ortho;
    if (dot < -0.9999f) {
      // No plane is given by the pair: turn about a perpendicular of a, the same one every time.
      ortho = Cross(da, std::fabs(da.x) < 0.9f ? right() : up()).normalized();
      ortho = Cross(ortho, da).normalized();
    } else {
      ortho = (db - da * dot).normalized();
    }
    dir = da * std::cos(theta) + ortho * std::sin(theta);
  }
  return dir * len;
}

}  // namespace engine
