#pragma once
// Base of what a canvas draws: a colour, a rectangle, a mesh built from them, and the
// pointer hit test. Marking a graphic dirty registers it for the next canvas update, which
// rebuilds its mesh. A cross-fade tweens the colour the graphic is drawn with (its colour
// times the fade colour) without changing `color`.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;

// A component that can refuse hits on its object's graphics (and those below it).
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) = 0;
};

class Graphic : public UIBehaviour, public ICanvasElement {
 public:
  Graphic();
  ~Graphic() override;

  const Color& color() const { return color_; }
  void set_color(const Color& c);
  bool raycastTarget() const { return raycastTarget_; }
  void set_raycastTarget(bool v);

  // The nearest canvas upward, or null.
  Canvas* canvas() const;
  // Draw order in its canvas (set by the canvas's graphic list), -1 when not drawn.
  int depth() const { return depth_; }
  void set_depth(int d) { depth_ = d; }  // by the canvas's graphic list

  // What the cross-fades set: the colour the graphic is drawn with is color() times this.
  const Color& fadeColor() const { return fadeColor_; }
  Color drawColor() const { return color_ * fadeColor_; }
  static Color32 ToColor32(const Color& c);
  float GetAlpha() const { return fadeColor_.a; }
  // Tweens the fade alpha to `alpha` over `duration` seconds of scaled (or, with
  // ignoreTimeScale, unscaled) time; 0 seconds sets it at once.
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);

  void SetAllDirty();
  void SetVerticesDirty();
  void SetMaterialDirty();
  void SetLayoutDirty();
  bool verticesDirty() const { return verticesDirty_; }

  // The last built mesh.
  const VertexHelper& mesh() const { return mesh_; }
  int meshBuilds() const { return meshBuilds_; }

  // Whether a pointer at `screenPoint` hits this graphic's object, as far as the raycast
  // filters of its object and those above it say (the rectangle is tested by the caller).
  virtual bool Raycast(const Vector2& screenPoint, Camera* eventCamera);

  // ICanvasElement
  void Rebuild(CanvasUpdate stage) override;
  Transform* elementTransform() const override;
  bool IsElementDestroyed() const override { return destroyed(); }
  Object* elementObject() override { return this; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnRectTransformDimensionsChange() override;
  void OnTransformParentChanged() override;

 protected:
  void OnAttach() override;
  // Builds the mesh: by default one quad over the rectangle in the graphic's colour.
  virtual void OnPopulateMesh(VertexHelper& vh);
  virtual void UpdateGeometry();
  virtual void UpdateMaterial() {}

 private:
  struct Fade {
    Color from, to;
    float duration = 0, elapsed = 0;
    bool unscaled = false, active = false;
  };

  Color color_ = Color::white();
  Color fadeColor_ = Color::white();
  bool raycastTarget_ = true;
  bool verticesDirty_ = false;
  bool materialDirty_ = false;
  int depth_ = -1;
  int meshBuilds_ = 0;
  Fade fade_;
  VertexHelper mesh_;
};

}  // namespace engine
