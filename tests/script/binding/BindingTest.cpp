// Class binding seen from scripts: overload choice, conversions, read-only members, engine
// objects (identity, destruction, hierarchy), plain objects and value types.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/LuaState.h"
#include "tests/script/ScriptTestUtil.h"
#include "tests/script/binding/TestClasses.h"

using namespace bindtest;
using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalNumber;
using scripttest::EvalString;
using scripttest::ScriptError;

namespace {

// Runs short Lua snippets against the classes registered for these tests and checks what scripts
// get back: results, error texts, object identity and lifetimes. A test usually places a C++
// object in a static such as Nodes::current, lets the script fetch it through a bound function,
// and then compares both sides. Each test has its own machine, so Lua globals like held or probe
// last for one test, but the statics of the bound classes are shared by the whole process. Tests
// therefore set such a static before relying on it, or compare it with a value noted beforehand.
class BindingTest : public ::testing::Test {
 protected:
  // Runs after the test body's locals are gone and before vm is destroyed. The node pointers may
  // dangle by then, and functions or objects held in Hooks are let go while the machine still
  // exists.
  void TearDown() override {
    Nodes::current = nullptr;
    Nodes::pair.clear();
    Hooks::stored = nullptr;
    Hooks::listener = nullptr;
    Hooks::shared.reset();
  }
  script::LuaState vm;
};

// Twice is bound as a runtime pointer and TwiceFixed as a template argument; both routes have to
// give the same result.
TEST_F(BindingTest, ClassesAreGlobalsWithStaticMembers) {
  EXPECT_EQ(EvalNumber(vm, "return Calc.Twice(21)"), 42);
  EXPECT_EQ(EvalNumber(vm, "return Calc.TwiceFixed(21)"), 42);  // bound at compile time
  EXPECT_EQ(EvalString(vm, "return type(Calc) .. type(Node) .. type(Vec2)"), "tabletabletable");
  EXPECT_EQ(EvalString(vm, "return Calc.Name"), "calc");
}

TEST_F(BindingTest, OverloadChosenByArgumentKinds) {
  Node node;
  Nodes::current = &node;
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"Calc.Pick(3)", "int"},
      {"Calc.Pick(-7)", "int"},
      {"Calc.Pick(3.0)", "int"},  // an integral value is an integer
      {"Calc.Pick(3.5)", "double"},
      {"Calc.Pick(1e300)", "double"},  // too big for an integer
      {"Calc.Pick(0.1)", "double"},
      {"Calc.Pick('x')", "string"},
      {"Calc.Pick(true)", "bool"},
      {"Calc.Pick(1, 2)", "int,int"},
      {"Calc.Pick(1, 2.5)", "double,double"},
      {"Calc.Pick(1.5, 2)", "double,double"},
      {"Calc.Pick({})", "table"},
      {"Calc.Pick(print)", "function"},
      {"Calc.Pick(Nodes.Current())", "Node"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EvalString(vm, std::string("return ") + c.call), c.expected) << c.call;
}

// The message lists the kinds of the arguments passed. A Counter is an object too, but it does not
// fit the overload that takes a Node.
TEST_F(BindingTest, NoFittingOverloadIsAScriptError) {
  EXPECT_NE(ScriptError(vm, "Calc.Pick(1, 2, 3)")
                .find("no overload of 'Calc.Pick' takes (number, number, number)"),
            std::string::npos);
  EXPECT_NE(ScriptError(vm, "Calc.Pick(Counter.New())").find("no overload of 'Calc.Pick'"),
            std::string::npos);
}

TEST_F(BindingTest, ValuesConvertBothWays) {
  // 2^40 is 1099511627776 and comes back one larger, so the value passes through more than 32 bits
  // in both directions.
  EXPECT_EQ(EvalNumber(vm, "return Calc.Big(2^40)"), 1099511627777.0);
  EXPECT_EQ(EvalNumber(vm, "return Calc.Byte(255)"), 255);
  // With a single candidate the fraction is dropped, 2.7 to 2, and then doubled. This differs from
  // Pick, where a fraction steers the call to another overload.
  EXPECT_EQ(EvalNumber(vm, "return Calc.Twice(2.7)"), 4);  // cut toward zero
  // Strings travel with their length, so a zero byte inside does not end them.
  EXPECT_EQ(EvalNumber(vm, "return Calc.Length('h\\0llo')"), 5);
  // The bytes 1, 0, 255 come back reversed. The expected string needs its explicit length 3,
  // because a plain literal would stop at the zero byte.
  EXPECT_EQ(EvalString(vm, "return Calc.Bytes('\\1\\0\\255')"), std::string("\xff\0\x01", 3));
  EXPECT_EQ(EvalString(vm, "return table.concat(Calc.Squares({1, 2, 3}), ',')"), "1,4,9");
  EXPECT_EQ(EvalNumber(vm, "return #Calc.Squares({})"), 0);
  EXPECT_EQ(EvalString(vm, "local w = Calc.Words() return #w .. w[1] .. w[3]"), "3ac");
  EXPECT_EQ(EvalString(vm, "return Calc.OrDefault()"), "none");
  EXPECT_EQ(EvalString(vm, "return Calc.OrDefault('x')"), "x");
  // A native pair arrives as two separate Lua results, not as a table.
  EXPECT_EQ(EvalString(vm, "local n, s = Calc.Pair() return n .. s"), "7seven");
  EXPECT_EQ(EvalNumber(vm, "return Calc.Length(12)"), 2);  // Lua turns numbers into text
}

