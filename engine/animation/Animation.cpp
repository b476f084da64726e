/*
 * Moves one object through a clip. Both Play overloads choose the clip and rewind the clock;
 * Animate then adds each frame's time and lets the clip write to the transform. Holding a clip in
 * `playing_` is what counts as playing, so ending means dropping it.
 */
#include "engine/animation/Animation.h"

#include <cmath>

#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"

namespace engine {

HOSTWERK_COMPONENT(Animation, Animated, Field("clip", &Animation::clip), Field("clips", &Animation::clips));

bool Animation::Play() {
  if (!clip) return false;
  playing_ = clip;
  time_ = 0;
  return true;
}

bool Animation::Play(std::string_view name) {
  AnimationClip* found = nullptr;
  for (const Ref<AnimationClip>& c : clips)
    if (c && c->name() == name) {
      found = c.get();
      break;
    }
  if (!found && clip && clip->name() == name) found = clip.get();
  if (!found) return false;
  playing_ = found;
  time_ = 0;
  return true;
}

void Animation::Stop() { playing_.reset(); }

void Animation::Animate(float dt) {
  AnimationClip* c = playing_.get();
  if (!c) {
    playing_.reset();
    return;
  }
  time_ += dt;
  // The length test keeps fmod from dividing by zero; a loop clip of length 0 is sampled once
  // below and stops.
  if (c->wrap == WrapMode::Loop && c->length > 0) {
    c->Sample(*transform(), std::fmod(time_, c->length));
  } else if (time_ >= c->length) {
    c->Sample(*transform(), c->length);
    playing_.reset();
  } else {
    c->Sample(*transform(), time_);
  }
}

}  // namespace engine
