#pragma once
// The engine's registry of its object classes, keyed by the C++ type: the name, the base (as
// the base's entry), the factory and the saved fields of each. It is the one statement of a
// class: Object::TypeName() reads the name from it, components are added by name (scripts,
// prefabs, scenes), saved fields are stored in prefabs and scenes and copied by clones, and the
// script layer takes each engine class's script name and base from it.
//
// A component class with saved fields and script members of its own, complete:
//
//   // engine/ui/Gauge.h: no TypeName() override, no base or name stated anywhere else.
//   class Gauge : public Behaviour {
//    public:
//     float level() const { return level_; }
//     void set_level(float v);            // clamps to [0, 1]
//     bool vertical = false;              // a public member can be a saved field too
//     float Fill(float amount);           // script-only members are bound, not saved
//    private:
//     float level_ = 0;
//   };
//
//   // engine/ui/Gauge.cpp, inside namespace engine:
//   #include "engine/core/SavedFields.h"  // only where a class has saved fields (JSON inside)
//   HOSTWERK_COMPONENT(Gauge, Behaviour,
//                      Field<Gauge>("level", &Gauge::level, &Gauge::set_level),
//                      Field("vertical", &Gauge::vertical));
//
//   // script/bindings/wrap_Gauge.cpp (a framework class binds itself in its own .cpp):
//   #include "engine/ui/Gauge.h"
//   #include "script/ClassBuilder.h"
//   HOSTWERK_WRAP(engine::Gauge) {
//     cls.savedFields()                            // Gauge.level, Gauge.vertical
//         .method("Fill", &engine::Gauge::Fill);
//   }
//
// Scripts then see a global Gauge whose base is Behaviour (members of Behaviour, Component and
// Object reach it), `g.level = 2` runs set_level, and `g.level = "full"` fails naming
// Gauge.level. An engine object that is not a component (an asset kind):
//
//   HOSTWERK_OBJECT(Tileset, Object);            // in Tileset.cpp; no factory, no saved fields
//   HOSTWERK_WRAP(engine::Tileset) { cls.property("tileCount", &engine::Tileset::tileCount); }
//
// The forms:
//   HOSTWERK_COMPONENT(Class, Base[, fields...]);           a component scripts and files can add
//   HOSTWERK_COMPONENT_ABSTRACT(Class, Base[, fields...]);  a component base, no factory
//   HOSTWERK_OBJECT(Class, Base);                           an engine object, not a component
// `Class` is written unqualified, in its namespace (it becomes the name); `Base` is a type
// visible there. A class's saved fields are its base's followed by its own; a field is an
// engine::Field (engine/core/Field.h), or a whole std::vector<FieldInfo> (a class with private
// fields can hand over `Class::SavedFields()`). A class that never registers still has a
// TypeName(), its C++ name without namespaces, but no script face and no saved fields.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Field.h"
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
  Curve,      // a keyframed float curve
  Record,     // a plain struct of saved fields
  Json,       // stored as given
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Json;
  // Writes the field's value (get) or takes it from saved data (set); set throws
  // std::runtime_error on a value of the wrong form.
  std::function<void(const Component&, nlohmann::json&, ReferenceWriter&)> get;
  std::function<void(Component&, const nlohmann::json&, ReferenceReader&)> set;
  // The value as the C++ type of its kind, for bindings: bool, int64_t (Int), double (Float),
  // std::string, the math type of the kind, Object* (Reference). Null for List and Json.
  // `store` throws std::runtime_error on a value the field cannot take (an integer out of its
  // range, a reference to an object of the wrong class).
  std::function<void(const Component&, void* out)> load;
  std::function<void(Component&, const void* in)> store;
};

// A registration's field list: engine::Field declarations, FieldInfo values and whole lists,
// flattened in order. Turning a declaration into a FieldInfo needs engine/core/SavedFields.h.
template <class C, class G, class S>
FieldInfo MakeFieldInfo(const FieldDecl<C, G, S>& decl);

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
  template <class C, class G, class S>
  void Append(const FieldDecl<C, G, S>& decl) {
    fields.push_back(MakeFieldInfo(decl));
  }
};

struct TypeInfo {
  const std::type_info* type = nullptr;
  std::string name;                 // empty until the class registers
  const TypeInfo* base = nullptr;   // the base's entry; null for Object
  bool component = false;           // Component or derived from it
  std::function<Component*(GameObject&)> add;  // null for abstract and non-component classes
  std::vector<FieldInfo> fields;    // this class's own saved fields

  bool registered() const { return !name.empty(); }
};

class TypeRegistry {
 public:
  // The entry of T: one per type for the life of the process, at a fixed address, so a base
  // can be named before it has registered.
  template <class T>
  static TypeInfo& Entry() {
    static TypeInfo e = [] {
      TypeInfo t;
      t.type = &typeid(T);
      return t;
    }();
    return e;
  }

  template <class T, class Base>
  static bool Register(const char* name, std::function<Component*(GameObject&)> add,
                       std::vector<FieldInfo> fields) {
    static_assert(std::is_base_of_v<Object, T> && std::is_base_of_v<Base, T> && !std::is_same_v<T, Base>,
                  "a registered class is an engine object derived from its base");
    TypeInfo& e = Entry<T>();
    e.base = &Entry<Base>();
    e.component = std::is_base_of_v<Component, T>;
    e.add = std::move(add);
    e.fields = std::move(fields);
    return Enter(e, name);
  }

  // A registered class by its C++ type (the dynamic type: typeid(*object)), or null.
  static const TypeInfo* Of(const std::type_info& type);
  template <class T>
  static const TypeInfo* Of() {
    const TypeInfo& e = Entry<T>();
    return e.registered() ? &e : nullptr;
  }
  // The registered name of a type; for a class that never registered, its C++ name without
  // namespaces. The text lives as long as the process.
  static const char* NameOf(const std::type_info& type);

  // Component classes by name.
  static const TypeInfo* Find(std::string_view name);
  // Whether component class `name` is `base` or derives from it.
  static bool IsA(std::string_view name, std::string_view base);
  static std::vector<std::string> Names();
  // Saved fields of the class and its bases, the base's first.
  static std::vector<const FieldInfo*> Fields(std::string_view name);

  // The root: engine::Object, which has no base.
  static bool RegisterRoot();

 private:
  static bool Enter(TypeInfo& entry, const char* name);
};

}  // namespace engine

#define HOSTWERK_REGISTER_IMPL(Class, Base, Add, ...)                                             \
  static const bool hostwerk_registered_##Class [[maybe_unused]] =                                \
      ::engine::TypeRegistry::Register<Class, Base>(#Class, Add, ::engine::FieldList(__VA_ARGS__).fields)

#define HOSTWERK_COMPONENT_ABSTRACT(Class, Base, ...) HOSTWERK_REGISTER_IMPL(Class, Base, nullptr, __VA_ARGS__)

#define HOSTWERK_COMPONENT(Class, Base, ...)                                                          \
  static_assert(std::is_base_of_v<::engine::Component, Class>, #Class " is not a component");       \
  HOSTWERK_REGISTER_IMPL(                                                                            \
      Class, Base,                                                                                   \
      [](::engine::GameObject& go) -> ::engine::Component* { return go.AddComponent<Class>(); },     \
      __VA_ARGS__)

#define HOSTWERK_OBJECT(Class, Base)                                                                 \
  static_assert(!std::is_base_of_v<::engine::Component, Class>, #Class " is a component");          \
  HOSTWERK_REGISTER_IMPL(Class, Base, nullptr)
