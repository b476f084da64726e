#pragma once
// Timing helpers of the benchmarks that compare our code with a limit measured in the same run.
// Each comparison prints "name: ours X ns, limit Y ns, ratio Z (target <= T)".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <lua.hpp>

inline double NsPerOp(const std::function<void(long)>& run, long n) {
  auto t0 = std::chrono::steady_clock::now();
  run(n);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(n);
}

// Best of several interleaved rounds, after a warm-up: the least disturbed measurement of each.
// Returns the ratio.
inline double Compare(const char* name, const std::function<void(long)>& ours,
                      const std::function<void(long)>& limit, long n, double target, int rounds = 7) {
  ours(n / 10);
  limit(n / 10);
  double bestOurs = 1e30, bestLimit = 1e30;
  for (int round = 0; round < rounds; ++round) {
    bestOurs = std::min(bestOurs, NsPerOp(ours, n));
    bestLimit = std::min(bestLimit, NsPerOp(limit, n));
  }
  double ratio = bestOurs / bestLimit;
  if (target > 0)
    std::printf("%s: ours %.2f ns, limit %.2f ns, ratio %.2f (target <= %.2f, best of %d)%s\n", name, bestOurs,
                bestLimit, ratio, target, rounds, ratio <= target ? "" : "  ** over target **");
  else
    std::printf("%s: ours %.2f ns, limit %.2f ns, ratio %.2f (for information, best of %d)\n", name, bestOurs,
                bestLimit, ratio, rounds);
  return ratio;
}

// A Lua loop `function(n) ... end` compiled once; running it calls it with the count.
inline std::function<void(long)> LuaLoop(lua_State* L, const char* body) {
  std::string code = std::string("return function(n) ") + body + " end";
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    std::fprintf(stderr, "bench chunk failed: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return [L, ref](long n) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, static_cast<lua_Number>(n));
    if (lua_pcall(L, 1, 0, 0) != 0) {
      std::fprintf(stderr, "bench loop failed: %s\n", lua_tostring(L, -1));
      std::exit(1);
    }
  };
}
