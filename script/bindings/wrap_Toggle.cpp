// Toggles and their value event for scripts.
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"
#include "script/ClassBuilder.h"

// Binds the toggle's event type beside the toggle, so scripts can add listeners, clear them, count
// them or invoke the event.
HOSTWERK_BIND_AS(engine::Toggle::ToggleEvent, "ToggleEvent") {
  using Event = engine::Toggle::ToggleEvent;
  cls.method("AddListener", &Event::AddListener)
      .method("RemoveAllListeners", &Event::RemoveAllListeners)
      .method("Invoke", &Event::Invoke)
      .property("listenerCount", &Event::listenerCount);
}

HOSTWERK_WRAP(engine::Toggle) {
  using engine::Toggle;
  // With no setter on onValueChanged, a script works on the toggle's existing event.
  cls.savedFields()  // graphic, toggleTransition, group, isOn
      .property("onValueChanged", &Toggle::onValueChanged)
      .method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}
