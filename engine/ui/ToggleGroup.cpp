/*
 * Holds the registered toggles and turns the others off when one goes on. Loops that change
 * toggles run over a copied pointer list, because a change may raise listeners that register or
 * unregister toggles. A set_isOn made here can come back into NotifyToggleOn through the toggle's
 * own Set.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/ui/Toggle.h"

namespace engine {

HOSTWERK_COMPONENT(ToggleGroup, UIBehaviour,
                   Field<ToggleGroup>("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff));

void ToggleGroup::RegisterToggle(Toggle* t) {
  if (!t) return;
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  // References that have gone null are dropped in the same pass.
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [t](const Ref<Toggle>& r) { return !r || r.get() == t; }),
                 toggles_.end());
}

std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (Toggle* t = r.get()) out.push_back(t);
  return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  for (Toggle* t : toggles()) {
    if (t == toggle) continue;
    if (sendCallback)
      t->set_isOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
}

void ToggleGroup::EnsureValidState() {
  auto list = toggles();
  if (!allowSwitchOff_ && !AnyTogglesOn() && !list.empty()) {
    list.front()->set_isOn(true);
    // An inactive toggle does not notify its group from Set, so the others are turned off from
    // here as well.
    NotifyToggleOn(list.front());
  }
  // More than one on (set while the group was away): the first one on stays.
  Toggle* first = nullptr;
  // Example: with the first toggle off and the second and third on, the second stays on and the
  // third goes off without an event.
  for (Toggle* t : toggles()) {
    if (!t->isOn()) continue;
    if (!first)
      first = t;
    else
      t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (r && r->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (r && r->isOn()) out.push_back(r.get());
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (auto& r : toggles_)
    if (r && r->isOn()) return r.get();
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool old = allowSwitchOff_;
  // While this is false, the last toggle on would put itself back on in Set. The old value returns
  // after the loop.
  allowSwitchOff_ = true;
  for (Toggle* t : toggles()) {
    if (sendCallback)
      t->set_isOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff_ = old;
}

}  // namespace engine
