// Sliders and their value event for scripts.
#include "engine/ui/Slider.h"

#include "script/ClassBuilder.h"

// Binds the slider's event type as well as the slider, so scripts can add listeners to the event,
// clear them or invoke it themselves.
HOSTWERK_BIND_AS(engine::Slider::SliderEvent, "SliderEvent") {
  using Event = engine::Slider::SliderEvent;
  cls.method("AddListener", &Event::AddListener)
      .method("RemoveAllListeners", &Event::RemoveAllListeners)
      .method("Invoke", &Event::Invoke)
      .property("listenerCount", &Event::listenerCount);
}

HOSTWERK_WRAP(engine::Slider) {
  using engine::Slider;
  // The event has a getter only: scripts subscribe to it but cannot replace it.
  cls.savedFields()  // minValue, maxValue, wholeNumbers, value
      .property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
      .property("onValueChanged", &Slider::onValueChanged)
      .method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}
