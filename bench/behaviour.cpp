// The per-frame cost of script tables as scene-object behaviours: 10,000 objects whose tables
// have Update, one whole frame of the engine, against a hand-written loop of 10,000 lua_pcall's
// of the same functions with the same tables, in the same machine and the same run; and the
// part of the frame the script calls take (the frame less the same frame with the scripts held
// back by LuaBehaviour.initialize), against the same loop. Objects whose tables have no Update: the script calls
// they cost per frame, counted by the machine's call hook. Each line:
// "name: ours X, limit Y, ratio Z (target <= T)".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaBehaviour.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/UtilScene.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kFrames = 100;
constexpr int kRounds = 15;
constexpr float kFrameTime = 1.0f / 60;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Scene {
  LuaManager* host = nullptr;
  script::LuaState* vm = nullptr;
};

Scene MakeScene() {
  engine::World::Instance().Reset();
  AppFacade::ResetForTests();
  engine::GameObject::Create("GameManager");
  AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
  Scene s;
  s.host = LuaManager::Registered();
  s.vm = s.host->lua.get();
  LuaBehaviour::initialize = true;
  return s;
}

// `objs[i]` of the machine: one table per object, with or without Update.
void MakeObjects(Scene& s, bool withUpdate) {
  s.vm->DoString(std::string(R"(
    local function Update(self) self.n = self.n + 1 end
    objs = {}
    for i = 1, )") + std::to_string(kObjects) + R"( do
      objs[i] = { n = 0 }
      )" + (withUpdate ? "objs[i].Update = Update" : "") + R"(
    end
  )");
  for (int i = 1; i <= kObjects; ++i) {
    script::TableRef t = s.vm->DoString("return objs[" + std::to_string(i) + "]").at(0).AsTable();
    UtilScene::AddLuaScript(engine::GameObject::Create("Obj"), t);
  }
  engine::Player::StepFrames(20, kFrameTime);  // Start, and warm the JIT
}

// Calls into the machine during one frame, as its call hook sees them, less the calls the
// counting itself makes (measured on a frame of an empty scene).
int CallsPerFrame(Scene& s) {
  s.vm->DoString(R"(
    calls = 0
    jit.off() jit.flush()
    function counting(on)
      if on then debug.sethook(function() calls = calls + 1 end, "c") else debug.sethook() end
    end
  )");
  s.vm->DoString("calls = 0 counting(true)");
  engine::Player::Step(kFrameTime);
  s.vm->DoString("counting(false)");
  const int n = static_cast<int>(s.vm->DoString("return calls").at(0).AsNumber());
  s.vm->DoString("calls = 0 counting(true)");
  s.vm->DoString("counting(false)");
  const int overhead = static_cast<int>(s.vm->DoString("return calls").at(0).AsNumber());
  s.vm->DoString("jit.on()");
  return n - overhead;
}

}  // namespace

int main() {
  const int quiet = engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    if (level == engine::LogLevel::Error) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });

  // --- 10,000 tables without Update --------------------------------------------------------
  Scene s = MakeScene();
  MakeObjects(s, false);
  const int callsWithout = CallsPerFrame(s);
  std::printf("script calls per frame, %d tables without Update: ours %d, limit 0 (target: 0)%s\n", kObjects,
              callsWithout, callsWithout == 0 ? "" : "  ** calls where there should be none **");

  // --- 10,000 tables with Update -----------------------------------------------------------
  s = MakeScene();
  MakeObjects(s, true);
  lua_State* L = s.vm->L();
  std::vector<int> fnRefs, tableRefs;
  for (int i = 1; i <= kObjects; ++i) {
    lua_getglobal(L, "objs");
    lua_rawgeti(L, -1, i);
    lua_getfield(L, -1, "Update");
    fnRefs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    tableRefs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    lua_pop(L, 1);
  }
  double bestOurs = 1e30, bestIdle = 1e30, bestLimit = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) engine::Player::Step(kFrameTime);
    bestOurs = std::min(bestOurs, Seconds(t0) / kFrames);

    // The same frame with the scripts held back: the engine's own passes over the behaviours.
    LuaBehaviour::initialize = false;
    t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) engine::Player::Step(kFrameTime);
    bestIdle = std::min(bestIdle, Seconds(t0) / kFrames);
    LuaBehaviour::initialize = true;

    t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f)
      for (int i = 0; i < kObjects; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fnRefs[i]);
        lua_rawgeti(L, LUA_REGISTRYINDEX, tableRefs[i]);
        if (lua_pcall(L, 1, 0, 0) != 0) {
          std::fprintf(stderr, "limit loop failed: %s\n", lua_tostring(L, -1));
          return 1;
        }
      }
    bestLimit = std::min(bestLimit, Seconds(t0) / kFrames);
  }
  // Every frame and every loop called each Update once.
  const double expected = (20.0 + 2.0 * kRounds * kFrames);  // warm-up, frames, loops
  const double n = s.vm->DoString("return objs[1].n").at(0).AsNumber();
  const int callsWith = CallsPerFrame(s);
  for (int r : fnRefs) luaL_unref(L, LUA_REGISTRYINDEX, r);
  for (int r : tableRefs) luaL_unref(L, LUA_REGISTRYINDEX, r);

  const double ratio = bestOurs / bestLimit;
  const double target = 1.2;
  std::printf("frame of %d objects with Update: ours %.3f ms, limit %.3f ms, ratio %.2f (target <= %.2f)%s\n", kObjects,
              bestOurs * 1e3, bestLimit * 1e3, ratio, target, ratio <= target ? "" : "  ** over target **");
  // The engine's own passes over the behaviours are in both frames; what the script calls add
  // to them is the difference.
  const double scriptPart = bestOurs - bestIdle;
  std::printf("frame of the same objects with the scripts held back: %.3f ms (for information)\n", bestIdle * 1e3);
  std::printf("script calls within that frame (the frame less the one held back): ours %.3f ms, limit %.3f ms, "
              "ratio %.2f (target <= %.2f)%s\n",
              scriptPart * 1e3, bestLimit * 1e3, scriptPart / bestLimit, target,
              scriptPart / bestLimit <= target ? "" : "  ** over target **");
  if (n != expected) std::printf("  ** each Update ran %.0f times, expected %.0f **\n", n, expected);
  std::printf("script calls per frame, %d tables with Update: ours %d, limit %d, ratio %.2f (target <= 1.00)%s\n",
              kObjects, callsWith, kObjects, static_cast<double>(callsWith) / kObjects,
              callsWith == kObjects ? "" : "  ** not one call per object **");

  engine::World::Instance().Reset();
  AppFacade::ResetForTests();
  engine::Log::RemoveSink(quiet);
  return 0;
}
