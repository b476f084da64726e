#pragma once
// Makes its toggles mutually exclusive: when one goes on, the others go off, each raising its
// own event. Only active toggles are listed; a toggle leaves the list while it is inactive.
// Walks over the list take a copy first, so a handler that disables or regroups a toggle
// cannot break them.
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/UIBehaviour.h"

class ZBToggle;

class ZBToggleGroup : public engine::UIBehaviour {
 public:
  bool m_AllowSwitchOff = false;  // saved; whether a click may switch off the toggle that is on

  bool allowSwitchOff() const { return m_AllowSwitchOff; }
  void set_allowSwitchOff(bool v) { m_AllowSwitchOff = v; }

  void RegisterToggle(ZBToggle* toggle);
  void UnregisterToggle(ZBToggle* toggle);
  // `toggle` went on: every other listed toggle goes off. Throws std::invalid_argument when
  // `toggle` is null or not listed.
  void NotifyToggleOn(ZBToggle* toggle);
  void ValidateToggleIsInGroup(ZBToggle* toggle) const;
  bool AnyTogglesOn() const;
  // The listed toggles that are on, in list order.
  std::vector<ZBToggle*> ActiveToggles() const;
  // Turns every listed toggle off, with their events.
  void SetAllTogglesOff();

  // The listed toggles, in registration order.
  std::vector<ZBToggle*> toggles() const;

 private:
  std::vector<engine::Ref<ZBToggle>> m_Toggles;
};
