#include "engine/ui/Button.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_COMPONENT(Button, Behaviour);

Button::Button() : onClick_(std::make_shared<ButtonClickedEvent>()) {}

void Button::ButtonClickedEvent::AddListener(Listener listener) {
  if (listener) listeners_.push_back(std::make_shared<const Listener>(std::move(listener)));
}

void Button::ButtonClickedEvent::RemoveAllListeners() { listeners_.clear(); }

void Button::ButtonClickedEvent::Invoke() {
  const auto snapshot = listeners_;
  for (const auto& l : snapshot) (*l)();
}

}  // namespace engine
