/*
 * Scales a camera's size or field of view once per enabling, always from the value captured in
 * originValue, so repeated fits do not add up.
 */
#include "framework/ui/ZBUICamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ZBUICamera, engine::Behaviour);

HOSTWERK_WRAP(ZBUICamera, script::TestOnly) {
  cls.method("init", &ZBUICamera::init)
      .property("originValue", &ZBUICamera::authoredValue)
      .constant("DESIGN_RESOLUTION_WIDTH", ZBUICamera::DESIGN_RESOLUTION_WIDTH)
      .constant("DESIGN_RESOLUTION_HEIGHT", ZBUICamera::DESIGN_RESOLUTION_HEIGHT)
      .constant("DESIGN_RATE", ZBUICamera::DESIGN_RATE);
}

void ZBUICamera::init(engine::Camera* camera) {
  if (!camera) return;
  originValue = camera->orthographic() ? camera->orthographicSize() : camera->fieldOfView();
}

void ZBUICamera::OnEnable() {
  if (engine::Camera* camera = gameObject()->GetComponent<engine::Camera>()) {
    // -1 marks a value not captured yet; an earlier call of init is kept.
    if (originValue == -1) init(camera);
    const int w = engine::Screen::width(), h = engine::Screen::height();
    if (w > 0 && h > 0) {
      // For example, a 1024 by 768 screen gives 1.333 / 1.778 = 0.75, so an authored size of 5
      // becomes 3.75.
      const float value = static_cast<float>(w) / static_cast<float>(h) / DESIGN_RATE * originValue;
      if (camera->orthographic())
        camera->set_orthographicSize(value);
      else
        camera->set_fieldOfView(value);
    }
  }
  // Switched off even when nothing was fitted, so the next enabling runs this again.
  set_enabled(false);
}
