/*
 * Registers the component that marks an object for cutscenes and draws its icon at the object's
 * position as a gizmo.
 */
#include "framework/cutscene/CutsceneTarget.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(CutsceneTarget, engine::Behaviour);

// Tests find the targets by their class.
HOSTWERK_WRAP(CutsceneTarget, script::TestOnly) {}

void CutsceneTarget::OnDrawGizmos() { engine::Gizmos::DrawIcon(transform()->position(), "Cutscene_Target.tiff"); }
