// The machine: native libraries, the pluggable loader behind require and DoFile, and lookup of
// functions and tables by dotted name.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>

#include "script/LuaState.h"
#include "support/TempDir.h"
#include "tests/script/ScriptTestUtil.h"

using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalNumber;
using scripttest::EvalString;
using scripttest::ScriptError;

namespace {

TEST(LuaStateTest, NativeLibrariesArePresent) {
  script::LuaState vm;
  EXPECT_EQ(EvalString(vm, "local cjson = require('cjson') return cjson.encode({ a = { 1, 2 } })"),
            "{\"a\":[1,2]}");
  // Lua counts from 1, so [2] is the middle element, 2.5.
  EXPECT_EQ(EvalNumber(vm, "return require('cjson').decode('[1, 2.5, 3]')[2]"), 2.5);
  // The safe variant returns nil and a message instead of raising.
  EXPECT_EQ(EvalString(vm, R"(
    local safe = require('cjson.safe')
    local v, err = safe.decode('{broken')
    return tostring(v) .. '|' .. type(err)
  )"), "nil|string");
  EXPECT_NE(ScriptError(vm, "require('cjson').decode('{broken')"), "<no error>");
  // match returns the position after the match: the digits fill positions 1 to 3, so the result is
  // 4.
  EXPECT_EQ(EvalNumber(vm, "local lpeg = require('lpeg') return lpeg.match(lpeg.R('09')^1, '123ab')"), 4);
  EXPECT_EQ(EvalNumber(vm, "return require('bit').band(0xff, 0x0f)"), 15);
  // Here bit is used as a global, without require: 1 shifted left by 4 is 16.
  EXPECT_EQ(EvalNumber(vm, "return bit.lshift(1, 4)"), 16);
  EXPECT_EQ(EvalString(vm, "local s = require('socket.core') return type(s.gettime) .. type(s.tcp)"),
            "functionfunction");
  // The jit table exists in LuaJIT and not in plain Lua, so this also pins down the kind of
  // machine.
  EXPECT_TRUE(EvalBool(vm, "return type(string.format) == 'function' and type(jit) == 'table'"));
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads the fixture at the time of each call, so tests can add to files after SetUp
    // and the next request sees the change.
    vm.SetLoader([this](const std::string& name) -> std::optional<std::string> {
      // Recorded before the lookup, so names that are missing or make the loader throw are counted
      // too.
      asked.push_back(name);
      if (name == "explode") throw std::runtime_error("loader broke");
      auto it = files.find(name);
      // No value means there is no such script; an empty string would be a script with nothing in
      // it.
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
  script::LuaState vm;
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
};

TEST_F(LoaderTest, RequireReadsThroughTheLoader) {
  // M_count is a global that survives the run, so a second run of this script would report loaded
  // = 2. Getting 1 twice shows that it ran once.
  files["logic/battle"] = "local M = { loaded = (M_count or 0) + 1 } M_count = M.loaded return M";
  EXPECT_EQ(EvalNumber(vm, "return require('logic.battle').loaded"), 1);
  EXPECT_EQ(EvalNumber(vm, "return require('logic.battle').loaded"), 1);  // cached by require
  // The dot in the module name becomes a slash before the loader is asked, and the cached second
  // require does not ask again.
  EXPECT_EQ(asked, std::vector<std::string>{"logic/battle"});
  // The native modules are found before the loader is asked.
  Eval(vm, "require('cjson')");
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(LoaderTest, RequireFailuresAreScriptErrors) {
  std::string missing = ScriptError(vm, "require('nowhere')");
  EXPECT_NE(missing.find("module 'nowhere' not found"), std::string::npos) << missing;
  EXPECT_NE(missing.find("no script 'nowhere' in the script loader"), std::string::npos) << missing;

  // The assignment has no value, so the loader finds the script but compiling it fails. The error
  // then names both the module and the line.
  files["broken"] = "local x = ";
  std::string syntax = ScriptError(vm, "require('broken')");
  EXPECT_NE(syntax.find("error loading module 'broken'"), std::string::npos) << syntax;
  EXPECT_NE(syntax.find("broken:1:"), std::string::npos) << syntax;

  // The loader's own exception text arrives whole, without the "error loading module" wording that
  // a syntax error gets.
  EXPECT_EQ(ScriptError(vm, "require('explode')"), "loader broke");
}

TEST_F(LoaderTest, DoFileRunsTheLoadersBytes) {
  // The script both sets a global and returns two values: DoFile hands back the values, and the
  // global stays for later calls.
  files["Main"] = "Main = { main = function() return 'started' end } return 1, 'two'";
  auto r = vm.DoFile("Main");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsNumber(), 1);
  EXPECT_EQ(r[1].AsString(), "two");
  EXPECT_EQ(EvalString(vm, "return Main.main()"), "started");

  try {
    vm.DoFile("Absent");
    FAIL() << "no exception";
  } catch (const script::LuaError& e) {
    EXPECT_EQ(e.message(), "cannot open Absent: no script 'Absent' in the script loader");
  }
  files["Fails"] = "\nerror('at load')";
  try {
    vm.DoFile("Fails");
    FAIL() << "no exception";
  } catch (const script::LuaError& e) {
    EXPECT_EQ(e.message(), "Fails:2: at load");
    EXPECT_NE(e.traceback().find("Fails:2"), std::string::npos);
  }
}

TEST(LuaStateTest, WithoutALoaderNothingIsFound) {
  script::LuaState vm;
  // DoFile throws to native code, while require raises an error inside the script that names the
  // absent loader.
  EXPECT_THROW(vm.DoFile("Main"), script::LuaError);
  EXPECT_NE(ScriptError(vm, "require('Main')").find("no script loader"), std::string::npos);
}

class DottedLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proxy and Deep are empty themselves and answer only through __index. They differ in where
    // that step falls in a dotted name: at the last field for Proxy.hidden, on the way for
    // Deep.Inner.h.
    Eval(vm, R"(
      function f() return 'global f' end
      Main = { main = function() return 'main' end, number = 5 }
      A = { B = { g = function() return 'A.B.g' end } }
      Proxy = setmetatable({}, { __index = { hidden = function() return 'hidden' end } })
      Deep = setmetatable({}, { __index = { Inner = { h = function() return 'h' end } } })
    )");
  }
  script::LuaState vm;
};

TEST_F(DottedLookupTest, FindsFunctionsByDottedName) {
  struct Case {
    const char* name;
    // Also the text the function returns, so a hit proves that the right function was found and
    // not just some function.
    const char* result;  // null: missing
  } cases[] = {
      {"_G.f", "global f"},
      {"f", "global f"},
      {"Main.main", "main"},
      {"A.B.g", "A.B.g"},
      {"_G.Main.main", "main"},
      {"Deep.Inner.h", "h"},     // tables on the way may come from metamethods
      {"Proxy.hidden", nullptr},  // the last field is read without them
      {"Main.number", nullptr},   // not a function
      {"Main.absent", nullptr},
      {"Absent.main", nullptr},
      {"Main.number.x", nullptr},
      {"A..g", nullptr},
      {"", nullptr},
      {"Main.", nullptr},
      {"_G", nullptr},
  };
  // Each name goes through both GetFunction and CallFunction, which must agree. A missing name
  // gives an invalid reference from one and no value from the other, without an exception, even
  // for malformed names such as "A..g" or "Main.".
  for (const auto& c : cases) {
    script::FunctionRef fn = vm.GetFunction(c.name);
    if (!c.result) {
      EXPECT_FALSE(fn.valid()) << c.name;
      EXPECT_FALSE(vm.CallFunction(c.name).has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(fn.valid()) << c.name;
    auto r = vm.CallFunction(c.name);
    ASSERT_TRUE(r.has_value()) << c.name;
    EXPECT_EQ(r->at(0).AsString(), c.result) << c.name;
  }
}

TEST_F(DottedLookupTest, GlobalNameWinsEvenWhenTheGlobalIsReplaced) {
  // This clears only the field called _G; the table of globals lives on. The lookup must therefore
  // resolve a leading _G itself and not by reading that field.
  Eval(vm, "_G = nil");
  EXPECT_TRUE(vm.GetFunction("_G.f").valid());
  EXPECT_TRUE(vm.GetTable("_G").valid());
}

TEST_F(DottedLookupTest, FindsTablesByDottedName) {
  EXPECT_TRUE(vm.GetTable("A.B").valid());
  EXPECT_TRUE(vm.GetTable("_G").valid());
  EXPECT_EQ(vm.GetTable("Main").Get("number").AsNumber(), 5);
  // number holds 5, so the path exists but does not end in a table, and the result is invalid just
  // as for an unknown name.
  EXPECT_FALSE(vm.GetTable("Main.number").valid());
  EXPECT_FALSE(vm.GetTable("Nope").valid());
}

TEST_F(DottedLookupTest, ErrorsInMetamethodsOnTheWayBecomeLuaErrors) {
  Eval(vm, "Trap = setmetatable({}, { __index = function() error('trapped') end })");
  // Trap has no field X, so the step to X runs __index, which raises. Unlike a missing name, this
  // throws.
  EXPECT_THROW(vm.GetFunction("Trap.X.f"), script::LuaError);
  // The machine still runs scripts after the failed lookup.
  EXPECT_EQ(EvalNumber(vm, "return 3"), 3);
}

TEST_F(DottedLookupTest, CallFunctionPassesArgumentsAndResults) {
  Eval(vm, "Net = { OnSocket = function(id, data) return id * 2, data .. '!' end }");
  std::vector<script::Value> args = {21, "hi"};
  auto r = vm.CallFunction("Net.OnSocket", args);
  // A value here means the function was found; how many results it returned is a separate matter,
  // read from the vector's size.
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 2u);
  // 21 * 2 = 42 and 'hi' .. '!' show that both arguments arrived in order and with their types.
  EXPECT_EQ(r->at(0).AsNumber(), 42);
  EXPECT_EQ(r->at(1).AsString(), "hi!");
}

}  // namespace

namespace {

// Scripts come from the loader only: a stray X.lua in the current folder, the system's Lua
// folders and native modules on disk are never searched, and dofile/loadfile read through the
// loader too.
TEST_F(LoaderTest, NothingButTheLoaderIsSearched) {
  TempDir here;
  here.Write("stray.lua", "return 'from the current folder'");
  here.Write("Main.lua", "return 'from the current folder'");
  // The current folder belongs to the whole process, so it is saved here and put back before the
  // results are checked.
  const std::filesystem::path before = std::filesystem::current_path();
  // Without this step the stray files would be out of reach anyway, and the failures below would
  // prove nothing.
  std::filesystem::current_path(here.path());
  const std::string stray = ScriptError(vm, "require('stray')");
  const std::string socket = ScriptError(vm, "require('socket')");  // socket.lua of the system's folders
  const std::string doStray = ScriptError(vm, "dofile('stray.lua')");
  // The disk's Main.lua returns a different text, so the result tells which source was read.
  files["Main"] = "return 'from the loader'";
  const std::string viaDofile = EvalString(vm, "return dofile('Main')");
  const std::string viaLoadfile = EvalString(vm, "return loadfile('Main')()");
  // loadfile returns nil and a message, where dofile raises the same message as an error.
  const std::string loadMissing = EvalString(vm, "local f, err = loadfile('stray.lua') return tostring(f) .. ' ' .. err");
  std::filesystem::current_path(before);

  EXPECT_NE(stray.find("module 'stray' not found"), std::string::npos) << stray;
  // Lua's own file search lists each path it tried in the error, so a missing "./stray.lua" shows
  // that the current folder was not searched.
  EXPECT_EQ(stray.find("./stray.lua"), std::string::npos) << stray;
  EXPECT_NE(socket.find("module 'socket' not found"), std::string::npos) << socket;
  EXPECT_NE(doStray.find("cannot open stray.lua: no script 'stray.lua' in the script loader"), std::string::npos) << doStray;
  EXPECT_EQ(viaDofile, "from the loader");
  EXPECT_EQ(viaLoadfile, "from the loader");
  EXPECT_EQ(loadMissing, "nil cannot open stray.lua: no script 'stray.lua' in the script loader");
  // The native modules that are linked in still load.
  EXPECT_EQ(EvalString(vm, "return type(require('socket.core'))"), "table");
}

TEST(LoaderWhere, AMissingScriptSaysWhereTheLoaderLooked) {
  script::LuaState vm;
  // The second function only describes the place for the error text. It gets the name already
  // turned into logic/battle, and its answer appears in the brackets after "looked for".
  vm.SetLoader([](const std::string&) { return std::nullopt; },
               [](const std::string& name) { return "the asset " + name + ".lua.bytes of lua.orbis3d"; });
  const std::string missing = ScriptError(vm, "require('logic.battle')");
  EXPECT_NE(missing.find("no script 'logic/battle' in the script loader (looked for the asset logic/battle.lua.bytes of lua.orbis3d)"),
            std::string::npos)
      << missing;
}

}  // namespace
