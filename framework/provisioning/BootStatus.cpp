/*
 * Keeps the boot's first failure and its reason in static fields; a report of None or any later
 * failure changes nothing until Reset clears them, along with the Main.main flag. The static
 * kReset registers that clearing with the process state.
 */
#include "framework/provisioning/BootStatus.h"

#include "engine/core/ProcessState.h"

namespace {
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { BootStatus::Reset(); });
}  // namespace

void BootStatus::Fail(Failure failure, std::string reason) {
  if (failure_ != Failure::None || failure == Failure::None) return;
  failure_ = failure;
  reason_ = std::move(reason);
}

void BootStatus::Reset() {
  failure_ = Failure::None;
  reason_.clear();
  mainReturned_ = false;
}

const char* BootStatus::Name(Failure failure) {
  switch (failure) {
    case Failure::None: return "none";
    case Failure::Package: return "package";
    case Failure::Extraction: return "extraction";
    case Failure::Manifest: return "manifest";
    case Failure::Update: return "update";
    case Failure::NoMain: return "no Main.main";
  }
  return "?";
}
