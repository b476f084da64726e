#pragma once
// Lays out `itemCount` clones of `cloneItem` under its object, named Item0, Item1, ..., at the
// end of the child list. refresh() replaces the clones there are, removes the ones beyond the
// count and leaves every other child alone.
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

class ZBItemCloner : public engine::Behaviour {
 public:
  ZBItemCloner() { SetHooks(0); }

  int32_t itemCount = 0;
  engine::Ref<engine::GameObject> cloneItem;

  // Nothing without a cloneItem or with a negative count. A refresh that would destroy
  // cloneItem itself (it is one of the Item children, or below one) logs an error and changes
  // nothing.
  void refresh();

 private:
  // Kept from the component's saved layout; nothing reads or writes them.
  [[maybe_unused]] int32_t oldCount = 0;
  [[maybe_unused]] engine::Ref<engine::GameObject> oldItem;
};
