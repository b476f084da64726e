#pragma once
// Process-wide description of a bound class: its script name, its base and how a pointer to it
// becomes a pointer to the base. One per C++ type, constant-initialised so that registrations
// in any translation unit may use it during static initialisation.
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace script {

// Who sees a bound class: every machine, or only machines made with the test kit on. The one
// flag a binding states beside its class: HOSTWERK_WRAP(Curve, script::TestOnly) { ... }.
enum class Visibility : uint8_t { Everywhere, TestOnly };
inline constexpr Visibility TestOnly = Visibility::TestOnly;

enum class ClassKind : uint8_t {
  Plain,   // held by std::shared_ptr (or never instantiated: a static class)
  Engine,  // derived from engine::Object, held weakly
  Value,   // copied into a script table
};

struct ClassInfo {
  constexpr explicit ClassInfo(const std::type_info* t) : type(t) {}

  const std::type_info* type;
  const char* name = nullptr;  // the script-visible name; null until registered
  ClassKind kind = ClassKind::Plain;
  const ClassInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;  // pointer to this class -> pointer to `base`
  int id = -1;                       // dense index, assigned at registration
  // Made only in machines of a host that runs with the test kit (Binding::SetTestKit); a
  // device build never shows the class to scripts.
  bool testOnly = false;

  bool bound() const { return id >= 0; }
  // Steps from this class up to `other`; -1 when `other` is not this class or a base of it.
  int Distance(const ClassInfo* other) const {
    int d = 0;
    for (const ClassInfo* c = this; c; c = c->base, ++d)
      if (c == other) return d;
    return -1;
  }
  bool IsA(const ClassInfo* other) const { return this == other || Distance(other) >= 0; }
  // Converts `p`, a pointer to this class, to a pointer to `target` (a base).
  void* CastTo(void* p, const ClassInfo* target) const {
    for (const ClassInfo* c = this; c != target; c = c->base) p = c->toBase(p);
    return p;
  }
};

template <class T>
inline constinit ClassInfo kClassInfo{&typeid(T)};

template <class T>
constexpr ClassInfo* ClassOf() {
  return &kClassInfo<std::remove_cv_t<T>>;
}

}  // namespace script
