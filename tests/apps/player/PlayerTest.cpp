// Runs the built hostwerk-player and checks what it prints and how it exits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/NginxServer.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

struct PlayerRun {
  int status = -1;  // exit status, or -1 when the player did not exit normally
  std::string out, err;
  std::vector<std::string> lines;  // of standard output
};

PlayerRun Player(std::vector<std::string> args) {
  TempDir io;
  const std::string outFile = (io / "out").string(), errFile = (io / "err").string();
  args.insert(args.begin(), HOSTWERK_BINARY_DIR "/apps/hostwerk-player");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  PlayerRun r;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return r;
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = io.Read("out");
  r.err = io.Read("err");
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

bool HasLine(const PlayerRun& r, const std::string& line) {
  for (auto& l : r.lines)
    if (l == line) return true;
  return false;
}

TEST(Player, RunsTheStartUpAndStopsAtTheEndOfItsBudget) {
  TempDir data;
  struct Case {
    std::vector<std::string> args;
    const char* lastFrames;
  };
  const Case cases[] = {
      {{"--fast", "--frames", "10"}, "[info] hostwerk-player: stopped after 10 frames"},
      {{"--fast", "--seconds", "1"}, "[info] hostwerk-player: stopped after 30 frames"},
      {{"--fast", "--seconds", "1", "--frames", "4"}, "[info] hostwerk-player: stopped after 4 frames"},
      {{"--frames", "3"}, "[info] hostwerk-player: stopped after 3 frames"},
      {{"--platform", "iphone", "--fast", "--frames", "0"}, "[info] hostwerk-player: stopped after 0 frames"},
  };
  const std::regex format(R"(\[(info|warning|error|loading)\] .*)");
  for (auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--data", data.path().string()});
    PlayerRun r = Player(args);
    std::string what = c.args.front() + " ...:\n" + r.out + r.err;
    EXPECT_EQ(r.status, 0) << what;
    for (auto& l : r.lines) EXPECT_TRUE(std::regex_match(l, format)) << "not a log line: " << l;
    EXPECT_TRUE(HasLine(r, c.lastFrames)) << what;
    if (std::string(c.lastFrames).find("after 0 frames") == std::string::npos) {
      EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [](auto& l) { return l.rfind("[loading] ", 0) == 0; }))
          << "the loading panel is shown: " << what;
      EXPECT_TRUE(HasLine(r, "[info] ~GameManager was destroyed")) << what;
    }
    // Without a package the boot stops at the extraction, after the start-up.
    EXPECT_EQ(r.out.find("the start-up failed"), std::string::npos) << what;
  }
}

TEST(Player, PlatformPackageAndBuildValuesReachTheConfiguration) {
  TempDir data;
  TempDir package;
  PlayerRun r = Player({"--fast", "--frames", "1", "--data", data.path().string(), "--package", package.path().string(),
                  "--platform", "linux", "--update", "--update-url", "http://127.0.0.1:9/patches"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "[info] hostwerk-player: platform LinuxPlayer, package " + package.path().string() + ", data " +
                             data.path().string() + ", update mode on, update server http://127.0.0.1:9/patches/"))
      << r.out;

  PlayerRun defaults = Player({"--fast", "--frames", "1", "--data", data.path().string()});
  EXPECT_NE(defaults.out.find("platform Android, package (none),"), std::string::npos) << defaults.out;
  EXPECT_NE(defaults.out.find("update mode off, update server http://127.0.0.1:6688/"), std::string::npos)
      << defaults.out;
}

TEST(Player, BadCommandLinesAndUnusablePlacesFail) {
  TempDir scratch;
  const std::string file = scratch.Write("plain-file", "x").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error for a bad command line, in an error line otherwise
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--frames", "ten"}, 2, "--frames needs a whole number"},
      {{"--frames", "-1"}, 2, "--frames needs a whole number"},
      {{"--seconds", "soon"}, 2, "--seconds needs a number"},
      {{"--platform", "dreamcast"}, 2, "unknown platform \"dreamcast\""},
      {{"--package"}, 2, "--package needs a value"},
      {{"--fast", "--frames", "1", "--data", file + "/data"}, 1, "cannot use the data folder"},
      {{"--fast", "--frames", "1", "--data", scratch.path().string(), "--package", (scratch / "missing.apk").string()},
       1, "no package at"},
  };
  for (auto& c : cases) {
    PlayerRun r = Player(c.args);
    EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.out << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("usage: hostwerk-player"), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
    } else {
      EXPECT_NE(r.out.find(std::string("[error] hostwerk-player: ") + c.says), std::string::npos) << r.out;
    }
  }
  PlayerRun help = Player({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.err.find("usage: hostwerk-player"), std::string::npos);
}

}  // namespace

