// The recycling scroll list's frame cost: a list of 100,000 entries, 10 units high in a 720-unit
// viewport (a pool of 73 items), flung from end to end and back by repeated quick drags of the
// mouse through the event system, whole frames of the engine. The limit, in the same run and
// the same scene: the list disabled and a hand-written component that does, in its late update,
// the same work per frame as the list did (recorded frame by frame): move the content, and for
// each entry given out move its item, activate it and make one lua_pcall of the same Lua
// function with the item and the entry; the same input is injected. Then the same flings over
// 1,000 entries against 100,000 (the cost must not grow with the length), and, once the pool
// exists, the objects created and heap allocations per frame (counted by this program's
// operator new). Each line: "name: ours X, limit Y, ratio Z (target <= T)".
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "framework/ui/ZBScrollRect.h"
#include "script/Stack.h"

#include "bench/CountedAllocations.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Vector2;
constexpr float kFrameTime = 1.0f / 60;
constexpr int kRounds = 7;
const Vector2 kCentre(640, 360);

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The list, built by a script; the callback fills an item (here: counts, and keeps the entry).
constexpr const char* kScript = R"(
  filled = 0
  function fill(go, k) filled = filled + 1; last = k end
  function build(total)
    local canvas = GameObject.New("Canvas")
    canvas:AddComponent("Canvas")
    local list = GameObject.New("List")
    local lr = list:AddComponent("RectTransform")
    list.transform:SetParent(canvas.transform, false)
    lr.sizeDelta = Vector2.New(400, 720)
    list:AddComponent("Image")
    local view = GameObject.New("Viewport")
    local vr = view:AddComponent("RectTransform")
    view.transform:SetParent(list.transform, false)
    vr.anchorMin = Vector2.New(0, 0)
    vr.anchorMax = Vector2.New(1, 1)
    vr.sizeDelta = Vector2.New(0, 0)
    local content = GameObject.New("Content")
    local cr = content:AddComponent("RectTransform")
    content.transform:SetParent(view.transform, false)
    cr.anchorMin = Vector2.New(0, 1)
    cr.anchorMax = Vector2.New(0, 1)
    local template = GameObject.New("Item")
    template:AddComponent("RectTransform").sizeDelta = Vector2.New(400, 10)
    sr = list:AddComponent("ZBScrollRect")
    sr.content = cr
    sr.viewport = vr
    sr.itemTemplate = template
    sr.totalCount = total
    sr.changeCallback = fill
    sr:RefreshList()
    return sr
  end
)";

struct Frame {
  Vector2 content;                // where the content ended
  std::vector<int> entries;       // entries given out, 0-based, in order
};

struct List {
  script::LuaState* vm = nullptr;
  ZBScrollRect* sr = nullptr;
  engine::EventSystem* es = nullptr;
};

List Make(int total) {
  engine::World::Instance().Reset();
  AppFacade::ResetForTests();
  engine::Screen::SetResolution(1280, 720);
  engine::GameObject::Create("GameManager");
  AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
  List l;
  l.vm = LuaManager::Registered()->lua.get();
  l.vm->Start();
  l.es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  l.vm->DoString(kScript);
  l.vm->DoString("build(" + std::to_string(total) + ")");
  l.sr = engine::GameObject::Find("List")->GetComponent<ZBScrollRect>();
  engine::Player::StepFrames(3, kFrameTime);
  return l;
}

using Step = std::function<void()>;
void PlainStep() { engine::Player::Step(kFrameTime); }

