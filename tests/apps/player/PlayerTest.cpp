// Runs the built hostwerk-player and checks what it prints and how it exits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/crypto/Md5.h"
#include "engine/render/Texture2D.h"
#include "support/GoldenImage.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

// posix_spawn hands this environment to the player, which is how a variable set by PlayerWithEnv
// reaches it.
extern char** environ;

namespace {

// The whole text serves searches for a fragment; the split lines serve checks that need an exact
// line or a count of lines.
struct PlayerRun {
  int status = -1;  // exit status, or -1 when the player did not exit normally
  std::string out, err;
  std::vector<std::string> lines;  // of standard output
};

// Every run is under a timeout: a player that hangs is killed (status 137) rather than the test.
constexpr const char* kRunLimit = "60";

// Runs the player to its end and collects what it printed. Output goes to files in a temporary
// folder, not to pipes, so a talkative player can't block on a full pipe while the test waits for
// it. A folder, when given, becomes the player's current folder. If the start fails, the test gets
// a failure and the result keeps status -1 with no text.
PlayerRun Player(std::vector<std::string> args, const std::string& folder = {}) {
  TempDir io;
  const std::string outFile = (io / "out").string(), errFile = (io / "err").string();
  // The timeout program is named by its full path because posix_spawn does not search PATH. The
  // callers' arguments follow the player's path, so they reach the player unchanged.
  args.insert(args.begin(), {"/usr/bin/timeout", "-s", "KILL", kRunLimit, HOSTWERK_BINARY_DIR "/apps/hostwerk-player"});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the spawn.
  // The null pointer added afterwards ends the array, as an argv needs.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 get a file each, so that tests can tell a usage error on standard error
  // from a log line on standard output.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The folder change happens in the child; the test process stays where it is.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  PlayerRun r;
  // posix_spawn returns the error number itself, so zero means started and errno plays no part.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return r;
  }
  int wstatus = 0;
  // The files are read after this wait, since until the child has ended they may be incomplete.
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = io.Read("out");
  r.err = io.Read("err");
  // getline drops the newline and still delivers a last line that has none, so a final message
  // without a newline is not lost.
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

// Compares whole lines: text before or after the wanted line makes it a different line. Tests that
// look for a fragment search r.out instead.
bool HasLine(const PlayerRun& r, const std::string& line) {
  for (auto& l : r.lines)
    if (l == line) return true;
  return false;
}

// Runs the packing tool through the shell. The arguments are put in single quotes, so spaces in a
// path are fine but an argument must not hold a single quote itself. A failing tool marks the test
// as failed and lets it go on; its standard error stays visible, since only standard output is
// dropped.
std::string Pack(const std::vector<std::string>& args) {
  std::string command = "'" HOSTWERK_BINARY_DIR "/apps/hostwerk-pack'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return command;
}

// A game package of the given scripts (path below the script folder -> text), built with the
// tools as the README says: the script bundle, the manifest of no bundles, then an Android
// package (with `manifest` false: a package without the manifest bundle).
std::string GamePackage(const TempDir& where, const std::vector<std::pair<std::string, std::string>>& scripts,
                        bool manifest = true, const std::string& packageName = "game.apk") {
  // Script names are relative to the lua folder: "Main.lua" becomes src/lua/Main.lua, which the
  // lua step below packs.
  for (auto& [name, text] : scripts) where.Write("src/lua/" + name, text);
  where.Write("src/bundles/bundles.json", "{}");
  // The lua and bundles steps both write to this folder and the app step packs it, so app must run
  // after them.
  const std::string content = (where / "content").string();
  Pack({"lua", (where / "src/lua").string(), content});
  if (manifest) Pack({"bundles", (where / "src/bundles").string(), content});
  const std::string apk = (where / packageName).string();
  std::vector<std::string> app{"app", "--content", content, "--base-id", "1", "--patch-id", "1", "--out", apk};
  if (!manifest) app.push_back("--no-manifest");
  Pack(app);
  return apk;
}

// A game whose Main.main returns and leaves it running for ever.
constexpr const char* kIdleMain = "Main = {}\nfunction Main.main() Debug.Log('idle: Main.main') end\n";

// Checks how a run's budget ends it. The package is built once and the cases share one data
// folder, so a run after the first starts on what the earlier ones left there.
TEST(Player, RunsTheStartUpAndStopsAtTheEndOfItsBudget) {
  TempDir data;
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kIdleMain}});
  struct Case {
    std::vector<std::string> args;
    const char* lastFrames;
  };
  // With --fast one second counts as 30 frames. When both limits are given the smaller one wins:
  // 30 frames from the seconds against 4 from --frames stops after 4. A budget of 0 is valid and
  // ends the run with status 0.
  const Case cases[] = {
      {{"--fast", "--frames", "10"}, "[info] hostwerk-player: stopped after 10 frames"},
      {{"--fast", "--seconds", "1"}, "[info] hostwerk-player: stopped after 30 frames"},
      {{"--fast", "--seconds", "1", "--frames", "4"}, "[info] hostwerk-player: stopped after 4 frames"},
      {{"--frames", "3"}, "[info] hostwerk-player: stopped after 3 frames"},
      {{"--platform", "iphone", "--fast", "--frames", "0"}, "[info] hostwerk-player: stopped after 0 frames"},
  };
  // regex_match has to cover the line from end to end, so a stray print without one of the four
  // tags fails the test.
  const std::regex format(R"(\[(info|warning|error|loading)\] .*)");
  for (auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--data", data.path().string(), "--package", apk});
    PlayerRun r = Player(args);
    std::string what = c.args.front() + " ...:\n" + r.out + r.err;
    EXPECT_EQ(r.status, 0) << what;
    for (auto& l : r.lines) EXPECT_TRUE(std::regex_match(l, format)) << "not a log line: " << l;
    EXPECT_TRUE(HasLine(r, c.lastFrames)) << what;
    // The run of 0 frames is left out here: it is not asked for a loading line or for the line of
    // the destroyed manager.
    if (std::string(c.lastFrames).find("after 0 frames") == std::string::npos) {
      EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [](auto& l) { return l.rfind("[loading] ", 0) == 0; }))
          << "the loading panel is shown: " << what;
      EXPECT_TRUE(HasLine(r, "[info] ~GameManager was destroyed")) << what;
    }
    EXPECT_EQ(r.out.find("[error]"), std::string::npos) << what;
  }
}

