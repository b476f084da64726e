#include "script/Stack.h"

#include <algorithm>
#include <new>
#include <string>
#include <typeinfo>

#include "engine/core/TypeRegistry.h"
#include "script/Binding.h"

namespace script::detail {
namespace {

// The nearest of `c` and its bases that the machine has (a test-only class may be left out).
const ClassInfo* Visible(lua_State* L, const ClassInfo* c) {
  while (c && c->testOnly && !Binding::MadeIn(L, c)) c = c->base;
  return c && c->bound() ? c : nullptr;
}

// The class a new userdata gets: the object's own class when it is bound, else the engine's
// name for it, else its nearest bound base in the engine's type registry, else the class it
// was pushed as; a class the machine was made without (a test-only one) gives way to its
// nearest base it has. The userdata is kept for the object's life, so an object of an unbound
// class is boxed as the most derived class scripts know, whichever base it was first pushed as.
const ClassInfo* DynamicClass(lua_State* L, engine::Object* obj, const ClassInfo* staticCls) {
  const ClassInfo* c = Binding::FindByType(typeid(*obj));
  if (!c || c->kind != ClassKind::Engine) c = Binding::FindByName(obj->TypeName());
  if (c && c->kind == ClassKind::Engine) {
    if (const ClassInfo* v = Visible(L, c)) return v;
  }
  if (const engine::TypeInfo* t = engine::TypeRegistry::Of(typeid(*obj)))
    for (t = t->base; t; t = t->base)
      if (c = Binding::FindByType(*t->type); c && c->kind == ClassKind::Engine && c->bound())
        if (const ClassInfo* v = Visible(L, c)) return v;
  if (staticCls->bound()) {
    if (const ClassInfo* v = Visible(L, staticCls)) return v;
  }
  ThrowUnbound(staticCls);
}

}  // namespace

const char* ClassName(const ClassInfo* cls) { return cls->name ? cls->name : cls->type->name(); }

void ThrowUnbound(const ClassInfo* cls) {
  throw std::runtime_error(std::string("no script binding for the class ") + ClassName(cls));
}

void ThrowArgError(lua_State* L, int idx, const char* expected) {
  std::string got;
  if (Box* b = ToBox(L, idx))
    got = b->cls->name;
  else
    got = luaL_typename(L, idx);
  throw ArgError(idx, std::string(expected) + " expected, got " + got);
}

void ThrowRangeError(lua_State*, int idx, const char* type) {
  throw ArgError(idx, std::string("number has no ") + type + " representation");
}

void NewEngineBox(lua_State* L, VmCore* core, engine::Object* obj, const ClassInfo* staticCls) {
  const ClassInfo* cls = DynamicClass(L, obj, staticCls);
  auto* b = static_cast<EngineBox*>(lua_newuserdata(L, sizeof(EngineBox)));
  new (b) EngineBox{};
  b->magic = kBoxMagic;
  b->cls = cls;
  b->kind = ClassKind::Engine;
  b->object = obj;
  b->slot = obj->handleSlot();
  b->generation = obj->handleGeneration();
  PushClassMetatable(L, cls);
  lua_setmetatable(L, -2);

  auto& table = core->engineObjects;
  if (b->slot >= table.size()) table.resize(b->slot + 1);
  VmCore::EngineEntry& e = table[b->slot];
  if (e.ref != LUA_NOREF) {
    luaL_unref(L, LUA_REGISTRYINDEX, e.ref);  // an object destroyed since; its slot is reused
    --core->engineLive;
  }
  lua_pushvalue(L, -1);
  e.ref = luaL_ref(L, LUA_REGISTRYINDEX);
  e.generation = b->generation;
  ++core->engineLive;
  // Amortised: a sweep after as many new entries as there are live ones.
  if (++core->engineSinceSweep > std::max<size_t>(64, core->engineLive)) SweepEngineObjects(L, core);
}

void PushNullEngine(lua_State* L, const ClassInfo* cls) {
  cls = Visible(L, cls);
  if (!cls) {
    lua_pushnil(L);
    return;
  }
  auto* b = static_cast<EngineBox*>(lua_newuserdata(L, sizeof(EngineBox)));
  new (b) EngineBox{};
  b->magic = kBoxMagic;
  b->cls = cls;
  b->kind = ClassKind::Engine;
  b->object = nullptr;
  b->slot = UINT32_MAX;  // no object ever has this handle
  b->generation = 0;
  PushClassMetatable(L, cls);
  lua_setmetatable(L, -2);
}

void SweepEngineObjects(lua_State* L, VmCore* core) {
  core->engineSinceSweep = 0;
  auto& table = core->engineObjects;
  for (uint32_t slot = 0; slot < table.size(); ++slot) {
    VmCore::EngineEntry& e = table[slot];
    if (e.ref == LUA_NOREF || engine::Object::Alive(slot, e.generation)) continue;
    luaL_unref(L, LUA_REGISTRYINDEX, e.ref);
    e.ref = LUA_NOREF;
    --core->engineLive;
  }
}

int MatchObject(lua_State* L, int idx, const ClassInfo* cls, bool nullable) {
  if (lua_isnoneornil(L, idx)) return nullable ? 1 : -1;
  Box* b = ToBox(L, idx);
  return b ? b->cls->Distance(cls) : -1;
}

void PushShared(lua_State* L, std::shared_ptr<void> owner, void* ptr, const ClassInfo* cls,
                const void* identity) {
  if (!Binding::MadeIn(L, cls)) ThrowUnbound(cls);
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotSharedCache);
  const int cache = lua_gettop(L);
  lua_pushlightuserdata(L, const_cast<void*>(identity));
  lua_rawget(L, cache);
  if (Box* known = ToBox(L, -1); known && known->kind == ClassKind::Plain && known->cls->IsA(cls) &&
                                 static_cast<SharedBox*>(known)->ptr) {
    lua_remove(L, cache);
    return;
  }
  lua_pop(L, 1);
  auto* b = static_cast<SharedBox*>(lua_newuserdata(L, sizeof(SharedBox)));
  new (b) SharedBox{};
  b->magic = kBoxMagic;
  b->cls = cls;
  b->kind = ClassKind::Plain;
  b->ptr = ptr;
  b->identity = identity;
  b->owner = std::move(owner);
  PushClassMetatable(L, cls);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, const_cast<void*>(identity));
  lua_pushvalue(L, -2);
  lua_rawset(L, cache);
  lua_remove(L, cache);
}

SharedBox* GetSharedBox(lua_State* L, int idx, const ClassInfo* cls, bool nullable) {
  Box* b = ToBox(L, idx);
  if (b && b->kind == ClassKind::Plain && b->cls->IsA(cls)) {
    auto* s = static_cast<SharedBox*>(b);
    if (s->ptr) return s;
  }
  if (nullable && lua_isnoneornil(L, idx)) return nullptr;
  ThrowArgError(L, idx, ClassName(cls));
}

bool HasClassMetatable(lua_State* L, int idx, const ClassInfo* cls) {
  if (!cls->bound() || !lua_getmetatable(L, idx)) return false;
  PushClassMetatable(L, cls);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

}  // namespace script::detail
