#pragma once
// The registry of class binders. Each bound class registers a binder function once, from its
// own .cpp (see HOSTWERK_BIND in ClassBuilder.h); every new machine runs all of them.
#include <string_view>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

#include "script/ClassInfo.h"

namespace script {

class Binding {
 public:
  using Runner = void (*)(lua_State* L, int record, void (*fn)());
  struct Binder {
    ClassInfo* cls;
    Runner run;     // makes the typed builder and calls `fn` with it
    void (*fn)();   // the binder, type-erased
  };

  // Adds a binder for `cls` under `name`. A class may have several binders (they add to one
  // another); the first gives the class its id. A binder marked TestOnly makes the class a
  // test-only one.
  static bool Register(ClassInfo* cls, const char* name, ClassKind kind, Runner run, void (*fn)(),
                       Visibility visibility = Visibility::Everywhere);

  // Makes every registered class in the machine `L`: globals, metatables, members, bases. The
  // test-only classes only while the test kit is on.
  static void BindAll(lua_State* L);

  // The test kit: machines made while it is on also get the test-only classes (the global
  // TestKit among them). Off by default and after engine::ProcessState::ResetAll().
  static void SetTestKit(bool on);
  static bool TestKit();
  // Whether the class was made in the machine `L` (a test-only class may not be).
  static bool MadeIn(lua_State* L, const ClassInfo* cls);

  static const ClassInfo* FindByType(const std::type_info& type);
  static const ClassInfo* FindByName(std::string_view name);
  static const std::vector<ClassInfo*>& Classes();  // by id

 private:
  static std::vector<Binder>& Binders();
};

}  // namespace script
