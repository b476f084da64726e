/*
 * Stores a frame's passes and labels in vectors that never shrink, with counters marking the part
 * in use. Begin must come before a frame's appends, since it resets those counters.
 */
#include "engine/render/FrameRecord.h"

namespace engine {

void CameraPass::Clear() {
  draws.clear();
  materials.clear();
  projectors.clear();
}

int FrameRecord::CountPasses(const Camera* camera) const {
  int n = 0;
  // The null check matters because the overlay pass has an empty camera handle, which a null
  // argument would otherwise match.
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
  labelCount_ = 0;
}

void FrameRecord::AppendLabel(const LabelRecord& label) {
  if (labelCount_ == labels_.size()) labels_.emplace_back();
  labels_[labelCount_++] = label;
}

void FrameRecord::Append(const CameraPass& pass) {
  if (count_ == passes_.size()) passes_.emplace_back();
  // Copy assignment into kept lists reuses their room.
  passes_[count_++] = pass;
}

}  // namespace engine
