#include "engine/render/Mesh.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(Mesh, Object);

Mesh::Mesh(const Mesh& other)
    : Object(other.name()),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      colors_(other.colors_),
      triangles_(other.triangles_),
      bounds_(other.bounds_) {}

bool Mesh::set_triangles(std::vector<int> t) {
  const int n = vertexCount();
  if (t.size() % 3 != 0 || std::any_of(t.begin(), t.end(), [n](int i) { return i < 0 || i >= n; })) return false;
  triangles_ = std::move(t);
  return true;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  Vector3 mn = vertices_.front(), mx = vertices_.front();
  for (const Vector3& v : vertices_) {
    mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
    mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
  }
  bounds_.SetMinMax(mn, mx);
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
  bounds_ = Bounds();
}

}  // namespace engine
