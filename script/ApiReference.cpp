#include "script/ApiReference.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <cstdio>
#include <map>
#include <set>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "script/ApiKind.h"
#include "script/Binding.h"
#include "script/ClassInfo.h"
#include "script/LuaState.h"

namespace script {
namespace {

ApiReference* recording = nullptr;

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Concatenation by appending: GCC 12 warns falsely about `"literal" + std::string&&` when
// optimising.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// Lua language-server types: "T?" stays, "T[]" stays, "any..." for a list of values.
std::string LuaType(const std::string& kind) { return kind.empty() ? "nil" : kind; }

std::string KindText(ApiMember::Kind k) {
  switch (k) {
    case ApiMember::Kind::Constructor: return "constructor";
    case ApiMember::Kind::Static: return "static method";
    case ApiMember::Kind::Method: return "method";
    case ApiMember::Kind::Property: return "property";
    case ApiMember::Kind::Constant: return "constant";
    case ApiMember::Kind::Enum: return "enum";
    case ApiMember::Kind::Meta: return "metamethod";
    case ApiMember::Kind::Script: return "function (in script)";
  }
  return "?";
}

std::string Signature(const std::vector<std::string>& params) {
  std::vector<std::string> named;
  for (size_t i = 0; i < params.size(); ++i) named.push_back(Cat({"p", std::to_string(i + 1), ": ", params[i]}));
  return Cat({"(", Join(named, ", "), ")"});
}

}  // namespace

ApiReference* ApiReference::Recording() { return recording; }

ApiClass& ApiReference::Entry(const ClassInfo* cls) {
  const std::string className = cls && cls->name ? cls->name : "?";
  auto c = std::find_if(classes_.begin(), classes_.end(), [&](const ApiClass& x) { return x.name == className; });
  if (c != classes_.end()) return *c;
  classes_.push_back({className, cls && cls->base && cls->base->name ? cls->base->name : "", cls && cls->testOnly, {}});
  return classes_.back();
}

ApiMember& ApiReference::Member(const ClassInfo* cls, const char* name, ApiMember::Kind kind) {
  ApiClass* c = &Entry(cls);
  for (ApiMember& m : c->members)
    if (m.name == name && m.kind == kind) return m;
  c->members.push_back({});
  c->members.back().kind = kind;
  c->members.back().name = name;
  return c->members.back();
}

void ApiReference::Callable(const ClassInfo* cls, const char* name, ApiMember::Kind kind, std::vector<std::string> params,
                            std::string result) {
  ApiMember& m = Member(cls, name, kind);
  m.params.push_back(std::move(params));
  m.results.push_back(std::move(result));
}

void ApiReference::Property(const ClassInfo* cls, const char* name, std::string type, bool readable, bool writable) {
  ApiMember& m = Member(cls, name, ApiMember::Kind::Property);
  if (m.type.empty()) m.type = std::move(type);
  m.readable = m.readable || readable;
  m.writable = m.writable || writable;
}

void ApiReference::Constant(const ClassInfo* cls, const char* name, std::string type) {
  Member(cls, name, ApiMember::Kind::Constant).type = std::move(type);
}

void ApiReference::Enum(const ClassInfo* cls, const char* name, std::vector<std::pair<std::string, double>> values) {
  Member(cls, name, ApiMember::Kind::Enum).values = std::move(values);
}

void ApiReference::SavedField(const ClassInfo* cls, const engine::FieldInfo& field) {
  using engine::FieldKind;
  std::string type = "any";
  switch (field.kind) {
    case FieldKind::Bool: type = "boolean"; break;
    case FieldKind::Int: type = "integer"; break;
    case FieldKind::Float: type = "number"; break;
    case FieldKind::String: type = "string"; break;
    case FieldKind::Vector2: type = detail::ClassKindName(ClassOf<engine::Vector2>()); break;
    case FieldKind::Vector3: type = detail::ClassKindName(ClassOf<engine::Vector3>()); break;
    case FieldKind::Vector4: type = detail::ClassKindName(ClassOf<engine::Vector4>()); break;
    case FieldKind::Quaternion: type = detail::ClassKindName(ClassOf<engine::Quaternion>()); break;
    case FieldKind::Color: type = detail::ClassKindName(ClassOf<engine::Color>()); break;
    case FieldKind::Rect: type = detail::ClassKindName(ClassOf<engine::Rect>()); break;
    case FieldKind::Matrix: type = detail::ClassKindName(ClassOf<engine::Matrix4x4>()); break;
    case FieldKind::Reference: type = detail::ClassKindName(ClassOf<engine::Object>()) + "?"; break;
    case FieldKind::List: type = "any[]"; break;
    case FieldKind::Json:
    case FieldKind::Curve:
    case FieldKind::Record: type = "any"; break;
  }
  Property(cls, field.name.c_str(), type, true, true);
}

std::vector<ApiClass> ApiReference::Collect() {
  ApiReference ref;
  recording = &ref;
  const bool testKit = Binding::TestKit();
  Binding::SetTestKit(true);  // the reference lists the test-only classes too
  try {
    LuaState vm;
    recording = nullptr;
    Binding::SetTestKit(testKit);
    // Classes without members, and the functions their bind scripts add (a class's table also
    // carries what it inherits: that is listed with the base only).
    lua_State* L = vm.L();
    std::map<std::string, std::set<std::string>> functions;  // class -> function keys of its table
    for (const ClassInfo* cls : Binding::Classes()) {
      if (!cls || !cls->name) continue;
      ref.Entry(cls);
      lua_getfield(L, LUA_GLOBALSINDEX, cls->name);
      if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
          if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
            const std::string key = lua_tostring(L, -2);
            if (key.rfind("__", 0) != 0) functions[cls->name].insert(key);
          }
          lua_pop(L, 1);
        }
      }
      lua_pop(L, 1);
    }
    for (const ClassInfo* cls : Binding::Classes()) {
      if (!cls || !cls->name) continue;
      std::set<std::string> known;
      for (const ClassInfo* c = cls; c; c = c->base) {
        if (!c->name) continue;
        for (const ApiMember& m : ref.Entry(c).members) known.insert(m.name);
        if (c != cls) known.insert(functions[c->name].begin(), functions[c->name].end());
      }
      ApiClass& entry = ref.Entry(cls);
      for (const std::string& key : functions[cls->name]) {
        if (known.count(key)) continue;
        ApiMember m;
        m.kind = ApiMember::Kind::Script;
        m.name = key;
        entry.members.push_back(std::move(m));
      }
    }
  } catch (...) {
    recording = nullptr;
    Binding::SetTestKit(testKit);
    throw;
  }
  std::sort(ref.classes_.begin(), ref.classes_.end(), [](const ApiClass& a, const ApiClass& b) { return a.name < b.name; });
  return std::move(ref.classes_);
}

