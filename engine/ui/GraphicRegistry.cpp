#include "engine/ui/GraphicRegistry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Maps a screen point s = (x, y, 1) to the graphic's rectangle plane: the local point is
// (hx.s, hy.s) / hw.s, and the plane lies in front of the camera where tw.s > 0. For an
// overlay or an orthographic camera hw is (0, 0, 1); only a perspective camera divides.
struct HitArea {
  float hx[3], hy[3], hw[3], tw[3];
  float xMin, yMin, xMax, yMax;
  bool projective;
};

struct CanvasList {
  Canvas* canvas = nullptr;
  Camera* camera = nullptr;
  bool overlay = true;
  int sortingOrder = 0;
  int nesting = 0;
  std::vector<Graphic*> graphics;  // draw order
  std::vector<Graphic*> targets;   // raycast targets, draw order
  std::vector<HitArea> areas;      // beside targets
};

struct State {
  std::vector<CanvasList> lists;  // top canvas first; `used` of them are current
  size_t used = 0;
  uint64_t transforms = 0, graphics = 0, cameras = 0;
  int screenW = -1, screenH = -1;
  std::vector<Transform*> stack;
  std::vector<Graphic*> none;
};
State& state() {
  static State s;
  return s;
}

int NestingOf(const Canvas* c) {
  int n = 0;
  for (Transform* t = c->transform()->parent(); t; t = t->parent()) ++n;
  return n;
}

// Collects the graphics below `list.canvas` in draw order (an object before its children,
// children in order), leaving out inactive objects and the trees of nested canvases.
void CollectGraphics(CanvasList& list, std::vector<Transform*>& stack) {
  list.graphics.clear();
  list.targets.clear();
  Transform* root = list.canvas->transform();
  stack.clear();
  stack.push_back(root);
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) continue;
    bool nested = false;
    if (t != root)
      for (auto& c : go->components())
        if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && !cv->destroyed() && cv->isActiveAndEnabled()) nested = true;
    if (nested) continue;
    for (auto& c : go->components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || g->destroyed() || !g->isActiveAndEnabled()) continue;
      g->set_depth(static_cast<int>(list.graphics.size()));
      list.graphics.push_back(g);
      if (g->raycastTarget()) list.targets.push_back(g);
    }
    const auto& kids = t->children();
    for (size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]);
  }
}

