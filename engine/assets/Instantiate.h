#pragma once
// Cloning of object trees: a deep copy of an object with everything below it, its components'
// saved fields copied through the type registry. References that point inside the copied tree
// are re-pointed at the copy; references to anything else (assets, other objects) stay. The
// clone is named "<name>(Clone)", placed in the active scene or under `parent` (keeping the
// original's local placement), and its components wake once every field is set.
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;
class Transform;

// A null original throws std::invalid_argument.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Clones the component's object tree and returns the copy of the component.
Component* InstantiateComponent(const Component* original, Transform* parent = nullptr);
template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
T* Instantiate(const T* original, Transform* parent = nullptr) {
  return static_cast<T*>(InstantiateComponent(original, parent));
}
// For callers that hold any object (scripts): a GameObject or a component; anything else
// throws std::invalid_argument.
Object* InstantiateObject(const Object* original, Transform* parent = nullptr);

}  // namespace engine
