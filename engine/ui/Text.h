#pragma once
// A UI text label: a graphic whose content is a text in a font size.
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
 public:
  Text();

  const std::string& text() const { return text_; }
  void set_text(std::string t);
  int fontSize() const { return fontSize_; }
  void set_fontSize(int s);

 private:
  std::string text_;
  int fontSize_ = 14;
};

}  // namespace engine
