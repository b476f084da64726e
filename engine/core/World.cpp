/*
 * Runs the frame passes over the listed behaviours and carries objects through their life cycle,
 * from Awake to OnDestroy. Attached lists a behaviour and Activate wakes or disables a subtree;
 * both queue Start, which RunStarts delivers later. Destroy only marks and queues, while
 * ProcessDestroys and DestroyImmediate lead to the actual freeing. Callbacks may add, disable or
 * destroy behaviours in the middle of a walk, so lists are read by index or through Ref handles,
 * and flags such as started_ are set before the call they guard. Unlisted behaviours leave null
 * slots, which Compact closes once the destroy queue is empty.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

World& World::Instance() {
  static World w;
  return w;
}

namespace {
constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// Whether any of the eight flag bytes in `word` has every bit of `want`.
inline bool AnyWants(uint64_t word, uint8_t want) {
  // Each byte of `missing` holds the wanted bits that one flag byte lacks. With want 0x81, flags
  // 0x80 give 0x01 and flags 0x83 give 0x00. The product cannot carry between bytes, as want fits
  // in one.
  const uint64_t missing = (word & (kEveryByte * want)) ^ (kEveryByte * want);  // a zero byte wants
  // Subtracting one turns a zero byte into 0xFF, whose top bit survives both masks. A borrow may
  // also mark a byte above a real zero byte, but never without one, so the yes or no is exact.
  return ((missing - kEveryByte) & ~missing & (kEveryByte << 7)) != 0;
}
}  // namespace

template <class F>
void World::ForEachBehaviour(uint8_t hook, F&& f) {
  // Behaviours added during the pass are not called until the next one. The list may grow
  // during a call: read it by index each time. Eight behaviours of which none takes part are
  // passed over in one step. Each behaviour lives in its own allocation: ask for the ones a
  // few places ahead early (the object's start and its per-frame data), so the call does not
  // wait on memory.
  constexpr size_t kAhead = 8;
  // Both the hook bit and kRunnable must be set, so one byte answers for both. Hook bits have to
  // stay clear of 0x80.
  const uint8_t want = hook | kRunnable;
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n;) {
    // Blocks start at multiples of eight and must fit below n. With n = 20, the blocks at 0 and 8
    // are tested whole and 16 to 19 one by one.
    if (i % 8 == 0 && i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, flags_.data() + i, sizeof word);
      if (!AnyWants(word, want)) {
        i += 8;
        continue;
      }
    }
    if (i + kAhead < n && (flags_[i + kAhead] & want) == want) {
      const char* ahead = reinterpret_cast<const char*>(behaviours_[i + kAhead]);
      __builtin_prefetch(ahead);
      // frameData_ is a byte offset from the start of the behaviour.
      __builtin_prefetch(ahead + frameData_[i + kAhead]);
    }
    // Read afresh for each behaviour, since a call earlier in the block may have changed it. An
    // unlisted slot has flags 0 and cannot match, so b is not null here.
    if ((flags_[i] & want) == want) {
      Behaviour* b = behaviours_[i];
      assert(b->runnable_ == b->ComputeRunnable());
      if (!b->destroyed()) f(b);
    }
    ++i;
  }
}

void World::RunStarts() {
  // Start may add components, which queue their own Start for this same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    // A behaviour disabled and enabled again before its first Start can be queued twice; started_
    // drops the second entry.
    Behaviour* b = pendingStart_[i].get();
    if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
    // Set before the call, so that QueueStart during Start does not queue it again.
    b->started_ = true;
    b->RefreshRunnable();
    b->Start();
  }
  // Keep those not yet startable (disabled or inactive); they start once enabled.
  std::vector<Ref<Behaviour>> keep;
  for (auto& r : pendingStart_)
    if (r && !r->started_) keep.push_back(r);
  pendingStart_.swap(keep);
}

void World::RunFixedUpdate() { ForEachBehaviour(Behaviour::kFixedUpdate, [](Behaviour* b) { b->FixedUpdate(); }); }
void World::RunUpdate() { ForEachBehaviour(Behaviour::kUpdate, [](Behaviour* b) { b->Update(); }); }
void World::RunLateUpdate() { ForEachBehaviour(Behaviour::kLateUpdate, [](Behaviour* b) { b->LateUpdate(); }); }
void World::RunOnGUI() { ForEachBehaviour(Behaviour::kOnGUI, [](Behaviour* b) { b->OnGUI(); }); }

void World::BroadcastFocus(bool focused) {
  const size_t n = behaviours_.size();
  // The flag bytes are not consulted here, so the null slots that Unlist leaves have to be tested
  // for.
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = behaviours_[i]; b && !b->destroyed() && b->isActiveAndEnabled())
      b->OnApplicationFocus(focused);
}

void World::BroadcastPause(bool paused) {
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = behaviours_[i]; b && !b->destroyed() && b->isActiveAndEnabled())
      b->OnApplicationPause(paused);
}

size_t World::behaviourCount() const {
  size_t n = 0;
  for (auto* b : behaviours_)
    if (b) ++n;
  return n;
}

void World::Adopt(std::unique_ptr<GameObject> go) {
  // Keyed by its own address, which is how DestroyGameObjectNow finds the owning entry.
  const GameObject* key = go.get();
  objects_.emplace(key, std::move(go));
}

void World::QueueStart(Behaviour* b) {
  if (!b->started_) pendingStart_.emplace_back(b);
}

void World::FlagsChanged(Behaviour* b) {
  // The index alone proves nothing: the behaviour may not be listed yet or may have been unlisted,
  // so the slot must still point back to it.
  if (b->worldIndex_ < behaviours_.size() && behaviours_[b->worldIndex_] == b)
  {
    flags_[b->worldIndex_] = static_cast<uint8_t>(b->hooks_ | (b->runnable_ ? kRunnable : 0));
    frameData_[b->worldIndex_] = b->frameData_;
  }
}

void World::Attached(Component* c) {
  auto* b = dynamic_cast<Behaviour*>(c);
  if (!b) return;
  // Listed before Awake, so that changes made during Awake find the slot through FlagsChanged.
  b->worldIndex_ = behaviours_.size();
  behaviours_.push_back(b);
  flags_.push_back(static_cast<uint8_t>(b->hooks_ | (b->runnable_ ? kRunnable : 0)));
  frameData_.push_back(b->frameData_);
  GameObject* go = c->gameObject();
  // On an inactive object nothing is delivered now; Activate gives Awake and OnEnable when the
  // object becomes active.
  if (go->activeInHierarchy()) {
    b->awoken_ = true;
    b->RefreshRunnable();
    b->Awake();
    // Awake may have disabled the behaviour or deactivated its object, or OnEnable may already
    // have been delivered from within it, so each condition is tested after the call.
    if (!b->destroyed() && b->enabled_ && go->activeInHierarchy() && !b->enableDelivered_) {
      b->enableDelivered_ = true;
      QueueStart(b);
      b->OnEnable();
    }
  }
}

void World::Activate(GameObject* root, bool nowActive) {
  // Collect first: callbacks may change the hierarchy.
  std::vector<Ref<Behaviour>> list;
  std::function<void(GameObject*)> collect = [&](GameObject* g) {
    for (auto& c : g->components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
    for (Transform* t : g->transform()->children())
      if (t->gameObject()->activeSelf()) collect(t->gameObject());
  };
  collect(root);
  for (auto& r : list) {
    Behaviour* b = r.get();
    if (!b) continue;
    if (nowActive) {
      // An earlier callback in this loop may have deactivated the object again.
      if (!b->gameObject()->activeInHierarchy()) continue;
      if (!b->awoken_) {
        b->awoken_ = true;
        b->RefreshRunnable();
        b->Awake();
      }
      if (b && !b->destroyed() && b->enabled_ && !b->enableDelivered_ && b->gameObject()->activeInHierarchy()) {
        b->enableDelivered_ = true;
        QueueStart(b);
        b->OnEnable();
      }
    } else {
      // OnDisable goes only to behaviours that had OnEnable, which keeps the two paired. Routines
      // below are stopped in either case.
      if (b->enableDelivered_) {
        b->enableDelivered_ = false;
        b->OnDisable();
      }
      if (!b->destroyed()) scheduler_.StopAll(b);
    }
  }
}

void World::RefreshActive(GameObject* go) {
  bool parentActive = true;
  if (Transform* p = go->transform()->parent()) parentActive = p->gameObject()->activeInHierarchy();
  else if (go->scene() && go->scene()->holdsAssets()) parentActive = false;
  bool before = go->activeInHierarchy();
  go->UpdateActiveInHierarchy(parentActive);
  // Runnable flags are brought up to date before Activate makes any callback.
  RefreshRunnable(go);
  if (before != go->activeInHierarchy()) Activate(go, go->activeInHierarchy());
}

void World::RefreshRunnable(GameObject* root) {
  for (auto& c : root->components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->RefreshRunnable();
  for (Transform* t : root->transform()->children()) RefreshRunnable(t->gameObject());
}

void World::SetSceneRecursive(GameObject* go, Scene* scene) {
  go->scene_ = scene;
  for (Transform* t : go->transform()->children()) SetSceneRecursive(t->gameObject(), scene);
}

void World::Destroy(Object* obj) {
  if (!obj || obj->destroyed()) return;
  if (dynamic_cast<Transform*>(obj)) {
    Log::Error("Destroying the transform component is not allowed; destroy the game object instead.");
    return;
  }
  // The object stays alive until ProcessDestroys; until then only IsDestroyPending tells. Queuing
  // it twice does no harm, as the second Ref is null after the first is handled.
  obj->destroyPending_ = true;
  pendingDestroy_.emplace_back(obj);
}

bool World::IsDestroyPending(const Object* obj) const {
  if (!obj) return false;
  if (const auto* go = dynamic_cast<const GameObject*>(obj)) return IsDestroyPending(*go);
  if (const auto* c = dynamic_cast<const Component*>(obj)) return IsDestroyPending(*c);
  return obj->destroyPending_;
}

bool World::IsDestroyPending(const GameObject& go) const {
  // The mark is set on the destroyed object alone, so descendants learn of it by climbing to the
  // root.
  for (const Transform* t = go.transform(); t; t = t->parent())
    if (t->gameObject()->destroyPending_) return true;
  return false;
}

bool World::IsDestroyPending(const Component& c) const {
  return c.destroyPending_ || (c.gameObject() && IsDestroyPending(*c.gameObject()));
}

void World::DestroyImmediate(Object* obj) {
  if (!obj || obj->destroyed()) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    DestroyGameObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    if (dynamic_cast<Transform*>(c)) {
      Log::Error("Destroying the transform component is not allowed; destroy the game object instead.");
      return;
    }
    DestroyComponentNow(c);
  } else {
    // Erasing frees the object if the world owns it and does nothing otherwise; ProcessDestroys
    // counts on the latter when it clears the pending mark.
    loose_.erase(obj);
  }
}

void World::Unlist(Behaviour* b) {
  if (b->worldIndex_ < behaviours_.size() && behaviours_[b->worldIndex_] == b) {
    // The slot is emptied, not erased, because a pass may be walking the list by index.
    behaviours_[b->worldIndex_] = nullptr;
    flags_[b->worldIndex_] = 0;
    behavioursDirty_ = true;
  }
}

void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    // This handle turns null if a callback destroys the behaviour, which the tests after each
    // callback rely on.
    Ref<Behaviour> keep(b);
    if (b->enableDelivered_) {
      b->enableDelivered_ = false;
      b->OnDisable();
    }
    if (!keep) return;  // destroyed by its own OnDisable
    if (b->awoken_) b->OnDestroy();
    if (!keep) return;
    // Stopped after the callbacks, so that routines they started end too.
    scheduler_.StopAll(b);
    Unlist(b);
  }
  if (c->destroyed()) return;
  // Detach and free.
  auto& comps = go->components_;
  // Looked up only now, since the callbacks may have changed the component list.
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
  if (it == comps.end()) return;
  // Taken out of the list first, so the list no longer holds the component while its destructor
  // runs.
  std::unique_ptr<Component> dead = std::move(*it);
  comps.erase(it);
  dead.reset();  // ~Object marks the handle dead
}

void World::DestroyGameObjectNow(GameObject* root) {
  // Pre-order list of the subtree.
  std::vector<Ref<GameObject>> all;
  std::function<void(GameObject*)> collect = [&](GameObject* g) {
    all.emplace_back(g);
    for (Transform* t : g->transform()->children()) collect(t->gameObject());
  };
  collect(root);
  std::vector<Ref<Behaviour>> behaviours;
  for (auto& g : all)
    for (auto& c : g->components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(b);
  // The whole subtree gets OnDisable, then OnDestroy, before this method frees anything, so
  // callbacks can still reach the other objects in it.
  for (auto& r : behaviours)
    if (Behaviour* b = r.get(); b && b->enableDelivered_) {
      b->enableDelivered_ = false;
      b->OnDisable();
    }
  for (auto& r : behaviours)
    if (Behaviour* b = r.get(); b && b->awoken_) {
      b->awoken_ = false;  // OnDestroy once
      b->RefreshRunnable();
      b->OnDestroy();
    }
  if (root->destroyed()) return;
  for (auto& r : behaviours)
    if (Behaviour* b = r.get()) {
      scheduler_.StopAll(b);
      Unlist(b);
    }
  // Detach the subtree, then free it children first.
  Transform* t = root->transform();
  if (t->parent()) {
    // The parent outlives the subtree and must not keep a pointer to a freed transform.
    t->parent()->RemoveChild(t);
    t->parent_ = nullptr;
  } else if (root->scene()) {
    root->scene()->RemoveRoot(root);
  }
  // Reversed pre-order puts children before parents. For A with children B and D, and C under B,
  // the list is A, B, C, D and the freeing order D, C, B, A.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    GameObject* g = it->get();
    // Already freed by a callback.
    if (!g) continue;
    auto node = objects_.find(g);
    if (node == objects_.end()) continue;
    std::unique_ptr<GameObject> dead = std::move(node->second);
    objects_.erase(node);
    dead.reset();
  }
}

void World::ProcessDestroys() {
  while (!pendingDestroy_.empty()) {
    // Moved out because destroying runs callbacks that may call Destroy and grow the queue; the
    // outer loop takes those entries in the next round.
    auto list = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& r : list)
      if (Object* o = r.get()) {
        DestroyImmediate(o);
        // Still alive (an object the world does not own): no longer pending.
        if (Object* kept = r.get()) kept->destroyPending_ = false;
      }
  }
  Compact();
}

void World::Compact() {
  if (!behavioursDirty_) return;
  behavioursDirty_ = false;
  size_t w = 0;
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    if (!behaviours_[i]) continue;
    behaviours_[w] = behaviours_[i];
    flags_[w] = flags_[i];
    frameData_[w] = frameData_[i];
    // Order is kept and each index rewritten. From A, null, B the list becomes A, B, and B moves
    // from index 2 to 1; with a stale index FlagsChanged and Unlist would pass it by.
    behaviours_[w]->worldIndex_ = w;
    ++w;
  }
  behaviours_.resize(w);
  flags_.resize(w);
  frameData_.resize(w);
}

void World::Reset() {
  scheduler_.Clear();
  SceneManager::Reset();
  // Objects outside any scene (should be none) go too.
  while (!objects_.empty()) {
    GameObject* g = objects_.begin()->second.get();
    // Starting from the root takes the whole tree down in one step, whichever object the map
    // yields first.
    GameObject* root = g->transform()->root()->gameObject();
    DestroyGameObjectNow(root);
  }
  pendingDestroy_.clear();
  loose_.clear();
  pendingStart_.clear();
  behaviours_.clear();
  flags_.clear();
  frameData_.clear();
  behavioursDirty_ = false;
  // Cleared a second time, because OnDisable and OnDestroy may have started routines during the
  // teardown.
  scheduler_.Clear();
  Time::Reset();
}

}  // namespace engine

namespace {
// The callback asks for the world only when it runs, so this constant does not itself hold a
// reference to it.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kObjects, [] { engine::World::Instance().Reset(); });
}  // namespace
