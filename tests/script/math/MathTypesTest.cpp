// The engine's math types in scripts: construction, fields, arithmetic, equality, and crossing
// into native code and back.
#include <gtest/gtest.h>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "script/ClassBuilder.h"
#include "script/LuaState.h"
#include "tests/script/ScriptTestUtil.h"

using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalNumber;
using scripttest::EvalString;
using scripttest::ScriptError;

namespace mathtest {
// Checks the math types as Lua sees them: constructors, operators, derived fields, static values,
// and passage through native functions. The tests run one-line scripts in a machine of their own
// and compare the returned number, boolean, string or error text. The struct here supplies static
// functions taking and returning the engine types, bound to scripts under a short name. One of
// them also records its argument in a static, so a test can inspect what arrived natively and not
// just what came back.
struct Probe {
  // Shared by the whole process and overwritten by each call to Twice, so read it right after the
  // call of interest.
  static engine::Vector3 last;
  static engine::Vector3 Twice(const engine::Vector3& v) {
    // Stored before doubling: for (1, 2, 3) the test sees y as 2 here while the script gets z as
    // 6.
    last = v;
    return v * 2;
  }
  static engine::Vector2 Half(const engine::Vector2& v) { return v * 0.5f; }
  static engine::Color Dim(const engine::Color& c) { return c * 0.5f; }
};
// A non-inline static member needs this one definition outside the struct, or the test would not
// link.
engine::Vector3 Probe::last;
}  // namespace mathtest

// The string is the global name scripts use, and it also appears in argument errors as
// Probe.Twice.
HOSTWERK_BIND_AS(mathtest::Probe, "Probe") {
  cls.method("Twice", &mathtest::Probe::Twice)
      .method("Half", &mathtest::Probe::Half)
      .method("Dim", &mathtest::Probe::Dim);
}

