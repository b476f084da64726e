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
  // another); the first gives the class its id.
  static bool Register(ClassInfo* cls, const char* name, ClassKind kind, Runner run, void (*fn)());

  // Makes every registered class in the machine `L`: globals, metatables, members, bases.
  static void BindAll(lua_State* L);

  static const ClassInfo* FindByType(const std::type_info& type);
  static const ClassInfo* FindByName(std::string_view name);
  static const std::vector<ClassInfo*>& Classes();  // by id

 private:
  static std::vector<Binder>& Binders();
};

}  // namespace script
