/*
 * Indexes the class entries by name and by C++ type. Registration fills both maps through Enter;
 * name lookups serve components only, and walk the base pointers to answer derivation and field
 * queries. Types that never registered get a name built on demand and cached under a mutex.
 */
#include "engine/core/TypeRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Object.h"

namespace engine {
namespace {

// Filled during static initialisation, read-only afterwards.
std::map<std::string, const TypeInfo*, std::less<>>& byName() {
  // Built on the first call, so a registration in any source file finds it ready whatever the
  // order of static initialisation. The std::less<> comparator allows lookup by string_view
  // without making a string.
  static std::map<std::string, const TypeInfo*, std::less<>> m;
  return m;
}
std::unordered_map<std::type_index, const TypeInfo*>& byType() {
  static std::unordered_map<std::type_index, const TypeInfo*> m;
  return m;
}

// Names of classes that never registered, made on first use from any thread.
std::mutex fallbackMutex;
std::unordered_map<std::type_index, std::unique_ptr<std::string>>& fallbackNames() {
  static std::unordered_map<std::type_index, std::unique_ptr<std::string>> m;
  return m;
}

std::string ShortName(const std::type_info& type) {
  int status = 0;
  // Returns a malloc'ed buffer, or null on failure, in which case the raw name is used; free
  // accepts both.
  char* full = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && full ? full : type.name();
  std::free(full);
  // "ns::(anonymous namespace)::Foo" -> "Foo"; template arguments are kept as written.
  size_t depth = 0, cut = 0;
  // Only a "::" outside brackets moves the cut: "a::B<c::D>" cuts at 3 and gives "B<c::D>".
  for (size_t i = 0; i < name.size(); ++i) {
    char ch = name[i];
    if (ch == '<' || ch == '(') ++depth;
    if ((ch == '>' || ch == ')') && depth > 0) --depth;
    if (depth == 0 && ch == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
  }
  return name.substr(cut);
}

}  // namespace

bool TypeRegistry::Enter(TypeInfo& e, const char* name) {
  // Registering the same type again under the same name passes; a second name for it throws, as
  // does one name for two types.
  if (e.registered() && e.name != name)
    throw std::logic_error(std::string("the class ") + e.name + " registers again as " + name);
  e.name = name;
  auto [it, added] = byName().emplace(e.name, &e);
  if (!added && it->second != &e)
    throw std::logic_error(std::string("two engine classes register the name ") + name);
  byType()[std::type_index(*e.type)] = &e;
  return true;
}

bool TypeRegistry::RegisterRoot() {
  TypeInfo& e = Entry<Object>();
  return Enter(e, "Object");
}

const TypeInfo* TypeRegistry::Of(const std::type_info& type) {
  auto& m = byType();
  auto it = m.find(std::type_index(type));
  return it == m.end() ? nullptr : it->second;
}

const char* TypeRegistry::NameOf(const std::type_info& type) {
  if (const TypeInfo* e = Of(type)) return e->name.c_str();
  std::lock_guard<std::mutex> lock(fallbackMutex);
  // Entries are never erased, so the returned text pointer stays valid.
  auto& slot = fallbackNames()[std::type_index(type)];
  if (!slot) slot = std::make_unique<std::string>(ShortName(type));
  return slot->c_str();
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& m = byName();
  auto it = m.find(name);
  // Registered classes that are not components, Object included, count as not found.
  return it == m.end() || !it->second->component ? nullptr : it->second;
}

bool TypeRegistry::IsA(std::string_view name, std::string_view base) {
  if (name == base) return true;
  // The walk stops at the first entry that is not a component, so asking for "Object" as the base
  // of a component gives false. Equal names were accepted above without a lookup, even
  // unregistered ones.
  for (const TypeInfo* e = Find(name); e && e->component; e = e->base)
    if (e->name == base) return true;
  return false;
}

std::vector<const FieldInfo*> TypeRegistry::Fields(std::string_view name) {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* e = Find(name); e && e->component; e = e->base) chain.push_back(e);
  std::vector<const FieldInfo*> out;
  // The chain was gathered from the class upwards, so reading it backwards puts the base's fields
  // first. The pointers refer into the entries themselves.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields) out.push_back(&f);
  return out;
}

std::vector<std::string> TypeRegistry::Names() {
  std::vector<std::string> out;
  // The map is sorted, so the names come out in order; abstract components are listed too.
  for (auto& [n, e] : byName())
    if (e->component) out.push_back(n);
  return out;
}

}  // namespace engine
