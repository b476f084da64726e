// The bundle resource manager under load: 10,000 LoadPrefab requests spread over 100 bundles,
// all made before any bundle is loaded, served through unpaced frames. Against it, in the same
// run, a hand-written loop doing the least the same result needs: read each bundle file once
// and take the template out of it for each of its requests. File reads are counted by the
// kernel (inotify), not by the code under test. Each line:
// "name: ours X, limit Y, ratio Z (target <= T)".
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "framework/assets/ResourceManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "tests/framework/resources/FileOpens.h"

namespace fs = std::filesystem;

namespace {

// kRequests has to stay a multiple of kBundles: RunLimit makes kRequests / kBundles calls per
// bundle, here 10000 / 100 = 100, and a remainder would leave it short of kRequests.
constexpr int kBundles = 100;
constexpr int kRequests = 10000;
constexpr int kRounds = 3;

using Clock = std::chrono::steady_clock;

// 7 gives "Bench/B007". The name is mixed case while the files in the package are lower case, so
// code that opens or counts files has to use the lowered form.
std::string BundleName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "Bench/B%03d", i);
  return name;
}

// The stream is a temporary, closed at the end of its statement, so the file is complete before
// the pack tool is started.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A panel of a dozen objects per bundle, built by the real tool.
bool BuildBundles(const fs::path& src, const fs::path& out) {
  std::string list = "{";
  for (int i = 0; i < kBundles; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "b%03d/Panel.prefab", i);
    // The separator goes before each entry, so no comma trails the last one. Entry 0 reads
    // "Bench/B000": ["b000/Panel.prefab"].
    list += (i ? ",\n" : "\n") + std::string("\"") + BundleName(i) + "\": [\"" + file + "\"]";
    std::string children;
    for (int c = 0; c < 12; ++c) {
      char child[128];
      // The longest child, item 11 at height 110, takes under 90 characters and fits the buffer.
      std::snprintf(child, sizeof child,
                    R"(%s{"name": "Item%d", "components": [{"type": "Transform", "localPosition": [0, %d, 0]}]})",
                    c ? "," : "", c, c * 10);
      children += child;
    }
    Write(src / file, R"({"name": "Panel", "children": [)" + children + "]}");
  }
  Write(src / "bundles.json", list + "\n}");
  const std::string cmd = "'" HOSTWERK_BINARY_DIR "/apps/hostwerk-pack' bundles '" + src.string() + "' '" +
                          out.string() + "' > /dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  // std::system returns a wait status, not an exit code, so it is unpacked first; a tool killed by
  // a signal counts as failed.
  return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// Run at the start of both sides, so that neither begins with bundles the other left loaded.
// Pending loads are run to their end before the bundles are unloaded.
void Clean() {
  engine::World::Instance().Reset();
  engine::AsyncLoads::RunAll();
  engine::AssetBundle::UnloadAllAssetBundles(true);
  AppFacade::ResetForTests();
}

struct Ours {
  double seconds = 0;
  int frames = 0;
  int bundleReads = 0;
  int served = 0;
};

