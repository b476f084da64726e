// Rotation tweens for scripts.
#include "engine/tween/RotationTween.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::RotationTween) { cls.method("Begin", &engine::RotationTween::Begin); }
