#pragma once
// Draws a mesh deformed by a skeleton of bones (transforms of the same object tree).
#include <cstdint>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class SkinnedMeshRenderer final : public Renderer {
 public:

  Mesh* sharedMesh() const { return sharedMesh_.get(); }
  void set_sharedMesh(Mesh* m) { sharedMesh_ = m; }
  Mesh* drawnMesh() const override { return sharedMesh(); }
  Transform* rootBone() const { return rootBone_.get(); }
  void set_rootBone(Transform* t) { rootBone_ = t; }
  std::vector<Transform*> bones() const;
  void set_bones(const std::vector<Transform*>& bones);

  // The mesh as its bones pose it now, in this renderer's local space, written into `out` as a
  // static copy: vertices, normals, uv, colours and triangles, no skinning data. A mesh
  // without bone weights is copied as it is. One whose weights name a bone that `bones` or
  // the bind poses lack, or a destroyed bone, is copied unposed, with one warning for this
  // renderer. False, leaving `out` as it was, when there is no mesh.
  bool BakeMesh(Mesh& out);

 private:
  Ref<Mesh> sharedMesh_;
  Ref<Transform> rootBone_;
  std::vector<Ref<Transform>> bones_;
  // Whether every weighted bone of `mesh` is there (warns once when not).
  bool Posable(const Mesh& mesh);
  void Skin(const Mesh& mesh, std::vector<Vector3>& vertices, std::vector<Vector3>& normals);

  std::vector<Matrix4x4> skin_;
  std::vector<uint8_t> usable_;  // per bone: there to pose with  // per bone, from the mesh's bind pose into local space
  bool warnedBones_ = false;
};

}  // namespace engine
