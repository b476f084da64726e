#pragma once
// A reference from the native side to a script value. Copies share one registry entry; it is
// released when the last copy is dropped or when Release() is called. Safe after its machine
// is closed: it then reads as invalid, and releasing it does nothing.
#include <memory>

#include <lua.hpp>

#include "script/Stack.h"
#include "script/VmCore.h"

namespace script {

namespace detail {
struct RefCell {
  RefCell(std::shared_ptr<VmLink> l, int r);
  ~RefCell() { Release(); }
  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;
  void Release();
  VmCore* core() const { return ref != LUA_NOREF ? link->core : nullptr; }

  std::shared_ptr<VmLink> link;
  int ref;
};
}  // namespace detail

class LuaRef {
 public:
  LuaRef() = default;
  // References the value at `idx` of `L`; nil makes an empty reference.
  LuaRef(lua_State* L, int idx);

  // Holds a value and its machine is still open.
  bool valid() const { return cell_ && cell_->core(); }
  explicit operator bool() const { return valid(); }
  // Releases the reference for every copy.
  void Release();
  // The Lua type of the value; LUA_TNONE when not valid.
  int type() const;
  // The main state of the machine; null when not valid.
  lua_State* state() const;
  // Pushes the value (nil when not valid) onto `L`, a thread of the same machine.
  void Push(lua_State* L) const {
    if (detail::VmCore* c = cell_ ? cell_->core() : nullptr; c)
      lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
    else
      lua_pushnil(L);
  }
  // Same registry entry (copies of one reference).
  bool SameAs(const LuaRef& o) const { return cell_ == o.cell_; }

 protected:
  std::shared_ptr<detail::RefCell> cell_;
};

// A reference of its own, kept inline by one holder: a use reaches no shared cell. For native
// callers on a hot path (a component calling its script every frame). Move-only; released when
// dropped or by Release(); safe after its machine is closed, like LuaRef.
class InlineRef {
 public:
  InlineRef() = default;
  // A registry entry of its own for the value `r` holds; empty when `r` is not valid.
  explicit InlineRef(const LuaRef& r);
  ~InlineRef() { Release(); }
  InlineRef(InlineRef&& o) noexcept : link_(std::move(o.link_)), ref_(o.ref_) { o.ref_ = LUA_NOREF; }
  InlineRef& operator=(InlineRef&& o) noexcept {
    if (this != &o) {
      Release();
      link_ = std::move(o.link_);
      ref_ = o.ref_;
      o.ref_ = LUA_NOREF;
    }
    return *this;
  }
  InlineRef(const InlineRef&) = delete;
  InlineRef& operator=(const InlineRef&) = delete;

  // The machine while the reference holds a value and the machine is open; null otherwise.
  detail::VmCore* core() const { return ref_ != LUA_NOREF ? link_->core : nullptr; }
  int ref() const { return ref_; }
  void Release();

 private:
  std::shared_ptr<detail::VmLink> link_;
  int ref_ = LUA_NOREF;
};

inline int Stack<LuaRef>::push(lua_State* L, const LuaRef& v) {
  v.Push(L);
  return 1;
}

}  // namespace script
