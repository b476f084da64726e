// Skinned mesh renderers for scripts: their mesh and bones.
#include "engine/render/SkinnedMeshRenderer.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::SkinnedMeshRenderer) { cls.savedFields(); }  // sharedMesh, rootBone, bones
