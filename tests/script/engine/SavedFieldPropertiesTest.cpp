// Saved fields as script properties: one statement in the registration makes them readable
// and writable from scripts, refusing what a prefab load refuses, with the field's name.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessState.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "script/ClassBuilder.h"
#include "script/LuaState.h"
#include "tests/script/ScriptTestUtil.h"

using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalString;
using scripttest::ScriptError;

namespace fieldtest {

// Drives a component's saved fields from Lua and from C++ and compares the two views. A small
// component is registered with its field list and bound by one savedFields() call; the fixture
// then creates it from script and looks the same instance up natively. Tests write on one side and
// read on the other, in both directions, and then check that refused values leave the native
// fields alone. The last test repeats this on the engine's own collider and transform.
// Process-wide state is reset around each test.
enum class Mode { Off = 0, On = 1 };

// One saved field of each kind scripts can hold; `small` has a narrow range.
class Probe : public engine::Behaviour {
 public:
  bool flag = false;
  int count = 0;
  // Holds -128 to 127, so -7 fits, while 1000 is a valid number for a script but not for this
  // field.
  int8_t small = 0;
  float speed = 0;
  std::string label;
  engine::Vector3 offset;
  engine::Color tint;
  Mode mode = Mode::Off;
  engine::Ref<engine::Transform> target;
  std::string note;  // not saved: stays out of scripts

  float scale() const { return scale_; }
  // Writing -3 stores 0, which is neither the value written nor the initial 1, so a test can tell
  // that the setter ran.
  void set_scale(float s) { scale_ = s < 0 ? 0 : s; }  // a setter runs, as on a load

 private:
  float scale_ = 1;
};
// The scale entry goes through a getter and setter because scale_ is private; the others point
// straight at public members. A member left out of this list, like note, reads as nil in scripts.
HOSTWERK_COMPONENT(Probe, engine::Behaviour, Field("flag", &Probe::flag), Field("count", &Probe::count),
                   Field("small", &Probe::small), Field("speed", &Probe::speed), Field("label", &Probe::label),
                   Field("offset", &Probe::offset), Field("tint", &Probe::tint), Field("mode", &Probe::mode),
                   Field("target", &Probe::target), Field<Probe>("scale", &Probe::scale, &Probe::set_scale));

}  // namespace fieldtest

HOSTWERK_WRAP(fieldtest::Probe) { cls.savedFields(); }

namespace {

class SavedFieldPropertiesTest : public ::testing::Test {
 protected:
  // The machine is a fixture member, so it is built before this reset and destroyed after the one
  // in TearDown. The Lua globals go, p and other stay available to the test bodies.
  void SetUp() override {
    engine::ProcessState::ResetAll();
    Eval(vm, "go = GameObject.New('probe') p = go:AddComponent('Probe') other = GameObject.New('other')");
    probe = engine::GameObject::Find("probe")->GetComponent<fieldtest::Probe>();
    // A fatal failure here makes gtest skip the test body, so the tests may dereference probe
    // unchecked.
    ASSERT_NE(probe, nullptr);
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }
  script::LuaState vm;
  // Borrowed from the GameObject that the SetUp script creates; the fixture does not delete it.
  fieldtest::Probe* probe = nullptr;
};

TEST_F(SavedFieldPropertiesTest, ScriptsReadAndWriteEverySavedField) {
  // The mode is written as a plain number, 1 for On, and the target as another object's transform.
  Eval(vm, R"(
    p.flag = true
    p.count = 41
    p.small = -7
    p.speed = 2.5
    p.label = 'hello'
    p.offset = Vector3.New(1, 2, 3)
    p.tint = Color.New(0.5, 0.25, 1, 1)
    p.mode = 1
    p.target = other.transform
    p.scale = -3
  )");
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->count, 41);
  EXPECT_EQ(probe->small, -7);
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  EXPECT_EQ(probe->label, "hello");
  EXPECT_EQ(probe->offset.z, 3);
  EXPECT_FLOAT_EQ(probe->tint.g, 0.25f);
  EXPECT_EQ(probe->mode, fieldtest::Mode::On);
  EXPECT_EQ(probe->target.get(), engine::GameObject::Find("other")->transform());
  EXPECT_EQ(probe->scale(), 0);  // through the setter

  // Native writes must show up in the next script read, which a copy taken at binding time would
  // fail. Fields not touched here keep the values the script gave them; 2.5 is exact in binary, so
  // == is fine.
  probe->count = 9;
  probe->label = "native";
  probe->set_scale(4);
  EXPECT_TRUE(EvalBool(vm, R"(
    return p.flag == true and p.count == 9 and p.small == -7 and p.speed == 2.5 and p.label == 'native'
       and p.offset.y == 2 and p.tint.b == 1 and p.mode == 1 and p.target == other.transform and p.scale == 4
  )"));
  EXPECT_TRUE(EvalBool(vm, "return p.note == nil and p.enabled == true"));  // unsaved; the base's own
  // Assigning nil clears the reference, and an empty reference reads back as nil.
  Eval(vm, "p.target = nil");
  EXPECT_EQ(probe->target.get(), nullptr);
  EXPECT_TRUE(EvalBool(vm, "return p.target == nil"));
}

TEST_F(SavedFieldPropertiesTest, AValueOfTheWrongKindIsRefusedNamingTheField) {
  struct Case {
    const char* code;
    // Searched for as a substring, so text around it in the script error does not matter.
    const char* message;
  } cases[] = {
      {"p.count = 'many'", "bad value for 'Probe.count' (number expected, got string)"},
      {"p.offset = 5", "bad value for 'Probe.offset' (Vector3 expected, got number)"},
      {"p.label = {}", "bad value for 'Probe.label' (string expected, got table)"},
      {"p.target = other", "bad value for 'Probe.target' (a reference to a GameObject where another kind of object is expected)"},
      {"p.small = 1000", "bad value for 'Probe.small' (1000 is out of the field's range)"},
  };
  for (const Case& c : cases) {
    std::string error = ScriptError(vm, c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << ": " << error;
  }
  // The fields still hold their initial values. A plain cast of 1000 to int8_t would have left -24
  // in small, so the range check must come before the store.
  EXPECT_EQ(probe->count, 0);
  EXPECT_EQ(probe->small, 0);
  EXPECT_EQ(probe->target.get(), nullptr);
  EXPECT_EQ(probe->offset.x, 0);
}

// The engine's own classes state their saved fields once: the script properties are them.
TEST_F(SavedFieldPropertiesTest, EngineClassesBindTheirSavedFields) {
  Eval(vm, R"(
    box = go:AddComponent('BoxCollider')
    box.center = Vector3.New(0, 1, 0)
    box.size = Vector3.New(2, 2, 2)
    box.isTrigger = true
    go.transform.localScale = Vector3.New(3, 3, 3)
  )");
  auto* box = engine::GameObject::Find("probe")->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->center().y, 1);
  EXPECT_EQ(box->size().x, 2);
  EXPECT_TRUE(box->isTrigger());
  EXPECT_TRUE(EvalBool(vm, "return box.enabled and box.center.y == 1 and go.transform.localScale.z == 3"));
  // The name in the message is the engine class's own. The text is cut off before the part that
  // says what was given.
  EXPECT_NE(ScriptError(vm, "box.size = 'big'").find("bad value for 'BoxCollider.size' (Vector3 expected"),
            std::string::npos);
}

}  // namespace
