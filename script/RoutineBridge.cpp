/*
 * Runs Lua coroutines as engine routines. The constructor puts closures into the machine's
 * coroutine table, and they share one BridgeState through a userdata upvalue. Start wraps a
 * function in a new coroutine and hands Drive to the host component; Drive then alternates between
 * Resume, which runs the script up to its next yield, and awaiting what that yield asked for. The
 * script's waits travel as a marker, a kind and a value, which ReadYield turns into a Step.
 */
#include "script/RoutineBridge.h"

#include <new>
#include <string>
#include <unordered_map>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Routine.h"
#include "script/ClassBuilder.h"
#include "script/LuaError.h"
#include "script/UncaughtErrors.h"
#include "script/LuaRef.h"
#include "script/LuaState.h"

namespace script {
namespace detail {

struct LuaRoutine;

struct BridgeState {
  engine::Ref<engine::Behaviour> host;
  lua_State* current = nullptr;  // the routine being resumed (its coroutine)
  // Weak, so an entry does not keep a routine alive; the share held in Drive's coroutine frame
  // does.
  std::unordered_map<lua_State*, std::weak_ptr<LuaRoutine>> routines;
};

struct LuaRoutine {
  std::weak_ptr<BridgeState> bridge;
  LuaRef thread;  // keeps the coroutine alive while the routine runs
  lua_State* co = nullptr;
  int startArgs = 0;
  bool started = false;
  bool stopped = false;
  engine::Coroutine handle;

