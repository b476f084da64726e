#pragma once
// Sets the state machine's integer parameter named by `action` to a number, and "Move" to 1
// for the number 2, else 0.
#include <string>
#include <string_view>

#include "framework/cutscene/CutsceneEventScript.h"

class Event_Animator : public CutsceneEventScript {
 public:
  std::string action = "Action";
  void OnEvent(const std::string& messageID) override;
  static bool IsInt(std::string_view value);
};
