/*
 * Creates, runs and closes a script machine. The constructor fills the fixed registry slots, opens
 * the libraries, points require, loadfile and dofile at the native loader, binds the classes and
 * leaves the traceback handler in slot 1 of the main stack. DoString, DoFile and Lookup each open
 * a CallFrame and make a protected call in it, so script errors reach the host as LuaError. Start
 * creates the Loop events and has to run before a looper searches for them. After Close the core
 * pointer is null and Core() throws.
 */
#include "script/LuaState.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "script/Binding.h"
#include "script/ClassBuilder.h"
#include "script/CallWatchdog.h"
#include "script/LuaError.h"
#include "script/UncaughtErrors.h"

// The native libraries, from their static builds. A protocol-buffers library is optional: its
// entry point is weak and null unless one is linked.
extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_pb(lua_State* L) __attribute__((weak));
}

namespace script {
namespace {

// Error handler of protected calls. A string or number is used as the message; any other value
// goes through its __tostring, or is described by type, as in "(error object is a table value)".
// Level 1 leaves this handler itself out of the trace.
int Traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
      msg = lua_tostring(L, -1);
    else
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// Leaves on the stack a table with weak values, whose entries do not keep their values alive.
void NewWeakTable(lua_State* L) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
}

// Opens a library as `require` would: its value goes to package.loaded[name].
void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 1);
  // The call is padded to one result, so a library that returns nothing leaves nil here; its table
  // is then taken from the global of the same name.
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, name);
  }
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

void OpenNativeLibraries(lua_State* L) {
  // An unresolved weak symbol has a null address, so this tests whether the library was linked.
  // The static flag keeps later machines from repeating the warning.
  if (&luaopen_pb != nullptr) {
    OpenLibrary(L, &luaopen_pb, "pb");
  } else {
    static bool logged = false;
    if (!logged) {
      logged = true;
      engine::Log::Warning("\"pb\" is unavailable: no protocol-buffers library is linked");
    }
  }
  OpenLibrary(L, &luaopen_lpeg, "lpeg");
  OpenLibrary(L, &luaopen_bit, "bit");
  OpenLibrary(L, &luaopen_socket_core, "socket.core");
  OpenLibrary(L, &luaopen_cjson, "cjson");
  OpenLibrary(L, &luaopen_cjson_safe, "cjson.safe");
}

std::string NotFound(detail::VmCore* core, const std::string& name) {
  std::string text = "no script '" + name + "' in the script loader";
  if (core && core->where) text += " (looked for " + core->where(name) + ")";
  return text;
}

// The loader's bytes for `name`, or nothing (the loader may throw).
std::optional<std::string> Load(detail::VmCore* core, const std::string& name) {
  if (!core || !core->loader) return std::nullopt;
  return core->loader(name);
}

// Follows the contract of a require searcher: a pushed function loads the module, a pushed string
// is a reason that require adds to its error text. A module that is found but does not compile
// throws instead, which ends the search.
int SearchLoader(lua_State* L, detail::VmCore* core, const char* name) {
  if (!core || !core->loader) {
    lua_pushliteral(L, "\n\tno script loader");
    return 1;
  }
  std::string path = name;
  // Module a.b.c is asked for as a/b/c; loadfile and dofile pass their names on unchanged.
  for (char& c : path)
    if (c == '.') c = '/';
  std::optional<std::string> bytes = Load(core, path);
  if (!bytes) {
    const std::string text = "\n\t" + NotFound(core, path);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  }
  // The leading @ marks the chunk name as a file name, so Lua reports positions as path and line.
  std::string chunk(1, '@');
  chunk.append(path);
  if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != 0)
    throw std::runtime_error("error loading module '" + std::string(name) + "':\n\t" +
                             lua_tostring(L, -1));
  return 1;
}

// A searcher of package.loaders that asks the native loader.
int LoaderSearcher(lua_State* L) {
  // Checked before any C++ object with a destructor exists, because a bad argument leaves through
  // a Lua error.
  const char* name = luaL_checkstring(L, 1);
  static const detail::BlockHeader kHeader{"require", detail::MemberKind::Method, false};
  int n;
  try {
    n = SearchLoader(L, detail::CoreOf(L), name);
  } catch (...) {
    n = detail::RaiseFromException(L, kHeader, 1);
  }
  if (n < 0) return lua_error(L);
  return n;
}

