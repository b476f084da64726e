/*
 * Changes of isOn meet in Set, which stores the state, lets the group turn the others off, fades
 * the graphic and raises the event last. Group membership follows the active state: enabling
 * registers the toggle, disabling unregisters it, and set_group moves it from the old group to the
 * new one.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

HOSTWERK_COMPONENT(Toggle, Selectable, Field<Toggle>("graphic", &Toggle::graphic, &Toggle::set_graphic),
                   Field<Toggle>("toggleTransition", &Toggle::toggleTransition, &Toggle::set_toggleTransition),
                   Field<Toggle>("group", &Toggle::group, &Toggle::set_group),
                   Field<Toggle>("isOn", &Toggle::isOn, &Toggle::set_isOn));

Toggle::Toggle() : onValueChanged_(std::make_shared<ToggleEvent>()) {}
Toggle::~Toggle() = default;

void Toggle::set_graphic(Graphic* g) {
  graphic_ = g;
  PlayEffect(true);
}

void Toggle::set_group(ToggleGroup* g) {
  ToggleGroup* old = group_.get();
  if (old == g) return;
  if (old) old->UnregisterToggle(this);
  group_ = g;
  if (g && IsActive()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::Set(bool value, bool notify) {
  // Ends the recursion too: the group turns the others off through their own Set, and one that is
  // already off stops here.
  if (isOn_ == value) return;
  // Stored before the group is asked, since AnyTogglesOn reads this toggle's state as well.
  isOn_ = value;
  ToggleGroup* g = group_.get();
  if (g && IsActive()) {
    // The group may keep this one on: it is the last one on and none may be.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
      // Example: the last toggle on gets value false and the group forbids none. isOn_ returns to
      // true, so below isOn_ differs from value and no event is raised.
      isOn_ = true;
      g->NotifyToggleOn(this, notify);
    }
  }
  PlayEffect(toggleTransition_ == ToggleTransition::None);
  if (notify && isOn_ == value) onValueChanged_->Invoke(isOn_);
}

void Toggle::InternalToggle() {
  if (!IsActive() || !IsInteractable()) return;
  set_isOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::PlayEffect(bool instant) {
  if (Graphic* g = graphic_.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
  PlayEffect(true);
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(true); }

}  // namespace engine
