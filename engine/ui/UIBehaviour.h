#pragma once
// Base of the UI components: liveness checks and the calls the UI's rectangles and
// hierarchy make. A UI behaviour takes part in no frame pass unless it says so.
#include "engine/core/Behaviour.h"

namespace engine {

class RectTransform;

class UIBehaviour : public Behaviour {
 public:
  UIBehaviour() { SetHooks(0); }

  // Enabled and on an active object.
  virtual bool IsActive() const { return isActiveAndEnabled(); }
  bool IsDestroyed() const { return destroyed(); }

  // The object's rectangle changed size.
  virtual void OnRectTransformDimensionsChange() {}
  // The object (or one above it) moved under another parent.
  virtual void OnTransformParentChanged() {}
  // A canvas above the object appeared, went or changed.
  virtual void OnCanvasHierarchyChanged() {}

  RectTransform* rectTransform() const;
};

}  // namespace engine
