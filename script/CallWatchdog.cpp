#include "script/CallWatchdog.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/ProcessState.h"
#include "script/VmCore.h"

namespace script {
namespace {

double defaultLimit = 0;
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { defaultLimit = 0; });

// Instructions between two looks at the clock: a few microseconds of interpreted code.
constexpr int kHookEvery = 10000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The global name of the function on top of the stack ("Main.main"): a global, or a field of
// a global table; empty when it has neither. Only looked up once a call has run too long.
std::string GlobalName(lua_State* L) {
  const int fn = lua_gettop(L);
  std::string found;
  lua_pushnil(L);
  while (found.empty() && lua_next(L, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      const std::string key = lua_tostring(L, -2);
      if (lua_rawequal(L, -1, fn)) {
        found = key;
      } else if (lua_type(L, -1) == LUA_TTABLE && key != "_G" && key != "package") {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
          if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, fn)) {
            found = key + "." + lua_tostring(L, -2);
            lua_pop(L, 2);
            break;
          }
          lua_pop(L, 1);
        }
      }
    }
    lua_pop(L, 1);
  }
  if (!found.empty()) lua_pop(L, 1);  // the key lua_next left
  return found;
}

// "name (file:line)" of the function at a stack level, or "?" when there is none.
std::string Describe(lua_State* L, int level) {
  lua_Debug ar;
  if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Snl", &ar)) return "?";
  std::string where = ar.short_src;
  if (ar.currentline > 0) where.append(":").append(std::to_string(ar.currentline));
  if (ar.name) return std::string("'") + ar.name + "' (" + where + ")";
  lua_getinfo(L, "f", &ar);
  std::string global = GlobalName(L);
  lua_pop(L, 1);
  if (!global.empty()) return global + " (" + where + ")";
  if (*ar.what == 'm') return "the main chunk (" + where + ")";
  std::string text = "the function defined at ";
  text.append(ar.short_src).append(":").append(std::to_string(ar.linedefined)).append(" (").append(where).append(")");
  return text;
}

// The outermost script function of the running call: the one the host called.
int OutermostLuaLevel(lua_State* L) {
  lua_Debug ar;
  int found = -1;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    if (lua_getinfo(L, "S", &ar) && *ar.what != 'C') found = level;
  }
  return found;
}

void Hook(lua_State* L, lua_Debug*) {
  detail::VmCore* core = detail::CoreOf(L);
  if (!core || core->callLimit <= 0) return;
  const int64_t now = NowNs();
  // A new call from the host since the last look: its time starts now.
  if (core->watchedSerial != core->callSerial) {
    core->watchedSerial = core->callSerial;
    core->watchedSinceNs = now;
    return;
  }
  if (static_cast<double>(now - core->watchedSinceNs) < core->callLimit * 1e9) return;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g s", core->callLimit);
  const int outer = OutermostLuaLevel(L);
  std::string text = "script timeout: a call from the host ran longer than " + std::string(limit) + ", stopped in " +
                     Describe(L, 0);
  if (outer > 0) text += ", called as " + Describe(L, outer);
  lua_pushstring(L, text.c_str());
  lua_error(L);
}

}  // namespace

void CallWatchdog::SetDefaultLimit(double seconds) { defaultLimit = seconds > 0 ? seconds : 0; }

double CallWatchdog::DefaultLimit() { return defaultLimit; }

void CallWatchdog::Apply(lua_State* L, double seconds) {
  detail::VmCore* core = detail::CoreOf(L);
  core->callLimit = seconds > 0 ? seconds : 0;
  if (core->callLimit > 0) {
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, &Hook, LUA_MASKCOUNT, kHookEvery);
  } else {
    lua_sethook(L, nullptr, 0, 0);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
  }
}

}  // namespace script