// The package is an empty folder. That is enough here, because the values are read from the line
// the player logs, and a budget of one frame ends the run with status 0.
TEST(Player, PlatformPackageAndBuildValuesReachTheConfiguration) {
  TempDir data;
  TempDir package;
  // The address is given in the --name=value form and without a closing slash; the line expected
  // below has the slash added, /patches becoming /patches/.
  PlayerRun r = Player({"--fast", "--frames", "1", "--data", data.path().string(), "--package", package.path().string(),
                  "--platform", "linux", "--update", "--update-url=http://127.0.0.1:9/patches"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "[info] hostwerk-player: platform LinuxPlayer, package " + package.path().string() + ", data " +
                             data.path().string() + ", update mode on, update server http://127.0.0.1:9/patches/"))
      << r.out;

  // The same run without the platform and update options shows their defaults: Android, update
  // mode off, and a loopback update server.
  PlayerRun defaults = Player({"--fast", "--frames", "1", "--data", data.path().string(), "--package", package.path().string()});
  EXPECT_NE(defaults.out.find("platform Android, package " + package.path().string() + ","), std::string::npos) << defaults.out;
  EXPECT_NE(defaults.out.find("update mode off, update server http://127.0.0.1:6688/"), std::string::npos)
      << defaults.out;
}

// Two kinds of failure are told apart by status: 2 for a command line that is refused, 3 for a
// data folder or package that cannot be used.
TEST(Player, BadCommandLinesAndUnusablePlacesFail) {
  TempDir scratch;
  // One plain file serves twice: as a --package value, and as a parent for file + "/data", a
  // folder that cannot be made because a file stands in its way.
  const std::string file = scratch.Write("plain-file", "x").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error for a bad command line, in an error line otherwise
  };
  // The values 0 and 65 sit just outside the range 1 to 64. In the second row the option holds a
  // real escape byte, and the message must show it as the four characters \x1b, so that it can't
  // drive the terminal.
  const Case cases[] = {
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--bo\x1b[2Jgus"}, 2, "unknown option \"--bo\\x1b[2Jgus\""},
      {{"--frames", "ten"}, 2, "--frames needs a whole number"},
      {{"--frames", "-1"}, 2, "--frames needs a whole number"},
      {{"--seconds", "soon"}, 2, "--seconds needs a number"},
      {{"--platform", "dreamcast"}, 2, "unknown platform \"dreamcast\""},
      {{"--package"}, 2, "--package needs a value"},
      {{"--update-parallel", "0"}, 2, "--update-parallel needs a number from 1 to 64"},
      {{"--update-parallel", "65"}, 2, "--update-parallel needs a number from 1 to 64"},
      {{"--update-parallel", "four"}, 2, "--update-parallel needs a whole number"},
      {{"--fast"}, 2, "--package is missing"},
      {{"--at-frame", "3", "--package", file}, 2, "--at-frame needs --screenshot FILE"},
      {{"--screenshot", "shot.png", "--package", file}, 2, "--screenshot needs --at-frame N"},
      {{"--screenshot", "shot.png", "--at-frame", "0", "--package", file}, 2, "--at-frame needs a frame number of 1 or more"},
      {{"--renderer", "vector", "--package", file}, 2, "unknown renderer \"vector\""},
      {{"--script-timeout=soon", "--package", file}, 2, "--script-timeout needs a number"},
      {{"--fast", "--frames", "1", "--data", file + "/data", "--package", file}, 3, "cannot use the data folder"},
      {{"--fast", "--frames", "1", "--data", scratch.path().string(), "--package", (scratch / "missing.apk").string()},
       3, "no package at"},
  };
  for (auto& c : cases) {
    PlayerRun r = Player(c.args);
    EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.out << r.err;
    // A refused command line prints its reason and the usage on standard error and leaves standard
    // output empty. The other failures happen after logging has begun, so they show up as error
    // lines on standard output.
    if (c.status == 2) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("usage: hostwerk-player"), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
    } else {
      EXPECT_NE(r.out.find(std::string("[error] hostwerk-player: ") + c.says), std::string::npos) << r.out;
    }
  }
  // Asked-for help is a success: the same usage text goes to standard output, with status 0 and
  // nothing on standard error.
  for (const char* flag : {"--help", "-h"}) {
    PlayerRun help = Player({flag});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: hostwerk-player"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("exit status:"), std::string::npos) << help.out;
    EXPECT_TRUE(help.err.empty()) << help.err;
  }
  PlayerRun version = Player({"--version"});
  EXPECT_EQ(version.status, 0);
  // The pattern includes the newline and must match the whole output, so the version line has to
  // be the only thing printed.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("hostwerk-player [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