  // The weak entry for this object has already expired by the time the destructor runs, so a live
  // entry under the same key belongs to another routine.
  ~LuaRoutine() {
    // The entry may already name a newer routine on a coroutine at the same address.
    if (auto b = bridge.lock())
      if (auto it = b->routines.find(co); it != b->routines.end() && it->second.expired())
        b->routines.erase(it);
  }
};

namespace {

// First value of every yield that asks for a wait.
const char kWaitMarker = 0;
enum WaitKind : int { kFrames = 1, kSeconds = 2, kOperation = 3 };

// A default Step is Done, so returning {} from Resume ends the routine.
struct Step {
  enum Kind { Done, Frames, Seconds, Operation } kind = Done;
  int frames = 1;
  float seconds = 0;
  engine::AsyncOperationPtr op;
};

// Reads the yielded values from the bottom of co's stack: coroutine.wait(2) arrives as marker, 2
// (kSeconds), 2.0. The marker is recognised by its address, so a script's own yield of similar
// numbers still counts as a plain one.
Step ReadYield(lua_State* co) {
  Step s;
  s.kind = Step::Frames;  // a plain yield waits one frame
  if (lua_gettop(co) >= 3 && lua_touserdata(co, 1) == &kWaitMarker) {
    switch (lua_tointeger(co, 2)) {
      case kFrames:
        s.frames = static_cast<int>(lua_tointeger(co, 3));
        break;
      case kSeconds:
        s.kind = Step::Seconds;
        s.seconds = static_cast<float>(lua_tonumber(co, 3));
        break;
      case kOperation:
        s.kind = Step::Operation;
        // Takes a share of the operation, because Resume clears the coroutine's stack before Drive
        // awaits it.
        s.op = Stack<std::shared_ptr<engine::AsyncOperation>>::get(co, 3);
        break;
      default:
        break;
    }
  }
  return s;
}

// Resumes the routine's coroutine once; returns what it waits for next. A script error
// throws LuaError (with the coroutine's traceback), which ends the routine.
Step Resume(LuaRoutine& r) {
  auto bridge = r.bridge.lock();
  VmCore* core = r.thread.valid() ? CoreOf(r.thread.state()) : nullptr;
  if (!bridge || !core || r.stopped) return {};
  lua_State* co = r.co;
  // Only the first resume passes arguments, those already on co's stack above the function; later
  // ones pass none, so a wait returns nothing to the script.
  int nargs = r.started ? 0 : r.startArgs;
  r.started = true;
  Step step;
  std::string error;
  const bool outermost = core->depth == 0;  // the machine may be gone after the call
  {
    NestedCall call(core, 0);  // a close from inside the routine waits for it to yield
    // Resumes can nest: when routine A starts B, current is B during B's first run and must be A
    // again afterwards, or A's next wait would be refused.
    lua_State* previous = bridge->current;
    bridge->current = co;
    int rc = lua_resume(co, nargs);
    bridge->current = previous;
    if (rc == LUA_YIELD) {
      step = ReadYield(co);
      lua_settop(co, 0);
    } else if (rc != 0) {
      lua_State* L = core->L;
      const char* msg = lua_tostring(co, -1);
      // The failed coroutine's stack is still in place, so the traceback shows where it failed.
      // The text is copied out before the block ends, while the machine is still open.
      luaL_traceback(L, co, msg ? msg : "(error object is not a string)", 0);
      error = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
  }
  // A routine that stopped itself may have yielded a wait, say 5 seconds; resetting the step to
  // Done drops that wait. Releasing the reference lets Lua collect the coroutine.
  if (r.stopped || step.kind == Step::Done || !error.empty()) {
    r.thread.Release();
    step = {};
  }
  if (!error.empty()) {
    if (outermost) UncaughtErrors::Note(error);
    throw LuaError(error);
  }
  return step;
}

// Takes the routine by value so that the coroutine frame owns a share across its suspensions.
engine::Routine Drive(std::shared_ptr<LuaRoutine> r) {
  for (;;) {
    Step s = Resume(*r);
    switch (s.kind) {
      case Step::Done:
        co_return;
      case Step::Frames:
        for (int i = 0; i < s.frames; ++i) co_await engine::NextFrame{};
        break;
      case Step::Seconds:
        co_await engine::WaitForSeconds{s.seconds};
        break;
      case Step::Operation:
        co_await s.op;
        break;
    }
  }
}

// The bridge state rides in an upvalue: a userdata holding a share of it.
struct StateBox {
  std::shared_ptr<BridgeState> state;
  bool alive;
};

BridgeState* StateOf(lua_State* L) {
  auto* b = static_cast<StateBox*>(lua_touserdata(L, lua_upvalueindex(1)));
  return b && b->alive ? b->state.get() : nullptr;
}

// Lua frees the userdata's memory itself, so only the shared_ptr is destroyed here. Clearing alive
// makes a repeated call harmless and lets StateOf return null from then on.
int StateGc(lua_State* L) {
  auto* b = static_cast<StateBox*>(lua_touserdata(L, 1));
  if (b && b->alive) {
    b->alive = false;
    b->state.~shared_ptr();
  }
  return 0;
}

const BlockHeader kStartHeader{"coroutine.start", MemberKind::Method, false};
const BlockHeader kWwwHeader{"coroutine.www", MemberKind::Method, false};

// Expects the new coroutine on the top of L, and the function with nargs arguments on co.
int StartRoutine(lua_State* L, BridgeState* st, lua_State* co, int nargs) {
  auto routine = std::make_shared<LuaRoutine>();
  routine->thread = LuaRef(L, -1);
  routine->co = co;
  routine->startArgs = nargs;
  // The routine finds its bridge again through the state shared with the closures.
  lua_pushvalue(L, lua_upvalueindex(1));
  routine->bridge = static_cast<StateBox*>(lua_touserdata(L, -1))->state;
  lua_pop(L, 1);
  // Registered before StartCoroutine, since the first run happens inside that call and may already
  // look itself up through coroutine.stop.
  st->routines[co] = routine;
  engine::Behaviour* host = st->host.get();
  routine->handle = host->StartCoroutine(Drive(routine));  // runs at once up to its first wait
  return 1;  // the coroutine, on the top
}

int Start(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  BridgeState* st = StateOf(L);
  if (!st || !st->host) return luaL_error(L, "coroutine.start: no component hosts routines");
  const int n = lua_gettop(L);
  lua_State* co = lua_newthread(L);
  // Copies go to the coroutine, which leaves the thread on the top of L again. For start(f, 10,
  // 20), n is 3 and two arguments are passed on.
  for (int i = 1; i <= n; ++i) lua_pushvalue(L, i);
  lua_xmove(L, co, n);
  int r;
  try {
    r = StartRoutine(L, st, co, n - 1);
  } catch (...) {
    r = RaiseFromException(L, kStartHeader, 1);
  }
  // lua_error does not return, so it is raised only after the catch block and StartRoutine's
  // locals are finished.
  if (r < 0) return lua_error(L);
  return r;
}

// Expects exactly one value on the stack and yields marker, kind, value. Comparing L with current
// also refuses a coroutine the script made inside a routine, whose yield would go to the script's
// own resume instead of Drive.
int YieldWait(lua_State* L, const char* name, int kind) {
  BridgeState* st = StateOf(L);
  if (!st || st->current != L)
    return luaL_error(L, "%s: not inside a routine started with coroutine.start", name);
  lua_pushlightuserdata(L, const_cast<char*>(&kWaitMarker));
  lua_insert(L, 1);
  lua_pushinteger(L, kind);
  lua_insert(L, 2);
  lua_settop(L, 3);
  return lua_yield(L, 3);
}

int Wait(lua_State* L) {
  lua_Number s = luaL_checknumber(L, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, s);
  return YieldWait(L, "coroutine.wait", kSeconds);
}

int StepFrames(lua_State* L) {
  lua_Integer n = luaL_optinteger(L, 1, 1);
  lua_settop(L, 0);
  // Zero and negative counts become 1, so a step gives up at least one frame.
  lua_pushinteger(L, n < 1 ? 1 : n);
  return YieldWait(L, "coroutine.step", kFrames);
}

int CheckOperation(lua_State* L) {
  try {
    // Checked before yielding, so a bad argument is an error at the script's call; nil is refused
    // too, which keeps a null operation from reaching Drive.
    GetSharedBox(L, 1, ClassOf<engine::AsyncOperation>(), false);
    return 0;
  } catch (...) {
    return RaiseFromException(L, kWwwHeader, 1);
  }
}

int Www(lua_State* L) {
  if (CheckOperation(L) < 0) return lua_error(L);
  lua_settop(L, 1);
  return YieldWait(L, "coroutine.www", kOperation);
}

// Does nothing for a value that is not a coroutine, or for one that is unknown, ended or already
// stopped.
int Stop(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  BridgeState* st = StateOf(L);
  if (!co || !st) return 0;
  auto it = st->routines.find(co);
  if (it == st->routines.end()) return 0;
  std::shared_ptr<LuaRoutine> r = it->second.lock();
  if (!r || r->stopped) return 0;
  r->stopped = true;
  // A routine stopping itself ends when it next yields; any other ends now.
  if (engine::Behaviour* host = st->host.get())
    if (st->current != co) host->StopCoroutine(r->handle);
  return 0;
}

}  // namespace
}  // namespace detail

RoutineBridge::RoutineBridge(LuaState& vm, engine::Behaviour& host)
    : state_(std::make_shared<detail::BridgeState>()) {
  state_->host = &host;
  lua_State* L = vm.L();
  if (!L) throw LuaError("the script machine is closed");
  int top = lua_gettop(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
  if (lua_type(L, -1) != LUA_TTABLE) {
    lua_settop(L, top);
    throw LuaError("the script machine has no coroutine table");
  }
  const int co = lua_gettop(L);
  auto* box = static_cast<detail::StateBox*>(lua_newuserdata(L, sizeof(detail::StateBox)));
  // The box must be constructed before it gets its metatable, because StateGc reads alive.
  new (box) detail::StateBox{state_, true};
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, &detail::StateGc);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  const int upvalue = lua_gettop(L);
  const std::pair<const char*, lua_CFunction> fns[] = {{"start", &detail::Start},
                                                       {"wait", &detail::Wait},
                                                       {"step", &detail::StepFrames},
                                                       {"www", &detail::Www},
                                                       {"stop", &detail::Stop}};
  for (const auto& [name, fn] : fns) {
    lua_pushvalue(L, upvalue);
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, co, name);
  }
  lua_settop(L, top);
}

// The closures stay in the Lua table and keep the state alive, so a null host is what makes a
// later coroutine.start fail. StopAll comes first because it needs the host.
RoutineBridge::~RoutineBridge() {
  StopAll();
  state_->host = nullptr;
}

size_t RoutineBridge::running() const {
  size_t n = 0;
  for (auto& [co, w] : state_->routines)
    if (auto r = w.lock(); r && !r->stopped && !r->handle.isDone()) ++n;
  return n;
}

// Collects shares before stopping anything: a routine destroyed during the walk would erase its
// entry from the map being iterated.
void RoutineBridge::StopAll() {
  std::vector<std::shared_ptr<detail::LuaRoutine>> live;
  for (auto& [co, w] : state_->routines)
    if (auto r = w.lock()) live.push_back(std::move(r));
  engine::Behaviour* host = state_->host.get();
  for (auto& r : live) {
    r->stopped = true;
    if (host) host->StopCoroutine(r->handle);
  }
}

}  // namespace script
