#pragma once
// Fits a UI camera to the screen's aspect ratio: each time it is enabled it scales the
// camera's authored orthographic size (or vertical field of view) by the screen's ratio over
// the design ratio, then disables itself. The authored value is captured on the first
// enabling, so enabling again after the screen changed applies the new ratio to the authored
// value, never to the last fitted one. A screen without area changes nothing.
#include "engine/core/Behaviour.h"

namespace engine {
class Camera;
}

class ZBUICamera : public engine::Behaviour {
 public:
  static constexpr float DESIGN_RESOLUTION_WIDTH = 1024;
  static constexpr float DESIGN_RESOLUTION_HEIGHT = 576;
  static constexpr float DESIGN_RATE = DESIGN_RESOLUTION_WIDTH / DESIGN_RESOLUTION_HEIGHT;

  ZBUICamera() { SetHooks(0); }

  // Captures the camera's orthographic size (orthographic) or field of view (perspective) as
  // the authored value. Null: nothing.
  void init(engine::Camera* camera);
  void OnEnable() override;

  float authoredValue() const { return originValue; }  // -1 until captured

 private:
  float originValue = -1;
};
