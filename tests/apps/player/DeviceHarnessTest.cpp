// The player's device side: the bridge class is offered, and only a harness script answers.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

// Both paths come from build-time macros, so the test finds the fixture and the built tools
// whatever folder it is started from.
const std::string kFixture = HOSTWERK_SOURCE_DIR "/tests/apps/player/fixtures/bridge";

// The status keeps its -1 when the run did not exit normally. The text holds standard output and
// standard error together, because the command ends in 2>&1.
struct GameRun {
  int status = -1;
  std::string out;
};

// The fixture game, packed with the real tools, run with `extra` arguments for 120 fast frames.
GameRun PlayBridgeGame(const TempDir& scratch, const std::string& extra) {
  const std::string pack = HOSTWERK_BINARY_DIR "/apps/hostwerk-pack";
  const std::string content = (scratch / "content").string(), apk = (scratch / "game.apk").string();
  // The steps are joined with &&, so the first failure ends the build. The lua and bundles steps
  // fill the same content folder, which the app step then packs, so app has to come last.
  const std::string build = "'" + pack + "' lua '" + kFixture + "/lua' '" + content + "' >/dev/null && '" + pack +
                            "' bundles '" + kFixture + "/bundles' '" + content + "' >/dev/null && '" + pack +
                            "' app --content '" + content + "' --base-id 1 --patch-id 1 --out '" + apk + "' >/dev/null";
  EXPECT_EQ(std::system(build.c_str()), 0) << build;
  const std::string out = (scratch / "out.txt").string();
  // The extra text goes into the shell command as it is: it can carry an option with its own
  // quoted value, and empty text adds no option.
  const std::string run = "'" HOSTWERK_BINARY_DIR "/apps/hostwerk-player' --package '" + apk + "' --data '" +
                          (scratch / "data").string() + "' --fast --frames 120 " + extra + " >'" + out + "' 2>&1";
  const int raw = std::system(run.c_str());
  // std::system returns a wait status, not an exit code, so it has to be unpacked first: an exit
  // with 2 is seen as 2 only after WEXITSTATUS.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(out)};
}

TEST(DeviceHarness, AnswersTheGameFromItsOwnMachine) {
  TempDir scratch;
  GameRun r = PlayBridgeGame(scratch, "--device-harness '" + kFixture + "/harness.lua'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[info] ZBNativeBridge inited."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[info] game: Device is nil"), std::string::npos) << "the game cannot reach the harness\n" << r.out;
  const size_t hello = r.out.find("[info] game: answer hello login"), bye = r.out.find("[info] game: answer bye");
  ASSERT_NE(hello, std::string::npos) << r.out;
  EXPECT_LT(hello, bye) << r.out;
  EXPECT_EQ(r.out.find("stopped after 120 frames"), std::string::npos) << "the last answer quits the game\n" << r.out;
}

TEST(DeviceHarness, WithoutOneNothingAnswersAndAFailingOneIsLogged) {
  TempDir quiet;
  GameRun r = PlayBridgeGame(quiet, "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[info] ZBNativeBridge inited."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("game: answer"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stopped after 120 frames"), std::string::npos) << r.out;

  TempDir failing;
  r = PlayBridgeGame(failing, "--device-harness '" + kFixture + "/bad_harness.lua'");
  EXPECT_NE(r.out.find("[error] device harness: OnCall failed:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the harness broke on receiveFromOrbis"), std::string::npos) << r.out;

  TempDir missing;
  // The script name points into a new scratch folder where nothing was written, so the file is
  // sure to be absent.
  r = PlayBridgeGame(missing, "--device-harness '" + (missing / "none.lua").string() + "'");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("cannot read the device harness"), std::string::npos) << r.out;
}

}  // namespace
