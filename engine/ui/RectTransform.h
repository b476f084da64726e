#pragma once
// The placement of a UI element: a rectangle relative to its parent's rectangle. The anchors
// (fractions of the parent's rectangle) fix the reference the element is placed and sized
// from; the size delta adds to the anchors' span; the anchored position places the pivot
// (a fraction of the element's own rectangle) relative to the anchors' reference point.
//
// Changing what an element's rectangle depends on keeps the anchored positions of it and of
// everything below it; elements whose rectangle changed size hear OnRectTransformDimensionsChange.
#include <array>

#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {

class GameObject;

class RectTransform : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };


  const Vector2& anchorMin() const { return anchorMin_; }
  void set_anchorMin(const Vector2& v);
  const Vector2& anchorMax() const { return anchorMax_; }
  void set_anchorMax(const Vector2& v);
  const Vector2& pivot() const { return pivot_; }
  void set_pivot(const Vector2& v);
  const Vector2& sizeDelta() const { return sizeDelta_; }
  void set_sizeDelta(const Vector2& v);
  // The pivot's place relative to the anchors' reference point.
  Vector2 anchoredPosition() const;
  void set_anchoredPosition(const Vector2& v);
  // The lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const;
  void set_offsetMin(const Vector2& v);
  Vector2 offsetMax() const;
  void set_offsetMax(const Vector2& v);

  // The rectangle in local coordinates (the pivot at the origin).
  Rect rect() const;
  // Bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;

  // Sizes the element along an axis to `size`, keeping its anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the element to one edge of its parent, `inset` from it, `size` long.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // For a driver that sets everything at once (a canvas sizing itself to the screen).
  void SetPlacement(const Vector2& anchorMin, const Vector2& anchorMax, const Vector2& sizeDelta,
                    const Vector2& pivot);

  // The transform of `go` as a RectTransform; a plain one is replaced, keeping its placement.
  static RectTransform* Ensure(GameObject& go);

 protected:
  void ParentChanged() override;

 private:
  // The parent's rectangle, or an empty one when the parent is no RectTransform.
  Rect parentRect() const;
  // The point of the parent's rectangle the anchored position counts from.
  Vector2 anchorReference() const;
  template <class F>
  void ChangeShape(F&& change);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

}  // namespace engine
