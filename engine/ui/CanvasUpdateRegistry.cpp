/*
 * Collects the elements that ask for a rebuild in two queues, layout and graphics, and runs both
 * from one frame hook or on demand. Registering goes through Mark, which also installs the hook;
 * PerformUpdate then drains layout before graphics. All of it shares one static State, whose flags
 * tell Mark which list to use and tell unregistering whether entries may be erased. While a pass
 * walks its entries, that vector must neither grow nor shrink, so new marks go to the queue's
 * second list.
 */
#include "engine/ui/CanvasUpdateRegistry.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {
// One mark. An element without an engine object has owned false and is asked directly whether it
// is destroyed. For an owned one, alive() must test owner first: once the owner is gone, the
// element pointer may dangle and must not be called.
struct Entry {
  ICanvasElement* element;
  Ref<Object> owner;
  bool owned;
  bool alive() const { return (!owned || owner) && !element->IsElementDestroyed(); }
};

struct Queue {
  std::vector<Entry> entries;
  std::vector<Entry> next;  // marks made while this queue's pass runs
};

struct State {
  Queue layout, graphics;
  bool rebuildingLayout = false, rebuildingGraphics = false, updating = false;
  int hook = 0;
  std::vector<std::pair<int, size_t>> order;  // depth, index: scratch for sorting
  std::vector<Entry> sorted;
};
State& state() {
  static State s;
  return s;
}

// Marked elements of a finished process are not carried into the next.
const ProcessState::Reset kReset(ProcessState::kQueues, [] {
  State& s = state();
  s.layout = {};
  s.graphics = {};
  s.rebuildingLayout = s.rebuildingGraphics = s.updating = false;
});

// Returns true when the element becomes marked, false for null or a mark that still stands. The
// scan keeps one entry per element in the chosen list.
bool Mark(Queue& q, bool passRunning, ICanvasElement* e) {
  if (!e) return false;
  auto& list = passRunning ? q.next : q.entries;
  Object* owner = e->elementObject();
  for (auto& x : list) {
    if (x.element != e) continue;
    if (x.alive()) return false;
    // Unmarked during this update (the entry stays until it ends): marked again.
    x.owner = owner;
    x.owned = owner != nullptr;
    return true;
  }
  list.push_back({e, Ref<Object>(owner), owner != nullptr});
  CanvasUpdateRegistry::EnsureHooked();
  return true;
}

void Remove(std::vector<Entry>& list, ICanvasElement* e) {
  list.erase(std::remove_if(list.begin(), list.end(), [e](const Entry& x) { return x.element == e; }), list.end());
}

// Counts the element's own transform too, so a root has depth 1 and an element without a transform
// has 0 and sorts first.
int DepthOf(ICanvasElement* e) {
  int d = 0;
  for (Transform* t = e->elementTransform(); t; t = t->parent()) ++d;
  return d;
}

// Logs a standard exception and goes on, so one failing element neither stops the others nor
// leaves the pass flags set, which would block later updates.
template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string("canvas update (") + what + "): " + e.what());
  }
}
}  // namespace

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* e) {
  State& s = state();
  return Mark(s.layout, s.rebuildingLayout, e);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* e) {
  State& s = state();
  return Mark(s.graphics, s.rebuildingGraphics, e);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* e) {
  State& s = state();
  // During a pass the entry is skipped (its element may be gone) rather than erased.
  for (Queue* q : {&s.layout, &s.graphics}) {
    if (s.updating)
      for (auto& x : q->entries)
        if (x.element == e) {
          // Owned with an empty owner makes alive() false before the element pointer is used.
          x.owned = true;
          x.owner.reset();
        }
    if (!s.updating) Remove(q->entries, e);
    Remove(q->next, e);
  }
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return state().rebuildingLayout; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return state().rebuildingGraphics; }
size_t CanvasUpdateRegistry::pendingLayout() { return state().layout.entries.size() + state().layout.next.size(); }
size_t CanvasUpdateRegistry::pendingGraphics() {
  return state().graphics.entries.size() + state().graphics.next.size();
}

void CanvasUpdateRegistry::EnsureHooked() {
  State& s = state();
  // The reset above keeps the stored id, so a nonzero id is no proof of a hook; the player is
  // asked too.
  if (s.hook && Player::HasHook(s.hook)) return;
  s.hook = Player::AddHook(FramePhase::Canvas, [] { PerformUpdate(); });
}

void CanvasUpdateRegistry::ForceUpdateCanvases() { PerformUpdate(); }

void CanvasUpdateRegistry::PerformUpdate() {
  State& s = state();
  if (s.updating) return;  // a forced update from inside an update
  // Comes before the empty check, so canvases are placed even when no element is marked.
  Canvas::UpdatePlacements();
  if (s.layout.entries.empty() && s.graphics.entries.empty()) return;
  s.updating = true;

  // Layout, parents before children.
  s.rebuildingLayout = true;
  auto& layout = s.layout.entries;
  // Dead entries must go before the sort, because DepthOf calls into the element.
  layout.erase(std::remove_if(layout.begin(), layout.end(), [](const Entry& x) { return !x.alive(); }), layout.end());
  s.order.clear();
  for (size_t i = 0; i < layout.size(); ++i) s.order.emplace_back(DepthOf(layout[i].element), i);
  // Depths 3, 1, 2 give the index order 1, 2, 0. The stable sort keeps elements of equal depth in
  // the order they were marked.
  std::stable_sort(s.order.begin(), s.order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  s.sorted.clear();
  for (auto& [d, i] : s.order) s.sorted.push_back(layout[i]);
  layout.swap(s.sorted);
  // Each stage covers the whole list before the next begins. alive() is asked again for every
  // call, since an earlier Rebuild may have destroyed or unregistered the element.
  for (int stage = 0; stage <= static_cast<int>(CanvasUpdate::PostLayout); ++stage)
    for (size_t i = 0; i < layout.size(); ++i)
      if (layout[i].alive()) Guarded("layout", [&] { layout[i].element->Rebuild(static_cast<CanvasUpdate>(stage)); });
  for (size_t i = 0; i < layout.size(); ++i)
    if (layout[i].alive()) Guarded("layout", [&] { layout[i].element->LayoutComplete(); });
  layout.clear();
  // Marks held back during the pass become the entries of the next update. From here a layout mark
  // goes straight into entries and still waits, as the layout pass is over.
  layout.swap(s.layout.next);
  s.rebuildingLayout = false;

  // Graphics.
  s.rebuildingGraphics = true;
  auto& graphics = s.graphics.entries;
  // Graphics run in the order they were marked, without a depth sort.
  for (int stage = static_cast<int>(CanvasUpdate::PreRender); stage <= static_cast<int>(CanvasUpdate::LatePreRender); ++stage)
    for (size_t i = 0; i < graphics.size(); ++i)
      if (graphics[i].alive()) Guarded("graphics", [&] { graphics[i].element->Rebuild(static_cast<CanvasUpdate>(stage)); });
  for (size_t i = 0; i < graphics.size(); ++i)
    if (graphics[i].alive()) Guarded("graphics", [&] { graphics[i].element->GraphicUpdateComplete(); });
  graphics.clear();
  graphics.swap(s.graphics.next);
  s.rebuildingGraphics = false;
  s.updating = false;
}

}  // namespace engine
