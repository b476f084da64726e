#pragma once
// Marks a child of a curve as one of its markers. Any direct child counts; the curve adds this
// to markers it creates itself.
#include "engine/core/Behaviour.h"
#include "engine/render/Gizmos.h"

class CurvePoint : public engine::Behaviour, public engine::GizmoDrawer {
 public:
  CurvePoint() { SetHooks(0); }
  void OnDrawGizmos() override;
};
