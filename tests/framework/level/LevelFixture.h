#pragma once
// A clean world with a started script host, and bundles packed by the real hostwerk-pack from
// files written into a temporary source folder.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessState.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "script/LuaState.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

class LevelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    engine::GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
    ASSERT_NE(LuaManager::Registered(), nullptr);
    vm_ = LuaManager::Registered()->lua.get();
    vm_->Start();
  }
  void TearDown() override {
    engine::AsyncLoads::RunAll();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::ProcessState::ResetAll();
  }

  script::Values Run(const std::string& code) { return vm_->DoString(code, "test"); }

  // Packs `files` (path below the source folder -> text) as the one bundle `name` and loads it.
  engine::AssetBundle* PackAndLoad(const std::string& name, const std::map<std::string, std::string>& files) {
    TempDir src;
    std::string list;
    for (const auto& [path, text] : files) {
      src.Write(path, text);
      list += (list.empty() ? "\"" : ", \"") + path + "\"";
    }
    src.Write("bundles.json", "{\"" + name + "\": [" + list + "]}");
    PackRun run = RunPack({"bundles", src.path().string(), out_.path().string()});
    EXPECT_EQ(run.status, 0) << run.output;
    std::string file = name;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return engine::AssetBundle::LoadFromFile((out_.path() / file).string());
  }

  script::LuaState* vm_ = nullptr;
  TempDir out_;
};
