#pragma once
// Plays clips on its object: the default `clip`, or one of `clips` by name. A "once" clip holds
// its last values when it ends, a "loop" clip starts over.
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationPass.h"
#include "engine/core/Object.h"

namespace engine {

class Animation : public Animated {
 public:
  Animation() { SetHooks(0); }

  Ref<AnimationClip> clip;
  std::vector<Ref<AnimationClip>> clips;

  // The default clip from its start; false when there is none.
  bool Play();
  // The clip of that name among `clips` (or the default one); false when there is none.
  bool Play(std::string_view name);
  void Stop();
  bool isPlaying() const { return playing_.get() != nullptr; }
  // The clip playing, or null.
  AnimationClip* current() const { return playing_.get(); }

  void Animate(float deltaSeconds) override;

 private:
  Ref<AnimationClip> playing_;
  float time_ = 0;
};

}  // namespace engine
