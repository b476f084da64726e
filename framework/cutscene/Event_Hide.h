#pragma once
// Deactivates its object on "HIDE".
#include <string>

#include "framework/cutscene/CutsceneEventScript.h"

class Event_Hide : public CutsceneEventScript {
 public:
  void OnEvent(const std::string& messageID) override;
};
