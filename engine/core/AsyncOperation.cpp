/*
 * Delivers an operation's completion to each callback once, whether it was registered before or
 * after the finish.
 */
#include "engine/core/AsyncOperation.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void AsyncOperation::Complete(std::string error) {
  // The first result stands; later calls change nothing.
  if (done_) return;
  error_ = std::move(error);
  done_ = true;
  // With `done_` set and the list moved out, a callback that registers another has it called at
  // once instead of growing the list being walked.
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  auto keep = weak_from_this().lock();  // a callback may drop the last owner
  for (auto& cb : callbacks) cb(*this);
}

}  // namespace engine
