// Scene objects for scripts.
#include "engine/core/GameObject.h"

#include "engine/core/Transform.h"
#include "script/ClassBuilder.h"

namespace {
using engine::GameObject;
}  // namespace

// Binds the creation, lookup and state of scene objects. New and the Find calls take no object,
// while component calls work on one and name the component type as text. Both active flags are
// read-only; a script changes the state through SetActive.
HOSTWERK_WRAP(engine::GameObject) {
  // The name is optional: New() creates an object called "New Game Object", New("Door") one called
  // "Door".
  cls.method("New", [](std::optional<std::string> name) {
        return GameObject::Create(name ? *name : "New Game Object");
      })
      .method("Find", [](std::string_view name) { return GameObject::Find(name); })
      .method("FindWithTag", [](std::string_view tag) { return GameObject::FindWithTag(tag); })
      .method("FindGameObjectsWithTag",
              [](std::string_view tag) { return GameObject::FindGameObjectsWithTag(tag); })
      .property("tag", [](const GameObject& g) { return g.tag(); },
                [](GameObject& g, const std::string& t) { g.set_tag(t); })
      .property("layer", &GameObject::layer, &GameObject::set_layer)
      .property("activeSelf", &GameObject::activeSelf)
      .property("activeInHierarchy", &GameObject::activeInHierarchy)
      .property("transform", &GameObject::transform)
      .method("SetActive", &GameObject::SetActive)
      .method("CompareTag", &GameObject::CompareTag)
      .instanceMethod("AddComponent",
                      [](GameObject& g, std::string_view type) { return g.AddComponent(type); })
      .instanceMethod("GetComponent",
                      [](const GameObject& g, std::string_view type) { return g.GetComponent(type); })
      .instanceMethod("GetComponentsInChildren",
                      [](const GameObject& g, std::string_view type, std::optional<bool> includeInactive) {
                        // An omitted flag becomes false, so a script has to pass true to ask for
                        // inactive objects too.
                        return g.GetComponentsInChildren(type, includeInactive.value_or(false));
                      });
}
