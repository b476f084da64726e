// References from the native side into scripts: function and table references, callbacks,
// errors crossing both ways, and references that outlive their machine.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/ClassBuilder.h"
#include "script/LuaState.h"
#include "tests/script/ScriptTestUtil.h"

using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalNumber;
using scripttest::EvalString;
using scripttest::ScriptError;

namespace refstest {

// Holds what scripts hand over, as components and loaders do.
struct Holder {
  // These are static, so whatever a script hands over stays referenced after the script returns,
  // until it is replaced or Reset runs.
  static std::function<int(int)> callback;
  static std::function<void()> onDone;
  static script::FunctionRef function;
  static script::LuaState* machine;
  static void Keep(std::function<int(int)> f) { callback = std::move(f); }
  static void KeepDone(std::function<void()> f) { onDone = std::move(f); }
  static void KeepFunction(script::FunctionRef f) { function = std::move(f); }
  // With nothing kept this gives -1. A callback whose machine is gone is not empty, so it is still
  // called and its error reaches the caller.
  static int Run(int v) { return callback ? callback(v) : -1; }
  static void Drop() { callback = nullptr; }
  // A test must set machine before a script calls this.
  static void CloseMachine() { machine->Close(); }
  // Calls f unchecked: an empty function throws std::bad_function_call, which
  // ErrorsCrossNestedCalls provokes by passing nil.
  static int CallBack(std::function<int(int)> f, int v) { return f(v); }
  static void Reset() {
    callback = nullptr;
    onDone = nullptr;
    function = {};
    machine = nullptr;
  }
};
std::function<int(int)> Holder::callback;
std::function<void()> Holder::onDone;
script::FunctionRef Holder::function;
script::LuaState* Holder::machine = nullptr;

}  // namespace refstest

using refstest::Holder;

HOSTWERK_BIND_AS(refstest::Holder, "Holder") {
  cls.method("Keep", &Holder::Keep)
      .method("KeepDone", &Holder::KeepDone)
      .method("KeepFunction", &Holder::KeepFunction)
      .method("Run", &Holder::Run)
      .method("Drop", &Holder::Drop)
      .method("CloseMachine", &Holder::CloseMachine)
      .method("CallBack", &Holder::CallBack);
}

namespace {

class RefsTest : public ::testing::Test {
 protected:
  // Runs before vm is destroyed, so the statics drop their references while the machine object
  // still exists and nothing leaks into the next test.
  void TearDown() override { Holder::Reset(); }
  script::LuaState vm;
};

TEST_F(RefsTest, FunctionReferenceCallsWithArgumentsAndResults) {
  Eval(vm, "function add(a, b) return a + b, 'sum' end");
  script::FunctionRef add = vm.GetFunction("add");
  ASSERT_TRUE(add.valid());
  // Call returns every result in order, here {5, "sum"}, while Invoke<int> below converts only the
  // first and ignores the text after it.
  auto r = add.Call({2, 3});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsNumber(), 5);
  EXPECT_EQ(r[1].AsString(), "sum");
  EXPECT_EQ(add.Invoke<int>(10, 20), 30);
  EXPECT_EQ(vm.GetFunction("add").Invoke<std::string>(1, 1), "2");  // Lua turns it into text
  EXPECT_THROW(add.Call({}), script::LuaError);  // nil + nil
}

TEST_F(RefsTest, TableReferenceReadsFunctionsAndTakesNativeValues) {
  Eval(vm, R"(
    Base = { Update = function(self, dt) self.ticks = (self.ticks or 0) + dt end }
    Base.__index = Base
    obj = setmetatable({ name = 'obj' }, Base)
  )");
  script::TableRef obj = vm.GetTable("obj");
  ASSERT_TRUE(obj.valid());
  script::FunctionRef update = obj.GetFunction("Update");  // found through the metatable
  ASSERT_TRUE(update.valid());
  // The reference is not bound to a table, so obj goes in explicitly as self. ticks starts as nil,
  // becomes 0 + 2 and then 2 + 3 = 5, stored in obj itself and not in Base.
  update.Invoke(obj, 2);
  update.Invoke(obj, 3);
  EXPECT_EQ(obj.Get("ticks").AsNumber(), 5);
  EXPECT_FALSE(obj.GetFunction("name").valid());  // not a function
  EXPECT_FALSE(obj.GetFunction("Missing").valid());

  obj.Set("count", 7);
  obj.Set("label", std::string("x"));
  obj.Set("cb", std::function<int(int)>([](int v) { return v * 3; }));
  // 7 + 2 * 3 = 13, so both the number and the native function work as ordinary fields.
  EXPECT_EQ(EvalNumber(vm, "return obj.count + obj.cb(2)"), 13);
  EXPECT_EQ(EvalString(vm, "return obj.label"), "x");
}