// loadfile(name) through the native loader: the chunk, or nil and the reason.
int LoadThroughLoader(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  static const detail::BlockHeader kHeader{"loadfile", detail::MemberKind::Method, false};
  detail::VmCore* core = detail::CoreOf(L);
  int n;
  try {
    std::optional<std::string> bytes = Load(core, name);
    if (!bytes) {
      lua_pushnil(L);
      const std::string text = "cannot open " + std::string(name) + ": " + NotFound(core, name);
      lua_pushlstring(L, text.data(), text.size());
      return 2;
    }
    const std::string chunk = std::string("@").append(name);
    if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != 0) {
      lua_pushnil(L);
      // The compiler's message was on top before the nil; moving the nil beneath it gives the
      // result order nil, message.
      lua_insert(L, -2);
      return 2;
    }
    return 1;
  } catch (...) {
    n = detail::RaiseFromException(L, kHeader, 1);
  }
  if (n < 0) return lua_error(L);
  return n;
}

// dofile(name) through the native loader: runs the chunk and returns what it returns.
int DoThroughLoader(lua_State* L) {
  luaL_checkstring(L, 1);
  // LoadThroughLoader is called as a plain C++ function and works on this same stack, so extra
  // arguments are dropped first.
  lua_settop(L, 1);
  const int loaded = LoadThroughLoader(L);
  if (loaded == 2) return lua_error(L);  // the reason is on top
  lua_call(L, 0, LUA_MULTRET);
  // The name is still at index 1 below the results: a top of 4 means 3 results.
  return lua_gettop(L) - 1;
}

// `require` asks the preloaded modules, then the native loader, nothing else: no file of the
// current folder or of the system's Lua folders can get into the game. `dofile` and
// `loadfile` read through the same loader.
void InstallSearcher(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  const int package = lua_gettop(L);
  lua_getfield(L, package, "loaders");
  const int loaders = lua_gettop(L);
  // Slot 1, the searcher of preloaded modules, stays. With four standard entries, 4, 3 and 2 are
  // cleared and 2 is filled again below; require stops at the first empty entry, so no gap may
  // remain before the native searcher.
  for (int i = static_cast<int>(lua_objlen(L, loaders)); i >= 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, loaders, i);
  }
  lua_pushcfunction(L, &LoaderSearcher);
  lua_rawseti(L, loaders, 2);
  lua_pushliteral(L, "");
  lua_setfield(L, package, "path");
  lua_pushliteral(L, "");
  lua_setfield(L, package, "cpath");
  lua_pop(L, 2);
  lua_pushcfunction(L, &LoadThroughLoader);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
  lua_pushcfunction(L, &DoThroughLoader);
  lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
}

// Pushes the value at a dotted name (arguments: name, whether the last field is read raw).
int LookupDotted(lua_State* L) {
  size_t len = 0;
  const char* s = lua_tolstring(L, 1, &len);
  const bool rawLast = lua_toboolean(L, 2) != 0;
  std::string_view name(s, len);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  // Each pass replaces the table on top with one of its fields: for "Loop.Update" the globals give
  // way to Loop, then Loop to its Update field.
  for (bool first = true;; first = false) {
    size_t dot = name.find('.', start);
    bool last = dot == std::string_view::npos;
    std::string_view seg = name.substr(start, last ? std::string_view::npos : dot - start);
    // An empty name or segment, as in "a..b" or "a.", gives nil rather than an error.
    if (seg.empty()) {
      lua_pushnil(L);
      return 1;
    }
    // A leading _G stands for the globals table already on the stack, so "_G" alone returns that
    // table.
    if (!(first && seg == "_G")) {
      if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pushnil(L);
        return 1;
      }
      lua_pushlstring(L, seg.data(), seg.size());
      // Only the last field can be read raw; the tables on the way to it may still come from an
      // __index metamethod.
      if (last && rawLast)
        lua_rawget(L, -2);
      else
        lua_gettable(L, -2);
      lua_remove(L, -2);
    }
    if (last) return 1;
    start = dot + 1;
  }
}

}  // namespace

