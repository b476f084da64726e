#include "script/UncaughtErrors.h"

#include "engine/core/ProcessState.h"

namespace script {
namespace {
// Machines live on the main thread only, so no lock.
uint64_t count = 0;
std::string first;
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { UncaughtErrors::Reset(); });
}  // namespace

void UncaughtErrors::Note(std::string_view text) {
  if (count++ == 0) first.assign(text);
}

uint64_t UncaughtErrors::Count() { return count; }

const std::string& UncaughtErrors::First() { return first; }

void UncaughtErrors::Reset() {
  count = 0;
  first.clear();
}

}  // namespace script