TEST_F(RefsTest, LuaErrorBecomesLuaErrorWithTraceback) {
  // The stack height before the errors; the comparison near the end shows that no failed call left
  // values behind.
  const int top = lua_gettop(vm.L());
  vm.DoString("local function inner() error('deep trouble') end\nfunction outer() inner() end",
              "chunky");
  script::FunctionRef outer = vm.GetFunction("outer");
  try {
    outer.Invoke();
    FAIL() << "no exception";
  } catch (const script::LuaError& e) {
    EXPECT_EQ(e.message(), "chunky:1: deep trouble");
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(e.traceback().rfind("stack traceback:", 0), 0u) << e.traceback();
    EXPECT_NE(e.traceback().find("chunky:1: in function 'inner'"), std::string::npos) << e.traceback();
    EXPECT_NE(e.traceback().find("chunky:2"), std::string::npos) << e.traceback();
  }
  // Non-text error values still give a message.
  Eval(vm, "function tbl() error({}) end");
  try {
    vm.GetFunction("tbl").Invoke();
    FAIL() << "no exception";
  } catch (const script::LuaError& e) {
    EXPECT_EQ(e.message(), "(error object is a table value)");
  }
  // An unfinished expression fails while compiling, before anything runs, and arrives as the same
  // exception type as a runtime error.
  EXPECT_THROW(vm.DoString("return 1 +", "bad"), script::LuaError);
  // The machine is usable after errors, with a clean stack.
  EXPECT_EQ(lua_gettop(vm.L()), top);
  EXPECT_EQ(EvalNumber(vm, "return 1 + 1"), 2);
}

TEST_F(RefsTest, ErrorsCrossNestedCalls) {
  // Lua -> C++ -> Lua -> error: the script sees the inner error's text.
  std::string err = ScriptError(vm, "Holder.CallBack(function(v) error('inner ' .. v) end, 5)");
  // Searched for and not compared whole, since error() puts the chunk position in front of the
  // text.
  EXPECT_NE(err.find("inner 5"), std::string::npos) << err;
  // C++ -> Lua -> C++ exception: the native caller gets a LuaError with the message.
  Eval(vm, "function callsNative() return Holder.CallBack(nil, 1) end");
  // nil arrives as an empty std::function, so the exception starts in CallBack, passes through the
  // script function and comes out of Invoke as a LuaError.
  try {
    vm.GetFunction("callsNative").Invoke();
    FAIL() << "no exception";
  } catch (const script::LuaError& e) {
    EXPECT_NE(e.message().find("bad_function_call"), std::string::npos) << e.message();
  }
}

TEST_F(RefsTest, ReleasingReferencesFreesTheScriptFunction) {
  // Counts are compared with this starting value, so references the machine may already hold do
  // not matter.
  size_t base = vm.ReferenceCount();
  // Weak values: probe can watch the function without keeping it alive, so probe[1] turns nil once
  // a collection finds no other holder.
  Eval(vm, "probe = setmetatable({}, { __mode = 'v' })");
  Eval(vm, "local f = function(v) return v + 1 end probe[1] = f Holder.Keep(f)");
  EXPECT_EQ(vm.ReferenceCount(), base + 1);
  EXPECT_EQ(Holder::Run(1), 2);
  std::function<int(int)> copy = Holder::callback;  // copies share one reference
  EXPECT_EQ(vm.ReferenceCount(), base + 1);
  // Empties only Holder's copy; the count stays at base + 1 because the local copy shares the
  // reference.
  Holder::Drop();
  EXPECT_EQ(vm.ReferenceCount(), base + 1);
  Eval(vm, "collectgarbage() collectgarbage()");
  EXPECT_TRUE(EvalBool(vm, "return probe[1] ~= nil"));  // still held by the copy
  // The last copy gives the reference back at once. The function itself goes only with the next
  // collection.
  copy = nullptr;
  EXPECT_EQ(vm.ReferenceCount(), base);
  Eval(vm, "collectgarbage() collectgarbage()");
  EXPECT_TRUE(EvalBool(vm, "return probe[1] == nil"));

  // An explicit release ends the reference for every copy.
  Eval(vm, "Holder.KeepFunction(function() return 1 end)");
  script::FunctionRef other = Holder::function;
  EXPECT_EQ(vm.ReferenceCount(), base + 1);
  // Release acts on the shared reference, so Holder::function turns invalid although it was not
  // touched. Assigning an empty value would let go of one copy only.
  other.Release();
  EXPECT_EQ(vm.ReferenceCount(), base);
  EXPECT_FALSE(Holder::function.valid());
  EXPECT_THROW(Holder::function.Invoke(), script::LuaError);
  Holder::function.Release();  // twice is harmless
  EXPECT_EQ(vm.ReferenceCount(), base);
}

