/*
 * Tracks pointer and selection flags for a control and turns them into a colour fade on its target
 * graphic. Event handlers set a flag and call EvaluateAndTransition, which picks one state by
 * priority and hands it to DoStateTransition, where a subclass can replace the visual effect.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

HOSTWERK_COMPONENT(Selectable, UIBehaviour,
                   Field<Selectable>("interactable", &Selectable::interactable, &Selectable::set_interactable),
                   Field<Selectable>("targetGraphic", &Selectable::targetGraphic, &Selectable::set_targetGraphic),
                   Field<Selectable>("transition", &Selectable::transition, &Selectable::set_transition));

void Selectable::set_interactable(bool v) {
  if (interactable_ == v) return;
  interactable_ = v;
  if (!v) {
    EventSystem* es = EventSystem::current();
    // A control that can no longer be used gives up the selection, but only if it holds it, so
    // another object's selection is left alone.
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
  }
  EvaluateAndTransition();
}

void Selectable::set_targetGraphic(Graphic* g) {
  targetGraphic_ = g;
  // Instant, so that the new graphic takes the current tint without a visible fade.
  EvaluateAndTransition(true);
}

void Selectable::set_colors(const ColorBlock& c) {
  colors_ = c;
  EvaluateAndTransition();
}

Selectable::SelectionState Selectable::currentSelectionState() const {
  // The order is the priority when several flags are set: a held, selected control under the
  // pointer shows as Pressed, then as Selected once released.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  // Skipped while the event system is in the middle of a selection change, so that a handler
  // calling Select does not start another inside it.
  if (es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject());
}

void Selectable::Awake() {
  // A graphic assigned earlier is kept; the lookup only fills an empty target.
  if (!targetGraphic_ && gameObject()) targetGraphic_ = gameObject()->GetComponent<Graphic>();
}

void Selectable::OnEnable() { EvaluateAndTransition(true); }

void Selectable::OnDisable() {
  // Flags are dropped here so that a press or hover from before does not show when the control is
  // enabled again.
  pointerInside_ = pointerDown_ = hasSelection_ = false;
  // Called directly because EvaluateAndTransition does nothing when IsActive is false.
  DoStateTransition(SelectionState::Normal, true);
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable()) Select();
  // Set even when not interactable. The state stays Disabled meanwhile, but becomes Pressed if the
  // control is made interactable while the button is still held.
  pointerDown_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  pointerDown_ = false;
  EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  EvaluateAndTransition();
}

void Selectable::EvaluateAndTransition(bool instant) {
  if (!IsActive()) return;
  DoStateTransition(currentSelectionState(), instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  Graphic* g = targetGraphic_.get();
  if (transition_ != Transition::ColorTint || !g) return;
  Color tint = colors_.normalColor;
  switch (state) {
    case SelectionState::Normal: tint = colors_.normalColor; break;
    case SelectionState::Highlighted: tint = colors_.highlightedColor; break;
    case SelectionState::Pressed: tint = colors_.pressedColor; break;
    case SelectionState::Selected: tint = colors_.selectedColor; break;
    case SelectionState::Disabled: tint = colors_.disabledColor; break;
  }
  // A duration of 0 applies the tint at once.
  g->CrossFadeColor(tint * colors_.colorMultiplier, instant ? 0 : colors_.fadeDuration, true, true);
}

}  // namespace engine
