#pragma once
// What a frame draws, as the render loop hands it to the render backend (RenderBackend.h) and
// as the null renderer keeps it for tests and tools.
//
// A frame is a list of camera passes in the order they were drawn: passes of explicit
// Camera::Render() calls where they happened (a shadow camera renders in its LateUpdate), then
// the frame's own passes, one per enabled camera by ascending depth (ties: the order the
// cameras were enabled), then the overlay pass (no camera, no target) that holds the
// screen-overlay canvases.
//
// A pass holds, in drawing order, the draws of its camera: every enabled renderer with a mesh
// on an active object whose layer is in the camera's culling mask and whose Destroy is not
// pending, and every root canvas that camera draws (a screen-camera canvas naming it, a world
// canvas of a layer in its mask). Renderers and canvases sort together by sorting layer (its
// place in SortingLayer::layers()), then sorting order; equal keys keep the order they were
// gathered in: renderers in the order they were made, then canvases in the order they were
// enabled. Every record refers to engine objects through weak handles: an object destroyed
// since reads as empty.
//
// Beside the passes, a frame keeps the labels the immediate-mode GUI drew in it (GUI.h), in
// the order they were drawn.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class Canvas;
class Material;
class Mesh;
class Projector;
class Renderer;
class RenderTexture;
class Texture2D;

struct DrawRecord {
  enum class Kind : uint8_t { Renderer, Canvas };
  Kind kind = Kind::Renderer;
  Ref<Renderer> renderer;      // Kind::Renderer
  Ref<Canvas> canvas;          // Kind::Canvas: a root canvas, drawn with everything below it
  Ref<Mesh> mesh;              // Kind::Renderer: what the renderer draws
  // The renderer's material slots, as CameraPass::MaterialsOf reads them (canvases: none).
  uint32_t firstMaterial = 0;
  uint32_t materialCount = 0;
  int sortingLayer = 0;        // the layer's value, not its name
  int sortingOrder = 0;
  int lightmapIndex = -1;
  Ref<Texture2D> lightmap;     // the colour lightmap at lightmapIndex; empty outside the list
  Vector4 lightmapScaleOffset{1, 1, 0, 0};
};

struct ProjectorRecord {
  Ref<Projector> projector;
  Ref<Material> material;      // as it was when the pass was drawn
};

struct CameraPass {
  Ref<Camera> camera;          // empty for the overlay pass
  Ref<RenderTexture> target;   // empty: the screen
  bool explicitRender = false; // drawn by Camera::Render(), not by the frame's own loop
  int cullingMask = -1;
  float depth = 0;
  Matrix4x4 worldToCamera;     // the camera's view matrix
  Matrix4x4 projection;        // the camera's projection, before any device conversion
  FogSettings fog;             // the fog in effect for this pass
  std::vector<DrawRecord> draws;           // in drawing order
  std::vector<Ref<Material>> materials;    // every draw's material slots, one after the other
  std::vector<ProjectorRecord> projectors; // enabled projectors on active objects

  std::span<const Ref<Material>> MaterialsOf(const DrawRecord& d) const {
    return std::span<const Ref<Material>>(materials).subspan(d.firstMaterial, d.materialCount);
  }
  // Empties the lists, keeping their room: a steady frame allocates nothing.
  void Clear();
};

// A GUI label: screen pixels from the top left.
struct LabelRecord {
  std::string text;
  Rect position;
  int fontSize = 0;  // 0: the default size
  Color color;       // the style's text colour tinted by the GUI colour
};

class FrameRecord {
 public:
  // Time::frameCount() of the frame.
  int frame() const { return frame_; }
  std::span<const CameraPass> passes() const { return {passes_.data(), count_}; }
  // The passes of `camera` in this frame (0, or more when it was rendered explicitly too).
  int CountPasses(const Camera* camera) const;
  // The first pass of `camera`, or null.
  const CameraPass* PassOf(const Camera* camera) const;
  std::span<const LabelRecord> labels() const { return {labels_.data(), labelCount_}; }

  // For the backend that keeps records: starts the record over for `frame`, keeping room.
  void Begin(int frame);
  // A copy of `pass` appended to the record.
  void Append(const CameraPass& pass);
  void AppendLabel(const LabelRecord& label);

 private:
  int frame_ = -1;
  std::vector<CameraPass> passes_;  // the first count_ are this frame's; the rest keep room
  size_t count_ = 0;
  std::vector<LabelRecord> labels_;  // the same: the first labelCount_ are this frame's
  size_t labelCount_ = 0;
};

}  // namespace engine
