/*
 * Keeps the registry of colliders and turns their overlaps into enter and exit events. Collider
 * construction and destruction call Add and Remove, and the first Add hooks Simulate to the fixed
 * step. Simulate takes the world boxes, narrows the candidates by sorted bounds, confirms them
 * with BoxesOverlap and compares the result with the pairs remembered from the previous pass.
 * Handlers run last, after the stored pairs are up to date, because they may destroy or disable
 * the very colliders involved.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace engine {
namespace {

// A remembered pair outlives the pass that found it, so it holds Refs: either collider may be
// destroyed before the next pass looks.
struct PairState {
  Ref<Collider> a;  // the collider with the lower instance id
  Ref<Collider> b;
  bool trigger = false;
};

struct State {
  // Raw pointers, valid because ~Collider calls Remove. Removal reorders the list, so nothing may
  // depend on its order.
  std::vector<Collider*> colliders;
  // Keyed by (lower id, higher id), which gives a pair one entry and makes iteration follow the
  // ids.
  std::map<std::pair<int32_t, int32_t>, PairState> pairs;
  // Bit j of ignored[i] means layers i and j ignore one another; the table is kept symmetric.
  uint32_t ignored[Physics::kLayerCount] = {};
  bool hooked = false;
};

// Never destroyed: colliders of objects that live until exit remove themselves from it.
State& state() {
  static State& s = *new State;
  return s;
}

struct Aabb {
  Vector3 min, max;
};

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

Aabb BoundsOf(const OrientedBox& box) {
  // Adds up how far the three half edges reach along each world axis. A box with halves of 0.5
  // turned 45 degrees about z reaches 0.354 + 0.354 = 0.707 in x.
  const Vector3 extent = Abs(box.axis[0]) * box.half[0] + Abs(box.axis[1]) * box.half[1] + Abs(box.axis[2]) * box.half[2];
  return {box.center - extent, box.center + extent};
}

// The behaviours of `go` that should hear an event, taken before any of them runs.
std::vector<Ref<Behaviour>> Listeners(GameObject* go) {
  std::vector<Ref<Behaviour>> out;
  if (!go) return out;
  for (Behaviour* b : go->GetComponents<Behaviour>()) out.emplace_back(b);
  return out;
}

template <class F>
void Raise(Collider* receiver, F&& call) {
  if (!receiver) return;
  // Each Ref is resolved just before its call, since an earlier listener may have destroyed or
  // disabled a later one.
  for (auto& r : Listeners(receiver->gameObject()))
    if (Behaviour* b = r.get(); b && b->isActiveAndEnabled()) call(*b);
}

void RaiseTrigger(const Ref<Collider>& self, const Ref<Collider>& other, bool enter) {
  Raise(self.get(), [&](Behaviour& b) {
    // Looked up again for each behaviour, because a previous handler may have destroyed the other
    // collider.
    if (Collider* o = other.get()) enter ? b.OnTriggerEnter(*o) : b.OnTriggerExit(*o);
  });
}

void RaiseCollision(const Ref<Collider>& self, const Ref<Collider>& other, const Vector3& point, const Vector3& normalToSelf,
                    float depth) {
  Collider* s = self.get();
  Collider* o = other.get();
  if (!s || !o) return;
  // Overlap depth is positive and separation is its negative: a depth of 0.2 is reported as -0.2.
  Collision record(o, {ContactPoint{point, normalToSelf, -depth, self, other}});
  Raise(s, [&](Behaviour& b) {
    if (other) b.OnCollisionEnter(record);
  });
}

}  // namespace

void Physics::Add(Collider* c) {
  State& s = state();
  // The stored index lets Remove find the entry without a search.
  c->listIndex_ = s.colliders.size();
  s.colliders.push_back(c);
  if (!s.hooked) {
    s.hooked = true;
    Player::AddHook(FramePhase::FixedStep, [] { Simulate(); });
  }
}

void Physics::Remove(Collider* c) {
  auto& list = state().colliders;
  const size_t i = c->listIndex_;
  // Does nothing unless the slot really holds this collider, so a stale index cannot evict another
  // one.
  if (i >= list.size() || list[i] != c) return;
  // The last entry fills the gap and learns its new index before the list shrinks. When c is
  // itself last, this is a harmless self-assignment.
  list[i] = list.back();
  list[i]->listIndex_ = i;
  list.pop_back();
}

bool Physics::BoxesOverlap(const OrientedBox& a, const OrientedBox& b, Vector3* normal, float* depth) {
  const Vector3 t = b.center - a.center;
  Vector3 axes[15];
  int n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = a.axis[i];
  for (int j = 0; j < 3; ++j) axes[n++] = b.axis[j];
  // Two boxes are apart exactly when some axis separates their projections, and for boxes it is
  // enough to try the six face normals and these nine edge cross products.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[n++] = Vector3::Cross(a.axis[i], b.axis[j]);
  float best = INFINITY;
  Vector3 bestAxis = Vector3::up();
  for (int k = 0; k < n; ++k) {
    const float len = axes[k].magnitude();
    if (len < 1e-6f) continue;  // parallel edges: covered by the face axes
    const Vector3 l = axes[k] / len;
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.half[i] * std::fabs(Vector3::Dot(a.axis[i], l));
      rb += b.half[i] * std::fabs(Vector3::Dot(b.axis[i], l));
    }
    const float along = Vector3::Dot(t, l);
    // Reach of both boxes along l minus the distance between centres. Reaches of 1 and 1 with
    // centres 1.5 apart overlap by 0.5; at 2 apart the result is 0, which still counts as
    // touching.
    const float overlap = ra + rb - std::fabs(along);
    if (overlap < 0) return false;
    // Strictly less, so on a tie the earlier axis wins, and face normals come before edge
    // products.
    if (overlap < best) {
      best = overlap;
      // t runs from a to b, so a negative projection means l points the wrong way and is flipped.
      bestAxis = along < 0 ? -l : l;
    }
  }
  if (normal) *normal = bestAxis;
  if (depth) *depth = best;
  return true;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) return;
  auto* m = state().ignored;
  const uint32_t bit1 = 1u << layer1, bit2 = 1u << layer2;
  if (ignore) {
    // Both rows are written so that a lookup gives the same answer whichever layer comes first.
    m[layer1] |= bit2;
    m[layer2] |= bit1;
  } else {
    m[layer1] &= ~bit2;
    m[layer2] &= ~bit1;
  }
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) return false;
  return (state().ignored[layer1] >> layer2) & 1u;
}

size_t Physics::pairCount() { return state().pairs.size(); }

void Physics::ResetForTests() {
  State& s = state();
  // The collider list and the hooked flag are left alone: living colliders must stay registered,
  // and clearing the flag would let the next Add hook Simulate a second time.
  s.pairs.clear();
  std::fill(std::begin(s.ignored), std::end(s.ignored), 0u);
}

void Physics::Simulate() {
  State& s = state();
  struct Entry {
    Collider* c;
    OrientedBox box;
    Aabb bounds;
  };
  std::vector<Entry> live;
  live.reserve(s.colliders.size());
  for (Collider* c : s.colliders)
    if (c->participating()) {
      // Placement is read once per collider here, so the whole pass works on one consistent set of
      // boxes.
      OrientedBox box = c->WorldBox();
      live.push_back({c, box, BoundsOf(box)});
    }
  // The sweep below may stop early only because the entries are ordered by their lowest x.
  std::sort(live.begin(), live.end(), [](const Entry& x, const Entry& y) { return x.bounds.min.x < y.bounds.min.x; });

  struct Touch {
    Collider* lo;  // the collider with the lower instance id
    Collider* hi;
    Vector3 point, normal;  // normal from `lo` towards `hi`
    float depth;
    bool trigger;
  };
  std::map<std::pair<int32_t, int32_t>, Touch> now;
  for (size_t i = 0; i < live.size(); ++i) {
    const Entry& x = live[i];
    // Once an entry starts beyond x's right side, all later ones do too. If x spans 0 to 2 and the
    // others start at 1, 2 and 3, the first two are examined and the third ends the loop.
    for (size_t j = i + 1; j < live.size() && live[j].bounds.min.x <= x.bounds.max.x; ++j) {
      const Entry& y = live[j];
      if (x.bounds.max.y < y.bounds.min.y || y.bounds.max.y < x.bounds.min.y || x.bounds.max.z < y.bounds.min.z ||
          y.bounds.max.z < x.bounds.min.z)
        continue;
      GameObject* gx = x.c->gameObject();
      GameObject* gy = y.c->gameObject();
      if (gx == gy || GetIgnoreLayerCollision(gx->layer(), gy->layer())) continue;
      // Ordering by id instead of sweep position keeps the key and the normal's direction stable
      // while objects move past each other.
      const bool xFirst = x.c->GetInstanceID() < y.c->GetInstanceID();
      const Entry& lo = xFirst ? x : y;
      const Entry& hi = xFirst ? y : x;
      Vector3 normal;
      float depth = 0;
      if (!BoxesOverlap(lo.box, hi.box, &normal, &depth)) continue;
      // a and b are the corners of the region shared by the two bounds, and their middle is the
      // contact point: spans 0 to 2 and 1 to 3 meet at 1.5.
      const Vector3 a{std::max(x.bounds.min.x, y.bounds.min.x), std::max(x.bounds.min.y, y.bounds.min.y),
                      std::max(x.bounds.min.z, y.bounds.min.z)};
      const Vector3 b{std::min(x.bounds.max.x, y.bounds.max.x), std::min(x.bounds.max.y, y.bounds.max.y),
                      std::min(x.bounds.max.z, y.bounds.max.z)};
      now[{lo.c->GetInstanceID(), hi.c->GetInstanceID()}] = {lo.c, hi.c, (a + b) * 0.5f, normal, depth,
                                                              x.c->isTrigger() || y.c->isTrigger()};
    }
  }

  // Ends first, then beginnings, each in pair order, so that every run is the same.
  std::vector<PairState> ended;
  for (auto it = s.pairs.begin(); it != s.pairs.end();) {
    auto found = now.find(it->first);
    // A pair whose trigger flag changed counts as ended and is erased, so the next loop begins it
    // anew. Going from trigger to solid thus raises a trigger exit and then a collision enter.
    if (found != now.end() && found->second.trigger == it->second.trigger) {
      ++it;
      continue;
    }
    ended.push_back(it->second);
    it = s.pairs.erase(it);
  }
  std::vector<std::pair<PairState, Touch>> begun;
  for (auto& [key, touch] : now) {
    if (s.pairs.count(key)) continue;
    PairState p{touch.lo, touch.hi, touch.trigger};
    // Stored before any handler runs, so pairCount() called from a handler already reflects this
    // pass.
    s.pairs[key] = p;
    begun.emplace_back(p, touch);
  }
  // These raw collider pointers may dangle once handlers run; from here on the events go through
  // the Refs in PairState.
  live.clear();

  for (PairState& p : ended) {
    // Solid pairs end without an event, and so do pairs that lost a collider, possibly to a
    // handler earlier in this loop.
    if (!p.trigger || !p.a || !p.b) continue;
    RaiseTrigger(p.a, p.b, false);
    RaiseTrigger(p.b, p.a, false);
  }
  for (auto& [p, touch] : begun) {
    if (p.trigger) {
      RaiseTrigger(p.a, p.b, true);
      RaiseTrigger(p.b, p.a, true);
    } else {
      // touch.normal points from a to b, while a record's normal points towards its receiver,
      // hence the minus for a.
      RaiseCollision(p.a, p.b, touch.point, -touch.normal, touch.depth);
      RaiseCollision(p.b, p.a, touch.point, touch.normal, touch.depth);
    }
  }
}

}  // namespace engine

namespace {
// Constructing this object at static initialization hands over the callback that clears pairs and
// ignored layers.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { engine::Physics::ResetForTests(); });
}  // namespace
