// Bundle bytes from outside: loading either refuses them with a logged error or gives a bundle
// whose every asset loads or fails cleanly; the frame loop goes on.
#include <cstdint>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::AddSink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size));
  if (b) {
    for (const auto& name : b->GetAllAssetNames()) b->LoadAsset(name);
    b->Unload(true);
  }
  engine::World::Instance().Reset();
  return 0;
}
