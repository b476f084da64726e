/*
 * Forwards the selected object to and from the event system; without one, reads give null and
 * writes do nothing.
 */
#include "engine/ui/BaseEventData.h"

#include "engine/ui/EventSystem.h"

namespace engine {

GameObject* BaseEventData::selectedObject() const {
  return system_ ? system_->currentSelectedGameObject() : nullptr;
}

void BaseEventData::set_selectedObject(GameObject* go) {
  if (system_) system_->SetSelectedGameObject(go, this);
}

}  // namespace engine
