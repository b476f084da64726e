// What every UI event carries, for scripts.
#include "engine/ui/BaseEventData.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "script/ClassBuilder.h"

// Binds the used flag with Use and Reset, a selectedObject that scripts may also assign, and
// currentInputModule, whose getter answers with the event's eventSystem().
HOSTWERK_BIND_AS(engine::BaseEventData, "BaseEventData") {
  using engine::BaseEventData;
  cls.property("used", &BaseEventData::used)
      .method("Use", &BaseEventData::Use)
      .method("Reset", &BaseEventData::Reset)
      .property("selectedObject", &BaseEventData::selectedObject, &BaseEventData::set_selectedObject)
      .property("currentInputModule", [](const BaseEventData& d) { return d.eventSystem(); });
}
