/*
 * Gives each object a rising instance id and a slot in a shared table, whose generation tells a
 * live handle from a stale one. Freed slots are taken before the table grows.
 */
#include "engine/core/Object.h"

#include <typeinfo>

#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {
int32_t nextInstanceId = 1;
[[maybe_unused]] const bool registered = TypeRegistry::RegisterRoot();
}  // namespace

const char* Object::TypeName() const {
  const char* name = typeName_.load(std::memory_order_relaxed);
  if (!name) {
    // During construction typeid sees only the class built so far, and that name would be kept.
    name = TypeRegistry::NameOf(typeid(*this));
    typeName_.store(name, std::memory_order_relaxed);
  }
  return name;
}

std::vector<Object::Slot>& Object::table() {
  static std::vector<Slot> t(1);  // slot 0 is never used
  return t;
}

std::vector<uint32_t>& Object::freeSlots() {
  static std::vector<uint32_t> f;
  return f;
}

Object::Object(std::string name) : name_(std::move(name)), instanceId_(nextInstanceId++) {
  auto& t = table();
  auto& f = freeSlots();
  if (!f.empty()) {
    slot_ = f.back();
    f.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.size());
    t.emplace_back();
  }
  t[slot_].live = true;
  // A slot's first object gets generation 1, its destruction makes 2, the next object gets 3.
  generation_ = ++t[slot_].generation;
}

Object::~Object() { MarkDestroyed(); }

void Object::MarkDestroyed() {
  if (destroyed_) return;
  destroyed_ = true;
  auto& t = table();
  t[slot_].live = false;
  ++t[slot_].generation;  // old handles can never match again, even after the slot is reused
  freeSlots().push_back(slot_);
}

}  // namespace engine
