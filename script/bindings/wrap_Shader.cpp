// Shaders for scripts: an engine object with a name; members pass them between native calls.
#include "engine/render/Shader.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Shader) {}
