/*
 * Turns left clicks and submits into onClick calls through Press, which ignores both unless the
 * button is active and interactable.
 */
#include "engine/ui/Button.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

HOSTWERK_COMPONENT(Button, Selectable);

Button::Button() : onClick_(std::make_shared<ButtonClickedEvent>()) {}

void Button::ButtonClickedEvent::AddListener(Listener listener) {
  // Empty functions are dropped, because calling one would throw.
  if (listener) listeners_.push_back(std::make_shared<const Listener>(std::move(listener)));
}

void Button::ButtonClickedEvent::RemoveAllListeners() { listeners_.clear(); }

void Button::ButtonClickedEvent::Invoke() {
  // The copy shares ownership, so a listener that clears the list cannot destroy the function
  // being run.
  const auto snapshot = listeners_;
  for (const auto& l : snapshot) (*l)();
}

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick_->Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

}  // namespace engine
