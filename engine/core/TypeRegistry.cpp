#include "engine/core/TypeRegistry.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, TypeInfo, std::less<>>& types() {
  static std::map<std::string, TypeInfo, std::less<>> t;
  return t;
}
}  // namespace

bool TypeRegistry::Register(TypeInfo info) {
  auto name = info.name;
  types()[name] = std::move(info);
  return true;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& t = types();
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

bool TypeRegistry::IsA(std::string_view name, std::string_view base) {
  for (int guard = 0; guard < 64 && !name.empty(); ++guard) {
    if (name == base) return true;
    const TypeInfo* info = Find(name);
    if (!info) return false;
    name = info->base;
  }
  return false;
}

std::vector<const FieldInfo*> TypeRegistry::Fields(std::string_view name) {
  std::vector<const TypeInfo*> chain;
  for (int guard = 0; guard < 64 && !name.empty(); ++guard) {
    const TypeInfo* info = Find(name);
    if (!info) break;
    chain.push_back(info);
    name = info->base;
  }
  std::vector<const FieldInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields) out.push_back(&f);
  return out;
}

std::vector<std::string> TypeRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [n, i] : types()) out.push_back(n);
  return out;
}

}  // namespace engine
