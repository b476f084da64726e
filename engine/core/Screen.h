#pragma once
#include <utility>

namespace engine {

// Values for Screen::sleepTimeout.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

// The values follow the platform's numbering, which scripts compare against.
enum class ScreenOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static void SetResolution(int w, int h) {
    width_ = w;
    height_ = h;
  }
  static ScreenOrientation orientation() { return orientation_; }
  // The device turns (simulated): between a portrait and a landscape orientation width and
  // height trade places.
  static void set_orientation(ScreenOrientation o) {
    if (IsPortrait(o) != IsPortrait(orientation_) && o != ScreenOrientation::Unknown &&
        orientation_ != ScreenOrientation::Unknown)
      std::swap(width_, height_);
    orientation_ = o;
  }
  static float dpi() { return dpi_; }
  static void set_dpi(float d) { dpi_ = d; }
  static int sleepTimeout() { return sleepTimeout_; }
  static void set_sleepTimeout(int t) { sleepTimeout_ = t; }

 private:
  static bool IsPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
  }

  static inline int width_ = 1280, height_ = 720;
  static inline ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
  static inline float dpi_ = 160.0f;
  static inline int sleepTimeout_ = SleepTimeout::SystemSetting;
};

}  // namespace engine
