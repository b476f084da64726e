// Mesh renderers for scripts: a renderer and nothing more.
#include "engine/render/MeshRenderer.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::MeshRenderer) {}
