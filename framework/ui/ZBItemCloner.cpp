/*
 * Replaces the numbered clones of a template under the component's object. refresh first looks at
 * each child it might remove and gives up if cloneItem lies in one; only then does it destroy,
 * clone and trim, so a refusal leaves the children untouched.
 */
#include "framework/ui/ZBItemCloner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ZBItemCloner, engine::Behaviour, engine::Field("itemCount", &ZBItemCloner::itemCount),
                   engine::Field("cloneItem", &ZBItemCloner::cloneItem));

HOSTWERK_WRAP(ZBItemCloner, script::TestOnly) { cls.savedFields().method("refresh", &ZBItemCloner::refresh); }

namespace {

std::string ItemName(int64_t i) { return "Item" + std::to_string(i); }

bool IsAtOrBelow(const engine::Transform* t, const engine::Transform* top) {
  for (; t; t = t->parent())
    if (t == top) return true;
  return false;
}

}  // namespace

void ZBItemCloner::refresh() {
  engine::GameObject* item = cloneItem.get();
  if (!item || itemCount < 0) return;
  engine::Transform* self = transform();
  const int n = self->childCount();

  // The clones made below are named Item0 .. Item(itemCount - 1) and never looked up, so the
  // children that go are known before anything changes.
  const int64_t last = std::max<int64_t>(itemCount, n);
  // Covers both removal loops below: with itemCount 2 and 5 children it checks Item0 to Item4.
  for (int64_t k = 0; k < last; ++k)
    if (const engine::Transform* old = self->Find(ItemName(k)); old && IsAtOrBelow(item->transform(), old)) {
      engine::Log::Error("ZBItemCloner " + gameObject()->name() + ": refresh would destroy its cloneItem " +
                         item->name() + " (" + old->gameObject()->name() + ")");
      return;
    }

  for (int32_t j = 0; j < itemCount; ++j) {
    const std::string name = ItemName(j);
    // Destroyed at once, not at the end of the frame, so that the old child no longer answers to
    // the name its successor takes.
    if (engine::Transform* old = self->Find(name)) engine::DestroyImmediate(old->gameObject());
    engine::GameObject* clone = engine::Instantiate(item);
    clone->SetActive(true);
    clone->set_name(name);
    clone->transform()->SetParent(self, false);
  }
  // n was counted before any change, so it bounds the old clones: with 4 children and itemCount 1,
  // Item1 to Item3 are looked up and a missing one is passed over.
  for (int64_t i = itemCount; i < n; ++i)
    if (engine::Transform* old = self->Find(ItemName(i))) engine::DestroyImmediate(old->gameObject());
}
