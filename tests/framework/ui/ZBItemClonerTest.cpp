// Laying out clones under an object. The template "Template" (inactive, with a child "Inner")
// is a root object; the cloner's children are listed in order, a fresh clone marked with '*'.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "framework/ui/ZBItemCloner.h"

using engine::GameObject;

namespace {

// Each test gives a list object some named children, calls refresh on its ZBItemCloner and
// compares the resulting children, in order, as one string. Build resets the engine state and
// makes the template, the list and the cloner anew, so table cases do not affect each other, but
// object pointers taken before a Build must not be used after it.
class ZBItemClonerTest : public ::testing::Test {
 protected:
  void SetUp() override { Build({}); }
  void TearDown() override { engine::ProcessState::ResetAll(); }

  void Build(const std::vector<std::string>& children) {
    engine::ProcessState::ResetAll();
    templ = GameObject::Create("Template");
    // With the list at world x 10, a clone that keeps this local position ends up at x 110; one
    // that kept its world position would be at 100.
    templ->transform()->set_localPosition({100, 0, 0});
    Child(templ, "Inner");
    templ->SetActive(false);
    GameObject* go = GameObject::Create("List");
    go->transform()->set_position({10, 0, 0});
    for (const std::string& c : children) Child(go, c);
    cloner = go->AddComponent<ZBItemCloner>();
    cloner->cloneItem = templ;
  }
  static GameObject* Child(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // Only copies of the template have an "Inner" child, as Build gives its plain children none. The
  // '*' therefore shows both that an item is a new clone and that it was activated, although the
  // template is inactive.
  std::string Children() const {
    std::ostringstream out;
    for (engine::Transform* t : cloner->transform()->children()) {
      GameObject* go = t->gameObject();
      out << (out.tellp() > 0 ? " " : "") << go->name();
      if (t->Find("Inner") && go->activeSelf()) out << '*';
    }
    return out.str();
  }

  GameObject* templ = nullptr;
  ZBItemCloner* cloner = nullptr;
};

TEST_F(ZBItemClonerTest, RefreshReplacesTheItemsAndRemovesThoseBeyondTheCount) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    Names before;
    int count;
    const char* after;
  } cases[] = {
      {"three of five", {"Item0", "Item1", "Item2", "Item3", "Item4"}, 3, "Item0* Item1* Item2*"},
      {"from none", {}, 2, "Item0* Item1*"},
      {"more than there were, after the others", {"Header", "Item0", "Item1"}, 4, "Header Item0* Item1* Item2* Item3*"},
      {"none: all go", {"Item0", "Item1", "Item2"}, 0, ""},
      {"other children stay, and an Item beyond the old child count",
       {"Header", "Item0", "Item1", "Item7", "Footer"}, 2, "Header Item7 Footer Item0* Item1*"},
      {"names must be exact", {"item0", "Item00", "Item1(Clone)"}, 1, "item0 Item00 Item1(Clone) Item0*"},
      {"a negative count changes nothing", {"Item0", "Item1"}, -1, "Item0 Item1"},
  };
  // In the Header/Footer case the list starts with five children and a count of 2: Item0 and Item1
  // are destroyed and their clones appended behind Footer, while Item7 stays because its index is
  // not below five.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.before);
    cloner->itemCount = c.count;
    cloner->refresh();
    EXPECT_EQ(Children(), c.after);
  }
}

TEST_F(ZBItemClonerTest, ClonesKeepTheTemplatesLocalPlacementAndTheTemplateIsUntouched) {
  cloner->itemCount = 1;
  cloner->refresh();
  engine::Transform* item = cloner->transform()->Find("Item0");
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(item->position().x, 110) << "placed by its local position under the list";
  EXPECT_TRUE(item->gameObject()->activeInHierarchy());
  EXPECT_FALSE(templ->activeSelf());
  EXPECT_EQ(templ->name(), "Template");
  EXPECT_EQ(templ->transform()->parent(), nullptr);

  // Refreshing again makes new clones in place of the old ones.
  const engine::Ref<GameObject> first(item->gameObject());
  cloner->refresh();
  // The Ref turns false when its object is destroyed, which makes this check possible; the raw
  // pointer `item` must not be used after the refresh.
  EXPECT_FALSE(first) << "destroyed";
  EXPECT_EQ(Children(), "Item0*");
}

TEST_F(ZBItemClonerTest, ATemplateAmongTheItemsIsNeverDestroyed) {
  struct Case {
    const char* what;
    const char* templatePath;  // below the list
    int count;
  } cases[] = {
      {"the template is an item that would be replaced", "Item1", 3},
      {"the template is an item that would be removed", "Item3", 2},
      {"the template is below such an item", "Item4/Row", 3},
  };
  // With a count of 3, Item1 is among the replaced 0 to 2; with a count of 2, Item3 is among the
  // surplus; Row would go down with its parent Item4, surplus at a count of 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build({"Item0", "Item1", "Item2", "Item3", "Item4"});
    Child(cloner->transform()->Find("Item4")->gameObject(), "Row");
    const engine::Ref<GameObject> inside(cloner->transform()->Find(c.templatePath)->gameObject());
    cloner->cloneItem = inside.get();
    cloner->itemCount = c.count;
    // Made anew for each case, so the count of 1 below covers this refresh alone.
    engine::LogCapture log;
    cloner->refresh();
    // No '*' anywhere: the refresh is refused as a whole, before any other item is replaced or
    // removed.
    EXPECT_EQ(Children(), "Item0 Item1 Item2 Item3 Item4");
    EXPECT_TRUE(inside);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "ZBItemCloner List: refresh would destroy its cloneItem"), 1u);
  }

  // A template below the list that is no item is fine.
  Build({"Item0", "Template2"});
  GameObject* own = cloner->transform()->Find("Template2")->gameObject();
  Child(own, "Inner");
  cloner->cloneItem = own;
  cloner->itemCount = 2;
  cloner->refresh();
  // Template2 carries a '*' without being a clone, because it is active and was given an "Inner"
  // of its own.
  EXPECT_EQ(Children(), "Template2* Item0* Item1*");
}

TEST_F(ZBItemClonerTest, WithoutATemplateNothingChanges) {
  Build({"Item0", "Item1"});
  cloner->cloneItem = nullptr;
  // With a template a count of 0 would remove both items, so their survival shows that a missing
  // template stops the refresh before any removal.
  cloner->itemCount = 0;
  cloner->refresh();
  EXPECT_EQ(Children(), "Item0 Item1");
  // A destroyed template counts as none.
  Build({"Item0"});
  // The cloner's cloneItem is not cleared here; it was set to this object by Build and now refers
  // to a destroyed one.
  engine::DestroyImmediate(templ);
  cloner->itemCount = 0;
  cloner->refresh();
  EXPECT_EQ(Children(), "Item0");
}

}  // namespace