namespace {

// The demo game's package, built with the tools.
std::string DemoPackage(const TempDir& where) {
  const std::string pack = HOSTWERK_BINARY_DIR "/apps/hostwerk-pack";
  const std::string demo = HOSTWERK_SOURCE_DIR "/examples/demo";
  const std::string content = (where / "content").string();
  const std::string apk = (where / "demo.apk").string();
  const std::string build = "'" + pack + "' lua '" + demo + "/lua' '" + content + "' >/dev/null && '" + pack +
                            "' bundles '" + demo + "/bundles' '" + content + "' >/dev/null && '" + pack + "' proto '" + demo +
                            "/proto' '" + content + "/proto/demo.pb' >/dev/null && cp -R '" + demo +
                            "/data/.' '" + content + "/' && '" + pack + "' app --content '" + content +
                            "' --base-id 1 --patch-id 1 --out '" + apk + "' >/dev/null";
  EXPECT_EQ(std::system(build.c_str()), 0) << build;
  return apk;
}

size_t CountLines(const PlayerRun& r, const std::string& line) {
  return static_cast<size_t>(std::count(r.lines.begin(), r.lines.end(), line));
}

TEST(Player, BootsTheDemoThroughARebootToItsQuitAndShowsTheLoadingPanel) {
  TempDir scratch;
  const std::string apk = DemoPackage(scratch);
  PlayerRun r = Player({"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "600"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(CountLines(r, "[info] demo: Main.main"), 2u) << r.out;
  EXPECT_TRUE(HasLine(r, "[info] demo: quitting")) << r.out;
  // The login panel from the "UI/Login" bundle, driven by its script table, before the reboot.
  for (const char* line : {"[info] demo: panel Awake (true, 0 argument(s))", "[info] demo: panel Start",
                           "[info] demo: panel Update 3", "[info] demo: clicked Ok", "[info] demo: unloaded ui/login"})
    EXPECT_TRUE(HasLine(r, line)) << line << "\n" << r.out;
  // Plain lines when the output is no terminal: the status text and the slider's percentage.
  EXPECT_TRUE(HasLine(r, "[loading] 0%")) << r.out;
  EXPECT_TRUE(HasLine(r, "[loading] 正在解压:(63%) 63%")) << r.out;  // 12 of the 19 files
  EXPECT_EQ(CountLines(r, "[loading] done"), 1u) << "the scripts' LoadingEnd takes the panel down\n" << r.out;
  EXPECT_EQ(r.out.find("[error]"), std::string::npos) << r.out;

  // A second start on the same data folder unpacks nothing.
  PlayerRun again = Player({"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "600"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out.find("正在解压"), std::string::npos) << again.out;
  EXPECT_EQ(CountLines(again, "[info] demo: Main.main"), 2u) << again.out;
}

TEST(Player, AnUpdateKeyIsReadAtStartAndRefusesAnUnsignedList) {
  TempDir scratch;
  const std::string apk = DemoPackage(scratch);
  PlayerRun bad = Player({"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "5",
                          "--update-key", (scratch / "missing.pem").string()});
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_NE(bad.out.find("[error] hostwerk-player: cannot read the update key"), std::string::npos) << bad.out;

  const std::string keys = "'" HOSTWERK_BINARY_DIR "/apps/hostwerk-pack' keygen '" + (scratch / "k.pem").string() + "' '" +
                           (scratch / "k.pub").string() + "' >/dev/null";
  ASSERT_EQ(std::system(keys.c_str()), 0);
  // An update server with a list and no signature: refused, the scripts never start.
  scratch.Write("srv/files.txt", "data/levels/level01.json|0123456789abcdef0123456789abcdef\n");
  NginxServer server(scratch / "srv");
  // Paced frames: the list and its signature come over loopback HTTP in real time, which a
  // burst of unpaced frames can outrun on a loaded machine.
  PlayerRun r = Player({"--package", apk, "--data", (scratch / "data").string(), "--seconds", "4",
                        "--update", "--update-url", server.baseUrl() + "/", "--update-key", (scratch / "k.pub").string()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("update lists must be signed"), std::string::npos) << r.out;
  EXPECT_TRUE(HasLine(r, "[loading] 更新失败!>files.txt.sig 63%")) << r.out;  // the slider where extraction left it
  EXPECT_EQ(r.out.find("demo: Main.main"), std::string::npos) << r.out;
}

}  // namespace
