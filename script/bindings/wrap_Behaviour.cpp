// Behaviours for scripts.
#include "engine/core/Behaviour.h"

#include "script/ClassBuilder.h"

// Adds a getter-only isActiveAndEnabled to the saved fields of a behaviour.
HOSTWERK_WRAP(engine::Behaviour) {
  cls.savedFields()  // enabled
      .property("isActiveAndEnabled", &engine::Behaviour::isActiveAndEnabled);
}
