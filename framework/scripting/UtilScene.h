#pragma once
// The scene members of the script utilities: finding objects by relative path, clearing the
// children of an object, attaching a script table, and replacing or finding a component.
// Util forwards its members of these names here.
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "script/TableRef.h"

class LuaBehaviour;

class UtilScene {
 public:
  // The object at the relative path `subnode` below `go`; null when `go` is empty or the path
  // finds nothing.
  static engine::GameObject* Child(engine::GameObject* go, std::string_view subnode);
  static engine::GameObject* Child(engine::Transform* go, std::string_view subnode);
  // The object at the relative path below `go`'s parent; null when `go` is empty, has no
  // parent, or the path finds nothing.
  static engine::GameObject* Peer(engine::GameObject* go, std::string_view subnode);
  static engine::GameObject* Peer(engine::Transform* go, std::string_view subnode);
  // Destroys (at the end of the frame) the object of every child of `go`, the last child
  // first; nothing when `go` is empty.
  static void ClearChild(engine::Transform* go);
  // Adds a script behaviour to `go`, binds `luaTable` with its OnInit and returns it.
  // Throws std::invalid_argument when `go` is empty.
  static LuaBehaviour* AddLuaScript(engine::GameObject* go, script::TableRef luaTable);

  // Destroys (at the end of the frame) every T on `go`, adds a new one and returns it; null
  // when `go` is empty.
  template <class T>
  static T* Add(engine::GameObject* go) {
    static_assert(std::is_base_of_v<engine::Component, T>);
    if (!go) return nullptr;
    for (T* old : go->GetComponents<T>()) engine::Destroy(old);
    return go->AddComponent<T>();
  }
  template <class T>
  static T* Add(engine::Transform* go) {
    return Add<T>(go ? go->gameObject() : nullptr);
  }

  // The T on the object at the relative path `subnode` below `go`, or null (also when `go`
  // is empty or the path finds nothing).
  template <class T>
  static T* Get(engine::GameObject* go, std::string_view subnode) {
    engine::GameObject* sub = Child(go, subnode);
    return sub ? sub->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Get(engine::Transform* go, std::string_view subnode) {
    engine::GameObject* sub = Child(go, subnode);
    return sub ? sub->GetComponent<T>() : nullptr;
  }
  // Both must exist: an empty `go` or a path that finds nothing throws std::invalid_argument.
  template <class T>
  static T* Get(engine::Component* go, std::string_view subnode) {
    if (!go || !go->transform()) throw std::invalid_argument("Util.Get: the component is empty");
    engine::GameObject* sub = Child(go->transform(), subnode);
    if (!sub)
      throw std::invalid_argument("Util.Get: nothing at '" + std::string(subnode) + "' below '" +
                                  go->gameObject()->name() + "'");
    return sub->GetComponent<T>();
  }
};
