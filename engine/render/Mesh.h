#pragma once
// Mesh data as the renderers would draw it: vertices with normals, texture coordinates and
// colours, and triangles as indices into the vertices.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Mesh final : public Object {
 public:
  explicit Mesh(std::string name = {}) : Object(std::move(name)) {}
  Mesh(const Mesh& other);

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void set_vertices(std::vector<Vector3> v) { vertices_ = std::move(v); }
  const std::vector<Vector3>& normals() const { return normals_; }
  void set_normals(std::vector<Vector3> v) { normals_ = std::move(v); }
  const std::vector<Vector2>& uv() const { return uv_; }
  void set_uv(std::vector<Vector2> v) { uv_ = std::move(v); }
  const std::vector<Color>& colors() const { return colors_; }
  void set_colors(std::vector<Color> v) { colors_ = std::move(v); }
  const std::vector<int>& triangles() const { return triangles_; }
  // Indices outside the vertex list are refused (the list is left as it was); false then.
  bool set_triangles(std::vector<int> t);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  void Clear();

 private:
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
  Bounds bounds_;
};

}  // namespace engine
