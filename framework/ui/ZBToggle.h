#pragma once
// An on/off control that shows its state by fading every graphic under one marker rectangle
// (`graphic`), so a marker made of several images and texts fades as one. A primary-button
// click or a submit flips it; in a group that does not allow switching off, the toggle that
// is on cannot be flipped off by the user, and turning one on turns the others off. Code that
// sets isOn is not held by that rule: it can leave a group with none on.
#include <memory>

#include "engine/core/Object.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class Behaviour;
class RectTransform;
}  // namespace engine

class ZBToggleGroup;

class ZBToggle : public engine::Selectable,
                 public engine::IPointerClickHandler,
                 public engine::ISubmitHandler,
                 public engine::ICanvasElement {
 public:
  enum class ToggleTransition { None = 0, Fade = 1 };
  // The same event type as the toolkit toggle's: scripts know it as ToggleEvent.
  using ToggleEvent = engine::UIEvent<bool>;

  ZBToggle();
  ~ZBToggle() override;

  // Saved fields. m_Group and m_IsOn are the stored state; code goes through group and isOn.
  ToggleTransition toggleTransition = ToggleTransition::Fade;
  engine::Ref<engine::RectTransform> graphic;  // root of the marker
  engine::Ref<ZBToggleGroup> m_Group;
  std::shared_ptr<ToggleEvent> onValueChanged;  // raised with the new state; may be set to none
  bool m_IsOn = false;

  ZBToggleGroup* group() const { return m_Group.get(); }
  // Leaves the old group, joins the new one (when active), and when on turns the new group's
  // other toggles off; the marker then shows the state at once.
  void set_group(ZBToggleGroup* newGroup);
  bool isOn() const { return m_IsOn; }
  void set_isOn(bool value) { Set(value, true); }

  void Set(bool value) { Set(value, true); }
  void Set(bool value, bool sendCallback);
  void SetToggleGroup(ZBToggleGroup* newGroup, bool setMemberValue);
  void PlayEffect(bool instant);
  void InternalToggle();

  // The script face of `group`: the group class has none of its own, so scripts hold a group
  // as a Behaviour. Writing anything that is no ZBToggleGroup is refused.
  engine::Behaviour* groupAsBehaviour() const;
  void setGroupFromBehaviour(engine::Behaviour* value);

  // ICanvasElement: the toggle has nothing to rebuild.
  void Rebuild(engine::CanvasUpdate executing) override;
  void LayoutComplete() override;
  void GraphicUpdateComplete() override;
  engine::Transform* elementTransform() const override;
  bool IsElementDestroyed() const override { return destroyed(); }
  engine::Object* elementObject() override { return this; }

  void OnPointerClick(engine::PointerEventData& eventData) override;
  void OnSubmit(engine::BaseEventData& eventData) override;

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
};
