#pragma once
// Base of the tweens: a behaviour that eases a 3D value of its object from `from` to `to`.
//
// A run starts with Play(forward) (which also enables the tween): it waits `delay` seconds of
// scaled time, then eases elapsed / `duration` through `method`, lands exactly on its end
// (`to` forward, `from` backward), stops, and calls OnFinished once. A run with `duration`
// <= 0 lands on its end in its first frame after the delay and finishes the same way. Time
// only passes while the tween is enabled on an active object. OnFinished is one callback,
// assigned (not added to); it may program and play the tween again, which starts a new run.
//
// A tween that is enabled when it starts, and that nobody has programmed by then, plays
// forward by itself; one disabled (in a prefab, say) waits for Play. Between runs a tween
// leaves the Update pass.
//
// Easings, each a curve e(t) on [0, 1] with e(0) = 0 and e(1) = 1 exactly:
//   Linear     t
//   EaseIn     t^2                        (starts slow)
//   EaseOut    1 - (1 - t)^2              (ends slow)
//   EaseInOut  3t^2 - 2t^3                (slow at both ends)
//   BounceOut  four parabolic hops that settle on 1, each lower than the last
//   BounceIn   1 - BounceOut(1 - t)       (the hops at the start)
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

namespace engine {

class Tween : public Behaviour {
  // The run's state, first: with the fields below up to `method` it shares the cache line
  // that the frame passes fetch ahead of Update.
  bool running_ = false;
  bool forward_ = true;
  bool programmed_ = false;  // played or aimed: no run of its own at Start
  float factor_ = 0;
  float delayLeft_ = 0;

 public:
  enum Method : int { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
  static constexpr int kMethodCount = 6;

  // The easing `method` at `t`, with t clamped to [0, 1].
  static float Ease(Method method, float t);

  Vector3 from{0, 0, 0};
  Vector3 to{0, 0, 0};
  float delay = 0;
  float duration = 1;
  Method method = Linear;
  std::function<void()> OnFinished;

  int methodValue() const { return method; }
  // Throws std::runtime_error outside the easings above.
  void set_methodValue(int m);

  // Back to the start of the run: the eased factor to its start (0 forward, 1 backward), the
  // delay to wait again, and the start value applied.
  void ResetToBeginning();
  // Enables the tween and runs it toward `to` (forward) or `from` (backward), from where it
  // stands now.
  void Play(bool forward);

  bool running() const { return running_; }
  // How far along the run is: 0 at `from`, 1 at `to`.
  float factor() const { return factor_; }

  void Start() override;
  void Update() override;

 protected:
  Tween();
  // The tweened value of the object now, and writing one.
  virtual Vector3 Current() const = 0;
  virtual void Apply(const Vector3& value) = 0;
  // The value at an eased factor; the default interpolates each axis.
  virtual Vector3 Sample(float eased) const;
  // Aims the tween from the object's value now to `value` over `duration`; with a duration
  // of 0 it applies `value` at once and stays idle without finishing.
  void Aim(float duration, const Vector3& value);

 private:
  void Finish();
};

}  // namespace engine
