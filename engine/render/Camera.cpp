/*
 * Keeps a process-wide list of enabled cameras and converts points between world, viewport and
 * screen space. OnEnable and OnDisable maintain the list, so its order is the order of enabling.
 * The conversions are layered: pixelRect supplies the size and aspect that projectionMatrix and
 * ViewportRay need, and the screen conversions wrap the viewport ones. Matrices and rectangles are
 * worked out anew on each call from the current transform and target size.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderLoop.h"
#include "engine/render/RenderTexture.h"

namespace engine {

HOSTWERK_COMPONENT(Camera, Behaviour, Field<Camera>("orthographic", &Camera::orthographic, &Camera::set_orthographic),
                   Field<Camera>("orthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize),
                   Field<Camera>("fieldOfView", &Camera::fieldOfView, &Camera::set_fieldOfView),
                   Field<Camera>("nearClipPlane", &Camera::nearClipPlane, &Camera::set_nearClipPlane),
                   Field<Camera>("farClipPlane", &Camera::farClipPlane, &Camera::set_farClipPlane),
                   Field<Camera>("depth", &Camera::depth, &Camera::set_depth),
                   Field<Camera>("cullingMask", &Camera::cullingMask, &Camera::set_cullingMask),
                   Field<Camera>("backgroundColor", &Camera::backgroundColor, &Camera::set_backgroundColor),
                   Field<Camera>("rect", &Camera::rect, &Camera::set_rect),
                   Field<Camera>("targetTexture", &Camera::targetTexture, &Camera::set_targetTexture));

namespace {
std::vector<Camera*>& enabledCameras() {
  static std::vector<Camera*> list;
  return list;
}
}  // namespace

Camera::Camera() { SetHooks(0); }
Camera::~Camera() = default;

Camera* Camera::main() {
  for (Camera* c : enabledCameras())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

// This is the live list, so enabling or disabling a camera while iterating over it invalidates the
// iterators.
const std::vector<Camera*>& Camera::allCameras() { return enabledCameras(); }

void Camera::OnEnable() {
  // There is no check for duplicates: calls must pair with OnDisable, or the camera would be
  // listed twice.
  enabledCameras().push_back(this);
  ++changeCount_;
  RenderLoop::EnsureHooked();
}

void Camera::set_targetTexture(RenderTexture* t) {
  targetTexture_ = t;
  ++changeCount_;
}

void Camera::Render() { RenderLoop::RenderCamera(*this, true); }

void Camera::OnDisable() {
  auto& list = enabledCameras();
  // The remaining cameras keep their order, which main() depends on to pick the first tagged one.
  // A camera that is not listed leaves the list as it was.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  ++changeCount_;
}

// A rect of {0.5, 0, 0.5, 1} on a 1920x1080 target gives {960, 0, 960, 1080}.
Rect Camera::pixelRect() const {
  const RenderTexture* target = targetTexture_.get();
  const float w = static_cast<float>(target ? target->width() : Screen::width());
  const float h = static_cast<float>(target ? target->height() : Screen::height());
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  // Camera space looks down its negative z axis.
  Matrix4x4 flip;
  flip.Set(2, 2, -1);
  // Unit scale keeps the transform's own scale out of the view. A point 5 units ahead has z 5
  // after the inverse and -5 after the flip.
  return flip * Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  if (orthographic_) {
    // These are half extents: size 5 at aspect 2 covers x from -10 to 10 and y from -5 to 5.
    const float h = orthographicSize_, w = h * aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane_, farClipPlane_);
  }
  return Matrix4x4::Perspective(fieldOfView_, aspect(), nearClipPlane_, farClipPlane_);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
  const Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(p);
  const Vector4 clip = projectionMatrix() * Vector4{v.x, v.y, v.z, 1};
  // In perspective, w is zero for a point in the camera's own plane; the tiny divisor avoids
  // dividing by zero.
  const float w = clip.w != 0 ? clip.w : 1e-20f;
  // Clip -1..1 becomes 0..1, and negating the view z gives a positive distance for points in
  // front.
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -v.z};
}

void Camera::ViewportRay(float vx, float vy, Vector3& origin, Vector3& direction) const {
  const Transform* t = transform();
  const Vector3 pos = t->position(), f = t->forward(), r = t->right(), u = t->up();
  const float nx = vx * 2 - 1, ny = vy * 2 - 1;
  if (orthographic_) {
    const float h = orthographicSize_, w = h * aspect();
    origin = pos + r * (nx * w) + u * (ny * h);
    direction = f;
  } else {
    const float tanHalf = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    origin = pos;
    // The forward part has length 1, so scaling by z reaches depth z. At 60 degrees tanHalf is
    // about 0.577, so the ray at the top edge (vy 1) rises 0.577 per unit of depth.
    direction = f + r * (nx * tanHalf * aspect()) + u * (ny * tanHalf);
  }
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& p) const {
  Vector3 base, perUnit;
  ViewportRay(p.x, p.y, base, perUnit);
  return base + perUnit * p.z;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& p) const {
  const Rect r = pixelRect();
  // z is a distance rather than a pixel value, so it passes through. An axis with no extent reads
  // as 0 instead of dividing by zero.
  return {r.width != 0 ? (p.x - r.x) / r.width : 0, r.height != 0 ? (p.y - r.y) / r.height : 0, p.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& p) const {
  const Rect r = pixelRect();
  return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }
Vector3 Camera::ScreenToWorldPoint(const Vector3& p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

Ray Camera::ViewportPointToRay(const Vector3& p) const {
  Vector3 base, perUnit;
  ViewportRay(p.x, p.y, base, perUnit);
  return Ray(base + perUnit * nearClipPlane_, perUnit);
}

Ray Camera::ScreenPointToRay(const Vector3& p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

}  // namespace engine
