#include "engine/render/RenderLoop.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LightmapSettings.h"
#include "engine/render/Mesh.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

// A draw's place in the order: sorting layer, then sorting order (both signed, flipped into
// unsigned order), then the order it was gathered in; one number, so that a comparison is one
// comparison.
using SortKey = unsigned __int128;

uint64_t KeyOf(int layer, int order) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(layer) ^ 0x80000000u) << 32) |
         (static_cast<uint32_t>(order) ^ 0x80000000u);
}
SortKey WithSeq(uint64_t key, uint32_t seq) { return (static_cast<SortKey>(key) << 32) | seq; }
uint32_t SeqOf(SortKey k) { return static_cast<uint32_t>(k); }

// Every renderer a camera could draw, sorted once for all the passes of a frame: each camera
// then takes those of its culling mask, already in order.
struct SortedRenderers {
  std::vector<DrawRecord> draws;           // firstMaterial indexes `materials`
  std::vector<uint64_t> keys;              // KeyOf of each draw
  std::vector<uint32_t> layerBits;         // 1 << the object's layer
  std::vector<Ref<Material>> materials;
  // Unsorted, as gathered.
  std::vector<DrawRecord> gathered;
  std::vector<uint32_t> gatheredBits;
  std::vector<SortKey> order;
};

// The loop's scratch lists: kept between frames so that a steady frame allocates nothing. A
// pass never calls out to game code, so one set serves every pass (Render from inside a
// backend's DrawPass would be the only way in twice, and that is refused).
struct Scratch {
  CameraPass pass;
  SortedRenderers renderers;
  std::vector<DrawRecord> canvases;
  std::vector<SortKey> canvasOrder;
  std::vector<std::pair<float, uint32_t>> cameraOrder;  // depth, index into `cameras`
  std::vector<Ref<Camera>> cameras;
  int hook = 0;
  bool rendering = false;
};
Scratch& scratch() {
  static Scratch s;
  return s;
}

uint32_t LayerBit(const GameObject& go) { return 1u << (go.layer() & 31); }

void SortRenderers(SortedRenderers& out) {
  const World& world = World::Instance();
  out.gathered.clear();
  out.gatheredBits.clear();
  out.materials.clear();
  for (Renderer* r : Renderer::all()) {
    if (!r->enabled() || r->destroyed()) continue;
    const GameObject* go = r->gameObject();
    if (!go->activeInHierarchy() || world.IsDestroyPending(*r)) continue;
    Mesh* mesh = r->drawnMesh();
    if (!mesh) continue;
    DrawRecord& d = out.gathered.emplace_back();
    d.kind = DrawRecord::Kind::Renderer;
    d.renderer = r;
    d.mesh = mesh;
    d.firstMaterial = static_cast<uint32_t>(out.materials.size());
    d.materialCount = static_cast<uint32_t>(r->sharedMaterialCount());
    for (size_t i = 0; i < r->sharedMaterialCount(); ++i) out.materials.emplace_back(r->sharedMaterialAt(i));
    d.sortingLayer = r->sortingLayerValue();
    d.sortingOrder = r->sortingOrder();
    d.lightmapIndex = r->lightmapIndex();
    d.lightmap = LightmapSettings::ColorAt(r->lightmapIndex());
    d.lightmapScaleOffset = r->lightmapScaleOffset();
    out.gatheredBits.push_back(LayerBit(*go));
  }
  out.order.clear();
  for (size_t i = 0; i < out.gathered.size(); ++i)
    out.order.push_back(WithSeq(KeyOf(out.gathered[i].sortingLayer, out.gathered[i].sortingOrder), static_cast<uint32_t>(i)));
  std::sort(out.order.begin(), out.order.end());
  out.draws.clear();
  out.keys.clear();
  out.layerBits.clear();
  for (SortKey k : out.order) {
    const uint32_t i = SeqOf(k);
    out.draws.push_back(out.gathered[i]);
    out.keys.push_back(static_cast<uint64_t>(k >> 32));
    out.layerBits.push_back(out.gatheredBits[i]);
  }
}

// The root canvases `camera` draws (the screen-overlay ones when it is null), sorted.
void SortCanvases(Scratch& s, const Camera* camera, int mask) {
  const World& world = World::Instance();
  s.canvases.clear();
  s.canvasOrder.clear();
  for (Canvas* c : Canvas::active()) {
    if (c->destroyed() || !c->isRootCanvas() || world.IsDestroyPending(*c)) continue;
    const bool inMask = (static_cast<uint32_t>(mask) & LayerBit(*c->gameObject())) != 0;
    bool drawn = false;
    if (!camera)
      drawn = c->isOverlay();
    else if (c->renderMode() == RenderMode::ScreenSpaceCamera)
      drawn = c->worldCamera() == camera && inMask;
    else if (c->renderMode() == RenderMode::WorldSpace)
      drawn = inMask;
    if (!drawn) continue;
    DrawRecord& d = s.canvases.emplace_back();
    d.kind = DrawRecord::Kind::Canvas;
    d.canvas = c;
    d.sortingLayer = SortingLayer::GetLayerValueFromName(c->sortingLayerName());
    d.sortingOrder = c->sortingOrder();
    s.canvasOrder.push_back(WithSeq(KeyOf(d.sortingLayer, d.sortingOrder), static_cast<uint32_t>(s.canvases.size() - 1)));
  }
  std::sort(s.canvasOrder.begin(), s.canvasOrder.end());
}

