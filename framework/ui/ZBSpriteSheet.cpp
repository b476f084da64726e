/*
 * Picks a sprite by elapsed scene time and puts it on the Image of the same object. Start looks
 * the Image up once; Update then asks FrameAt for the index and keeps no playing position, so a
 * changed FPS or startFrame shows at the next Update. FrameAt depends on its arguments alone.
 */
#include "framework/ui/ZBSpriteSheet.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ZBSpriteSheet, engine::Behaviour, engine::Field("sprites", &ZBSpriteSheet::sprites),
                   engine::Field("FPS", &ZBSpriteSheet::FPS), engine::Field("startFrame", &ZBSpriteSheet::startFrame));

HOSTWERK_WRAP(ZBSpriteSheet, script::TestOnly) { cls.savedFields().method("FrameAt", &ZBSpriteSheet::FrameAt); }  // sprites, FPS, startFrame

int64_t ZBSpriteSheet::FrameAt(double sceneTime, float fps, int32_t start, size_t count) {
  if (!(fps > 0) || count == 0) return -1;
  const double ticks = std::trunc(sceneTime * fps);
  // An infinite product would turn into NaN in fmod below, and casting that to an integer is
  // undefined.
  if (!std::isfinite(ticks)) return -1;
  // ticks + start, modulo count, without ever holding ticks in an integer that could overflow.
  // A sum below zero has no frame (the remainder of a negative dividend is negative).
  if (ticks + start < 0) return -1;
  const auto n = static_cast<int64_t>(count);
  const auto wrapped = static_cast<int64_t>(std::fmod(ticks, static_cast<double>(count)));
  // Adding n brings a negative start back into range: with 4 sprites, ticks 25 and start -6,
  // wrapped is 1, the sum is 1 - 2 = -1 and the result is 3, the same as 19 modulo 4.
  return ((wrapped + start % n) % n + n) % n;
}

void ZBSpriteSheet::Start() { m_image = gameObject()->GetComponent<engine::Image>(); }

void ZBSpriteSheet::Update() {
  engine::Image* image = m_image.get();
  if (!image || !(FPS > 0)) return;
  const int64_t frame = FrameAt(engine::Time::timeSinceLevelLoad(), FPS, startFrame, sprites.size());
  if (frame < 0) {
    if (!m_reported) {
      m_reported = true;
      engine::Log::Error("ZBSpriteSheet " + gameObject()->name() + ": no frame to show (" +
                         std::to_string(sprites.size()) + " sprites, startFrame " + std::to_string(startFrame) +
                         ")");
    }
    return;
  }
  image->set_sprite(sprites[static_cast<size_t>(frame)].get());
}