// Range and kind are checked per parameter: 256 and -1 do not fit a byte, and NaN has no integer
// form. Elements of a list are counted from 1, as in Lua. Bytes refuses a number although Length
// accepts one.
TEST_F(BindingTest, WrongArgumentsNameTheFunction) {
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"Calc.Twice('x')", "bad argument #1 to 'Calc.Twice' (number expected, got string)"},
      {"Calc.Twice()", "bad argument #1 to 'Calc.Twice' (number expected, got no value)"},
      {"Calc.TwiceFixed({})", "bad argument #1 to 'Calc.TwiceFixed' (number expected, got table)"},
      {"Calc.Byte(256)", "bad argument #1 to 'Calc.Byte' (number has no integer representation)"},
      {"Calc.Byte(-1)", "bad argument #1 to 'Calc.Byte' (number has no integer representation)"},
      {"Calc.Twice(0/0)", "bad argument #1 to 'Calc.Twice' (number has no integer representation)"},
      {"Calc.Squares({1, 'a'})", "bad argument #1 to 'Calc.Squares' (element 2: number expected, got string)"},
      {"Calc.Bytes(5)", "bad argument #1 to 'Calc.Bytes' (string expected, got number)"},
      {"Nodes.ValueOf(Counter.New())", "bad argument #1 to 'Nodes.ValueOf' (Node expected, got Counter)"},
      {"Calc.Level = 'high'", "bad value for 'Calc.Level' (number expected, got string)"},
  };
  // Compared as a whole, so these messages carry no script position in front, unlike the read-only
  // errors further down.
  for (const auto& c : cases) EXPECT_EQ(ScriptError(vm, c.code), c.message) << c.code;
}

TEST_F(BindingTest, MembersReadAndWriteAsDeclared) {
  // counter is a static that outlives the machine, so it is set here instead of trusting its
  // initial value.
  Calc::counter = 1;
  EXPECT_EQ(EvalNumber(vm, "return Calc.counter"), 1);
  Eval(vm, "Calc.counter = 5");
  EXPECT_EQ(Calc::counter, 5);
  Eval(vm, "Calc.Level = 8");
  EXPECT_EQ(EvalNumber(vm, "return Calc.Level"), 8);
  // kLimit 10, Mode 3, Version 3 and Green 2: a field, a property, a constant and an enumeration
  // value, all read the same way.
  EXPECT_EQ(EvalNumber(vm, "return Calc.kLimit + Calc.Mode + Calc.Version + Calc.Color.Green"),
            10 + 3 + 3 + 2);

  Node node;
  Nodes::current = &node;
  // value goes through its setter and weight straight into the field; the script's syntax is the
  // same for both.
  Eval(vm, "local n = Nodes.Current() n.value = 9 n.weight = 3");
  EXPECT_EQ(node.Value(), 9);
  EXPECT_EQ(node.weight, 3);
  EXPECT_EQ(EvalNumber(vm, "local n = Nodes.Current() return n.value + n.weight + n.fixed"),
            9 + 3 + 42);
  // New fields on a class table are the script's own (scripts extend classes).
  EXPECT_EQ(EvalNumber(vm, "function Calc.Extra() return 11 end return Calc.Extra()"), 11);
}

