#pragma once
// An invisible UI element whose tap area is the polygon collider on its object: it draws
// nothing, and takes a hit only where the pointer meets the polygon, inside its rectangle.
// Through a camera the pointer's ray is met with the element's plane; on an overlay canvas
// (no camera) the screen point is the world point. Without a collider it is never hit.
#include "engine/core/Object.h"
#include "engine/ui/Image.h"

namespace engine {
class PolygonCollider2D;
}

class UIPolygon : public engine::Image {
 public:
  // The collider on the same object, looked up on first use (and again while there is none).
  engine::PolygonCollider2D* polygon();

  bool IsRaycastLocationValid(const engine::Vector2& screenPoint, engine::Camera* eventCamera) override;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  engine::Ref<engine::PolygonCollider2D> _polygon;
};
