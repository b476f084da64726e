// The README's "Your first game" walkthrough, run as written: every sh block of the section in
// order, in an empty folder, with the built tools on PATH. The block that starts a web server
// ("# serve:") is the one exception: nginx serves the same folder instead, and UPDATE_URL
// points at it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/NginxServer.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

// The sh blocks of the README section with this heading, in order.
std::vector<std::string> ShellBlocks(const std::string& readme, const std::string& heading) {
  std::vector<std::string> blocks;
  std::istringstream in(readme);
  bool inSection = false, inBlock = false;
  std::string block;
  for (std::string line; std::getline(in, line);) {
    if (!inBlock && line.rfind("## ", 0) == 0) inSection = line == heading;
    if (!inSection) continue;
    if (!inBlock && line == "```sh") {
      inBlock = true;
      block.clear();
    } else if (inBlock && line == "```") {
      inBlock = false;
      blocks.push_back(block);
    } else if (inBlock) {
      block += line + "\n";
    }
  }
  return blocks;
}

ShellRun RunBlock(const TempDir& work, const std::string& script, const std::string& environment) {
  work.Write(".block.sh", script);
  return RunShell("cd " + ShellQuote(work.path().string()) + " && PATH=" + ShellQuote(HOSTWERK_BINARY_DIR "/apps") +
                  ":\"$PATH\" " + environment + " timeout -s KILL 120 bash -euo pipefail .block.sh");
}

TEST(Readme, YourFirstGameRunsAsWritten) {
  TempDir source;
  const std::string readme = ReadFileBytes(HOSTWERK_SOURCE_DIR "/README.md");
  const std::vector<std::string> blocks = ShellBlocks(readme, "## Your first game");
  ASSERT_GE(blocks.size(), 3u) << "the section and its sh blocks";

  TempDir work;
  std::unique_ptr<NginxServer> server;
  std::string environment;
  bool served = false;
  for (const std::string& block : blocks) {
    if (block.rfind("# serve:", 0) == 0) {
      server = std::make_unique<NginxServer>(work / "out/update");
      environment = "UPDATE_URL='" + server->baseUrl() + "/'";
      served = true;
      continue;
    }
    ShellRun run = RunBlock(work, block, environment);
    ASSERT_EQ(run.status, 0) << block << "\n" << run.output;
  }
  EXPECT_TRUE(served) << "the walkthrough serves its update";
  EXPECT_NE(work.Read("out/first.txt").find("[info] mygame: version 1"), std::string::npos);
  EXPECT_NE(work.Read("out/second.txt").find("[info] mygame: version 2"), std::string::npos);
  ASSERT_TRUE(server);
  EXPECT_NE(server->AccessLog().find("GET /lua.orbis3d"), std::string::npos) << "the update came from the server";
}

}  // namespace
