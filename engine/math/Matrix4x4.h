/*
 * Holds a 4x4 float matrix as four columns, used with column vectors, so a transform's translation
 * lies in m[3]. A default matrix is the identity, which the builders rely on for cells they leave
 * alone.
 */
#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// Column-major 4x4 matrix: m[col][row].
struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 zero() {
    Matrix4x4 r;
    for (auto& c : r.m)
      for (auto& v : c) v = 0;
    return r;
  }
  static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);

  // Row comes first here but second in m: Get(0, 3) reads m[3][0], the x translation.
  float Get(int row, int col) const { return m[col][row]; }
  void Set(int row, int col, float v) { m[col][row] = v; }
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector4 operator*(const Vector4& v) const;
  // Divides by w, as Perspective() matrices require; MultiplyPoint3x4() omits that and suits
  // affine matrices.
  Vector3 MultiplyPoint(const Vector3& p) const;
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  Vector3 MultiplyVector(const Vector3& v) const;
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  bool operator==(const Matrix4x4& o) const;
};

}  // namespace engine