std::string ApiReference::Markdown(const std::vector<ApiClass>& classes) {
  std::string out =
      "# Script API reference\n\n"
      "Generated from the class registrations by `hostwerk-pack api docs`; do not edit by hand.\n"
      "Every class below is a global of its name. Static members are called with `.`\n"
      "(`Util.md5(text)`), methods with `:` (`go:SetActive(true)`). Kinds: `integer`, `number`,\n"
      "`string` (also byte arrays), `boolean`, `function`, `table`, `any`, a class name; `T?` may\n"
      "be nil, `T[]` is a sequence.\n\n";
  for (const ApiClass& c : classes) out += "- [" + c.name + "](#" + c.name + ")\n";
  for (const ApiClass& c : classes) {
    out += "\n## " + c.name + "\n\n";
    if (!c.base.empty()) out += "Base: [" + c.base + "](#" + c.base + ")\n\n";
    if (c.testOnly) out += "Only with the test kit (`hostwerk-player --test-kit` or `--test`).\n\n";
    if (c.members.empty()) {
      out += "No members of its own.\n";
      continue;
    }
    out += "| member | kind | parameters | result |\n|---|---|---|---|\n";
    for (const ApiMember& m : c.members) {
      const std::string name = "`" + m.name + "`";
      switch (m.kind) {
        case ApiMember::Kind::Property:
          out += "| " + name + " | property, " + (m.readable && m.writable ? "read and write" : m.writable ? "write only" : "read only") +
                 " | | " + m.type + " |\n";
          break;
        case ApiMember::Kind::Constant:
          out += "| " + name + " | constant | | " + m.type + " |\n";
          break;
        case ApiMember::Kind::Enum: {
          std::vector<std::string> values;
          for (auto& [k, v] : m.values) values.push_back("`" + k + "` = " + Number(v));
          out += "| " + name + " | enum | | " + Join(values, ", ") + " |\n";
          break;
        }
        case ApiMember::Kind::Script:
          out += "| " + name + " | " + KindText(m.kind) + " | | |\n";
          break;
        default:
          for (size_t i = 0; i < m.params.size(); ++i)
            out += "| " + name + " | " + KindText(m.kind) + " | " + Join(m.params[i], ", ") + " | " + m.results[i] + " |\n";
      }
    }
  }
  return out;
}

