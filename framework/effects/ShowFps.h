#pragma once
// A frame-rate counter on the screen: "FPS:" and the rate, recomputed every
// `f_UpdateInterval` seconds of real time, with two decimals ("." whatever the locale), or
// `str` instead when a script has set it (shared by every counter). Red, size 20, at x 400,
// y 0 (400 x 100 pixels from the top left).
#include <string>

#include "engine/core/Behaviour.h"

class ShowFps : public engine::Behaviour {
 public:
  ShowFps() { SetHooks(kUpdate | kOnGUI); }

  float f_UpdateInterval = 0.5f;
  static inline std::string str;

  void Start() override;
  void Update() override;
  void OnGUI() override;

  float fps() const { return f_Fps; }
  // The label text: "FPS:" and `str`, or the rate with two decimals.
  std::string Text() const;

 private:
  float f_LastInterval = 0;
  int i_Frames = 0;
  float f_Fps = 0;
};
