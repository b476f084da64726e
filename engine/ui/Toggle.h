#pragma once
// An on/off control: a click or submit flips isOn, which shows or hides its graphic (the
// check mark) and raises onValueChanged. In a group at most one toggle is on; unless the
// group allows none, the one on stays on when clicked.
#include <memory>

#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  using ToggleEvent = UIEvent<bool>;
  enum class ToggleTransition { None = 0, Fade = 1 };

  Toggle();
  ~Toggle() override;

  bool isOn() const { return isOn_; }
  void set_isOn(bool v) { Set(v, true); }
  void SetIsOnWithoutNotify(bool v) { Set(v, false); }
  ToggleGroup* group() const { return group_.get(); }
  void set_group(ToggleGroup* g);
  Graphic* graphic() const { return graphic_.get(); }
  void set_graphic(Graphic* g);
  ToggleTransition toggleTransition() const { return toggleTransition_; }
  void set_toggleTransition(ToggleTransition t) { toggleTransition_ = t; }
  const std::shared_ptr<ToggleEvent>& onValueChanged() const { return onValueChanged_; }

  void OnPointerClick(PointerEventData& eventData) override;
  void OnSubmit(BaseEventData& eventData) override;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void Set(bool value, bool notify);
  void InternalToggle();
  void PlayEffect(bool instant);

  bool isOn_ = false;
  Ref<ToggleGroup> group_;
  Ref<Graphic> graphic_;
  ToggleTransition toggleTransition_ = ToggleTransition::Fade;
  std::shared_ptr<ToggleEvent> onValueChanged_;
};

}  // namespace engine
