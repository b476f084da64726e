// Cameras for scripts.
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"

#include "script/ClassBuilder.h"

namespace {
using engine::Camera;
}  // namespace

// Binds a camera's saved fields, its pixel measures, the list of cameras and the conversions
// between coordinate spaces. World, screen and viewport points convert in both directions for each
// pair of spaces, and rays start from a screen or a viewport point.
HOSTWERK_WRAP(engine::Camera) {
  // The getters for main, allCameras and allCamerasCount take no camera, as they ask the class and
  // not an instance. The pixel measures and aspect are read-only.
  cls.savedFields()  // orthographic, orthographicSize, fieldOfView, clip planes, depth, cullingMask, ..., targetTexture
      .property("main", [] { return Camera::main(); })
      .property("allCameras", [] { return Camera::allCameras(); })
      .property("allCamerasCount", [] { return Camera::allCamerasCount(); })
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
      .method("ViewportPointToRay", &Camera::ViewportPointToRay)
      .method("Render", &Camera::Render);
}
