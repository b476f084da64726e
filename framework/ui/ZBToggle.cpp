/*
 * Holds an on/off state and keeps the marker, the group and the listeners in step with it. Clicks
 * and submits pass through InternalToggle, which applies the group's rule, while code and scripts
 * setting isOn go straight to Set. Group membership is changed in SetToggleGroup, which enabling
 * also uses to get back on the list. A toggle has to be listed before it reports to its group that
 * it is on, because the group throws for one it does not know.
 */
#include "framework/ui/ZBToggle.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "framework/ui/ZBToggleGroup.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ZBToggle, engine::Selectable, engine::Field("toggleTransition", &ZBToggle::toggleTransition),
                   engine::Field("graphic", &ZBToggle::graphic), engine::Field("m_Group", &ZBToggle::m_Group),
                   engine::Field("m_IsOn", &ZBToggle::m_IsOn));

static_assert(std::is_same_v<ZBToggle::ToggleEvent, engine::Toggle::ToggleEvent>, "scripts see one ToggleEvent");

HOSTWERK_WRAP(ZBToggle) {
  using T = ZBToggle;
  // The two raw fields are left out because writing them directly would skip the group's list, the
  // marker and the event; the group and isOn properties below go through the setters.
  cls.savedFieldsExcept({"m_Group", "m_IsOn"})  // toggleTransition, graphic
      .property("onValueChanged", [](const T& t) { return t.onValueChanged; },
                [](T& t, std::shared_ptr<T::ToggleEvent> e) { t.onValueChanged = std::move(e); })
      .property("group", &T::groupAsBehaviour, &T::setGroupFromBehaviour)
      .property("isOn", &T::isOn, &T::set_isOn)
      .method("Rebuild", &T::Rebuild)
      .method("LayoutComplete", &T::LayoutComplete)
      .method("GraphicUpdateComplete", &T::GraphicUpdateComplete)
      .instanceMethod("OnPointerClick", [](T& t, engine::PointerEventData& d) { t.OnPointerClick(d); })
      .instanceMethod("OnSubmit", [](T& t, engine::BaseEventData& d) { t.OnSubmit(d); })
      .enumeration("ToggleTransition", {{"None", 0}, {"Fade", 1}});
}

ZBToggle::ZBToggle() : onValueChanged(std::make_shared<ToggleEvent>()) {}
ZBToggle::~ZBToggle() = default;

void ZBToggle::Set(bool value, bool sendCallback) {
  // An unchanged value raises no event, so a listener that writes the same state back does not
  // loop.
  if (m_IsOn == value) return;
  // Stored before the group is told. The group then calls set_isOn(false) on the others, so their
  // events come before this toggle's own, and they are raised even when sendCallback is false.
  m_IsOn = value;
  // Going off never involves the group.
  if (ZBToggleGroup* g = m_Group.get(); g && IsActive() && m_IsOn) g->NotifyToggleOn(this);
  PlayEffect(toggleTransition == ToggleTransition::None);
  if (sendCallback && onValueChanged) {
    const std::shared_ptr<ToggleEvent> keep = onValueChanged;  // a listener may replace it
    keep->Invoke(m_IsOn);
  }
}

void ZBToggle::PlayEffect(bool instant) {
  engine::RectTransform* marker = graphic.get();
  if (!marker) return;
  const float alpha = m_IsOn ? 1.0f : 0.0f;
  for (engine::Graphic* g : marker->gameObject()->GetComponentsInChildren<engine::Graphic>())
    g->CrossFadeAlpha(alpha, instant ? 0.0f : 0.1f, true);
}

void ZBToggle::InternalToggle() {
  if (!IsActive() || !IsInteractable()) return;
  ZBToggleGroup* g = m_Group.get();
  // With allowSwitchOff false, a click on the toggle that is on does nothing, while a click on one
  // that is off still turns it on.
  if (!g || g->allowSwitchOff() || !m_IsOn) Set(!m_IsOn, true);
}

void ZBToggle::set_group(ZBToggleGroup* newGroup) {
  SetToggleGroup(newGroup, true);
  PlayEffect(true);
}

void ZBToggle::SetToggleGroup(ZBToggleGroup* newGroup, bool setMemberValue) {
  ZBToggleGroup* old = m_Group.get();
  // Leaving first and joining again moves the toggle to the end of the list, even when the group
  // stays the same.
  if (old) old->UnregisterToggle(this);
  if (setMemberValue) m_Group = newGroup;
  if (ZBToggleGroup* g = m_Group.get(); g && IsActive()) g->RegisterToggle(this);
  // Must follow the registration above, or the group would throw. When newGroup is the current
  // group, as in OnEnable, the others are not told.
  if (newGroup && newGroup != old && m_IsOn && IsActive()) m_Group->NotifyToggleOn(this);
}

engine::Behaviour* ZBToggle::groupAsBehaviour() const { return m_Group.get(); }

void ZBToggle::setGroupFromBehaviour(engine::Behaviour* value) {
  auto* g = dynamic_cast<ZBToggleGroup*>(value);
  // Null passes this check and takes the toggle out of its group.
  if (value && !g)
    throw std::invalid_argument("ZBToggle.group: " + value->name() + " is a " + value->TypeName() +
                                ", not a ZBToggleGroup");
  set_group(g);
}

void ZBToggle::Rebuild(engine::CanvasUpdate) {}
void ZBToggle::LayoutComplete() {}
void ZBToggle::GraphicUpdateComplete() {}
engine::Transform* ZBToggle::elementTransform() const { return transform(); }

void ZBToggle::OnPointerClick(engine::PointerEventData& eventData) {
  if (eventData.button == engine::PointerEventData::InputButton::Left) InternalToggle();
}

void ZBToggle::OnSubmit(engine::BaseEventData&) { InternalToggle(); }

void ZBToggle::OnEnable() {
  Selectable::OnEnable();
  SetToggleGroup(m_Group.get(), false);  // back on its group's list; the group has not changed
  PlayEffect(true);
}

void ZBToggle::Start() { PlayEffect(true); }

void ZBToggle::OnDisable() {
  // Off the group's list, keeping m_Group. (Also when the toggle is being destroyed, which
  // still counts as active here: it must not be listed again.)
  if (ZBToggleGroup* g = m_Group.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}
