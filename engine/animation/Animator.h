#pragma once
// Runs a state machine asset on its object: integer parameters that scripts and components set,
// and at most one transition a frame, the first that holds from the current state or from any.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/animation/AnimationPass.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Object.h"

namespace engine {

class Animator : public Animated {
 public:
  Animator() { SetHooks(0); }

  Ref<AnimatorController> controller() const { return controller_; }
  // Takes the machine's parameter defaults and its initial state.
  void set_controller(Ref<AnimatorController> c);

  // A parameter the machine does not declare: a warning, and nothing changes (Get: 0).
  void SetInteger(std::string_view name, int32_t value);
  int32_t GetInteger(std::string_view name) const;
  // The current state's name; empty without a machine.
  const std::string& currentState() const { return state_; }
  bool IsInState(std::string_view name) const { return state_ == name; }

  void Animate(float deltaSeconds) override;

 private:
  bool Holds(const AnimatorController::Transition& t) const;

  Ref<AnimatorController> controller_;
  std::map<std::string, int32_t, std::less<>> values_;
  std::string state_;
};

}  // namespace engine
