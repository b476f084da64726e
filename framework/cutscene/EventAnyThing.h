#pragma once
// Reacts to a number (sets the state machine's "Action"), "SHOW" and "HIDE".
#include <string>
#include <string_view>

#include "framework/cutscene/CutsceneEventScript.h"

class EventAnyThing : public CutsceneEventScript {
 public:
  void OnEvent(const std::string& messageID) override;
  // An optional sign and one or more decimal digits, within the 32-bit signed range.
  static bool IsInt(std::string_view value);
  // The value of a text IsInt accepts.
  static int ToInt(std::string_view value);

 private:
  void PlayAnimator(const std::string& animId);
  void Show();
  void Hide();
};
