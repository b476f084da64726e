// The base of the pressable UI controls for scripts.
#include "engine/ui/Selectable.h"

#include "engine/ui/Graphic.h"
#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Selectable) {
  using engine::Selectable;
  cls.savedFields()  // interactable, targetGraphic, transition
      .property("currentSelectionState", &Selectable::currentSelectionState)
      .method("IsInteractable", &Selectable::IsInteractable)
      .method("Select", &Selectable::Select)
      .enumeration("Transition", {{"None", 0}, {"ColorTint", 1}})
      .enumeration("SelectionState",
                   {{"Normal", 0}, {"Highlighted", 1}, {"Pressed", 2}, {"Selected", 3}, {"Disabled", 4}});
}
