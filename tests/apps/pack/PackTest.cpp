/*
 * Runs hostwerk-pack as a separate process on small input folders and judges it by its exit
 * status, its output and the files it leaves. The bundle and script tests open the archives that
 * were written and compare entry order, index and content; the refusal tests put old files in
 * place first and check that they survive unchanged. FilesBelow is the common measure of what is
 * on disk, so expected lists have to be in its sorted order. Status 1 stands for bad input and 2
 * for a wrong command line, and the tests keep the two apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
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

// Keeps the order that the archive reports and does not sort, because callers check that the index
// comes first and the assets follow in their listed order.
std::vector<std::string> EntryNames(const fs::path& archive) {
  std::vector<std::string> names;
  for (auto& e : ZipArchive::Open(archive).Entries()) names.push_back(e.name);
  return names;
}

// Returns the entry's bytes as a string built from the full range, so binary content such as a PNG
// compares whole, zero bytes included.
std::string Entry(const fs::path& archive, const std::string& name) {
  auto bytes = ZipArchive::Open(archive).Read(name);
  return std::string(bytes.begin(), bytes.end());
}

// Lists regular files only, as paths relative to root with forward slashes. Folders are left out,
// so an empty folder does not show in a comparison. A root that does not exist gives an empty
// list, which lets callers check an output folder that was never made.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
  // Directory iteration has no fixed order. The sort is by byte value, so capitals come first:
  // "PublishAssets" stands before "common/atlas".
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
  // Assets are looked up by position below: PanelLogin.prefab is number 0 and a text file number
  // 1, so reordering the ui/login list in the fixture's bundles.json breaks these checks.
  auto index = nlohmann::json::parse(Entry(out / "ui/login", "bundle.json"));
  EXPECT_EQ(index["format"], 1);
  EXPECT_EQ(index["bundle"], "ui/login");
  EXPECT_EQ(index["assets"][0]["name"], "PanelLogin.prefab");
  EXPECT_EQ(index["assets"][0]["type"], "Prefab");
  EXPECT_EQ(index["assets"][1]["type"], "TextAsset");
  // Dependencies come from the references the assets hold.
  auto manifest = nlohmann::json::parse(Entry(out / "PublishAssets", "assets/AssetBundleManifest"));
  // Both sides are parsed before they are compared, so key order and spacing in the manifest do
  // not matter. A bundle without references still has its key, with an empty list.
  EXPECT_EQ(manifest, nlohmann::json::parse(R"({"common/atlas": [], "scenes/battle": ["common/atlas"], "ui/login": ["common/atlas"]})"));
  // References are written with the bundle's file name.
  EXPECT_NE(Entry(out / "ui/login", "assets/PanelLogin.prefab").find("\"bundle\":\"common/atlas\""), std::string::npos);
  // Images are kept byte for byte.
  EXPECT_EQ(Entry(out / "common/atlas", "assets/atlas.png"), ReadFileBytes(kFixtures + "/sample/common/atlas.png"));
}

// Zip entries carry a modification time in local time, so a time taken from the clock or converted
// through the zone would change the bytes. The two runs differ only in TZ and have to agree file
// by file.
TEST(PackBundles, SameInputSameBytesInAnyTimeZone) {
  TempDir a, b;
  ASSERT_EQ(RunPack({"bundles", kFixtures + "/sample", a.path().string()}, "TZ=UTC").status, 0);
  ASSERT_EQ(RunPack({"bundles", kFixtures + "/sample", b.path().string()}, "TZ=Asia/Tokyo").status, 0);
  for (const std::string& f : FilesBelow(a.path())) EXPECT_EQ(a.Read(f), b.Read(f)) << f;
}

TEST(PackBundles, BundlesMayReferToEachOtherInACycle) {
  TempDir src, out;
  // The bundles are listed as "A" and "B", while the prefabs refer to "B" and "a". Both spellings
  // have to resolve, and the manifest gives the names in lower case: a needs b and b needs a. A
  // builder that insisted on finishing a bundle's dependencies before the bundle itself could not
  // get through this input.
  src.Write("bundles.json", R"({"A": ["a.prefab"], "B": ["b.prefab"]})");
  src.Write("a.prefab", R"({"name": "a", "components": [{"type": "MeshRenderer", "sharedMaterials": [{"asset": "b", "bundle": "B"}]}]})");
  src.Write("b.prefab", R"({"name": "b", "components": [{"type": "MeshRenderer", "sharedMaterials": [{"asset": "a", "bundle": "a"}]}]})");
  PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;
  auto manifest = nlohmann::json::parse(Entry(out / "PublishAssets", "assets/AssetBundleManifest"));
  EXPECT_EQ(manifest, nlohmann::json::parse(R"({"a": ["b"], "b": ["a"]})"));
}

// One refusal: the files to put into SRC, as pairs of path and content, and a piece of the message
// the tool has to print. A case without bundles.json among its files is valid, as the first one
// shows.
struct BadInput {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  const char* message;
};

// The case's name, not a byte dump, in test listings.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.what; }

// Needs no state of its own; it only ties the parameter type to the cases instantiated below.
class PackBundlesRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(PackBundlesRefuses, WithAClearMessageAndWritesNothing) {
  const BadInput& c = GetParam();
  TempDir src, out;
  for (auto& [name, content] : c.files) src.Write(name, content);
  // An earlier bundle lies in OUT before the run. Afterwards it has to be the only file there and
  // hold its old text, which rules out partial output as well as an early cleanup of OUT.
  out.Write("ui/login", "old bundle");
  PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
  EXPECT_NE(run.status, 0) << c.what;
  EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
  EXPECT_EQ(FilesBelow(out.path()), std::vector<std::string>{"ui/login"}) << c.what;
  EXPECT_EQ(out.Read("ui/login"), "old bundle");
}

// A sound entry without the outer braces, so that a case can join it with a bad one: "{" + kGood +
// the rest gives {"Good": ["ok.txt"], "Bad": ["model.fbx"]}. The fault then lies in Bad alone, and
// the test also shows that Good is not written when a later bundle fails. Cases that use it have
// to supply ok.txt.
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
      // GoogleTest accepts only letters, digits and underscores in these names, and they must
      // differ within the suite. "no bundles.json" becomes "no_bundles_json", so two descriptions
      // that differ only in punctuation would collide. The cast keeps isalnum defined for
      // characters with a negative value.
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
  // The entry holds the script's source text unchanged, not bytecode.
  EXPECT_EQ(Entry(bundle, "assets/logic_battle.lua.bytes"), ReadFileBytes(kFixtures + "/lua/logic/battle.lua"));

  // A second build under another time zone has to give the same bytes, as for the asset bundles.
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

  // Slash and underscore end up the same in an asset name, so a/b.lua and a_b.lua both map to
  // a_b.lua.bytes. The tool has to refuse, since one script would otherwise hide the other.
  clash.Write("a/b.lua", "return 1");
  clash.Write("a_b.lua", "return 2");
  PackRun both = RunPack({"lua", clash.path().string(), out.path().string()});
  EXPECT_NE(both.status, 0);
  EXPECT_NE(both.output.find("would both be the asset 'a_b.lua.bytes'"), std::string::npos) << both.output;
  // Checked once for both runs, as they share the output folder.
  EXPECT_TRUE(FilesBelow(out.path()).empty());
}

// Bad invocations of every command: the exit status, what is said, and the working folder
// afterwards ("@" in an argument is that folder). Nothing new appears but what a command's
// output names, and an old output stays whole.
TEST(PackCommand, BadInvocationsExitWithTheirStatusAndLeaveTheDiskAsItWas) {
  // One command line with the folder it starts from. The files in before are also the expected
  // state afterwards, so a case can only describe a run that changes nothing.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;  // files of the working folder
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error
  };
  // Shared by the cases that run files on an update folder. The old list and its signature are
  // there so that a run that fails late, for instance on the key, is caught if it has already
  // replaced either one.
  const std::vector<std::pair<std::string, std::string>> update = {
      {"upd/data/a.txt", "a"}, {"upd/files.txt", "old list"}, {"upd/files.txt.sig", "old sig"}, {"bad.pem", "no key"}};
  const Case cases[] = {
      {"keygen: one path for both keys", {}, {"keygen", "@/k.pem", "@/./k.pem"}, 2, "name the same file"},
      {"keygen: over an existing key", {{"k.pem", "my key"}}, {"keygen", "@/k.pem", "@/k.pub"}, 1, "exists; --force replaces it"},
      {"keygen: a missing folder", {}, {"keygen", "@/no/k.pem", "@/k.pub"}, 1, "does not exist"},
      {"keygen: one key", {}, {"keygen", "@/k.pem"}, 2, "PUBLIC.pem is missing"},
      {"files: a bad signing key", update, {"files", "@/upd", "--sign", "@/bad.pem"}, 1, "not an Ed25519 private key"},
      {"files: no folder", {}, {"files"}, 2, "DIR is missing"},
      {"files: an unknown option", update, {"files", "@/upd", "--sing=@/bad.pem"}, 2, "unknown option --sing"},
      {"app: no content folder", {{"out/keep", "x"}}, {"app", "--content", "@/out/none", "--base-id", "1", "--patch-id", "1", "--out", "@/out/g.apk"}, 1,
       "is not a folder"},
      {"app: content without files", {}, {"app", "--content", "@", "--base-id", "1", "--patch-id", "1", "--out", "@/g.apk"}, 1,
       "has no files: there is nothing to boot"},
      {"app: a negative id", {{"c/a.txt", "a"}}, {"app", "--content", "@/c", "--base-id", "-1", "--patch-id", "1", "--out", "@/g.apk"}, 2,
       "--base-id needs a whole number of 0 or more, not \"-1\""},
      {"app: an id that is no number", {{"c/a.txt", "a"}}, {"app", "--content=@/c", "--base-id=1", "--patch-id=two", "--out=@/g.apk"}, 2,
       "--patch-id needs a whole number"},
      {"app: a missing output folder", {{"c/a.txt", "a"}}, {"app", "--content", "@/c", "--base-id", "1", "--patch-id", "1", "--out", "@/no/dir/g.apk"}, 1,
       "does not exist"},
      {"app: a missing option", {{"c/a.txt", "a"}}, {"app", "--content", "@/c", "--base-id", "1", "--out", "@/g.apk"}, 2,
       "the option --patch-id is missing"},
      {"app: an option without its value", {}, {"app", "--content"}, 2, "the option --content needs a value"},
      {"lua: syntax errors", {{"src/ok.lua", "return 1"}, {"src/logic/bad.lua", "local t = {\n  1,\n  2\n"}, {"src/worse.lua", "if then end"}},
       {"lua", "@/src", "@/out"}, 1, "2 script(s) do not compile:\n  logic/bad.lua:4: "},
      {"bundles: a JSON fault", {{"b/bundles.json", "{\n  \"A\": [\"x.txt\",,]\n}\n"}, {"b/x.txt", "x"}}, {"bundles", "@/b", "@/out"}, 1,
       "bundles.json' is not valid JSON: line 2, column 17"},
      {"bundles: a prefab JSON fault", {{"b/bundles.json", "{\"A\": [\"p.prefab\"]}"}, {"b/p.prefab", "{\"name\": }"}}, {"bundles", "@/b", "@/out"}, 1,
       "'p.prefab' (bundle 'A') is not valid JSON: line 1, column 10"},
      {"an unknown command with control bytes", {}, {"pack\x1b[2J"}, 2, "unknown command 'pack\\x1b[2J'"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (auto& [name, text] : c.before) dir.Write(name, text);
    std::vector<std::string> args;
    // Takes a copy, because the placeholder is replaced in it. Only the first "@" is replaced,
    // wherever it stands, so "--content=@/c" works as well as "@/c". A case cannot use a second
    // "@" or a literal one.
    for (std::string a : c.args) {
      if (auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.path().string());
      args.push_back(a);
    }
    PackRun run = RunPack(args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.what << "\n" << run.output;
    // The expected listing is built from the starting files and sorted to match FilesBelow. Stray
    // output, such as a public key written before the private one was refused, would appear as an
    // extra name.
    std::vector<std::string> expected;
    for (auto& [name, text] : c.before) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(dir.path()), expected) << c.what;
    // The same names are not enough: a file emptied or rewritten in place is caught only by its
    // content.
    for (auto& [name, text] : c.before) EXPECT_EQ(dir.Read(name), text) << c.what << ": " << name;
  }
}

TEST(PackCommand, HelpVersionAndOptionsWithEquals) {
  // A std::string and not a char pointer, so that it can be joined to the usage text below.
  for (const std::string command : {"lua", "bundles", "data", "files", "app", "keygen", "api"}) {
    for (const char* flag : {"--help", "-h"}) {
      PackRun help = RunPack({command, flag});
      EXPECT_EQ(help.status, 0) << command << " " << flag << ": " << help.output;
      // rfind with start 0 matches at the beginning only, so the usage line has to be the first
      // thing printed.
      EXPECT_EQ(help.output.rfind("usage: hostwerk-pack " + command, 0), 0u) << help.output;
      EXPECT_NE(help.output.find("exit status: 0 done; 1 bad input"), std::string::npos) << help.output;
    }
  }
  PackRun version = RunPack({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("hostwerk-pack ", 0), 0u) << version.output;

  // keygen writes the private key for its owner only; --force replaces a pair.
  TempDir keys;
  ASSERT_EQ(RunPack({"keygen", (keys / "k.pem").string(), (keys / "k.pub").string()}).status, 0);
  // The mask drops the set-id and sticky bits; what remains has to be exactly read and write for
  // the owner, with nothing for group or others.
  EXPECT_EQ(fs::status(keys / "k.pem").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string first = keys.Read("k.pem");
  // Without --force this second run would end with status 1, because k.pem exists by now. A
  // different private key shows that a new pair was made and the old one not kept.
  ASSERT_EQ(RunPack({"keygen", (keys / "k.pem").string(), (keys / "k.pub").string(), "--force"}).status, 0);
  EXPECT_NE(keys.Read("k.pem"), first);

  // files --sign=KEY: the list and its signature together; an unsigned list takes the old
  // signature away with it.
  TempDir upd;
  upd.Write("data/a.txt", "a");
  PackRun signedRun = RunPack({"files", upd.path().string(), "--sign=" + (keys / "k.pem").string()});
  ASSERT_EQ(signedRun.status, 0) << signedRun.output;
  EXPECT_EQ(FilesBelow(upd.path()), (std::vector<std::string>{"data/a.txt", "files.txt", "files.txt.sig"}));
  // Runs in the folder that still holds the first run's signature. That signature belongs to the
  // earlier list, so leaving it would pair it with a list it was not made for.
  ASSERT_EQ(RunPack({"files", upd.path().string()}).status, 0);
  EXPECT_EQ(FilesBelow(upd.path()), (std::vector<std::string>{"data/a.txt", "files.txt"}));

  // app on content without a manifest bundle adds an empty one.
  TempDir app;
  app.Write("c/lua.orbis3d", "x");
  // 0 is the lowest id accepted; the table above has -1 refused. The output path has no .apk
  // ending, and the package comes out as a folder with StreamingAssets in it. The one-byte
  // lua.orbis3d is no real archive, and packing still has to succeed.
  PackRun packed = RunPack({"app", "--content=" + (app / "c").string(), "--base-id=0", "--patch-id=0", "--out=" + (app / "pkg").string(),
                            "--with-bundles"});
  ASSERT_EQ(packed.status, 0) << packed.output;
  EXPECT_NE(packed.output.find("added an empty manifest bundle PublishAssets"), std::string::npos) << packed.output;
  EXPECT_EQ(FilesBelow(app / "pkg"), (std::vector<std::string>{"StreamingAssets/PublishAssets", "StreamingAssets/data.zembrio",
                                                               "StreamingAssets/fileInfoMD5.zembrioinfo", "StreamingAssets/lua.orbis3d",
                                                               "StreamingAssets/patch_info.json"}));
  EXPECT_TRUE(UnzipTestPasses(app / "pkg/StreamingAssets/PublishAssets"));
  // Six is the one content file plus the five of the package. A seventh would mean, for example,
  // that the empty PublishAssets had been added to the caller's content folder and not only to the
  // package.
  EXPECT_EQ(FilesBelow(app.path()).size(), 6u) << "nothing beside the package";
}

// No command, an unknown command and too few arguments all count as usage errors with status 2.
// Asking for help is no error and ends with 0.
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
  EXPECT_NE(help.output.find("exit status:"), std::string::npos);
}

}  // namespace
