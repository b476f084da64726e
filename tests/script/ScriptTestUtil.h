#pragma once
// Helpers for tests that run Lua snippets in a real machine.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "script/LuaError.h"
#include "script/LuaState.h"

namespace scripttest {

// The first result of a snippet.
inline script::Value Eval(script::LuaState& vm, std::string_view code) {
  auto r = vm.DoString(code, "test");
  return r.empty() ? script::Value() : r.front();
}

inline std::string EvalString(script::LuaState& vm, std::string_view code) {
  script::Value v = Eval(vm, code);
  EXPECT_TRUE(v.IsString()) << code;
  return v.AsString();
}

inline double EvalNumber(script::LuaState& vm, std::string_view code) {
  script::Value v = Eval(vm, code);
  EXPECT_TRUE(v.IsNumber()) << code;
  return v.AsNumber();
}

inline bool EvalBool(script::LuaState& vm, std::string_view code) {
  script::Value v = Eval(vm, code);
  EXPECT_EQ(v.type(), script::Value::Type::Boolean) << code;
  return v.AsBool();
}

// The message of the error a snippet raises inside the script (caught there by pcall).
inline std::string ScriptError(script::LuaState& vm, std::string_view body) {
  std::string code = "local ok, err = pcall(function()\n" + std::string(body) +
                     "\nend)\nif ok then return '<no error>' end\nreturn tostring(err)";
  return EvalString(vm, code);
}

}  // namespace scripttest
