// Buttons and their click event for scripts.
#include "engine/ui/Button.h"

#include <memory>

#include "script/ClassBuilder.h"

// Binds the click event as its own class so that the object a button's onClick returns has
// listener methods.
HOSTWERK_BIND_AS(engine::Button::ButtonClickedEvent, "ButtonClickedEvent") {
  using Event = engine::Button::ButtonClickedEvent;
  cls.method("AddListener", &Event::AddListener)
      .method("RemoveAllListeners", &Event::RemoveAllListeners)
      .method("Invoke", &Event::Invoke)
      .property("listenerCount", &Event::listenerCount);
}

// There is no setter, so scripts can't swap the event.
HOSTWERK_WRAP(engine::Button) { cls.property("onClick", &engine::Button::onClick); }
