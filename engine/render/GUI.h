#pragma once
// Immediate-mode GUI for the OnGUI pass: what a behaviour draws there is redrawn every frame
// from its own state. Headless, a label is kept in the installed render backend's record of the
// frame (the null renderer's FrameRecord::labels()), with its text, rectangle, font size and
// colour. Positions are screen pixels from the top left.
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace engine {

struct GUIStyleState {
  Color textColor = Color::white();
};

// How a label's text is drawn.
class GUIStyle {
 public:
  int fontSize = 0;  // 0: the default size
  GUIStyleState normal;
};

class GUI {
 public:
  // The tint of everything drawn after it is set (white until then): a label's colour is its
  // style's text colour times this, component by component.
  static const Color& color();
  static void set_color(const Color& c);

  // A label in the default style (white text of the default size).
  static void Label(const Rect& position, std::string_view text);
  static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
};

}  // namespace engine
