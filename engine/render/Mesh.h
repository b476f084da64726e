#pragma once
// Mesh data as the renderers would draw it: vertices with normals, texture coordinates and
// colours, and triangles as indices into the vertices.
//
// Saved as a ".mesh" asset, a JSON object (every list but "vertices" may be left out):
//   {"vertices": [[x, y, z], ...], "normals": [[x, y, z], ...], "uv": [[u, v], ...],
//    "colors": [[r, g, b, a], ...], "triangles": [i, j, k, ...],
//    "bindposes": [[16 numbers, row by row], ...], "boneWeights": [[[bone, weight], ...], ...]}
// normals, uv and colours have one entry per vertex; triangles come in threes, each index
// naming a vertex. A skinned mesh adds one bind pose per bone (the inverse of the bone's
// world matrix when the mesh was bound to it) and, per vertex, one to four pairs of a bone
// (an index into the bind poses) and its weight (not negative; the weights of a vertex add up
// to more than 0 and are taken relative to their sum).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// Up to four bones that move one vertex, with their weights; unused slots weigh 0.
struct BoneWeight {
  int boneIndex[4] = {0, 0, 0, 0};
  float weight[4] = {0, 0, 0, 0};
  bool operator==(const BoneWeight& o) const;
};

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
  // A count other than 0 or one per vertex is refused (the colours stay as they were); false then.
  bool set_colors(std::vector<Color> v);
  // The same, copying into the colours the mesh holds (no allocation when the count stays).
  bool SetColors(std::span<const Color> v);
  const std::vector<int>& triangles() const { return triangles_; }
  // Indices outside the vertex list are refused (the list is left as it was); false then.
  bool set_triangles(std::vector<int> t);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Skinning: one bind pose per bone, and the bones of each vertex.
  const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }
  void set_bindposes(std::vector<Matrix4x4> m) { bindposes_ = std::move(m); }
  const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
  // A count other than 0 or one per vertex, a negative bone index or a weight that is negative
  // or no number is refused (the weights stay as they were); false then.
  bool set_boneWeights(std::vector<BoneWeight> w);
  bool skinned() const { return !boneWeights_.empty(); }

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  void Clear();

  // Throws AssetError naming the mesh and the field for anything malformed.
  static std::unique_ptr<Mesh> Decode(std::span<const uint8_t> bytes, const std::string& name);
  // The same check, for the pack tool: throws std::runtime_error naming the field.
  static void Check(std::string_view json);

 private:
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
  std::vector<Matrix4x4> bindposes_;
  std::vector<BoneWeight> boneWeights_;
  Bounds bounds_;
};

}  // namespace engine
