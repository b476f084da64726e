#pragma once
// Turns the UI events of one object into calls of callbacks that scripts assign: each
// callback gets the listener's own object and the event's data. For its eleven events the
// listener calls its fields instead of the trigger's entries; the trigger's other events
// keep their entries.
#include <functional>
#include <memory>

#include "engine/ui/EventTrigger.h"
#include "engine/ui/PointerEventData.h"

class UIEventListener : public engine::EventTrigger {
 public:
  using VoidPointerDelegate = std::function<void(engine::GameObject* go, std::shared_ptr<engine::PointerEventData> eventData)>;
  using VoidBaseDelegate = std::function<void(engine::GameObject* go, std::shared_ptr<engine::BaseEventData> eventData)>;


  // The object's listener, added when it has none.
  static UIEventListener* Get(engine::GameObject* go);

  VoidPointerDelegate onClick;
  VoidPointerDelegate onDown;
  VoidPointerDelegate onUp;
  VoidPointerDelegate onEnter;
  VoidPointerDelegate onExit;
  VoidBaseDelegate onSelect;
  VoidBaseDelegate onCancel;
  VoidPointerDelegate onScroll;
  VoidPointerDelegate onBeginDrag;
  VoidPointerDelegate onDrag;
  VoidPointerDelegate onEndDrag;

  void OnPointerClick(engine::PointerEventData& eventData) override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnPointerEnter(engine::PointerEventData& eventData) override;
  void OnPointerExit(engine::PointerEventData& eventData) override;
  void OnSelect(engine::BaseEventData& eventData) override;
  void OnCancel(engine::BaseEventData& eventData) override;
  void OnScroll(engine::PointerEventData& eventData) override;
  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;

 private:
  void Call(const VoidPointerDelegate& f, engine::PointerEventData& eventData);
  void Call(const VoidBaseDelegate& f, engine::BaseEventData& eventData);
};
