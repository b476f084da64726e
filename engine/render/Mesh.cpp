/*
 * Turns JSON into a checked Mesh and keeps the mesh's lists consistent when they are set later.
 * Decode and Check both pass Read to a JSON helper, so loading and checking apply the same rules.
 * Read parses every list into locals through Points and Weights, which throw with the field and
 * index at fault, and fills the mesh only once all have passed. Vertices go in first, because the
 * setters for colours, triangles and bone weights compare against the vertex count of that moment.
 * Bounds do not follow the vertices by themselves; RecalculateBounds has to run after a change.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "engine/assets/JsonAsset.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(Mesh, Object);

namespace {
using json = nlohmann::json;

// The list `key` of `j` as points of `N` finite numbers each; empty when it is left out.
template <size_t N>
std::vector<std::array<float, N>> Points(const json& j, const char* key) {
  std::vector<std::array<float, N>> out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array");
  out.reserve(it->size());
  for (size_t i = 0; i < it->size(); ++i) {
    const json& p = (*it)[i];
    const std::string at = std::string(key) + "[" + std::to_string(i) + "]";
    // The size is compared before any element is read, so p[k] below stays in range.
    if (!p.is_array() || p.size() != N) throw std::runtime_error(at + " must be " + std::to_string(N) + " numbers");
    std::array<float, N> v{};
    for (size_t k = 0; k < N; ++k) {
      // The type test comes first because get<double>() throws the JSON library's own error on a
      // non-number, which would not name the entry.
      if (!p[k].is_number() || !std::isfinite(p[k].get<double>())) throw std::runtime_error(at + " must be " + std::to_string(N) + " numbers");
      v[k] = p[k].get<float>();
    }
    out.push_back(v);
  }
  return out;
}

// Zero passes because these lists are optional: with 4 vertices, 0 or 4 entries are accepted and 3
// throw.
void CheckCount(size_t count, size_t vertices, const char* key) {
  if (count != 0 && count != vertices)
    throw std::runtime_error(std::string("\"") + key + "\" has " + std::to_string(count) + " entries for " +
                             std::to_string(vertices) + " vertices (0 or one per vertex)");
}

// "boneWeights": per vertex one to four [bone, weight] pairs, each bone below `bones`.
std::vector<BoneWeight> Weights(const json& j, size_t vertices, size_t bones) {
  std::vector<BoneWeight> out;
  auto it = j.find("boneWeights");
  if (it == j.end()) return out;
  if (!it->is_array()) throw std::runtime_error("\"boneWeights\" must be an array");
  CheckCount(it->size(), vertices, "boneWeights");
  out.reserve(it->size());
  for (size_t i = 0; i < it->size(); ++i) {
    const json& v = (*it)[i];
    const std::string at = "boneWeights[" + std::to_string(i) + "]";
    if (!v.is_array() || v.empty() || v.size() > 4)
      throw std::runtime_error(at + " must be 1 to 4 [bone, weight] pairs");
    BoneWeight w;
    float sum = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      const json& pair = v[k];
      const std::string pairAt = at + "[" + std::to_string(k) + "]";
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number() ||
          !std::isfinite(pair[1].get<double>()))
        throw std::runtime_error(pairAt + " must be [bone, weight]");
      const int64_t bone = pair[0].get<int64_t>();
      // Compared as 64-bit values before the cast to int below, so a huge index cannot wrap into a
      // valid one.
      if (bone < 0 || bone >= static_cast<int64_t>(bones))
        throw std::runtime_error(pairAt + " names bone " + std::to_string(bone) + ", but there are " + std::to_string(bones) +
                                 " bind poses");
      const double weight = pair[1].get<double>();
      if (weight < 0) throw std::runtime_error(pairAt + " has a negative weight");
      w.boneIndex[k] = static_cast<int>(bone);
      w.weight[k] = static_cast<float>(weight);
      // Adds the stored float, not the double, so a weight too small for a float counts as the 0
      // it became.
      sum += w.weight[k];
    }
    if (!(sum > 0)) throw std::runtime_error(at + " weighs nothing (its weights add up to 0)");
    out.push_back(w);
  }
  return out;
}

void Read(const json& j, Mesh& mesh) {
  if (!j.is_object()) throw std::runtime_error("a mesh is a JSON object");
  const auto vertices = Points<3>(j, "vertices");
  const auto normals = Points<3>(j, "normals");
  const auto uv = Points<2>(j, "uv");
  const auto colors = Points<4>(j, "colors");
  const auto bindposes = Points<16>(j, "bindposes");
  CheckCount(normals.size(), vertices.size(), "normals");
  CheckCount(uv.size(), vertices.size(), "uv");
  CheckCount(colors.size(), vertices.size(), "colors");
  std::vector<int> triangles;
  if (auto t = j.find("triangles"); t != j.end()) {
    if (!t->is_array()) throw std::runtime_error("\"triangles\" must be an array");
    if (t->size() % 3 != 0) throw std::runtime_error("\"triangles\" has " + std::to_string(t->size()) + " indices, not a multiple of 3");
    for (size_t i = 0; i < t->size(); ++i) {
      const json& x = (*t)[i];
      // A number written as 1.0 is refused too, since the JSON library holds it as a float. An
      // empty vertex list leaves no valid index.
      if (!x.is_number_integer() || x.get<int64_t>() < 0 || x.get<int64_t>() >= static_cast<int64_t>(vertices.size()))
        throw std::runtime_error("triangles[" + std::to_string(i) + "] must be a vertex index below " + std::to_string(vertices.size()) + ", not " + x.dump());
      triangles.push_back(static_cast<int>(x.get<int64_t>()));
    }
  }
  // Needs the bind poses parsed already, as their count is the upper limit for bone indices.
  std::vector<BoneWeight> weights = Weights(j, vertices.size(), bindposes.size());
  std::vector<Vector3> v3;
  for (auto& p : vertices) v3.push_back({p[0], p[1], p[2]});
  // Has to precede the colours, triangles and bone weights: against a mesh still without vertices
  // their setters would return false and leave those lists unset.
  mesh.set_vertices(std::move(v3));
  std::vector<Vector3> n3;
  for (auto& p : normals) n3.push_back({p[0], p[1], p[2]});
  mesh.set_normals(std::move(n3));
  std::vector<Vector2> uv2;
  for (auto& p : uv) uv2.push_back({p[0], p[1]});
  mesh.set_uv(std::move(uv2));
  std::vector<Color> c4;
  for (auto& p : colors) c4.push_back({p[0], p[1], p[2], p[3]});
  mesh.set_colors(std::move(c4));
  mesh.set_triangles(std::move(triangles));
  std::vector<Matrix4x4> poses;
  for (auto& p : bindposes) {
    Matrix4x4 m;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) m.m[col][row] = p[static_cast<size_t>(row * 4 + col)];
    poses.push_back(m);
  }
  mesh.set_bindposes(std::move(poses));
  mesh.set_boneWeights(std::move(weights));
  mesh.RecalculateBounds();
}
}  // namespace

std::unique_ptr<Mesh> Mesh::Decode(std::span<const uint8_t> bytes, const std::string& name) {
  return DecodeJsonAsset<Mesh>(bytes, name, "mesh", Read);
}

void Mesh::Check(std::string_view text) { CheckJsonAsset<Mesh>(text, Read); }

bool Mesh::set_colors(std::vector<Color> v) {
  // Compares with the current vertices only; replacing the vertices later does not repeat the
  // test.
  if (!v.empty() && v.size() != vertices_.size()) return false;
  colors_ = std::move(v);
  return true;
}

bool Mesh::SetColors(std::span<const Color> v) {
  if (!v.empty() && v.size() != vertices_.size()) return false;
  colors_.assign(v.begin(), v.end());
  return true;
}

// Compares all four slots exactly and in order, unused ones included, so the same pairs in another
// order are unequal.
bool BoneWeight::operator==(const BoneWeight& o) const {
  return std::equal(std::begin(boneIndex), std::end(boneIndex), std::begin(o.boneIndex)) &&
         std::equal(std::begin(weight), std::end(weight), std::begin(o.weight));
}

bool Mesh::set_boneWeights(std::vector<BoneWeight> w) {
  if (!w.empty() && w.size() != vertices_.size()) return false;
  for (const BoneWeight& b : w)
    for (int k = 0; k < 4; ++k)
      if (b.boneIndex[k] < 0 || !(b.weight[k] >= 0) || !std::isfinite(b.weight[k])) return false;
  boneWeights_ = std::move(w);
  return true;
}

Mesh::Mesh(const Mesh& other)
    : Object(other.name()),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      colors_(other.colors_),
      triangles_(other.triangles_),
      bindposes_(other.bindposes_),
      boneWeights_(other.boneWeights_),
      bounds_(other.bounds_) {}

bool Mesh::set_triangles(std::vector<int> t) {
  const int n = vertexCount();
  // An empty list passes and removes the triangles. With 4 vertices, {0, 1, 3} is taken and {0, 1,
  // 4} refused.
  if (t.size() % 3 != 0 || std::any_of(t.begin(), t.end(), [n](int i) { return i < 0 || i >= n; })) return false;
  triangles_ = std::move(t);
  return true;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starts from the first vertex rather than from zero, which would stretch the box to the origin.
  // Vertices (1, 2, 3) and (4, 0, 5) give (1, 0, 3) to (4, 2, 5).
  Vector3 mn = vertices_.front(), mx = vertices_.front();
  for (const Vector3& v : vertices_) {
    mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
    mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
  }
  bounds_.SetMinMax(mn, mx);
}

// Empties the lists and resets the bounds together, so no old box outlives its vertices; the name
// stays.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
  bindposes_.clear();
  boneWeights_.clear();
  bounds_ = Bounds();
}

}  // namespace engine
