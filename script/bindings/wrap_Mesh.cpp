// Meshes for scripts: what they hold, to read.
#include "engine/render/Mesh.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Mesh) {
  using engine::Mesh;
  cls.property("vertexCount", &Mesh::vertexCount)
      .property("vertices", &Mesh::vertices)
      .property("normals", &Mesh::normals)
      .property("uv", &Mesh::uv)
      .property("colors", &Mesh::colors)
      .property("triangles", &Mesh::triangles);
}
