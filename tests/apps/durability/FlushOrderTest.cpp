// The order in which the player's files reach the disk, from the system calls themselves: the
// real player runs with a small library preloaded that logs every flush and rename it makes.
// A power cut may lose any write that was not flushed; what matters is the order:
//  - the extraction flushes every entry before it renames the marker that says "extracted";
//  - an update download is flushed before it replaces the good file;
//  - Tools.WriteAllText flushes the new content before it replaces the old file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/NginxServer.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "fileInfoMD5.zembrioinfo";

struct Call {
  std::string name;  // fsync, fdatasync, syncfs, rename
  fs::path path;     // the flushed file (or folder), the renamed file's source
  fs::path to;       // rename only
};

// A path in one spelling: the real folder, the file name as given (the file may be gone).
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  return (ec ? p.parent_path() : folder) / p.filename();
}

std::vector<Call> ReadLog(const fs::path& file) {
  std::vector<Call> calls;
  std::istringstream in(ReadFileBytes(file));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Call c;
    std::string a, b;
    words >> c.name >> a >> b;
    c.path = Canonical(a);
    if (!b.empty()) c.to = Canonical(b);
    calls.push_back(std::move(c));
  }
  return calls;
}

// Runs the player with the logging library; returns its calls.
std::vector<Call> RunLogged(const std::vector<std::string>& playerArgs, const TempDir& scratch, std::string* output) {
  const fs::path log = scratch / "calls.log";
  fs::remove(log);
  std::vector<std::string> args{HOSTWERK_BINARY_DIR "/apps/hostwerk-player"};
  args.insert(args.end(), playerArgs.begin(), playerArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The sanitizer runtime wants to come first among the libraries; the logger does not touch
  // memory it watches.
  std::vector<std::string> env{"LD_PRELOAD=" HOSTWERK_SYSCALL_LOG_SHIM, "HOSTWERK_SYSCALL_LOG=" + log.string(),
                               "ASAN_OPTIONS=verify_asan_link_order=0"};
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("LD_PRELOAD=", 0) != 0 && v.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(v);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out = (scratch / "player.out").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "cannot start the player";
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  *output = ReadFileBytes(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << *output;
  return fs::exists(log) ? ReadLog(log) : std::vector<Call>{};
}

std::vector<size_t> RenamesInto(const std::vector<Call>& calls, const fs::path& folder) {
  std::vector<size_t> out;
  const std::string prefix = Canonical(folder / "x").parent_path().string() + "/";
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "rename" && calls[i].to.string().rfind(prefix, 0) == 0) out.push_back(i);
  return out;
}

// Whether the file renamed by calls[r] was flushed before calls[before]: its data before the
// rename, or the whole file system between the rename and `before`.
bool FlushedBefore(const std::vector<Call>& calls, size_t r, size_t before) {
  for (size_t i = 0; i < r; ++i)
    if ((calls[i].name == "fsync" || calls[i].name == "fdatasync") && calls[i].path == calls[r].path) return true;
  for (size_t i = r + 1; i < before; ++i)
    if (calls[i].name == "syncfs") return true;
  return false;
}

std::string Describe(const std::vector<Call>& calls) {
  std::string out;
  for (auto& c : calls) out += "\n  " + c.name + " " + c.path.string() + (c.to.empty() ? "" : " -> " + c.to.string());
  return out;
}

class FlushOrderTest : public ::testing::Test {
 protected:
  // A package of a few data files whose scripts write a file with Tools.WriteAllText and quit.
  void BuildContent(const fs::path& content, const std::map<std::string, std::string>& data) {
    fs::create_directories(content);
    for (auto& [rel, bytes] : data) WriteFileBytes(content / rel, bytes);
    PackRun bundles = RunPack({"bundles", HOSTWERK_SOURCE_DIR "/tests/apps/crash/fixtures/bundles", content.string()});
    ASSERT_EQ(bundles.status, 0) << bundles.output;
    TempDir src;
    WriteFileBytes(src / "Main.lua", R"(Main = {}
function Main.main()
  Tools.WriteAllText(AppConst.PatchDataPath .. "note.txt", "written by the scripts")
  Debug.Log("flush: Main.main ran")
  Application.Quit(0)
end
)");
    PackRun scripts = RunPack({"lua", src.path().string(), content.string()});
    ASSERT_EQ(scripts.status, 0) << scripts.output;
  }

  std::vector<std::string> Args(const std::string& updateUrl = {}) {
    std::vector<std::string> a{"--package", apk.string(), "--platform", "android", "--data", (dir / "device").string(),
                               "--fast", "--frames", "100000"};
    if (!updateUrl.empty()) a.insert(a.end(), {"--update", "--update-url", updateUrl});
    return a;
  }

  TempDir dir;
  fs::path apk;
  std::map<std::string, std::string> data{
      {"data/a.bin", "first file"}, {"data/b.bin", "second file"}, {"data/c/d.bin", "third file"}};
};

TEST_F(FlushOrderTest, EntriesUpdatesAndScriptWritesAreFlushedBeforeTheRenameThatPublishesThem) {
  BuildContent(dir / "content", data);
  ASSERT_FALSE(HasFatalFailure());
  apk = dir / "game.apk";
  PackRun pack = RunPack({"app", "--content", (dir / "content").string(), "--base-id", "1", "--patch-id", "1", "--out",
                          apk.string()});
  ASSERT_EQ(pack.status, 0) << pack.output;

  // First start: the extraction, then the scripts.
  std::string output;
  std::vector<Call> calls = RunLogged(Args(), dir, &output);
  ASSERT_NE(output.find("flush: Main.main ran"), std::string::npos) << output;
  const std::vector<size_t> renames = RenamesInto(calls, dir / "device");
  auto marker = std::find_if(renames.begin(), renames.end(), [&](size_t i) { return calls[i].to.filename() == kMarker; });
  ASSERT_NE(marker, renames.end()) << "no marker written:" << Describe(calls);
  size_t entries = 0;
  for (auto it = renames.begin(); it != marker; ++it) {
    entries += calls[*it].to.parent_path().filename() == "data" || calls[*it].to.filename() == "d.bin";
    EXPECT_TRUE(FlushedBefore(calls, *it, *marker))
        << calls[*it].to << " is not flushed before the marker is renamed:" << Describe(calls);
  }
  EXPECT_EQ(entries, data.size()) << "every data entry is extracted before the marker:" << Describe(calls);

  // Tools.WriteAllText: flushed, then renamed.
  auto note = std::find_if(renames.begin(), renames.end(), [&](size_t i) { return calls[i].to.filename() == "note.txt"; });
  ASSERT_NE(note, renames.end()) << Describe(calls);
  EXPECT_TRUE(FlushedBefore(calls, *note, *note)) << "note.txt replaced before its data was flushed:" << Describe(calls);

  // An update changes one file: its download is flushed before it replaces the good one.
  const fs::path srv = dir / "srv";
  auto changed = data;
  changed["data/b.bin"] = "second file, updated";
  BuildContent(srv / "v2", changed);
  ASSERT_FALSE(HasFatalFailure());
  PackRun files = RunPack({"files", (srv / "v2").string()});
  ASSERT_EQ(files.status, 0) << files.output;
  NginxServer server(srv);
  calls = RunLogged(Args(server.baseUrl() + "/v2/"), dir, &output);
  ASSERT_NE(output.find("flush: Main.main ran"), std::string::npos) << output;
  bool updated = false;
  for (size_t i : RenamesInto(calls, dir / "device")) {
    if (calls[i].to.filename() != "b.bin") continue;
    updated = true;
    EXPECT_TRUE(FlushedBefore(calls, i, i)) << "the download replaced b.bin before it was flushed:" << Describe(calls);
  }
  EXPECT_TRUE(updated) << "b.bin was not updated:" << Describe(calls) << "\n" << output;
}

}  // namespace
