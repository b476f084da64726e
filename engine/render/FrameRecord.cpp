#include "engine/render/FrameRecord.h"

namespace engine {

void CameraPass::Clear() {
  draws.clear();
  materials.clear();
  projectors.clear();
}

int FrameRecord::CountPasses(const Camera* camera) const {
  int n = 0;
  for (const CameraPass& p : passes())
    if (camera && p.camera.get() == camera) ++n;
  return n;
}

const CameraPass* FrameRecord::PassOf(const Camera* camera) const {
  for (const CameraPass& p : passes())
    if (camera && p.camera.get() == camera) return &p;
  return nullptr;
}

void FrameRecord::Begin(int frame) {
  frame_ = frame;
  count_ = 0;
}

void FrameRecord::Append(const CameraPass& pass) {
  if (count_ == passes_.size()) passes_.emplace_back();
  CameraPass& slot = passes_[count_++];
  // Assignment into kept vectors reuses their room.
  slot.camera = pass.camera;
  slot.target = pass.target;
  slot.explicitRender = pass.explicitRender;
  slot.cullingMask = pass.cullingMask;
  slot.depth = pass.depth;
  slot.worldToCamera = pass.worldToCamera;
  slot.projection = pass.projection;
  slot.fog = pass.fog;
  slot.draws.assign(pass.draws.begin(), pass.draws.end());
  slot.materials.assign(pass.materials.begin(), pass.materials.end());
  slot.projectors.assign(pass.projectors.begin(), pass.projectors.end());
}

}  // namespace engine
