/*
 * Keeps a graphic's colour, fade and mesh up to date. Changes set a dirty flag and register the
 * graphic with CanvasUpdateRegistry, which later calls Rebuild to do the work. Changes that affect
 * hit testing or draw order also bump the GraphicRegistry count, so its cached lists are rebuilt.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(Graphic, UIBehaviour, Field<Graphic>("color", &Graphic::color, &Graphic::set_color),
                            Field<Graphic>("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget));

Color32 Graphic::ToColor32(const Color& c) {
  // Clamping first keeps the result within 0 to 255; 0.5 gives 127.5, which rounds to 128.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

void Graphic::OnAttach() { RectTransform::Ensure(*gameObject()); }

void Graphic::set_color(const Color& c) {
  if (color_ == c) return;
  color_ = c;
  SetVerticesDirty();
}

void Graphic::set_raycastTarget(bool v) {
  if (raycastTarget_ == v) return;
  raycastTarget_ = v;
  GraphicRegistry::Changed();
}

Canvas* Graphic::canvas() const {
  // The search starts at the graphic's own object and passes over disabled canvases.
  for (Transform* t = transform(); t; t = t->parent())
    for (auto& c : t->gameObject()->components())
      if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && !cv->destroyed() && cv->isActiveAndEnabled()) return cv;
  return nullptr;
}

Transform* Graphic::elementTransform() const { return transform(); }

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
  // Nothing is recorded while inactive; OnEnable marks everything dirty again, so the change is
  // picked up then.
  if (!IsActive()) return;
  verticesDirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetMaterialDirty() {
  if (!IsActive()) return;
  materialDirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetLayoutDirty() {}  // no layout groups: nothing sizes graphics from their content

void Graphic::Rebuild(CanvasUpdate stage) {
  // Other stages leave the flags set, so the work waits for PreRender.
  if (stage != CanvasUpdate::PreRender) return;
  if (verticesDirty_) {
    UpdateGeometry();
    verticesDirty_ = false;
  }
  if (materialDirty_) {
    UpdateMaterial();
    materialDirty_ = false;
  }
}

void Graphic::UpdateGeometry() {
  mesh_.Clear();
  // A negative width or height leaves the mesh empty, while a zero size still reaches
  // OnPopulateMesh.
  if (rectTransform() && rectTransform()->rect().width >= 0 && rectTransform()->rect().height >= 0) OnPopulateMesh(mesh_);
  ++meshBuilds_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  const Rect r = rectTransform()->rect();
  vh.AddQuad({r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, ToColor32(drawColor()));
}

// One refusing filter on the way up to the root is enough to reject the hit. Destroyed or disabled
// filters have no say.
bool Graphic::Raycast(const Vector2& screenPoint, Camera* eventCamera) {
  if (!isActiveAndEnabled()) return false;
  for (Transform* t = transform(); t; t = t->parent())
    for (auto& c : t->gameObject()->components()) {
      if (c->destroyed()) continue;
      auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get());
      if (!filter) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
      if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    }
  return true;
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
  if (!useRGB && !useAlpha) return;
  Color to = target;
  // Channels left out of the fade keep their present value as the target, so the tween does not
  // move them.
  if (!useRGB) to = {fadeColor_.r, fadeColor_.g, fadeColor_.b, target.a};
  if (!useAlpha) to.a = fadeColor_.a;
  // With no duration or no active graphic the end colour is set at once. This also keeps Update
  // from dividing by zero.
  if (duration <= 0 || !IsActive()) {
    fade_.active = false;
    fadeColor_ = to;
    SetHooks(0);
    SetVerticesDirty();
    return;
  }
  // A new fade replaces a running one and starts from the colour reached so far, so there is no
  // jump.
  fade_ = {fadeColor_, to, duration, 0, ignoreTimeScale, true};
  SetHooks(kUpdate);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  CrossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::Update() {
  if (!fade_.active) {
    SetHooks(0);
    return;
  }
  fade_.elapsed += fade_.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
  // Capped at 1 so a long frame cannot overshoot. Fading alpha from 1 to 0 over 2 seconds, 0.5
  // seconds elapsed gives t = 0.25 and alpha 0.75.
  const float t = std::min(1.0f, fade_.elapsed / fade_.duration);
  fadeColor_ = Color::Lerp(fade_.from, fade_.to, t);
  SetVerticesDirty();
  if (t >= 1) {
    fade_.active = false;
    SetHooks(0);
  }
}

void Graphic::OnEnable() {
  GraphicRegistry::Changed();
  CanvasUpdateRegistry::EnsureHooked();
  SetAllDirty();
}

void Graphic::OnDisable() {
  GraphicRegistry::Changed();
  // Takes the graphic out of the pending rebuilds, so the registry does not hold on to a disabled
  // one.
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
  depth_ = -1;
}

void Graphic::OnDestroy() { CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this); }

void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

void Graphic::OnTransformParentChanged() {
  // A new parent can mean another canvas, draw order or set of raycast filters.
  GraphicRegistry::Changed();
  SetAllDirty();
}

}  // namespace engine
