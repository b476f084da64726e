// Position tweens for scripts.
#include "engine/tween/PositionTween.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::PositionTween) { cls.method("Begin", &engine::PositionTween::Begin); }
