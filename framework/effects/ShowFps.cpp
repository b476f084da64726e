/*
 * Counts frames in Update, turns the count into a rate once per interval, and draws the text in
 * OnGUI. Start marks the beginning of the first interval; until that interval ends, the rate reads
 * 0.00.
 */
#include "framework/effects/ShowFps.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/ProcessState.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"
#include "engine/render/GUI.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ShowFps, engine::Behaviour, engine::Field("f_UpdateInterval", &ShowFps::f_UpdateInterval));

HOSTWERK_WRAP(ShowFps) {
  cls.savedFields()  // f_UpdateInterval
      .field("str", &ShowFps::str);
}

namespace {
// `str` is static and outlives every counter, so it is emptied by a process-state reset.
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { ShowFps::str.clear(); });
}  // namespace

void ShowFps::Start() {
  f_LastInterval = static_cast<float>(engine::Time::realtimeSinceStartup());
  i_Frames = 0;
}

void ShowFps::Update() {
  ++i_Frames;
  const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
  const float elapsed = now - f_LastInterval;
  // The second test keeps the division from a zero divisor when the interval is negative.
  if (now > f_LastInterval + f_UpdateInterval && elapsed > 0) {
    // Divides by the time really elapsed, not by the nominal interval: 31 frames in 0.517 s give
    // about 59.96.
    f_Fps = static_cast<float>(i_Frames) / elapsed;
    i_Frames = 0;
    f_LastInterval = now;
  }
}

std::string ShowFps::Text() const {
  if (!str.empty()) return "FPS:" + str;
  char buf[64];
  // to_chars writes no terminating zero, so the string is cut at the returned end pointer.
  auto r = std::to_chars(buf, buf + sizeof buf, f_Fps, std::chars_format::fixed, 2);
  return "FPS:" + std::string(buf, r.ptr);
}

void ShowFps::OnGUI() {
  engine::GUI::set_color({1, 0, 0, 1});
  engine::GUIStyle style;
  style.fontSize = 20;
  style.normal.textColor = {1, 0, 0, 1};
  engine::GUI::Label(engine::Rect(400, 0, 400, 100), Text(), style);
}