// One quick drag of `dy` screen units in 6 frames, released moving, then 30 frames of coasting.
void Fling(List& l, float dy, const Step& step) {
  constexpr int kMouse = engine::EventSystem::kMousePointer;
  l.es->InjectPointerDown(kMouse, kCentre);
  step();
  const Vector2 begin = kCentre + Vector2(0, dy > 0 ? 10.0f : -10.0f);
  l.es->InjectPointerMove(kMouse, begin);
  step();
  for (int i = 1; i <= 6; ++i) {
    l.es->InjectPointerMove(kMouse, begin + Vector2(0, dy * static_cast<float>(i) / 6));
    step();
  }
  l.es->InjectPointerUp(kMouse, begin + Vector2(0, dy));
  step();
  l.es->InjectPointerMove(kMouse, kCentre);  // back for the next one, without a press
  for (int i = 0; i < 29; ++i) step();
}

// End to end and back: flings down until the end is reached, then up to the top; the
// directions flung.
std::vector<float> EndToEnd(List& l, const Step& step) {
  std::vector<float> plan;
  const float bottom = l.sr->content()->sizeDelta().y - 720 - 1;
  while (l.sr->content()->anchoredPosition().y < bottom && plan.size() < 10000) {
    Fling(l, 300, step);
    plan.push_back(300);
  }
  while (l.sr->content()->anchoredPosition().y > 1 && plan.size() < 20000) {
    Fling(l, -300, step);
    plan.push_back(-300);
  }
  return plan;
}

// The limit's frame work: what the list did in each frame of the recorded pass, by hand.
class Replay : public engine::Behaviour {
 public:
  Replay() { SetHooks(kLateUpdate); }
  void LateUpdate() override {
    if (!trace || at >= trace->size()) return;
    const Frame& f = (*trace)[at++];
    content->set_anchoredPosition(f.content);
    for (int k : f.entries) {
      const size_t slot = static_cast<size_t>(k % static_cast<int>(items.size()));
      engine::GameObject* go = items[slot];
      go->transform()->set_localPosition({200, -(static_cast<float>(k) + 0.5f) * 10, 0});
      go->SetActive(true);
      lua_rawgeti(L, LUA_REGISTRYINDEX, fillRef);
      lua_rawgeti(L, LUA_REGISTRYINDEX, itemRefs[slot]);
      lua_pushinteger(L, k + 1);
      if (lua_pcall(L, 2, 0, 0) != 0) {
        std::fprintf(stderr, "fill failed: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
      }
    }
  }
  const std::vector<Frame>* trace = nullptr;
  size_t at = 0;
  engine::RectTransform* content = nullptr;
  std::vector<engine::GameObject*> items;
  std::vector<int> itemRefs;
  lua_State* L = nullptr;
  int fillRef = LUA_NOREF;
};

// A fixed number of flings, the same for any length (the 1,000-entry list turns at its ends).
void Flings(List& l, int n) {
  float dir = 300;
  for (int i = 0; i < n; ++i) {
    const float y = l.sr->content()->anchoredPosition().y;
    if (y > l.sr->content()->sizeDelta().y - 2000) dir = -300;
    if (y < 1000) dir = 300;
    Fling(l, dir, PlainStep);
  }
}

}  // namespace

