#pragma once
// The UI event system: takes pointer, scroll, submit and cancel input (injected by the
// player or a test), hit-tests the canvases' graphics and sends the UI events to the objects
// hit, once a frame at the frame's beginning, in the order the input came.
//
// Per pointer: a press sends down (and, to a draggable object, initialize-potential-drag);
// moving the pressed pointer past the drag threshold begins a drag, and each later move
// drags; a release sends up, then click when it is released over what took the press, then
// end drag. A drag taken by another object than the one that took the press ends the press
// at once (up, and no click). Entering and leaving objects sends exit, then enter. A press
// selects the object (the nearest one upward that takes selection); submit and cancel go to
// the selected object. Touches (pointer ids from 0) are over something only while pressed;
// the mouse (ids below 0) hovers without a press. Input for a pointer never pressed (a
// release, or the move of a touch) is ignored.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class EventSystem : public Behaviour {
 public:
  using InputButton = PointerEventData::InputButton;
  static constexpr int kMousePointer = -1;

  EventSystem();
  ~EventSystem() override;

  // The last enabled event system, or null.
  static EventSystem* current();
  // The current one, made on an object of its own when there is none.
  static EventSystem* EnsureCurrent();

  // Pixels a pressed pointer moves before a drag begins.
  int pixelDragThreshold() const { return pixelDragThreshold_; }
  void set_pixelDragThreshold(int px) { pixelDragThreshold_ = px < 0 ? 0 : px; }
  bool sendNavigationEvents() const { return sendNavigationEvents_; }
  void set_sendNavigationEvents(bool v) { sendNavigationEvents_ = v; }

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  GameObject* firstSelectedGameObject() const { return firstSelected_.get(); }
  void set_firstSelectedGameObject(GameObject* go);
  bool alreadySelecting() const { return selecting_; }
  // Deselects the old selection and selects `go` (null: none).
  void SetSelectedGameObject(GameObject* go, BaseEventData* data = nullptr);
  // Whether a pointer (the mouse by default) is over a UI object.
  bool IsPointerOverGameObject(int pointerId = kMousePointer) const;
  // Every hit at the pointer's position, the top one first.
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
  // The record of a pointer, or null when it never had input.
  PointerEventData* GetPointerEventData(int pointerId) const;

  // Input, handled at the next frame's beginning (or by Process).
  void InjectPointerDown(int pointerId, const Vector2& position, InputButton button = InputButton::Left);
  void InjectPointerMove(int pointerId, const Vector2& position);
  void InjectPointerUp(int pointerId, const Vector2& position, InputButton button = InputButton::Left);
  void InjectScroll(const Vector2& position, const Vector2& delta, int pointerId = kMousePointer);
  void InjectSubmit();
  void InjectCancel();
  // A press and release at one point.
  void InjectTap(int pointerId, const Vector2& position);
  size_t pendingInput() const { return queue_.size(); }
  // Handles the input queued so far.
  void Process();

  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class Kind { Down, Move, Up, Scroll, Submit, Cancel };
  struct Input {
    Kind kind;
    int pointerId;
    Vector2 position;
    Vector2 delta;
    InputButton button;
  };
  static bool IsTouch(int pointerId) { return pointerId >= 0; }
  PointerEventData* Pointer(int pointerId, bool create);
  void Handle(const Input& in);
  void Locate(PointerEventData& data, const Vector2& position);
  void MoveTo(PointerEventData& data, const Vector2& position);
  void Press(PointerEventData& data);
  void Release(PointerEventData& data);
  void Drag(PointerEventData& data);
  void ExitAndEnter(PointerEventData& data, GameObject* newEnter);
  void Scroll(const Input& in);

  int pixelDragThreshold_ = 10;
  bool sendNavigationEvents_ = true;
  bool selecting_ = false;
  Ref<GameObject> selected_;
  Ref<GameObject> firstSelected_;
  std::vector<std::shared_ptr<PointerEventData>> pointers_;
  std::shared_ptr<BaseEventData> baseData_;
  std::vector<Input> queue_;
  std::vector<Input> running_;
  int hook_ = 0;
};

}  // namespace engine
