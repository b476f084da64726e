#pragma once

namespace engine {

// Values for Screen::sleepTimeout.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static void SetResolution(int w, int h) {
    width_ = w;
    height_ = h;
  }
  static float dpi() { return dpi_; }
  static void set_dpi(float d) { dpi_ = d; }
  static int sleepTimeout() { return sleepTimeout_; }
  static void set_sleepTimeout(int t) { sleepTimeout_ = t; }

 private:
  static inline int width_ = 1280, height_ = 720;
  static inline float dpi_ = 160.0f;
  static inline int sleepTimeout_ = SleepTimeout::SystemSetting;
};

}  // namespace engine
