/*
 * Collects vertices and a flat index list, three indices to a triangle, until the next Clear.
 * Indices are positions in the vertex list, so both lists are filled and cleared together.
 */
#pragma once
// The mesh a graphic builds for drawing: vertices (position, colour, texture coordinate) and
// triangles. The lists keep their room between builds.
#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Texture2D.h"

namespace engine {

struct UIVertex {
  Vector3 position;
  Color32 color;
  Vector2 uv0;
};

class VertexHelper {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }
  void AddVert(const Vector3& position, Color32 color, const Vector2& uv) { vertices_.push_back({position, color, uv}); }
  // The indices are stored as given: the caller passes positions of vertices that are in the list
  // by the time the mesh is read.
  void AddTriangle(int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
  }
  // Four corners (bottom-left first, counter-clockwise) as two triangles.
  void AddQuad(const Vector2& min, const Vector2& max, Color32 color, const Vector2& uvMin = {0, 0},
               const Vector2& uvMax = {1, 1}) {
    // Read before the corners are added. With 4 vertices already present base is 4, and the
    // triangles are 4, 5, 6 and 6, 7, 4, sharing the diagonal from min to max.
    const int base = currentVertCount();
    AddVert({min.x, min.y, 0}, color, uvMin);
    AddVert({min.x, max.y, 0}, color, {uvMin.x, uvMax.y});
    AddVert({max.x, max.y, 0}, color, uvMax);
    AddVert({max.x, min.y, 0}, color, {uvMax.x, uvMin.y});
    AddTriangle(base, base + 1, base + 2);
    AddTriangle(base + 2, base + 3, base);
  }
  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  // For changing vertices in place; inserting or removing some would shift the positions the
  // indices refer to.
  std::vector<UIVertex>& vertices() { return vertices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
