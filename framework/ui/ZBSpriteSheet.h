#pragma once
// Plays a frame animation on the UI image of its object. Every sheet of a scene runs on the
// scene's clock (scaled seconds since the scene was loaded), shifted by its start frame, so
// sheets started at different times stay in step.
//
// A frame index outside `sprites` (an empty list, or a negative start frame that makes the
// index negative) is a configuration error: it is logged once per sheet and the image keeps
// its sprite.
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

class ZBSpriteSheet : public engine::Behaviour {
 public:
  ZBSpriteSheet() { SetHooks(kUpdate); }

  std::vector<engine::Ref<engine::Sprite>> sprites;  // the frames, in playing order
  float FPS = 10;
  int32_t startFrame = 0;  // the frame shown at scene time 0

  // The frame shown at `sceneTime` seconds: (truncate(sceneTime * FPS) + startFrame) modulo
  // `count`. -1 when there is none to show: FPS not above 0 (or not a number), no sprites, or
  // a negative index.
  static int64_t FrameAt(double sceneTime, float fps, int32_t startFrame, size_t count);

  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Image> m_image;
  bool m_reported = false;  // the configuration error has been logged
};
