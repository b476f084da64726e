// The level markers: what a designer saved in a level survives a bundle built by the real
// hostwerk-pack and a copy, a trigger's numbers are the scripts' to read and write, and a spawn
// point hands out its path.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/Instantiate.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"
#include "framework/level/CreatePointConfig.h"
#include "framework/level/DoorConfig.h"
#include "framework/level/EndRoomConfig.h"
#include "framework/level/FogConfig.h"
#include "framework/level/StartConfig.h"
#include "framework/level/TrapConfig.h"
#include "framework/level/TriggerConfig.h"
#include "script/Binding.h"
#include "script/LuaError.h"
#include "script/LuaState.h"
#include "tests/framework/level/LevelFixture.h"

using engine::GameObject;
using engine::Transform;

namespace {

// Refs are paths from the level's root, and the ones in Trap and Spawn name objects under Path,
// which stands last, so a ref can only be resolved once the whole tree is known. Trap lists B
// before A and Spawn lists A twice, so a loader that sorted the points or dropped duplicates would
// fail the test. Blank holds markers with no saved fields at all, to show the defaults.
constexpr const char* kLevel = R"({"name": "Level", "children": [
  {"name": "Start", "components": [{"type": "StartConfig"}]},
  {"name": "Door", "components": [{"type": "DoorConfig", "prefabName": "Doors/Iron"}]},
  {"name": "End", "components": [{"type": "EndRoomConfig", "prefabName": "Rooms/Boss", "number": -7}]},
  {"name": "Trap", "components": [{"type": "TrapConfig", "id": 5, "speed": 2.5,
      "points": [{"ref": "Path/B", "component": "Transform"}, {"ref": "Path/A", "component": "Transform"}],
      "dropId": 31, "dropTime": 0.75, "param1Desc": "height", "param1": 1.5, "param2Desc": "spin",
      "param2": -2, "param3Desc": "delay", "param3": 4}]},
  {"name": "Trigger", "components": [{"type": "TriggerConfig", "id": 12, "scriptId": 3001}]},
  {"name": "Spawn", "components": [{"type": "CreatePointConfig", "openDoor": {"ref": "Door"},
      "enterActive": false, "index": 4, "targetPostition": {"ref": "Path/B", "component": "Transform"},
      "points": [{"ref": "Path/A", "component": "Transform"}, {"ref": "Path/B", "component": "Transform"},
                 {"ref": "Path/A", "component": "Transform"}]}]},
  {"name": "Blank", "components": [{"type": "DoorConfig"}, {"type": "EndRoomConfig"}, {"type": "TrapConfig"},
      {"type": "TriggerConfig"}, {"type": "CreatePointConfig"}]},
  {"name": "Path", "children": [{"name": "A"}, {"name": "B"}]}]})";

class MarkersTest : public LevelFixture {
 protected:
  // Finds the child below root and returns its T, or null when either the object or the component
  // is absent. An ASSERT cannot be used in a function that returns a value, so this only records
  // the failure with the child's name. Callers must therefore assert on the result before they use
  // it.
  template <class T>
  static T* Marker(Transform* root, const char* child) {
    Transform* t = root->Find(child);
    T* c = t ? t->gameObject()->GetComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << child;
    return c;
  }
};

