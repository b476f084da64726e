#pragma once
// An event of a UI control that listeners join, with the arguments the control passes. The
// list of listeners is taken when a call begins: listeners added or removed by a listener
// count from the next call on.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... A>
class UIEvent {
 public:
  using Listener = std::function<void(A...)>;
  void AddListener(Listener listener) {
    if (listener) listeners_.push_back(std::make_shared<const Listener>(std::move(listener)));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke(A... args) {
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) (*l)(args...);
  }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<std::shared_ptr<const Listener>> listeners_;
};

}  // namespace engine