// A run that cannot go on ends by itself (no budget is given) with the status of its cause.
TEST(Player, BadRunsEndWithTheExitStatusOfTheirCause) {
  TempDir scratch;
  // 3000 equal bytes make a file that exists but cannot be opened as a package, unlike the missing
  // file of the test before.
  const std::string random = scratch.Write("random.apk", std::string(3000, '\x5a')).string();
  std::filesystem::create_directories(scratch / "empty");
  // A package whose packed file is cut short: the count says 2 files, the bytes hold none.
  scratch.Write("cut/assets/data.zembrio", std::string("\x02\x00\x00\x00\x09\x00", 6));
  // The second file under assets goes into the same package beside the cut one, so that the run
  // gets as far as unpacking and fails there with status 4, not 3.
  scratch.Write("cut/assets/fileInfoMD5.zembrioinfo", "cut");
  // zip runs from inside the folder so that the entry names begin with assets/ and not with the
  // path of the scratch folder.
  ASSERT_EQ(std::system(("cd '" + (scratch / "cut").string() + "' && zip -qr ../cut.apk assets").c_str()), 0);

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> scripts;  // empty: the package below
    std::string package;
    std::vector<std::string> extra;
    int status;
    const char* says;
  };
  // A port where no server listens makes the connection fail at once, so the update ends with an
  // error and not with a long wait.
  const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/";
  // The statuses follow the stage that failed: 3 package, 4 extraction, 5 manifest, 6 update, 7 a
  // script error, 8 a missing Main or Main.main. The last row shows that a code given to
  // Application.Quit comes out unchanged.
  const Case cases[] = {
      {"random bytes", {}, random, {}, 3, "the boot cannot go on (package)"},
      {"an empty folder", {}, (scratch / "empty").string(), {}, 3, "the boot cannot go on (package)"},
      {"a cut packed file", {}, (scratch / "cut.apk").string(), {}, 4, "the boot cannot go on (extraction)"},
      {"no manifest", {{"Main.lua", kIdleMain}}, "no-manifest", {}, 5, "the manifest bundle PublishAssets did not load"},
      {"no update server", {{"Main.lua", kIdleMain}}, "", {"--update", "--update-url", refused}, 6,
       "the boot cannot go on (update)"},
      {"an error in Main.main", {{"Main.lua", "Main = {}\nfunction Main.main() error('no luck') end\n"}}, "", {}, 7,
       "a script error got out to the host: Main:2: no luck"},
      {"an error loading Main", {{"Main.lua", "Main = {}\nerror('at load')\n"}}, "", {}, 7,
       "a script error got out to the host: Main:2: at load"},
      {"no Main", {{"Other.lua", kIdleMain}}, "", {}, 8, "no script \"Main\""},
      {"no Main.main", {{"Main.lua", "Main = {}\n"}}, "", {}, 8, "defines no function Main.main"},
      {"the scripts' own code", {{"Main.lua", "Main = {}\nfunction Main.main() Application.Quit(42) end\n"}}, "", {},
       42, nullptr},
  };
  for (const Case& c : cases) {
    TempDir game;
    std::string package = c.package;
    // "no-manifest" is a marker, not a path: it selects a package built without the manifest
    // bundle. Whenever a case has scripts, the path of the package built here replaces the case's
    // own value.
    if (!c.scripts.empty()) package = GamePackage(game, c.scripts, c.package != "no-manifest");
    // No frame or time budget is given. A run that fails to stop by itself is killed by the
    // timeout, and its status then differs from the expected one.
    std::vector<std::string> args{"--package", package, "--data", (game / "data").string(), "--fast"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    PlayerRun r = Player(args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    // A script that quits with its own code is no error, so for that case there is no message and
    // no error line to look for.
    if (!c.says) continue;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [](auto& l) { return l.rfind("[error] hostwerk-player: ", 0) == 0; }))
        << c.what << "\n" << r.out;
  }
}

// A call into the scripts that never returns is stopped, named, and ends the run.
TEST(Player, TheWatchdogStopsAScriptThatNeverReturns) {
  struct Case {
    const char* what;
    std::string main;
    const char* says;  // where it was stopped
  };
  const Case cases[] = {
      {"Main.main", "Main = {}\nfunction Main.main()\n  while true do end\nend\n", "stopped in Main.main (Main:3)"},
      {"a Loop.Update listener",
       "Main = {}\nSpin = {}\nfunction Spin.Tick()\n  local n = 0\n  while true do n = n + 1 end\nend\n"
       "function Main.main() Loop.Update:Add(Spin.Tick) end\n",
       "stopped in Spin.Tick (Main:5)"},
      {"the Update of an object's script table",
       "Main = {}\nPanel = {}\nfunction Panel.Update(self)\n  while true do end\nend\n"
       "function Main.main() Util.AddLuaScript(GameObject.New('panel'), Panel) end\n",
       "stopped in Panel.Update (Main:4)"},
      {"a script that catches the timeout",
       "Main = {}\nfunction Main.main()\n  for i = 1, 5 do pcall(function() while true do end end) end\n  while true do end\nend\n",
       "script timeout: a call from the host ran longer than 1 s"},
  };
  for (const Case& c : cases) {
    TempDir game;
    const std::string apk = GamePackage(game, {{"Main.lua", c.main}});
    // The limit is one second per call from the host. The 300 frames are a second way out: if the
    // script were never stopped by its limit, the expected status 7 would not appear.
    PlayerRun r = Player({"--package", apk, "--data", (game / "data").string(), "--fast", "--frames", "300",
                          "--script-timeout", "1"});
    // A timeout has the same status as any script error that reaches the host, 7; the message
    // tells them apart.
    EXPECT_EQ(r.status, 7) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("stack traceback:"), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("[error] hostwerk-player: a script error got out to the host: "), std::string::npos)
        << c.what << "\n" << r.out;
  }
}

}  // namespace

