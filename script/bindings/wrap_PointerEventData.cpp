// The record of a pointer, and the hits it carries (plain values), for scripts.
#include "engine/ui/PointerEventData.h"

#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "script/ClassBuilder.h"
#include "script/ValueType.h"

// Binds the pointer record of UI events and the raycast hits stored in it. RaycastResult is a
// value type described by this specialization, while PointerEventData is a class based on
// BaseEventData. The record carries two hits, pointerCurrentRaycast and pointerPressRaycast.
template <>
struct script::ValueType<engine::RaycastResult> {
  static constexpr const char* kName = "RaycastResult";
  // A member added to RaycastResult needs an entry here before scripts can see it. The script name
  // is the string, so renaming the C++ member alone doesn't break scripts.
  static constexpr auto kFields = std::make_tuple(
      engine::Field("gameObject", &engine::RaycastResult::gameObject),
      engine::Field("distance", &engine::RaycastResult::distance), engine::Field("index", &engine::RaycastResult::index),
      engine::Field("depth", &engine::RaycastResult::depth),
      engine::Field("sortingOrder", &engine::RaycastResult::sortingOrder),
      engine::Field("worldPosition", &engine::RaycastResult::worldPosition),
      engine::Field("worldNormal", &engine::RaycastResult::worldNormal),
      engine::Field("screenPosition", &engine::RaycastResult::screenPosition));
};

// Left empty as for ContactPoint, since kFields lists the members.
HOSTWERK_BIND_AS(engine::RaycastResult, "RaycastResult") {}

HOSTWERK_BIND_AS(engine::PointerEventData, "PointerEventData") {
  using D = engine::PointerEventData;
  // Data members are bound with field, except hovered, which is readonly; the two cameras are
  // computed by getters. The InputButton numbers are also what InjectPointerDown and
  // InjectPointerUp take, so they must match the engine's enum.
  cls.base<engine::BaseEventData>()
      .field("pointerId", &D::pointerId)
      .field("position", &D::position)
      .field("delta", &D::delta)
      .field("pressPosition", &D::pressPosition)
      .field("scrollDelta", &D::scrollDelta)
      .field("button", &D::button)
      .field("eligibleForClick", &D::eligibleForClick)
      .field("clickCount", &D::clickCount)
      .field("clickTime", &D::clickTime)
      .field("useDragThreshold", &D::useDragThreshold)
      .field("dragging", &D::dragging)
      .field("pointerEnter", &D::pointerEnter)
      .field("pointerPress", &D::pointerPress)
      .field("rawPointerPress", &D::rawPointerPress)
      .field("lastPress", &D::lastPress)
      .field("pointerDrag", &D::pointerDrag)
      .field("pointerCurrentRaycast", &D::pointerCurrentRaycast)
      .field("pointerPressRaycast", &D::pointerPressRaycast)
      .readonly("hovered", &D::hovered)
      .property("enterEventCamera", &D::enterEventCamera)
      .property("pressEventCamera", &D::pressEventCamera)
      .method("IsPointerMoving", &D::IsPointerMoving)
      .method("IsScrolling", &D::IsScrolling)
      .enumeration("InputButton", {{"Left", 0}, {"Right", 1}, {"Middle", 2}});
}
