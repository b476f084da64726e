/*
 * Keeps a process-wide list of enabled animated components and advances them once per Run.
 * OnEnable adds a component unless it is listed already, and OnDisable removes it.
 */
#include "engine/animation/AnimationPass.h"

#include <algorithm>
#include <vector>

#include "engine/core/ProcessState.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(Animated, Behaviour);

namespace {
std::vector<Ref<Animated>>& Members() {
  static std::vector<Ref<Animated>> list;
  return list;
}
const ProcessState::Reset kProcessReset(ProcessState::kObjects + 1, [] { Members().clear(); });
}  // namespace

void Animated::OnEnable() {
  auto& m = Members();
  if (std::find(m.begin(), m.end(), Ref<Animated>(this)) == m.end()) m.emplace_back(this);
}

void Animated::OnDisable() {
  auto& m = Members();
  Ref<Animated> self(this);
  std::erase_if(m, [&](const Ref<Animated>& r) { return r.empty() || r == self; });
}

void AnimationPass::Run(float dt) {
  auto& m = Members();
  if (m.empty()) return;
  std::erase_if(m, [](const Ref<Animated>& r) { return r.empty(); });
  // Animate may enable or disable components and so change the list, which would invalidate
  // iterators; the copy is walked instead, and each entry's state is checked just before its turn.
  const std::vector<Ref<Animated>> now = m;
  for (const Ref<Animated>& r : now)
    if (Animated* a = r.get(); a && a->started() && a->isActiveAndEnabled()) a->Animate(dt);
}

}  // namespace engine
