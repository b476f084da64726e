// Tweens for scripts: their saved run (from, to, delay, duration, method) and playing it.
#include "engine/tween/Tween.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Tween) {
  cls.savedFields()
      .method("Play", &engine::Tween::Play)
      .method("ResetToBeginning", &engine::Tween::ResetToBeginning)
      .property("running", &engine::Tween::running);
}
