/*
 * Declares a component that implements many UI handler interfaces at once and routes them into one
 * list of entries. An event arrives through an interface method, is turned into an
 * EventTriggerType, and reaches the listeners through Execute. The list can be filled by AddEntry
 * or edited directly through triggers().
 */
#pragma once
// Takes every UI event on its object and runs the entries added for that kind of event.
// Each event operation is overridable: a subclass may handle some events itself.
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// The numbers do not follow the order of a gesture: Drag is 5 but BeginDrag is 13. Compare kinds
// for equality, not by size.
enum class EventTriggerType {
  PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4, Drag = 5, Drop = 6,
  Scroll = 7, UpdateSelected = 8, Select = 9, Deselect = 10, Move = 11, InitializePotentialDrag = 12,
  BeginDrag = 13, EndDrag = 14, Submit = 15, Cancel = 16,
};

// ExecuteEvents finds handlers by casting to the interface, so an enabled trigger counts as a
// handler for these events even with no entry for them. ExecuteHierarchy then stops at this object
// and a parent does not receive the event.
class EventTrigger : public UIBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
 public:
  using TriggerEvent = UIEvent<BaseEventData&>;
  // Entries are held by shared pointer, so the one AddEntry returns is the one in the list, and
  // changing its eventID or callback affects later events.
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    std::shared_ptr<TriggerEvent> callback = std::make_shared<TriggerEvent>();
  };


  // Edits made here bypass AddEntry and may leave null entries or callbacks, which Execute skips.
  std::vector<std::shared_ptr<Entry>>& triggers() { return triggers_; }
  const std::vector<std::shared_ptr<Entry>>& triggers() const { return triggers_; }
  // Adds an entry for `type` calling `listener`; returns it.
  std::shared_ptr<Entry> AddEntry(EventTriggerType type, std::function<void(BaseEventData&)> listener);

  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerClick(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnDrop(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;
  void OnUpdateSelected(BaseEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;
  void OnSubmit(BaseEventData& eventData) override;
  void OnCancel(BaseEventData& eventData) override;

 protected:
  // Runs the entries for `type` (in order; the list is taken when the event begins).
  void Execute(EventTriggerType type, BaseEventData& eventData);

 private:
  // Duplicates are kept: two entries for one kind both run.
  std::vector<std::shared_ptr<Entry>> triggers_;
};

}  // namespace engine
