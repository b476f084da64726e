#include "script/VmCore.h"

#include <cstdlib>

#include "script/LuaError.h"
#include "script/UncaughtErrors.h"

namespace script::detail {

void* Allocate(void*, void* ptr, size_t, size_t nsize) {
  if (nsize == 0) {
    std::free(ptr);
    return nullptr;
  }
  return std::realloc(ptr, nsize);
}

void VmCore::RequestClose() {
  if (link) link->core = nullptr;  // references go dead now, even while calls still run
  if (depth == 0)
    Finish();
  else
    closePending = true;
}

void VmCore::Finish() {
  lua_State* s = L;
  L = nullptr;
  if (s) lua_close(s);  // runs the finalizers: the script's shares of native objects go
  delete this;
}

void ThrowCallError(lua_State* L) {
  std::string text;
  if (const char* s = lua_tostring(L, -1))
    text = s;
  else
    text = "(error object is not a string)";
  lua_pop(L, 1);
  // The outermost call: the error is the host's now, not a calling script's.
  if (CoreOf(L)->depth == 1) UncaughtErrors::Note(text);
  throw LuaError(text);
}

}  // namespace script::detail
