/*
 * Builds the record given to collision handlers and reads it back. The collider and its object are
 * held through Ref, so lookups must allow for either being gone.
 */
#include "engine/physics/Collision.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {

Collision::Collision(Collider* other, std::vector<ContactPoint> contacts)
    : collider_(other), gameObject_(other ? other->gameObject() : nullptr), contacts_(std::move(contacts)) {}

Transform* Collision::transform() const {
  GameObject* go = gameObject_.get();
  return go ? go->transform() : nullptr;
}

const ContactPoint& Collision::GetContact(int index) const {
  // Checking for negatives first keeps the cast below from turning -1 into a huge index.
  if (index < 0 || index >= contactCount())
    throw std::out_of_range("Collision.GetContact: index " + std::to_string(index) + " is outside the " +
                            std::to_string(contactCount()) + " contact(s)");
  return contacts_[static_cast<size_t>(index)];
}

}  // namespace engine
