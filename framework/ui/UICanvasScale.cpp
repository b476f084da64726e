/*
 * Adjusts canvas scalers once, in Start, from the screen's proportions, after writing the size and
 * ratio to the log.
 */
#include "framework/ui/UICanvasScale.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasScaler.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(UICanvasScale, engine::Behaviour);

HOSTWERK_WRAP(UICanvasScale, script::TestOnly) {}

std::string UICanvasScale::FloatText(float v) {
  if (std::isnan(v)) return "nan";  // whatever its sign bit, which 0 / 0 sets on some machines
  // A float's shortest text has at most 15 characters, so the result code needs no check.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void UICanvasScale::Start() {
  const int w = engine::Screen::width(), h = engine::Screen::height();
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  engine::Log::Info(":::::::::::::::::::::Screen Size :::::::::::::::::::");
  engine::Log::Info("width : " + std::to_string(w) + " height : " + std::to_string(h));
  engine::Log::Info("scale : " + FloatText(fw / fh));
  if (w <= 0 || h <= 0) return;
  // 2400 x 1080 gives 2.22 and switches the scalers; 1920 x 1080 gives 1.78 and does not, in
  // either orientation.
  if (fw / fh >= 1.8f || fh / fw >= 1.8f)
    for (engine::CanvasScaler* s : gameObject()->GetComponentsInChildren<engine::CanvasScaler>())
      s->set_matchWidthOrHeight(1);
}
