// The base of the UI components for scripts.
#include "engine/ui/UIBehaviour.h"

#include "engine/ui/RectTransform.h"
#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::UIBehaviour) {
  cls.method("IsActive", &engine::UIBehaviour::IsActive)
      .method("IsDestroyed", &engine::UIBehaviour::IsDestroyed)
      .property("rectTransform", &engine::UIBehaviour::rectTransform);
}
