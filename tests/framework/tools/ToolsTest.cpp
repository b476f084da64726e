/*
 * Checks the static helpers of Tools against real files in a temporary folder, a zip package built
 * on the spot, a set clock and live game objects. The tests pin which failures throw, which are
 * logged and which pass quietly with an empty result. Platform, data path, clock and game objects
 * are reached through static calls, so tests that change them reset process state or put old
 * values back; a new test that touches them has to do the same.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/ZipArchive.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ICommand.h"
#include "framework/facade/IMessage.h"
#include "framework/files/Tools.h"
#include "support/TempDir.h"
#include "support/ZipCheck.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

std::string P(const fs::path& p) { return p.string(); }

TEST(ToolsFiles, FindAllFileListsSubfoldersFirstWithSlashes) {
  TempDir dir;
  dir.Write("a.txt", "a");
  dir.Write("b/c.txt", "c");
  dir.Write("b/d.meta", "d");
  EXPECT_TRUE(Tools::FindAllFile(P(dir / "missing"), nullptr, true).empty());
  // The filter returns true for files to keep, so d.meta drops out. Comparing whole vectors also
  // checks the order: b/c.txt precedes a.txt although plain name order would put it last.
  EXPECT_EQ(Tools::FindAllFile(P(dir.path()), [](const std::string& f) { return f.find(".meta") == std::string::npos; }, true),
            (std::vector<std::string>{P(dir / "b/c.txt"), P(dir / "a.txt")}));
  EXPECT_EQ(Tools::FindAllFile(P(dir.path()), nullptr, false), std::vector<std::string>{P(dir / "a.txt")});
  std::vector<std::string> list{"kept"};
  // This overload appends to the caller's list, so the entry already there must stay in front.
  Tools::FindAllFile(list, P(dir / "b"), [](const std::string& f) { return f.ends_with(".meta"); }, false);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", P(dir / "b/d.meta")}));
}

TEST(ToolsFiles, CopyDirectoryCopiesIntoADestinationWithoutTrailingSeparator) {
  TempDir dir;
  dir.Write("src/f.txt", "f");
  dir.Write("src/sub/g.txt", "g");
  // Two nested folders without a file show that destination folders come into being only on the
  // way to a file.
  fs::create_directories(dir / "src/empty/deeper");
  Tools::CopyDirectory(P(dir / "src"), P(dir / "out/copy"), false);
  EXPECT_EQ(dir.Read("out/copy/f.txt"), "f");
  EXPECT_EQ(dir.Read("out/copy/sub/g.txt"), "g");
  // Joining the names without a separator would turn out/copy and f.txt into out/copyf.txt.
  EXPECT_FALSE(fs::exists(dir / "out/copyf.txt"));
  EXPECT_FALSE(fs::exists(dir / "out/copy/empty")) << "a folder without files creates nothing";
  EXPECT_TRUE(fs::exists(dir / "src/f.txt"));

  // Moving: the files go, the folders stay behind; existing files are overwritten.
  dir.Write("moved/f.txt", "old");
  Tools::CopyDirectory(P(dir / "src"), P(dir / "moved/"), true);
  EXPECT_EQ(dir.Read("moved/f.txt"), "f");
  EXPECT_EQ(dir.Read("moved/sub/g.txt"), "g");
  EXPECT_FALSE(fs::exists(dir / "src/f.txt"));
  EXPECT_FALSE(fs::exists(dir / "src/sub/g.txt"));
  EXPECT_TRUE(fs::is_directory(dir / "src/sub"));
}

TEST(ToolsFiles, CopyDirectoryLogsAnErrorAndGoesOnOneLevelUp) {
  TempDir dir;
  dir.Write("src/x.txt", "x");
  dir.Write("src/sub/y.txt", "y");
  // Blocks the folder dest/sub, so copying src/sub fails and is logged once, while x.txt one level
  // up still arrives.
  dir.Write("dest/sub", "a file where the folder should go");
  engine::LogCapture log;
  Tools::CopyDirectory(P(dir / "src"), P(dir / "dest"), false);
  EXPECT_EQ(dir.Read("dest/x.txt"), "x");
  EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  log.Clear();
  EXPECT_NO_THROW(Tools::CopyDirectory(P(dir / "nothing"), P(dir / "dest2"), false));
  EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "dest2"));
}

TEST(ToolsFiles, PathNames) {
  // A trailing slash gives an empty file name, so a/b/ has the directory a/b. Runs of slashes
  // count as one: /x//y//z splits into /x/y and z. The root has neither part, yet it is the
  // directory of /a.
  struct Case {
    const char* path;
    const char* fileName;
    const char* directory;
  } cases[] = {
      {"a/b/c.txt", "c.txt", "a/b"}, {"c.txt", "c.txt", ""}, {"/a", "a", "/"},     {"/", "", ""},
      {"a/b/", "", "a/b"},           {"a//b", "b", "a"},     {"/x//y//z", "z", "/x/y"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tools::GetFileName(c.path), c.fileName) << c.path;
    EXPECT_EQ(Tools::GetDirectoryName(c.path), c.directory) << c.path;
  }
}

TEST(ToolsFiles, SingleFilesAndFolders) {
  TempDir dir;
  const std::string f = P(dir / "f.txt");
  EXPECT_FALSE(Tools::ExistsFile(f));
  // A missing file reads as empty text, so a caller who must tell it from an empty file needs
  // ExistsFile.
  EXPECT_EQ(Tools::ReadAllText(f), "");
  Tools::WriteAllText(f, "h\xC3\xA9llo");
  EXPECT_EQ(dir.Read("f.txt"), "h\xC3\xA9llo") << "UTF-8, no byte-order mark";
  // Five bytes over six: a write that did not truncate would leave the old last byte behind.
  Tools::WriteAllText(f, "short");
  EXPECT_EQ(dir.Read("f.txt"), "short");
  EXPECT_TRUE(Tools::ExistsFile(f));
  EXPECT_FALSE(Tools::ExistsFile(P(dir.path())));
  EXPECT_TRUE(Tools::ExistsDirectory(P(dir.path())));
  dir.Write("bom.txt", "\xEF\xBB\xBFtext");
  EXPECT_EQ(Tools::ReadAllText(P(dir / "bom.txt")), "text");
  // WriteAllText needs an existing parent folder, whereas WriteAllBytes below creates the missing
  // ones.
  EXPECT_THROW(Tools::WriteAllText(P(dir / "no/such/folder.txt"), "x"), fs::filesystem_error);

  Tools::WriteAllBytes(P(dir / "deep/er/b.bin"), {0, 1, 2});
  // The explicit length is needed because the data starts with a zero byte; from the pointer alone
  // the string would be empty.
  EXPECT_EQ(dir.Read("deep/er/b.bin"), std::string("\0\1\2", 3));

  Tools::CopyFile(f, P(dir / "g.txt"), false);
  EXPECT_EQ(dir.Read("g.txt"), "short");
  EXPECT_THROW(Tools::CopyFile(f, P(dir / "g.txt"), false), fs::filesystem_error);
  Tools::WriteAllText(f, "newer");
  Tools::CopyFile(f, P(dir / "g.txt"), true);
  EXPECT_EQ(dir.Read("g.txt"), "newer");
  EXPECT_THROW(Tools::CopyFile(P(dir / "missing"), P(dir / "h.txt"), true), fs::filesystem_error);

  Tools::DeleteFile(f);
  EXPECT_FALSE(fs::exists(f));
  EXPECT_NO_THROW(Tools::DeleteFile(f));
  EXPECT_NO_THROW(Tools::DeleteFile(P(dir / "no/such/file")));
  EXPECT_THROW(Tools::DeleteFile(P(dir / "deep")), fs::filesystem_error);

  Tools::CreateDirectory(P(dir / "x/y/z"));
  EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
  // Removes x together with y/z inside it. Unlike DeleteFile, a second call on the missing folder
  // throws, as does naming a regular file.
  Tools::DeleteDirectory(P(dir / "x"));
  EXPECT_FALSE(fs::exists(dir / "x"));
  EXPECT_THROW(Tools::DeleteDirectory(P(dir / "x")), fs::filesystem_error);
  EXPECT_THROW(Tools::DeleteDirectory(P(dir / "g.txt")), fs::filesystem_error);
}

TEST(ToolsBase64, EncodesAndDecodesWithPadding) {
  struct Case {
    // Three bytes become four symbols. One left-over byte takes two symbols and two pads, as in
    // YQ==, and two take three symbols and one pad, as in YWI=. The six UTF-8 bytes of the fifth
    // case need no padding.
    std::string text, base64;
  } cases[] = {{"abc", "YWJj"}, {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"\xE6\x97\xA5\xE6\x9C\xAC", "5pel5pys"}, {"abcd", "YWJjZA=="}};
  for (const Case& c : cases) {
    EXPECT_EQ(Tools::Encode(c.text), c.base64) << c.text;
    EXPECT_EQ(Tools::Decode(c.base64), c.text) << c.base64;
  }
  EXPECT_EQ(Tools::Decode("YW Jj\r\nZA=="), "abcd") << "white space is skipped";
  // The symbols / and w stand for 63 and 48, whose first eight bits make the single byte FF.
  EXPECT_EQ(Tools::Decode("/w=="), "\xEF\xBF\xBD") << "bytes that are no UTF-8 become the replacement character";
  // C3 announces a two-byte character but 28 cannot continue it, so only C3 is replaced and 28
  // stays as an opening bracket. Encoding and decoding therefore gives back the same bytes only
  // for valid UTF-8.
  EXPECT_EQ(Tools::Decode(Tools::Encode("a\xC3\x28z")), "a\xEF\xBF\xBD(z");
  // In turn: a length of three, three pads, a symbol after a pad, characters outside the alphabet,
  // a fifth character, and padding alone.
  for (const char* bad : {"YWJ", "Y===", "YW=j", "@@@@", "YWJj=", "===="})
    EXPECT_THROW(Tools::Decode(bad), std::invalid_argument) << bad;
}

class ToolsClock : public ::testing::Test {
 protected:
  void TearDown() override { engine::ProcessState::ResetAll(); }
  // Builds a time point from local calendar values, so expected strings do not depend on the
  // machine's time zone. A tm counts years from 1900 and months from zero: 2024 and 3 become 124
  // and 2. The -1 lets mktime work out whether daylight saving applies.
  static system_clock::time_point Local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm));
  }
};

TEST_F(ToolsClock, TimeStampAndTicksAtASetClock) {
  engine::Clock::Set(Local(2024, 3, 5, 7, 9, 30) + milliseconds(250));
  EXPECT_EQ(Tools::GetDataString(), "240305_0709");
  // Ticks of the local date and time, counted from the calendar independently.
  const auto days = (sys_days{year{2024} / 3 / 5} - sys_days{year{1} / 1 / 1}).count();
  // 7:09:30 is 25770 seconds into the day, and the 250 milliseconds add 2500000 ticks. The cast
  // keeps the product in 64 bits, as the result is about 6.4e17.
  const int64_t expected = (static_cast<int64_t>(days) * 86400 + 7 * 3600 + 9 * 60 + 30) * 10000000 + 2500000;
  EXPECT_EQ(Tools::getNowTicks(), expected);
  engine::Clock::Set(Local(1999, 12, 31, 23, 59, 0));
  EXPECT_EQ(Tools::GetDataString(), "991231_2359");
}

class ToolsPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPlatform = engine::Application::platform();
    oldData = engine::Application::dataPath();
  }
  void TearDown() override {
    engine::Application::set_platform(oldPlatform);
    engine::Application::set_dataPath(oldData);
    engine::ProcessState::ResetAll();
  }
  // The reset comes last, so state built afterwards sees the new pair; the tests rely on the reset
  // leaving platform and data path as they are.
  void UsePackage(engine::RuntimePlatform platform, const fs::path& dataPath) {
    engine::Application::set_platform(platform);
    engine::Application::set_dataPath(dataPath.string());
    engine::ProcessState::ResetAll();
  }
  // Puts the entries under assets/, a prefix that callers of ReadContentFileText leave out and
  // callers of ReadByteFromFileImm spell out. Returns the path so that the call can be passed
  // straight to UsePackage.
  fs::path ZipPackage(const fs::path& file) {
    auto zip = engine::ZipArchive::Open(file, engine::ZipArchive::Mode::Create);
    zip.AddFile("assets/patch_info.json", std::string_view("{\"from\": \"zip\"}"));
    zip.AddFile("assets/empty.txt", std::string_view(""));
    zip.AddFile("assets/lua/lua.orbis3d", std::string_view("packaged bundle"));
    zip.Commit();
    return file;
  }
  engine::RuntimePlatform oldPlatform{};
  std::string oldData;
  TempDir dir;
};

TEST_F(ToolsPackage, ContentTextFromAFolderPackage) {
  dir.Write("data/StreamingAssets/patch_info.json", "{\"from\": \"folder\"}");
  UsePackage(engine::RuntimePlatform::LinuxPlayer, dir / "data");
  engine::LogCapture log;
  EXPECT_EQ(Tools::ReadContentFileText("patch_info.json"), "{\"from\": \"folder\"}");
  EXPECT_EQ(Tools::ReadContentFileText("missing.json"), "");
  EXPECT_TRUE(log.Lines().empty()) << "a file the package lacks is no error";
}

TEST_F(ToolsPackage, ContentTextFromAZipPackage) {
  UsePackage(engine::RuntimePlatform::Android, ZipPackage(dir / "game.apk"));
  engine::LogCapture log;
  EXPECT_EQ(Tools::ReadContentFileText("patch_info.json"), "{\"from\": \"zip\"}");
  EXPECT_EQ(Tools::ReadContentFileText("empty.txt"), "");
  EXPECT_EQ(Tools::ReadContentFileText("missing.json"), "");
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ToolsPackage, LocalFilesComeBeforeThePackage) {
  UsePackage(engine::RuntimePlatform::Android, ZipPackage(dir / "game.apk"));
  const std::string local = P(dir.Write("release/lua/lua.orbis3d", "patched bundle"));
  // Both places hold this file with different content, so the bytes tell which one was read.
  auto bytes = Tools::ReadByteFromFileImm(local, "unused", "assets/lua/lua.orbis3d");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "patched bundle");
  auto packaged = Tools::ReadByteFromFileImm(P(dir / "release/none"), "unused", "assets/lua/lua.orbis3d");
  ASSERT_TRUE(packaged);
  EXPECT_EQ(std::string(packaged->begin(), packaged->end()), "packaged bundle");
  // Found in neither place, the result tests false, whereas ReadAllTextBySearch below gives empty
  // text for a missing entry just as for an empty one.
  EXPECT_FALSE(Tools::ReadByteFromFileImm(P(dir / "release/none"), "", "assets/none"));
  EXPECT_EQ(Tools::ReadAllTextBySearch(local, "", "x"), "patched bundle");
  EXPECT_EQ(Tools::ReadAllTextBySearch(P(dir / "none"), "", "assets/empty.txt"), "");
  EXPECT_EQ(Tools::ReadAllTextBySearch(P(dir / "none"), "", "assets/none"), "");
}

TEST(ToolsZip, CompressAndDecompress) {
  TempDir dir;
  dir.Write("tree/a.txt", "a");
  dir.Write("tree/sub/b.txt", "b");
  Tools::Compress(P(dir / "tree"), P(dir / "tree.zip"));
  EXPECT_TRUE(UnzipTestPasses(dir / "tree.zip"));
  ASSERT_TRUE(Tools::Decompress(P(dir / "tree.zip"), P(dir / "out")));
  EXPECT_FALSE(Tools::FindAllFile(P(dir / "out"), nullptr, true).empty());
  EXPECT_FALSE(Tools::Decompress(P(dir / "none.zip"), P(dir / "out2")));
}

TEST(ToolsDevice, PlatformFlagsAndDeviceId) {
  const auto old = engine::Application::platform();
  struct Case {
    engine::RuntimePlatform p;
    // LinuxEditor belongs to none of the three groups: of the editors listed, isEditorPlatform
    // accepts the Windows and OSX ones.
    bool apple, android, editor;
  } cases[] = {{engine::RuntimePlatform::IPhonePlayer, true, false, false},
               {engine::RuntimePlatform::Android, false, true, false},
               {engine::RuntimePlatform::WindowsEditor, false, false, true},
               {engine::RuntimePlatform::OSXEditor, false, false, true},
               {engine::RuntimePlatform::LinuxEditor, false, false, false},
               {engine::RuntimePlatform::LinuxPlayer, false, false, false}};
  for (const Case& c : cases) {
    engine::Application::set_platform(c.p);
    EXPECT_EQ(Tools::isApplePlatform(), c.apple);
    EXPECT_EQ(Tools::isAndroidPlatform(), c.android);
    EXPECT_EQ(Tools::isEditorPlatform(), c.editor);
  }
  engine::Application::set_platform(old);
  engine::SystemInfo::set_deviceUniqueIdentifier("device-42");
  EXPECT_EQ(Tools::getUID(), "device-42");
}

// Commands are registered by type, so the test has no instance to ask; what they receive is
// collected here instead.
std::vector<std::string> received;
class RecordCommand : public ICommand {
 public:
  // any_cast throws unless the body holds exactly a std::string, so this also checks that the
  // literal passed to SendMessageCommand does not arrive as a char pointer.
  void Execute(IMessage& m) override { received.push_back(m.Name() + ":" + std::any_cast<std::string>(m.Body())); }
};

TEST(ToolsMessages, SendMessageCommandGoesThroughTheFacade) {
  engine::ProcessState::ResetAll();
  received.clear();
  AppFacade::Instance()->RegisterCommand<RecordCommand>("RebootGame");
  Tools::SendMessageCommand("RebootGame", "now");
  EXPECT_EQ(received, std::vector<std::string>{"RebootGame:now"});
  engine::ProcessState::ResetAll();
}

class ToolsRenderers : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }
};

TEST_F(ToolsRenderers, ShadersAreResetOnTheRenderersOwnMaterials) {
  using namespace engine;
  Shader stale("Standard", {});  // a shader of that name that the registry does not hold
  Material shared(&stale);
  Material second(&stale);
  GameObject* root = GameObject::Create("root");
  auto* smr = root->AddComponent<SkinnedMeshRenderer>();
  // The same material goes to three renderers, so changing it in place would reach the inactive
  // one as well.
  smr->set_sharedMaterial(&shared);
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(root->transform());
  auto* mr = child->AddComponent<MeshRenderer>();
  mr->set_sharedMaterials({&shared, &second});
  GameObject* hidden = GameObject::Create("hidden");
  hidden->transform()->SetParent(root->transform());
  auto* hiddenRenderer = hidden->AddComponent<MeshRenderer>();
  hiddenRenderer->set_sharedMaterial(&shared);
  hidden->SetActive(false);

  // A null shader makes each material look up its own shader name again; a shader passed in, as
  // further down, is assigned as it is.
  Tools::setShaderInChildren(root->transform(), nullptr);
  Shader* registered = Shader::Find("Standard");
  EXPECT_EQ(smr->sharedMaterial()->shader(), registered);
  EXPECT_NE(smr->sharedMaterial(), &shared) << "the renderer's own copy is changed";
  EXPECT_EQ(mr->sharedMaterials()[0]->shader(), registered);
  EXPECT_EQ(mr->sharedMaterials()[1]->shader(), registered);
  EXPECT_EQ(shared.shader(), &stale) << "the shared material is left alone";
  EXPECT_EQ(hiddenRenderer->sharedMaterial(), &shared) << "inactive objects are skipped";

  Shader* unlit = Shader::Find("Unlit/Texture");
  // Started from the child, the change goes down only: the root's renderer keeps the registered
  // shader.
  Tools::setShaderInChildren(child->transform(), unlit);
  EXPECT_EQ(mr->sharedMaterials()[1]->shader(), unlit);
  EXPECT_EQ(smr->sharedMaterial()->shader(), registered);
  EXPECT_NO_THROW(Tools::setShaderInChildren(nullptr, unlit));

  Shader odd("No/Such/Shader", {});
  Material m(&odd);
  // Called directly, resetMat changes the given material itself. A failed lookup clears its shader
  // rather than keeping the old one.
  Tools::resetMat(&m, nullptr);
  EXPECT_EQ(m.shader(), nullptr) << "a name the registry does not know finds no shader";
  EXPECT_NO_THROW(Tools::resetMat(nullptr, unlit));
}

TEST_F(ToolsRenderers, SkinnedMaterialAndLayers) {
  using namespace engine;
  Material mat(Shader::Find("Standard"));
  GameObject* root = GameObject::Create("root");
  auto* a = root->AddComponent<SkinnedMeshRenderer>();
  GameObject* off = GameObject::Create("off");
  off->transform()->SetParent(root->transform());
  auto* b = off->AddComponent<SkinnedMeshRenderer>();
  GameObject* grand = GameObject::Create("grand");
  grand->transform()->SetParent(off->transform());
  off->SetActive(false);

  Tools::setSkinnedMeshRendererMatieralInChildren(root, nullptr);
  EXPECT_EQ(a->sharedMaterial(), nullptr);
  Tools::setSkinnedMeshRendererMatieralInChildren(root, &mat);
  EXPECT_EQ(a->sharedMaterial(), &mat);
  EXPECT_EQ(b->sharedMaterial(), nullptr) << "inactive objects are skipped";

  Tools::setLayerInChildren(root->transform(), 9);
  EXPECT_EQ(root->layer(), 9);
  EXPECT_EQ(off->layer(), 9) << "inactive objects too";
  EXPECT_EQ(grand->layer(), 9);
  // A null root throws here, whereas setShaderInChildren ignores one.
  EXPECT_THROW(Tools::setLayerInChildren(nullptr, 1), std::invalid_argument);
}

}  // namespace
