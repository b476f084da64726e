// pb.load and the library's place in the machine.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/script/ScriptTestUtil.h"
#include "tests/script/pb/PbFixture.h"

namespace {

using scripttest::EvalBool;
using scripttest::EvalString;

// Exercises loading serialized descriptor sets into Lua machines: which sets are accepted, what a
// refusal reports, and that it leaves the known types as they were. Schemas are parsed from short
// texts, serialized, and placed in a machine as globals by this helper, with an explicit length so
// that zero bytes survive. Scripts pass them to pb.load, which returns false and a reason instead
// of raising, then probe the result with pb.type or an encode and decode.
void SetBytes(script::LuaState& vm, const char* name, const std::string& bytes) {
  lua_pushlstring(vm.L(), bytes.data(), bytes.size());
  lua_setglobal(vm.L(), name);
}

const char* kCommon = "syntax = \"proto3\"; package c; message Id { int64 v = 1; }";
// The import is matched by file name, so the other schema must be parsed under exactly
// common.proto.
const char* kUser = "syntax = \"proto3\"; package u; import \"common.proto\"; message User { c.Id id = 1; }";

TEST(PbLoad, SetsLoadInAnyOrderAndTheSameFileTwiceIsHarmless) {
  script::LuaState vm;
  auto common = pbtest::Parse("common.proto", kCommon);
  auto user = pbtest::Parse("user.proto", kUser);
  SetBytes(vm, "both", pbtest::SetOf({user, common}));  // the importer first
  SetBytes(vm, "again", pbtest::SetOf({common}));
  // The asserts turn a false result from pb.load into a script error, which would otherwise pass
  // unnoticed. Getting 42 back through User and Id shows that the import was resolved across
  // files.
  EXPECT_TRUE(EvalBool(vm, R"(
    local pb = require "pb"
    assert(pb.load(both))
    assert(pb.load(again))
    local m = pb.decode("u.User", pb.encode("u.User", {id = {v = 42}}))
    return m.id.v == 42)"));
}

TEST(PbLoad, AFailedLoadSaysWhyAndChangesNothing) {
  script::LuaState vm;
  auto common = pbtest::Parse("common.proto", kCommon);
  auto user = pbtest::Parse("user.proto", kUser);
  auto otherCommon = pbtest::Parse("common.proto", "syntax = \"proto3\"; package c; message Other {}");
  auto clash = pbtest::Parse("clash.proto", "syntax = \"proto3\"; package c; message Id {}");
  auto extra = pbtest::Parse("extra.proto", "syntax = \"proto3\"; package x; message Extra {}");
  SetBytes(vm, "common", pbtest::SetOf({common}));
  // The valid extra file comes first in this set and in the bad sets below. A loader that added
  // files one by one would leave x.Extra behind when it reached the bad one, and the checks after
  // each load look for that.
  SetBytes(vm, "missingImport", pbtest::SetOf({extra, user}));
  SetBytes(vm, "sameName", pbtest::SetOf({extra, otherCommon}));
  SetBytes(vm, "sameSymbol", pbtest::SetOf({extra, clash}));
  SetBytes(vm, "twice", pbtest::SetOf({extra, extra}));
  struct Case {
    // Inserted into the script as a Lua expression, so a case can name a global, quote a string or
    // append a byte.
    const char* set;
    const char* error;
  };
  // These run before common.proto is loaded; with it present, the missing import would resolve and
  // the first case would succeed.
  const Case cases[] = {
      {"missingImport", "unknown dependency: 'user.proto' imports 'common.proto', which is not loaded"},
      {"'not a descriptor set'", "bad bytes: not a serialized descriptor set"},
      {"common .. '\\255'", "bad bytes: not a serialized descriptor set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(EvalString(vm, std::string("local ok, err = require('pb').load(") + c.set +
                                 ") return tostring(ok) .. ': ' .. tostring(err)"),
              std::string("false: ") + c.error);
    EXPECT_TRUE(EvalBool(vm, "return require('pb').type('x.Extra') == nil"));
  }
  EXPECT_TRUE(EvalBool(vm, "return (require('pb').load(common))"));
  // The first two need common.proto already loaded to have something to clash with: one reuses its
  // file name with other content, the other defines c.Id from a different file.
  const Case afterCommon[] = {
      {"sameName", "duplicate name: a different file 'common.proto' is already loaded"},
      {"sameSymbol", "\"c.Id\" is already defined"},
      {"twice", "duplicate name: file 'extra.proto' twice in the set"},
  };
  for (const Case& c : afterCommon) {
    SCOPED_TRACE(c.set);
    std::string r = EvalString(vm, std::string("local ok, err = require('pb').load(") + c.set +
                                       ") return tostring(ok) .. ': ' .. tostring(err)");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.rfind("false: ", 0), 0u) << r;
    EXPECT_NE(r.find(c.error), std::string::npos) << r;
    // The field v tells the definitions apart: the clashing Id has no fields, so encoding v would
    // fail if it had replaced the first one.
    EXPECT_TRUE(EvalBool(vm, R"(
      local pb = require "pb"
      return pb.type("x.Extra") == nil and pb.type("c.Other") == nil and
        pb.decode("c.Id", pb.encode("c.Id", {v = 1})).v == 1)"));
  }
}

// Loading into one machine must not show in another that is alive at the same time, which a
// process-wide type registry would break.
TEST(PbLoad, EachMachineHasItsOwnTypes) {
  script::LuaState first;
  script::LuaState second;
  SetBytes(first, "common", pbtest::SetOf({pbtest::Parse("common.proto", kCommon)}));
  EXPECT_TRUE(EvalBool(first, "return (require('pb').load(common))"));
  EXPECT_TRUE(EvalBool(first, "return require('pb').type('c.Id') == 'c.Id'"));
  EXPECT_TRUE(EvalBool(second, "return require('pb').type('c.Id') == nil"));
}

TEST(PbLoad, OpenedFirstUnderItsNameWithoutTheAbsenceWarning) {
  // Declared before the machine so that it also captures what is logged while the machine starts.
  engine::LogCapture log;
  script::LuaState vm;
  EXPECT_TRUE(EvalBool(vm, R"(
    local pb = require "pb"
    return pb == package.loaded.pb and type(pb.encode) == "function" and
      type(pb.decode) == "function" and type(pb.load) == "function")"));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"pb\" is unavailable"), 0u);
}

}  // namespace