void AppendRenderer(Scratch& s, size_t i) {
  const SortedRenderers& r = s.renderers;
  DrawRecord& d = s.pass.draws.emplace_back(r.draws[i]);
  d.firstMaterial = static_cast<uint32_t>(s.pass.materials.size());
  const auto from = r.materials.begin() + r.draws[i].firstMaterial;
  s.pass.materials.insert(s.pass.materials.end(), from, from + r.draws[i].materialCount);
}

void AppendCanvas(Scratch& s, SortKey k) {
  DrawRecord& d = s.pass.draws.emplace_back(s.canvases[SeqOf(k)]);
  d.firstMaterial = static_cast<uint32_t>(s.pass.materials.size());
}

// The renderers of `mask` and the sorted canvases, merged in drawing order (a renderer before
// a canvas of the same keys), and the projectors; then the pass goes to the backend.
void DrawPass(Scratch& s, uint32_t mask) {
  const SortedRenderers& r = s.renderers;
  size_t c = 0;
  for (size_t i = 0; i < r.draws.size(); ++i) {
    if (!(r.layerBits[i] & mask)) continue;
    for (; c < s.canvasOrder.size() && static_cast<uint64_t>(s.canvasOrder[c] >> 32) < r.keys[i]; ++c)
      AppendCanvas(s, s.canvasOrder[c]);
    AppendRenderer(s, i);
  }
  for (; c < s.canvasOrder.size(); ++c) AppendCanvas(s, s.canvasOrder[c]);
  RenderBackend::current().DrawPass(Time::frameCount(), s.pass);
}

void BeginPass(Scratch& s, Camera* camera, bool explicitRender) {
  s.pass.Clear();
  s.pass.fog = RenderSettings::fogSettings();
  s.pass.camera = camera;
  s.pass.explicitRender = explicitRender;
  if (!camera) {
    s.pass.target = nullptr;
    s.pass.cullingMask = -1;
    s.pass.depth = 0;
    s.pass.worldToCamera = Matrix4x4::identity();
    s.pass.projection = Matrix4x4::identity();
    return;
  }
  RenderTexture* target = camera->targetTexture();
  if (target) target->Create();
  s.pass.target = target;
  s.pass.cullingMask = camera->cullingMask();
  s.pass.depth = camera->depth();
  s.pass.worldToCamera = camera->worldToCameraMatrix();
  s.pass.projection = camera->projectionMatrix();
  const World& world = World::Instance();
  for (Projector* p : Projector::active())
    if (!p->destroyed() && !world.IsDestroyPending(*p)) s.pass.projectors.push_back({p, p->material()});
}

// One camera's pass from renderers sorted already.
void CameraPassOf(Scratch& s, Camera& camera, bool explicitRender) {
  BeginPass(s, &camera, explicitRender);
  SortCanvases(s, &camera, camera.cullingMask());
  DrawPass(s, static_cast<uint32_t>(camera.cullingMask()));
}
}  // namespace

void RenderLoop::EnsureHooked() {
  Scratch& s = scratch();
  if (s.hook && Player::HasHook(s.hook)) return;
  s.hook = Player::AddHook(FramePhase::Render, [] { RenderFrame(); });
}

void RenderLoop::RenderCamera(Camera& camera, bool explicitRender) {
  Scratch& s = scratch();
  if (s.rendering) return;  // a backend asking for a render from inside a pass
  s.rendering = true;
  SortRenderers(s.renderers);
  CameraPassOf(s, camera, explicitRender);
  s.rendering = false;
}

void RenderLoop::RenderFrame() {
  Scratch& s = scratch();
  if (s.rendering) return;
  s.rendering = true;
  const World& world = World::Instance();
  s.cameras.clear();
  s.cameraOrder.clear();
  for (Camera* c : Camera::allCameras()) {
    if (c->destroyed() || world.IsDestroyPending(*c)) continue;
    // A depth that is no number sorts as 0, so that the order stays an order.
    const float depth = c->depth() == c->depth() ? c->depth() : 0.0f;
    s.cameraOrder.emplace_back(depth, static_cast<uint32_t>(s.cameras.size()));
    s.cameras.emplace_back(c);
  }
  std::sort(s.cameraOrder.begin(), s.cameraOrder.end());
  // Nothing a pass does changes the scene: one sort serves every camera.
  SortRenderers(s.renderers);
  for (const auto& [depth, i] : s.cameraOrder)
    if (Camera* c = s.cameras[i].get()) CameraPassOf(s, *c, false);
  BeginPass(s, nullptr, false);
  SortCanvases(s, nullptr, -1);
  if (!s.canvases.empty()) DrawPass(s, 0);
  s.rendering = false;
  RenderBackend::current().EndFrame(Time::frameCount());
}

}  // namespace engine
