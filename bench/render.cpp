// The null renderer's frame: 5,000 mesh renderers under two cameras with culling masks (each
// camera sees all of them: 10,000 draws a frame, gathered, sorted and recorded), against a
// plain loop that gathers and sorts the same 10,000 draw records from a flat array, in the
// same run; and the heap allocations of a steady frame, counted by this program's own
// operator new. Each line: "name: ours X, limit Y, ratio Z (target <= T)".
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LightmapSettings.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderLoop.h"
#include "engine/render/SortingLayer.h"

#include "bench/CountedAllocations.h"

namespace {
using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kRenderers = 5000;
constexpr int kRounds = 15;
constexpr int kFramesPerRound = 20;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

uint32_t seed = 12345;
uint32_t Next() {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// What the plain loop starts from: the renderers' state in one flat array.
struct PlainRenderer {
  bool enabled;
  int layer;
  int sortingLayer;
  int sortingOrder;
  const Mesh* mesh;
  const Material* material;
  int lightmapIndex;
  Vector4 scaleOffset;
};
struct PlainDraw {
  const PlainRenderer* renderer;
  const Mesh* mesh;
  const Material* material;
  const Texture2D* lightmap;
  int sortingLayer;
  int sortingOrder;
  uint32_t seq;
  Vector4 scaleOffset;
};

struct BenchScene {
  std::vector<PlainRenderer> plain;
  std::vector<Renderer*> renderers;  // beside `plain`, index for index
  int masks[2];
};

BenchScene MakeScene(Mesh& mesh, Material& material, std::vector<Texture2D>& lightmaps) {
  World::Instance().Reset();
  SortingLayer::Add("Front");
  std::vector<LightmapData> list(lightmaps.size());
  for (size_t i = 0; i < lightmaps.size(); ++i) list[i].set_lightmapColor(&lightmaps[i]);
  LightmapSettings::set_lightmaps(list);
  BenchScene s;
  // Both cameras see layers 0..3 (and some others no renderer is on).
  s.masks[0] = 0xF | (1 << 9);
  s.masks[1] = 0xF | (1 << 12) | (1 << 20);
  for (int c = 0; c < 2; ++c) {
    auto* cam = GameObject::Create("Camera" + std::to_string(c))->AddComponent<Camera>();
    cam->set_depth(static_cast<float>(c));
    cam->set_cullingMask(s.masks[c]);
  }
  for (int i = 0; i < kRenderers; ++i) {
    GameObject* go = GameObject::Create("Prop");
    go->set_layer(static_cast<int>(Next() % 4));
    go->AddComponent<MeshFilter>()->set_sharedMesh(&mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->set_sharedMaterial(&material);
    r->set_sortingLayerName(Next() % 8 == 0 ? "Front" : "Default");
    r->set_sortingOrder(static_cast<int>(Next() % 200) - 100);
    r->set_lightmapIndex(static_cast<int>(Next() % 4) - 1);
    s.renderers.push_back(r);
    s.plain.push_back({r->enabled(), go->layer(), r->sortingLayerValue(), r->sortingOrder(), &mesh, &material,
                       r->lightmapIndex(), r->lightmapScaleOffset()});
  }
  return s;
}

// The same work with nothing in the way: filter by mask, resolve the lightmap, sort by the
// same keys, for both cameras.
size_t PlainFrame(const BenchScene& s, const std::vector<Texture2D>& lightmaps, std::vector<PlainDraw>& draws) {
  size_t total = 0;
  for (int mask : s.masks) {
    draws.clear();
    uint32_t seq = 0;
    for (const PlainRenderer& r : s.plain) {
      if (!r.enabled || !((static_cast<uint32_t>(mask) >> r.layer) & 1u)) continue;
      const Texture2D* lm = r.lightmapIndex >= 0 && static_cast<size_t>(r.lightmapIndex) < lightmaps.size()
                                ? &lightmaps[static_cast<size_t>(r.lightmapIndex)]
                                : nullptr;
      draws.push_back({&r, r.mesh, r.material, lm, r.sortingLayer, r.sortingOrder, seq++, r.scaleOffset});
    }
    std::sort(draws.begin(), draws.end(), [](const PlainDraw& a, const PlainDraw& b) {
      if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      return a.seq < b.seq;
    });
    total += draws.size();
  }
  return total;
}
}  // namespace

int main() {
  Log::AddSink([](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });
  Mesh mesh("prop");
  mesh.set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  mesh.set_triangles({0, 1, 2});
  Material material(Shader::Find("Standard"));
  std::vector<Texture2D> lightmaps;
  lightmaps.reserve(2);  // the lightmap list points at them: no reallocation
  for (int i = 0; i < 2; ++i) lightmaps.emplace_back(4, 4);
  BenchScene s = MakeScene(mesh, material, lightmaps);
  Player::StepFrames(3, 1.0f / 60);

  // Both sides draw the same number of records.
  std::vector<PlainDraw> plainDraws;
  plainDraws.reserve(kRenderers);
  const size_t plainCount = PlainFrame(s, lightmaps, plainDraws);
  size_t ours = 0;
  for (const CameraPass& p : NullRenderer::Installed()->Frame(0)->passes()) ours += p.draws.size();
  // And in the same order: the plain loop's last pass is the second camera's.
  bool sameOrder = NullRenderer::Installed()->Frame(0)->passes().size() == 2;
  if (sameOrder) {
    const CameraPass& second = NullRenderer::Installed()->Frame(0)->passes()[1];
    sameOrder = second.draws.size() == plainDraws.size();
    for (size_t i = 0; sameOrder && i < plainDraws.size(); ++i)
      sameOrder = second.draws[i].renderer.get() == s.renderers[static_cast<size_t>(plainDraws[i].renderer - s.plain.data())];
  }

  double bestOurs = 1e9, bestLimit = 1e9;
  volatile size_t sink = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    for (int f = 0; f < kFramesPerRound; ++f) RenderLoop::RenderFrame();
    bestOurs = std::min(bestOurs, Seconds(t0) / kFramesPerRound);
    t0 = Clock::now();
    for (int f = 0; f < kFramesPerRound; ++f) sink = sink + PlainFrame(s, lightmaps, plainDraws);
    bestLimit = std::min(bestLimit, Seconds(t0) / kFramesPerRound);
  }
  std::printf("null-renderer frame, %d mesh renderers under 2 cameras: ours %.1f us, limit %.1f us (gather and sort of "
              "%zu plain records), ratio %.2f (target <= 1.50), best of %d rounds of %d frames interleaved%s\n",
              kRenderers, bestOurs * 1e6, bestLimit * 1e6, plainCount, bestOurs / bestLimit, kRounds, kFramesPerRound,
              ours != plainCount ? " ** draw counts differ **" : (sameOrder ? "" : " ** draw orders differ **"));

  // A steady frame: nothing changes.
  Player::StepFrames(10, 1.0f / 60);
  const uint64_t before = gAllocations.load();
  constexpr int kSteadyFrames = 300;
  Player::StepFrames(kSteadyFrames, 1.0f / 60);
  const uint64_t allocations = gAllocations.load() - before;
  std::printf("heap allocations per steady frame with %d mesh renderers and 2 cameras: ours %.2f, limit 0 (target: 0), "
              "over %d frames%s\n",
              kRenderers, static_cast<double>(allocations) / kSteadyFrames, kSteadyFrames,
              allocations ? " ** allocates **" : "");
  World::Instance().Reset();
  return (ours != plainCount || !sameOrder || allocations) ? 1 : 0;
}
