#pragma once
// The sample game content of tests/apps/pack/fixtures, built once per test program with the
// real hostwerk-pack, and a test base that leaves the engine clean between tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/assets/Resources.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

inline const std::filesystem::path& SampleBundles() {
  static std::unique_ptr<TempDir> dir = [] {
    auto d = std::make_unique<TempDir>();
    PackRun run = RunPack({"bundles", HOSTWERK_SOURCE_DIR "/tests/apps/pack/fixtures/sample", d->path().string()});
    if (run.status != 0) ADD_FAILURE() << "hostwerk-pack failed: " << run.output;
    return d;
  }();
  return dir->path();
}

inline std::string SampleBundle(const std::string& name) { return (SampleBundles() / name).string(); }

// Routines need a component to run on.
class RoutineHost : public engine::Behaviour {};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override {
    engine::AsyncLoads::RunAll();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::Resources::UnloadAll();
    engine::Resources::SetRoot({});
    engine::ProcessState::ResetAll();
  }
};
