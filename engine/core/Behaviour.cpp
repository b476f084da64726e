/*
 * Turns changes of the enabled flag into OnEnable and OnDisable calls, and tells the World when
 * something its frame passes depend on changes. `enableDelivered_` keeps the two callbacks paired,
 * while `runnable_` caches the combined state so that the World hears only of real changes.
 * Routines are handed to the World's scheduler.
 */
#include "engine/core/Behaviour.h"

#include <cassert>
#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/World.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(Behaviour, Component, Field<Behaviour>("enabled", &Behaviour::enabled, &Behaviour::set_enabled));

Behaviour::~Behaviour() = default;

void Behaviour::set_enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Done before the early return, since the cached state must be current even when no callback is
  // due.
  RefreshRunnable();
  if (!awoken_ || !gameObject() || !gameObject()->activeInHierarchy() || destroyed()) return;
  if (value && !enableDelivered_) {
    // Set before OnEnable runs, so a hook that disables the component again still gets its
    // matching OnDisable.
    enableDelivered_ = true;
    World::Instance().QueueStart(this);
    OnEnable();
  } else if (!value && enableDelivered_) {
    enableDelivered_ = false;
    OnDisable();
  }
}

void Behaviour::SetHooks(uint8_t hooks) {
  if (hooks_ == hooks) return;
  hooks_ = hooks;
  World::Instance().FlagsChanged(this);
}

void Behaviour::SetFrameData(const void* data) {
  // The distance in bytes from the start of the object: a member 200 bytes in gives 200. It is
  // stored in 16 bits, so `data` must lie within the first 65535 bytes.
  const std::ptrdiff_t offset = static_cast<const char*>(data) - reinterpret_cast<const char*>(this);
  assert(offset >= 0 && offset <= UINT16_MAX);
  frameData_ = static_cast<uint16_t>(offset);
  World::Instance().FlagsChanged(this);
}

void Behaviour::RefreshRunnable() {
  const bool now = ComputeRunnable();
  if (now == runnable_) return;
  runnable_ = now;
  World::Instance().FlagsChanged(this);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && awoken_ && gameObject() && gameObject()->activeInHierarchy();
}

Coroutine Behaviour::StartCoroutine(Routine routine) { return World::Instance().scheduler().Start(this, std::move(routine)); }

void Behaviour::StopCoroutine(const Coroutine& routine) { World::Instance().scheduler().Stop(routine); }

void Behaviour::StopAllCoroutines() { World::Instance().scheduler().StopAll(this); }

}  // namespace engine