LuaState::LuaState() {
  core_ = new detail::VmCore;
  // The core is the allocator's user data from the first allocation on, so it has to exist before
  // the state does.
  lua_State* L = lua_newstate(&detail::Allocate, core_);
  if (!L) {
    delete core_;
    core_ = nullptr;
    throw std::runtime_error("cannot create the script machine");
  }
  core_->L = L;
  // References share this link instead of the core, so one that outlives the machine can still ask
  // whether it is open.
  core_->link = std::make_shared<detail::VmLink>();
  core_->link->core = core_;
  try {
    // The fixed registry slots first, before anything can take a reference.
    NewWeakTable(L);
    lua_rawseti(L, LUA_REGISTRYINDEX, detail::kSlotSharedCache);
    lua_pushcfunction(L, &Traceback);
    lua_rawseti(L, LUA_REGISTRYINDEX, detail::kSlotTraceback);
    lua_pushboolean(L, 0);  // made on first use
    lua_rawseti(L, LUA_REGISTRYINDEX, detail::kSlotNativeFnMeta);
    lua_newtable(L);
    lua_rawseti(L, LUA_REGISTRYINDEX, detail::kSlotHelpers);
    // These slots hold false rather than nil because luaL_ref picks new indices from the
    // registry's length, and a nil slot could be handed out as a reference.
    for (size_t i = 0; i < Binding::Classes().size(); ++i) {
      lua_pushboolean(L, 0);
      lua_rawseti(L, LUA_REGISTRYINDEX, detail::kSlotFirstClass + static_cast<int>(i));
    }

    // The standard libraries come first: the steps below use the package table and the _LOADED
    // registry field that they create.
    luaL_openlibs(L);
    OpenNativeLibraries(L);
    InstallSearcher(L);
    Binding::BindAll(L);
    if (CallWatchdog::DefaultLimit() > 0) CallWatchdog::Apply(L, CallWatchdog::DefaultLimit());
    // Slot 1 of the main thread: the error handler of outermost calls (see CallFrame).
    lua_settop(L, 0);
    // The stack is empty at this point, so the push lands in slot 1, where outermost calls expect
    // the handler.
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::kSlotTraceback);
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the machine is closed here.
    Close();
    throw;
  }
}

namespace {

// Events with listeners added and removed at any time, even while the event is dispatched
// (a removal takes effect at once, an addition from the next dispatch). A listener's error
// is reported with its traceback and the others still run.
constexpr const char kLoopScript[] = R"LUA(
local report = ...
local xpcall, traceback, setmetatable = xpcall, debug.traceback, setmetatable

local Event = {}
Event.__index = Event

local function new(name)
  return setmetatable({ name = name, list = {} }, Event)
end

function Event:Add(fn, obj)
  if type(fn) ~= "function" then error(self.name .. ":Add expects a function", 2) end
  local list = self.list
  list[#list + 1] = { fn = fn, obj = obj }
end

function Event:Remove(fn, obj)
  local kept = {}
  for _, l in ipairs(self.list) do
    if l.fn == fn and l.obj == obj and not l.removed then l.removed = true else kept[#kept + 1] = l end
  end
  self.list = kept
end

function Event:Count() return #self.list end

function Event:Dispatch()
  local list = self.list
  for i = 1, #list do
    local l = list[i]
    if not l.removed then
      local ok, err
      if l.obj ~= nil then ok, err = xpcall(l.fn, traceback, l.obj) else ok, err = xpcall(l.fn, traceback) end
      if not ok then report(self.name .. ": " .. tostring(err)) end
    end
  end
end

Loop = { Update = new("Loop.Update"), LateUpdate = new("Loop.LateUpdate"), FixedUpdate = new("Loop.FixedUpdate") }
)LUA";

int ReportLoopError(lua_State* L) {
  size_t len = 0;
  const char* s = lua_tolstring(L, 1, &len);
  // lua_tolstring returns null for a value that is neither a string nor a number; the text is then
  // "?" with length 1.
  const std::string_view text(s ? s : "?", s ? len : 1);
  UncaughtErrors::Note(text);
  engine::Log::Error(text);
  return 0;
}

}  // namespace

// Runs the loop script at most once with success: started_ is set last, so a start that threw can
// be tried again. In that script Dispatch fixes the list and its length up front, so an added
// listener lies beyond the loop's end, while Remove installs a new list and marks the old entry
// for a running loop to skip.
void LuaState::Start() {
  if (started_) return;
  detail::CallFrame frame(Core());
  lua_State* L = frame.L();
  if (luaL_loadbuffer(L, kLoopScript, sizeof(kLoopScript) - 1, "=loop") != 0)
    throw LuaError(lua_tostring(L, -1));
  // Pushed above the compiled chunk as its one argument, which the script receives as report.
  lua_pushcfunction(L, &ReportLoopError);
  detail::ProtectedCall(L, frame.handler(), 1, 0);
  started_ = true;
}

LuaState::~LuaState() { Close(); }

void LuaState::Close() {
  if (!core_) return;
  detail::VmCore* c = core_;
  // Cleared before the request, so code that runs during closing already sees a closed LuaState
  // and a second Close returns at once.
  core_ = nullptr;
  c->RequestClose();
}

detail::VmCore* LuaState::Core() const {
  if (!core_) throw LuaError("the script machine is closed");
  return core_;
}

// Replaces both callables together. With an empty loader, require reports that there is no script
// loader, and loadfile and DoFile fail as for a missing script.
void LuaState::SetLoader(Loader loader, Where where) {
  detail::VmCore* core = Core();
  core->loader = std::move(loader);
  core->where = std::move(where);
}

// Expects the compiled chunk on top of the stack and `first` as the index of its first result. The
// state is kept in a local because host code reached by the chunk may call Close, which sets core_
// to null.
std::vector<Value> LuaState::RunLoaded(int handler, int first) {
  lua_State* L = core_->L;
  detail::ProtectedCall(L, handler, 0, LUA_MULTRET);
  std::vector<Value> out;
  for (int i = first, top = lua_gettop(L); i <= top; ++i) out.push_back(Value::FromStack(L, i));
  return out;
}

namespace {
// Results start where the chunk was pushed: handler 1 and base 1 give 2, while a handler in a slot
// of its own at 6 gives 7.
int FirstResult(const detail::CallFrame& f) { return f.handler() == 1 ? f.base() + 1 : f.handler() + 1; }
}  // namespace

std::vector<Value> LuaState::DoString(std::string_view code, std::string_view chunkName) {
  detail::CallFrame frame(Core());
  lua_State* L = frame.L();
  // The leading = makes Lua show the chunk name as given instead of quoting it as source text.
  std::string chunk(1, '=');
  chunk.append(chunkName);
  if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != 0)
    throw LuaError(lua_tostring(L, -1));
  return RunLoaded(frame.handler(), FirstResult(frame));
}

