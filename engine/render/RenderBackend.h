#pragma once
// What draws a frame. The render loop (RenderLoop.h) gathers and sorts each camera's view and
// hands it to the installed backend as one CameraPass (FrameRecord.h); a drawing backend
// turns it into device work, the null renderer (NullRenderer.h, installed by default) keeps
// it. A backend also declares its device's conventions, for GL::GetGPUProjectionMatrix.
#include <memory>

#include "engine/render/FrameRecord.h"

namespace engine {

class Texture2D;

// How the device's clip space differs from the engine's (y up, depth -1..1).
enum class ProjectionConvention {
  // The same as the engine's: nothing to convert.
  Identity,
  // Depth runs 0..1, and a texture's first row is its top, so rendering into a texture
  // flips y.
  FlipYDepthZeroToOne,
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  virtual ProjectionConvention convention() const = 0;
  // One camera pass of frame `frame`; the pass and what it points into live only for the call.
  virtual void DrawPass(int frame, const CameraPass& pass) = 0;
  // The frame loop's rendering of `frame` is over (explicit renders may still follow it, in
  // the same frame, from later passes of the loop).
  virtual void EndFrame(int frame) = 0;
  // A label of the immediate-mode GUI (GUI.h), drawn over everything of `frame`; the record
  // lives only for the call. A backend without text drawing leaves it.
  virtual void DrawLabel(int frame, const LabelRecord& label) {}
  // The screen as drawn so far into `out` (resized to it), opaque, row 0 at the bottom; false,
  // and `out` untouched, for a backend that draws no pixels.
  virtual bool ReadScreen(Texture2D& out) { return false; }

  // The installed backend; a null renderer unless another was installed.
  static RenderBackend& current();
  // Installs `backend` (null: a fresh null renderer) and returns the one it replaces.
  static std::unique_ptr<RenderBackend> Install(std::unique_ptr<RenderBackend> backend);
};

}  // namespace engine
