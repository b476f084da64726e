#pragma once
// A state machine asset: integer parameters with defaults, named states, the initial one, and
// transitions from a state (or from any other state, when "from" is left out) that are taken
// when all their conditions hold. Saved as JSON:
//   {"parameters": {"Action": 0, "Move": 0}, "states": ["Idle", "Walk"], "initial": "Idle",
//    "transitions": [{"from": "Idle", "to": "Walk", "conditions": [["Move", "==", 1]]}]}
// Condition operators: "==", "!=", "<", ">".
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AnimatorController final : public Object {
 public:
  enum class Op { Equal, NotEqual, Less, Greater };
  struct Condition {
    std::string parameter;
    Op op = Op::Equal;
    int32_t value = 0;
  };
  struct Transition {
    std::optional<std::string> from;  // none: from any state
    std::string to;
    std::vector<Condition> conditions;
  };

  explicit AnimatorController(std::string name) : Object(std::move(name)) {}

  std::map<std::string, int32_t, std::less<>> parameters;
  std::vector<std::string> states;
  std::string initial;
  std::vector<Transition> transitions;

  // Throws AssetError naming the asset and the field for anything malformed (unknown states or
  // parameters in transitions included).
  static std::unique_ptr<AnimatorController> Decode(std::span<const uint8_t> bytes, const std::string& name);
  // The same check, for the pack tool: throws std::runtime_error naming the field.
  static void Check(std::string_view json);
};

}  // namespace engine
