/*
 * Three-component float vector that the colliders and the overlap pass compute with. Operators
 * return new values, except the compound ones, which change the vector in place. Lengths, distance
 * and equality all go through sqrMagnitude, and the static helpers build on the operators.
 */
#pragma once
#include <cmath>

namespace engine {

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  // z defaults to 0, so two numbers give a point in the z = 0 plane.
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  // Tolerant equality: the difference's squared length below 1e-10.
  bool operator==(const Vector3& o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  bool operator!=(const Vector3& o) const { return !(*this == o); }

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const {
    float m = magnitude();
    // Lengths up to 1e-5 give the zero vector, so the result is either unit length or zero.
    return m > 1e-5f ? *this / m : Vector3{};
  }
  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    // The order of the arguments sets the sign: right cross up is (0, 0, 1), forward, and up cross
    // right is its opposite. Parallel inputs give zero, which Physics::BoxesOverlap relies on to
    // skip an axis.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * t;
  }
  // Outside [0, 1] this runs past the ends: t = 2 lands as far beyond b as a is before it.
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  // Turns a towards b and blends the lengths, t clamped to [0, 1]. A zero vector on either side
  // gives the linear blend; opposite vectors turn about a fixed perpendicular of a.
  static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 MoveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
    Vector3 d = target - cur;
    float m = d.magnitude();
    // Returning target itself makes repeated calls end exactly on it: from 0 to 10 in steps of 3
    // gives 3, 6, 9, 10. The zero test matters when maxDelta is negative, where the division below
    // would otherwise be 0 / 0.
    if (m <= maxDelta || m == 0.0f) return target;
    return cur + d / m * maxDelta;
  }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
};
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

}  // namespace engine