// Set-up, including the manager's initialization, is finished before the clock starts; only
// requests and the frames that serve them are timed.
Ours RunOurs(const fs::path& package) {
  Clean();
  engine::GameObject::Create("GameManager");
  AppFacade::Instance()->AddManager<ResourceManager>(ManagerName::Resource);
  auto* mgr = AppFacade::Instance()->GetManager<ResourceManager>(ManagerName::Resource);
  bool ready = false;
  mgr->Initialize("PublishAssets", [&] { ready = true; });
  engine::Player::StepUntil([&] { return ready; }, 100);

  // Created after initialization, so files opened by that step are not in the count.
  FileOpens opens(package);
  Ours r;
  const auto t0 = Clock::now();
  // Requests go round the bundles: 7, 107, 207 and so on ask for B007, with 99 other bundles in
  // between. No frame is stepped until all are queued.
  for (int i = 0; i < kRequests; ++i)
    mgr->LoadPrefab(BundleName(i % kBundles), "Panel", [&](const ResourceManager::Objects& objs) {
      if (objs.size() == 1 && objs[0]) ++r.served;
    });
  // The frame cap ends the loop if some request is never answered; served then stays below
  // kRequests and main reports it.
  while (r.served < kRequests && r.frames < 100000) {
    engine::Player::Step(1.0f / 60);
    ++r.frames;
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  for (auto& [file, count] : opens.All())
    if (file.rfind("bench/", 0) == 0) r.bundleReads += count;
  return r;
}

// Loads each bundle once but still calls LoadAsset for every request, through a callback with the
// same check as in RunOurs, so both sides pay for the lookup and the call.
double RunLimit(const fs::path& package) {
  Clean();
  int served = 0;
  auto callback = [&](const ResourceManager::Objects& objs) {
    if (objs.size() == 1 && objs[0]) ++served;
  };
  const auto t0 = Clock::now();
  for (int b = 0; b < kBundles; ++b) {
    std::string file = BundleName(b);
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((package / file).string());
    // A bundle that failed to load yields a null object, which the callback does not count, so the
    // shortfall shows in the message below.
    for (int r = 0; r < kRequests / kBundles; ++r) callback({bundle ? bundle->LoadAsset("Panel", "GameObject") : nullptr});
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (served != kRequests) std::fprintf(stderr, "limit loop served %d of %d\n", served, kRequests);
  return s;
}

}  // namespace

int main() {
  const int quiet = engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    if (level == engine::LogLevel::Error) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/hostwerk-bench-resources-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path root(tmpl);
  const fs::path package = root / "app" / "Raw";
  if (!BuildBundles(root / "src", package)) {
    std::fprintf(stderr, "hostwerk-pack failed\n");
    return 1;
  }
  AppConst::ResetForTests();
  engine::Application::set_platform(engine::RuntimePlatform::IPhonePlayer);
  engine::Application::set_dataPath((root / "app").string());
  engine::Application::set_persistentDataPath((root / "persistent").string());

  Ours best;
  double bestLimit = 1e30;
  bool allServed = true;
  // The fewest starts far above any expected count, so the first round replaces it.
  int mostReads = 0, fewestReads = kBundles * kRequests;
  for (int round = 0; round < kRounds; ++round) {
    Ours o = RunOurs(package);
    allServed = allServed && o.served == kRequests;
    mostReads = std::max(mostReads, o.bundleReads);
    fewestReads = std::min(fewestReads, o.bundleReads);
    // A default Ours has 0 seconds, which no real round could beat, so round 0 is taken
    // unconditionally.
    if (round == 0 || o.seconds < best.seconds) best = o;
    bestLimit = std::min(bestLimit, RunLimit(package));
  }
  // Bundles are unloaded before their files are deleted.
  Clean();
  engine::Log::RemoveSink(quiet);
  fs::remove_all(root);

  const double oursUs = best.seconds * 1e6 / kRequests;
  const double limitUs = bestLimit * 1e6 / kRequests;
  const double target = 3.0;
  std::printf("LoadPrefab, %d requests over %d bundles: ours %.3f us/request, limit %.3f us/request, ratio %.2f "
              "(target <= %.2f)%s\n",
              kRequests, kBundles, oursUs, limitUs, oursUs / limitUs, target,
              oursUs / limitUs <= target ? "" : "  ** over target **");
  // Every round must read each bundle exactly once; the worst round is the one shown.
  const int shown = mostReads != kBundles ? mostReads : fewestReads;
  // With rounds of 100, 100 and 99 reads, the most is 100, so the fewest, 99, is shown. Its ratio
  // is under 1 but the line is still marked, as both extremes must equal kBundles.
  std::printf("bundle file reads per round of those requests: ours %d, limit %d (one per bundle), ratio %.2f "
              "(target <= 1.00)%s\n",
              shown, kBundles, static_cast<double>(shown) / kBundles,
              mostReads == kBundles && fewestReads == kBundles ? "" : "  ** not one read per bundle **");
  // The frame count belongs to the fastest round, while the served check covers all rounds.
  std::printf("frames to serve them all: %d (unpaced, for information)%s\n", best.frames,
              allServed ? "" : "  ** not every request was served **");
  return 0;
}
