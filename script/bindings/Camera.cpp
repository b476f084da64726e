// Cameras for scripts.
#include "engine/render/Camera.h"

#include "script/ClassBuilder.h"

namespace {
using engine::Camera;
}  // namespace

// Binds the camera to scripts on top of Behaviour, so members bound for Behaviour and its own
// bases are not repeated here. The chain hands the builder pointers to the engine's accessors, so
// a script's read or write runs the getter or setter instead of touching a stored field. main,
// allCameras and allCamerasCount are lambdas without a camera parameter, because they call static
// functions and belong to the class, not to one camera. Entries with a getter alone, such as
// pixelRect and aspect, give the script no setter to write through.
HOSTWERK_BIND_AS(engine::Camera, "Camera") {
  cls.base<engine::Behaviour>()
      .property("main", [] { return Camera::main(); })
      .property("allCameras", [] { return Camera::allCameras(); })
      .property("allCamerasCount", [] { return Camera::allCamerasCount(); })
      .property("orthographic", &Camera::orthographic, &Camera::set_orthographic)
      .property("orthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize)
      .property("fieldOfView", &Camera::fieldOfView, &Camera::set_fieldOfView)
      .property("nearClipPlane", &Camera::nearClipPlane, &Camera::set_nearClipPlane)
      .property("farClipPlane", &Camera::farClipPlane, &Camera::set_farClipPlane)
      .property("depth", &Camera::depth, &Camera::set_depth)
      .property("cullingMask", &Camera::cullingMask, &Camera::set_cullingMask)
      .property("backgroundColor", &Camera::backgroundColor, &Camera::set_backgroundColor)
      .property("rect", &Camera::rect, &Camera::set_rect)
      .property("pixelRect", &Camera::pixelRect)
      .property("pixelWidth", &Camera::pixelWidth)
      .property("pixelHeight", &Camera::pixelHeight)
      .property("aspect", &Camera::aspect)
      .method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .method("ScreenPointToRay", &Camera::ScreenPointToRay)
      .method("ViewportPointToRay", &Camera::ViewportPointToRay);
}
