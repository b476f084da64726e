#pragma once
// A phone whose data folder is a temporary folder, a boot object "GameManager" and a script
// host registered on it as the start-up registers it. Snippets run in the host's machine.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "support/PackTool.h"
#include "support/TempDir.h"
#include "tests/script/ScriptTestUtil.h"

namespace hosttest {

constexpr float kFrame = 1.0f / 30;

class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    engine::Application::set_platform(engine::RuntimePlatform::Android);
    engine::Application::set_persistentDataPath(device.path().string());
    engine::Application::set_dataPath((device / "base.apk").string());
    engine::ProcessState::ResetAll();
    boot = engine::GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
    mgr = LuaManager::Registered();
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override {
    Reset();
    engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
  }
  static void Reset() {
    engine::ProcessState::ResetAll();
  }

  // The patch data folder ("<device>/game/" with no patch selected).
  std::string patchData() const { return AppConst::PatchDataPath(); }

  // Packs every .lua file below `src` into the script bundle of the patch data folder with the
  // real packer.
  void PackScripts(const std::filesystem::path& src) {
    PackRun run = RunPack({"lua", src.string(), patchData()});
    ASSERT_EQ(run.status, 0) << run.output;
  }

  script::LuaState& vm() { return *mgr->lua; }
  script::Value Eval(std::string_view code) { return scripttest::Eval(vm(), code); }
  std::string EvalString(std::string_view code) { return scripttest::EvalString(vm(), code); }
  double EvalNumber(std::string_view code) { return scripttest::EvalNumber(vm(), code); }
  bool EvalBool(std::string_view code) { return scripttest::EvalBool(vm(), code); }
  std::string ScriptError(std::string_view body) { return scripttest::ScriptError(vm(), body); }

  // Steps frames until pred() holds or `seconds` of real time pass (for peers on other threads).
  static bool StepUntil(const std::function<bool()>& pred, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::Player::Step(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  TempDir device;
  engine::GameObject* boot = nullptr;
  LuaManager* mgr = nullptr;
};

}  // namespace hosttest