// The screen ray of `cam` (or of an overlay) as linear functions of (x, y, 1): the point at
// forward distance 0 is o[.]·s, the step per unit distance d[.]·s.
void ScreenRay(const Camera* cam, float o[3][3], float d[3][3]) {
  if (!cam) {
    const float oo[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, dd[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    std::copy(&oo[0][0], &oo[0][0] + 9, &o[0][0]);
    std::copy(&dd[0][0], &dd[0][0] + 9, &d[0][0]);
    return;
  }
  const Vector3 o0 = cam->ScreenToWorldPoint({0, 0, 0}), ox = cam->ScreenToWorldPoint({1, 0, 0}),
                oy = cam->ScreenToWorldPoint({0, 1, 0});
  const Vector3 d0 = cam->ScreenToWorldPoint({0, 0, 1}) - o0, dx = cam->ScreenToWorldPoint({1, 0, 1}) - ox - (d0),
                dy = cam->ScreenToWorldPoint({0, 1, 1}) - oy - (d0);
  const Vector3 cols[3] = {ox - o0, oy - o0, o0};
  const Vector3 dcols[3] = {dx, dy, d0};
  for (int k = 0; k < 3; ++k) {
    o[0][k] = cols[k].x, o[1][k] = cols[k].y, o[2][k] = cols[k].z;
    d[0][k] = dcols[k].x, d[1][k] = dcols[k].y, d[2][k] = dcols[k].z;
  }
}

HitArea AreaOf(Graphic& g, const float o[3][3], const float d[3][3], bool overlay) {
  HitArea a{};
  const Rect r = g.rectTransform() ? g.rectTransform()->rect() : Rect{};
  a.xMin = r.xMin(), a.yMin = r.yMin(), a.xMax = r.xMax(), a.yMax = r.yMax();
  const Matrix4x4 inv = g.transform()->worldToLocalMatrix();
  float lo[3][3], ld[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      float so = 0, sd = 0;
      for (int j = 0; j < 3; ++j) {
        so += inv.Get(i, j) * o[j][k];
        sd += inv.Get(i, j) * d[j][k];
      }
      lo[i][k] = so + (k == 2 ? inv.Get(i, 3) : 0);
      ld[i][k] = sd;
    }
  const bool dirConstant = ld[0][0] == 0 && ld[0][1] == 0 && ld[1][0] == 0 && ld[1][1] == 0 && ld[2][0] == 0 && ld[2][1] == 0;
  auto unhittable = [&] {
    a.xMin = a.yMin = 1;
    a.xMax = a.yMax = 0;
    a.tw[2] = -1;
    return a;
  };
  if (dirConstant) {
    const float dz = ld[2][2];
    if (std::fabs(dz) < 1e-12f) return unhittable();  // seen edge-on
    for (int k = 0; k < 3; ++k) {
      a.hx[k] = lo[0][k] - lo[2][k] * ld[0][2] / dz;
      a.hy[k] = lo[1][k] - lo[2][k] * ld[1][2] / dz;
      a.hw[k] = k == 2 ? 1.0f : 0.0f;
      a.tw[k] = overlay ? (k == 2 ? 1.0f : 0.0f) : -lo[2][k] * dz;
    }
    a.projective = false;
  } else {
    // A perspective camera: the ray starts at one point.
    const float x = lo[0][2], y = lo[1][2], z = lo[2][2];
    for (int k = 0; k < 3; ++k) {
      a.hx[k] = x * ld[2][k] - z * ld[0][k];
      a.hy[k] = y * ld[2][k] - z * ld[1][k];
      a.hw[k] = ld[2][k];
      a.tw[k] = -z * ld[2][k];
    }
    a.projective = true;
  }
  return a;
}

void Refresh() {
  State& s = state();
  Canvas::UpdatePlacements();
  if (s.transforms == Transform::changeCount() && s.graphics == GraphicRegistry::changeCount() &&
      s.cameras == Camera::changeCount() && s.screenW == Screen::width() && s.screenH == Screen::height())
    return;
  s.used = 0;
  for (Canvas* c : Canvas::active()) {
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    if (s.used == s.lists.size()) s.lists.emplace_back();
    CanvasList& list = s.lists[s.used++];
    list.canvas = c;
    list.camera = c->eventCamera();
    list.overlay = c->isOverlay();
    list.sortingOrder = c->sortingOrder();
    list.nesting = NestingOf(c);
    CollectGraphics(list, s.stack);
  }
  // Overlays above camera and world canvases; then the higher sorting order; then nested
  // canvases above the canvas they are in.
  // A stable insertion sort: std::stable_sort takes a heap buffer on every refresh, and a
  // frame of pointer input must not allocate. There are few canvases.
  const auto above = [](const CanvasList& a, const CanvasList& b) {
    if (a.overlay != b.overlay) return a.overlay;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (!a.overlay && a.camera && b.camera && a.camera->depth() != b.camera->depth())
      return a.camera->depth() > b.camera->depth();
    return a.nesting > b.nesting;
  };
  const auto first = s.lists.begin();
  for (size_t i = 1; i < s.used; ++i) {
    const auto at = first + static_cast<long>(i);
    std::rotate(std::upper_bound(first, at, *at, above), at, at + 1);
  }
  for (size_t i = 0; i < s.used; ++i) {
    CanvasList& list = s.lists[i];
    list.areas.clear();
    float o[3][3], d[3][3];
    const bool usable = list.overlay || list.camera;
    ScreenRay(list.overlay ? nullptr : list.camera, o, d);
    for (Graphic* g : list.targets) {
      HitArea a = usable ? AreaOf(*g, o, d, list.overlay) : HitArea{};
      if (!usable) a.tw[2] = -1;
      list.areas.push_back(a);
    }
  }
  s.transforms = Transform::changeCount();
  s.graphics = GraphicRegistry::changeCount();
  s.cameras = Camera::changeCount();
  s.screenW = Screen::width();
  s.screenH = Screen::height();
}

inline bool Inside(const HitArea& a, float x, float y) {
  if (a.tw[0] * x + a.tw[1] * y + a.tw[2] <= 0) return false;
  float px = a.hx[0] * x + a.hx[1] * y + a.hx[2];
  float py = a.hy[0] * x + a.hy[1] * y + a.hy[2];
  if (a.projective) {
    const float w = a.hw[0] * x + a.hw[1] * y + a.hw[2];
    if (w == 0) return false;
    px /= w;
    py /= w;
  }
  return px >= a.xMin && px < a.xMax && py >= a.yMin && py < a.yMax;
}

void Fill(RaycastResult& r, const CanvasList& list, Graphic* g, const Vector2& sp, int index) {
  r.gameObject = g->gameObject();
  r.graphic = g;
  r.eventCamera = list.overlay ? nullptr : list.camera;
  r.depth = g->depth();
  r.sortingOrder = list.sortingOrder;
  r.screenPosition = sp;
  r.index = index;
  const Transform* t = g->transform();
  r.worldNormal = t->forward() * -1.0f;
  if (list.overlay) {
    r.distance = 0;
    // Where the screen point meets the graphic's plane along the screen's depth axis.
    const Vector3 n = t->forward(), p = t->position();
    const float dz = n.z;
    const float z = std::fabs(dz) > 1e-12f ? p.z + ((p.x - sp.x) * n.x + (p.y - sp.y) * n.y) / dz : p.z;
    r.worldPosition = {sp.x, sp.y, z};
  } else {
    const Ray ray = list.camera->ScreenPointToRay({sp.x, sp.y, 0});
    const Vector3 n = t->forward();
    const float denom = Vector3::Dot(ray.direction, n);
    const float dist = std::fabs(denom) > 1e-12f ? Vector3::Dot(t->position() - ray.origin, n) / denom : 0;
    r.distance = dist;
    r.worldPosition = ray.GetPoint(dist);
  }
}

// Calls `hit` for each hit, top first, until it returns false.
template <class F>
void ForEachHit(const Vector2& sp, F&& hit) {
  Refresh();
  State& s = state();
  int index = 0;
  for (size_t i = 0; i < s.used; ++i) {
    const CanvasList& list = s.lists[i];
    const size_t n = list.targets.size();
    for (size_t j = n; j-- > 0;) {
      if (!Inside(list.areas[j], sp.x, sp.y)) continue;
      Graphic* g = list.targets[j];
      const bool accepted = !g->destroyed() && g->Raycast(sp, list.overlay ? nullptr : list.camera);
      // A filter that changed the graphics (or destroyed some) ends the test with what it found.
      if (s.graphics != GraphicRegistry::changeCount()) return;
      if (!accepted) continue;
      if (!hit(list, g, index++)) return;
    }
  }
}
}  // namespace

const std::vector<Graphic*>& GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
  Refresh();
  State& s = state();
  for (size_t i = 0; i < s.used; ++i)
    if (s.lists[i].canvas == canvas) return s.lists[i].graphics;
  return s.none;
}

void GraphicRegistry::RaycastAll(const Vector2& sp, std::vector<RaycastResult>& results) {
  results.clear();
  ForEachHit(sp, [&](const CanvasList& list, Graphic* g, int index) {
    results.emplace_back();
    Fill(results.back(), list, g, sp, index);
    return true;
  });
}

bool GraphicRegistry::RaycastTop(const Vector2& sp, RaycastResult& result) {
  bool found = false;
  ForEachHit(sp, [&](const CanvasList& list, Graphic* g, int index) {
    Fill(result, list, g, sp, index);
    found = true;
    return false;
  });
  if (!found) result.Clear();
  return found;
}

}  // namespace engine