TEST_F(MarkersTest, SavedValuesSurviveABundleAndACopy) {
  engine::AssetBundle* bundle = PackAndLoad("Levels/One", {{"levels/Level.prefab", kLevel}});
  ASSERT_NE(bundle, nullptr);
  auto* level = bundle->LoadAsset<GameObject>("Level");
  ASSERT_NE(level, nullptr);
  GameObject* copy = engine::Instantiate(level);
  ASSERT_NE(copy, nullptr);
  Transform* root = copy->transform();
  // Both are looked up in the copy, not in the loaded prefab. A ref that still led to the prefab's
  // own Path after the copying would compare unequal to them.
  Transform* a = root->Find("Path/A");
  Transform* b = root->Find("Path/B");
  ASSERT_TRUE(a && b);

  ASSERT_NE(Marker<StartConfig>(root, "Start"), nullptr);
  auto* door = Marker<DoorConfig>(root, "Door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->prefabName, "Doors/Iron");
  auto* end = Marker<EndRoomConfig>(root, "End");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->prefabName, "Rooms/Boss");
  EXPECT_EQ(end->number, -7);

  auto* trap = Marker<TrapConfig>(root, "Trap");
  ASSERT_NE(trap, nullptr);
  EXPECT_EQ(trap->id, 5);
  EXPECT_FLOAT_EQ(trap->speed, 2.5f);
  ASSERT_EQ(trap->points.size(), 2u);
  EXPECT_EQ(trap->points[0].get(), b);  // the copy's own path, in the saved order
  EXPECT_EQ(trap->points[1].get(), a);
  EXPECT_EQ(trap->dropId, 31);
  EXPECT_FLOAT_EQ(trap->dropTime, 0.75f);
  EXPECT_EQ(trap->param1Desc, "height");
  EXPECT_FLOAT_EQ(trap->param1, 1.5f);
  EXPECT_EQ(trap->param2Desc, "spin");
  EXPECT_FLOAT_EQ(trap->param2, -2);
  EXPECT_EQ(trap->param3Desc, "delay");
  EXPECT_FLOAT_EQ(trap->param3, 4);

  auto* trigger = Marker<TriggerConfig>(root, "Trigger");
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->id, 12);
  EXPECT_EQ(trigger->scriptId, 3001);

  auto* spawn = Marker<CreatePointConfig>(root, "Spawn");
  ASSERT_NE(spawn, nullptr);
  // The saved ref names no component, so it stands for the game object itself. The refs with
  // "component": "Transform" are compared with a transform instead.
  EXPECT_EQ(spawn->openDoor.get(), door->gameObject());
  EXPECT_FALSE(spawn->enterActive);
  EXPECT_EQ(spawn->index, 4);
  EXPECT_EQ(spawn->targetPostition.get(), b);
  // The path is A, B, A: going through the same point twice is allowed, and each entry keeps its
  // own index.
  ASSERT_EQ(spawn->GetPointsCount(), 3);
  EXPECT_EQ(spawn->GetPointChild(0), a);
  EXPECT_EQ(spawn->GetPointChild(1), b);
  EXPECT_EQ(spawn->GetPointChild(2), a);

  // Fields a level leaves out keep the designer's defaults.
  GameObject* blank = root->Find("Blank")->gameObject();
  EXPECT_EQ(blank->GetComponent<DoorConfig>()->prefabName, "");
  EXPECT_EQ(blank->GetComponent<EndRoomConfig>()->number, 0);
  // An id of 2, a speed of 1 and an enterActive of true differ from zero, so these checks would
  // catch a loader that cleared absent fields instead of leaving the constructed values alone.
  const TrapConfig* t = blank->GetComponent<TrapConfig>();
  EXPECT_EQ(t->id, 2);
  EXPECT_FLOAT_EQ(t->speed, 1);
  EXPECT_TRUE(t->points.empty());
  EXPECT_EQ(blank->GetComponent<TriggerConfig>()->scriptId, 0);
  const CreatePointConfig* cp = blank->GetComponent<CreatePointConfig>();
  EXPECT_TRUE(cp->enterActive);
  EXPECT_EQ(cp->openDoor.get(), nullptr);
  EXPECT_EQ(cp->targetPostition.get(), nullptr);
  EXPECT_EQ(cp->GetPointsCount(), 0);

  // Markers only carry data: the frame loop has no pass to call them in.
  for (Transform* child : {root->Find("Start"), root->Find("Door"), root->Find("End"), root->Find("Trap"),
                           root->Find("Trigger"), root->Find("Spawn"), root->Find("Blank")})
    for (auto& c : child->gameObject()->components())
      if (auto* beh = dynamic_cast<engine::Behaviour*>(c.get())) {
        // The cast passes over components that are no behaviours. Adding a frame hook to a marker
        // makes this check fail, and the message names the object and the type.
        EXPECT_EQ(beh->hooks(), 0) << child->gameObject()->name() << " " << beh->TypeName();
      }
}

