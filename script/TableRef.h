#pragma once
// A reference to a script table: read its fields (a function, any value) and set them to
// native values. Reads and writes honour the table's metatable and run protected: a script
// error in a metamethod becomes a LuaError.
#include <string_view>

#include "script/FunctionRef.h"
#include "script/LuaRef.h"
#include "script/Stack.h"
#include "script/Value.h"

namespace script {

class TableRef : public LuaRef {
 public:
  TableRef() = default;
  // References the table at `idx`; any other value makes an empty reference.
  TableRef(lua_State* L, int idx);

  // The function stored under `key`; an empty reference when the field is not a function.
  FunctionRef GetFunction(std::string_view key) const;
  Value Get(std::string_view key) const;
  // Sets `key` to a native value (an object, a number, a callback...).
  template <class T>
  void Set(std::string_view key, const T& value) const {
    SetTop(key, [&](lua_State* L) { script::Push(L, value); });
  }

 private:
  void SetTop(std::string_view key, const std::function<void(lua_State*)>& pushValue) const;
};

inline int Stack<TableRef>::push(lua_State* L, const TableRef& v) {
  v.Push(L);
  return 1;
}

}  // namespace script
