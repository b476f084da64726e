/*
 * Steps an object through the states of a shared controller asset. Setting the controller copies
 * its parameter defaults and initial state, so each Animator changes its own values and never the
 * asset. Animate then tests the transitions against those values.
 */
#include "engine/animation/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(Animator, Animated, Field<Animator>("controller", &Animator::controller, &Animator::set_controller));

void Animator::set_controller(Ref<AnimatorController> c) {
  controller_ = c;
  values_.clear();
  state_.clear();
  if (AnimatorController* sm = c.get()) {
    values_ = sm->parameters;
    state_ = sm->initial;
  }
}

void Animator::SetInteger(std::string_view name, int32_t value) {
  auto it = values_.find(name);
  if (it == values_.end()) {
    Log::Warning("Animator on '" + gameObject()->name() + "': parameter '" + std::string(name) + "' does not exist");
    return;
  }
  it->second = value;
}

int32_t Animator::GetInteger(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) {
    Log::Warning("Animator on '" + gameObject()->name() + "': parameter '" + std::string(name) + "' does not exist");
    return 0;
  }
  return it->second;
}

// All conditions must hold, so a transition without conditions always does. A parameter with no
// value here makes it fail.
bool Animator::Holds(const AnimatorController::Transition& t) const {
  for (const AnimatorController::Condition& c : t.conditions) {
    auto it = values_.find(c.parameter);
    if (it == values_.end()) return false;
    int32_t v = it->second;
    bool ok = false;
    switch (c.op) {
      case AnimatorController::Op::Equal: ok = v == c.value; break;
      case AnimatorController::Op::NotEqual: ok = v != c.value; break;
      case AnimatorController::Op::Less: ok = v < c.value; break;
      case AnimatorController::Op::Greater: ok = v > c.value; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::Animate(float) {
  AnimatorController* sm = controller_.get();
  if (!sm) return;
  // The order in the asset is the priority. Values survive a transition, so chains advance one
  // step a frame: with Move at 1 and both Idle to Walk and Walk to Run asking for 1, Run is
  // reached on the second frame.
  for (const AnimatorController::Transition& t : sm->transitions) {
    // Without this check an any-state transition into the current state would be taken every frame
    // and block those after it.
    if (t.from ? *t.from != state_ : t.to == state_) continue;  // from any state: only to another one
    if (!Holds(t)) continue;
    state_ = t.to;
    return;
  }
}

}  // namespace engine
