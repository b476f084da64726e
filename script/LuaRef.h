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

// A table and up to three of its functions, each with a registry entry of its own, kept inline
// by one holder in 32 bytes: a call reaches no shared cell. For native callers on a hot path (a
// component calling its script every frame). Move-only; released when dropped or by Release();
// safe after its machine is closed, like LuaRef.
class InlineMethods {
 public:
  static constexpr int kSlots = 3;

  InlineMethods() = default;
  ~InlineMethods() { Release(); }
  InlineMethods(InlineMethods&& o) noexcept { *this = std::move(o); }
  InlineMethods& operator=(InlineMethods&& o) noexcept;
  InlineMethods(const InlineMethods&) = delete;
  InlineMethods& operator=(const InlineMethods&) = delete;

  // Entries of their own for the table `self` holds and for each of `fns` that holds a value
  // (a slot of one that does not stays empty). Releases what was held before; holds nothing
  // when `self` is not valid.
  void Bind(const LuaRef& self, const LuaRef* const (&fns)[kSlots]);
  void Release();

  // The machine, while the table and the function of `slot` are held and the machine is open;
  // null otherwise.
  detail::VmCore* core(int slot) const {
    return self_ != LUA_NOREF && fns_[slot] != LUA_NOREF ? link_->core : nullptr;
  }
  // The function of `slot` called with the table, on the machine core(slot) returned (not null).
  // A Lua error becomes a LuaError carrying the traceback.
  void CallWithSelf(detail::VmCore* core, int slot) const;

 private:
  std::shared_ptr<detail::VmLink> link_;
  int self_ = LUA_NOREF;
  int fns_[kSlots] = {LUA_NOREF, LUA_NOREF, LUA_NOREF};
};

// The outermost call uses the handler in slot 1 (see CallFrame); a nested one pushes its own
// below the function.
inline void InlineMethods::CallWithSelf(detail::VmCore* core, int slot) const {
  lua_State* L = core->L;
  const int extra = core->depth != 0 ? 1 : 0;
  if (extra) lua_rawgeti(L, LUA_REGISTRYINDEX, detail::kSlotTraceback);
  detail::NestedCall call(core, extra);
  lua_rawgeti(L, LUA_REGISTRYINDEX, fns_[slot]);
  lua_rawgeti(L, LUA_REGISTRYINDEX, self_);
  detail::ProtectedCall(L, extra ? -3 : 1, 1, 0);
}

inline int Stack<LuaRef>::push(lua_State* L, const LuaRef& v) {
  v.Push(L);
  return 1;
}

}  // namespace script