namespace {

// The demo game's package, built with the tools.
std::string DemoPackage(const TempDir& where) {
  const std::string pack = HOSTWERK_BINARY_DIR "/apps/hostwerk-pack";
  const std::string demo = HOSTWERK_SOURCE_DIR "/examples/demo";
  const std::string content = (where / "content").string();
  const std::string apk = (where / "demo.apk").string();
  // The app step packs what the others have put into the content folder, so it comes last. The
  // /data/. form copies what is inside the data folder, not the folder itself. A failing step ends
  // the chain.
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
  // The 600 frames are an upper limit, not the expected end. A run that used them up would also
  // exit with 0, so the "quitting" line below is what proves that the demo ended itself.
  PlayerRun r = Player({"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "600"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Two starts of Main.main in one process show the reboot: one before it and one after.
  EXPECT_EQ(CountLines(r, "[info] demo: Main.main"), 2u) << r.out;
  EXPECT_TRUE(HasLine(r, "[info] demo: quitting")) << r.out;
  // The login panel from the "UI/Login" bundle, driven by its script table, before the reboot.
  for (const char* line : {"[info] demo: panel Awake (true, 0 argument(s))", "[info] demo: panel Start",
                           "[info] demo: panel Update 3", "[info] demo: clicked Ok", "[info] demo: unloaded ui/login"})
    EXPECT_TRUE(HasLine(r, line)) << line << "\n" << r.out;
  // Plain lines when the output is no terminal: the status text and the slider's percentage.
  EXPECT_TRUE(HasLine(r, "[loading] 0%")) << r.out;
  EXPECT_TRUE(HasLine(r, "[loading] 正在解压:(60%) 60%")) << r.out;  // 12 of the 20 files
  // The panel must be taken down once in the whole run, although Main.main runs twice.
  EXPECT_EQ(CountLines(r, "[loading] done"), 1u) << "the scripts' LoadingEnd takes the panel down\n" << r.out;
  EXPECT_EQ(r.out.find("[error]"), std::string::npos) << r.out;

  // A second start on the same data folder unpacks nothing.
  PlayerRun again = Player({"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "600"});
  EXPECT_EQ(again.status, 0) << again.out;
  // The status text of unpacking must be absent, which shows that the files of the first run were
  // kept and accepted.
  EXPECT_EQ(again.out.find("正在解压"), std::string::npos) << again.out;
  // The second start still goes through the reboot, so the scripts behave the same on files that
  // were already unpacked.
  EXPECT_EQ(CountLines(again, "[info] demo: Main.main"), 2u) << again.out;
}

// Two refusals of the update key: a key file that cannot be read, and a list without a signature
// when a key is given.
TEST(Player, AnUpdateKeyIsReadAtStartAndRefusesAnUnsignedList) {
  TempDir scratch;
  const std::string apk = DemoPackage(scratch);
  PlayerRun bad = Player({"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "5",
                          "--update-key", (scratch / "missing.pem").string()});
  // An unreadable key counts as a bad command line, status 2, but it is reported as a log line on
  // standard output, not with the usage text.
  EXPECT_EQ(bad.status, 2) << bad.out;
  EXPECT_NE(bad.out.find("[error] hostwerk-player: cannot read the update key"), std::string::npos) << bad.out;

  // keygen writes a pair of files. The player is given the second one, k.pub.
  const std::string keys = "'" HOSTWERK_BINARY_DIR "/apps/hostwerk-pack' keygen '" + (scratch / "k.pem").string() + "' '" +
                           (scratch / "k.pub").string() + "' >/dev/null";
  ASSERT_EQ(std::system(keys.c_str()), 0);
  // An update server with a list and no signature: refused, the scripts never start.
  scratch.Write("srv/files.txt", "data/levels/level01.json|0123456789abcdef0123456789abcdef\n");
  // Serves the folder written just above. The server is a local of the test, so it outlives the
  // player run below.
  NginxServer server(scratch / "srv");
  // Paced frames: the list and its signature come over loopback HTTP in real time, which a
  // burst of unpaced frames can outrun on a loaded machine.
  PlayerRun r = Player({"--package", apk, "--data", (scratch / "data").string(), "--seconds", "4",
                        "--update", "--update-url", server.baseUrl() + "/", "--update-key", (scratch / "k.pub").string()});
  // A refusal of the list ends the run with the status of a failed update, 6, the same as a server
  // that cannot be reached.
  EXPECT_EQ(r.status, 6) << r.out;
  EXPECT_NE(r.out.find("update lists must be signed"), std::string::npos) << r.out;
  EXPECT_TRUE(HasLine(r, "[loading] 更新失败!>files.txt.sig 60%")) << r.out;  // the slider where extraction left it
  // The scripts' first line must be missing: a refused update must not fall through to starting
  // the game on the files it already has.
  EXPECT_EQ(r.out.find("demo: Main.main"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// An update over a slow link: a 32 KiB list (its lines name the script bundle the device has
// already, over and over) and a 40 KiB file come at 16 KiB/s, some 4.5 s in all, while --fast
// steps frames in microseconds. The frames wait for both transfers (the list's fetch and the
// worker's download), so a budget of 60 frames is enough to finish the update and start the
// scripts.
TEST(Player, FastFramesWaitForASlowUpdateServer) {
  TempDir scratch;
  TempDir game;
  // The script logs one line and quits, so a finished update ends the run before its budget does.
  const std::string apk = GamePackage(game, {{"Main.lua", "Main = {}\nfunction Main.main() Debug.Log('slow: Main.main') Application.Quit(0) end\n"}});
  const std::string big(40 * 1024, 'x');
  scratch.Write("srv/data/big.bin", big);
  // The hash is taken from the very bundle that went into the package, so the device's copy
  // matches and this entry asks for no download. A list line is the name, a bar and the MD5 of the
  // content.
  const std::string kept = "lua.orbis3d|" + engine::Md5::OfFile(game / "content/lua.orbis3d") + "\n";
  // One line is 45 bytes: 12 for the name and bar, 32 for the hash and one for the newline. The
  // loop stops at the first size of at least 32768, which is 729 lines or 32805 bytes.
  std::string list;
  while (list.size() < 32 * 1024) list += kept;
  // The big file is the last entry and the one the device does not have, so it is the file to be
  // fetched once the long list has arrived.
  scratch.Write("srv/files.txt", list + "data/big.bin|" + engine::Md5::OfText(big) + "\n");
  NginxServer server(scratch / "srv");
  // 60 frames stand for 2 seconds at 30 frames a second, less than the transfers take. Without the
  // waiting the budget would run out before the update was done.
  PlayerRun r = Player({"--package", apk, "--data", (scratch / "data").string(), "--fast", "--frames", "60", "--update",
                        "--update-url", server.url("/slow/")});
  // Running out of frames also exits with 0, so the script's own line, checked next, is what shows
  // that the update was finished.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "[info] slow: Main.main")) << r.out;
  // The file lands below the data folder under its name from the list, and its 40960 bytes must be
  // those the server holds.
  EXPECT_EQ(ReadFileBytes(scratch / "data/game/1/data/big.bin"), big);
}

// The loading lines of an update tell how far the whole update has come: the slider and the
// bytes run over all its files, from a total known before the first byte, while each file's
// own status text stays "downloading>>" and its URL.
TEST(Player, TheLoadingLinesFollowTheWholeUpdate) {
  TempDir scratch;
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", "Main = {}\nfunction Main.main() Debug.Log('progress: Main.main') Application.Quit(0) end\n"}});
  // 24 << 10 is 24576 bytes, 24 KiB. Three files make 73728 bytes, the "72.0" KiB and the byte
  // counts expected at the end.
  const size_t kFiles = 3, kBytes = 24 << 10;  // 1.5 s each at the slow rate
  // A fixed seed gives the same bytes on every run. The generator is not restarted between files,
  // so the three bodies differ and so do their hashes. The unsigned 32-bit product wraps, which is
  // well defined.
  uint32_t x = 3;
  for (size_t i = 0; i < kFiles; ++i) {
    std::string body(kBytes, '\0');
    for (char& c : body) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    scratch.Write("srv/data/" + std::to_string(i) + ".bin", body);
  }
  // The list is made from the folder's content, so the bodies must be written first: a file
  // changed afterwards would no longer match its hash.
  Pack({"files", (scratch / "srv").string()});
  NginxServer server(scratch / "srv");
  // Paced frames, so that the lines show the transfers as they go.
  PlayerRun r = Player({"--package", apk, "--data", (scratch / "data").string(), "--seconds", "30", "--update",
                        "--update-url", server.url("/slow/")});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "[info] progress: Main.main")) << r.out;

  // Before the first report there are no bytes to tell.
  const std::regex loading(R"(\[loading\] downloading>>(\S+)\?v=\d+ (\d+)%(?: ([0-9.]+) of ([0-9.]+) KiB)?)");
  std::vector<std::string> urls;
  int last = 0;
  size_t middle = 0;
  for (const std::string& line : r.lines) {
    std::smatch m;
    if (!std::regex_match(line, m, loading)) continue;
    SCOPED_TRACE(line);
    // A URL is added when it differs from the one before. The result is the order of the files,
    // and coming back to an earlier file would add a fourth entry and fail the comparison below.
    if (urls.empty() || urls.back() != m[1]) urls.push_back(m[1]);
    const int percent = std::stoi(m[2]);
    EXPECT_GE(percent, last) << "the whole update's share never goes back";
    // The size of urls is the number of files begun so far, so the ceiling in whole percent is 33
    // during the first file, 66 during the second and 100 during the third.
    EXPECT_LE(percent, static_cast<int>(100 * urls.size() / kFiles)) << "no file counts for more than its share";
    if (m[4].matched) {
      EXPECT_EQ(m[4], "72.0") << "the total of all three files";
    }
    // The condition adds 0 or 1: it counts the lines that show the update partly done, neither at
    // its start nor at its end.
    middle += percent > 0 && percent < 100;
    last = percent;
  }
  EXPECT_EQ(urls, (std::vector<std::string>{server.url("/slow/data/0.bin"), server.url("/slow/data/1.bin"),
                                            server.url("/slow/data/2.bin")}))
      << r.out;
  // At least three such lines are needed; a slider that jumped from 0 to 100 would satisfy the
  // checks in the loop and fail here.
  EXPECT_GE(middle, kFiles) << r.out;
  EXPECT_TRUE(HasLine(r, "[loading] 更新完成!! 100% 72.0 of 72.0 KiB")) << r.out;
  EXPECT_NE(r.out.find("[info] update: 3 of 3 files fetched, 73728 of 73728 bytes in "), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Lists what lies below a folder, folders included, so even an empty folder that was newly made
// shows up. The names are relative, and sorted because directory order is not fixed, which makes
// two lists comparable with ==.
std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    out.push_back(std::filesystem::relative(e.path(), root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

// The desktop platforms boot a folder package and keep their data below --data, wherever the
// player runs from: nothing appears in the current folder or beside the package.
TEST(Player, DesktopPlatformsWriteOnlyBelowTheDataFolder) {
  struct Case {
    const char* platform;
    const char* script;  // the script bundle as the platform's data rule places it below --data
  };
  // For linux and windows the data rule yields a path that starts with c:, and below --data that
  // is a plain folder name. The osx-editor path has no such part.
  const Case cases[] = {
      {"linux", "c:/game/1/lua.orbis3d"},
      {"windows", "c:/game/1/lua.orbis3d"},
      {"osx-editor", "game/1/lua.orbis3d"},
  };
  for (const Case& c : cases) {
    // Game, data and current folder are separate, so that a file written to the wrong place shows
    // up in the list of that place.
    TempDir game, data, here;
    GamePackage(game, {{"Main.lua", "Main = {}\nfunction Main.main() Debug.Log('desktop: Main.main') Application.Quit(0) end\n"}},
                true, "pkg");
    // Taken after the package is built, because GamePackage itself leaves its sources and content
    // beside the package.
    const std::vector<std::string> gameBefore = FilesBelow(game.path());
    // No frame budget is needed, since the script quits by itself. The last argument makes the
    // empty folder the player's current one.
    PlayerRun r = Player({"--package", (game / "pkg").string(), "--data", data.path().string(), "--platform", c.platform, "--fast"},
                         here.path().string());
    EXPECT_EQ(r.status, 0) << c.platform << "\n" << r.out;
    EXPECT_TRUE(HasLine(r, "[info] desktop: Main.main")) << c.platform << "\n" << r.out;
    // The bundle must really be there: otherwise the two checks after it could pass on a run that
    // wrote nothing at all.
    EXPECT_TRUE(std::filesystem::is_regular_file(data / c.script)) << c.platform;
    EXPECT_TRUE(FilesBelow(here.path()).empty()) << c.platform << ": the current folder";
    EXPECT_EQ(FilesBelow(game.path()), gameBefore) << c.platform << ": beside the package";
  }
}

}  // namespace

namespace {

// What a script sees of the test kit and a test-only class.
constexpr const char* kKitMain =
    "Main = {}\nfunction Main.main() Debug.Log('kit: ' .. type(TestKit) .. ' ' .. type(FollowCurve)) end\n";

// The script logs the type of two globals, and an unknown global is "nil" in Lua. So one line
// shows both absent without the option and both present with it.
TEST(Player, OnlyTheTestKitGivesTheGameTestKitAndTheTestOnlyClasses) {
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kKitMain}});
  PlayerRun without = Player({"--package", apk, "--data", (game / "data").string(), "--fast", "--frames", "30"});
  EXPECT_EQ(without.status, 0) << without.out;
  EXPECT_TRUE(HasLine(without, "[info] kit: nil nil")) << without.out;
  PlayerRun with = Player({"--package", apk, "--data", (game / "data").string(), "--fast", "--frames", "30", "--test-kit"});
  EXPECT_EQ(with.status, 0) << with.out;
  EXPECT_TRUE(HasLine(with, "[info] kit: table table")) << with.out;
}

// Checks the order, the isolation of failures and the report format. The tests share the global
// "order", which records who has run: b sees "a", and g sees "ae" because c and d add nothing and
// e adds its letter.
TEST(Player, TestRunsEachTestInNameOrderAndClosesWithTheCounts) {
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kKitMain}});
  // Out of name order on purpose; "c_waits" ends within its frames, "d_never" does not, and
  // the one after it still runs.
  game.Write("tests.lua", R"(return {
  e_after = function() order = (order or "") .. "e" end,
  c_waits = function() TestKit.Frames(5); assert(TestKit.Until(function() return true end, 1)) end,
  a_passes = function() order = (order or "") .. "a" end,
  b_fails = function() assert(order == "x", "order is " .. tostring(order)) end,
  d_never = function() while true do TestKit.Frames(1) end end,
  f_raises = function() TestKit.Frames(2); local t = nil; return t.field end,
  g_order = function() assert(order == "ae", "order is " .. tostring(order)) end,
})");
  // The limit of 20 frames holds for one test at a time, so d_never uses up its own and e_after
  // still starts. There is no overall budget; the run ends when the tests are done.
  PlayerRun r = Player({"--package", apk, "--data", (game / "data").string(), "--test", (game / "tests.lua").string(),
                        "--test-frames", "20"});
  const std::string file = (game / "tests.lua").string();
  std::vector<std::string> results;
  // Log lines start with a bracket and report lines do not, which is enough to separate the two on
  // the same output.
  for (const std::string& l : r.lines)
    if (l.rfind("[", 0) != 0) results.push_back(l);
  const std::vector<std::string> want = {
      "ok 1 a_passes",
      "not ok 2 b_fails: " + file + ":5: order is a",
      "ok 3 c_waits",
      "not ok 4 d_never: after 20 frames",
      "ok 5 e_after",
      "not ok 6 f_raises: " + file + ":7: attempt to index local 't' (a nil value)",
      "ok 7 g_order",
      "4 passed, 3 failed",
  };
  EXPECT_EQ(results, want) << r.out;
  // A run with failed tests exits with 9, apart from the status 7 of a script error in the game.
  EXPECT_EQ(r.status, 9) << r.out;
  EXPECT_TRUE(HasLine(r, "[info] kit: table table")) << "--test implies the kit\n" << r.out;

  game.Write("pass.lua", "return { only = function() TestKit.Frames(1) end }");
  PlayerRun pass = Player({"--package", apk, "--data", (game / "data").string(), "--test", (game / "pass.lua").string()});
  EXPECT_EQ(pass.status, 0) << pass.out;
  EXPECT_TRUE(HasLine(pass, "ok 1 only")) << pass.out;
  EXPECT_TRUE(HasLine(pass, "1 passed, 0 failed")) << pass.out;
}

// A file that cannot be read has status 2, like a bad option. A file that was read but yields no
// usable table of tests has 7, like any script error.
TEST(Player, ATestFileThatCannotBeReadOrHoldsNoTestsIsRefusedSayingWhy) {
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kKitMain}});
  struct Case {
    const char* name;
    const char* text;  // null: no such file
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"missing.lua", nullptr, 2, "cannot read the test file "},
      {"number.lua", "return 5", 7, "has no tests to run: it returns number, not a table of test functions"},
      {"entry.lua", "return { a = function() end, b = 1 }", 7, "its table holds number under 'b'"},
      {"empty.lua", "return {}", 7, "its table holds no test functions"},
      {"syntax.lua", "return {", 7, "has no tests to run: "},
      {"raises.lua", "error('at load')", 7, "at load"},
  };
  for (const Case& c : cases) {
    // A case with null text writes nothing, so its name leads to no file.
    if (c.text) game.Write(c.name, c.text);
    PlayerRun r = Player({"--package", apk, "--data", (game / "data").string(), "--test", (game / c.name).string()});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
    // The closing counts must be missing: a refused file must not look like a finished run with no
    // failures.
    EXPECT_EQ(r.out.find("passed,"), std::string::npos) << c.name << "\n" << r.out;
  }
  // A folder exists but cannot be read as a file, so it is refused like a missing one.
  PlayerRun folder = Player({"--package", apk, "--data", (game / "data").string(), "--test", game.path().string()});
  EXPECT_EQ(folder.status, 2) << folder.out;
  // A limit of 0 frames is refused. The expected status is that of a bad command line, so the
  // output shown on failure is standard error.
  PlayerRun frames = Player({"--package", apk, "--test", (game / "number.lua").string(), "--test-frames", "0"});
  EXPECT_EQ(frames.status, 2) << frames.err;
}

