#pragma once
// The Lua machine: a LuaJIT state with the standard and native libraries open, every bound
// class made, and a pluggable loader behind `require`, `dofile`, `loadfile` and DoFile: scripts
// come from the game's loader only, never from the current folder or the system's Lua folders.
//
// Closing is safe at any moment: references to the machine go dead at once (calls through
// them throw, releases do nothing), and when Close() comes from inside a running call the state
// itself is closed when that call returns.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "script/FunctionRef.h"
#include "script/Stack.h"
#include "script/TableRef.h"
#include "script/Value.h"
#include "script/VmCore.h"

namespace script {

class LuaState {
 public:
  // Returns the bytes of the named script, or nothing when there is none. `require("a.b")`
  // asks for "a/b"; DoFile passes its name unchanged.
  using Loader = std::function<std::optional<std::string>(const std::string& name)>;
  // Says where the loader looked for a name ("the script bundle lua.orbis3d, as a_b.lua.bytes"),
  // for the error of a script it does not have.
  using Where = std::function<std::string(const std::string& name)>;

  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // The main thread; null once closed. Code using it directly leaves the stack as it found it:
  // slot 1 holds the machine's error handler.
  lua_State* L() const { return core_ ? core_->L : nullptr; }
  bool closed() const { return core_ == nullptr; }
  void Close();

  void SetLoader(Loader loader, Where where = {});

  // Runs the binding layer's own start-up scripts: the Loop events the per-frame driver
  // dispatches (Loop.Update, Loop.LateUpdate, Loop.FixedUpdate). Once per machine.
  void Start();
  bool started() const { return started_; }

  // Runs a chunk; returns what it returns. Errors throw LuaError (with the traceback).
  std::vector<Value> DoString(std::string_view code, std::string_view chunkName = "chunk");
  // Runs the script the loader gives for `name`; LuaError when it gives none.
  std::vector<Value> DoFile(const std::string& name);

  // Lookup by dotted name: "A.B.f" is the field f of the table at A.B, read without
  // metamethods; a leading "_G" names the global table; a value that is not a function counts
  // as missing (an empty reference).
  FunctionRef GetFunction(std::string_view dottedName) const;
  // The table at a dotted name, or an empty reference.
  TableRef GetTable(std::string_view dottedName) const;
  // Calls the function at a dotted name; nothing when there is no such function.
  std::optional<std::vector<Value>> CallFunction(std::string_view dottedName,
                                                 std::span<const Value> args = {}) const;

  // Sets a global, protected (the global table may have metamethods).
  template <class T>
  void SetGlobal(const char* name, const T& value) {
    GetTable("_G").Set(name, value);
  }
  Value GetGlobal(const char* name) const;

  // A full garbage-collection cycle.
  void Collect();
  // References the native side holds into this machine.
  size_t ReferenceCount() const { return core_ ? core_->liveRefs : 0; }

 private:
  detail::VmCore* Core() const;
  std::vector<Value> RunLoaded(int handler, int first);
  Value Lookup(std::string_view name, bool rawLast) const;

  detail::VmCore* core_ = nullptr;
  bool started_ = false;
};

}  // namespace script
