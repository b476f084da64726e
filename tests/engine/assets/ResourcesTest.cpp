/*
 * Checks that Resources::Load finds things by name among the built-in ones and under a root that
 * may be a folder or a place inside a zip archive. Loaded objects are shared, so repeated loads
 * give the same one until UnloadAll destroys it. Tests that call SetRoot rely on the base
 * fixture's TearDown to unload the content and clear the root again.
 */
#include <gtest/gtest.h>

#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/io/ZipArchive.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "SampleBundles.h"

using namespace engine;

namespace {

class ResourcesTest : public EngineTest {};

TEST_F(ResourcesTest, TheBuiltInLoadingPanelHasATextAndASliderUnderACanvas) {
  auto* panel = Resources::Load<GameObject>("PanelLoading");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "PanelLoading");
  EXPECT_NE(panel->GetComponent<Canvas>(), nullptr);
  // The template is inactive, so the search needs true to include inactive objects; the
  // instantiated copy further down is searched without it.
  EXPECT_NE(panel->GetComponentInChildren<Text>(true), nullptr);
  EXPECT_NE(panel->GetComponentInChildren<Slider>(true), nullptr);
  EXPECT_FALSE(panel->activeInHierarchy()) << "a template never wakes";
  // Names are matched without regard to case.
  EXPECT_EQ(Resources::Load("panelloading"), panel) << "made once";
  EXPECT_EQ(Resources::Load("PanelLoading", "GameObject"), panel);
  // The name exists, but a type that does not fit it gives null.
  EXPECT_EQ(Resources::Load("PanelLoading", "Texture2D"), nullptr);
  EXPECT_EQ(Resources::Load("NoSuchThing"), nullptr);

  GameObject* shown = Instantiate(panel);
  auto* slider = shown->GetComponentInChildren<Slider>();
  ASSERT_NE(slider, nullptr);
  // The slider limits the value to its range, so 2 reads back as 1. The template's slider must
  // stay at 0, as the copy has its own state.
  slider->set_value(2);
  EXPECT_FLOAT_EQ(slider->value(), 1);
  EXPECT_FLOAT_EQ(panel->GetComponentInChildren<Slider>(true)->value(), 0);
}

// The resource is looked up by its path, while the object's name comes from the JSON. Seeing
// "CustomLoading" therefore proves that the package's prefab won over the built-in panel.
TEST_F(ResourcesTest, APackagesOwnResourcesComeFirst) {
  TempDir package;
  package.Write("Resources/PanelLoading.prefab",
                R"({"name": "CustomLoading", "components": [{"type": "Canvas"}], "children": [{"name": "Label", "components": [{"type": "Text", "text": "own"}]}]})");
  package.Write("Resources/AssetBundleServerURL.bytes", "http://127.0.0.1:8000/\n");
  Resources::SetRoot((package / "Resources").string());
  auto* panel = Resources::Load<GameObject>("PanelLoading");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "CustomLoading");
  auto* url = Resources::Load<TextAsset>("AssetBundleServerURL");
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->text(), "http://127.0.0.1:8000/\n");
}

TEST_F(ResourcesTest, ResourcesInsideAZipPackage) {
  TempDir dir;
  const auto apk = dir / "game.apk";
  auto zip = ZipArchive::Open(apk, ZipArchive::Mode::Create);
  zip.AddFile("assets/Resources/PanelLoading.prefab", std::string_view(R"({"name": "ZipLoading"})"));
  zip.AddFile("assets/Resources/Notes.txt", std::string_view("in the package"));
  zip.Commit();
  // The part before "!/" names the archive and the part after it the folder inside.
  Resources::SetRoot("jar:file://" + apk.string() + "!/assets/Resources");
  auto* panel = Resources::Load<GameObject>("PanelLoading");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "ZipLoading");
  auto* notes = Resources::Load<TextAsset>("Notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->text(), "in the package");
  EXPECT_EQ(Resources::Load("Absent"), nullptr);
}

TEST_F(ResourcesTest, UnloadAllDestroysWhatWasLoaded) {
  // A Ref turns false once its object is destroyed, so it can still be tested after UnloadAll,
  // unlike a plain pointer.
  Ref<GameObject> panel = Resources::Load<GameObject>("PanelLoading");
  ASSERT_TRUE(panel);
  Resources::UnloadAll();
  EXPECT_FALSE(panel);
  EXPECT_NE(Resources::Load<GameObject>("PanelLoading"), nullptr) << "and a later load makes it again";
}

}  // namespace
