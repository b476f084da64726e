#pragma once
// Layout of the userdata that stands for a native object in a script, and its checks.
#include <cstdint>
#include <memory>

#include <lua.hpp>

#include "engine/core/Object.h"
#include "script/ClassInfo.h"

namespace script::detail {

// The first word of every userdata that stands for a native object: a random number drawn at
// start-up, which no script can know, so a foreign userdata is never taken for one of ours.
extern const uint64_t kBoxMagic;

struct Box {
  uint64_t magic;
  const ClassInfo* cls;  // the object's own (most derived bound) class
  ClassKind kind;
};

// An engine object, held weakly: the generation check of the handle tells a destroyed one.
struct EngineBox : Box {
  engine::Object* object;
  uint32_t slot;
  uint32_t generation;
  engine::Object* get() const {
    return engine::Object::Alive(slot, generation) ? object : nullptr;
  }
};

// A plain native object; the script holds one share of it until the userdata is collected.
struct SharedBox : Box {
  void* ptr;  // points to an object of class `cls`; null once released
  const void* identity;  // the key of the object in the machine's cache
  std::shared_ptr<void> owner;
};

// The box at `idx`, or null when the value is not one of ours. (A light userdata has length 0.)
inline Box* ToBox(lua_State* L, int idx) {
  auto* b = static_cast<Box*>(lua_touserdata(L, idx));
  if (!b || lua_objlen(L, idx) < sizeof(Box) || b->magic != kBoxMagic) return nullptr;
  return b;
}

}  // namespace script::detail
