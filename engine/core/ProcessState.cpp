#include "engine/core/ProcessState.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Entry {
  int stage;
  std::function<void()> reset;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;  // filled by static initialisers, before main
  return entries;
}

}  // namespace

void ProcessState::Register(int stage, std::function<void()> reset) {
  auto& entries = Entries();
  // Kept sorted by stage, stable within one.
  auto at = std::upper_bound(entries.begin(), entries.end(), stage, [](int s, const Entry& e) { return s < e.stage; });
  entries.insert(at, Entry{stage, std::move(reset)});
}

void ProcessState::ResetAll() {
  for (const Entry& e : Entries()) e.reset();
}

}  // namespace engine
