#pragma once
// The record of one pointer (a mouse button or a touch), kept by the event system and reused
// for every event of that pointer: where it is and was pressed, what it is over, presses
// and drags in progress.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class Camera;
class GameObject;

class PointerEventData : public BaseEventData {
 public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };
  enum class FramePressState { Pressed = 0, Released = 1, PressedAndReleased = 2, NotChanged = 3 };

  using BaseEventData::BaseEventData;

  int pointerId = -1;  // mouse buttons below 0, touches from 0
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  InputButton button = InputButton::Left;
  bool eligibleForClick = false;
  int clickCount = 0;
  float clickTime = 0;
  bool useDragThreshold = true;
  bool dragging = false;
  bool pressed = false;  // down and not yet up

  Ref<GameObject> pointerEnter;
  Ref<GameObject> pointerPress;     // what took the press (or would take the click)
  Ref<GameObject> rawPointerPress;  // what was hit by the press
  Ref<GameObject> lastPress;
  Ref<GameObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  // Every object the pointer is inside, from the deepest up.
  std::vector<Ref<GameObject>> hovered;

  Camera* enterEventCamera() const { return pointerCurrentRaycast.eventCamera.get(); }
  Camera* pressEventCamera() const { return pointerPressRaycast.eventCamera.get(); }
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
  bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0; }

  GameObject* enterObject() const { return pointerEnter.get(); }
  GameObject* pressObject() const { return pointerPress.get(); }
  GameObject* rawPressObject() const { return rawPointerPress.get(); }
  GameObject* dragObject() const { return pointerDrag.get(); }
  GameObject* currentRaycastObject() const { return pointerCurrentRaycast.gameObject.get(); }
};

}  // namespace engine
