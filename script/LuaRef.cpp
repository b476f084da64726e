#include "script/LuaRef.h"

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

InlineRef::InlineRef(const LuaRef& r) {
  lua_State* L = r.state();
  if (!L) return;
  detail::VmCore* core = detail::CoreOf(L);
  r.Push(L);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  if (ref_ == LUA_NOREF || ref_ == LUA_REFNIL) {
    ref_ = LUA_NOREF;
    return;
  }
  link_ = core->link;
  ++core->liveRefs;
}

void InlineRef::Release() {
  if (ref_ == LUA_NOREF) return;
  if (detail::VmCore* c = link_->core) {
    luaL_unref(c->L, LUA_REGISTRYINDEX, ref_);
    --c->liveRefs;
  }
  ref_ = LUA_NOREF;
  link_.reset();
}

LuaRef Stack<LuaRef>::get(lua_State* L, int idx) { return LuaRef(L, idx); }
int Stack<LuaRef>::match(lua_State*, int) { return 3; }

}  // namespace script
