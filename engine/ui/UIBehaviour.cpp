/*
 * Registers the abstract UI base and gives the object's transform as a RectTransform, or null when
 * it is another kind.
 */
#include "engine/ui/UIBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(UIBehaviour, Behaviour);

RectTransform* UIBehaviour::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

}  // namespace engine
