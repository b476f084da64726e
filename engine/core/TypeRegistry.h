#pragma once
// The engine's registry of component classes: name, base and factory of each, so that
// components can be added by name (scripts, prefabs, scenes). Every class registers itself
// once, in its own source file, with HOSTWERK_COMPONENT(Class, Base).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class GameObject;

struct TypeInfo {
  std::string name;
  std::string base;  // empty for Component
  std::function<Component*(GameObject&)> add;  // null for abstract classes
};

class TypeRegistry {
 public:
  static bool Register(TypeInfo info);
  static const TypeInfo* Find(std::string_view name);
  // Whether `name` is `base` or derives from it.
  static bool IsA(std::string_view name, std::string_view base);
  static std::vector<std::string> Names();
};

}  // namespace engine

#define HOSTWERK_COMPONENT_ABSTRACT(Class, Base)                                                    \
  static const bool hostwerk_registered_##Class [[maybe_unused]] =                                 \
      ::engine::TypeRegistry::Register({#Class, #Base, nullptr})

#define HOSTWERK_COMPONENT(Class, Base)                                                              \
  static const bool hostwerk_registered_##Class [[maybe_unused]] = ::engine::TypeRegistry::Register( \
      {#Class, #Base, [](::engine::GameObject& go) -> ::engine::Component* { return go.AddComponent<Class>(); }})
