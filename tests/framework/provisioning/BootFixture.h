#pragma once
// A phone for boot tests: Android platform, a persistent data folder of its own, and packages
// built by the real hostwerk-pack. Boot() starts a "process" on a package (the first scene with
// the boot object and Main); Restart() ends it and starts another on the same device.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/Controller.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/IView.h"
#include "framework/facade/Message.h"
#include "framework/facade/NotiConst.h"
#include "framework/provisioning/GameManager.h"
#include "framework/provisioning/ThreadManager.h"
#include "framework/provisioning/UpdateSecurity.h"
#include "framework/scripting/LuaBehaviour.h"
#include "framework/startup/Main.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

namespace boot {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 30;

// Every provisioning message, from any thread.
class MessageLog : public IView {
 public:
  struct Entry {
    std::string name;
    std::string body;
    std::any raw;
  };
  void OnMessage(IMessage& m) override {
    std::lock_guard lock(mutex_);
    entries_.push_back({m.Name(), Message::BodyText(m.Body()), m.Body()});
  }
  std::vector<std::string> Bodies(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& e : entries_)
      if (e.name == name) out.push_back(e.body);
    return out;
  }
  std::vector<NotiConst::MsgProgress> Progress() const { return Records<NotiConst::MsgProgress>(); }
  // The bodies of type T, in order.
  template <class T>
  std::vector<T> Records() const {
    std::lock_guard lock(mutex_);
    std::vector<T> out;
    for (auto& e : entries_)
      if (auto* p = std::any_cast<T>(&e.raw)) out.push_back(*p);
    return out;
  }
  std::vector<Entry> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  bool Has(const std::string& name, const std::string& body) const {
    for (auto& b : Bodies(name))
      if (b == body) return true;
    return false;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

inline std::string ReadText(const fs::path& p) { return ReadFileBytes(p); }

// Builds a package from content files with the real tool, exactly as given (no manifest bundle
// is added); the content folder is kept beside it.
inline fs::path BuildPackage(const fs::path& where, const std::map<std::string, std::string>& files, int baseId, int patchId,
                             const std::string& name = "game.apk") {
  const fs::path content = where / (name + ".content");
  fs::remove_all(content);
  fs::create_directories(content);
  for (auto& [rel, text] : files) WriteFileBytes(content / rel, text);
  const fs::path out = where / name;
  PackRun run = RunPack({"app", "--content", content.string(), "--base-id", std::to_string(baseId), "--patch-id",
                         std::to_string(patchId), "--out", out.string(), "--no-manifest"});
  EXPECT_EQ(run.status, 0) << run.output;
  return out;
}

// The built game of fixtures/game: its bundles (with the manifest bundle) and its script bundle.
inline const std::map<std::string, std::string>& GameContent() {
  static const std::map<std::string, std::string> files = [] {
    TempDir dir;
    const std::string fixtures = HOSTWERK_SOURCE_DIR "/tests/framework/provisioning/fixtures/game";
    PackRun bundles = RunPack({"bundles", fixtures + "/bundles", (dir / "out").string()});
    EXPECT_EQ(bundles.status, 0) << bundles.output;
    PackRun lua = RunPack({"lua", fixtures + "/lua", (dir / "out").string()});
    EXPECT_EQ(lua.status, 0) << lua.output;
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir / "out"))
      if (e.is_regular_file()) out[fs::relative(e.path(), dir / "out").generic_string()] = ReadFileBytes(e.path());
    return out;
  }();
  return files;
}

class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EndProcess();
    engine::Application::set_platform(engine::RuntimePlatform::Android);
    engine::Application::set_persistentDataPath(device().string());
  }
  void TearDown() override {
    EndProcess();
    GameManager::SetListTimeout(30);
  }

  fs::path device() const { return dir.path() / "device"; }
  // The data folder of the game on this device.
  fs::path dataFolder() const { return device() / "game"; }

  // What a process leaves behind when it ends: nothing but the files on the device.
  void EndProcess() {
    engine::ProcessState::ResetAll();
    bootLog.reset();
    messages.Clear();
  }

  struct BootOptions {
    bool update = false;
    std::string webUrl;
  };
  // Starts a process on the package: the first frame runs the start-up.
  void Boot(const fs::path& package, const BootOptions& options) {
    engine::Application::set_dataPath(package.string());
    engine::ProcessState::ResetAll();
    if (options.update) {
      AppConst::SetBuildUpdateMode(true);
      AppConst::SetBuildWebUrl(options.webUrl);
    }
    bootLog = std::make_unique<engine::LogCapture>();
    Controller::Instance()->RegisterViewCommand(
        &messages, {NotiConst::LOADING_START, NotiConst::LOADING_PROGRESS, NotiConst::LOADING_END,
                    NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_PROGRESS, NotiConst::UPDATE_DOWNLOAD,
                    ThreadManager::UPDATE_FAILED});
    engine::GameObject::Create("GameManager")->AddComponent<Main>();
    engine::Player::Step(kFrame);
  }
  void Boot(const fs::path& package) { Boot(package, BootOptions{}); }
  void Restart(const fs::path& package) { Restart(package, BootOptions{}); }
  void Restart(const fs::path& package, const BootOptions& options) {
    EndProcess();
    engine::Application::set_platform(engine::RuntimePlatform::Android);
    engine::Application::set_persistentDataPath(device().string());
    Boot(package, options);
  }

  // Lines the fixture's Main.main logs, in order.
  std::vector<std::string> MainLines() const {
    std::vector<std::string> out;
    if (bootLog)
      for (auto& t : bootLog->Texts(engine::LogLevel::Info))
        if (t.rfind("Main.main ran", 0) == 0) out.push_back(t);
    return out;
  }
  size_t MainCalls() const { return MainLines().size(); }

  // Steps frames until pred() holds or maxFrames ran.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames = 600) {
    return engine::Player::StepUntil(pred, maxFrames, kFrame);
  }
  // Steps until pred() or the real-time limit (for waits on network threads).
  bool RunUntilReal(const std::function<bool()>& pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      engine::Player::Step(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
  }

  TempDir dir;
  MessageLog messages;
  std::unique_ptr<engine::LogCapture> bootLog;
};

}  // namespace boot
