// The screen for scripts.
#include "engine/core/Screen.h"

#include "script/ClassBuilder.h"

namespace {
using engine::Screen;
}  // namespace

HOSTWERK_BIND_AS(engine::Screen, "Screen") {
  cls.property("width", &Screen::width)
      .property("height", &Screen::height)
      .property("dpi", &Screen::dpi)
      .property("sleepTimeout", &Screen::sleepTimeout, &Screen::set_sleepTimeout)
      .method("SetResolution", &Screen::SetResolution);
}

HOSTWERK_BIND_AS(engine::SleepTimeout, "SleepTimeout") {
  cls.constant("NeverSleep", engine::SleepTimeout::NeverSleep)
      .constant("SystemSetting", engine::SleepTimeout::SystemSetting);
}
