#pragma once
// Marks an object that cutscenes act on; it only shows an icon in the scene view.
#include "engine/core/Behaviour.h"
#include "engine/render/Gizmos.h"

class CutsceneTarget : public engine::Behaviour, public engine::GizmoDrawer {
 public:
  CutsceneTarget() { SetHooks(0); }
  void OnDrawGizmos() override;
};
