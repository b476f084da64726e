// The boot's costs.
//
// extraction: the first-start extraction of a packed resource file of 2,000 files (about
// 100 MB), run by the game manager through the real start-up at unpaced frames (its one-frame
// pause every twelve files included), against a plain loop that writes the same 2,000 buffers
// to files in the same kind of fresh folder. Best of three runs each, taken in turn.
//
// start to Main.main: hostwerk-player on the demo package, from a fresh data folder (first
// start, which extracts) and again on the same folder (second start, which does not).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/UrlFetcher.h"
#include "framework/assets/AssetBundleManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/net/ByteBuffer.h"
#include "framework/startup/Main.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr int kRuns = 3;
constexpr double kTarget = 1.25;

struct Lcg {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
};

struct File {
  std::string path;
  std::vector<uint8_t> data;
};

std::vector<File> MakeFiles() {
  Lcg rng{2024};
  std::vector<File> files;
  for (int i = 0; i < kFiles; ++i) {
    File f;
    f.path = "group" + std::to_string(i % 20) + "/sub" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".bytes";
    f.data.resize(10000 + rng.Next() % 80000);  // 50 KB on average
    for (auto& b : f.data) b = static_cast<uint8_t>(rng.Next() >> 11);
    files.push_back(std::move(f));
  }
  return files;
}

void WriteWhole(const fs::path& p, const void* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", p.c_str());
    std::exit(1);
  }
}

// A folder package (iPhone layout: the content folder is <package>/Raw/).
void MakePackage(const fs::path& package, const std::vector<File>& files) {
  ByteBuffer packed;
  packed.WriteInt(static_cast<int32_t>(files.size()));
  for (auto& f : files) {
    packed.WriteString(f.path);
    packed.WriteBytes(f.data);
  }
  const auto bytes = packed.ToBytes();
  fs::create_directories(package / "Raw");
  WriteWhole(package / "Raw/data.zembrio", bytes.data(), bytes.size());
  WriteWhole(package / "Raw/fileInfoMD5.zembrioinfo", "bench", 5);
}

// The limit: the same buffers written by a plain loop.
double PlainLoop(const fs::path& root, const std::vector<File>& files) {
  const auto start = std::chrono::steady_clock::now();
  fs::path lastDir;
  for (auto& f : files) {
    const fs::path p = root / f.path;
    if (p.parent_path() != lastDir) {
      fs::create_directories(p.parent_path());
      lastDir = p.parent_path();
    }
    WriteWhole(p, f.data.data(), f.data.size());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void EndProcess() {
  engine::World::Instance().Reset();
  engine::AsyncLoads::RunAll();
  AssetBundleManager::ResetForTests();
  engine::AssetBundle::UnloadAllAssetBundles(true);
  AppFacade::ResetForTests();
  AppConst::ResetForTests();
}

// The game manager's extraction through the real start-up, until the marker is written.
double Extraction(const fs::path& package, const fs::path& device, int& frames) {
  EndProcess();
  engine::Application::set_platform(engine::RuntimePlatform::IPhonePlayer);
  engine::Application::set_persistentDataPath(device.string());
  engine::Application::set_dataPath(package.string());
  AppConst::ResetForTests();
  const fs::path marker = device / "game/fileInfoMD5.zembrioinfo";
  const auto start = std::chrono::steady_clock::now();
  engine::GameObject::Create("GameManager")->AddComponent<Main>();
  frames = 0;
  while (!fs::exists(marker)) {
    engine::Player::Step(1.0f / 30);
    if (++frames > 100000) {
      std::fprintf(stderr, "extraction did not finish\n");
      std::exit(1);
    }
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EndProcess();
  return s;
}

// Runs the player until a line containing `until` appears; the seconds it took, or < 0.
double PlayerUntil(const std::vector<std::string>& args, const std::string& until, std::string& output) {
  std::string out = (fs::temp_directory_path() / ("hostwerk-bench-player-" + std::to_string(::getpid()))).string();
  std::vector<std::string> a = args;
  a.insert(a.begin(), HOSTWERK_BINARY_DIR "/apps/hostwerk-player");
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  double found = -1;
  while (true) {
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (found < 0 && text.find(until) != std::string::npos)
      found = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      output = text;
      break;
    }
    if (found >= 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, &status, 0);
      output = text;
      break;
    }
    usleep(200);
  }
  fs::remove(out);
  return found;
}

void StartToMain() {
  const fs::path scratch = fs::temp_directory_path() / ("hostwerk-bench-boot-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  const std::string pack = HOSTWERK_BINARY_DIR "/apps/hostwerk-pack";
  const std::string demo = HOSTWERK_SOURCE_DIR "/examples/demo";
  const std::string content = (scratch / "content").string();
  const std::string apk = (scratch / "demo.apk").string();
  const std::string build = "'" + pack + "' lua '" + demo + "/lua' '" + content + "' >/dev/null && '" + pack +
                            "' bundles '" + demo + "/bundles' '" + content + "' >/dev/null && cp -R '" + demo + "/data/.' '" + content + "/' && '" + pack +
                            "' app --content '" + content + "' --base-id 1 --patch-id 1 --out '" + apk + "' >/dev/null";
  if (std::system(build.c_str()) != 0) {
    std::printf("start to Main.main: not measured: the demo package could not be built\n");
    fs::remove_all(scratch);
    return;
  }
  const std::vector<std::string> args = {"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "3000"};
  for (const char* which : {"first start", "second start"}) {
    std::string output;
    double s = PlayerUntil(args, "demo: Main.main", output);
    if (s < 0)
      std::printf("start to Main.main (%s): not measured: Main.main did not run\n", which);
    else
      std::printf("start to Main.main (%s): %.3f s\n", which, s);
  }
  fs::remove_all(scratch);
}

}  // namespace

int main() {
  engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    if (level == engine::LogLevel::Error)
      std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });
  const fs::path scratch = fs::temp_directory_path() / ("hostwerk-bench-extract-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  const auto files = MakeFiles();
  uint64_t total = 0;
  for (auto& f : files) total += f.data.size();
  MakePackage(scratch / "package", files);

  double ours = 1e300, limit = 1e300, fetch = 1e300;
  int frames = 0;
  for (int run = 0; run < kRuns; ++run) {
    // The part of the routine that only reads: the packed file fetched (a local file is mapped).
    const auto start = std::chrono::steady_clock::now();
    auto read = engine::UrlFetcher::Fetch("file://" + (scratch / "package/Raw/data.zembrio").string());
    if (!read->error().empty() || read->data().size() < total) {
      std::fprintf(stderr, "cannot fetch the packed file: %s\n", read->error().c_str());
      return 1;
    }
    read.reset();
    fetch = std::min(fetch, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fs::remove_all(scratch / "plain");
    limit = std::min(limit, PlainLoop(scratch / "plain", files));
    fs::remove_all(scratch / "device");
    int f = 0;
    ours = std::min(ours, Extraction(scratch / "package", scratch / "device", f));
    frames = f;
  }
  fs::remove_all(scratch);
  std::printf("extraction of %d files (%.1f MB): ours %.3f s, limit %.3f s, ratio %.2f (target <= %.2f), %d frames\n",
              kFiles, static_cast<double>(total) / 1e6, ours, limit, ours / limit, kTarget, frames);
  std::printf("  of which fetching the packed file: %.3f s; decoding and writing: ours %.3f s, "
              "limit %.3f s, ratio %.2f\n",
              fetch, ours - fetch, limit, (ours - fetch) / limit);

  StartToMain();
  return 0;
}