TEST(Player, TestsLeftWhenTheRunStopsFailAndTheRunSaysSo) {
  TempDir game;
  // The game quits on its own two frames after Main.main.
  const std::string apk = GamePackage(
      game, {{"Main.lua", "Main = {}\nfunction Main.main() local n = 0\n"
                          "Loop.Update:Add(function() n = n + 1 if n == 2 then Application.Quit(0) end end) end\n"}});
  game.Write("tests.lua", "return { a = function() TestKit.Frames(50) end, b = function() end }");
  // Test "a" is still waiting for its 50 frames when the game quits, and "b" has not begun. Both
  // must be reported as failed, so an early exit can't pass for a good run.
  PlayerRun r = Player({"--package", apk, "--data", (game / "data").string(), "--test", (game / "tests.lua").string()});
  // The game quit with 0, yet the failed tests decide the status of the run. The game's own code
  // appears in the report lines instead.
  EXPECT_EQ(r.status, 9) << r.out;
  EXPECT_TRUE(HasLine(r, "not ok 1 a: the run stopped first (exit status 0)")) << r.out;
  EXPECT_TRUE(HasLine(r, "not ok 2 b: the run stopped first (exit status 0)")) << r.out;
  EXPECT_TRUE(HasLine(r, "0 passed, 2 failed")) << r.out;
}

