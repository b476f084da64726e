#pragma once
// Keeps at most one of its toggles on; with allowSwitchOff false, one of them is on whenever
// it has any that are active.
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Toggle;

class ToggleGroup : public UIBehaviour {
 public:

  bool allowSwitchOff() const { return allowSwitchOff_; }
  void set_allowSwitchOff(bool v) { allowSwitchOff_ = v; }

  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // `toggle` went on: the others go off.
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  // Turns the first toggle on when none is and none may be.
  void EnsureValidState();
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool sendCallback = true);
  std::vector<Toggle*> toggles() const;

  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }

 private:
  bool allowSwitchOff_ = false;
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
