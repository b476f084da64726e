// The tween director at scale: 1,000 directors, each playing a position queue and a rotation
// queue of 0.1 s steps whose Lua callback queues the next step, at 60 frames a second.
//   frame cost: a frame in which no step ends, against a hand-written loop that eases and
//     writes the same 2,000 values (1,000 local positions, 1,000 local rotations);
//   step completion: the extra cost of the frame in which all 2,000 steps end, per step
//     (callback, reprogramming, next run), against one lua_pcall of the same function.
// Frames and limits are measured interleaved in the same run; each figure is the best round.
// For information it also prints the frame less an idle frame of the same scene (every queue
// run out).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"

namespace {

constexpr int kDirectors = 1000;
constexpr int kRounds = 15;
constexpr int kStepFrames = 6;  // 0.1 s at 60 frames a second
constexpr float kFrameTime = 1.0f / 60;

using Clock = std::chrono::steady_clock;
double Ns(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

}  // namespace

int main() {
  engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    if (level == engine::LogLevel::Error) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });
  engine::ProcessState::ResetAll();
  engine::GameObject::Create("GameManager");
  AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
  script::LuaState* vm = LuaManager::Registered()->lua.get();
  lua_State* L = vm->L();
  vm->DoString(R"(
    done, stopped = 0, false
    local far, near = Vector3.New(0, 3, 1), Vector3.New(0, 0, 0)
    local turned, straight = Vector3.New(0, 90, 0), Vector3.New(0, 0, 0)
    -- The step callbacks of director d: each counts and queues the next step of its kind.
    function callbacks(d)
      local onMove, onTurn
      local out = false
      onMove = function()
        done = done + 1
        if stopped then return end
        out = not out
        d:AddNextPosition(out and far or near, 0, 0.1, onMove)
      end
      local turnedOut = false
      onTurn = function()
        done = done + 1
        if stopped then return end
        turnedOut = not turnedOut
        d:AddNextRotation(turnedOut and turned or straight, 0, 0.1, onTurn)
      end
      return onMove, onTurn
    end
    dirs, spareFns = {}, {}
    -- The same functions on a director that never plays, for the limit (one for all: it
    -- adds no behaviours to the frame being measured).
    spare = GameObject.New("Spare"):AddComponent("ZBTweenDirector")
    for i = 1, )" + std::to_string(kDirectors) + R"( do
      local d = GameObject.New("Director"):AddComponent("ZBTweenDirector")
      d:Init()
      local onMove, onTurn = callbacks(d)
      d:AddNextPosition(far, 0, 0.1, onMove)
      d:AddNextRotation(turned, 0, 0.1, onTurn)
      dirs[i] = d
      local m, t = callbacks(spare)
      spareFns[#spareFns + 1] = m
      spareFns[#spareFns + 1] = t
    end
    for i = 1, #dirs do dirs[i]:Play() end
  )");
  std::vector<int> fnRefs;
  for (int i = 1; i <= 2 * kDirectors; ++i) {
    lua_getglobal(L, "spareFns");
    lua_rawgeti(L, -1, i);
    fnRefs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    lua_pop(L, 1);
  }
  // The raw loop's objects: the same placements, eased and written by hand.
  std::vector<engine::Transform*> raw;
  for (int i = 0; i < kDirectors; ++i) raw.push_back(engine::GameObject::Create("Raw")->transform());
  const engine::Vector3 far{0, 3, 1}, turned{0, 90, 0};

  auto doneCount = [&] { return vm->DoString("return done").at(0).AsNumber(); };
  for (int f = 0; f < 10 * kStepFrames; ++f) engine::Player::Step(kFrameTime);  // warm up the JIT

  double bestQuiet = 1e30, bestEnding = 1e30, bestRaw = 1e30, bestCall = 1e30;
  float t = 0.5f;
  for (int round = 0; round < kRounds; ++round) {
    // One whole step of frames, each timed and sorted by whether steps ended in it.
    for (int f = 0; f < kStepFrames; ++f) {
      const double before = doneCount();
      const auto t0 = Clock::now();
      engine::Player::Step(kFrameTime);
      const double ns = Ns(t0);
      const double ended = doneCount() - before;
      if (ended == 2 * kDirectors)
        bestEnding = std::min(bestEnding, ns);
      else if (ended == 0)
        bestQuiet = std::min(bestQuiet, ns);
    }
    auto t0 = Clock::now();
    for (int r = 0; r < kStepFrames; ++r) {
      t = t >= 1 ? 0.1f : t + 0.1f;
      const float e = engine::Tween::Ease(engine::Tween::Linear, t);
      for (engine::Transform* tr : raw) {
        tr->set_localPosition(engine::Vector3::LerpUnclamped({0, 0, 0}, far, e));
        tr->set_localEulerAngles(engine::Vector3::LerpUnclamped({0, 0, 0}, turned, e));
      }
    }
    bestRaw = std::min(bestRaw, Ns(t0) / kStepFrames);

    t0 = Clock::now();
    for (int ref : fnRefs) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      if (lua_pcall(L, 0, 0, 0) != 0) {
        std::fprintf(stderr, "limit call failed: %s\n", lua_tostring(L, -1));
        return 1;
      }
    }
    bestCall = std::min(bestCall, Ns(t0) / fnRefs.size());
    vm->DoString("spare:Clear()");
  }
  if (bestQuiet > 1e29 || bestEnding > 1e29) {
    std::fprintf(stderr, "the directors fell out of step: no frame with %s\n", bestQuiet > 1e29 ? "no ends" : "all ends");
    return 1;
  }
  const double perStep = (bestEnding - bestQuiet) / (2 * kDirectors);
  const double frameRatio = bestQuiet / bestRaw, stepRatio = perStep / bestCall;
  std::printf("director frame, %d directors: ours %.0f ns, limit %.0f ns, ratio %.2f (target <= 2.00, best of %d)%s\n",
              kDirectors, bestQuiet, bestRaw, frameRatio, kRounds, frameRatio <= 2 ? "" : "  ** over target **");
  std::printf("director step completion: ours %.1f ns, limit %.1f ns, ratio %.2f (target <= 3.00, best of %d)%s\n",
              perStep, bestCall, stepRatio, kRounds, stepRatio <= 3 ? "" : "  ** over target **");
  // For information: the same scene's frame once every queue is idle, the engine's own cost
  // of a frame over these objects (measured after the rounds, not interleaved with them).
  // (A step running now still ends and calls back, which queues nothing more once stopped.)
  vm->DoString("stopped = true for i = 1, #dirs do dirs[i]:Clear() end");
  for (int f = 0; f < 2 * kStepFrames; ++f) engine::Player::Step(kFrameTime);
  double bestIdle = 1e30;
  for (int f = 0; f < kRounds * kStepFrames; ++f) {
    const auto t0 = Clock::now();
    engine::Player::Step(kFrameTime);
    bestIdle = std::min(bestIdle, Ns(t0));
  }
  std::printf("director frame less the idle frame of the same scene (%.0f ns): ours %.0f ns, limit %.0f ns, "
              "ratio %.2f (for information, best of %d)\n",
              bestIdle, bestQuiet - bestIdle, bestRaw, (bestQuiet - bestIdle) / bestRaw, kRounds * kStepFrames);
  for (int ref : fnRefs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  engine::ProcessState::ResetAll();
  return 0;
}