// The README's test of the demo's login panel, run on the demo as a game team's CI would.
TEST(Player, TheReadmesLoginPanelTestPassesOnTheDemo) {
  const std::string readme = ReadFileBytes(HOSTWERK_SOURCE_DIR "/README.md");
  const std::string test = ReadFileBytes(HOSTWERK_SOURCE_DIR "/examples/demo/tests/login_test.lua");
  // The file must appear in the README byte for byte between the fences. The closing fence follows
  // the text directly, so the test file has to end with a newline.
  EXPECT_NE(readme.find("```lua\n" + test + "```\n"), std::string::npos) << "the README shows the demo's test as it is";
  TempDir scratch;
  const std::string apk = DemoPackage(scratch);
  PlayerRun r = Player({"--package", apk, "--data", (scratch / "data").string(), "--test",
                        HOSTWERK_SOURCE_DIR "/examples/demo/tests/login_test.lua"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "ok 1 ok_signs_in")) << r.out;
  EXPECT_TRUE(HasLine(r, "1 passed, 0 failed")) << r.out;
  EXPECT_TRUE(HasLine(r, "[info] demo: clicked Ok")) << r.out;
  // On its own the demo taps the button and logs this line. Were it to do so here too, the click
  // could come from the demo and the test would prove nothing.
  EXPECT_FALSE(HasLine(r, "[info] demo: tapping Ok through the event system")) << "under a test, only the test taps\n" << r.out;
}

}  // namespace

