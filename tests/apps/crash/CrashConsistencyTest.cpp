// A phone killed at random moments: the real player on a real package of a few hundred files,
// killed with SIGKILL while it unpacks, restarted, killed again; then the same while it
// downloads an update from nginx. Whenever the scripts start, every file they can see must be
// the one its version says; after the last round the device holds exactly that version.
//
// Two versions of the content take turns: once the scripts have started on one, the next round
// boots the other, so every round has a whole unpacking (or download) to interrupt and the
// device can hold a mix of both. The scripts check every file's digest themselves when they
// start, and the test checks the folder after each round in which they started. The kill
// times are random within the window a first, uninterrupted run took; the seed is printed and
// HOSTWERK_CRASH_SEED repeats a run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/crypto/Md5.h"
#include "support/NginxServer.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kRounds = 30;
constexpr int kDataFiles = 300;
constexpr const char* kMarker = "fileInfoMD5.zembrioinfo";
constexpr const char* kExtractStart = "------> extract start <------";
constexpr const char* kUpdateStart = "LoadUpdate---->>>";
constexpr const char* kScriptsRan = "crash: Main.main ran";
constexpr auto kLineWait = std::chrono::seconds(20);
constexpr auto kRunWait = std::chrono::seconds(40);

// The player as a child whose standard output and error this test reads as they come.
class PlayerProcess {
 public:
  explicit PlayerProcess(std::vector<std::string> args) {
    args.insert(args.begin(), HOSTWERK_BINARY_DIR "/apps/hostwerk-player");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    fd_ = fds[0];
    if (rc != 0) {
      ::close(fd_);
      throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
    started_ = Clock::now();
  }
  ~PlayerProcess() {
    Kill();
    ::close(fd_);
  }
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  // Reads until a line containing `text` has arrived (its arrival time) or the deadline or
  // the end of the output (none).
  std::optional<Clock::time_point> WaitForLine(std::string_view text, Clock::time_point deadline) {
    for (;;) {
      if (auto at = Seen(text)) return at;
      if (eof_ || Clock::now() >= deadline) return std::nullopt;
      ReadSome(deadline);
    }
  }
  // Reads whatever arrives until the deadline or the end of the output.
  void ReadUntil(Clock::time_point deadline) {
    while (!eof_ && Clock::now() < deadline) ReadSome(deadline);
  }
  // SIGKILL (when still running), then everything it wrote before it died.
  void Kill() {
    if (status_ != kRunning) return;
    ::kill(pid_, SIGKILL);
    Reap();
    ReadUntil(Clock::now() + std::chrono::seconds(5));
  }
  // Its exit status once it ends by itself before the deadline; killed and -1 otherwise.
  int Wait(Clock::time_point deadline) {
    ReadUntil(deadline);
    if (!eof_) {
      Kill();
      return -1;
    }
    while (status_ == kRunning && Clock::now() < deadline) {
      int ws = 0;
      const pid_t r = ::waitpid(pid_, &ws, WNOHANG);
      if (r == pid_) status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
      else ::usleep(2000);
    }
    if (status_ == kRunning) Kill();
    return status_;
  }

  bool exited() const { return status_ != kRunning; }
  Clock::time_point started() const { return started_; }
  std::optional<Clock::time_point> Seen(std::string_view text) const {
    for (auto& [at, line] : lines_)
      if (line.find(text) != std::string::npos) return at;
    return std::nullopt;
  }
  std::string Line(std::string_view text) const {
    for (auto& [at, line] : lines_)
      if (line.find(text) != std::string::npos) return line;
    return {};
  }
  std::string Output() const {
    std::string out;
    for (auto& [at, line] : lines_) out += line + "\n";
    return out + pending_;
  }

 private:
  static constexpr int kRunning = -100;

  void ReadSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 50))) <= 0) return;
    char buf[8192];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      eof_ = true;
      if (!pending_.empty()) lines_.emplace_back(Clock::now(), std::exchange(pending_, {}));
      return;
    }
    const auto now = Clock::now();
    pending_.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
      lines_.emplace_back(now, pending_.substr(0, nl));
      pending_.erase(0, nl + 1);
    }
  }
  void Reap() {
    int ws = 0;
    if (::waitpid(pid_, &ws, 0) == pid_) status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool eof_ = false;
  int status_ = kRunning;
  Clock::time_point started_;
  std::string pending_;
  std::vector<std::pair<Clock::time_point, std::string>> lines_;
};

