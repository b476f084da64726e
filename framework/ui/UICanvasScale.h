#pragma once
// On its first frame, logs the screen's size and ratio, and on a very wide or very tall screen
// (one side at least 1.8 times the other) makes every canvas scaler in its object and below,
// on active objects, match the screen's height. A screen without area changes nothing.
#include <string>

#include "engine/core/Behaviour.h"

class UICanvasScale : public engine::Behaviour {
 public:
  UICanvasScale() { SetHooks(0); }

  void Start() override;

  // The shortest text that reads back as the same float: 2 -> "2", 1920/1080 -> "1.7777778".
  static std::string FloatText(float v);
};
