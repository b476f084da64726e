// The boot's costs.
//
// extraction: the first-start extraction of a packed resource file of 2,000 files (about
// 100 MB) out of a real zip package, built by hostwerk-pack app (the packed file stored and
// aligned) and again as another tool would build it (every entry deflated). It runs through the
// real start-up at unpaced frames (its one-frame pause every twelve files included), until the
// marker is written, so the product's one durability flush (a syncfs of the data folder before
// the marker) counts inside its time. The limits, measured in turn with it:
//   stored:   a plain loop that writes the same 2,000 buffers to files in a fresh folder,
//             then makes them durable the cheapest way a plain program can: one syncfs;
//   deflated: a plain program that inflates the packed entry with the same zip library, splits
//             it and writes the files the same way, then one syncfs.
// Everything written before a timed run is flushed first (sync), outside the time. Best of
// kRuns runs each, taken in turn.
//
// peak memory: hostwerk-player booting a package of the same 2,000 files plus the demo game,
// from a fresh data folder, until Main.main: the player's own peak resident set (wait4), for
// the stored and the deflated package, beside the same player's peak on the second start
// (no extraction).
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

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/io/ZipArchive.h"
#include "engine/io/ZipEntryReader.h"
#include "framework/config/AppConst.h"
#include "framework/net/ByteBuffer.h"
#include "framework/startup/Main.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr int kRuns = 7;
constexpr double kTarget = 1.25;
constexpr double kDeflatedTarget = 1.0;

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

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The content folder of the 2,000 files.
void WriteContent(const fs::path& content, const std::vector<File>& files) {
  for (auto& f : files) {
    fs::create_directories((content / f.path).parent_path());
    WriteWhole(content / f.path, f.data.data(), f.data.size());
  }
}

// A package built by the real tool: the packed file stored and aligned.
void PackApp(const fs::path& content, const fs::path& apk) {
  Shell("'" HOSTWERK_BINARY_DIR "/apps/hostwerk-pack' app --content " + Quoted(content) +
        " --base-id 1 --patch-id 1 --out " + Quoted(apk) + " >/dev/null");
}

// The same package as another tool builds it: every entry deflated.
void Deflate(const fs::path& from, const fs::path& to) {
  auto in = engine::ZipArchive::Open(from);
  auto out = engine::ZipArchive::Open(to, engine::ZipArchive::Mode::Create);
  out.SetCompressionLevel(6);
  for (const auto& e : in.Entries()) out.AddFile(e.name, std::span<const uint8_t>(in.Read(e.index)));
  out.Commit();
}

void FlushFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) {
    std::fprintf(stderr, "cannot flush %s\n", folder.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// A fresh output folder, with everything written so far on the disk.
void Fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  ::sync();
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes one file of the packed stream into `root`.
void PlainWrite(const fs::path& root, fs::path& lastDir, const std::string& name, const void* data, size_t size) {
  const fs::path p = root / name;
  if (p.parent_path() != lastDir) {
    fs::create_directories(p.parent_path());
    lastDir = p.parent_path();
  }
  WriteWhole(p, data, size);
}

// The stored limit: the same buffers written by a plain loop, then one syncfs.
double PlainLoop(const fs::path& root, const std::vector<File>& files) {
  Fresh(root);
  const auto start = std::chrono::steady_clock::now();
  fs::path lastDir;
  for (auto& f : files) PlainWrite(root, lastDir, f.path, f.data.data(), f.data.size());
  FlushFolder(root);
  return Since(start);
}

// The deflated limit: inflate the packed entry as a stream, split it, write the files, syncfs.
double PlainInflate(const fs::path& apk, const fs::path& root) {
  Fresh(root);
  const auto start = std::chrono::steady_clock::now();
  auto zip = engine::ZipArchive::Open(apk);
  auto reader = zip.OpenReader(*zip.Find("assets/data.zembrio"));
  auto readExactly = [&](void* to, size_t n) {
    for (size_t have = 0; have < n;) {
      const size_t got = reader.Read(static_cast<uint8_t*>(to) + have, n - have);
      if (got == 0) {
        std::fprintf(stderr, "the packed file ends early\n");
        std::exit(1);
      }
      have += got;
    }
  };
  auto le = [&](size_t width) {
    uint8_t b[4] = {};
    readExactly(b, width);
    return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  };
  const uint32_t count = le(4);
  std::string name;
  std::vector<uint8_t> data;
  fs::path lastDir;
  for (uint32_t i = 0; i < count; ++i) {
    name.resize(le(2));
    readExactly(name.data(), name.size());
    data.resize(le(4));
    readExactly(data.data(), data.size());
    PlainWrite(root, lastDir, name, data.data(), data.size());
  }
  FlushFolder(root);
  return Since(start);
}

// The game manager's extraction through the real start-up, until the marker is written.
double Extraction(const fs::path& package, const fs::path& device, int& frames) {
  Fresh(device);
  engine::ProcessState::ResetAll();
  engine::Application::set_platform(engine::RuntimePlatform::Android);
  engine::Application::set_persistentDataPath(device.string());
  engine::Application::set_dataPath(package.string());
  AppConst::ResetForTests();
  const fs::path marker = device / "game/1/fileInfoMD5.zembrioinfo";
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
  const double s = Since(start);
  engine::ProcessState::ResetAll();
  return s;
}

// VmHWM of a running process, in KiB; 0 once it is gone.
long PeakOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Runs the player until a line containing `until` appears; the seconds it took, or < 0.
double PlayerUntil(const std::vector<std::string>& args, const std::string& until, std::string& output,
                   long* peakKb = nullptr) {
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
    // The peak resident set of the player's own image (wait4's figure would start from this
    // benchmark's, which the spawned process shared until it ran the player).
    if (peakKb) *peakKb = std::max(*peakKb, PeakOf(pid));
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

// The demo game's content folder (scripts, bundles, data) in `content`; false when it cannot
// be built.
bool DemoContent(const fs::path& content) {
  const std::string pack = HOSTWERK_BINARY_DIR "/apps/hostwerk-pack";
  const std::string demo = HOSTWERK_SOURCE_DIR "/examples/demo";
  const std::string build = "'" + pack + "' lua '" + demo + "/lua' " + Quoted(content) + " >/dev/null && '" + pack +
                            "' bundles '" + demo + "/bundles' " + Quoted(content) + " >/dev/null && cp -R '" + demo +
                            "/data/.' " + Quoted(content) + "/";
  return std::system(build.c_str()) == 0;
}

constexpr long kPeakTargetMb = 64;

void PeakMemory(const std::vector<File>& files) {
  const fs::path scratch = fs::temp_directory_path() / ("hostwerk-bench-peak-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  if (!DemoContent(scratch / "content")) {
    std::printf("peak memory: not measured: the demo content could not be built\n");
    fs::remove_all(scratch);
    return;
  }
  WriteContent(scratch / "content", files);
  PackApp(scratch / "content", scratch / "stored.apk");
  Deflate(scratch / "stored.apk", scratch / "deflated.apk");
  for (const char* kind : {"stored", "deflated"}) {
    const fs::path data = scratch / (std::string(kind) + "-data");
    const std::vector<std::string> args = {"--package", (scratch / (std::string(kind) + ".apk")).string(), "--data",
                                           data.string(), "--fast", "--frames", "100000"};
    long first = 0, second = 0;
    std::string output;
    const double s = PlayerUntil(args, "demo: Main.main", output, &first);
    PlayerUntil(args, "demo: Main.main", output, &second);
    if (s < 0) {
      std::printf("peak memory (%s package): not measured: Main.main did not run\n", kind);
      continue;
    }
    const double mb = static_cast<double>(first) / 1024;
    std::printf("peak memory of hostwerk-player, first start from a %s package of %d files: %.1f MB "
                "(target <= %ld MB: %s); second start, no extraction: %.1f MB\n",
                kind, kFiles, mb, kPeakTargetMb, mb <= kPeakTargetMb ? "met" : "MISSED", static_cast<double>(second) / 1024);
  }
  fs::remove_all(scratch);
}

void StartToMain() {
  const fs::path scratch = fs::temp_directory_path() / ("hostwerk-bench-boot-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  const fs::path content = scratch / "content";
  const fs::path apk = scratch / "demo.apk";
  if (!DemoContent(content)) {
    std::printf("start to Main.main: not measured: the demo package could not be built\n");
    fs::remove_all(scratch);
    return;
  }
  PackApp(content, apk);
  const std::vector<std::string> args = {"--package", apk.string(), "--data", (scratch / "data").string(), "--fast", "--frames", "3000"};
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
  WriteContent(scratch / "content", files);
  PackApp(scratch / "content", scratch / "stored.apk");
  Deflate(scratch / "stored.apk", scratch / "deflated.apk");
  fs::remove_all(scratch / "content");

  double ours[2] = {1e300, 1e300}, limit[2] = {1e300, 1e300};
  int frames = 0;
  for (int run = 0; run < kRuns; ++run) {
    limit[0] = std::min(limit[0], PlainLoop(scratch / "plain", files));
    ours[0] = std::min(ours[0], Extraction(scratch / "stored.apk", scratch / "device", frames));
    limit[1] = std::min(limit[1], PlainInflate(scratch / "deflated.apk", scratch / "plain"));
    ours[1] = std::min(ours[1], Extraction(scratch / "deflated.apk", scratch / "device", frames));
  }
  fs::remove_all(scratch);
  const char* kinds[2] = {"stored", "deflated"};
  const char* limits[2] = {"plain writes + one syncfs", "plain inflate, split, write + one syncfs"};
  const double targets[2] = {kTarget, kDeflatedTarget};
  for (int k = 0; k < 2; ++k)
    std::printf("extraction of %d files (%.1f MB) from a %s package: ours %.3f s, limit (%s) %.3f s, ratio %.2f "
                "(target <= %.2f%s), best of %d, %d frames\n",
                kFiles, static_cast<double>(total) / 1e6, kinds[k], ours[k], limits[k], limit[k], ours[k] / limit[k],
                targets[k], ours[k] / limit[k] <= targets[k] ? "" : ": MISSED", kRuns, frames);

  PeakMemory(files);
  StartToMain();
  return 0;
}
