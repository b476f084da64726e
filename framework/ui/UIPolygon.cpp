/*
 * Limits pointer hits on an Image to a polygon collider on the same object and draws nothing
 * itself. IsRaycastLocationValid turns the screen point into a world point on the element's plane
 * and asks the collider that polygon() has cached.
 */
#include "framework/ui/UIPolygon.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/render/Camera.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(UIPolygon, engine::Image);

HOSTWERK_WRAP(UIPolygon, script::TestOnly) { cls.method("IsRaycastLocationValid", &UIPolygon::IsRaycastLocationValid); }

engine::PolygonCollider2D* UIPolygon::polygon() {
  if (!_polygon) _polygon = gameObject()->GetComponent<engine::PolygonCollider2D>();
  return _polygon.get();
}

bool UIPolygon::IsRaycastLocationValid(const engine::Vector2& screenPoint, engine::Camera* eventCamera) {
  engine::PolygonCollider2D* collider = polygon();
  if (!collider) return false;
  engine::Vector3 world;
  if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rectTransform(), screenPoint, eventCamera,
                                                                        world))
    return false;
  return collider->OverlapPoint(world);
}

// Emptying the mesh is what makes the element invisible; the hit test does not depend on it.
void UIPolygon::OnPopulateMesh(engine::VertexHelper& vh) { vh.Clear(); }
