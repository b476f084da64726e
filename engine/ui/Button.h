#pragma once
// A UI button: a click event that listeners join. A click or a submit on an active,
// interactable button raises it; a script or a test may also call onClick()->Invoke().
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  class ButtonClickedEvent {
   public:
    using Listener = std::function<void()>;
    void AddListener(Listener listener);
    void RemoveAllListeners();
    // Calls the listeners in the order they were added. The list is taken when the call
    // begins: listeners added or removed by a listener count from the next click on.
    void Invoke();
    size_t listenerCount() const { return listeners_.size(); }

   private:
    std::vector<std::shared_ptr<const Listener>> listeners_;
  };

  Button();

  // Shared so that a script holding the event keeps a usable object after the button is gone.
  const std::shared_ptr<ButtonClickedEvent>& onClick() const { return onClick_; }

  void OnPointerClick(PointerEventData& eventData) override;
  void OnSubmit(BaseEventData& eventData) override;

 private:
  void Press();

  std::shared_ptr<ButtonClickedEvent> onClick_;
};

}  // namespace engine