namespace {

class MathTypesTest : public ::testing::Test {
 protected:
  script::LuaState vm;
};

TEST_F(MathTypesTest, Vector3Arithmetic) {
  // Each expr is a single Lua expression, since "return " is put in front of it. Normalize changes
  // its vector in place, so that case wraps its statements in a function called on the spot. Both
  // v * 2 and 2 * v are listed because the number may stand on either side.
  struct Case {
    const char* expr;
    double expected;
  } cases[] = {
      {"Vector3.New(1, 2, 3).z", 3},
      {"Vector3.New(1, 2).z", 0},
      {"(Vector3.New(1, 2, 3) + Vector3.New(1, 1, 1)).y", 3},
      {"(Vector3.New(1, 2, 3) - Vector3.New(1, 1, 1)).z", 2},
      {"(Vector3.New(1, 2, 3) * 2).x", 2},
      {"(2 * Vector3.New(1, 2, 3)).y", 4},
      {"(Vector3.New(2, 4, 6) / 2).z", 3},
      {"(-Vector3.New(1, 2, 3)).x", -1},
      {"Vector3.New(3, 4, 0).magnitude", 5},
      {"Vector3.New(3, 4, 0).sqrMagnitude", 25},
      {"Vector3.New(0, 5, 0).normalized.y", 1},
      {"Vector3.New(1e-6, 0, 0).normalized.x", 0},  // below the threshold: zero
      {"Vector3.Dot(Vector3.New(1, 2, 3), Vector3.New(4, 5, 6))", 32},
      {"Vector3.Cross(Vector3.right, Vector3.up).z", 1},
      {"Vector3.Distance(Vector3.zero, Vector3.New(0, 3, 4))", 5},
      {"Vector3.Lerp(Vector3.zero, Vector3.one, 2).x", 1},  // clamped
      {"Vector3.LerpUnclamped(Vector3.zero, Vector3.one, 2).x", 2},
      {"Vector3.MoveTowards(Vector3.zero, Vector3.New(10, 0, 0), 3).x", 3},
      {"Vector3.MoveTowards(Vector3.zero, Vector3.New(1, 0, 0), 3).x", 1},
      {"Vector3.Scale(Vector3.New(1, 2, 3), Vector3.New(2, 2, 2)).z", 6},
      {"(function() local v = Vector3.New(0, 0, 8) v:Normalize() return v.z end)()", 1},
  };
  // The tolerance absorbs rounding in results such as a normalized component; the expression is
  // printed on failure.
  for (const auto& c : cases)
    EXPECT_NEAR(EvalNumber(vm, std::string("return ") + c.expr), c.expected, 1e-6) << c.expr;
}

// The vectors differ by about 1e-6 in the first check and 1e-3 in the second, so the tolerance
// must lie between those. Lua has no metamethod for ~=; it negates the result of ==, so the third
// check uses the same comparison.
TEST_F(MathTypesTest, Vector3EqualityIsTolerant) {
  EXPECT_TRUE(EvalBool(vm, "return Vector3.New(1, 2, 3) == Vector3.New(1, 2, 3.000001)"));
  EXPECT_FALSE(EvalBool(vm, "return Vector3.New(1, 2, 3) == Vector3.New(1, 2, 3.001)"));
  EXPECT_TRUE(EvalBool(vm, "return Vector3.zero ~= Vector3.one"));
}

TEST_F(MathTypesTest, StaticValuesAreFreshAndReadOnly) {
  // Writing to z must not reach the next read of Vector3.zero. If reads shared one object, this
  // would return 5.
  EXPECT_EQ(EvalNumber(vm, "local z = Vector3.zero z.x = 5 return Vector3.zero.x"), 0);
  EXPECT_NE(ScriptError(vm, "Vector3.zero = 1").find("Vector3.zero is read-only"), std::string::npos);
  // Magnitude is computed from the components, so assigning it is an error and not a silent no-op.
  EXPECT_NE(ScriptError(vm, "Vector3.New(1, 2, 3).magnitude = 1").find("Vector3.magnitude is read-only"),
            std::string::npos);
  EXPECT_EQ(EvalString(vm, "return tostring(Vector3.New(1, 2.5, -3))"), "(1.00, 2.50, -3.00)");
}

TEST_F(MathTypesTest, ValuesCrossIntoNativeCodeAndBack) {
  EXPECT_EQ(EvalNumber(vm, "return Probe.Twice(Vector3.New(1, 2, 3)).z"), 6);
  EXPECT_FLOAT_EQ(mathtest::Probe::last.y, 2);
  // What native code returns is the same kind of value as what scripts make.
  EXPECT_TRUE(EvalBool(vm, "return getmetatable(Probe.Twice(Vector3.one)) == getmetatable(Vector3.New())"));
  // Doubling (1, 1, 1) gives (2, 2, 2), whose length is the square root of 12, about 3.4641016.
  EXPECT_NEAR(EvalNumber(vm, "return Probe.Twice(Vector3.one).magnitude"), 3.4641016, 1e-6);
  EXPECT_EQ(EvalNumber(vm, "return Probe.Half(Vector2.New(4, 8)).y"), 4);
  // Alpha is left out and defaults to 1, then is halved with the other channels to 0.5.
  EXPECT_EQ(EvalNumber(vm, "return Probe.Dim(Color.New(1, 1, 1)).a"), 0.5);
  // Compared whole, so the message must carry no script position in front.
  EXPECT_EQ(ScriptError(vm, "Probe.Twice(5)"),
            "bad argument #1 to 'Probe.Twice' (Vector3 expected, got number)");
}

TEST_F(MathTypesTest, QuaternionRotations) {
  // The angles pass through a quaternion and back in floating point, hence a tolerance of a
  // thousandth of a degree.
  EXPECT_NEAR(EvalNumber(vm, "return Quaternion.Euler(0, 90, 0).eulerAngles.y"), 90, 1e-3);
  EXPECT_NEAR(EvalNumber(vm, "return Quaternion.Euler(Vector3.New(30, 0, 0)).eulerAngles.x"), 30, 1e-3);
  // A quarter turn about y carries forward onto right, so x becomes 1.
  EXPECT_NEAR(EvalNumber(vm, "return (Quaternion.Euler(0, 90, 0) * Vector3.forward).x"), 1, 1e-5);
  EXPECT_TRUE(EvalBool(vm, "return Quaternion.identity == Quaternion.New(0, 0, 0, 1)"));
  EXPECT_TRUE(EvalBool(vm, "local q = Quaternion.Euler(0, 45, 0) return q * Quaternion.Inverse(q) == Quaternion.identity"));
  EXPECT_NEAR(EvalNumber(vm, "return Quaternion.Angle(Quaternion.identity, Quaternion.Euler(0, 60, 0))"), 60, 1e-3);
  EXPECT_NEAR(EvalNumber(vm, "return (Quaternion.LookRotation(Vector3.right) * Vector3.forward).x"), 1, 1e-5);
}

TEST_F(MathTypesTest, OtherValueTypes) {
  EXPECT_EQ(EvalNumber(vm, "return Color.New(1, 0, 0).a"), 1);
  EXPECT_EQ(EvalNumber(vm, "return Color.Lerp(Color.black, Color.white, 0.5).g"), 0.5);
  EXPECT_TRUE(EvalBool(vm, "return Color.New(0, 0, 0, 0) == Color.clear"));
  EXPECT_EQ(EvalNumber(vm, "return (Vector2.New(1, 2) + Vector2.one).y"), 3);
  EXPECT_EQ(EvalNumber(vm, "return Vector4.New(1, 2, 3, 4).w"), 4);
  // The 3 and 4 sit in z and w, so a length that ignored either one would not be 5.
  EXPECT_EQ(EvalNumber(vm, "return Vector4.New(0, 0, 3, 4).magnitude"), 5);
}

}  // namespace
