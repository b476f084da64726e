#include "framework/cutscene/CurvePoint.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

HOSTWERK_COMPONENT(CurvePoint, engine::Behaviour);

void CurvePoint::OnDrawGizmos() { engine::Gizmos::DrawIcon(transform()->position(), "Cutscene_CurvePoint.tiff"); }
