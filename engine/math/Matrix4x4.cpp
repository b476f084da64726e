/*
 * Builds transform and projection matrices, combines them and applies them to column vectors, so
 * in A * B the right-hand matrix acts first. Points enter the 4D product with w = 1 and directions
 * with w = 0, which is why translation moves only points.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
  Matrix4x4 r;
  // Each column is a rotated unit axis times its scale, so a point is scaled first, then rotated,
  // then moved by t.
  Vector3 cx = q * Vector3{1, 0, 0} * s.x, cy = q * Vector3{0, 1, 0} * s.y, cz = q * Vector3{0, 0, 1} * s.z;
  r.m[0][0] = cx.x; r.m[0][1] = cx.y; r.m[0][2] = cx.z; r.m[0][3] = 0;
  r.m[1][0] = cy.x; r.m[1][1] = cy.y; r.m[1][2] = cy.z; r.m[1][3] = 0;
  r.m[2][0] = cz.x; r.m[2][1] = cz.y; r.m[2][2] = cz.z; r.m[2][3] = 0;
  r.m[3][0] = t.x;  r.m[3][1] = t.y;  r.m[3][2] = t.z;  r.m[3][3] = 1;
  return r;
}

// Starts from the identity, which supplies the last row. The view looks down -z: z = -n maps to -1
// and z = -f to 1. Opposite planes must differ, or the divisions are by zero.
Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 o;
  o.Set(0, 0, 2 / (r - l));
  o.Set(1, 1, 2 / (t - b));
  o.Set(2, 2, -2 / (f - n));
  o.Set(0, 3, -(r + l) / (r - l));
  o.Set(1, 3, -(t + b) / (t - b));
  o.Set(2, 3, -(f + n) / (f - n));
  return o;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float n, float f) {
  // Starts from zero because the bottom-right cell must be 0: the last row then yields w = -z, the
  // divisor that shrinks distant points.
  Matrix4x4 p = zero();
  float c = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
  p.Set(0, 0, c / aspect);
  p.Set(1, 1, c);
  p.Set(2, 2, -(f + n) / (f - n));
  p.Set(2, 3, -2 * f * n / (f - n));
  p.Set(3, 2, -1);
  return p;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r = zero();
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += Get(row, k) * o.Get(k, col);
      r.Set(row, col, s);
    }
  return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
  float in[4] = {v.x, v.y, v.z, v.w}, out[4];
  for (int row = 0; row < 4; ++row) {
    out[row] = 0;
    for (int k = 0; k < 4; ++k) out[row] += Get(row, k) * in[k];
  }
  return {out[0], out[1], out[2], out[3]};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  // Affine matrices give w = 1 and skip the division; w = 0 has no finite point, so the raw values
  // are returned.
  if (r.w != 0 && r.w != 1) return {r.x / r.w, r.y / r.w, r.z / r.w};
  return {r.x, r.y, r.z};
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  Vector4 r = *this * Vector4{v.x, v.y, v.z, 0};
  return {r.x, r.y, r.z};
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
  return r;
}

Matrix4x4 Matrix4x4::inverse() const {
  // Gauss-Jordan on a copy; a singular matrix gives zero.
  float a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = Get(r, c);
      a[r][c + 4] = r == c ? 1.0f : 0.0f;
    }
  for (int c = 0; c < 4; ++c) {
    // Taking the largest entry as pivot limits rounding error and copes with a zero on the
    // diagonal, as in a matrix that swaps axes.
    int piv = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (std::fabs(a[piv][c]) < 1e-12f) return zero();
    if (piv != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[piv][k]);
    // Copied first, since the loop overwrites a[c][c] with 1 and later cells would then be divided
    // by 1.
    float d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        // Copied for the same reason: this cell becomes 0 during the subtraction.
        float f = a[r][c];
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
      }
  }
  Matrix4x4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.Set(r, c, a[r][c + 4]);
  return out;
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
  // The tolerance is absolute per element and does not grow with large values.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(m[i][j] - o.m[i][j]) > 1e-5f) return false;
  return true;
}

}  // namespace engine
