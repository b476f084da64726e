/*
 * Bakes a skinned mesh into a static one by moving each vertex with the weighted matrices of up to
 * four bones. BakeMesh asks Posable first whether the bones with weight are all there, and only
 * then runs Skin, which indexes its matrices without a check. Otherwise the vertices and normals
 * are copied unposed. The per-bone arrays are members, so their storage is reused from one bake to
 * the next.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(SkinnedMeshRenderer, Renderer,
                   Field<SkinnedMeshRenderer>("sharedMesh", &SkinnedMeshRenderer::sharedMesh, &SkinnedMeshRenderer::set_sharedMesh),
                   Field<SkinnedMeshRenderer>("rootBone", &SkinnedMeshRenderer::rootBone, &SkinnedMeshRenderer::set_rootBone),
                   Field<SkinnedMeshRenderer>("bones", &SkinnedMeshRenderer::bones, &SkinnedMeshRenderer::set_bones));

std::vector<Transform*> SkinnedMeshRenderer::bones() const {
  std::vector<Transform*> out;
  out.reserve(bones_.size());
  for (auto& b : bones_) out.push_back(b.get());
  return out;
}

// Null entries keep their place, because a bone's position in the list pairs it with the bind pose
// of the same index.
void SkinnedMeshRenderer::set_bones(const std::vector<Transform*>& bones) { bones_.assign(bones.begin(), bones.end()); }

}  // namespace engine

namespace engine {

// A bone counts when its index lies below both list sizes and its transform exists. With 5 bones
// and 4 bind poses, a vertex weighted to bone 4 makes the whole mesh unposable. Influences of
// weight 0 may carry any index.
bool SkinnedMeshRenderer::Posable(const Mesh& mesh) {
  // Which bones can pose a vertex: looked up once per bake, not once per vertex.
  const size_t bones = std::min(bones_.size(), mesh.bindposes().size());
  usable_.assign(bones, 0);
  for (size_t b = 0; b < bones; ++b) usable_[b] = bones_[b] ? 1 : 0;
  bool posable = true;
  for (const BoneWeight& w : mesh.boneWeights())
    for (int k = 0; k < 4; ++k)
      if (w.weight[k] > 0 && (static_cast<size_t>(w.boneIndex[k]) >= bones || !usable_[static_cast<size_t>(w.boneIndex[k])]))
        posable = false;
  if (!posable && !warnedBones_) {
    Log::Warning("SkinnedMeshRenderer on '" + gameObject()->name() + "': the mesh '" + mesh.name() +
                 "' names bones that are missing (" + std::to_string(bones_.size()) + " bones, " +
                 std::to_string(mesh.bindposes().size()) + " bind poses); baked unposed");
    // Nothing clears this flag, so a different mesh assigned later gives no second warning.
    warnedBones_ = true;
  }
  return posable;
}

// Call only after Posable has accepted the same mesh. It also relies on one bone weight entry per
// vertex and, when there are normals, one normal per vertex.
void SkinnedMeshRenderer::Skin(const Mesh& mesh, std::vector<Vector3>& vertices, std::vector<Vector3>& normals) {
  const size_t bones = std::min(bones_.size(), mesh.bindposes().size());
  const Matrix4x4 toLocal = transform()->worldToLocalMatrix();
  skin_.resize(bones);
  // Read the product from right to left: the bind pose takes a point from mesh space into the
  // bone's space, the bone takes it into the world, and toLocal brings it into this renderer's
  // space. The entry of a missing bone is left unset, which is harmless as no weighted vertex uses
  // it.
  for (size_t b = 0; b < bones; ++b)
    if (Transform* bone = bones_[b].get()) skin_[b] = toLocal * bone->localToWorldMatrix() * mesh.bindposes()[b];
  const size_t count = mesh.vertices().size();
  const bool withNormals = !mesh.normals().empty();
  vertices.resize(count);
  normals.resize(mesh.normals().size());
  // Plain pointers: the compiler then knows the output does not overlap what it reads.
  const Matrix4x4* skin = skin_.data();
  const Vector3* from = mesh.vertices().data();
  const Vector3* fromNormals = mesh.normals().data();
  const BoneWeight* weights = mesh.boneWeights().data();
  Vector3* to = vertices.data();
  Vector3* toNormals = normals.data();
  for (size_t i = 0; i < count; ++i) {
    const BoneWeight& w = weights[i];
    Vector3 p{0, 0, 0}, n{0, 0, 0};
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      const float weight = w.weight[k];
      // Must skip the same influences as Posable, whose indices were not checked.
      if (!(weight > 0)) continue;
      const Matrix4x4& m = skin[w.boneIndex[k]];
      p += m.MultiplyPoint3x4(from[i]) * weight;
      if (withNormals) n += m.MultiplyVector(fromNormals[i]) * weight;
      // The sum makes up for weights that do not add up to 1. Weights 0.5 and 0.3 that move x to 2
      // and 4 give 1 + 1.2 = 2.2, and 2.2 / 0.8 = 2.75. Normals are normalised instead, so they
      // need no division.
      sum += weight;
    }
    // A vertex no bone moves (every weight 0) stays where it is.
    to[i] = sum > 0 ? p / sum : from[i];
    if (withNormals) toNormals[i] = sum > 0 ? n.normalized() : fromNormals[i];
  }
}

bool SkinnedMeshRenderer::BakeMesh(Mesh& out) {
  Mesh* mesh = sharedMesh();
  if (!mesh) return false;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  if (mesh->skinned() && Posable(*mesh)) {
    Skin(*mesh, vertices, normals);
  } else {
    vertices = mesh->vertices();
    normals = mesh->normals();
  }
  out.Clear();
  out.set_vertices(std::move(vertices));
  out.set_normals(std::move(normals));
  out.set_uv(mesh->uv());
  out.set_colors(mesh->colors());
  out.set_triangles(mesh->triangles());
  // Posed vertices can lie outside the source mesh's bounds, so these are computed anew.
  out.RecalculateBounds();
  return true;
}

}  // namespace engine
