// Mesh filters for scripts: the mesh of their object.
#include "engine/render/MeshFilter.h"

#include "engine/render/Mesh.h"
#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::MeshFilter) {
  using engine::MeshFilter;
  cls.savedFields()  // sharedMesh
      .property("mesh", &MeshFilter::mesh, &MeshFilter::set_mesh);
}
