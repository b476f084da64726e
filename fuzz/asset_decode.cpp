// Asset bytes of every kind (the first byte picks it): decoded or refused with AssetError,
// never a crash, whatever the object tree, material, manifest, clip or state machine text holds.
#include <cstdint>
#include <exception>
#include <span>

#include "engine/assets/AssetDecoder.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::AddSink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  static const engine::AssetKind kinds[] = {engine::AssetKind::Prefab, engine::AssetKind::TextAsset,
                                            engine::AssetKind::Texture2D, engine::AssetKind::Sprite,
                                            engine::AssetKind::Material, engine::AssetKind::AssetBundleManifest,
                                            engine::AssetKind::Clip, engine::AssetKind::StateMachine,
                                            engine::AssetKind::Mesh};
  engine::AssetKind kind = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
  try {
    engine::DecodedAsset a = engine::DecodeAsset(kind, std::span<const uint8_t>(data + 1, size - 1), "fuzz", nullptr);
  } catch (const engine::AssetError&) {
  }
  engine::World::Instance().Reset();
  return 0;
}
