#pragma once
// The script API reference: every class scripts see, with its members as the registrations
// state them (parameter and result kinds, properties readable or writable, enums and
// constants), written as Markdown and as Lua language-server annotations ("---@meta") for
// completion in editors. Collected by making a machine while recording is on, so nothing of it
// is written by hand.
#include <string>
#include <utility>
#include <vector>

namespace engine {
struct FieldInfo;
}

namespace script {

struct ClassInfo;

struct ApiMember {
  enum class Kind { Constructor, Static, Method, Property, Constant, Enum, Meta, Script };
  Kind kind = Kind::Method;
  std::string name;
  std::vector<std::vector<std::string>> params;  // per overload: the parameter kinds
  std::vector<std::string> results;              // per overload: the result kinds ("" for none)
  std::string type;                              // of a property or constant
  bool readable = false, writable = false;       // a property
  std::vector<std::pair<std::string, double>> values;  // an enum
};

struct ApiClass {
  std::string name;
  std::string base;  // empty for none
  bool testOnly = false;  // seen only by a host run with the test kit
  std::vector<ApiMember> members;
};

class ApiReference {
 public:
  // Every bound class, by name, with its members in the order they were registered; the
  // test-only classes too, marked as such.
  static std::vector<ApiClass> Collect();

  static std::string Markdown(const std::vector<ApiClass>& classes);
  static std::string LuaAnnotations(const std::vector<ApiClass>& classes);

  // For the class binding layer while a machine binds its classes: the recorder, or null when
  // nothing records (every machine but the one Collect() makes).
  static ApiReference* Recording();
  void Callable(const ClassInfo* cls, const char* name, ApiMember::Kind kind, std::vector<std::string> params,
                std::string result);
  void Property(const ClassInfo* cls, const char* name, std::string type, bool readable, bool writable);
  void Constant(const ClassInfo* cls, const char* name, std::string type);
  void Enum(const ClassInfo* cls, const char* name, std::vector<std::pair<std::string, double>> values);
  // A saved field, read and write as a script property.
  void SavedField(const ClassInfo* cls, const engine::FieldInfo& field);

 private:
  ApiClass& Entry(const ClassInfo* cls);
  ApiMember& Member(const ClassInfo* cls, const char* name, ApiMember::Kind kind);
  std::vector<ApiClass> classes_;
};

}  // namespace script
