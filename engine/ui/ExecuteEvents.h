#pragma once
// Sending one UI event to an object's handlers. Only enabled behaviours on active objects
// take events. A handler that throws is logged with its message (a script error carries its
// traceback) and the others still run; a handler destroyed by an earlier one is skipped.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class ExecuteEvents {
 public:
  // Calls `method` on every component of `target` that takes it. True when one did.
  template <class H, class D, class E>
  static bool Execute(GameObject* target, E& data, void (H::*method)(D&)) {
    if (!target || target->destroyed()) return false;
    std::vector<Ref<Component>>& list = Collect<H>(*target);
    bool any = false;
    for (size_t i = 0; i < list.size(); ++i) {
      Component* c = list[i].get();
      if (!c || !Takes(c)) continue;
      any = true;
      try {
        (dynamic_cast<H*>(c)->*method)(data);
      } catch (const std::exception& e) {
        LogFailure(c, e.what());
      } catch (...) {
        LogFailure(c, "unknown error");
      }
    }
    Release();
    return any;
  }

  // The nearest object from `root` upward with a component that takes H, or null.
  template <class H>
  static GameObject* GetEventHandler(GameObject* root) {
    for (Transform* t = root && !root->destroyed() ? root->transform() : nullptr; t; t = t->parent())
      if (CanHandle<H>(*t->gameObject())) return t->gameObject();
    return nullptr;
  }

  template <class H>
  static bool CanHandle(const GameObject& go) {
    for (auto& c : go.components())
      if (!c->destroyed() && dynamic_cast<H*>(c.get()) && Takes(c.get())) return true;
    return false;
  }

  // Sends the event to the nearest object upward that takes it; returns that object, or null
  // when there is none or it is gone after the event.
  template <class H, class D, class E>
  static GameObject* ExecuteHierarchy(GameObject* root, E& data, void (H::*method)(D&)) {
    Ref<GameObject> target(GetEventHandler<H>(root));
    if (!target) return nullptr;
    Execute(target.get(), data, method);
    return target.get();  // null when a handler destroyed it
  }

 private:
  static bool Takes(const Component* c) {
    auto* b = dynamic_cast<const Behaviour*>(c);
    return b ? b->isActiveAndEnabled() : c->gameObject() && c->gameObject()->activeInHierarchy();
  }
  // The handlers of one object are listed first, in a list that nested dispatches (a handler
  // that raises another event) do not disturb; the lists keep their room between events.
  template <class H>
  static std::vector<Ref<Component>>& Collect(const GameObject& go) {
    std::vector<Ref<Component>>& list = Acquire();
    for (auto& c : go.components())
      if (!c->destroyed() && dynamic_cast<H*>(c.get())) list.emplace_back(c.get());
    return list;
  }
  static std::vector<Ref<Component>>& Acquire();
  static void Release();
  static void LogFailure(const Component* c, const char* what);
};

}  // namespace engine
