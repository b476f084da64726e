#pragma once
// The engine's registry of component classes: name, base, factory and saved fields of each, so
// that components can be added by name (scripts, prefabs, scenes) and their data stored in
// prefabs and scenes and copied by clones. Every class registers itself once, in its own source
// file:
//   HOSTWERK_COMPONENT(Class, Base);                       no saved fields of its own
//   HOSTWERK_COMPONENT(Class, Base, fields...);            fields from engine/core/SavedFields.h
//   HOSTWERK_COMPONENT_ABSTRACT(Class, Base[, fields...]); no factory
// A class's saved fields are its base's followed by its own.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/GameObject.h"  // the registration macros add components to objects

namespace engine {

class Object;

// How a reference to another engine object is written into saved data and read back. Prefab
// and scene files write paths inside the tree and asset names; a clone writes handles into
// its own table.
class ReferenceWriter {
 public:
  virtual ~ReferenceWriter() = default;
  // The saved form of a reference to `target` (null for none).
  virtual void Write(const Object* target, nlohmann::json& out) = 0;
};

class ReferenceReader {
 public:
  virtual ~ReferenceReader() = default;
  // The object a saved reference names, or null.
  virtual Object* Read(const nlohmann::json& in) = 0;
};

enum class FieldKind {
  Bool, Int, Float, String, Vector2, Vector3, Vector4, Quaternion, Color, Rect, Matrix,
  Reference,  // another engine object (inside the tree, or an asset)
  List,       // a list of any of the above
  Json,       // stored as given
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Json;
  // Writes the field's value (get) or takes it from saved data (set); set throws
  // std::runtime_error on a value of the wrong form.
  std::function<void(const Component&, nlohmann::json&, ReferenceWriter&)> get;
  std::function<void(Component&, const nlohmann::json&, ReferenceReader&)> set;
};

// A registration's field list: FieldInfo values and whole lists (a class with private fields
// can hand over `Class::SavedFields()`), flattened in order.
struct FieldList {
  std::vector<FieldInfo> fields;
  FieldList() = default;
  template <class... A>
  FieldList(A&&... parts) {  // NOLINT: implicit so that the registration macros read plainly
    (Append(std::forward<A>(parts)), ...);
  }

 private:
  void Append(FieldInfo f) { fields.push_back(std::move(f)); }
  void Append(std::vector<FieldInfo> list) {
    for (auto& f : list) fields.push_back(std::move(f));
  }
};

struct TypeInfo {
  std::string name;
  std::string base;  // empty for Component
  std::function<Component*(GameObject&)> add;  // null for abstract classes
  std::vector<FieldInfo> fields;  // this class's own saved fields
};

class TypeRegistry {
 public:
  static bool Register(TypeInfo info);
  static const TypeInfo* Find(std::string_view name);
  // Whether `name` is `base` or derives from it.
  static bool IsA(std::string_view name, std::string_view base);
  static std::vector<std::string> Names();
  // Saved fields of the class and its bases, the base's first.
  static std::vector<const FieldInfo*> Fields(std::string_view name);
};

}  // namespace engine

#define HOSTWERK_COMPONENT_ABSTRACT(Class, Base, ...)                                             \
  static const bool hostwerk_registered_##Class [[maybe_unused]] = ::engine::TypeRegistry::Register( \
      {#Class, #Base, nullptr, ::engine::FieldList(__VA_ARGS__).fields})

#define HOSTWERK_COMPONENT(Class, Base, ...)                                                         \
  static const bool hostwerk_registered_##Class [[maybe_unused]] = ::engine::TypeRegistry::Register( \
      {#Class, #Base,                                                                               \
       [](::engine::GameObject& go) -> ::engine::Component* { return go.AddComponent<Class>(); },   \
       ::engine::FieldList(__VA_ARGS__).fields})