int main() {
  engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    if (level == engine::LogLevel::Error) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });

  // --- one pass end to end, recorded frame by frame: where the content went and which
  // entries the list gave out (the script collects them in `trace`).
  List l = Make(100000);
  l.vm->DoString("trace = {} sr.changeCallback = function(go, k) filled = filled + 1; trace[#trace + 1] = k end");
  lua_State* L = l.vm->L();
  std::vector<Frame> trace;
  size_t seen = 0;
  auto recordedStep = [&] {
    engine::Player::Step(kFrameTime);
    Frame f{l.sr->content()->anchoredPosition(), {}};
    lua_getglobal(L, "trace");
    const size_t now = lua_objlen(L, -1);
    for (size_t i = seen + 1; i <= now; ++i) {
      lua_rawgeti(L, -1, static_cast<int>(i));
      f.entries.push_back(static_cast<int>(lua_tointeger(L, -1)) - 1);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    seen = now;
    trace.push_back(std::move(f));
  };
  const std::vector<float> plan = EndToEnd(l, recordedStep);
  size_t filledTotal = 0;
  for (const Frame& f : trace) filledTotal += f.entries.size();

  // The hand-written side, in the same scene: the items' userdata held in the registry (made
  // once), the same function `fill`.
  auto* replay = engine::GameObject::Create("Replay")->AddComponent<Replay>();
  replay->trace = &trace;
  replay->content = l.sr->content();
  replay->L = L;
  for (int i = 0; i < l.sr->itemCount(); ++i) {
    replay->items.push_back(l.sr->item(i));
    script::Push(L, replay->items.back());
    replay->itemRefs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
  }
  lua_getglobal(L, "fill");
  replay->fillRef = luaL_ref(L, LUA_REGISTRYINDEX);
  l.vm->DoString("sr.changeCallback = fill");
  replay->set_enabled(false);

  // Both run the same input from the same place; each round alternates them.
  auto run = [&](bool ours) {
    l.vm->DoString("sr:RefreshList(0)");
    l.sr->set_enabled(ours);
    replay->set_enabled(!ours);
    replay->at = 0;
    engine::Player::StepFrames(2, kFrameTime);
    const int before = engine::Time::frameCount();
    const auto t0 = Clock::now();
    for (float dy : plan) Fling(l, dy, PlainStep);
    return Seconds(t0) / (engine::Time::frameCount() - before);
  };
  double bestOurs = 1e30, bestLimit = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    bestOurs = std::min(bestOurs, run(true));
    bestLimit = std::min(bestLimit, run(false));
  }
  l.sr->set_enabled(true);
  replay->set_enabled(false);
  const double ratio = bestOurs / bestLimit;
  std::printf("100,000-entry list flung end to end (%zu flings, %zu frames, %zu entries filled): ours %.2f us per "
              "frame, limit %.2f us (the same frames with the list's work done by hand), ratio %.2f (target <= 1.50, "
              "best of %d rounds interleaved)%s\n",
              plan.size(), trace.size(), filledTotal, bestOurs * 1e6, bestLimit * 1e6, ratio, kRounds,
              ratio <= 1.5 ? "" : "  ** over target **");

  // --- length: the same flings over 1,000 and 100,000 entries, interleaved.
  constexpr int kFlings = 40;
  double best[2] = {1e30, 1e30};
  const int totals[2] = {1000, 100000};
  uint64_t allocations = 0, created = 0, frames = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      List list = Make(totals[which]);
      Flings(list, 2);  // warm: the pool exists, the machine has compiled the callback
      const size_t objects = engine::World::Instance().objectCount();
      const uint64_t allocBefore = gAllocations.load();
      const uint64_t frameBefore = engine::Time::frameCount();
      const auto t0 = Clock::now();
      Flings(list, kFlings);
      const double s = Seconds(t0);
      const uint64_t n = engine::Time::frameCount() - frameBefore;
      best[which] = std::min(best[which], s / static_cast<double>(n));
      allocations += gAllocations.load() - allocBefore;
      created += engine::World::Instance().objectCount() - objects;
      frames += n;
    }
  }
  const double lengthRatio = best[1] / best[0];
  std::printf("the same %d flings on 100,000 entries against 1,000: ours %.2f us per frame, limit %.2f us, ratio "
              "%.2f (target <= 1.10, best of %d rounds interleaved)%s\n",
              kFlings, best[1] * 1e6, best[0] * 1e6, lengthRatio, kRounds, lengthRatio <= 1.1 ? "" : "  ** over target **");
  std::printf("after the pool exists, per frame: objects created %.2f, heap allocations %.2f, limit 0 (target: 0), "
              "over %llu frames%s\n",
              static_cast<double>(created) / static_cast<double>(frames),
              static_cast<double>(allocations) / static_cast<double>(frames), static_cast<unsigned long long>(frames),
              allocations || created ? "  ** allocates **" : "");
  engine::World::Instance().Reset();
  return 0;
}
