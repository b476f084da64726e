#pragma once
// An event of a UI control that listeners join, with the arguments the control passes. The
// list of listeners is taken when a call begins: listeners added or removed by a listener
// count from the next call on. A call allocates nothing: it holds the list it began with, and
// a change made meanwhile builds a new list instead of touching that one.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

template <class... A>
class UIEvent {
 public:
  using Listener = std::function<void(A...)>;
  void AddListener(Listener listener) {
    if (listener) Writable().push_back(std::move(listener));
  }
  void RemoveAllListeners() { listeners_.reset(); }
  void Invoke(A... args) {
    const std::shared_ptr<const List> snapshot = listeners_;
    if (!snapshot) return;
    for (const Listener& l : *snapshot) l(args...);
  }
  size_t listenerCount() const { return listeners_ ? listeners_->size() : 0; }

 private:
  using List = std::vector<Listener>;
  List& Writable() {
    if (!listeners_)
      listeners_ = std::make_shared<List>();
    else if (listeners_.use_count() > 1)  // a call in progress holds this list
      listeners_ = std::make_shared<List>(*listeners_);
    return *listeners_;
  }

  std::shared_ptr<List> listeners_;
};

// The event of a control whose value is a 2D vector (a scroll position).
using Vector2Event = UIEvent<Vector2>;

}  // namespace engine
