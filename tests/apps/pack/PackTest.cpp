#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/io/ZipArchive.h"
#include "support/PackTool.h"
#include "support/TempDir.h"
#include "support/ZipCheck.h"

namespace fs = std::filesystem;
using engine::ZipArchive;

namespace {

const std::string kFixtures = HOSTWERK_SOURCE_DIR "/tests/apps/pack/fixtures";

std::vector<std::string> EntryNames(const fs::path& archive) {
  std::vector<std::string> names;
  for (auto& e : ZipArchive::Open(archive).Entries()) names.push_back(e.name);
  return names;
}

std::string Entry(const fs::path& archive, const std::string& name) {
  auto bytes = ZipArchive::Open(archive).Read(name);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PackBundles, BuildsEveryBundleAndTheManifest) {
  TempDir out;
  PackRun run = RunPack({"bundles", kFixtures + "/sample", out.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(FilesBelow(out.path()), (std::vector<std::string>{"PublishAssets", "common/atlas", "scenes/battle", "ui/login"}));
  for (const char* f : {"PublishAssets", "common/atlas", "scenes/battle", "ui/login"}) {
    EXPECT_TRUE(UnzipTestPasses(out / f));
    EXPECT_NE(run.output.find("wrote " + (out / f).string()), std::string::npos) << run.output;
  }
  // Index first, then the assets in the order bundles.json lists them.
  EXPECT_EQ(EntryNames(out / "common/atlas"),
            (std::vector<std::string>{"bundle.json", "assets/atlas.png", "assets/icon.sprite", "assets/Tint.mat"}));
  auto index = nlohmann::json::parse(Entry(out / "ui/login", "bundle.json"));
  EXPECT_EQ(index["format"], 1);
  EXPECT_EQ(index["bundle"], "ui/login");
  EXPECT_EQ(index["assets"][0]["name"], "PanelLogin.prefab");
  EXPECT_EQ(index["assets"][0]["type"], "Prefab");
  EXPECT_EQ(index["assets"][1]["type"], "TextAsset");
  // Dependencies come from the references the assets hold.
  auto manifest = nlohmann::json::parse(Entry(out / "PublishAssets", "assets/AssetBundleManifest"));
  EXPECT_EQ(manifest, nlohmann::json::parse(R"({"common/atlas": [], "scenes/battle": ["common/atlas"], "ui/login": ["common/atlas"]})"));
  // References are written with the bundle's file name.
  EXPECT_NE(Entry(out / "ui/login", "assets/PanelLogin.prefab").find("\"bundle\":\"common/atlas\""), std::string::npos);
  // Images are kept byte for byte.
  EXPECT_EQ(Entry(out / "common/atlas", "assets/atlas.png"), ReadFileBytes(kFixtures + "/sample/common/atlas.png"));
}

TEST(PackBundles, SameInputSameBytesInAnyTimeZone) {
  TempDir a, b;
  ASSERT_EQ(RunPack({"bundles", kFixtures + "/sample", a.path().string()}, "TZ=UTC").status, 0);
  ASSERT_EQ(RunPack({"bundles", kFixtures + "/sample", b.path().string()}, "TZ=Asia/Tokyo").status, 0);
  for (const std::string& f : FilesBelow(a.path())) EXPECT_EQ(a.Read(f), b.Read(f)) << f;
}

TEST(PackBundles, BundlesMayReferToEachOtherInACycle) {
  TempDir src, out;
  src.Write("bundles.json", R"({"A": ["a.prefab"], "B": ["b.prefab"]})");
  src.Write("a.prefab", R"({"name": "a", "components": [{"type": "MeshRenderer", "sharedMaterials": [{"asset": "b", "bundle": "B"}]}]})");
  src.Write("b.prefab", R"({"name": "b", "components": [{"type": "MeshRenderer", "sharedMaterials": [{"asset": "a", "bundle": "a"}]}]})");
  PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;
  auto manifest = nlohmann::json::parse(Entry(out / "PublishAssets", "assets/AssetBundleManifest"));
  EXPECT_EQ(manifest, nlohmann::json::parse(R"({"a": ["b"], "b": ["a"]})"));
}

struct BadInput {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  const char* message;
};

class PackBundlesRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(PackBundlesRefuses, WithAClearMessageAndWritesNothing) {
  const BadInput& c = GetParam();
  TempDir src, out;
  for (auto& [name, content] : c.files) src.Write(name, content);
  out.Write("ui/login", "old bundle");
  PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
  EXPECT_NE(run.status, 0) << c.what;
  EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
  EXPECT_EQ(FilesBelow(out.path()), std::vector<std::string>{"ui/login"}) << c.what;
  EXPECT_EQ(out.Read("ui/login"), "old bundle");
}

const std::string kGood = R"("Good": ["ok.txt"])";

INSTANTIATE_TEST_SUITE_P(
    Cases, PackBundlesRefuses,
    ::testing::Values(
        BadInput{"no bundles.json", {{"ok.txt", "x"}}, "bundles.json' is missing"},
        BadInput{"bundles.json not JSON", {{"bundles.json", "{oops"}}, "is not valid JSON"},
        BadInput{"bundles.json not a map", {{"bundles.json", "[1, 2]"}}, "must map bundle names"},
        BadInput{"unknown file kind", {{"bundles.json", "{" + kGood + R"(, "Bad": ["model.fbx"]})"}, {"ok.txt", "x"}, {"model.fbx", "x"}},
                 "unknown file kind"},
        BadInput{"listed file missing", {{"bundles.json", R"({"Bad": ["gone.txt"]})"}}, "no such file"},
        BadInput{"file outside SRC", {{"bundles.json", R"({"Bad": ["../escape.txt"]})"}}, "the path leaves SRC"},
        BadInput{"prefab not JSON", {{"bundles.json", R"({"Bad": ["p.prefab"]})"}, {"p.prefab", "{"}}, "not valid JSON"},
        BadInput{"reference to a missing asset",
                 {{"bundles.json", "{" + kGood + R"(, "Bad": ["p.prefab"]})"},
                  {"ok.txt", "x"},
                  {"p.prefab", R"({"components": [{"type": "MeshRenderer", "sharedMaterials": [{"asset": "nope", "bundle": "good"}]}]})"}},
                 "refers to the missing asset 'nope' of the bundle 'good'"},
        BadInput{"reference to a missing bundle",
                 {{"bundles.json", R"({"Bad": ["p.prefab"]})"},
                  {"p.prefab", R"({"components": [{"type": "MeshRenderer", "sharedMaterials": [{"asset": "m", "bundle": "Other"}]}]})"}},
                 "refers to the bundle 'Other', which bundles.json does not list"},
        BadInput{"bundle names differing in case", {{"bundles.json", R"({"UI": ["ok.txt"], "ui": ["ok.txt"]})"}, {"ok.txt", "x"}},
                 "differ only in case"},
        BadInput{"bundle name leaving OUT", {{"bundles.json", R"({"../up": ["ok.txt"]})"}, {"ok.txt", "x"}}, "cannot name a file below OUT"},
        BadInput{"image that is none", {{"bundles.json", R"({"Bad": ["broken.png"]})"}, {"broken.png", "not a png"}},
                 "not a PNG or JPEG image"},
        BadInput{"sprite without texture", {{"bundles.json", R"({"Bad": ["s.sprite"]})"}, {"s.sprite", "{}"}}, "naming its \"texture\""}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(PackLua, BuildsTheScriptBundleWithTheScriptHostsNames) {
  TempDir out;
  PackRun run = RunPack({"lua", kFixtures + "/lua", out.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;
  const fs::path bundle = out / "lua.orbis3d";
  EXPECT_NE(run.output.find("wrote " + bundle.string() + ": 3 script(s)"), std::string::npos) << run.output;
  EXPECT_TRUE(UnzipTestPasses(bundle));
  EXPECT_EQ(EntryNames(bundle), (std::vector<std::string>{"bundle.json", "assets/Main.lua.bytes", "assets/logic_battle.lua.bytes",
                                                          "assets/ui_main.lua.bytes"}));
  auto index = nlohmann::json::parse(Entry(bundle, "bundle.json"));
  EXPECT_EQ(index["bundle"], "lua.orbis3d");
  EXPECT_EQ(index["assets"][1]["name"], "logic_battle.lua.bytes");
  EXPECT_EQ(index["assets"][1]["type"], "TextAsset");
  EXPECT_EQ(Entry(bundle, "assets/logic_battle.lua.bytes"), ReadFileBytes(kFixtures + "/lua/logic/battle.lua"));

  TempDir again;
  ASSERT_EQ(RunPack({"lua", kFixtures + "/lua", again.path().string()}, "TZ=Asia/Tokyo").status, 0);
  EXPECT_EQ(again.Read("lua.orbis3d"), out.Read("lua.orbis3d"));
}

TEST(PackLua, RefusesATreeWithoutScriptsAndNamesThatClash) {
  TempDir empty, clash, out;
  empty.Write("notes.txt", "x");
  PackRun none = RunPack({"lua", empty.path().string(), out.path().string()});
  EXPECT_NE(none.status, 0);
  EXPECT_NE(none.output.find("there is no .lua file"), std::string::npos) << none.output;

  clash.Write("a/b.lua", "return 1");
  clash.Write("a_b.lua", "return 2");
  PackRun both = RunPack({"lua", clash.path().string(), out.path().string()});
  EXPECT_NE(both.status, 0);
  EXPECT_NE(both.output.find("would both be the asset 'a_b.lua.bytes'"), std::string::npos) << both.output;
  EXPECT_TRUE(FilesBelow(out.path()).empty());
}

TEST(PackCommand, UsageErrorsExitWithStatusTwo) {
  EXPECT_EQ(RunPack({}).status, 2);
  PackRun unknown = RunPack({"frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("unknown command 'frobnicate'"), std::string::npos);
  EXPECT_EQ(RunPack({"bundles", "only-one"}).status, 2);
  EXPECT_EQ(RunPack({"lua"}).status, 2);
  PackRun help = RunPack({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("hostwerk-pack bundles SRC OUT"), std::string::npos);
}

}  // namespace
