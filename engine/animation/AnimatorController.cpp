/*
 * Builds state machine assets from JSON and refuses those whose parts do not fit together. Decode
 * and Check pass the same Read function to the JSON asset helpers, so they accept the same
 * documents. Read takes parameters and states before transitions, because each transition is
 * checked against both.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <stdexcept>

#include "engine/assets/JsonAsset.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(AnimatorController, Object);

namespace {
using json = nlohmann::json;

// Converts a JSON integer to 32 bits, with `at` naming the field in errors. A number written as
// 1.0 is stored as a float and refused.
int32_t Int32(const json& v, const std::string& at) {
  if (!v.is_number_integer()) throw std::runtime_error(at + " must be an integer");
  int64_t x = v.get<int64_t>();
  // Values above the signed 64-bit range need the unsigned test: 18446744073709551615 turns into
  // -1 as int64_t and would pass the range check below.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
    throw std::runtime_error(at + " lies outside the 32-bit range");
  if (x < INT32_MIN || x > INT32_MAX) throw std::runtime_error(at + " lies outside the 32-bit range");
  return static_cast<int32_t>(x);
}

void Read(const json& j, AnimatorController& sm) {
  if (!j.is_object()) throw std::runtime_error("a state machine is a JSON object");
  if (auto p = j.find("parameters"); p != j.end()) {
    if (!p->is_object()) throw std::runtime_error("\"parameters\" must be an object of names and integer defaults");
    for (auto it = p->begin(); it != p->end(); ++it) sm.parameters[it.key()] = Int32(it.value(), "parameters." + it.key());
  }
  auto states = j.find("states");
  if (states == j.end() || !states->is_array() || states->empty())
    throw std::runtime_error("\"states\" must be a non-empty array of names");
  for (size_t i = 0; i < states->size(); ++i) {
    const json& s = (*states)[i];
    if (!s.is_string() || s.get<std::string>().empty())
      throw std::runtime_error("states[" + std::to_string(i) + "] must be a non-empty name");
    // States are referred to by name alone, so two with the same name could not be told apart.
    if (std::find(sm.states.begin(), sm.states.end(), s.get<std::string>()) != sm.states.end())
      throw std::runtime_error("states[" + std::to_string(i) + "] repeats " + s.dump());
    sm.states.push_back(s.get<std::string>());
  }
  // Looks in the finished list, so it may be used only after the loop above.
  auto known = [&](const std::string& s) { return std::find(sm.states.begin(), sm.states.end(), s) != sm.states.end(); };
  // The first state listed is the default when "initial" is left out.
  sm.initial = sm.states.front();
  if (auto in = j.find("initial"); in != j.end()) {
    if (!in->is_string() || !known(in->get<std::string>()))
      throw std::runtime_error("\"initial\" must name one of the states, not " + in->dump());
    sm.initial = in->get<std::string>();
  }
  auto tr = j.find("transitions");
  if (tr == j.end()) return;
  if (!tr->is_array()) throw std::runtime_error("\"transitions\" must be an array");
  for (size_t i = 0; i < tr->size(); ++i) {
    const json& t = (*tr)[i];
    const std::string at = "transitions[" + std::to_string(i) + "]";
    if (!t.is_object()) throw std::runtime_error(at + " must be an object");
    AnimatorController::Transition x;
    // Only leaving "from" out means any state. A null or an unknown name is an error, so a
    // misspelt state cannot turn into a transition from everywhere.
    if (auto f = t.find("from"); f != t.end()) {
      if (!f->is_string() || !known(f->get<std::string>())) throw std::runtime_error(at + ".from names no state: " + f->dump());
      x.from = f->get<std::string>();
    }
    auto to = t.find("to");
    if (to == t.end() || !to->is_string() || !known(to->get<std::string>()))
      throw std::runtime_error(at + ".to must name one of the states");
    x.to = to->get<std::string>();
    if (auto cs = t.find("conditions"); cs != t.end()) {
      if (!cs->is_array()) throw std::runtime_error(at + ".conditions must be an array");
      for (size_t k = 0; k < cs->size(); ++k) {
        const json& c = (*cs)[k];
        const std::string cat = at + ".conditions[" + std::to_string(k) + "]";
        // The type and size tests come before the indexing, since reading past the end of a const
        // JSON array is undefined.
        if (!c.is_array() || c.size() != 3 || !c[0].is_string() || !c[1].is_string())
          throw std::runtime_error(cat + " must be [parameter, operator, integer]");
        AnimatorController::Condition cond;
        cond.parameter = c[0].get<std::string>();
        // Animator copies its values from these parameters, so a condition that passes here finds
        // its value when Animator tests it.
        if (!sm.parameters.contains(cond.parameter)) throw std::runtime_error(cat + " names no parameter: " + c[0].dump());
        const std::string op = c[1].get<std::string>();
        if (op == "==")
          cond.op = AnimatorController::Op::Equal;
        else if (op == "!=")
          cond.op = AnimatorController::Op::NotEqual;
        else if (op == "<")
          cond.op = AnimatorController::Op::Less;
        else if (op == ">")
          cond.op = AnimatorController::Op::Greater;
        else
          throw std::runtime_error(cat + " has the operator " + c[1].dump() + " (==, !=, < or > expected)");
        // The label gives errors such as "transitions[0].conditions[1] value must be an integer".
        cond.value = Int32(c[2], cat + " value");
        x.conditions.push_back(std::move(cond));
      }
    }
    // Appending keeps the order of the file, which Animator uses as priority.
    sm.transitions.push_back(std::move(x));
  }
}
}  // namespace

std::unique_ptr<AnimatorController> AnimatorController::Decode(std::span<const uint8_t> bytes, const std::string& name) {
  return DecodeJsonAsset<AnimatorController>(bytes, name, "state machine", Read);
}

void AnimatorController::Check(std::string_view text) { CheckJsonAsset<AnimatorController>(text, Read); }

}  // namespace engine