namespace {

// A run with one more variable in its environment.
PlayerRun PlayerWithEnv(const char* name, const char* value, std::vector<std::string> args) {
  const char* old = std::getenv(name);
  // The value is copied because the pointer from getenv may no longer be valid after setenv.
  const std::string kept = old ? old : "";
  setenv(name, value, 1);
  PlayerRun r = Player(std::move(args));
  // A variable that was not set before is removed again, not left empty: programs can tell the two
  // apart.
  if (old) setenv(name, kept.c_str(), 1);
  else unsetenv(name);
  return r;
}

}  // namespace

TEST(Player, ScreenshotOfAFrameShowsTheLoadingPanel) {
  TempDir data;
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kIdleMain}});
  const std::string shot = (data / "shot.png").string();
  // Four frames are run and the second is captured, so the run has to go on normally after writing
  // the picture.
  PlayerRun r = Player({"--fast", "--frames", "4", "--screenshot", shot, "--at-frame", "2", "--data", data.path().string(),
                        "--package", apk});
  // The checks below read the file, so there is no point in going on when the run failed.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "[info] hostwerk-player: frame 2 written to " + shot)) << r.out;
  // The size given here does not matter: the checks after LoadImage expect the size of the picture
  // that was loaded.
  engine::Texture2D image(0, 0);
  const std::string bytes = data.Read("shot.png");
  ASSERT_TRUE(image.LoadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) << image.lastError();
  EXPECT_EQ(image.width(), 1280);
  EXPECT_EQ(image.height(), 720);
  // The panel covers the screen with more than one colour (its background and its bar).
  std::vector<engine::Color32> colours;
  // Collects different colours but stops adding at three. Two are enough for the check, and the
  // short list keeps the search cheap over the 921600 pixels of a 1280 by 720 picture.
  for (const engine::Color32& p : image.GetPixels32())
    if (std::find(colours.begin(), colours.end(), p) == colours.end() && colours.size() < 3) colours.push_back(p);
  EXPECT_GE(colours.size(), 2u) << "a screenshot of one colour";
  // The panel with its progress bar at 0.
  EXPECT_TRUE(golden::MatchesGolden(image, "loading_panel"));
  // No file with .tmp in its name may be left beside the picture once it is written.
  for (const auto& entry : std::filesystem::directory_iterator(data.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A test script takes its own screenshots when something draws pixels; with the null renderer
// the call is an error the test reports.
TEST(Player, TestKitScreenshotWritesTheDrawnScreenOnlyWhenABackendDraws) {
  TempDir data;
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kKitMain}});
  // The path is pasted into a quoted Lua string below, so it must hold no quote or backslash.
  const std::string shot = (data / "kit.png").string();
  // Under the kit the drawing backend keeps the frame record too: the draw list is there.
  game.Write("shot.lua", "return { shot = function() TestKit.Frames(2); assert(#TestKit.DrawList() > 0, 'no draws'); "
                         "TestKit.Screenshot(\"" + shot + "\") end }");
  const std::string tests = (game / "shot.lua").string();
  // The same test file is run with the gl renderer here and without a renderer option further
  // down; that option is the one difference.
  PlayerRun drawn = Player({"--package", apk, "--data", data.path().string(), "--renderer", "gl", "--test", tests});
  EXPECT_EQ(drawn.status, 0) << drawn.out << drawn.err;
  EXPECT_TRUE(HasLine(drawn, "ok 1 shot")) << drawn.out;
  engine::Texture2D image(0, 0);
  const std::string bytes = data.Read("kit.png");
  ASSERT_TRUE(image.LoadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) << image.lastError();
  EXPECT_EQ(image.width(), 1280);
  EXPECT_EQ(image.height(), 720);

  // The picture of the first run is removed, so that its absence at the end says something about
  // the second run.
  std::filesystem::remove(shot);
  // Without --renderer nothing draws, so the screenshot call raises an error. The test fails with
  // it, which gives status 9 and a "not ok" line with the reason.
  PlayerRun null = Player({"--package", apk, "--data", data.path().string(), "--test", tests});
  EXPECT_EQ(null.status, 9) << null.out << null.err;
  bool said = false;
  for (const std::string& l : null.lines)
    said = said || (l.rfind("not ok 1 shot: ", 0) == 0 && l.find("nothing draws pixels") != std::string::npos);
  EXPECT_TRUE(said) << null.out;
  EXPECT_FALSE(std::filesystem::exists(shot));
}

