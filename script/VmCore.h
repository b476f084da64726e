#pragma once
// Per-machine state shared by the machine, its references and its bound functions.
// VmLink outlives the machine: references hold it and find `core` null once it is closed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

namespace script::detail {

struct VmCore;

struct VmLink {
  VmCore* core = nullptr;  // null once the machine is closed
};

// Fixed registry slots, filled when the machine is made (before anything takes a reference).
enum RegistrySlot : int {
  kSlotSharedCache = 1,  // weak-valued table: light userdata (object address) -> userdata
  kSlotTraceback,       // the error handler of every call from C++
  kSlotNativeFnMeta,    // metatable of native std::function closures
  kSlotHelpers,         // table of the binding layer's own script helpers
  kSlotFirstClass,      // metatable of class id N is at kSlotFirstClass + N
};

struct VmCore {
  using Loader = std::function<std::optional<std::string>(const std::string& name)>;
  using Where = std::function<std::string(const std::string& name)>;
  // The userdata of an engine object, by the object's handle slot: a push of a known object
  // is one registry read. An entry holds its userdata while the object lives; entries of
  // destroyed objects are replaced when the slot is reused, or swept (SweepEngineObjects).
  struct EngineEntry {
    uint32_t generation = 0;
    int ref = LUA_NOREF;
  };

  lua_State* L = nullptr;
  std::vector<EngineEntry> engineObjects;
  size_t engineLive = 0;        // entries holding a userdata
  size_t engineSinceSweep = 0;  // entries made since the last sweep
  std::shared_ptr<VmLink> link;
  Loader loader;
  Where where;  // where the loader looks for a name, for the error of a missing script
  int depth = 0;              // calls from C++ into the machine still running
  bool closePending = false;  // Close() came while calls were running: close when they end
  size_t liveRefs = 0;        // references held by the native side
  // The call watchdog (CallWatchdog): its limit in seconds (0: none), a count of outermost
  // calls from C++, and which of them the watchdog is timing since when.
  double callLimit = 0;
  uint64_t callSerial = 0;
  uint64_t watchedSerial = 0;
  int64_t watchedSinceNs = 0;

  // Called when a call from C++ begins.
  void Enter() {
    if (depth++ == 0) ++callSerial;
  }

  // Closes the state now, or when the outermost running call returns.
  void RequestClose();
  // Called when a call from C++ ends; finishes a pending close.
  void Leave() {
    if (--depth == 0 && closePending) Finish();
  }

 private:
  void Finish();
};

// The machine's state is the allocator's user data: reachable from any of its threads with
// no stack traffic.
inline VmCore* CoreOf(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return static_cast<VmCore*>(ud);
}
void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize);

// One call from C++ into the machine: keeps the machine open until it returns and restores the
// stack top. While no such call runs, slot 1 of the main thread holds the error handler (the
// machine puts it there), so the outermost call does not push one; a nested call, made from
// inside a bound function, pushes its own.
class CallFrame {
 public:
  explicit CallFrame(VmCore* core) : core_(core), L_(core->L), base_(lua_gettop(L_)) {
    if (core->depth == 0 && base_ >= 1) {
      handler_ = 1;
    } else {
      lua_rawgeti(L_, LUA_REGISTRYINDEX, kSlotTraceback);
      handler_ = base_ + 1;
    }
    core->Enter();
  }
  ~CallFrame() {
    if (!clean_) lua_settop(L_, base_);
    core_->Leave();
  }
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  lua_State* L() const { return L_; }
  int handler() const { return handler_; }
  int base() const { return base_; }
  // The stack is known to be back at its base: skip restoring it.
  void Clean() { clean_ = handler_ == 1; }

 private:
  VmCore* core_;
  lua_State* L_;
  int base_;
  int handler_;
  bool clean_ = false;
};

// Counts a call from C++ as running; on exit pops `extra` values (a pushed handler) and lets a
// pending close finish.
class NestedCall {
 public:
  NestedCall(VmCore* core, int extra) : core_(core), extra_(extra) { core->Enter(); }
  ~NestedCall() {
    if (extra_) lua_pop(core_->L, extra_);
    core_->Leave();
  }
  NestedCall(const NestedCall&) = delete;
  NestedCall& operator=(const NestedCall&) = delete;

 private:
  VmCore* core_;
  int extra_;
};

class PopOnExit {
 public:
  PopOnExit(lua_State* L, int n) : L_(L), n_(n) {}
  ~PopOnExit() { lua_pop(L_, n_); }
  PopOnExit(const PopOnExit&) = delete;
  PopOnExit& operator=(const PopOnExit&) = delete;

 private:
  lua_State* L_;
  int n_;
};

[[noreturn]] void ThrowCallError(lua_State* L);

// Calls the function below `nargs` arguments with the handler at `handler`; a Lua error
// becomes a LuaError carrying the traceback (the error value is popped).
inline void ProtectedCall(lua_State* L, int handler, int nargs, int nresults) {
  if (lua_pcall(L, nargs, nresults, handler) != 0) ThrowCallError(L);
}

}  // namespace script::detail
