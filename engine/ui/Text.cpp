/*
 * Keeps a label's text and font size, and marks the vertices dirty when either takes a new value;
 * an equal value returns early, so no rebuild is asked for.
 */
#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(Text, Graphic, Field<Text>("text", &Text::text, &Text::set_text),
                   Field<Text>("fontSize", &Text::fontSize, &Text::set_fontSize));

Text::Text() { set_color({0.196f, 0.196f, 0.196f, 1.0f}); }

void Text::set_text(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  SetVerticesDirty();
}

void Text::set_fontSize(int s) {
  if (s == fontSize_) return;
  fontSize_ = s;
  SetVerticesDirty();
}

}  // namespace engine
