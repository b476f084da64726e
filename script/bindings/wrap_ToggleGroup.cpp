// Toggle groups for scripts.
#include "engine/ui/ToggleGroup.h"

#include <optional>

#include "engine/ui/Toggle.h"
#include "script/ClassBuilder.h"

// Lets scripts query a toggle group, register toggles with it and switch them, mostly by direct
// calls to the engine's methods.
HOSTWERK_WRAP(engine::ToggleGroup) {
  using engine::Toggle;
  using engine::ToggleGroup;
  cls.savedFields()  // allowSwitchOff
      .instanceMethod("NotifyToggleOn", [](ToggleGroup& g, Toggle* t) { g.NotifyToggleOn(t); })
      .method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .method("ActiveToggles", &ToggleGroup::ActiveToggles)
      .method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
      .method("RegisterToggle", &ToggleGroup::RegisterToggle)
      .method("UnregisterToggle", &ToggleGroup::UnregisterToggle)
      .method("EnsureValidState", &ToggleGroup::EnsureValidState)
      .instanceMethod("SetAllTogglesOff", [](ToggleGroup& g, std::optional<bool> send) {
        // Leaving out the flag means true; only an explicit false makes the group switch off with
        // send false.
        g.SetAllTogglesOff(send.value_or(true));
      });
}
