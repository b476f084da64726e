#pragma once
// Puts the mesh renderer of its object into the drawing order of sprites and canvases: each
// time it is enabled, the renderer's sorting order becomes `order`. Without a mesh renderer it
// warns and does nothing.
#include "engine/core/Behaviour.h"

class MeshRenderOrder : public engine::Behaviour {
 public:
  MeshRenderOrder() { SetHooks(0); }

  int order = 0;

  void OnEnable() override;
};
