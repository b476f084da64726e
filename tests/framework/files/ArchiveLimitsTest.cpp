// Archives whose sizes are trouble: a bomb of zeros, a header that lies about its size, and
// entries that add up to more than the disk holds. None may take memory or disk past what it
// declares, none may replace a good file, none may leave a temporary file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/ZipArchive.h"
#include "framework/scripting/Util.h"
#include "framework/files/ZIP.h"
#include "framework/files/ZIP2.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "ZipTestTree.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

fs::path OddZip(const TempDir& dir, const std::string& mode, uint64_t number) {
  const fs::path out = dir / (mode + ".zip");
  const ShellRun run = RunShell("python3 " + ShellQuote(HOSTWERK_SOURCE_DIR "/tests/framework/files/fixtures/odd_zip.py") +
                                " " + mode + " " + ShellQuote(out.string()) + " " + std::to_string(number));
  EXPECT_EQ(run.status, 0) << run.output;
  return out;
}

std::vector<uint8_t> FileData(const fs::path& file) {
  const std::string s = ReadFileBytes(file);
  return std::vector<uint8_t>(s.begin(), s.end());
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

// Runs `call` in a child process and returns how far its resident memory rose at its peak,
// in MiB (capped at 127), or -1 when the child did not end normally. `result` is `call`'s.
long PeakGrowthMiB(const std::function<bool()>& call, bool& result) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Start the peak afresh at what the child holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");
    const bool gave = call();
    const long growth = std::clamp((StatusKiB("VmHWM:") - before) / 1024, 0L, 127L);
    ::_exit(static_cast<int>(growth * 2 + (gave ? 1 : 0)));
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  result = (WEXITSTATUS(status) & 1) != 0;
  return WEXITSTATUS(status) / 2;
}

std::vector<std::string> Temporaries(const fs::path& root) {
  std::vector<std::string> out;
  for (const std::string& name : ziptest::Listing(root))
    if (engine::AtomicFile::IsTemporaryName(fs::path(name).filename().string())) out.push_back(name);
  return out;
}

}  // namespace

TEST(ArchiveLimits, ABombIsRefusedInMemoryBeforeAnythingIsAllocated) {
  TempDir dir;
  const uint64_t declared = uint64_t{3} << 30;
  const fs::path bomb = OddZip(dir, "bomb", declared);
  const std::vector<uint8_t> data = FileData(bomb);
  ASSERT_LT(data.size(), 32u << 20) << "a few MB of archive";
  ASSERT_EQ(engine::ZipArchive::Open(bomb).Entry(0).size, declared);

  struct Form {
    const char* name;
    std::function<bool()> run;  // true when it gave bytes
  };
  const Form forms[] = {
      {"ZIP.decompress(bytes), the first entry", [&] { return ZIP::decompress(&data).has_value(); }},
      {"Util.ReadZipBytes", [&] { return Util::ReadZipBytes(bomb.string(), "zeros.bin").has_value(); }},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    {
      engine::LogCapture log;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(f.run());
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "refused, not inflated";
      EXPECT_TRUE(log.Contains(LogLevel::Error, "bytes an entry may take in memory"));
    }
    bool gave = true;
    const long growth = PeakGrowthMiB(f.run, gave);
    EXPECT_FALSE(gave);
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, 64) << "MiB of memory taken by a refused entry";
  }

}

TEST(ArchiveLimits, TheMemoryLimitIsASetting) {
  TempDir dir;
  engine::ZipArchive zip = engine::ZipArchive::Open(dir / "two.zip", engine::ZipArchive::Mode::Create);
  zip.AddFile("two-kib.txt", std::string(2048, 'x'));
  zip.Commit();
  EXPECT_EQ(engine::ZipArchive::MemoryLimit(), 256u << 20) << "the default";
  engine::ZipArchive::SetMemoryLimit(1024);
  {
    engine::LogCapture log;
    EXPECT_FALSE(Util::ReadZipBytes((dir / "two.zip").string(), "two-kib.txt"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "declares 2048 bytes, more than the 1024 bytes"));
  }
  engine::ZipArchive::SetMemoryLimit(engine::ZipArchive::kDefaultMemoryLimit);
  EXPECT_EQ(Util::ReadZipBytes((dir / "two.zip").string(), "two-kib.txt")->size(), 2048u);
}

// Every form, in memory and into a folder, on archives whose headers lie.
TEST(ArchiveLimits, SizesThatLieAreRefusedAndNothingGoodIsReplaced) {
  TempDir dir;
  // More 4 GiB entries than the disk under the target has room for.
  const fs::path target = dir / "target";
  const uint64_t free = fs::space(dir.path()).available;
  const fs::path huge = OddZip(dir, "huge", free / 0xFFFFFFFEull + 2);
  // 64 MiB of zeros behind a header that says 1 KiB.
  const fs::path liar = OddZip(dir, "liar", 64u << 20);

  struct Form {
    const char* name;
    std::function<bool(const fs::path& archive)> run;
  };
  const auto to = target.string() + "/";
  const Form forms[] = {
      {"ZIP2.decompress(file)", [&](const fs::path& a) { return ZIP2::decompress(a.string(), to); }},
      {"ZIP.decompress(file)", [&](const fs::path& a) { return ZIP::decompress(a.string(), to); }},
      {"ZIP.decompress(bytes)",
       [&](const fs::path& a) {
         const std::vector<uint8_t> data = FileData(a);
         return ZIP::decompress(&data, to);
       }},
      {"ZIP.decompress(stream)",
       [&](const fs::path& a) {
         std::ifstream in(a, std::ios::binary);
         return ZIP::decompress(in, to, false);
       }},
      {"Util.ReadZipBytes", [&](const fs::path& a) {
         return Util::ReadZipBytes(a.string(), a == liar ? "liar.bin" : "part0.bin").has_value();
       }},
  };
  struct Case {
    const char* name;
    fs::path archive;
    const char* error;
    bool writesNothing;  // refused before the first file
  };
  const Case cases[] = {
      {"entries add up to more than the free space", huge, "more than the", true},
      {"an entry inflates past its declared size", liar, "inflates past its declared size of 1024 bytes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Form& f : forms) {
      SCOPED_TRACE(f.name);
      fs::remove_all(target);
      WriteFileBytes(target / "liar.bin", "the good copy");
      WriteFileBytes(target / "part0.bin", "the good copy");
      engine::LogCapture log;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(f.run(c.archive));
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
      EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << (log.Texts(LogLevel::Error).empty() ? "" : log.Texts(LogLevel::Error)[0]);
      EXPECT_EQ(ReadFileBytes(target / "liar.bin"), "the good copy");
      EXPECT_EQ(ReadFileBytes(target / "part0.bin"), "the good copy");
      EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
      if (c.writesNothing) {
        EXPECT_FALSE(fs::exists(target / "ok.txt")) << "refused before the first file";
      }
    }
  }
}
