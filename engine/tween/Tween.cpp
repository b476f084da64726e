#include "engine/tween/Tween.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(Tween, Behaviour, Field("from", &Tween::from), Field("to", &Tween::to),
                            Field("delay", &Tween::delay), Field("duration", &Tween::duration),
                            Field<Tween>("method", &Tween::methodValue, &Tween::set_methodValue));

namespace {

// Frame times add up with rounding: 0.3 s in frames of 0.1 s reaches 0.99999994 of the way.
// A run this close to its end (or a delay this close to over) counts as there.
constexpr float kSnap = 1e-5f;

float BounceOutCurve(float t) {
  constexpr float k = 7.5625f, d = 2.75f;
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

}  // namespace

float Tween::Ease(Method m, float t) {
  // The ends are exact whatever rounding the curves do in between.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (m) {
    case Linear: return t;
    case EaseIn: return t * t;
    case EaseOut: return 1 - (1 - t) * (1 - t);
    case EaseInOut: return t * t * (3 - 2 * t);
    case BounceIn: return 1 - BounceOutCurve(1 - t);
    case BounceOut: return BounceOutCurve(t);
  }
  return t;
}

Tween::Tween() { SetHooks(0); }

void Tween::set_methodValue(int m) {
  if (m < 0 || m >= kMethodCount) throw std::runtime_error("no easing method " + std::to_string(m));
  method = static_cast<Method>(m);
}

Vector3 Tween::Sample(float eased) const { return Vector3::LerpUnclamped(from, to, eased); }

void Tween::ResetToBeginning() {
  programmed_ = true;
  factor_ = forward_ ? 0.0f : 1.0f;
  delayLeft_ = delay;
  Apply(forward_ ? from : to);
}

void Tween::Play(bool forward) {
  programmed_ = true;
  forward_ = forward;
  delayLeft_ = delay;
  running_ = true;
  SetHooks(kUpdate);
  set_enabled(true);
}

void Tween::Aim(float time, const Vector3& value) {
  programmed_ = true;
  from = Current();
  to = value;
  duration = time;
  delay = 0;
  forward_ = true;
  factor_ = 0;
  if (time <= 0) {
    running_ = false;
    SetHooks(0);
    factor_ = 1;
    Apply(value);
    return;
  }
  Play(true);
}

void Tween::Start() {
  if (!programmed_) Play(true);
}

void Tween::Update() {
  if (!running_) {
    SetHooks(0);
    return;
  }
  float dt = Time::deltaTime();
  if (delayLeft_ > 0) {
    delayLeft_ -= dt;
    if (delayLeft_ > kSnap * dt) return;
    dt = -delayLeft_;  // the part of the frame after the delay ran out
    delayLeft_ = 0;
  }
  const float end = forward_ ? 1.0f : 0.0f;
  if (duration <= 0) {
    factor_ = end;
  } else {
    factor_ += (forward_ ? dt : -dt) / duration;
    if (forward_ ? factor_ >= 1 - kSnap : factor_ <= kSnap) factor_ = end;
  }
  if (factor_ == end) {
    Finish();
    return;
  }
  Apply(Sample(Ease(method, factor_)));
}

void Tween::Finish() {
  Apply(forward_ ? to : from);
  running_ = false;
  SetHooks(0);
  if (!OnFinished) return;
  // A copy: the callback may assign another one, or program and play this tween anew.
  const std::function<void()> done = OnFinished;
  try {
    done();
  } catch (const std::exception& e) {
    Log::Error(std::string(TypeName()) + " OnFinished failed: " + e.what());
  }
}

}  // namespace engine