// The script finds the object by its name and works on the same component that the C++ pointer
// holds, so a write on one side has to show on the other.
TEST_F(MarkersTest, ScriptsReadAndWriteATriggersNumbers) {
  GameObject* go = GameObject::Create("Trigger");
  auto* trigger = go->AddComponent<TriggerConfig>();
  trigger->id = 9;
  script::Values got = Run(R"(
    local t = GameObject.Find("Trigger"):GetComponent("TriggerConfig")
    local before = t.id .. " " .. t.scriptId
    t.id = 41
    t.scriptId = -3
    return before, t.id .. " " .. t.scriptId)");
  ASSERT_EQ(got.size(), 2u);
  // The first string is put together before the script's writes, so it shows the 9 set from C++
  // and the default 0. The second is read back afterwards.
  EXPECT_EQ(got[0].AsString(), "9 0");
  EXPECT_EQ(got[1].AsString(), "41 -3");
  EXPECT_EQ(trigger->id, 41);
  EXPECT_EQ(trigger->scriptId, -3);

  // A value that is no 32-bit integer is refused and changes nothing.
  for (const char* bad : {"\"ten\"", "2^40"}) {
    // 2^40 is a whole number, but too large for 32 bits, and its low 32 bits are all zero. Had it
    // been cut down instead of refused, scriptId would now be 0 and not the -3 left by the script
    // above.
    EXPECT_THROW(Run(std::string("GameObject.Find('Trigger'):GetComponent('TriggerConfig').scriptId = ") + bad),
                 script::LuaError)
        << bad;
    EXPECT_EQ(trigger->scriptId, -3) << bad;
  }
}

TEST_F(MarkersTest, GetPointChildOutsideThePathFails) {
  GameObject* go = GameObject::Create("Spawn");
  auto* spawn = go->AddComponent<CreatePointConfig>();
  Transform* p = GameObject::Create("P")->transform();
  // Two points make 0 and 1 the valid indexes. Of the failing ones, 2 is the first past the end
  // and -1 the last before the start. After the clear even 0 is outside.
  spawn->points = {engine::Ref<Transform>(p), engine::Ref<Transform>(go->transform())};
  EXPECT_EQ(spawn->GetPointChild(1), go->transform());
  for (int i : {-1, 2, 1000}) EXPECT_THROW(spawn->GetPointChild(i), std::out_of_range) << i;
  spawn->points.clear();
  EXPECT_THROW(spawn->GetPointChild(0), std::out_of_range);
}

// Markers and fog zones are kept from the game's scripts; a machine made with the test kit has
// them with their saved fields and operations.
TEST_F(MarkersTest, WithTheTestKitScriptsReachTheMarkersAndFogZones) {
  GameObject* go = GameObject::Create("Spawn");
  auto* spawn = go->AddComponent<CreatePointConfig>();
  spawn->points = {engine::Ref<Transform>(go->transform())};
  spawn->index = 4;
  GameObject::Create("Fog")->AddComponent<FogConfig>();
  constexpr const char* kLook = R"(
    local go = GameObject.Find("Spawn")
    return type(CreatePointConfig), type(FogConfig), tostring(go:GetComponent("CreatePointConfig")))";
  {
    // This machine is made while the kit is off. The type names are nil as globals, and the
    // component, though it can still be fetched, shows itself only as a plain Behaviour. The block
    // ends the machine before the switch changes.
    script::LuaState vm;
    script::Values got = vm.DoString(kLook, "test");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].AsString() + " " + got[1].AsString() + " " + got[2].AsString(), "nil nil Spawn (Behaviour)");
  }
  // The switch has to be set before the next machine is constructed, since that machine is the one
  // expected to have the markers.
  script::Binding::SetTestKit(true);
  {
    script::LuaState vm;
    script::Values got = vm.DoString(R"(
      local p = GameObject.Find("Spawn"):GetComponent("CreatePointConfig")
      local f = GameObject.Find("Fog"):GetComponent("FogConfig")
      p.index = p.index + 1
      return table.concat({p:GetPointsCount(), p:GetPointChild(0).name, p.index, f.fogEnd}, " "))",
                                     "test");
    ASSERT_EQ(got.size(), 1u);
    // One point in the list, which is the spawn's own transform and so has the name Spawn; the
    // index 4 raised by one; and 80, the fogEnd that a new FogConfig starts with.
    EXPECT_EQ(got[0].AsString(), "1 Spawn 5 80");
    EXPECT_EQ(spawn->index, 5);
    // With one point in the list, 1 is the first index outside it. The C++ error must reach the
    // caller as a LuaError, and the catch lets the text be checked for the name of the operation
    // that failed.
    try {
      vm.DoString("GameObject.Find('Spawn'):GetComponent('CreatePointConfig'):GetPointChild(1)", "test");
      ADD_FAILURE() << "an index outside the list must fail";
    } catch (const script::LuaError& e) {
      EXPECT_NE(std::string(e.what()).find("GetPointChild"), std::string::npos) << e.what();
    }
  }
  // The setting belongs to no single machine, so it would stay on for tests that run later in this
  // process.
  script::Binding::SetTestKit(false);
}

}  // namespace
