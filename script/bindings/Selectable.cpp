// Selectable controls for scripts: the base, sliders, toggles and toggle groups. (Buttons are
// bound with the other engine events.)
#include "engine/ui/Selectable.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include <optional>

#include "script/ClassBuilder.h"

namespace {
using engine::Selectable;
using engine::Slider;
using engine::Toggle;
using engine::ToggleGroup;
}  // namespace

// Registers the selectable controls with the script class builder; each block names one engine
// class for scripts and chains its members onto cls. Slider and Toggle declare Selectable as their
// base instead of repeating its members, while Selectable and ToggleGroup build on UIBehaviour.
// The two event types are classes of their own because onValueChanged hands out the event object
// itself, and scripts add their listeners on that.
HOSTWERK_BIND_AS(engine::Selectable, "Selectable") {
  // The enumeration numbers are written by hand, so they must be kept equal to the engine's own
  // values; Pressed has to stay 2 on both sides.
  cls.base<engine::UIBehaviour>()
      .property("interactable", &Selectable::interactable, &Selectable::set_interactable)
      .property("targetGraphic", &Selectable::targetGraphic, &Selectable::set_targetGraphic)
      .property("transition", &Selectable::transition, &Selectable::set_transition)
      .property("currentSelectionState", &Selectable::currentSelectionState)
      .method("IsInteractable", &Selectable::IsInteractable)
      .method("Select", &Selectable::Select)
      .enumeration("Transition", {{"None", 0}, {"ColorTint", 1}})
      .enumeration("SelectionState",
                   {{"Normal", 0}, {"Highlighted", 1}, {"Pressed", 2}, {"Selected", 3}, {"Disabled", 4}});
}

HOSTWERK_BIND_AS(Slider::SliderEvent, "SliderEvent") {
  using Event = Slider::SliderEvent;
  // ToggleEvent repeats these four members, so a change to what scripts can do with an event
  // belongs in both blocks.
  cls.method("AddListener", &Event::AddListener)
      .method("RemoveAllListeners", &Event::RemoveAllListeners)
      .method("Invoke", &Event::Invoke)
      .property("listenerCount", &Event::listenerCount);
}

HOSTWERK_BIND_AS(engine::Slider, "Slider") {
  // onValueChanged has no setter: a script can add listeners to the slider's event or clear them,
  // but can't put another event in its place.
  cls.base<engine::Selectable>()
      .property("minValue", &Slider::minValue, &Slider::set_minValue)
      .property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
      .property("value", &Slider::value, &Slider::set_value)
      .property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
      .property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
      .property("onValueChanged", &Slider::onValueChanged)
      .method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

HOSTWERK_BIND_AS(Toggle::ToggleEvent, "ToggleEvent") {
  using Event = Toggle::ToggleEvent;
  cls.method("AddListener", &Event::AddListener)
      .method("RemoveAllListeners", &Event::RemoveAllListeners)
      .method("Invoke", &Event::Invoke)
      .property("listenerCount", &Event::listenerCount);
}

HOSTWERK_BIND_AS(engine::Toggle, "Toggle") {
  // As with the slider, the event is read-only as a property and is changed through its own
  // methods.
  cls.base<engine::Selectable>()
      .property("isOn", &Toggle::isOn, &Toggle::set_isOn)
      .property("group", &Toggle::group, &Toggle::set_group)
      .property("graphic", &Toggle::graphic, &Toggle::set_graphic)
      .property("onValueChanged", &Toggle::onValueChanged)
      .method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

HOSTWERK_BIND_AS(engine::ToggleGroup, "ToggleGroup") {
  // NotifyToggleOn goes through a lambda that fixes the script call at one argument, the toggle.
  cls.base<engine::UIBehaviour>()
      .property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff)
      .instanceMethod("NotifyToggleOn", [](ToggleGroup& g, Toggle* t) { g.NotifyToggleOn(t); })
      .method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .method("ActiveToggles", &ToggleGroup::ActiveToggles)
      .method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
      .method("RegisterToggle", &ToggleGroup::RegisterToggle)
      .method("UnregisterToggle", &ToggleGroup::UnregisterToggle)
      .method("EnsureValidState", &ToggleGroup::EnsureValidState)
      .instanceMethod("SetAllTogglesOff", [](ToggleGroup& g, std::optional<bool> send) {
        // An omitted argument counts as true: SetAllTogglesOff() passes true, and only an explicit
        // false turns it off.
        g.SetAllTogglesOff(send.value_or(true));
      });
}