std::string ApiReference::LuaAnnotations(const std::vector<ApiClass>& classes) {
  std::string out = "---@meta\n-- Generated from the class registrations by `hostwerk-pack api`; do not edit by hand.\n";
  for (const ApiClass& c : classes) {
    out += "\n" + std::string(c.testOnly ? "-- Only with the test kit (hostwerk-player --test-kit or --test).\n" : "") +
           "---@class " + c.name + (c.base.empty() ? "" : " : " + c.base) + "\n";
    for (const ApiMember& m : c.members)
      if (m.kind == ApiMember::Kind::Property || m.kind == ApiMember::Kind::Constant)
        out += "---@field " + m.name + " " + LuaType(m.type) +
               (m.kind == ApiMember::Kind::Constant ? " constant"
                : m.writable && m.readable          ? ""
                : m.writable                        ? " write only"
                                                    : " read only") +
               "\n";
    out += c.name + " = {}\n";
    for (const ApiMember& m : c.members) {
      if (m.kind == ApiMember::Kind::Enum) {
        out += "\n---@enum " + c.name + "." + m.name + "\n" + c.name + "." + m.name + " = {\n";
        for (auto& [k, v] : m.values) out += "  " + k + " = " + Number(v) + ",\n";
        out += "}\n";
        continue;
      }
      const bool callable = m.kind == ApiMember::Kind::Static || m.kind == ApiMember::Kind::Method ||
                            m.kind == ApiMember::Kind::Constructor;
      if (m.kind == ApiMember::Kind::Script) {
        out += "\n" + c.name + "." + m.name + " = function(...) end\n";
        continue;
      }
      if (!callable || m.params.empty()) continue;
      out += "\n";
      for (size_t i = 1; i < m.params.size(); ++i) {
        std::vector<std::string> params = m.params[i];
        std::string sig = Signature(params);
        if (m.kind == ApiMember::Kind::Method) sig = Cat({"(self: ", c.name, params.empty() ? "" : ", ", sig.substr(1)});
        out += "---@overload fun" + sig + (m.results[i].empty() ? "" : ": " + m.results[i]) + "\n";
      }
      std::vector<std::string> names;
      for (size_t i = 0; i < m.params[0].size(); ++i) {
        out += Cat({"---@param p", std::to_string(i + 1), " ", LuaType(m.params[0][i]), "\n"});
        names.push_back(Cat({"p", std::to_string(i + 1)}));
      }
      if (!m.results[0].empty()) out += "---@return " + m.results[0] + "\n";
      out += "function " + c.name + (m.kind == ApiMember::Kind::Method ? ":" : ".") + m.name + "(" + Join(names, ", ") + ") end\n";
    }
  }
  return out;
}

}  // namespace script
