/*
 * Lends out reusable handler lists as a stack, one per nested dispatch, and logs handlers that
 * throw. Each Acquire needs one Release, in reverse order.
 */
#include "engine/ui/ExecuteEvents.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct Scratch {
  // Held by pointer so that a list already lent out stays put when a deeper dispatch grows this
  // vector.
  std::vector<std::unique_ptr<std::vector<Ref<Component>>>> lists;
  size_t depth = 0;
};
Scratch& scratch() {
  static Scratch s;
  return s;
}
}  // namespace

std::vector<Ref<Component>>& ExecuteEvents::Acquire() {
  Scratch& s = scratch();
  if (s.depth == s.lists.size()) s.lists.push_back(std::make_unique<std::vector<Ref<Component>>>());
  auto& list = *s.lists[s.depth++];
  list.clear();
  return list;
}

void ExecuteEvents::Release() { --scratch().depth; }

void ExecuteEvents::LogFailure(const Component* c, const char* what) {
  const std::string where = c && c->gameObject() ? c->gameObject()->name() : std::string("?");
  Log::Error("UI event on '" + where + "' (" + (c ? c->TypeName() : "?") + "): " + what);
}

}  // namespace engine
