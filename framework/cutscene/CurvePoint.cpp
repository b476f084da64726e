/*
 * Registers the curve marker component and draws its icon at the object's position when gizmos are
 * drawn.
 */
#include "framework/cutscene/CurvePoint.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(CurvePoint, engine::Behaviour);

// Tests find the markers by their class.
HOSTWERK_WRAP(CurvePoint, script::TestOnly) {}

void CurvePoint::OnDrawGizmos() { engine::Gizmos::DrawIcon(transform()->position(), "Cutscene_CurvePoint.tiff"); }
