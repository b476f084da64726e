#pragma once
// A timed event of a cutscene: at its start time its text goes to the scripts and to the event
// scripts on its target.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/RecordField.h"

class Cutscene;

struct CutsceneEvent {
  std::string name;
  float startTime = 0;
  std::string messageID;
  engine::Ref<engine::GameObject> target;
  bool playing = false;  // fired

  // Marks the event fired, notifies the scripts, then calls every event script on the target.
  void Play() { Fire(nullptr); }
  // The same for a cutscene's pass: when the notification stopped (or destroyed) `owner`,
  // the event scripts are not called.
  void Fire(const Cutscene* owner);

  static const engine::RecordFields<CutsceneEvent>& SavedRecord();
};
