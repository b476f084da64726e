// The screen for scripts.
#include "engine/core/Screen.h"

#include <stdexcept>
#include <string>

#include "script/ClassBuilder.h"

namespace {
using engine::Screen;
}  // namespace

// Exposes the screen's state and the named numbers that go with it. Enums cross as plain integers,
// so the orientation getter, its setter and the ScreenOrientation constants all use the same
// numbering.
HOSTWERK_BIND_AS(engine::Screen, "Screen") {
  cls.property("width", &Screen::width)
      .property("height", &Screen::height)
      .property("dpi", &Screen::dpi)
      .property("orientation", [] { return static_cast<int>(Screen::orientation()); },
                [](int o) {
                  // Checked before the cast, so a refused number leaves the orientation as it was.
                  // LandscapeRight serves as the upper bound; an enumerator added after it would
                  // be refused until this bound moves.
                  if (o < 0 || o > static_cast<int>(engine::ScreenOrientation::LandscapeRight))
                    throw std::invalid_argument("Screen.orientation: no orientation " + std::to_string(o));
                  Screen::set_orientation(static_cast<engine::ScreenOrientation>(o));
                })
      .property("sleepTimeout", &Screen::sleepTimeout, &Screen::set_sleepTimeout)
      .method("SetResolution", &Screen::SetResolution);
}

HOSTWERK_BIND_AS(engine::ScreenOrientation, "ScreenOrientation") {
  using O = engine::ScreenOrientation;
  // Cast to int because Screen.orientation is read and written as an int.
  cls.constant("Unknown", static_cast<int>(O::Unknown))
      .constant("Portrait", static_cast<int>(O::Portrait))
      .constant("PortraitUpsideDown", static_cast<int>(O::PortraitUpsideDown))
      .constant("LandscapeLeft", static_cast<int>(O::LandscapeLeft))
      .constant("LandscapeRight", static_cast<int>(O::LandscapeRight));
}

HOSTWERK_BIND_AS(engine::SleepTimeout, "SleepTimeout") {
  cls.constant("NeverSleep", engine::SleepTimeout::NeverSleep)
      .constant("SystemSetting", engine::SleepTimeout::SystemSetting);
}
