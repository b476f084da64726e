#pragma once
// A UI text label.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"

namespace engine {

class Text : public Behaviour {
 public:

  const std::string& text() const { return text_; }
  void set_text(std::string t) { text_ = std::move(t); }
  int fontSize() const { return fontSize_; }
  void set_fontSize(int s) { fontSize_ = s; }
  const Color& color() const { return color_; }
  void set_color(const Color& c) { color_ = c; }

 private:
  std::string text_;
  int fontSize_ = 14;
  Color color_{0.196f, 0.196f, 0.196f, 1.0f};
};

}  // namespace engine
