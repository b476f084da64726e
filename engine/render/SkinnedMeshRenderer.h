#pragma once
// Draws a mesh deformed by a skeleton of bones (transforms of the same object tree).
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

 private:
  Ref<Mesh> sharedMesh_;
  Ref<Transform> rootBone_;
  std::vector<Ref<Transform>> bones_;
};

}  // namespace engine
