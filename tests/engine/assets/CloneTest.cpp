/*
 * Checks that copies of object trees keep their structure, field values and references, by two
 * routes: Instantiate on live objects, and ObjectTree::Write and Build through JSON. The fixture
 * builds a small tree whose ClonePointer refers to objects inside and outside it, so a test can
 * tell references that must move to the copy from one that must stay. Both routes rely on the
 * fields registered for ClonePointer, and the name it records in Awake shows whether they were
 * filled in time. Hand-written JSON then covers references by index, errors, clean-up after a
 * failed build and unknown classes. The last test reads the registered field tables directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/Instantiate.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "SampleBundles.h"

using namespace engine;
using json = nlohmann::json;

// A component whose saved fields point at other objects; it notes what it saw when it woke.
class ClonePointer : public Behaviour {
 public:
  // Records whether target was already set at the moment of waking. A copy that woke before its
  // fields were filled would report "nothing" here.
  void Awake() override { sawInAwake = target ? target->gameObject()->name() : "nothing"; }

  // The kinds differ because their saved forms do: a reference to a Transform or Text carries a
  // "component" key beside "ref", while one to a GameObject has "ref" alone.
  Ref<Transform> target;
  Ref<GameObject> other;
  Ref<Text> label;
  int count = 0;
  std::string note;
  std::vector<Vector3> points;
  std::string sawInAwake;  // not saved
};
// The order matters: the registry test expects the names in this order, with fields[0] being
// target and fields[5] being points. sawInAwake is left out of the list, so a copy's value comes
// from its own Awake.
HOSTWERK_COMPONENT(ClonePointer, Behaviour, Field<ClonePointer>("target", &ClonePointer::target),
                   Field<ClonePointer>("other", &ClonePointer::other), Field<ClonePointer>("label", &ClonePointer::label),
                   Field<ClonePointer>("count", &ClonePointer::count), Field<ClonePointer>("note", &ClonePointer::note),
                   Field<ClonePointer>("points", &ClonePointer::points));

// Registered with no saved fields of its own is fine; not registered at all is not.
class Unregistered : public Behaviour {
 public:
};

namespace {

class CloneTest : public EngineTest {
 protected:
  // root
  //   Arm (ClonePointer -> Arm/Hand, label -> Arm/Hand's Text, other -> outsider)
  //     Hand (Text "hi")
  //   Leg (inactive)
  void SetUp() override {
    // Resets the engine's process state, so it has to come before the first object is created.
    EngineTest::SetUp();
    // Gets no parent, so it lies outside the tree under root and has no counterpart in a copy of
    // that tree.
    outsider = GameObject::Create("Outsider");
    root = GameObject::Create("Root");
    root->set_tag("Player");
    root->set_layer(3);
    arm = GameObject::Create("Arm");
    arm->transform()->SetParent(root->transform(), false);
    arm->transform()->set_localPosition({1, 2, 3});
    hand = GameObject::Create("Hand");
    hand->transform()->SetParent(arm->transform(), false);
    hand->AddComponent<Text>()->set_text("hi");
    leg = GameObject::Create("Leg");
    leg->transform()->SetParent(root->transform(), false);
    leg->SetActive(false);
    pointer = arm->AddComponent<ClonePointer>();
    pointer->target = hand->transform();
    pointer->label = hand->GetComponent<Text>();
    pointer->other = outsider;
    pointer->count = 7;
    pointer->note = "n";
    pointer->points = {{1, 0, 0}, {0, 1, 0}};
  }
  GameObject *outsider, *root, *arm, *hand, *leg;
  ClonePointer* pointer;
};

// Copies the whole tree and follows the three references. target and label point below root, so
// they must land on the copied Hand, while other must still point at the original outsider.
TEST_F(CloneTest, ReferencesInsideTheTreePointAtTheCopyAndOthersStay) {
  GameObject* copy = Instantiate(root);
  ASSERT_NE(copy, root);
  EXPECT_EQ(copy->name(), "Root(Clone)");
  EXPECT_EQ(copy->tag(), "Player");
  EXPECT_EQ(copy->layer(), 3);
  EXPECT_EQ(copy->scene(), SceneManager::GetActiveScene());
  EXPECT_EQ(copy->transform()->parent(), nullptr);
  // Find takes a path that leaves out the starting object's own name, so the "(Clone)" suffix on
  // the root does not affect it.
  Transform* copyArm = copy->transform()->Find("Arm");
  Transform* copyHand = copy->transform()->Find("Arm/Hand");
  ASSERT_TRUE(copyArm && copyHand);
  EXPECT_EQ(copyArm->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(copyArm->gameObject()->name(), "Arm") << "only the root is renamed";
  auto* p = copyArm->gameObject()->GetComponent<ClonePointer>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->target.get(), copyHand);
  // Compares identity, not text, because the original Text and the copied one both read "hi".
  EXPECT_EQ(p->label.get(), copyHand->gameObject()->GetComponent<Text>());
  EXPECT_EQ(p->other.get(), outsider);
  EXPECT_EQ(p->count, 7);
  EXPECT_EQ(p->note, "n");
  EXPECT_EQ(p->points, pointer->points);
  EXPECT_EQ(copyHand->gameObject()->GetComponent<Text>()->text(), "hi");
  EXPECT_EQ(p->sawInAwake, "Hand") << "fields are set before the copy wakes";
  // Find reaches inactive children too, so Leg can be looked up although it was switched off.
  EXPECT_FALSE(copy->transform()->Find("Leg")->gameObject()->activeSelf());
  // The original is untouched.
  EXPECT_EQ(pointer->target.get(), hand->transform());
  EXPECT_EQ(root->name(), "Root");
}

// Covers the two ways of placing a copy: under a parent, where the original's local values are
// kept, and at a given pose, which replaces the original's placement.
TEST_F(CloneTest, PlacementUnderAParentAndAtAPose) {
  GameObject* holder = GameObject::Create("Holder");
  holder->transform()->set_localPosition({10, 0, 0});
  GameObject* child = Instantiate(arm, holder->transform());
  EXPECT_EQ(child->transform()->parent(), holder->transform());
  EXPECT_EQ(child->transform()->localPosition(), (Vector3{1, 2, 3})) << "the local placement is kept under the parent";
  // The holder sits at x = 10 and Arm's local x is 1, so the world x is 11; y and z stay 2 and 3
  // because the holder adds nothing there.
  EXPECT_EQ(child->transform()->position(), (Vector3{11, 2, 3}));

  GameObject* posed = Instantiate(hand, Vector3{5, 5, 5}, Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(posed->transform()->position(), (Vector3{5, 5, 5}));
  // The angle has been through a quaternion, so it is compared with a tolerance instead of
  // exactly.
  EXPECT_NEAR(posed->transform()->eulerAngles().y, 90, 1e-3);
}

// Passing a component copies its whole GameObject with the children and returns the matching
// component of the copy. Arm is the root of this copy, so it takes the suffix, and target is found
// at "Hand" instead of "Arm/Hand".
TEST_F(CloneTest, ACloneOfAComponentIsTheCopysComponent) {
  ClonePointer* copy = Instantiate(pointer);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, pointer);
  EXPECT_EQ(copy->gameObject()->name(), "Arm(Clone)");
  EXPECT_EQ(copy->target.get(), copy->transform()->Find("Hand"));
}

// A clone of an inactive object starts inactive and its Awake is held back until SetActive(true).
// target was not set, so Awake then records "nothing"; an empty string would mean that it had not
// run.
TEST_F(CloneTest, AnInactiveOriginalGivesASleepingClone) {
  GameObject* sleeper = GameObject::Create("Sleeper");
  sleeper->AddComponent<ClonePointer>();
  sleeper->SetActive(false);
  GameObject* copy = Instantiate(sleeper);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_FALSE(copy->GetComponent<ClonePointer>()->awoken());
  copy->SetActive(true);
  EXPECT_EQ(copy->GetComponent<ClonePointer>()->sawInAwake, "nothing");
}

// A component whose class is not registered is skipped with a warning that names the class and its
// object. The rest of Hand is still copied, as its Text shows. A null original throws instead of
// giving back null.
TEST_F(CloneTest, UnregisteredComponentsAreLeftOutAndNullThrows) {
  hand->AddComponent<Unregistered>();
  LogCapture log;
  GameObject* copy = Instantiate(root);
  EXPECT_EQ(copy->transform()->Find("Arm/Hand")->gameObject()->GetComponent<Unregistered>(), nullptr);
  EXPECT_NE(copy->transform()->Find("Arm/Hand")->gameObject()->GetComponent<Text>(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Unregistered' of 'Hand' is not registered"));
  EXPECT_THROW(Instantiate(static_cast<GameObject*>(nullptr)), std::invalid_argument);
  EXPECT_THROW(InstantiateObject(Shader::Find("Standard")), std::invalid_argument);
}

// Writes the tree, builds it and writes it again; equal JSON shows that Build restored what Write
// recorded. The reference to the outsider is already null in the first output, so it does not
// upset the comparison.
TEST_F(CloneTest, AWrittenTreeBuildsBackToTheSame) {
  LogCapture log;
  json saved;
  ObjectTree::Write(*root, saved);
  // Inside references by path; the outsider is no asset and cannot be saved.
  const json& armPointer = saved["children"][0]["components"][1];
  // Arm is root's first child, and ClonePointer is the second entry in its component list, hence
  // the indexes 0 and 1.
  EXPECT_EQ(armPointer["type"], "ClonePointer");
  // The path starts below the root and does not name it, and "component" says which part of Hand
  // is meant.
  EXPECT_EQ(armPointer["target"], json::parse(R"({"ref": "Arm/Hand", "component": "Transform"})"));
  EXPECT_EQ(armPointer["label"], json::parse(R"({"ref": "Arm/Hand", "component": "Text"})"));
  EXPECT_TRUE(armPointer["other"].is_null());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "a reference to 'Outsider' outside the tree is no asset"));

  GameObject* built = ObjectTree::Build(saved, {}, nullptr);
  json again;
  ObjectTree::Write(*built, again);
  EXPECT_EQ(again, saved);
  auto* p = built->transform()->Find("Arm")->gameObject()->GetComponent<ClonePointer>();
  EXPECT_EQ(p->target.get(), built->transform()->Find("Arm/Hand"));
  // Build, like Instantiate, has to fill the fields before it wakes the objects.
  EXPECT_EQ(p->sawInAwake, "Hand");
}

// The root's component refers to child A, which comes later in the JSON, so references can be
// resolved only once the children exist. An index counts components of the same type from zero:
// index 1 picks the Text reading "second". A path that leads nowhere gives a null reference and a
// warning, not a failed build.
TEST_F(CloneTest, ReferencesByIndexAndToMissingObjects) {
  LogCapture log;
  json tree = json::parse(R"({
    "name": "R",
    "components": [{"type": "ClonePointer", "label": {"ref": "A", "component": "Text", "index": 1},
                    "target": {"ref": "", "component": "Transform"}, "other": {"ref": "No/Such"}}],
    "children": [{"name": "A", "components": [{"type": "Text", "text": "first"}, {"type": "Text", "text": "second"}]}]})");
  GameObject* built = ObjectTree::Build(tree, {}, nullptr);
  auto* p = built->GetComponent<ClonePointer>();
  ASSERT_TRUE(p->label);
  EXPECT_EQ(p->label->text(), "second");
  EXPECT_EQ(p->target.get(), built->transform());
  EXPECT_FALSE(p->other);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no object at 'No/Such'"));
}

// Each of these trees must be refused with an AssetError that says what is wrong, and the object
// count must be back at its old value afterwards, even when the fault sits in a child.
TEST_F(CloneTest, MalformedTreesFailWithAClearErrorAndLeaveNothing) {
  struct Case {
    const char* tree;
    const char* message;
  } cases[] = {
      {R"([1])", "is not a JSON object"},
      {R"({"name": 5})", "\"name\" of the root must be a string"},
      {R"({"children": [{"name": "A", "active": "yes"}]})", "\"active\" of 'A' must be true or false"},
      {R"({"layer": 40})", "layer of the root must be 0 to 31"},
      {R"({"components": [{"text": "no type"}]})", "has no \"type\""},
      {R"({"children": [{"name": "T", "components": [{"type": "Text", "text": 5}]}]})", "'T', Text.text: expected a string"},
      {R"({"components": [{"type": "Transform", "localPosition": [1, 2]}]})", "Transform.localPosition: expected [x, y, z]"},
      {R"({"components": [{"type": "ClonePointer", "target": {"ref": ""}}]})", "a reference to a GameObject where another kind"},
      {R"({"components": [{"type": "ClonePointer", "target": 12}]})", "not a reference"},
  };
  // Taken after SetUp, so the fixture's own objects are part of the baseline.
  const size_t before = World::Instance().objectCount();
  for (const Case& c : cases) {
    try {
      ObjectTree::Build(json::parse(c.tree), {}, nullptr);
      // Reached only when Build did not throw. Without it, a tree accepted by mistake would skip
      // the message check.
      ADD_FAILURE() << "built: " << c.tree;
    } catch (const AssetError& e) {
      // Looks for a part of the message, so wording around it may change without breaking the
      // test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.tree << " -> " << e.what();
    }
    EXPECT_EQ(World::Instance().objectCount(), before) << c.tree;
  }
  // Nested deeper than any real tree.
  json deep = json::object();
  // Points at the innermost object so far. Each turn gives that object one child and steps into
  // it, which ends kMaxDepth + 5 levels below the root, past the limit.
  json* at = &deep;
  for (int i = 0; i < ObjectTree::kMaxDepth + 5; ++i) {
    (*at)["children"] = json::array({json::object()});
    // The pointer stays valid because the array holding the child is not resized afterwards; later
    // turns only add a key to the child itself.
    at = &(*at)["children"][0];
  }
  EXPECT_THROW(ObjectTree::Build(deep, {}, nullptr), AssetError);
  EXPECT_EQ(World::Instance().objectCount(), before);
}

// An entry that is well formed but names an unknown class is not an error like the malformed trees
// above. It is skipped with a warning, and the Text after it is still built.
TEST_F(CloneTest, AnUnknownComponentClassIsLeftOutOfABuiltTree) {
  LogCapture log;
  GameObject* built = ObjectTree::Build(json::parse(R"({"name": "R", "components": [{"type": "NoSuchClass"}, {"type": "Text", "text": "t"}]})"),
                                        {}, nullptr);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetComponent<Text>()->text(), "t");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown component class 'NoSuchClass'"));
}

// Fields lists inherited fields ahead of the class's own, so "enabled" precedes ClonePointer's
// six. Transform shows that not every component has "enabled".
TEST(TypeRegistryFields, AClassHasItsBasesFieldsFirst) {
  auto names = [](std::string_view type) {
    std::vector<std::string> out;
    for (const FieldInfo* f : TypeRegistry::Fields(type)) out.push_back(f->name);
    return out;
  };
  EXPECT_EQ(names("ClonePointer"), (std::vector<std::string>{"enabled", "target", "other", "label", "count", "note", "points"}));
  EXPECT_EQ(names("MeshRenderer").front(), "enabled");
  EXPECT_EQ(names("Transform"), (std::vector<std::string>{"localPosition", "localRotation", "localScale"}));
  EXPECT_TRUE(TypeRegistry::IsA("ClonePointer", "Component"));
  EXPECT_TRUE(TypeRegistry::IsA("SkinnedMeshRenderer", "Renderer"));
  EXPECT_FALSE(TypeRegistry::IsA("Text", "Renderer"));
  // Unlike Fields, this table holds the class's own fields alone. If "enabled" were counted, index
  // 5 would be note, a string, and not the list points.
  EXPECT_EQ(TypeRegistry::Find("ClonePointer")->fields[0].kind, FieldKind::Reference);
  EXPECT_EQ(TypeRegistry::Find("ClonePointer")->fields[5].kind, FieldKind::List);
}

}  // namespace
