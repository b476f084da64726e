/*
 * Turns each label call into a LabelRecord, tinted by the process-wide colour, and passes it at
 * once to the current render backend with the frame number.
 */
#include "engine/render/GUI.h"

#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/render/RenderBackend.h"

namespace engine {
namespace {
Color& tint() {
  static Color c = Color::white();
  return c;
}

// One record reused for every label: a steady frame allocates only what its texts need.
LabelRecord& scratch() {
  static LabelRecord r;
  return r;
}

const ProcessState::Reset kReset(ProcessState::kSettings, [] { tint() = Color::white(); });
}  // namespace

const Color& GUI::color() { return tint(); }
void GUI::set_color(const Color& c) { tint() = c; }

void GUI::Label(const Rect& position, std::string_view text) { Label(position, text, GUIStyle()); }

void GUI::Label(const Rect& position, std::string_view text, const GUIStyle& style) {
  // The record still holds the previous label, so every field must be assigned before it is handed
  // on.
  LabelRecord& r = scratch();
  r.text.assign(text);
  r.position = position;
  r.fontSize = style.fontSize;
  // The tint is applied now, so later changes of it do not affect this label.
  r.color = style.normal.textColor * tint();
  RenderBackend::current().DrawLabel(Time::frameCount(), r);
}

}  // namespace engine
