// Box colliders for scripts.
#include "engine/physics/BoxCollider.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::BoxCollider) { cls.savedFields(); }  // center, size