// Covers the ways a member can lack a writer: const field, getter without setter, constant,
// enumeration value and method. A name the class does not have gets its own message on writing.
TEST_F(BindingTest, WritesToReadOnlyMembersRaiseErrorsNamingThem) {
  Node node;
  Nodes::current = &node;
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"Calc.kLimit = 1", "Calc.kLimit is read-only"},
      {"Calc.Mode = 1", "Calc.Mode is read-only"},
      {"Calc.Version = 4", "Calc.Version is read-only"},
      {"Calc.Color.Red = 5", "Calc.Color.Red is read-only"},
      {"Nodes.Current().fixed = 1", "Node.fixed is read-only"},
      {"Nodes.Current().name = 'x'", "Node.name is read-only"},
      {"Nodes.Current().Describe = 1", "Node.Describe is read-only"},
      {"Nodes.Current().nope = 1", "Node has no member 'nope'"},
      {"Vec2.New(1, 2).magnitude = 1", "Vec2.magnitude is read-only"},
  };
  for (const auto& c : cases) {
    std::string err = ScriptError(vm, c.code);
    EXPECT_NE(err.find(c.message), std::string::npos) << c.code << " -> " << err;
    // rfind with position 0 can match only at the start, so the error has to begin with the chunk
    // name "test".
    EXPECT_EQ(err.rfind("test:", 0), 0u) << "error points at the script line: " << err;
  }
  // The native values are checked too, so an error raised after a write had already gone through
  // would be noticed.
  EXPECT_EQ(Calc::kLimit, 10);
  EXPECT_EQ(node.fixed, 42);
}

