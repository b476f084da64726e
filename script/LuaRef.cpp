/*
 * Keeps script values alive for native code through registry entries. Copies of a LuaRef share one
 * entry through a RefCell, while InlineMethods owns separate entries for a table and its
 * functions. Both find the machine through a shared VmLink, check its core pointer before freeing
 * an entry, and keep liveRefs in step with the entries they hold.
 */
#include "script/LuaRef.h"

#include <utility>

#include "script/Stack.h"

namespace script {
namespace detail {

RefCell::RefCell(std::shared_ptr<VmLink> l, int r) : link(std::move(l)), ref(r) {
  if (ref != LUA_NOREF && link->core) ++link->core->liveRefs;
}

void RefCell::Release() {
  if (ref == LUA_NOREF) return;
  if (VmCore* c = link->core) {
    luaL_unref(c->L, LUA_REGISTRYINDEX, ref);
    --c->liveRefs;
  }
  // Cleared even when the machine is gone, so the destructor finds nothing to do after an explicit
  // Release.
  ref = LUA_NOREF;
}

}  // namespace detail

LuaRef::LuaRef(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return;
  detail::VmCore* core = detail::CoreOf(L);
  if (!core || !core->link->core) return;  // the machine is closing: nothing to hold
  lua_pushvalue(L, idx);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  cell_ = std::make_shared<detail::RefCell>(core->link, ref);
}

void LuaRef::Release() {
  if (cell_) cell_->Release();
}

int LuaRef::type() const {
  detail::VmCore* c = cell_ ? cell_->core() : nullptr;
  if (!c) return LUA_TNONE;
  lua_rawgeti(c->L, LUA_REGISTRYINDEX, cell_->ref);
  int t = lua_type(c->L, -1);
  lua_pop(c->L, 1);
  return t;
}

lua_State* LuaRef::state() const {
  detail::VmCore* c = cell_ ? cell_->core() : nullptr;
  return c ? c->L : nullptr;
}

InlineMethods& InlineMethods::operator=(InlineMethods&& o) noexcept {
  if (this != &o) {
    Release();
    link_ = std::move(o.link_);
    self_ = std::exchange(o.self_, LUA_NOREF);
    for (int i = 0; i < kSlots; ++i) fns_[i] = std::exchange(o.fns_[i], LUA_NOREF);
  }
  return *this;
}

void InlineMethods::Bind(const LuaRef& self, const LuaRef* const (&fns)[kSlots]) {
  Release();
  lua_State* L = self.state();
  if (!L) return;
  detail::VmCore* core = detail::CoreOf(L);
  auto take = [&](const LuaRef& r) {
    // A reference of another machine is refused, since its value cannot be pushed onto this stack.
    if (r.state() != L) return LUA_NOREF;
    r.Push(L);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (ref == LUA_NOREF || ref == LUA_REFNIL) return LUA_NOREF;
    ++core->liveRefs;
    return ref;
  };
  self_ = take(self);
  if (self_ == LUA_NOREF) return;
  link_ = core->link;
  for (int i = 0; i < kSlots; ++i) fns_[i] = fns[i] ? take(*fns[i]) : LUA_NOREF;
}

void InlineMethods::Release() {
  // Bind sets link_ whenever self_ is taken and a move empties both, so a set self_ means link_
  // can be followed.
  if (self_ == LUA_NOREF) return;
  if (detail::VmCore* c = link_->core) {
    for (int ref : fns_)
      if (ref != LUA_NOREF) {
        luaL_unref(c->L, LUA_REGISTRYINDEX, ref);
        --c->liveRefs;
      }
    luaL_unref(c->L, LUA_REGISTRYINDEX, self_);
    --c->liveRefs;
  }
  self_ = LUA_NOREF;
  for (int& ref : fns_) ref = LUA_NOREF;
  link_.reset();
}

LuaRef Stack<LuaRef>::get(lua_State* L, int idx) { return LuaRef(L, idx); }
int Stack<LuaRef>::match(lua_State*, int) { return 3; }

}  // namespace script
