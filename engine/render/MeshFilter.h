#pragma once
// Holds the mesh of its object; the object's MeshRenderer draws it.
#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
 public:
  // Null when none is set or the mesh was destroyed.
  Mesh* sharedMesh() const { return sharedMesh_.get(); }
  void set_sharedMesh(Mesh* m) { sharedMesh_ = m; }
  // The same mesh: this engine makes no per-object copy of a mesh.
  Mesh* mesh() const { return sharedMesh(); }
  void set_mesh(Mesh* m) { set_sharedMesh(m); }

 private:
  Ref<Mesh> sharedMesh_;
};

}  // namespace engine