std::string RandomBytes(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

// Every regular file below `root`, relative, with its digest.
std::map<std::string, std::string> Digests(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = engine::Md5::OfFile(e.path());
  return out;
}

// One version of the game's content: data files, the bundles and a script bundle whose Main.main
// checks the digest of every other file before it says it ran.
struct Version {
  std::string label;
  fs::path content;
  std::map<std::string, std::string> digests;  // every content file
};

Version BuildVersion(const fs::path& content, const std::string& label, const std::map<std::string, std::string>& data) {
  fs::remove_all(content);
  fs::create_directories(content);
  for (auto& [rel, bytes] : data) WriteFileBytes(content / rel, bytes);
  PackRun bundles = RunPack({"bundles", HOSTWERK_SOURCE_DIR "/tests/apps/crash/fixtures/bundles", content.string()});
  EXPECT_EQ(bundles.status, 0) << bundles.output;

  std::string lua = "-- Generated: the digests of version " + label + ".\nMain = {}\nlocal expected = {\n";
  for (auto& [rel, md5] : Digests(content)) lua += "  [\"" + rel + "\"] = \"" + md5 + "\",\n";
  lua += R"(}
function Main.main()
  local root = AppConst.PatchDataPath
  local checked, wrong = 0, {}
  for name, md5 in pairs(expected) do
    checked = checked + 1
    local ok, got = pcall(Util.md5file, root .. name)
    if not ok or got ~= md5 then wrong[#wrong + 1] = name end
  end
  table.sort(wrong)
  Debug.Log("crash: Main.main ran, version )" + label + R"(, checked " .. checked .. ", wrong " .. #wrong ..
            (#wrong > 0 and (": " .. table.concat(wrong, " ")) or ""))
  Application.Quit(0)
end
)";
  TempDir src;
  WriteFileBytes(src / "Main.lua", lua);
  PackRun scripts = RunPack({"lua", src.path().string(), content.string()});
  EXPECT_EQ(scripts.status, 0) << scripts.output;
  return Version{label, content, Digests(content)};
}

// What is wrong with the patch data folder against `want`: missing or different files, and
// (when `exact`) files that should not be there.
std::vector<std::string> Mismatches(const fs::path& folder, const std::map<std::string, std::string>& want, bool exact) {
  std::vector<std::string> out;
  const auto have = Digests(folder);
  for (auto& [rel, md5] : want) {
    auto it = have.find(rel);
    if (it == have.end()) out.push_back("missing " + rel);
    else if (it->second != md5) out.push_back("wrong digest " + rel);
  }
  if (exact)
    for (auto& [rel, md5] : have)
      if (!want.count(rel)) out.push_back("unexpected " + rel);
  return out;
}

std::string PatchFolderOf(const PlayerProcess& run) {
  const std::string line = run.Line("patchRoot:");
  const size_t at = line.find("patchRoot:");
  return at == std::string::npos ? std::string() : line.substr(at + 10);
}

// The first few, and how many there are.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size() && i < 10; ++i) out += "\n  " + v[i];
  if (v.size() > 10) out += "\n  ... " + std::to_string(v.size()) + " in all";
  return out;
}

class CrashConsistencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* s = std::getenv("HOSTWERK_CRASH_SEED"); s && *s) seed = std::strtoull(s, nullptr, 10);
    else seed = std::random_device{}();
    std::printf("crash seed: %llu (HOSTWERK_CRASH_SEED=%llu repeats this run)\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));
    rng.seed(seed);
  }

  std::map<std::string, std::string> DataFiles(const std::string& tag) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < kDataFiles; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "data/d%d/f%03d.bin", i % 10, i);
      files[name] = tag + RandomBytes(rng, 200 + rng() % 3000);
    }
    return files;
  }

  fs::path Package(const Version& v, const std::string& name) {
    const fs::path out = dir / name;
    PackRun run = RunPack({"app", "--content", v.content.string(), "--base-id", "1", "--patch-id", "1", "--out", out.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    return out;
  }

  std::vector<std::string> Args(const fs::path& package, const fs::path& data, const std::string& updateUrl) {
    std::vector<std::string> a{"--package", package.string(), "--platform", "android", "--data", data.string(),
                               "--fast", "--frames", "10000000"};
    if (!updateUrl.empty()) a.insert(a.end(), {"--update", "--update-url", updateUrl});
    return a;
  }

  // A whole run to its end; the window from `startLine` to the scripts' line.
  double Calibrate(const std::vector<std::string>& args, const char* startLine, const std::string& label) {
    PlayerProcess run(args);
    const int status = run.Wait(Clock::now() + kRunWait);
    EXPECT_EQ(status, 0) << run.Output();
    const auto start = run.Seen(startLine), ran = run.Seen(kScriptsRan);
    EXPECT_TRUE(start && ran) << run.Output();
    EXPECT_NE(run.Line(kScriptsRan).find("version " + label + ", checked"), std::string::npos) << run.Output();
    EXPECT_NE(run.Line(kScriptsRan).find(", wrong 0"), std::string::npos) << run.Output();
    if (!start || !ran) return 0.1;
    return Seconds(*ran - *start).count();
  }

  struct Phase {
    const char* name;
    const char* startLine;
    std::vector<const Version*> versions;  // taken in turn, the next once the current one ran
    std::function<std::vector<std::string>(const Version&)> args;
    std::function<std::map<std::string, std::string>(const Version&)> expected;  // on the device
  };
  struct Tally {
    int killedBefore = 0, killedAfter = 0;
    size_t current = 0;
  };

  // kRounds kills at random moments of the window, then a run to the end.
  Tally Rounds(const Phase& phase, double window, const fs::path& device) {
    Tally t;
    std::uniform_real_distribution<double> delay(0, window);
    for (int round = 1; round <= kRounds; ++round) {
      const Version& v = *phase.versions[t.current];
      SCOPED_TRACE(std::string(phase.name) + " round " + std::to_string(round) + " on version " + v.label);
      const double after = delay(rng);
      PlayerProcess run(phase.args(v));
      const auto start = run.WaitForLine(phase.startLine, Clock::now() + kLineWait);
      if (!start) {
        ADD_FAILURE() << "no \"" << phase.startLine << "\" line:\n" << run.Output();
        return t;
      }
      run.ReadUntil(*start + std::chrono::duration_cast<Clock::duration>(Seconds(after)));
      run.Kill();
      if (!run.Seen(kScriptsRan)) {
        ++t.killedBefore;
        continue;
      }
      ++t.killedAfter;
      // The scripts started in this round: on nothing but this version's files.
      const std::string line = run.Line(kScriptsRan);
      EXPECT_NE(line.find("version " + v.label + ", checked"), std::string::npos) << line;
      EXPECT_NE(line.find(", wrong 0"), std::string::npos) << line;
      const std::string folder = PatchFolderOf(run);
      EXPECT_EQ(Join(Mismatches(folder, phase.expected(v), false)), "") << "the scripts started on these";
      // The next round has a whole job to interrupt again.
      t.current = (t.current + 1) % phase.versions.size();
    }

    const Version& v = *phase.versions[t.current];
    PlayerProcess last(phase.args(v));
    EXPECT_EQ(last.Wait(Clock::now() + kRunWait), 0) << last.Output();
    const std::string line = last.Line(kScriptsRan);
    EXPECT_NE(line.find("version " + v.label + ", checked"), std::string::npos) << last.Output();
    EXPECT_NE(line.find(", wrong 0"), std::string::npos) << line;
    const std::string folder = PatchFolderOf(last);
    EXPECT_EQ(fs::path(folder).parent_path().parent_path().parent_path(), device) << folder;
    EXPECT_EQ(Join(Mismatches(folder, phase.expected(v), true)), "") << "after the last round";
    std::printf("%s: %d rounds killed before the scripts started, %d after; window %.3f s; ends on version %s\n",
                phase.name, t.killedBefore, t.killedAfter, window, v.label.c_str());
    std::fflush(stdout);
    return t;
  }

  TempDir dir;
  uint64_t seed = 0;
  std::mt19937_64 rng;
};

TEST_F(CrashConsistencyTest, KilledWhileUnpackingAndWhileUpdatingItNeverRunsOnAWrongFile) {
  // Two packages of the same files with different content, so that a device can hold a mix.
  std::vector<Version> packages;
  packages.push_back(BuildVersion(dir / "content-A", "A", DataFiles("A")));
  packages.push_back(BuildVersion(dir / "content-B", "B", DataFiles("B")));
  ASSERT_GT(packages[0].digests.size(), static_cast<size_t>(kDataFiles));
  const fs::path apk[2] = {Package(packages[0], "A.apk"), Package(packages[1], "B.apk")};
  auto apkOf = [&](const Version& v) { return apk[&v == &packages[0] ? 0 : 1]; };
  const fs::path device = dir / "device";

  Phase unpack;
  unpack.name = "unpacking";
  unpack.startLine = kExtractStart;
  unpack.versions = {&packages[0], &packages[1]};
  unpack.args = [&](const Version& v) { return Args(apkOf(v), device, ""); };
  unpack.expected = [&](const Version& v) {
    auto want = v.digests;
    want[kMarker] = engine::Md5::OfText(ReadFileBytes(dir / ("marker-" + v.label)));
    return want;
  };
  for (const Version& v : packages) {
    PackRun data = RunPack({"data", v.content.string(), (dir / ("data-" + v.label)).string()});
    ASSERT_EQ(data.status, 0) << data.output;
    fs::copy_file(dir / ("data-" + v.label) / kMarker, dir / ("marker-" + v.label));
  }

  const double unpackWindow = Calibrate(Args(apk[0], dir / "calibrate-unpack", ""), kExtractStart, "A");
  ASSERT_FALSE(HasFailure());
  const Tally unpacked = Rounds(unpack, unpackWindow, device);
  ASSERT_FALSE(HasFailure());
  EXPECT_GT(unpacked.killedBefore, 0) << "no kill landed during the unpacking";

  // The update: the server holds two versions, each changing a third of the files of the
  // package the device now runs (and the scripts).
  const Version& installed = *unpack.versions[unpacked.current];
  const fs::path srv = dir / "srv";
  std::vector<Version> updates;
  for (int k = 0; k < 2; ++k) {
    const std::string label = "U" + std::to_string(k + 1);
    std::map<std::string, std::string> data;
    for (auto& [rel, md5] : installed.digests)
      if (rel.rfind("data/", 0) == 0) data[rel] = ReadFileBytes(installed.content / rel);
    // Small edits, so that most changed files come as patches from the installed version.
    int i = 0;
    for (auto& [rel, bytes] : data)
      if (i++ % 3 == k) bytes.insert(bytes.size() / 2, label);
    updates.push_back(BuildVersion(srv / label, label, data));
    PackRun files = RunPack({"files", (srv / label).string(), "--delta-from", installed.content.string()});
    ASSERT_EQ(files.status, 0) << files.output;
  }
  ASSERT_NE(ReadFileBytes(srv / "U1/files.txt").find("|delta:"), std::string::npos) << "patches are offered";
  NginxServer server(srv);
  auto urlOf = [&](const Version& v) { return server.baseUrl() + "/" + v.label + "/"; };

  Phase update;
  update.name = "updating";
  update.startLine = kUpdateStart;
  update.versions = {&updates[0], &updates[1]};
  update.args = [&](const Version& v) { return Args(apkOf(installed), device, urlOf(v)); };
  update.expected = [&](const Version& v) {
    auto want = Digests(v.content);  // with its files.txt, not its patches
    std::erase_if(want, [](const auto& kv) { return kv.first.rfind("files.delta/", 0) == 0; });
    want[kMarker] = unpack.expected(installed)[kMarker];
    return want;
  };

  const fs::path calibrateUpdate = dir / "calibrate-update";
  fs::copy(device, calibrateUpdate, fs::copy_options::recursive);
  const double updateWindow = Calibrate(Args(apkOf(installed), calibrateUpdate, urlOf(updates[0])), kUpdateStart, "U1");
  ASSERT_FALSE(HasFailure());
  const Tally updated = Rounds(update, updateWindow, device);
  EXPECT_GT(updated.killedBefore, 0) << "no kill landed during the download";
  size_t patched = 0;
  for (auto& r : server.Requests()) patched += r.uri.find("/files.delta/") != std::string::npos && r.status == 200;
  EXPECT_GT(patched, 0u) << "patches were used";
}

// A large file of an update, the player killed while it arrives: the next start asks only for
// the rest; a file changed on the server in between comes whole.
TEST_F(CrashConsistencyTest, AKilledDownloadResumesWhereItStopped) {
  constexpr size_t kBig = 50u << 20;
  std::map<std::string, std::string> data{{"data/small.bin", RandomBytes(rng, 1000)}};
  const Version installed = BuildVersion(dir / "content-A", "A", data);
  const fs::path apk = Package(installed, "A.apk");
  const fs::path srv = dir / "srv";
  data["data/big.bin"] = RandomBytes(rng, kBig);
  const Version first = BuildVersion(srv / "U", "U1", data);
  ASSERT_EQ(RunPack({"files", (srv / "U").string()}).status, 0);
  NginxServer server(srv);
  const fs::path device = dir / "device";

  // Killed once a few megabytes of the big file are on the disk (the rate-limited path).
  auto killMidway = [&]() -> fs::path {
    PlayerProcess run(Args(apk, device, server.baseUrl() + "/rate/U/"));
    EXPECT_TRUE(run.WaitForLine("downloading>>" + server.baseUrl() + "/rate/U/data/big.bin", Clock::now() + kLineWait))
        << run.Output();
    const fs::path part = fs::path(PatchFolderOf(run)) / "data/big.bin.~part";
    const auto deadline = Clock::now() + kLineWait;
    while (Clock::now() < deadline && !(fs::exists(part) && fs::file_size(part) > (4u << 20))) run.ReadUntil(Clock::now() + std::chrono::milliseconds(20));
    run.Kill();
    EXPECT_FALSE(run.Seen(kScriptsRan)) << run.Output();
    EXPECT_TRUE(fs::exists(part));
    EXPECT_LT(fs::file_size(part), kBig) << "killed during the transfer";
    return part;
  };
  auto finish = [&](const Version& v) {
    PlayerProcess run(Args(apk, device, server.baseUrl() + "/U/"));
    EXPECT_EQ(run.Wait(Clock::now() + kRunWait), 0) << run.Output();
    EXPECT_NE(run.Line(kScriptsRan).find("version " + v.label + ", checked"), std::string::npos) << run.Output();
    EXPECT_NE(run.Line(kScriptsRan).find(", wrong 0"), std::string::npos) << run.Output();
    const fs::path folder = PatchFolderOf(run);
    EXPECT_EQ(engine::Md5::OfFile(folder / "data/big.bin"), v.digests.at("data/big.bin"));
    EXPECT_FALSE(fs::exists(folder / "data/big.bin.~part"));
    EXPECT_FALSE(fs::exists(folder / "data/big.bin.~part-tag"));
  };
  auto lastBigRequest = [&] {
    NginxServer::Request last;
    for (auto& r : server.Requests())
      if (r.uri.rfind("/U/data/big.bin", 0) == 0) last = r;
    return last;
  };

  const fs::path part = killMidway();
  const uint64_t kept = fs::file_size(part);
  finish(first);
  const NginxServer::Request resumed = lastBigRequest();
  EXPECT_EQ(resumed.status, 206);
  EXPECT_EQ(resumed.bytes, kBig - kept) << "only the rest was sent";

  // Changed on the server between the two runs.
  data["data/big.bin"] = RandomBytes(rng, kBig);
  const Version second = BuildVersion(srv / "U", "U2", data);
  ASSERT_EQ(RunPack({"files", (srv / "U").string()}).status, 0);
  fs::last_write_time(srv / "U/data/big.bin", fs::file_time_type::clock::now() + std::chrono::hours(1));
  killMidway();
  data["data/big.bin"] = RandomBytes(rng, kBig);
  const Version third = BuildVersion(srv / "U", "U3", data);
  ASSERT_EQ(RunPack({"files", (srv / "U").string()}).status, 0);
  fs::last_write_time(srv / "U/data/big.bin", fs::file_time_type::clock::now() + std::chrono::hours(2));
  finish(third);
  const NginxServer::Request whole = lastBigRequest();
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.bytes, kBig);
}

}  // namespace
