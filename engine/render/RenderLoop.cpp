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
// unsigned order), then the order it was gathered in.
struct SortKey {
  uint64_t key;
  uint32_t seq;
  bool operator<(const SortKey& o) const { return key != o.key ? key < o.key : seq < o.seq; }
};

uint64_t KeyOf(int layer, int order) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(layer) ^ 0x80000000u) << 32) |
         (static_cast<uint32_t>(order) ^ 0x80000000u);
}

// The loop's scratch lists: kept between frames so that a steady frame allocates nothing. A
// pass never calls out to game code, so one set serves every pass (Render from inside a
// backend's DrawPass would be the only way in twice, and no backend does that).
struct Scratch {
  CameraPass pass;
  std::vector<DrawRecord> gathered;
  std::vector<SortKey> keys;
  std::vector<std::pair<float, uint32_t>> cameraOrder;  // depth, index into the camera list
  std::vector<Ref<Camera>> cameras;
  int hook = 0;
  bool rendering = false;
};
Scratch& scratch() {
  static Scratch s;
  return s;
}

bool InMask(int mask, const GameObject& go) { return (static_cast<uint32_t>(mask) >> (go.layer() & 31)) & 1u; }

void GatherRenderers(Scratch& s, int mask) {
  const World& world = World::Instance();
  for (Renderer* r : Renderer::all()) {
    if (!r->enabled() || r->destroyed()) continue;
    const GameObject* go = r->gameObject();
    if (!go->activeInHierarchy() || !InMask(mask, *go) || world.IsDestroyPending(*r)) continue;
    Mesh* mesh = r->drawnMesh();
    if (!mesh) continue;
    DrawRecord& d = s.gathered.emplace_back();
    d.kind = DrawRecord::Kind::Renderer;
    d.renderer = r;
    d.mesh = mesh;
    d.firstMaterial = static_cast<uint32_t>(s.pass.materials.size());
    d.materialCount = static_cast<uint32_t>(r->sharedMaterialCount());
    for (size_t i = 0; i < r->sharedMaterialCount(); ++i) s.pass.materials.emplace_back(r->sharedMaterialAt(i));
    d.sortingLayer = r->sortingLayerValue();
    d.sortingOrder = r->sortingOrder();
    d.lightmapIndex = r->lightmapIndex();
    d.lightmap = LightmapSettings::ColorAt(r->lightmapIndex());
    d.lightmapScaleOffset = r->lightmapScaleOffset();
  }
}

// Root canvases drawn by `camera`, or the screen-overlay ones when it is null.
void GatherCanvases(Scratch& s, const Camera* camera, int mask) {
  const World& world = World::Instance();
  for (Canvas* c : Canvas::active()) {
    if (c->destroyed() || !c->isRootCanvas() || world.IsDestroyPending(*c)) continue;
    bool drawn = false;
    if (!camera)
      drawn = c->isOverlay();
    else if (c->renderMode() == RenderMode::ScreenSpaceCamera)
      drawn = c->worldCamera() == camera && InMask(mask, *c->gameObject());
    else if (c->renderMode() == RenderMode::WorldSpace)
      drawn = InMask(mask, *c->gameObject());
    if (!drawn) continue;
    DrawRecord& d = s.gathered.emplace_back();
    d.kind = DrawRecord::Kind::Canvas;
    d.canvas = c;
    d.firstMaterial = static_cast<uint32_t>(s.pass.materials.size());
    d.sortingLayer = SortingLayer::GetLayerValueFromName(c->sortingLayerName());
    d.sortingOrder = c->sortingOrder();
  }
}

void GatherProjectors(Scratch& s) {
  const World& world = World::Instance();
  for (Projector* p : Projector::active())
    if (!p->destroyed() && !world.IsDestroyPending(*p)) s.pass.projectors.push_back({p, p->material()});
}

void SortAndDraw(Scratch& s) {
  s.keys.clear();
  for (size_t i = 0; i < s.gathered.size(); ++i)
    s.keys.push_back({KeyOf(s.gathered[i].sortingLayer, s.gathered[i].sortingOrder), static_cast<uint32_t>(i)});
  std::sort(s.keys.begin(), s.keys.end());
  for (const SortKey& k : s.keys) s.pass.draws.push_back(s.gathered[k.seq]);
  RenderBackend::current().DrawPass(Time::frameCount(), s.pass);
}

void BeginPass(Scratch& s) {
  s.pass.Clear();
  s.gathered.clear();
  s.pass.fog = RenderSettings::fogSettings();
}

void OverlayPass(Scratch& s) {
  BeginPass(s);
  s.pass.camera = nullptr;
  s.pass.target = nullptr;
  s.pass.explicitRender = false;
  s.pass.cullingMask = -1;
  s.pass.depth = 0;
  s.pass.worldToCamera = Matrix4x4::identity();
  s.pass.projection = Matrix4x4::identity();
  GatherCanvases(s, nullptr, -1);
  if (s.gathered.empty()) return;
  SortAndDraw(s);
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
  BeginPass(s);
  RenderTexture* target = camera.targetTexture();
  if (target) target->Create();
  s.pass.camera = &camera;
  s.pass.target = target;
  s.pass.explicitRender = explicitRender;
  s.pass.cullingMask = camera.cullingMask();
  s.pass.depth = camera.depth();
  s.pass.worldToCamera = camera.worldToCameraMatrix();
  s.pass.projection = camera.projectionMatrix();
  GatherRenderers(s, camera.cullingMask());
  GatherCanvases(s, &camera, camera.cullingMask());
  GatherProjectors(s);
  SortAndDraw(s);
  s.rendering = false;
}

void RenderLoop::RenderFrame() {
  Scratch& s = scratch();
  const World& world = World::Instance();
  s.cameras.clear();
  s.cameraOrder.clear();
  for (Camera* c : Camera::allCameras()) {
    if (c->destroyed() || world.IsDestroyPending(*c)) continue;
    s.cameraOrder.emplace_back(c->depth(), static_cast<uint32_t>(s.cameras.size()));
    s.cameras.emplace_back(c);
  }
  std::sort(s.cameraOrder.begin(), s.cameraOrder.end());
  for (const auto& [depth, i] : s.cameraOrder)
    if (Camera* c = s.cameras[i].get()) RenderCamera(*c, false);
  if (!s.rendering) {
    s.rendering = true;
    OverlayPass(s);
    s.rendering = false;
  }
  RenderBackend::current().EndFrame(Time::frameCount());
}

}  // namespace engine

