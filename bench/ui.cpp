// The UI event system's cost: a pointer moving over 2,000 graphics on four canvases, handled
// by the event system (hit test, hover changes, events), against a plain loop of 2,000
// point-in-rectangle tests on the same rectangles for the same points, in the same run; and
// the heap allocations of a steady frame (nothing dirty, no input) with those graphics,
// counted by this program's own operator new. Each line: "name: ours X, limit Y, ratio Z
// (target <= T)".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include "bench/CountedAllocations.h"

namespace {
using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kCanvases = 4;
constexpr int kPerCanvas = 500;
constexpr int kPoints = 4096;
constexpr int kRounds = 15;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct UiScene {
  EventSystem* es = nullptr;
  std::vector<Rect> screenRects;  // of every graphic, for the plain loop
};

// Four overlay canvases, each with 500 images of 20 x 20 pixels in a grid of 25-pixel cells,
// each canvas's grid shifted so that the canvases overlap partly; the gaps between images
// make most points misses, so a hit test looks at every graphic.
UiScene MakeScene() {
  World::Instance().Reset();
  Screen::SetResolution(1280, 720);
  UiScene s;
  s.es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  for (int c = 0; c < kCanvases; ++c) {
    GameObject* cgo = GameObject::Create("Canvas" + std::to_string(c));
    cgo->AddComponent<Canvas>()->set_sortingOrder(c);
    for (int i = 0; i < kPerCanvas; ++i) {
      GameObject* go = GameObject::Create("Image");
      go->transform()->SetParent(cgo->transform(), false);
      auto* img = go->AddComponent<Image>();
      auto* rt = img->rectTransform();
      rt->SetPlacement({0, 0}, {0, 0}, {20, 20}, {0, 0});
      const float x = static_cast<float>((i % 50) * 25 + c * 6), y = static_cast<float>((i / 50) * 25 * 2 + c * 12);
      rt->set_anchoredPosition({x, y});
      s.screenRects.push_back(Rect(x, y, 20, 20));
    }
  }
  Player::StepFrames(3, 1.0f / 60);
  return s;
}

std::vector<Vector2> Points() {
  std::vector<Vector2> p;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < kPoints; ++i) p.push_back({next() * 1280, next() * 520});
  return p;
}
}  // namespace

int main() {
  Log::AddSink([](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });
  UiScene s = MakeScene();
  const std::vector<Vector2> points = Points();

  // Check both sides see the same rectangles.
  int mismatches = 0;
  for (const Vector2& p : points) {
    bool plain = false;
    for (const Rect& r : s.screenRects) plain = plain || r.Contains(p);
    s.es->InjectPointerMove(EventSystem::kMousePointer, p);
    s.es->Process();
    const bool ours = s.es->IsPointerOverGameObject();
    if (plain != ours) ++mismatches;
  }

  double bestOurs = 1e9, bestLimit = 1e9;
  volatile int sink = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    for (const Vector2& p : points) {
      s.es->InjectPointerMove(EventSystem::kMousePointer, p);
      s.es->Process();
    }
    bestOurs = std::min(bestOurs, Seconds(t0) / kPoints);
    t0 = Clock::now();
    int hits = 0;
    for (const Vector2& p : points)
      for (const Rect& r : s.screenRects)
        if (r.Contains(p)) ++hits;
    sink = sink + hits;
    bestLimit = std::min(bestLimit, Seconds(t0) / kPoints);
  }
  std::printf("pointer move over %d graphics on %d canvases: ours %.3f us, limit %.3f us (%d point-in-rectangle "
              "tests), ratio %.2f (target <= 3.00), best of %d rounds interleaved%s\n",
              kCanvases * kPerCanvas, kCanvases, bestOurs * 1e6, bestLimit * 1e6, kCanvases * kPerCanvas,
              bestOurs / bestLimit, kRounds, mismatches ? " ** hit tests disagree **" : "");
  if (mismatches) std::printf("  ** %d of %d points hit differently **\n", mismatches, kPoints);

  // A steady frame: the pointer rests, nothing changes.
  Player::StepFrames(10, 1.0f / 60);
  const uint64_t before = gAllocations.load();
  constexpr int kSteadyFrames = 600;
  Player::StepFrames(kSteadyFrames, 1.0f / 60);
  const uint64_t allocations = gAllocations.load() - before;
  std::printf("heap allocations per steady frame with %d graphics: ours %.2f, limit 0 (target: 0), over %d frames%s\n",
              kCanvases * kPerCanvas, static_cast<double>(allocations) / kSteadyFrames, kSteadyFrames,
              allocations ? " ** allocates **" : "");
  World::Instance().Reset();
  return (mismatches || allocations) ? 1 : 0;
}