TEST_F(BindingTest, EngineObjectIsTheSameUserdataEveryTime) {
  Node a("a"), b("b");
  Nodes::current = &a;
  Nodes::pair = {&a, &b, &a};
  // rawequal bypasses any __eq, so this proves one and the same userdata, not two that merely
  // compare equal.
  EXPECT_TRUE(EvalBool(vm, "return rawequal(Nodes.Current(), Nodes.Current())"));
  EXPECT_TRUE(EvalBool(vm, "local l = Nodes.Both() return rawequal(l[1], l[3]) and l[1] ~= l[2]"));
  // Script state kept on the side is found again through the identity.
  EXPECT_EQ(EvalString(vm, R"(
    local seen = setmetatable({}, { __mode = 'k' })
    seen[Nodes.Current()] = 'kept'
    return seen[Nodes.Current()]
  )"), "kept");
  // The identity holds while the object lives, even when the script dropped every reference.
  Eval(vm, "probe = setmetatable({ Nodes.Current() }, { __mode = 'v' }) collectgarbage() collectgarbage()");
  // The weak table alone would not keep the entry through the two collections; it is still there
  // because the userdata is held while its Node lives.
  EXPECT_TRUE(EvalBool(vm, "return rawequal(probe[1], Nodes.Current())"));
  EXPECT_EQ(EvalNumber(vm, "return Nodes.Current():GetInstanceID()"), a.GetInstanceID());
}

// The other half of the identity rule: once objects are destroyed, their userdata must become
// collectable, or a long-running machine would grow with each object it had seen. probe has weak
// values, so it empties only when nothing else holds them.
TEST_F(BindingTest, MachineLetsGoOfDestroyedObjects) {
  Eval(vm, "probe = setmetatable({}, { __mode = 'v' })");
  for (int i = 0; i < 200; ++i) {
    Node n("temp");
    Nodes::current = &n;
    Eval(vm, "probe[#probe + 1] = Nodes.Current()");
    // Destroy comes before the Node leaves scope, so the machine can see that the object has
    // ended.
    n.Destroy();
  }
  // The last Node of the loop is out of scope, so the pointer would dangle.
  Nodes::current = nullptr;
  vm.Collect();
  Eval(vm, "collectgarbage()");
  EXPECT_EQ(EvalNumber(vm, "local n = 0 for _ in pairs(probe) do n = n + 1 end return n"), 0);
}

TEST_F(BindingTest, DestroyedObjectsRaiseErrorsAndReadAsNull) {
  // On the heap so that destroying the object and freeing its memory can be tested as two separate
  // moments.
  auto node = std::make_unique<Node>("gone");
  Nodes::current = node.get();
  Eval(vm, "held = Nodes.Current()");
  EXPECT_FALSE(EvalBool(vm, "return IsNull(held)"));
  node->Destroy();

  // IsNull is true for a destroyed object and for nil; a number or a plain object is simply not
  // null.
  EXPECT_TRUE(EvalBool(vm, "return IsNull(held)"));
  EXPECT_TRUE(EvalBool(vm, "return IsNull(nil)"));
  EXPECT_FALSE(EvalBool(vm, "return IsNull(5)"));
  EXPECT_FALSE(EvalBool(vm, "return IsNull(Counter.New())"));
  // Property read, method call by either binding route, field write and use as an argument each
  // check for destruction, and the message names the member or function involved.
  EXPECT_EQ(ScriptError(vm, "return held.value"), "Node.value: attempt to use a destroyed Node");
  EXPECT_EQ(ScriptError(vm, "return held:Describe()"),
            "Node.Describe: attempt to use a destroyed Node");
  EXPECT_EQ(ScriptError(vm, "return held:DescribeFixed()"),
            "Node.DescribeFixed: attempt to use a destroyed Node");
  EXPECT_EQ(ScriptError(vm, "held.weight = 2"), "Node.weight: attempt to use a destroyed Node");
  EXPECT_EQ(ScriptError(vm, "return Nodes.ValueOf(held)"),
            "bad argument #1 to 'Nodes.ValueOf' (the Node has been destroyed)");
  // Where an object may be missing, a destroyed one is nothing.
  EXPECT_FALSE(EvalBool(vm, "return Nodes.IsLeaf(held)"));
  EXPECT_EQ(EvalString(vm, "return tostring(held)"), "Node (destroyed)");

  // Freed memory is never touched: the handle's generation tells.
  node.reset();
  EXPECT_EQ(ScriptError(vm, "return held.name"), "Node.name: attempt to use a destroyed Node");
  // Pushing a destroyed object gives nil.
  Leaf leaf;
  // The same rule from the other side: held was fetched before its object was destroyed, while
  // this one is destroyed before the script first sees it.
  leaf.Destroy();
  Nodes::current = &leaf;
  EXPECT_TRUE(EvalBool(vm, "return Nodes.Current() == nil"));
}

TEST_F(BindingTest, DerivedClassesReachBaseMembersAndPassAsTheBase) {
  Leaf leaf("leafy");
  Node node("plain");
  Nodes::current = &leaf;  // pushed through a Node*: the script still sees a Leaf
  EXPECT_EQ(EvalString(vm, "return Nodes.Current():Kind()"), "leaf");
  EXPECT_EQ(EvalNumber(vm, "return Nodes.Current():Depth()"), 2);
  EXPECT_EQ(EvalString(vm, "return Nodes.Current():Describe()"), "node:leafy");
  // value is registered on Node only, so the write has to climb from Leaf to its base.
  Eval(vm, "Nodes.Current().value = 4");
  EXPECT_EQ(EvalNumber(vm, "return Nodes.ValueOf(Nodes.Current())"), 4);
  EXPECT_EQ(EvalString(vm, "return Nodes.WhichNode(Nodes.Current())"), "node");
  EXPECT_TRUE(EvalBool(vm, "return Nodes.IsLeaf(Nodes.Current())"));

  Nodes::current = &node;
  EXPECT_EQ(EvalString(vm, "return Nodes.Current():Kind()"), "node");
  // Reading an unknown member gives nil, whereas writing one raises an error.
  EXPECT_TRUE(EvalBool(vm, "return Nodes.Current().Depth == nil"));
  EXPECT_EQ(ScriptError(vm, "return Nodes.Which(Nodes.Current())"),
            "bad argument #1 to 'Nodes.Which' (Leaf expected, got Node)");
  // Called with a dot, so 5 lands in the place of self and must be rejected before the native
  // method runs.
  EXPECT_EQ(ScriptError(vm, "local n = Nodes.Current() return n.Kind(5)"),
            "calling 'Node.Kind' on bad self (Node expected, got number)");

  // A class without a binding is seen as its nearest bound class.
  Unbound u;
  Nodes::current = &u;
  EXPECT_EQ(EvalString(vm, "return Nodes.Current():Describe()"), "node:unbound");
  // Nearest matters here: UnboundLeaf derives from Leaf, so it gets Leaf's members and passes as a
  // Leaf, not just as a Node.
  UnboundLeaf ul;
  Nodes::current = &ul;
  EXPECT_EQ(EvalString(vm, "return Nodes.Which(Nodes.Current()) .. ' ' .. Nodes.Current():Kind()"), "leaf leaf");
}

TEST_F(BindingTest, PlainObjectsAreSharedWithTheScript) {
  EXPECT_EQ(EvalNumber(vm, "local c = Counter.New(5) c:Add(2) return c.count"), 7);
  EXPECT_EQ(EvalNumber(vm, "return Counter.New().count"), 0);
  EXPECT_EQ(EvalNumber(vm, "return Hooks.Count(Counter.New(3))"), 3);
  EXPECT_EQ(EvalNumber(vm, "return Hooks.Count(nil)"), -1);

  Hooks::shared = std::make_shared<Counter>(1);
  std::weak_ptr<Counter> weak = Hooks::shared;
  Eval(vm, "kept = Hooks.Shared()");
  EXPECT_TRUE(EvalBool(vm, "return rawequal(kept, Hooks.Shared())"));
  // One share for Hooks and one for the script: the second call to Hooks.Shared reused the
  // existing userdata and added none.
  EXPECT_EQ(Hooks::shared.use_count(), 2);
  Hooks::shared.reset();
  EXPECT_FALSE(weak.expired());  // the script's share keeps it
  // The counter started at 1 and native code has dropped its share, so 1 + 1 = 2 comes from an
  // object only the script keeps alive.
  EXPECT_EQ(EvalNumber(vm, "return kept:Add(1)"), 2);
  Eval(vm, "kept = nil collectgarbage() collectgarbage()");
  EXPECT_TRUE(weak.expired());  // collecting the userdata released the share

  // Objects the script still holds are released when the machine closes.
  int before = Counter::destroyed;
  Eval(vm, "held = { Counter.New(1), Counter.New(2) }");
  vm.Close();
  EXPECT_EQ(Counter::destroyed, before + 2);
}

TEST_F(BindingTest, ValueTypesAreTablesWithArithmetic) {
  EXPECT_EQ(EvalString(vm, "local v = Vec2.New(1, 2) return v.x .. ',' .. v.y"), "1,2");
  EXPECT_EQ(EvalString(vm, "local v = Vec2.New(1, 2) + Vec2.New(3, 4) return v.x .. ',' .. v.y"),
            "4,6");
  EXPECT_EQ(EvalNumber(vm, "return (Vec2.New(1, 2) * 3).y"), 6);
  // The number stands on the left here, which needs an overload of its own in the binding.
  EXPECT_EQ(EvalNumber(vm, "return (2 * Vec2.New(1, 2)).x"), 2);
  EXPECT_TRUE(EvalBool(vm, "return Vec2.New(1, 2) == Vec2.New(1, 2)"));
  EXPECT_FALSE(EvalBool(vm, "return Vec2.New(1, 2) == Vec2.New(2, 1)"));
  EXPECT_EQ(EvalNumber(vm, "return Vec2.New(3, 4):Length()"), 5);
  EXPECT_EQ(EvalNumber(vm, "return Vec2.New(3, 4).magnitude"), 5);
  // Dot is written in Lua inside the binding: 1 * 3 + 2 * 4 = 11.
  EXPECT_EQ(EvalNumber(vm, "return Vec2.New(1, 2):Dot(Vec2.New(3, 4))"), 11);
  EXPECT_TRUE(EvalBool(vm, "return type(Vec2.New(0, 0)) == 'table'"));

  // A property of value type hands out a copy; assigning writes it back.
  Mover mover;
  mover.set_position({1, 1});
  vm.SetGlobal("mover", &mover);
  // p is a separate table, so changing p.x leaves the mover at 1 until p is assigned back.
  Eval(vm, "local p = mover.position p.x = 7");
  EXPECT_EQ(mover.position().x, 1);
  Eval(vm, "local p = mover.position p.x = 7 mover.position = p");
  EXPECT_EQ(mover.position().x, 7);
  Eval(vm, "mover.position = { x = 2, y = 3 }");  // any table with the fields converts
  EXPECT_EQ(mover.position().y, 3);
  EXPECT_EQ(ScriptError(vm, "mover.position = 5"),
            "bad value for 'Mover.position' (Vec2 expected, got number)");
}

TEST_F(BindingTest, NativeExceptionsBecomeScriptErrors) {
  EXPECT_EQ(ScriptError(vm, "Calc.Fail('boom')"), "boom");
  int before = Guard::destroyed;
  // Guard's destructor counts, so the count shows whether locals of the throwing function were
  // cleaned up before the error reached the script.
  EXPECT_EQ(ScriptError(vm, "Calc.FailWithGuard('guarded')"), "guarded");
  EXPECT_EQ(Guard::destroyed, before + 1);  // the native frame was unwound
  // The machine is intact afterwards.
  EXPECT_EQ(EvalNumber(vm, "return Calc.Twice(4)"), 8);
}

TEST_F(BindingTest, ObjectsPrintAsThemselves) {
  Node node("printed");
  Nodes::current = &node;
  EXPECT_EQ(EvalString(vm, "return tostring(Nodes.Current())"), "printed (Node)");
  // Only the first nine characters, "Counter: ", are compared; what follows is left open.
  EXPECT_EQ(EvalString(vm, "return tostring(Counter.New()):sub(1, 9)"), "Counter: ");
}

}  // namespace
