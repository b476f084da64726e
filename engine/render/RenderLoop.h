#pragma once
// The frame loop's rendering: every enabled camera by depth, then the screen-overlay
// canvases, each gathered and sorted into a CameraPass (FrameRecord.h) for the installed
// render backend. Runs in the render phase of Player::Step; Camera::Render draws one camera
// at any time.
namespace engine {

class Camera;

class RenderLoop {
 public:
  // Installs the render hook of the frame loop when it is missing (cameras and canvases call
  // it when they are enabled).
  static void EnsureHooked();
  // The frame's rendering now (what the hook does).
  static void RenderFrame();
  // One pass of `camera` now, enabled or not; into its target texture when it has one.
  static void RenderCamera(Camera& camera, bool explicitRender);
};

}  // namespace engine
