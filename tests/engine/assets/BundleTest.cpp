/*
 * Loads sample and hand-built bundle archives through the engine and checks the objects that come
 * out of them, from textures and materials to whole prefab trees. A load enters the bundle in a
 * process-wide list of loaded bundles under its own name, and assets are then made on request by
 * name and type, once per loaded bundle. References between bundles resolve through that list, so
 * the bundle a prefab depends on has to be loaded before the prefab is. Asynchronous loads finish
 * only when the player is stepped. Broken input is reported through the log or the operation's
 * error, with a null result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/io/ZipArchive.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "SampleBundles.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

class BundleTest : public EngineTest {};

TEST_F(BundleTest, LoadsAssetsOfEveryKindByNameWithoutRegardToCase) {
  AssetBundle* atlas = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->bundleName(), "common/atlas");
  // The list of loaded bundles is searched without regard to case, like the assets inside a
  // bundle.
  EXPECT_EQ(AssetBundle::FindLoaded("Common/Atlas"), atlas);
  EXPECT_EQ(atlas->GetAllAssetNames(), (std::vector<std::string>{"atlas.png", "icon.sprite", "Tint.mat"}));
  // A name matches with or without its extension, but always as a whole, so the prefix "tin" finds
  // nothing.
  EXPECT_TRUE(atlas->Contains("TINT"));
  EXPECT_TRUE(atlas->Contains("tint.MAT"));
  EXPECT_FALSE(atlas->Contains("tin"));

  auto* tex = atlas->LoadAsset<Texture2D>("ATLAS");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->name(), "atlas");
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->height(), 2);
  // The image's top row (red, green, ...) is the texture's upper row.
  EXPECT_EQ(tex->GetPixel32(0, 1), (Color32{255, 0, 0, 255}));
  // y counts from the bottom, so row 0 is the lower row of this image, which is 2 pixels high.
  EXPECT_EQ(tex->GetPixel32(1, 0), (Color32{0, 0, 0, 0}));
  // Asking by full file name after asking by bare name must give the same object, so both
  // spellings lead to one cached asset.
  EXPECT_EQ(atlas->LoadAsset("atlas.png"), tex) << "an asset is made once";

  auto* sprite = atlas->LoadAsset<Sprite>("icon");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->name(), "icon");
  // Pointer equality, not equal content: the sprite's reference goes through the same cache as a
  // direct load. The material's main texture is checked the same way below.
  EXPECT_EQ(sprite->texture(), tex);
  EXPECT_EQ(sprite->rect(), (Rect{0, 0, 2, 2}));
  EXPECT_FLOAT_EQ(sprite->pixelsPerUnit(), 32);

  auto* mat = atlas->LoadAsset<Material>("Tint");
  ASSERT_NE(mat, nullptr);
  ASSERT_NE(mat->shader(), nullptr);
  EXPECT_EQ(mat->shader()->name(), "Mobile/Diffuse");
  EXPECT_EQ(mat->color(), (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.5f);
  EXPECT_EQ(mat->mainTexture(), tex);
  EXPECT_EQ(mat->mainTextureOffset(), (Vector2{0.25f, 0}));
  EXPECT_EQ(mat->mainTextureScale(), (Vector2{2, 1}));

  AssetBundle* login = AssetBundle::LoadFromFile(SampleBundle("ui/login"));
  ASSERT_NE(login, nullptr);
  auto* text = login->LoadAsset<TextAsset>("strings");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "login.title=Welcome\n");
}

TEST_F(BundleTest, TypeNamesFilterTheAssetsOfOneName) {
  AssetBundle* atlas = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  ASSERT_NE(atlas, nullptr);
  // An empty type applies no filter. A base class name such as "Texture" or "Object" accepts
  // derived types, and a type that does not fit gives null even though an asset of that name
  // exists.
  struct Case {
    const char* name;
    const char* type;
    const char* expected;  // type of the object found, or nullptr
  } cases[] = {
      {"atlas", "", "Texture2D"},        {"atlas", "Object", "Texture2D"}, {"atlas", "Texture", "Texture2D"},
      {"atlas", "Sprite", nullptr},      {"icon", "Texture2D", nullptr},   {"icon", "Sprite", "Sprite"},
      {"Tint", "Material", "Material"},  {"Tint", "GameObject", nullptr},  {"missing", "", nullptr},
  };
  for (const Case& c : cases) {
    // This overload returns a plain Object, so the check compares the actual type name instead of
    // relying on a cast.
    Object* o = atlas->LoadAsset(c.name, c.type);
    if (c.expected)
      EXPECT_TRUE(o && std::string(o->TypeName()) == c.expected) << c.name << " as " << c.type;
    else
      EXPECT_EQ(o, nullptr) << c.name << " as " << c.type;
  }
}

TEST_F(BundleTest, APrefabReferencesAnAssetOfAnotherLoadedBundle) {
  // The atlas comes first because the prefab's material reference is resolved against the bundles
  // loaded at that time. The test after this one leaves it out.
  AssetBundle* atlas = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  AssetBundle* login = AssetBundle::LoadFromFile(SampleBundle("ui/login"));
  ASSERT_TRUE(atlas && login);
  auto* panel = login->LoadAsset<GameObject>("PanelLogin");
  ASSERT_NE(panel, nullptr);
  auto* body = panel->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  ASSERT_NE(body, nullptr);
  // The prefab must point at the very material the atlas hands out, not at a second copy of it.
  EXPECT_EQ(body->sharedMaterial(), atlas->LoadAsset<Material>("Tint"));
  // Saved fields of the engine's own components came through.
  EXPECT_EQ(panel->layer(), 5);
  EXPECT_EQ(panel->transform()->Find("Title")->gameObject()->GetComponent<Text>()->text(), "Welcome");
  EXPECT_EQ(panel->transform()->Find("Title")->localPosition(), (Vector3{0, 100, 0}));
  EXPECT_FALSE(panel->transform()->Find("Bar")->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(panel->transform()->Find("Bar")->gameObject()->GetComponent<Slider>()->value(), 0.25f);
  // A template sleeps and is found by no scene search.
  EXPECT_TRUE(panel->activeSelf());
  // The template keeps its saved active flag, so a clone can inherit it, yet counts as inactive in
  // the hierarchy, which keeps its components from waking.
  EXPECT_FALSE(panel->activeInHierarchy());
  // Two checks in one: the root carries no Text component, and the one on Title has not been
  // awoken.
  EXPECT_FALSE(panel->GetComponent<Text>() || panel->transform()->Find("Title")->gameObject()->GetComponent<Text>()->awoken());
  EXPECT_EQ(GameObject::Find("PanelLogin"), nullptr);
}

TEST_F(BundleTest, AReferenceIntoABundleThatIsNotLoadedStaysEmpty) {
  // The capture has to exist before the load that is expected to warn.
  LogCapture log;
  AssetBundle* login = AssetBundle::LoadFromFile(SampleBundle("ui/login"));
  ASSERT_NE(login, nullptr);
  auto* panel = login->LoadAsset<GameObject>("PanelLogin");
  ASSERT_NE(panel, nullptr);
  auto* body = panel->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  // A missing dependency costs only the field that needed it. The prefab itself still loads.
  EXPECT_EQ(body->sharedMaterial(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "the bundle 'common/atlas' is needed, but that bundle is not loaded"));
}

TEST_F(BundleTest, ClonesOfATemplateWakeAndPointAtTheirOwnBones) {
  AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  AssetBundle* login = AssetBundle::LoadFromFile(SampleBundle("ui/login"));
  auto* panel = login->LoadAsset<GameObject>("PanelLogin");
  ASSERT_NE(panel, nullptr);
  // The clone is active although its template sleeps, so its components wake and a scene search
  // finds it.
  GameObject* clone = Instantiate(panel);
  EXPECT_EQ(clone->name(), "PanelLogin(Clone)");
  EXPECT_EQ(GameObject::Find("PanelLogin(Clone)"), clone);
  EXPECT_TRUE(clone->activeInHierarchy());
  auto* body = clone->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  // References to objects inside the copied tree must be redirected to their counterparts in the
  // clone. Bones left pointing at the template would deform the clone's mesh with transforms that
  // never move along with it.
  Transform* hip = clone->transform()->Find("Body/Hip");
  Transform* knee = clone->transform()->Find("Body/Hip/Knee");
  EXPECT_EQ(body->rootBone(), hip);
  EXPECT_EQ(body->bones(), (std::vector<Transform*>{hip, knee}));
  auto* templateBody = panel->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  // Redirecting must happen in the copy alone, so the template still refers to its own hip.
  EXPECT_EQ(templateBody->rootBone(), panel->transform()->Find("Body/Hip"));
  EXPECT_EQ(body->sharedMaterial(), templateBody->sharedMaterial()) << "assets are shared, not copied";
  EXPECT_TRUE(clone->transform()->Find("Title")->gameObject()->GetComponent<Text>()->awoken());
  // Bar was saved inactive, and waking the clone must not switch it on.
  EXPECT_FALSE(clone->transform()->Find("Bar")->gameObject()->activeSelf());
}

TEST_F(BundleTest, UnloadWithObjectsDestroysThemAndWithoutKeepsThem) {
  AssetBundle* atlas = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  // A Ref turns empty when its object is destroyed, which lets the test ask about an object's fate
  // without touching freed memory.
  Ref<Material> tint = atlas->LoadAsset<Material>("Tint");
  Ref<Texture2D> tex = atlas->LoadAsset<Texture2D>("atlas");
  ASSERT_TRUE(tint && tex);
  Ref<AssetBundle> handle = atlas;
  // The bundle object goes and its name becomes free, but the assets made from it live on and keep
  // their references to each other.
  atlas->Unload(false);
  EXPECT_FALSE(handle);
  EXPECT_EQ(AssetBundle::FindLoaded("common/atlas"), nullptr);
  ASSERT_TRUE(tint);
  EXPECT_EQ(tint->mainTexture(), tex.get());

  // Loaded again, it makes new objects; unloading those with their objects destroys them.
  AssetBundle* again = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  ASSERT_NE(again, nullptr);
  Ref<Material> tint2 = again->LoadAsset<Material>("Tint");
  AssetBundle* login = AssetBundle::LoadFromFile(SampleBundle("ui/login"));
  Ref<GameObject> panel = login->LoadAsset<GameObject>("PanelLogin");
  ASSERT_TRUE(tint2 && panel);
  // The first material is still alive here, so differing addresses prove that a new object was
  // made and the cache of the old bundle was not reused.
  EXPECT_NE(tint2.get(), tint.get());
  // Destroys just what this second load made. The login bundle is unloaded the same way, which
  // takes its panel template along and leaves the list empty.
  again->Unload(true);
  login->Unload(true);
  EXPECT_FALSE(tint2);
  EXPECT_FALSE(panel);
  // The objects kept earlier belong to no loaded bundle any more, so unloading a later bundle of
  // the same name does not reach them.
  EXPECT_TRUE(tint) << "objects of the first load were kept";
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(BundleTest, TheSameFileLoadedTwiceIsSharedUntilBothUnload) {
  // Loads are counted: two loads of one file give one bundle with two holders. The first Unload
  // leaves one holder, and the second leaves none and removes the bundle.
  AssetBundle* first = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  ASSERT_NE(first, nullptr);
  Ref<Texture2D> tex = first->LoadAsset<Texture2D>("atlas");
  AssetBundle* second = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  EXPECT_EQ(second, first);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  // Passing true destroys nothing while another holder remains, since that holder may still be
  // using the objects.
  first->Unload(true);
  ASSERT_EQ(AssetBundle::FindLoaded("common/atlas"), first) << "the other loader still holds it";
  EXPECT_TRUE(tex) << "and the objects loaded from it";
  second->Unload(true);
  EXPECT_EQ(AssetBundle::FindLoaded("common/atlas"), nullptr);
  EXPECT_FALSE(tex);
}

TEST_F(BundleTest, ADifferentFileOfALoadedNameIsRefused) {
  // The same bundle name with other content: a copy of the archive with one more entry.
  TempDir dir;
  // The file gets a new name, but the index copied inside still says common/atlas. The clash is
  // therefore found by the bundle's own name, not by its path.
  const auto copy = dir.path() / "atlas-changed";
  {
    // The inner block closes both archives before the copy is loaded.
    auto src = ZipArchive::Open(SampleBundle("common/atlas"));
    auto out = ZipArchive::Open(copy, ZipArchive::Mode::Create);
    for (const auto& e : src.Entries()) out.AddFile(e.name, std::span<const uint8_t>(src.Read(e.index)));
    // One extra entry is enough to make the content differ, so the copy cannot pass for a second
    // load of the same file.
    out.AddFile("extra.txt", std::string_view("changed"));
    out.Commit();
  }
  LogCapture log;
  ASSERT_NE(AssetBundle::LoadFromFile(SampleBundle("common/atlas")), nullptr);
  // Returning the bundle already loaded would give the caller other content than it asked for, so
  // the load fails and the first bundle stays as it was.
  EXPECT_EQ(AssetBundle::LoadFromFile(copy.string()), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "another bundle of that name is loaded already"));
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(BundleTest, RoutinesLoadBundlesAndAssetsAsynchronously) {
  auto* host = GameObject::Create("host")->AddComponent<RoutineHost>();
  std::vector<std::string> trace;
  Ref<GameObject> panel;
  // Declared outside the routine so that the request outlives it and can be watched from the test.
  std::shared_ptr<AssetBundleRequest> pending;
  // The captures live in the closure, not in the coroutine's frame. Keeping the lambda in a named
  // variable makes them last across every suspension, whereas a temporary would leave the resumed
  // body with dangling references.
  auto routine = [&]() -> Routine {
    auto atlasOp = AssetBundle::LoadFromFileAsync(SampleBundle("common/atlas"));
    auto loginOp = AssetBundle::LoadFromFileAsync(SampleBundle("ui/login"));
    // Recorded before the first await, to show that starting a load does not complete it on the
    // spot.
    trace.push_back(atlasOp->isCompleted() ? "done at once" : "pending");
    co_await atlasOp;
    co_await loginOp;
    trace.push_back("bundles at frame " + std::to_string(Time::frameCount()));
    // Lower case on purpose: asynchronous requests find names by the same rule as LoadAsset.
    pending = loginOp->assetBundle()->LoadAssetAsync("panellogin", "GameObject");
    auto missing = loginOp->assetBundle()->LoadAssetAsync("nothing");
    co_await pending;
    co_await missing;
    // A name that is not in the bundle is an ordinary answer, not a failure: the request completes
    // with no asset and an empty error.
    trace.push_back(std::string("missing asset: ") + (missing->asset() ? "found" : "none") + ", error '" + missing->error() + "'");
    // Setting this last ends the stepping below, so all trace entries exist by then.
    panel = pending->asset<GameObject>();
  };
  host->StartCoroutine(routine());
  // StartCoroutine runs the body at once up to its first suspension, so one entry is there before
  // any frame has passed.
  EXPECT_EQ(trace, std::vector<std::string>{"pending"});
  // The limit of 10 frames turns a routine that never finishes into a failed test instead of an
  // endless loop.
  ASSERT_TRUE(Player::StepUntil([&] { return bool(panel); }, 10));
  // Both loads completed at the start of frame 1; waiting on the second costs the routine a frame.
  EXPECT_EQ(trace[1], "bundles at frame 2");
  EXPECT_EQ(trace[2], "missing asset: none, error ''");
  EXPECT_EQ(panel->name(), "PanelLogin");
  EXPECT_NE(panel->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>()->sharedMaterial(), nullptr);
}

// Completion comes from the frame loop, not from the awaiting routine. Each request here needs one
// step of its own, first the bundle and then the asset.
TEST_F(BundleTest, AnAsynchronousLoadCompletesWithoutAnyoneWaiting) {
  auto op = AssetBundle::LoadFromFileAsync(SampleBundle("common/atlas"));
  EXPECT_FALSE(op->isCompleted());
  Player::Step(1.0f / 30);
  ASSERT_TRUE(op->isCompleted());
  ASSERT_NE(op->assetBundle(), nullptr);
  auto asset = op->assetBundle()->LoadAssetAsync("Tint");
  // Even with the bundle in memory, the asset request stays pending until the next frame, so
  // callers see one consistent order of events.
  EXPECT_FALSE(asset->isCompleted());
  Player::Step(1.0f / 30);
  EXPECT_TRUE(asset->isCompleted());
  EXPECT_NE(asset->asset<Material>(), nullptr);
}

TEST_F(BundleTest, ABundleFileIsReadOnceHoweverManyAssetsAreLoaded) {
  // The counter covers the whole process and includes reads by earlier tests, so only the
  // difference counts.
  const uint64_t before = AssetBundle::fileReads();
  AssetBundle* atlas = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
  // Three assets, one of them a material that also pulls in the texture, must add no read beyond
  // the one made by loading the bundle.
  for (const char* name : {"atlas", "icon", "Tint"}) EXPECT_NE(atlas->LoadAsset(name), nullptr);
  EXPECT_EQ(AssetBundle::fileReads() - before, 1u);
}

TEST_F(BundleTest, TheManifestAnswersEveryDependency) {
  // The manifest is itself an asset, stored in a bundle of its own.
  AssetBundle* publish = AssetBundle::LoadFromFile(SampleBundle("PublishAssets"));
  ASSERT_NE(publish, nullptr);
  auto* manifest = publish->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"common/atlas", "scenes/battle", "ui/login"}));
  EXPECT_EQ(manifest->GetAllDependencies("ui/login"), std::vector<std::string>{"common/atlas"});
  EXPECT_TRUE(manifest->GetAllDependencies("common/atlas").empty());

  // The closure, breadth first and each bundle once, also through a cycle.
  AssetBundleManifest graph("m", {{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d", "a"}}, {"d", {"b"}}, {"e", {"missing"}}});
  // From a the queue starts with b and c. b adds d, c names d again and the start itself, and d
  // names b again, so the result is b, c, d. The start is left out even though the cycle leads
  // back to it.
  EXPECT_EQ(graph.GetAllDependencies("a"), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(graph.GetAllDependencies("d"), (std::vector<std::string>{"b"}));
  // A dependency that has no entry of its own is still listed, so the caller learns that it is
  // needed.
  EXPECT_EQ(graph.GetAllDependencies("e"), std::vector<std::string>{"missing"});
  EXPECT_TRUE(graph.GetAllDependencies("unknown").empty());
  // The direct list is given as stored, in its own order, without following d or dropping the link
  // back to a.
  EXPECT_EQ(graph.GetDirectDependencies("c"), (std::vector<std::string>{"d", "a"}));
}

// Archives built by hand, each broken in one way.
std::vector<uint8_t> Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  auto file = dir / "b.zip";
  auto zip = ZipArchive::Open(file, ZipArchive::Mode::Create);
  for (auto& [name, content] : entries) zip.AddFile(name, content);
  zip.Commit();
  auto text = ReadFileBytes(file);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Both arguments are pasted in as raw JSON, so a case can pass a different format number or a
// malformed asset list while the rest of the index stays valid.
std::string Index(const std::string& assets, const std::string& format = "1") {
  return R"({"format": )" + format + R"(, "bundle": "broken", "assets": )" + assets + "}";
}

// The first field labels the case in failure output, and the last is the fragment expected in the
// error log.
struct Broken {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* message;
};

TEST_F(BundleTest, BrokenInputFailsCleanly) {
  // A valid list that expects an archive entry named a. The format case supplies that entry so
  // that nothing else is wrong, and the last case leaves it out to cause the error.
  const std::string okAsset = R"([{"name": "a.txt", "type": "TextAsset", "entry": "a"}])";
  // The cases go deeper step by step: the container, the index, its fields, then the assets it
  // lists. The second one begins like a zip file, so looking at the first bytes alone would not
  // catch it.
  std::vector<Broken> cases = {
      {"empty", {}, "not an asset bundle"},
      {"not a zip", {'P', 'K', 3, 4, 'n', 'o', 'p', 'e'}, "not an asset bundle"},
      {"no index", Archive({{"a", "x"}}), "no bundle.json index"},
      {"index not JSON", Archive({{"bundle.json", "{nope"}}), "bad bundle index: not a JSON object"},
      {"unknown format", Archive({{"bundle.json", Index(okAsset, "2")}, {"a", "x"}}), "unsupported format"},
      {"no bundle name", Archive({{"bundle.json", R"({"format": 1, "assets": []})"}}), "no bundle name"},
      {"assets not a list", Archive({{"bundle.json", R"({"format": 1, "bundle": "b", "assets": {}})"}}), "no asset list"},
      {"unknown type", Archive({{"bundle.json", Index(R"([{"name": "a", "type": "Hologram", "entry": "a"}])")}, {"a", "x"}}),
       "unknown type 'Hologram'"},
      {"missing entry", Archive({{"bundle.json", Index(okAsset)}}), "the entry 'a' of the asset 'a.txt' is missing"},
  };
  for (auto& c : cases) {
    // A fresh capture for each case keeps an earlier case's message from satisfying a later check.
    LogCapture log;
    EXPECT_EQ(AssetBundle::LoadFromMemory(c.bytes), nullptr) << c.what;
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.what;
    // A failed load must not leave a half-made bundle in the list, where its name would block a
    // later good one.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty()) << c.what;
  }
  LogCapture log;
  EXPECT_EQ(AssetBundle::LoadFromFile("/nonexistent/bundle"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot open '/nonexistent/bundle'"));
  // Asynchronous failure still counts as completion, or a waiting routine would hang. The reason
  // is read from the operation itself.
  auto op = AssetBundle::LoadFromMemoryAsync({'x'});
  Player::Step(1.0f / 30);
  ASSERT_TRUE(op->isCompleted());
  EXPECT_EQ(op->assetBundle(), nullptr);
  EXPECT_NE(op->error().find("not an asset bundle"), std::string::npos) << op->error();
}

TEST_F(BundleTest, AnAssetThatCannotBeDecodedIsNullAndTheRestStillLoads) {
  TempDir dir;
  const auto file = dir / "mixed";
  // The writer stores the contents as given, and loading the bundle does not decode them. Bad data
  // therefore shows only when its asset is requested, which is why one broken entry cannot spoil
  // the others.
  AssetBundleWriter::Write(file, "mixed",
                           {{"good.txt", AssetKind::TextAsset, {'o', 'k'}},
                            {"bad.png", AssetKind::Texture2D, {'n', 'o'}},
                            {"bad.prefab", AssetKind::Prefab, {'{'}},
                            {"worse.prefab", AssetKind::Prefab,
                             [] {
                               // Well-formed JSON with a wrong value type inside a component, so
                               // decoding fails on a field instead of at the parser.
                               std::string s = R"({"name": "w", "components": [{"type": "Text", "text": 5}]})";
                               return std::vector<uint8_t>(s.begin(), s.end());
                             }()},
                            {"pic.sprite", AssetKind::Sprite,
                             [] {
                               // The reference finds an asset, but one of the wrong kind: a text
                               // where a texture is needed.
                               std::string s = R"({"texture": {"asset": "good.txt"}})";
                               return std::vector<uint8_t>(s.begin(), s.end());
                             }()}});
  AssetBundle* b = AssetBundle::LoadFromFile(file.string());
  ASSERT_NE(b, nullptr);
  // Taken after the bundle is loaded, so that the bundle itself does not count as something left
  // behind.
  const size_t objects = World::Instance().objectCount();
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"bad.png", "no PNG or JPEG image"},
               {"bad.prefab", "is not valid JSON"},
               {"worse", "Text.text: expected a string"},
               {"pic", "is a TextAsset"}};
  for (const Case& c : cases) {
    LogCapture log;
    // Some of the names come with an extension and some without. Both forms must reach the entry
    // and then fail in its decoder, as the logged message proves.
    EXPECT_EQ(b->LoadAsset(c.name), nullptr) << c.name;
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.name;
  }
  EXPECT_EQ(World::Instance().objectCount(), objects) << "a tree that failed leaves nothing behind";
  // Requested after all the failures, to show that they did not harm the bundle.
  auto* good = b->LoadAsset<TextAsset>("good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->text(), "ok");
}

}  // namespace
