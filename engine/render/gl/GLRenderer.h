#pragma once
// A render backend that draws with OpenGL ES 2.0 features into an offscreen screen image of
// the Screen's size: on Mesa's software rasteriser over a surfaceless EGL display, so it
// needs neither a display nor a GPU. Install it with RenderBackend::Install; the null
// renderer stays the default.
//
// What it draws: each pass's camera clears its viewport to its background colour; canvases
// draw their graphics in order (images with their sprite's texture, raw images with theirs,
// the vertex colour times the texture, texts with the glyphs of one TrueType font, centred in
// their rectangle), batched while the texture stays the same; renderers
// draw their mesh with the first material's main texture, colour and texture offset and
// scale, and the pass's fog. A camera with a target texture draws into that texture, which
// images and materials then show. A material whose shader this backend does not know draws
// magenta, with one warning per shader name.
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

namespace engine {

class Texture2D;

class GLRenderer final : public RenderBackend {
 public:
  // Opens the offscreen device; null, with `error` saying what is missing, when it cannot.
  static std::unique_ptr<GLRenderer> CreateOffscreen(std::string& error);
  ~GLRenderer() override;

  ProjectionConvention convention() const override { return ProjectionConvention::Identity; }
  void DrawPass(int frame, const CameraPass& pass) override;
  void EndFrame(int frame) override;

  // The screen as drawn so far into `out` (resized to it), opaque, row 0 at the bottom.
  bool ReadScreen(Texture2D& out) override;
  // The font texts are drawn with; GlyphAtlas::kDefaultFontPath unless set. Read when the first
  // text is drawn: a font that cannot be used is reported once, and texts are left out.
  static void SetFontPath(std::string path);
  static const std::string& fontPath();

  // Draw calls of the last frame that ended, and of the frame being drawn.
  int lastFrameDrawCalls() const;
  int drawCalls() const;

 private:
  struct Impl;
  explicit GLRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
