/*
 * Lists sharedMesh, read and written through its accessors, as the component's field.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(MeshFilter, Component, Field<MeshFilter>("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::set_sharedMesh));

}  // namespace engine
