/*
 * Forwards UI event callbacks to listeners held in a list of entries. Each handler method passes
 * its own event kind and the event data to Execute, which invokes the entries whose kind matches.
 * AddEntry appends to that same list, so entries of one kind run in the order they were added.
 */
#include "engine/ui/EventTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

HOSTWERK_COMPONENT(EventTrigger, UIBehaviour);

std::shared_ptr<EventTrigger::Entry> EventTrigger::AddEntry(EventTriggerType type,
                                                            std::function<void(BaseEventData&)> listener) {
  auto e = std::make_shared<Entry>();
  e->eventID = type;
  // The callback can be used at once because a new Entry creates its own TriggerEvent.
  e->callback->AddListener(std::move(listener));
  triggers_.push_back(e);
  return e;
}

void EventTrigger::Execute(EventTriggerType type, BaseEventData& eventData) {
  // Copying the list lets a listener add or remove entries without upsetting the loop. The copied
  // shared pointers also keep the entries alive: one removed during the event still gets its turn,
  // and one added waits for the next event.
  const auto snapshot = triggers_;
  for (const auto& e : snapshot)
    if (e && e->eventID == type && e->callback) e->callback->Invoke(eventData);
}

void EventTrigger::OnPointerEnter(PointerEventData& d) { Execute(EventTriggerType::PointerEnter, d); }
void EventTrigger::OnPointerExit(PointerEventData& d) { Execute(EventTriggerType::PointerExit, d); }
void EventTrigger::OnPointerDown(PointerEventData& d) { Execute(EventTriggerType::PointerDown, d); }
void EventTrigger::OnPointerUp(PointerEventData& d) { Execute(EventTriggerType::PointerUp, d); }
void EventTrigger::OnPointerClick(PointerEventData& d) { Execute(EventTriggerType::PointerClick, d); }
void EventTrigger::OnInitializePotentialDrag(PointerEventData& d) { Execute(EventTriggerType::InitializePotentialDrag, d); }
void EventTrigger::OnBeginDrag(PointerEventData& d) { Execute(EventTriggerType::BeginDrag, d); }
void EventTrigger::OnDrag(PointerEventData& d) { Execute(EventTriggerType::Drag, d); }
void EventTrigger::OnEndDrag(PointerEventData& d) { Execute(EventTriggerType::EndDrag, d); }
void EventTrigger::OnDrop(PointerEventData& d) { Execute(EventTriggerType::Drop, d); }
void EventTrigger::OnScroll(PointerEventData& d) { Execute(EventTriggerType::Scroll, d); }
void EventTrigger::OnUpdateSelected(BaseEventData& d) { Execute(EventTriggerType::UpdateSelected, d); }
void EventTrigger::OnSelect(BaseEventData& d) { Execute(EventTriggerType::Select, d); }
void EventTrigger::OnDeselect(BaseEventData& d) { Execute(EventTriggerType::Deselect, d); }
void EventTrigger::OnSubmit(BaseEventData& d) { Execute(EventTriggerType::Submit, d); }
void EventTrigger::OnCancel(BaseEventData& d) { Execute(EventTriggerType::Cancel, d); }

}  // namespace engine
