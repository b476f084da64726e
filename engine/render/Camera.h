#pragma once
// A camera: what part of the world it sees (perspective or orthographic, clip planes, the
// screen rectangle it draws to) and the conversions between world, viewport and screen points.
// The camera looks along its transform's forward axis; screen points are pixels from the
// lower-left corner, with z the distance in front of the camera along its forward axis.
// With a target texture the camera draws into it instead of the screen, and its pixel
// rectangle and aspect are the texture's. Enabled cameras render every frame by depth
// (RenderLoop.h); Render() draws one pass at once, enabled or not.
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"

namespace engine {

class RenderTexture;

class Camera : public Behaviour {
 public:
  Camera();
  ~Camera() override;

  // The first enabled camera tagged "MainCamera", or null.
  static Camera* main();
  // Enabled cameras, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }
  // Counts changes of any camera's projection, so that cached screen mappings can tell they are stale.
  static uint64_t changeCount() { return changeCount_; }

  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool v) { Set(orthographic_, v); }
  float orthographicSize() const { return orthographicSize_; }
  void set_orthographicSize(float v) { Set(orthographicSize_, v); }
  // Vertical, in degrees.
  float fieldOfView() const { return fieldOfView_; }
  void set_fieldOfView(float v) { Set(fieldOfView_, v); }
  float nearClipPlane() const { return nearClipPlane_; }
  void set_nearClipPlane(float v) { Set(nearClipPlane_, v); }
  float farClipPlane() const { return farClipPlane_; }
  void set_farClipPlane(float v) { Set(farClipPlane_, v); }
  float depth() const { return depth_; }
  void set_depth(float v) { Set(depth_, v); }
  int cullingMask() const { return cullingMask_; }
  void set_cullingMask(int v) { cullingMask_ = v; }
  const Color& backgroundColor() const { return backgroundColor_; }
  void set_backgroundColor(const Color& c) { backgroundColor_ = c; }
  // The viewport as fractions of the screen (of the target texture when there is one).
  const Rect& rect() const { return rect_; }
  void set_rect(const Rect& r) { Set(rect_, r); }
  // Null: the screen. A destroyed texture reads as none.
  RenderTexture* targetTexture() const { return targetTexture_.get(); }
  void set_targetTexture(RenderTexture* t);

  // Renders this camera once now, into its target texture or the screen, whether it is
  // enabled or not. The pass joins this frame's record.
  void Render();

  // The viewport in pixels of the current screen (or target texture).
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
  Matrix4x4 projectionMatrix() const;

  Vector3 WorldToScreenPoint(const Vector3& p) const;
  Vector3 ScreenToWorldPoint(const Vector3& p) const;
  Vector3 WorldToViewportPoint(const Vector3& p) const;
  Vector3 ViewportToWorldPoint(const Vector3& p) const;
  Vector3 ScreenToViewportPoint(const Vector3& p) const;
  Vector3 ViewportToScreenPoint(const Vector3& p) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(const Vector3& p) const;
  Ray ViewportPointToRay(const Vector3& p) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class T>
  void Set(T& field, const T& v) {
    field = v;
    ++changeCount_;
  }
  // The ray through a viewport point, not normalised: origin on the near plane, direction
  // reaching one unit further along the forward axis.
  void ViewportRay(float vx, float vy, Vector3& origin, Vector3& direction) const;

  bool orthographic_ = false;
  float orthographicSize_ = 5;
  float fieldOfView_ = 60;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000;
  float depth_ = 0;
  int cullingMask_ = -1;
  Color backgroundColor_{0.192f, 0.302f, 0.475f, 0};
  Rect rect_{0, 0, 1, 1};
  Ref<RenderTexture> targetTexture_;
  static inline uint64_t changeCount_ = 0;
};

}  // namespace engine
