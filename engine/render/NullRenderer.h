#pragma once
// The default render backend: draws nothing and keeps what the last few frames would have
// drawn, newest first, for tests and tools to read. Storage is reused: once the records have
// grown to a scene's size, a frame allocates nothing. Given a drawing backend, it keeps the
// same record and hands every call on to it (a test that reads what is drawn, and sees it).
#include <memory>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

class NullRenderer final : public RenderBackend {
 public:
  static constexpr int kFramesKept = 4;

  explicit NullRenderer(ProjectionConvention convention = ProjectionConvention::Identity);
  // Records, and draws with `drawing` (its conventions are the record's).
  explicit NullRenderer(std::unique_ptr<RenderBackend> drawing);

  ProjectionConvention convention() const override { return convention_; }
  void set_convention(ProjectionConvention c) { convention_ = c; }
  void DrawPass(int frame, const CameraPass& pass) override;
  void EndFrame(int frame) override;
  void DrawLabel(int frame, const LabelRecord& label) override;
  bool ReadScreen(Texture2D& out) override { return drawing_ && drawing_->ReadScreen(out); }

  // Frames kept, at most kFramesKept; a frame that drew no pass is kept too.
  int frameCount() const { return kept_; }
  // The frame `ago` frames back (0: the last one drawn), or null when it is not kept.
  const FrameRecord* Frame(int ago = 0) const;
  // The record of Time::frameCount() == `frame`, or null when it is not kept.
  const FrameRecord* FindFrame(int frame) const;
  // Forgets every frame.
  void Clear();

  // The installed backend when it is a null renderer, else null.
  static NullRenderer* Installed();

 private:
  FrameRecord& Open(int frame);

  ProjectionConvention convention_;
  std::unique_ptr<RenderBackend> drawing_;  // may be null
  std::vector<FrameRecord> ring_;
  int newest_ = -1;  // index into ring_
  int kept_ = 0;
};

}  // namespace engine
