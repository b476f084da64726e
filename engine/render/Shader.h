#pragma once
// A shader, known by name. The engine keeps one registry of shaders for the process: the
// built-in ones and those that loaded materials bring. Find answers only names in it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Shader final : public Object {
 public:

  // Null for a name no shader carries.
  static Shader* Find(std::string_view name);
  // The shader of that name, made and kept for the process if it is not known yet.
  static Shader* Register(std::string name, std::vector<std::string> properties = {});
  static std::vector<std::string> KnownNames();

  // Property names the shader declares ("_Color", "_MainTex", ...).
  const std::vector<std::string>& properties() const { return properties_; }
  bool DeclaresProperty(std::string_view name) const;

  Shader(std::string name, std::vector<std::string> properties);

 private:
  std::vector<std::string> properties_;
};

}  // namespace engine