// A picture that was asked for and not delivered makes the run fail with status 1, whatever the
// reason.
TEST(Player, ScreenshotFailuresEndTheRunWithAnError) {
  TempDir data;
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kIdleMain}});
  const std::string base = "--data=" + data.path().string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string says;
  };
  // The cases that must not produce a picture share this path, so one look after the loop covers
  // them.
  const std::string good = (data / "good.png").string();
  const Case cases[] = {
      {"a frame the run never reaches", {"--frames", "3", "--screenshot", good, "--at-frame", "9"},
       "[error] hostwerk-player: no screenshot: the run stopped after 3 frames, before frame 9"},
      {"a folder that does not exist", {"--frames", "3", "--screenshot", (data / "no/such/shot.png").string(), "--at-frame", "1"},
       "[error] hostwerk-player: cannot write the screenshot " + (data / "no/such/shot.png").string()},
      {"a path that is a folder", {"--frames", "3", "--screenshot", data.path().string(), "--at-frame", "1"},
       "[error] hostwerk-player: cannot write the screenshot " + data.path().string()},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    // The common arguments go in front. The data folder is given as one --data=... argument, so it
    // fits in as a single string.
    args.insert(args.begin(), {"--fast", base, "--package", apk});
    PlayerRun r = Player(args);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
  }
  // No picture may exist for a frame that was never reached, and the missing parent folders of the
  // second case must not have been made.
  EXPECT_FALSE(std::filesystem::exists(good));
  EXPECT_FALSE(std::filesystem::exists(data / "no"));

  // Without an EGL device: a screenshot cannot be taken; a run that only asked to draw goes
  // on with the null renderer.
  const char* noDevice = "/nonexistent/egl_vendor.json";
  PlayerRun shot = PlayerWithEnv("__EGL_VENDOR_LIBRARY_FILENAMES", noDevice,
                                 {"--fast", base, "--package", apk, "--frames", "2", "--screenshot", good, "--at-frame", "1"});
  // The same missing device is fatal here and harmless in the next run: a screenshot cannot be
  // made without drawing, while --renderer gl alone can fall back.
  EXPECT_EQ(shot.status, 1) << shot.out << shot.err;
  EXPECT_NE(shot.out.find("[error] hostwerk-player: cannot draw with gl: no EGL device"), std::string::npos) << shot.out;
  EXPECT_FALSE(std::filesystem::exists(good));
  PlayerRun drawn = PlayerWithEnv("__EGL_VENDOR_LIBRARY_FILENAMES", noDevice,
                                  {"--fast", base, "--package", apk, "--frames", "2", "--renderer", "gl"});
  EXPECT_EQ(drawn.status, 0) << drawn.out << drawn.err;
  EXPECT_NE(drawn.out.find("[error] hostwerk-player: cannot draw with gl: no EGL device"), std::string::npos) << drawn.out;
  // The fallback is announced in the log, so a run that draws nothing can be told from one that
  // draws, although both exit with 0.
  EXPECT_TRUE(HasLine(drawn, "[info] hostwerk-player: drawing nothing (the null renderer)")) << drawn.out;
  EXPECT_TRUE(HasLine(drawn, "[info] hostwerk-player: stopped after 2 frames")) << drawn.out;
}

// Both runs take the same arguments and differ in the SDL video driver, so the outcome depends on
// the display alone.
TEST(Player, AWindowNeedsADisplay) {
  TempDir data;
  TempDir game;
  const std::string apk = GamePackage(game, {{"Main.lua", kIdleMain}});
  const std::vector<std::string> args{"--fast", "--frames", "3", "--window", "--data", data.path().string(), "--package", apk};
  // SDL's display-less driver opens the window; a driver that is not there is no display.
  PlayerRun shown = PlayerWithEnv("SDL_VIDEODRIVER", "offscreen", args);
  EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
  EXPECT_TRUE(HasLine(shown, "[info] hostwerk-player: stopped after 3 frames")) << shown.out;
  PlayerRun none = PlayerWithEnv("SDL_VIDEODRIVER", "no-such-driver", args);
  // A window was asked for in so many words, so there is no fallback: the run ends with status 1,
  // unlike the missing EGL device of a plain --renderer run.
  EXPECT_EQ(none.status, 1) << none.out << none.err;
  EXPECT_NE(none.out.find("[error] hostwerk-player: cannot open a window: no display"), std::string::npos) << none.out;
}
