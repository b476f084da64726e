#include "framework/cutscene/CutsceneTarget.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

HOSTWERK_COMPONENT(CutsceneTarget, engine::Behaviour);

void CutsceneTarget::OnDrawGizmos() { engine::Gizmos::DrawIcon(transform()->position(), "Cutscene_Target.tiff"); }