std::vector<Value> LuaState::DoFile(const std::string& name) {
  detail::VmCore* core = Core();
  std::optional<std::string> bytes;
  if (core->loader) bytes = core->loader(name);
  if (!bytes) throw LuaError("cannot open " + name + ": " + NotFound(core, name));
  // The loader is host code and may close this LuaState while it runs, so the member is compared
  // with the saved pointer before a frame is opened.
  if (core_ != core) throw LuaError("the script machine was closed while loading " + name);
  detail::CallFrame frame(core);
  lua_State* L = frame.L();
  std::string chunk(1, '@');
  chunk.append(name);
  if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != 0) {
    const std::string text = lua_tostring(L, -1);
    // Depth 1 means this frame is the outermost; inside a running script the error is left to the
    // caller.
    if (core->depth == 1) UncaughtErrors::Note(text);  // a script the host runs does not compile
    throw LuaError(text);
  }
  return RunLoaded(frame.handler(), FirstResult(frame));
}

Value LuaState::Lookup(std::string_view name, bool rawLast) const {
  detail::CallFrame frame(Core());
  lua_State* L = frame.L();
  // The walk runs inside a protected call because reading a field may run an __index metamethod
  // that raises an error.
  lua_pushcfunction(L, &LookupDotted);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushboolean(L, rawLast);
  detail::ProtectedCall(L, frame.handler(), 2, 1);
  return Value::FromStack(L, -1);
}

// The last field is read raw, so a function that is only inherited through __index is not found,
// unlike a table in GetTable.
FunctionRef LuaState::GetFunction(std::string_view dottedName) const {
  return Lookup(dottedName, true).AsFunction();
}

TableRef LuaState::GetTable(std::string_view dottedName) const {
  return Lookup(dottedName, false).AsTable();
}

// Nullopt means there is no function at that name; an empty vector means it ran and returned
// nothing.
std::optional<std::vector<Value>> LuaState::CallFunction(std::string_view dottedName,
                                                         std::span<const Value> args) const {
  FunctionRef f = GetFunction(dottedName);
  if (!f) return std::nullopt;
  return f.Call(args);
}

// Accepts dotted names as well, since it goes through the same lookup.
Value LuaState::GetGlobal(const char* name) const { return Lookup(name, false); }

// Runs a full collection cycle, not a step; on a closed machine Core() throws before anything is
// swept.
void LuaState::Collect() {
  detail::CallFrame frame(Core());  // finalizers may run script code
  detail::SweepEngineObjects(frame.L(), core_);
  lua_gc(frame.L(), LUA_GCCOLLECT, 0);
}

}  // namespace script
