/*
 * Records which rectangle properties are driven and by whom. Trackers holding at least one entry
 * are kept in a shared list, so the static query can combine them all. Add joins the list with the
 * first entry and Clear leaves it; since the destructor calls Clear, the list never keeps a
 * destroyed tracker.
 */
#include "engine/ui/DrivenRectTransformTracker.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
std::vector<const DrivenRectTransformTracker*>& liveTrackers() {
  static std::vector<const DrivenRectTransformTracker*> list;
  return list;
}
}  // namespace

void DrivenRectTransformTracker::Add(const Object* driver, RectTransform* rect, DrivenTransformProperties p) {
  if (!rect) return;
  if (driven_.empty()) liveTrackers().push_back(this);
  driven_.push_back({Ref<Object>(const_cast<Object*>(driver)), rect, static_cast<uint32_t>(p)});
}

void DrivenRectTransformTracker::Clear() {
  if (driven_.empty()) return;
  driven_.clear();
  auto& live = liveTrackers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

uint32_t DrivenRectTransformTracker::DrivenProperties(const RectTransform* rect) {
  uint32_t out = 0;
  // Entries whose driver is gone are passed over. AnchorMinX (8) and SizeDeltaX (128) from two
  // trackers give 136.
  for (const auto* t : liveTrackers())
    for (auto& d : t->driven_)
      if (d.rect.get() == rect && d.driver) out |= d.properties;
  return out;
}

const Object* DrivenRectTransformTracker::DriverOf(const RectTransform* rect) const {
  for (auto& d : driven_)
    if (d.rect.get() == rect) return d.driver.get();
  return nullptr;
}

}  // namespace engine