TEST_F(RefsTest, NativeCallbacksAreCallableFromScripts) {
  vm.SetGlobal("triple", std::function<int(int)>([](int v) { return v * 3; }));
  EXPECT_EQ(EvalNumber(vm, "return triple(4)"), 12);
  EXPECT_EQ(ScriptError(vm, "return triple('x')"),
            "bad argument #1 to 'native callback' (number expected, got string)");
  vm.SetGlobal("thrower", std::function<void()>([] { throw std::runtime_error("native no"); }));
  // Compared whole: the native exception's text reaches the script with no chunk position in
  // front.
  EXPECT_EQ(ScriptError(vm, "thrower()"), "native no");
}

TEST_F(RefsTest, CallbackCalledFromInsideACoroutine) {
  Eval(vm, R"(
    co = coroutine.create(function()
      Holder.Keep(function(v) return v * 10 end)
      local r = Holder.Run(4)      -- native code calls back into the script from the coroutine
      coroutine.yield(r)
      return Holder.Run(5)
    end)
  )");
  // The first resume runs up to the yield and gives 4 * 10 = 40; the second continues after it and
  // gives 5 * 10 = 50. Each Run has returned before the coroutine yields or ends.
  EXPECT_EQ(EvalString(vm, "local ok, v = coroutine.resume(co) return tostring(ok) .. v"), "true40");
  EXPECT_EQ(EvalString(vm, "local ok, v = coroutine.resume(co) return tostring(ok) .. v"), "true50");
}

TEST_F(RefsTest, ReferencesOutliveTheirMachine) {
  Eval(vm, "function f() return 1 end t = {} Holder.Keep(function(v) return v end)");
  script::FunctionRef f = vm.GetFunction("f");
  script::TableRef t = vm.GetTable("t");
  // A second holder of the kept callback, so a callback is tested after Close as well as the
  // function and table references.
  std::function<int(int)> cb = Holder::callback;
  ASSERT_TRUE(f.valid() && t.valid());
  vm.Close();
  EXPECT_TRUE(vm.closed());
  EXPECT_FALSE(f.valid());
  EXPECT_FALSE(t.valid());
  // LUA_TNONE, not LUA_TNIL: a dead reference has no value at all.
  EXPECT_EQ(f.type(), LUA_TNONE);
  try {
    f.Invoke();
    FAIL() << "no exception";
  } catch (const script::LuaError& e) {
    EXPECT_EQ(e.message(), "call of a script function whose machine is closed");
  }
  EXPECT_THROW(cb(1), script::LuaError);
  // On a closed machine reads give an invalid reference or nil, while calls and writes throw.
  EXPECT_FALSE(t.GetFunction("x").valid());
  EXPECT_TRUE(t.Get("x").IsNil());
  EXPECT_THROW(t.Set("x", 1), script::LuaError);
  // Letting go of references must still work when there is no machine left to return them to.
  f.Release();
  cb = nullptr;
  Holder::Reset();
  EXPECT_THROW(vm.DoString("return 1"), script::LuaError);
  vm.Close();  // twice is harmless
}

TEST_F(RefsTest, ClosingFromInsideARunningCallWaitsForTheCallToEnd) {
  Holder::machine = &vm;
  Eval(vm, "function later() return 'alive' end");
  script::FunctionRef later = vm.GetFunction("later");
  // The script closes its own machine and goes on running until it returns.
  auto r = vm.DoString(R"(
    Holder.CloseMachine()
    local s = 0
    for i = 1, 10 do s = s + i end
    return s
  )");
  // 1 + 2 + ... + 10 = 55 proves that the loop after CloseMachine ran and its result still reached
  // the native caller.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].AsNumber(), 55);
  EXPECT_TRUE(vm.closed());
  EXPECT_FALSE(later.valid());
  EXPECT_THROW(later.Invoke(), script::LuaError);
}

TEST_F(RefsTest, MachineDestroyedWhileReferencesAndObjectsLive) {
  // On the heap, so the test can destroy it while g and the kept callback live; the fixture's own
  // vm takes no part.
  auto machine = std::make_unique<script::LuaState>();
  scripttest::Eval(*machine, "function g() return 2 end Holder.Keep(function(v) return v end)");
  script::FunctionRef g = machine->GetFunction("g");
  machine.reset();
  EXPECT_FALSE(g.valid());
  // The callback is still set, so Run calls it and throws; -1 would mean the callback had been
  // lost.
  EXPECT_THROW(Holder::Run(1), script::LuaError);
  Holder::Drop();
}

}  // namespace
