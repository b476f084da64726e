/*
 * Keeps one table of shaders by name for the process, filled with the built-in ones when it is
 * first asked for. Find and Register both go through that table, and nothing here removes an
 * entry, so the pointers they return can be kept.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(Shader, Object);

namespace {
using Table = std::map<std::string, std::unique_ptr<Shader>, std::less<>>;

// Returns the table it was given, so that shaders() can allocate and fill it in a single static
// initialiser, which runs once.
Table& BuiltIns(Table& t) {
  struct Def {
    const char* name;
    std::vector<std::string> props;
  };
  const Def defs[] = {
      {"Standard", {"_Color", "_MainTex", "_BumpMap", "_EmissionColor", "_Glossiness", "_Metallic"}},
      {"Diffuse", {"_Color", "_MainTex"}},
      {"Legacy Shaders/Diffuse", {"_Color", "_MainTex"}},
      {"Legacy Shaders/Transparent/Diffuse", {"_Color", "_MainTex"}},
      {"Mobile/Diffuse", {"_MainTex"}},
      {"Mobile/Unlit (Supports Lightmap)", {"_MainTex"}},
      {"Unlit/Color", {"_Color"}},
      {"Unlit/Texture", {"_MainTex"}},
      {"Unlit/Transparent", {"_MainTex"}},
      {"Unlit/Transparent Cutout", {"_MainTex", "_Cutoff"}},
      {"Particles/Additive", {"_TintColor", "_MainTex"}},
      {"Particles/Alpha Blended", {"_TintColor", "_MainTex"}},
      {"Sprites/Default", {"_MainTex", "_Color"}},
      {"UI/Default", {"_MainTex", "_Color"}},
      {"Projector/Multiply", {"_ShadowTex", "ShadowMatrix"}},
  };
  for (const Def& d : defs) t.emplace(d.name, std::make_unique<Shader>(d.name, d.props));
  return t;
}

// Never destroyed: shaders are engine objects, and the object table may be gone at exit.
Table& shaders() {
  static Table& t = BuiltIns(*new Table);
  return t;
}
}  // namespace

Shader::Shader(std::string name, std::vector<std::string> properties)
    : Object(std::move(name)), properties_(std::move(properties)) {}

// The table's transparent comparison lets a string_view be looked up without building a string.
// Names must match exactly, including case.
Shader* Shader::Find(std::string_view name) {
  auto& t = shaders();
  auto it = t.find(name);
  return it == t.end() ? nullptr : it->second.get();
}

// For a name already known the first property list stands and the one passed here is ignored.
Shader* Shader::Register(std::string name, std::vector<std::string> properties) {
  if (Shader* s = Find(name)) return s;
  auto& t = shaders();
  // The key needs its own copy because the shader's constructor takes over the name within the
  // same emplace call.
  auto key = name;
  auto it = t.emplace(std::move(key), std::make_unique<Shader>(std::move(name), std::move(properties))).first;
  return it->second.get();
}

// The names come in the map's sorted order, not in the order of registration.
std::vector<std::string> Shader::KnownNames() {
  std::vector<std::string> out;
  for (auto& [n, s] : shaders()) out.push_back(n);
  return out;
}

bool Shader::DeclaresProperty(std::string_view name) const {
  return std::find(properties_.begin(), properties_.end(), name) != properties_.end();
}

}  // namespace engine
