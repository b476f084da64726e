/*
 * Sets the alpha hit-test threshold on the object's Image once, in Awake; an object without an
 * Image gets an error in the log and stays as it was.
 */
#include "framework/ui/UIIrregularButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(UIIrregularButton, engine::Behaviour);

HOSTWERK_WRAP(UIIrregularButton, script::TestOnly) {}

void UIIrregularButton::Awake() {
  engine::Image* image = gameObject()->GetComponent<engine::Image>();
  if (!image) {
    engine::Log::Error("UIIrregularButton " + gameObject()->name() + ": the object has no Image");
    return;
  }
  image->set_alphaHitTestMinimumThreshold(kAlphaThreshold);
}
