// Event triggers for scripts: run-time entries with a function of the event data; the kinds
// of event are EventTrigger.EventTriggerType.
#include "engine/ui/EventTrigger.h"

#include <functional>
#include <memory>

#include "engine/ui/BaseEventData.h"
#include "script/ClassBuilder.h"

// Lets scripts hang functions on an event trigger, count its entries and remove them.
// RemoveAllListeners clears the whole triggers() list, not just what scripts have added.
HOSTWERK_WRAP(engine::EventTrigger) {
  using engine::BaseEventData;
  using engine::EventTrigger;
  cls.instanceMethod("AddListener",
                     [](EventTrigger& t, int type, std::function<void(std::shared_ptr<BaseEventData>)> f) {
                       // An empty function adds no entry, since calling an empty std::function
                       // throws.
                       if (!f) return;
                       // The entry keeps its own copy of f, which would otherwise end with this
                       // call. The engine passes the event by reference and the script function
                       // wants a shared pointer, so Share bridges the two.
                       t.AddEntry(static_cast<engine::EventTriggerType>(type),
                                  [f](BaseEventData& d) { f(BaseEventData::Share(d)); });
                     })
      .instanceMethod("RemoveAllListeners", [](EventTrigger& t) { t.triggers().clear(); })
      .property("entryCount", [](EventTrigger& t) { return static_cast<int>(t.triggers().size()); })
      .enumeration("EventTriggerType",
                   {{"PointerEnter", 0}, {"PointerExit", 1}, {"PointerDown", 2}, {"PointerUp", 3}, {"PointerClick", 4},
                    {"Drag", 5}, {"Drop", 6}, {"Scroll", 7}, {"UpdateSelected", 8}, {"Select", 9}, {"Deselect", 10},
                    {"Move", 11}, {"InitializePotentialDrag", 12}, {"BeginDrag", 13}, {"EndDrag", 14},
                    {"Submit", 15}, {"Cancel", 16}});
}
