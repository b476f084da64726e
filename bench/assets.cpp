// Asset loads per second out of one bundle (texts, PNG textures, materials and prefabs), timed
// against reading the same entries raw out of the same archive in the same run, and the number
// of times the bundle file is read from disk per bundle load (each load should read it once).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/ZipArchive.h"
#include "engine/render/Texture2D.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace engine;

namespace {

// The bundle gets four assets per index, so 100 gives 400. The index is also the blue value of
// each texture; above 256 it would wrap and textures would repeat.
constexpr int kEach = 100;  // assets of each kind
constexpr int kRounds = 5;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Builds one linked set per index: prefab i names material i, which names texture i, so loading a
// prefab can involve the others. Those references leave out the file extension, while the bundle
// entries carry it ("tex5" against "tex5.png").
std::vector<BundleAsset> MakeAssets() {
  std::vector<BundleAsset> out;
  for (int i = 0; i < kEach; ++i) {
    // The remainder keeps the letter within a to z: index 27 gives 1024 times 'b'.
    std::string text(1024, 'a' + static_cast<char>(i % 26));
    out.push_back({"text" + std::to_string(i) + ".txt", AssetKind::TextAsset, Bytes(text)});
    Texture2D tex(32, 32);
    // Red and green form a gradient that stays within a byte, since the largest coordinate gives
    // 31 * 8 = 248.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) tex.SetPixel32(x, y, {uint8_t(x * 8), uint8_t(y * 8), uint8_t(i), 255});
    out.push_back({"tex" + std::to_string(i) + ".png", AssetKind::Texture2D, tex.EncodeToPNG()});
    nlohmann::json mat = {{"shader", "Standard"},
                          {"colors", {{"_Color", {1, 1, 1, 1}}}},
                          {"textures", {{"_MainTex", {{"texture", {{"asset", "tex" + std::to_string(i)}}}}}}}};
    out.push_back({"mat" + std::to_string(i) + ".mat", AssetKind::Material, Bytes(mat.dump())});
    nlohmann::json prefab = {{"name", "prefab" + std::to_string(i)}, {"components", {{{"type", "Canvas"}}}}};
    // The first push_back turns the missing "children" value into an array, so it needs no setup.
    for (int c = 0; c < 4; ++c)
      prefab["children"].push_back({{"name", "child" + std::to_string(c)},
                                    {"components",
                                     {{{"type", "Transform"}, {"localPosition", {c, 0, 0}}},
                                      {{"type", "Text"}, {"text", "label"}},
                                      {{"type", "MeshRenderer"}, {"sharedMaterials", {{{"asset", "mat" + std::to_string(i)}}}}}}}});
    out.push_back({"prefab" + std::to_string(i) + ".prefab", AssetKind::Prefab, Bytes(prefab.dump())});
  }
  return out;
}

struct Result {
  double seconds;
  size_t loaded;
  uint64_t fileReads;
};

// Times one whole life of the bundle, from opening the file to unloading it. In the async case all
// requests are queued first and one engine step then completes them.
Result LoadAll(const std::string& file, const std::vector<std::string>& names, bool async) {
  // The counter is a running total, so only its difference over this call belongs to this load.
  const uint64_t reads0 = AssetBundle::fileReads();
  auto t0 = Clock::now();
  AssetBundle* b = AssetBundle::LoadFromFile(file);
  size_t loaded = 0;
  if (async) {
    std::vector<std::shared_ptr<AssetBundleRequest>> ops;
    for (const auto& n : names) ops.push_back(b->LoadAssetAsync(n));
    Player::Step(1.0f / 60);  // every queued load completes at the start of the next frame
    // A request counts only when it has finished and holds an asset; one still pending after the
    // single step lowers the total, and main then stops.
    for (auto& op : ops) loaded += op->isCompleted() && op->asset() ? 1 : 0;
  } else {
    for (const auto& n : names) loaded += b->LoadAsset(n) ? 1 : 0;
  }
  b->Unload(true);
  auto t1 = Clock::now();
  return {std::chrono::duration<double>(t1 - t0).count(), loaded, AssetBundle::fileReads() - reads0};
}

// The baseline: reads the file into memory once, opens the archive there and extracts the manifest
// and each asset entry, with no decoding into engine objects.
double RawReads(const std::string& file, const std::vector<std::string>& names) {
  auto t0 = Clock::now();
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ZipArchive zip = ZipArchive::OpenMemory(std::move(bytes));
  size_t total = 0;
  total += zip.Read("bundle.json").size();
  for (const auto& n : names) total += zip.Read("assets/" + n).size();
  auto t1 = Clock::now();
  // Using the total also keeps the reads from being optimised away as unused.
  if (total == 0) std::printf("assets: raw read nothing\n");
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main() {
  // The process id keeps runs at the same time from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("hostwerk-bench-assets-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "bench").string();
  std::vector<BundleAsset> assets = MakeAssets();
  std::vector<std::string> names;
  for (auto& a : assets) names.push_back(a.name);
  AssetBundleWriter::Write(file, "bench", assets);
  std::printf("assets: one bundle of %zu assets (%d each of text, PNG texture, material, prefab), %ju bytes\n", names.size(),
              kEach, static_cast<uintmax_t>(fs::file_size(file)));

  // Starting values in seconds, far above a real round, so the first round replaces them.
  double bestSync = 1e9, bestAsync = 1e9, bestRaw = 1e9;
  uint64_t reads = 0;
  int rounds = 0;
  for (int r = 0; r < kRounds; ++r) {
    World::Instance().Reset();
    Result sync = LoadAll(file, names, false);
    // The three measurements alternate within a round, so a slow spell of the machine tends to
    // touch them all.
    Result async = LoadAll(file, names, true);
    double raw = RawReads(file, names);
    // A partial load would look faster than a full one, so its time must not enter the results.
    if (sync.loaded != names.size() || async.loaded != names.size()) {
      std::fprintf(stderr, "assets: loaded %zu and %zu of %zu assets\n", sync.loaded, async.loaded, names.size());
      return 1;
    }
    reads += sync.fileReads + async.fileReads;
    // Counts bundle loads, two for each pass of the loop: 5 passes give 10, the divisor for reads
    // per load.
    rounds += 2;
    bestSync = std::min(bestSync, sync.seconds);
    bestAsync = std::min(bestAsync, async.seconds);
    bestRaw = std::min(bestRaw, raw);
  }
  const double n = static_cast<double>(names.size());
  std::printf("assets: loads %.0f/s (synchronous), %.0f/s (asynchronous, one frame), raw entry reads %.0f/s\n", n / bestSync,
              n / bestAsync, n / bestRaw);
  // These divide times, not rates, so 2.00 means loading took twice as long as the raw reads.
  std::printf("assets: time ratio to the raw entry reads: %.2f synchronous, %.2f asynchronous (decoding included; no target)\n",
              bestSync / bestRaw, bestAsync / bestRaw);
  std::printf("assets: bundle-file reads: %ju in %d bundle loads of %zu assets each (%.2f per load, target 1)\n",
              static_cast<uintmax_t>(reads), rounds, names.size(), static_cast<double>(reads) / rounds);
  World::Instance().Reset();
  fs::remove_all(dir);
  return 0;
}
