// Colliders for scripts, as contact events hand them over.
#include "engine/physics/Collider.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Collider) { cls.savedFields(); }  // enabled, isTrigger
