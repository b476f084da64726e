#pragma once
// A part of a scene object. Components are owned by their GameObject and created through
// GameObject::AddComponent; everything else holds them through Ref<T>.
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

 protected:
  // Called when the component joins its object, before Awake (which waits for an active
  // object): for what a component needs of its object whether or not it is active.
  virtual void OnAttach() {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
};

}  // namespace engine
