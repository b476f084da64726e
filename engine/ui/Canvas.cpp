/*
 * Keeps the list of enabled canvases and fits the root screen canvases to the screen or their
 * camera. OnEnable and OnDisable maintain the list; UpdatePlacements walks it and sets each root's
 * rect, then its position, rotation and scale. A nested canvas takes its event camera and overlay
 * state from the outermost enabled canvas above it. Changes of mode, order, camera, distance or
 * scale are reported to GraphicRegistry.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderLoop.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

HOSTWERK_COMPONENT(Canvas, Behaviour, Field<Canvas>("renderMode", &Canvas::renderMode, &Canvas::set_renderMode),
                   Field<Canvas>("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder),
                   Field<Canvas>("sortingLayerName", &Canvas::sortingLayerName, &Canvas::set_sortingLayerName),
                   Field<Canvas>("worldCamera", &Canvas::worldCamera, &Canvas::set_worldCamera),
                   Field<Canvas>("planeDistance", &Canvas::planeDistance, &Canvas::set_planeDistance),
                   Field<Canvas>("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor));

namespace {
// Built on first use, so it does not depend on the order of static initialisation. It holds plain
// pointers, which OnDisable must take out again.
std::vector<Canvas*>& enabledCanvases() {
  static std::vector<Canvas*> list;
  return list;
}

// The tolerance is absolute up to a magnitude of 1 and relative beyond it: 0.0001 around 0.5, but
// 0.1 around 1000.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a)); }
bool Near(const Vector3& a, const Vector3& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
bool Near(const Vector2& a, const Vector2& b) { return Near(a.x, b.x) && Near(a.y, b.y); }
// A quaternion and its negative are the same rotation, hence the absolute value of the dot
// product.
bool Near(const Quaternion& a, const Quaternion& b) {
  return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1 - 1e-6f;
}
}  // namespace

Canvas::Canvas() { SetHooks(0); }
Canvas::~Canvas() = default;

void Canvas::OnAttach() { RectTransform::Ensure(*gameObject()); }

void Canvas::set_renderMode(RenderMode m) {
  renderMode_ = m;
  GraphicRegistry::Changed();
}
void Canvas::set_sortingOrder(int o) {
  sortingOrder_ = o;
  GraphicRegistry::Changed();
}
void Canvas::set_worldCamera(Camera* c) {
  worldCamera_ = c;
  GraphicRegistry::Changed();
}
void Canvas::set_planeDistance(float d) {
  planeDistance_ = d;
  GraphicRegistry::Changed();
}
void Canvas::set_scaleFactor(float s) {
  // Written as a negation so that NaN is refused too; UpdatePlacement divides by this value.
  if (!(s > 0)) return;
  scaleFactor_ = s;
  GraphicRegistry::Changed();
}

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Canvas* Canvas::rootCanvas() const {
  const Canvas* top = this;
  // The walk goes on to the top and each match replaces the last, so the outermost canvas wins.
  // Disabled canvases are skipped, so one below a disabled parent canvas can act as root.
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject()->components())
      if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && !cv->destroyed() && cv->isActiveAndEnabled()) top = cv;
  return const_cast<Canvas*>(top);
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  switch (root->renderMode_) {
    case RenderMode::ScreenSpaceOverlay:
      return nullptr;
    case RenderMode::ScreenSpaceCamera:
      return root->worldCamera_.get();
    case RenderMode::WorldSpace:
      return root->worldCamera_ ? root->worldCamera_.get() : Camera::main();
  }
  return nullptr;
}

bool Canvas::isOverlay() const {
  const Canvas* root = rootCanvas();
  // A camera canvas without a camera counts as an overlay, matching UpdatePlacement, which then
  // sizes it to the screen in pixels.
  return root->renderMode_ == RenderMode::ScreenSpaceOverlay ||
         (root->renderMode_ == RenderMode::ScreenSpaceCamera && !root->worldCamera_);
}

const std::vector<Canvas*>& Canvas::active() { return enabledCanvases(); }

void Canvas::OnEnable() {
  enabledCanvases().push_back(this);
  GraphicRegistry::Changed();
  CanvasUpdateRegistry::EnsureHooked();
  RenderLoop::EnsureHooked();
}

void Canvas::OnDisable() {
  auto& list = enabledCanvases();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  GraphicRegistry::Changed();
}

void Canvas::UpdatePlacements() {
  auto& list = enabledCanvases();
  // Indexed, with the size read again each time, because a canvas enabled during the walk may
  // reallocate the list.
  for (size_t i = 0; i < list.size(); ++i)
    if (Canvas* c = list[i]; !c->destroyed() && c->isRootCanvas()) c->UpdatePlacement();
}

void Canvas::ForceUpdateCanvases() { CanvasUpdateRegistry::ForceUpdateCanvases(); }

// A screen canvas is sized to the screen in canvas units and placed where it covers it:
// in pixels for an overlay, in front of the camera otherwise. Only what differs is set, so
// a still screen leaves every transform untouched.
void Canvas::UpdatePlacement() {
  RectTransform* rt = rectTransform();
  if (!rt || renderMode_ == RenderMode::WorldSpace) return;
  Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera_.get() : nullptr;
  const Rect screen = cam ? cam->pixelRect()
                          : Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  float scale = scaleFactor_;
  if (auto* scaler = gameObject()->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled()) {
    scale = scaler->ComputeScaleFactor({screen.width, screen.height}, Screen::dpi());
    // Catches zero, negative and NaN results before the divisions below.
    if (!(scale > 0)) scale = 1;
    if (!Near(scale, scaleFactor_)) {
      scaleFactor_ = scale;
      GraphicRegistry::Changed();
    }
  }
  // A screen 1920 wide at scale 2 gives a canvas 960 units wide, each unit covering 2 pixels.
  const Vector2 size{screen.width / scale, screen.height / scale};
  // With both anchors at one point, sizeDelta is the full size whatever the parent's rect is.
  if (!Near(rt->sizeDelta(), size) || !Near(rt->anchorMin(), Vector2{}) || !Near(rt->anchorMax(), Vector2{}) ||
      !Near(rt->pivot(), Vector2{0.5f, 0.5f}))
    rt->SetPlacement({0, 0}, {0, 0}, size, {0.5f, 0.5f});

  Vector3 position;
  Quaternion rotation;
  float worldScale = scale;
  if (cam) {
    const Transform* ct = cam->transform();
    position = ct->position() + ct->forward() * planeDistance_;
    rotation = ct->rotation();
    // The height the camera sees at the canvas's distance. With orthographicSize 5, 1000 pixels of
    // height and scale 2, it is 10, so worldScale is 2 * 10 / 1000 = 0.02; the canvas is 500 units
    // high, and 500 * 0.02 fills those 10.
    const float worldHeight = cam->orthographic()
                                  ? 2 * cam->orthographicSize()
                                  : 2 * planeDistance_ * std::tan(cam->fieldOfView() * Mathf::Deg2Rad * 0.5f);
    worldScale = screen.height > 0 ? scale * worldHeight / screen.height : 1;
  } else {
    // The pivot is the centre, so the canvas sits at the middle of the screen: (960, 540) for 1920
    // x 1080.
    position = {screen.width / 2, screen.height / 2, 0};
  }
  if (!Near(rt->position(), position)) rt->set_position(position);
  if (!Near(rt->rotation(), rotation)) rt->set_rotation(rotation);
  // Only a local scale can be set, so the parent's scale is divided out: 0.02 under a parent
  // scaled by 2 becomes 0.01. A zero axis is left undivided, which avoids an infinite scale.
  const Vector3 parentScale = rt->parent() ? rt->parent()->lossyScale() : Vector3::one();
  auto div = [](float a, float b) { return b != 0 ? a / b : a; };
  const Vector3 local{div(worldScale, parentScale.x), div(worldScale, parentScale.y), div(worldScale, parentScale.z)};
  if (!Near(rt->localScale(), local)) rt->set_localScale(local);
}

}  // namespace engine
