/*
 * Records passes and labels in a ring of frame records and forwards each call to the drawing
 * backend, if there is one. The drawing calls go through Open, which picks the record for the
 * frame number; Frame and FindFrame read the ring backwards from the newest.
 */
#include "engine/render/NullRenderer.h"

namespace engine {

NullRenderer::NullRenderer(ProjectionConvention convention) : convention_(convention), ring_(kFramesKept) {}

NullRenderer::NullRenderer(std::unique_ptr<RenderBackend> drawing)
    : convention_(drawing ? drawing->convention() : ProjectionConvention::Identity),
      drawing_(std::move(drawing)),
      ring_(kFramesKept) {}

FrameRecord& NullRenderer::Open(int frame) {
  // Passes, labels and EndFrame of one frame share a record; only a new number advances the ring,
  // overwriting the oldest once it is full.
  if (newest_ >= 0 && ring_[static_cast<size_t>(newest_)].frame() == frame) return ring_[static_cast<size_t>(newest_)];
  newest_ = (newest_ + 1) % kFramesKept;
  if (kept_ < kFramesKept) ++kept_;
  FrameRecord& r = ring_[static_cast<size_t>(newest_)];
  r.Begin(frame);
  return r;
}

void NullRenderer::DrawPass(int frame, const CameraPass& pass) {
  Open(frame).Append(pass);
  if (drawing_) drawing_->DrawPass(frame, pass);
}

void NullRenderer::EndFrame(int frame) {
  Open(frame);
  if (drawing_) drawing_->EndFrame(frame);
}

void NullRenderer::DrawLabel(int frame, const LabelRecord& label) {
  Open(frame).AppendLabel(label);
  if (drawing_) drawing_->DrawLabel(frame, label);
}

const FrameRecord* NullRenderer::Frame(int ago) const {
  if (ago < 0 || ago >= kept_) return nullptr;
  // Adding kFramesKept keeps the index from going negative: newest_ 1 and ago 3 give (1 - 3 + 4) %
  // 4 = 2.
  return &ring_[static_cast<size_t>((newest_ - ago + kFramesKept) % kFramesKept)];
}

const FrameRecord* NullRenderer::FindFrame(int frame) const {
  for (int ago = 0; ago < kept_; ++ago)
    if (const FrameRecord* r = Frame(ago); r->frame() == frame) return r;
  return nullptr;
}

void NullRenderer::Clear() {
  // The records stay allocated; kept_ at 0 hides them, and the next Open starts at slot 0.
  newest_ = -1;
  kept_ = 0;
}

NullRenderer* NullRenderer::Installed() { return dynamic_cast<NullRenderer*>(&RenderBackend::current()); }

}  // namespace engine
