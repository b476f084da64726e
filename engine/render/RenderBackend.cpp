/*
 * Owns the one installed backend, a NullRenderer until Install replaces it.
 */
#include "engine/render/RenderBackend.h"

#include "engine/core/ProcessState.h"
#include "engine/render/NullRenderer.h"

namespace engine {
namespace {
std::unique_ptr<RenderBackend>& installed() {
  static std::unique_ptr<RenderBackend> b = std::make_unique<NullRenderer>();
  return b;
}
}  // namespace

RenderBackend& RenderBackend::current() { return *installed(); }

std::unique_ptr<RenderBackend> RenderBackend::Install(std::unique_ptr<RenderBackend> backend) {
  // Null is replaced before the swap because current() dereferences the pointer unchecked.
  if (!backend) backend = std::make_unique<NullRenderer>();
  // `backend` now holds the previous one; a caller that ignores the result destroys it, ending
  // references got from current().
  std::swap(installed(), backend);
  return backend;
}

}  // namespace engine

namespace {
// A fresh null renderer: no frames kept, the identity convention.
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { engine::RenderBackend::Install(nullptr); });
}  // namespace
